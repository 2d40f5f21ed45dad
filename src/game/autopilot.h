// The autopilot: a built-in player for demos, soak runs and end-to-end tests.
//
// It plays through the input layer only, as a person would: it looks at the scene the way the
// screen shows it (enemies projected with the main camera, hidden ones rejected by a line of
// sight ray), picks the visible enemy nearest to the cross-hair and moves the mouse (desktop
// platforms) or drags a finger on the left of the screen (the phone) to bring it under the
// cross-hair; the gun's automatic fire mode does the shooting. It never writes game state.
// It plays at a person's pace: it stays on the enemy it has chosen while it can see it, takes
// about 0.4 s to react to a new one and turns no faster than about 80 degrees a second, so
// its times say something about how long a level takes a player.
// Where no enemy is visible it pans slowly to search. While another camera covers the screen
// (the intro fly-over) it keeps its hands off, as a person who cannot see the gun's view,
// and so it does while a panel has frozen time (pause, win, fail).
#pragma once

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/handle.h"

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
    static constexpr int kReactionFrames = 24;       ///< frames from seeing an enemy to moving
    static constexpr float kMaxTurnPerFrame = 1.35f; ///< degrees

    bool has_target_ = false;
    ObjectRef target_;       ///< the enemy being aimed at
    int reaction_left_ = 0;  ///< frames still to wait before turning towards target_
    float aim_error_ = 0;
    bool touching_ = false;
    Vec2 finger_;
    float search_dir_ = 1;
    int frames_without_target_ = 0;
};

}  // namespace dg
