// Combat feedback on the gameplay HUD, drawn after the gun station's own HUD:
//   - "SCORE" and "BEST" over the two score labels;
//   - the magazine as "<rounds>/30" above the fire button, with a reload bar that fills
//     over the reload lock-out;
//   - a hit marker (a short cross flash at the cross-hair) and the "hit_confirm" sound when
//     a fired shot resolves on an enemy;
//   - a red flash at the screen edges while health falls, with a marker on the edge toward
//     the soldier or rocket responsible (its bearing from the camera's yaw), fading over a
//     second;
//   - a rocket warning: an orange marker toward the launcher with "ROCKET" beside it, and
//     the "rocket_warning" sound, when a rocket is launched at the player.
// It draws only when the gun station's HUD does (time running, not paused, health left) and
// reads everything from the combat log and the gun station. The runner adds one to every
// scene (content name "CombatFeedback"); without a gun station it does nothing.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class GameManager;

class CombatFeedback : public Component {
    DG_COMPONENT(CombatFeedback, "CombatFeedback")
public:
    float hitMarkerSeconds = 0.15f;  ///< how long the hit marker shows
    float damageSeconds = 1.0f;      ///< fade of the damage flash and its marker
    float rocketSeconds = 2.0f;      ///< how long the rocket warning shows

    void fields(FieldVisitor& v) override;
    void update() override;
    void on_gui() override;
    bool gui_draws_only() const override { return true; }

private:
    GameManager* gun_station();
    Ref<GameManager> station_;
    int heardHit_ = 0;     ///< the combat log's hit serial last sounded
    int heardRocket_ = 0;  ///< its rocket serial last sounded
};

}  // namespace dg
