// The autopilot: a built-in player for demos, soak runs and end-to-end tests.
//
// It plays through the input layer only, as a person would: it looks at the scene the way the
// screen shows it (enemies projected with the main camera, hidden ones rejected by a line of
// sight ray), picks the visible enemy nearest to the cross-hair and moves the mouse (desktop
// platforms) or drags a finger on the left of the screen (the phone) to bring it under the
// cross-hair; the gun's automatic fire mode does the shooting. It never writes game state.
// Where no enemy is visible it pans slowly to search.
#pragma once

#include "platform/input/input.h"
#include "platform/math/math.h"

namespace dg {

class World;

class Autopilot {
public:
    /// Writes this frame's input (after InputState::begin_frame, before World::step).
    void feed(World& w, InputState& in);

    /// What it aimed at last (for progress lines): whether a target was seen, and the
    /// remaining angular error in degrees.
    bool has_target() const { return has_target_; }
    float aim_error() const { return aim_error_; }

private:
    bool has_target_ = false;
    float aim_error_ = 0;
    bool touching_ = false;
    Vec2 finger_;
    float search_dir_ = 1;
    int frames_without_target_ = 0;
};

}  // namespace dg
