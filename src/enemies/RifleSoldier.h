// What the four rifle soldiers (SoldierAI, HeliSoldierAttackAI, HeliSoldierAI,
// StairSoldierAI) have in common: the fields they share, the clip set-up at start, and the
// pieces of their frame (the pause and dead-player opening, the walk towards `player`, the
// ground soldier's stance). Not a content type of its own: each variant names itself, keeps
// its method table and its damage. SoldierAI and HeliSoldierAttackAI list the shared fields
// as they are; the variants with fields of their own list their whole order themselves,
// with the shared runs of fields in between (clip_fields, body_fields, muzzle_fields).
#pragma once

#include <initializer_list>
#include <optional>

#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class RifleSoldier : public Component {
public:
    float attackDist = 0.1f;    ///< range around `player` (attack, landing or hand-over)
    ObjectRef player;           ///< goal point walked to and measured to
    ObjectRef target;           ///< "Player", set when firing
    ObjectRef checkHitByEnemy;  ///< "Capsule", the damage ray's aim point
    ClipRef moveAnim;           ///< walk or climbing clip (looped)
    ClipRef attackAnim;         ///< firing clip (once)
    ClipRef idleAnim;           ///< idle clip
    SoundRef zombieFootStep;    ///< kept for the content; not played here
    SoundRef zombieAttack1;     ///< kept for the content; not played here
    SoundRef zombieAttack2;     ///< kept for the content; not played here
    ObjectRef model;            ///< the animated body (this object or a child)
private:
    float tempspeed = 0;  ///< walking speed remembered at start (read back by ground_frame only)
public:
    float localSpeed = 0.8f;           ///< units per second; 0 once it fires
    ComponentRefBase pauseCheck;       ///< GameManager; kept for the content
    ComponentRefBase gameManager_var;  ///< GameManager; kept for the content
    TemplateRef flame;                 ///< muzzle-flash effect copied at `posGo`
    ObjectRef rocketPostion;           ///< kept for the content; not read here
    ObjectRef posGo;                   ///< muzzle point

    /// The shared fields in content order.
    void fields(FieldVisitor& v) override;
    void start() override { set_up_clips(); }

    /// One frame of fire with the variant's damage (see soldier::attack).
    virtual void Attack() = 0;

protected:
    /// target, checkHitByEnemy, moveAnim, attackAnim, idleAnim
    void clip_fields(FieldVisitor& v);
    /// zombieFootStep, zombieAttack1, zombieAttack2, model, tempspeed, localSpeed, pauseCheck,
    /// gameManager_var
    void body_fields(FieldVisitor& v);
    /// flame, rocketPostion, posGo
    void muzzle_fields(FieldVisitor& v);

    /// Remembers the walking speed and sets the walk clip looping and the firing clip
    /// once-only; false when the model's animation is missing.
    bool set_up_clips();

    /// The opening of every frame: while paused the model's clips stop, and while the player
    /// is dead the model idles (then `on_player_dead` runs); false in both cases.
    bool frame_goes_on();
    /// Runs on each frame the player is dead, after the model went idle.
    virtual void on_player_dead() {}

    /// The walk: while `walking` and farther than `attackDist` from `player`, a model that
    /// plays one of `deathClips` stands (after `on_shot_walking`; its walk clip stopped),
    /// any other advances along `axis`. Returns the distance to `player` afterwards; nothing
    /// when a piece is missing and the frame ends.
    std::optional<float> walk(bool walking, std::initializer_list<const ClipRef*> deathClips,
                              Vec3 axis);
    /// Runs on each frame the walk is held up by a death clip; false ends the frame.
    virtual bool on_shot_walking() { return true; }

    /// The whole frame of a ground soldier (SoldierAI, HeliSoldierAttackAI): it walks,
    /// standing while "Daying_on_belt" or "Daying_squat" plays; out of range the firing clip
    /// goes under the walk clip and the walking speed comes back; in range it faces the
    /// player, stands, fires and freezes its body.
    void ground_frame();

    /// `Attack` of every variant: soldier::attack with this soldier's pieces.
    void fire(float damage);

    soldier::Parts parts_;  ///< lookup cache of the components used every frame
};

}  // namespace dg
