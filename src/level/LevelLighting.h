// LevelLighting: dresses the level scene in the time of day of the level being played. On
// waking it reads the level's look from the level table (core/levels.h) and sets the
// Lighting on its object: the sun's direction, colour and strength, the ambient light, the
// sky's zenith and horizon, fog in the horizon's colour, and the strength of the ground
// shadows. A level the table gives no look keeps the lighting the scene was made with.
// `time` names the look for the state dump ("noon", "dusk"...; empty: none applied).
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace dg {

class LevelLighting : public Component {
    DG_COMPONENT(LevelLighting, "LevelLighting")
public:
    void fields(FieldVisitor& v) override;
    void awake() override;

private:
    std::string time;  ///< the look applied
};

}  // namespace dg
