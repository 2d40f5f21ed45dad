// The enemy helicopter's departure: switched on by the sortie sequencer once the arrival is
// over, it flies the helicopter every frame towards the point `verticalDistance` above its
// `target` until the scene ends, and at the end of each of its frames clears the jump-out
// and troop-drop requests (so each is seen by the sequencer for one frame only).
#pragma once

#include "core/MatchState.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliAIReturn : public Component {
    DG_COMPONENT(HeliAIReturn, "HeliAIReturn")
public:
    float verticalDistance = 0;  ///< how far above `target` the helicopter ends up
    float maxMovementSpeed = 0;  ///< units per second (see heli::flight_step)
    ObjectRef target;            ///< exit reference point
    // heliDepart: in the match state (core/MatchState.h)
    ObjectRef heliChild;  ///< kept for the content; not read

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
};

}  // namespace dg
