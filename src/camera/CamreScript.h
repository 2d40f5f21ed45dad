// The camera shake after a rocket strike: while the rocket-hit flag is up, shakes its own
// object side to side shortly after, then puts the player's camera and the helicopter cabin
// back at their fixed resting places.
//
// Update order: the gunner controller lowers the rocket-hit flag in its own update of the
// same frame, so this behaviour updates first (update_order -1) and the camera does shake
// on a rocket hit.
#pragma once

#include "core/MatchState.h"
#include "platform/scene/component.h"

namespace dg {

class CamreScript : public Component {
    DG_COMPONENT(CamreScript, "CamreScript")
public:
    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    int update_order() const override { return -1; }
    void update() override;

    /// Logs "Shake Camera", shakes this object and asks for the repositioning 0.5 s later.
    void Shake();
    /// Logs "Back to orignal position" and puts "Main Camera" and "heliInterier" at rest.
    void CameraRepositioning();

    /// Resting local positions of the two objects put back after a shake.
    static constexpr Vec3 kMainCameraRest{0, 0.9070835f, 0};
    static constexpr Vec3 kHeliInterierRest{-0.0170173f, 1.294332f, -0.1130926f};

private:
    float cameraShakeFactor = 0.3f;  ///< duration of one shake, seconds
};

}  // namespace dg
