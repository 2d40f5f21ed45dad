// The rocket trooper: walks to its goal point like the other soldiers and, within
// `attackDist` (5 by default), faces the player and fires a rocket at once and another
// every 10 s while it stays in range (the repeating call "Anim"). Each launch costs the
// player 1 health. The rocket is the object named "Rocket" inside the first
// "Marine_Troop_RocketGun(Clone)" of the scene: it is given physics once, copied at this
// soldier's launch point and pushed along this soldier's own axes; the copy is removed 2 s
// later ("HideRocket") unless a contact (RocketCollision) has removed it first.
#pragma once

#include "core/MatchState.h"
#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class RocketSoldierAI : public Component {
    DG_COMPONENT(RocketSoldierAI, "RocketSoldierAI")
public:
    /// Name of the rocket trooper object whose "Rocket" objects every soldier launches.
    static constexpr const char* kTrooperName = "Marine_Troop_RocketGun(Clone)";

    float attackDist = 5;  ///< attack range, from `model` to `player`
private:
    float tempspeed = 0;  ///< walking speed remembered at start
public:
    float localSpeed = 9;  ///< units per second; 0 in the attack stance
    ClipRef moveAnim;      ///< walk clip (looped)
    ClipRef attackAnim;    ///< firing clip (once)
    ClipRef dieAnim;       ///< death clip, tested on this object's own animation
    ClipRef IdleAnim;      ///< idle clip (once)
private:
    ObjectRef rocket;        ///< not read
    ObjectRef rocketObject;  ///< the rocket object last launched from
    ObjectRef prefebRL;      ///< the flying rocket launched last
public:
    ObjectRef rocketPostion;  ///< launch point: position and rotation of each rocket
    SoundRef zombieFootStep;  ///< footstep, played once when the soldier first walks
    SoundRef zombieAttack1;   ///< first sound of ZombieHitPlayer
    SoundRef zombieAttack2;   ///< second sound of ZombieHitPlayer
    ObjectRef target;         ///< "Player", set in the attack stance; faced by Attack
    ObjectRef model;          ///< the animated body (this object or a child)
    ObjectRef player;         ///< goal point walked to and measured to
private:
    bool isZombieHit = false;  ///< not read
    bool isZombieRun = false;  ///< the footstep has been scheduled (never cleared)
    // isZombieHitPlayer: in the match state (core/MatchState.h)
    bool isRocketInstantiate = false;  ///< launch guard that nothing sets
    bool isRigidBodyAdd = false;       ///< this soldier has equipped the rocket with physics
    // isRocketFire: in the match state (core/MatchState.h)
    bool isAttackAnimationStart = false;  ///< the firing cycle is running
public:
    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// Removes the first "Rocket(Clone)" of the scene (delayed call, 2 s after a launch).
    void HideRocket();
    /// Faces the player and starts the firing cycle unless it runs.
    void Attack();
    /// Plays one of the two attack sounds at random; for the content, nothing calls it.
    void ZombieHitPlayer();
    /// Plays the footstep once (delayed call, 0.1 s after the soldier first walks).
    void ZombieRun();
    /// The firing cycle: launches every rocket object of the rocket trooper object.
    void Anim();

private:
    soldier::Parts parts_;  ///< lookup cache of the components used every frame
    /// The trooper's active objects, gathered for each launch into a kept list.
    std::vector<ObjectRef> found_;
};

}  // namespace dg
