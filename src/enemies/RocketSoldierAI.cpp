/*
 * Walks a rocket gunner into range of its player point and then launches rockets on a repeating
 * timer. In each frame update takes one of three courses: idle while paused or the player is dead,
 * walk while out of range, or stand and call Attack. Attack turns to the target and starts the
 * repeating Anim call; Anim does the launch and queues HideRocket. isAttackAnimationStart links
 * them, marking that the repetition has been scheduled. The rockets are searched for under the
 * object named kTrooperName, anew in each launch cycle.
 */
#include "enemies/RocketSoldierAI.h"

#include <vector>

#include "core/CombatLog.h"
#include "enemies/soldier_steps.h"
#include "platform/anim/anim.h"
#include "platform/anim/renderers.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"

namespace dg {

namespace {

/// The object and its active descendants, depth first (the object itself first).
void collect_active(ObjectRef o, std::vector<ObjectRef>& out) {
    SceneObject* s = o.get();
    // An inactive object cuts off its whole subtree, and a failed lookup leaves the list empty.
    if (!s || !s->active_in_hierarchy()) return;
    out.push_back(o);
    const Transform& t = s->transform();
    for (int i = 0, n = t.child_count(); i < n; ++i) collect_active(t.child(i), out);
}

}  // namespace

void RocketSoldierAI::fields(FieldVisitor& v) {
    DG_FIELD(v, attackDist);
    DG_FIELD(v, tempspeed, kPrivate);
    DG_FIELD(v, localSpeed);
    DG_FIELD(v, moveAnim);
    DG_FIELD(v, attackAnim);
    DG_FIELD(v, dieAnim);
    DG_FIELD(v, IdleAnim);
    DG_FIELD(v, rocket, kPrivate);
    DG_FIELD(v, rocketObject, kPrivate);
    DG_FIELD(v, prefebRL, kPrivate);
    DG_FIELD(v, rocketPostion);
    DG_FIELD(v, zombieFootStep);
    DG_FIELD(v, zombieAttack1);
    DG_FIELD(v, zombieAttack2);
    DG_FIELD(v, target);
    DG_FIELD(v, model);
    DG_FIELD(v, player);
    DG_FIELD(v, isZombieHit, kPrivate);
    DG_FIELD(v, isZombieRun, kPrivate);
    v.field("isZombieHitPlayer", match(world()).isZombieHitPlayer, kStatic);
    DG_FIELD(v, isRocketInstantiate, kPrivate);
    DG_FIELD(v, isRigidBodyAdd, kPrivate);
    v.field("isRocketFire", match(world()).isRocketFire, kStatic);
    DG_FIELD(v, isAttackAnimationStart, kPrivate);
}

const MethodTable* RocketSoldierAI::methods() const {
    static const MethodTable t{
        DG_METHOD(RocketSoldierAI, HideRocket), DG_METHOD(RocketSoldierAI, Attack),
        DG_METHOD(RocketSoldierAI, ZombieHitPlayer), DG_METHOD(RocketSoldierAI, ZombieRun),
        DG_METHOD(RocketSoldierAI, Anim)};
    return &t;
}

void RocketSoldierAI::start() {
    tempspeed = localSpeed;
    Animation* a = parts_.model_anim(model);
    if (!a) return;
    a->state(moveAnim).wrap = WrapMode::Loop;
    a->state(attackAnim).wrap = WrapMode::Once;
    a->state(IdleAnim).wrap = WrapMode::Once;
    // A rocket sitting on the launcher draws no trail.
    std::vector<ObjectRef>& parts = found_;
    parts.clear();
    collect_active(world().find(kTrooperName), parts);
    for (ObjectRef p : parts) {
        if (p->name() != "Rocket") continue;
        TrailRenderer* trail = p->get_component<TrailRenderer>();
        if (!trail) return;
        trail->set_time(0);
    }
}

void RocketSoldierAI::update() {
    using namespace soldier;
    if (match(world()).isPause || !(match(world()).MAX_HEALTH > 0)) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        a->play(IdleAnim);
        // Cancelling and lowering the flag go together: with the flag left up, Attack would not
        // schedule Anim again after the pause. The next attack therefore launches at once instead
        // of finishing the old 10 s wait.
        cancel_invoke("Anim");
        isAttackAnimationStart = false;
        return;
    }
    float d = 0;
    if (!distance_between(model, player, d)) return;
    if (d > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        if (a->is_playing(kMrgDayingSquat)) {
            a->stop(moveAnim);  // the shot soldier stands still
        } else {
            match(world()).isZombieHitPlayer = false;
            if (!advance(world(), parts_, object(), model, player, localSpeed, moveAnim,
                         Vec3::forward()))
                return;
            if (!isZombieRun) {
                isZombieRun = true;
                invoke("ZombieRun", 0.1f);
            }
        }
    }
    // The step above may have brought the model into range, so the distance is taken again and the
    // attack can start in this frame.
    float d2 = 0;
    if (!distance_between(model, player, d2)) return;
    if (d2 > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        a->state(attackAnim).layer = -1;
        localSpeed = tempspeed;
        return;
    }
    ObjectRef p = world().find("Player");
    if (!p) return;
    target = p;
    localSpeed = 0;
    Attack();
    if (RigidBody* b = parts_.own_body(object())) b->set_freeze_all(true);
}

void RocketSoldierAI::Attack() {
    if (SceneObject* t = target.get())
        soldier::face_heading(transform(), t->transform().position());
    else
        return;
    // Without this guard each frame in range would add another repetition. With it, launches are
    // due 0, 10 and 20 s after the first attack frame.
    if (!isAttackAnimationStart) {
        invoke_repeating("Anim", 0, 10);  // the first rocket leaves in this very frame
        isAttackAnimationStart = true;
    }
}

void RocketSoldierAI::Anim() {
    Animation* own = object().get_component<Animation>();
    if (!own) return;
    // This looks at the Animation on the soldier's own object, while the walk and attack clips go
    // through model. During the death clip no rocket leaves, but the repetition goes on.
    if (own->is_playing(dieAnim)) {
        match(world()).isRocketFire = false;
        return;
    }
    std::vector<ObjectRef>& parts = found_;
    parts.clear();
    collect_active(world().find(kTrooperName), parts);
    for (ObjectRef r : parts) {
        if (!r || r->name() != "Rocket") continue;
        r->set_active(true);
        // Set up once per soldier. The flag goes up last, so a rocket without a trail ends the
        // call here and is tried again in the next cycle.
        if (!isRigidBodyAdd) {
            // A second soldier equipping the same rocket object reuses what the first added.
            RigidBody* body = r->get_component<RigidBody>();
            if (!body) body = r->add_component<RigidBody>();
            if (!r->get_component<BoxCollider>()) r->add_component<BoxCollider>();
            r->set_tag("Rocket");
            body->set_mass(2);
            body->set_use_gravity(false);
            TrailRenderer* trail = r->get_component<TrailRenderer>();
            if (!trail) return;
            trail->set_time(0.3f);
            isRigidBodyAdd = true;
        }
        rocketObject = r;
        r->transform().set_local_scale({0.5f, 0.4f, 0.3f});
        SceneObject* launch = rocketPostion.get();
        if (!launch) return;
        prefebRL = world().instantiate(rocketObject, launch->transform().position(),
                                       launch->transform().rotation());
        // The launch itself costs the player 1 health, whether or not the rocket hits.
        match(world()).MAX_HEALTH -= 1;
        // The HUD warns of the launch and points at the launcher.
        combat_log(world()).note_rocket(world().time_precise(), launch->transform().position());
        combat_log(world()).note_damage(world().time_precise(), launch->transform().position());
        RigidBody* flying = prefebRL ? prefebRL->get_component<RigidBody>() : nullptr;
        if (flying) {
            // The force is given in the soldier's own axes: 100 up against about 500 level is a
            // climb of roughly 11 degrees while it stands upright.
            flying->add_force(transform().rotation() * Vec3{-10, 100, 500});
            Animation* ma = parts_.model_anim(model);
            if (!ma) return;
            ma->stop(moveAnim);
            // Lifts the firing clip from the layer -1 that update gives it out of range.
            ma->state(attackAnim).layer = 2;
            ma->play(attackAnim);
            invoke("HideRocket", 2);
        } else if (prefebRL) {
            world().destroy(prefebRL);
        }
        // Parked far away until the next cycle.
        r->transform().set_local_position({100, 100.294334f, 100});
    }
}

void RocketSoldierAI::HideRocket() {
    // When a collision has already removed the last copy, the search finds nothing and the call
    // has no effect.
    if (ObjectRef r = world().find("Rocket(Clone)")) world().destroy(r);
}

void RocketSoldierAI::ZombieRun() {
    if (AudioSource* s = object().get_component<AudioSource>()) s->play_one_shot(zombieFootStep, 5);
}

void RocketSoldierAI::ZombieHitPlayer() {
    // Drawn before the audio check, so a random number is used up even when nothing can play; 1
    // picks zombieAttack2 and any other value zombieAttack1.
    int pick = world().random().range(0, 2);
    AudioSource* s = object().get_component<AudioSource>();
    if (!s) return;
    s->play_one_shot(pick == 1 ? zombieAttack2 : zombieAttack1, 2);
}

}  // namespace dg
