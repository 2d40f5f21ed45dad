/*
 * Carries out the walking, turning, aiming and firing steps for the soldier behaviours. The aim
 * object that find_player_and_aim_point stores is what attack takes as its ray's goal. Cached
 * look-ups live in the caller's Parts, while a hit lands in the match state and the combat log. A
 * step stops at the first missing piece, but whatever it did before that stays done.
 */
#include "enemies/soldier_steps.h"

#include <cstring>

#include "core/CombatLog.h"
#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/debug/debug_draw.h"
#include "platform/physics/physics.h"

namespace dg::soldier {

// The cache is keyed by the World's address, so a call with another World fetches that one's log.
CombatLog& Parts::combat_log(World& w) {
    // The log is a system of the World, made on first use and kept for its life.
    if (log_world_ != &w) {
        log_world_ = &w;
        log_ = &dg::combat_log(w);
    }
    return *log_;
}

Animation* anim_of(ObjectRef o) {
    SceneObject* s = o.get();
    return s ? s->get_component<Animation>() : nullptr;
}

RigidBody* body_of(ObjectRef o) {
    SceneObject* s = o.get();
    return s ? s->get_component<RigidBody>() : nullptr;
}

// An empty list gives false.
bool playing_any(const Animation& a, std::initializer_list<const ClipRef*> clips) {
    for (const ClipRef* c : clips)
        if (a.is_playing(*c)) return true;
    return false;
}

// On false, out keeps its old value, so check the result before reading it.
bool distance_between(ObjectRef a, ObjectRef b, float& out) {
    SceneObject* sa = a.get();
    SceneObject* sb = b.get();
    if (!sa || !sb) return false;
    out = distance(sa->transform().position(), sb->transform().position());
    return true;
}

bool advance(World& w, Parts& parts, SceneObject& own, ObjectRef model, ObjectRef goal,
             float localSpeed, const ClipRef& moveAnim, Vec3 axis) {
    SceneObject* m = model.get();
    SceneObject* g = goal.get();
    if (!m || !g) return false;
    Transform& mt = m->transform();
    float dt = w.delta_time();
    Quat r = Quat::look_rotation(g->transform().position() - mt.position());
    // The fraction is of the turn still left: a frame of 1/60 s covers 9/60 = 0.15 of it, and from
    // 1/9 s on the turn completes at once.
    mt.set_rotation(slerp(mt.rotation(), r, 9.0f * dt));  // slerp clamps a long frame to 1
    // Levelled before the step is computed, so a forward axis moves flat even when the goal is
    // higher, and an up axis moves straight up.
    mt.set_euler_angles({0, mt.euler_angles().y, 0});
    Vec3 step = (mt.rotation() * axis) * (localSpeed * dt);
    RigidBody* body = parts.own_body(own);
    if (!body) return false;
    // The step starts from the body's position, not the model's, as the two may be different
    // objects.
    body->move_position(body->position() + step);
    Animation* a = parts.model_anim(model);
    if (!a) return false;
    a->play(moveAnim);
    return true;
}

void face_heading(Transform& own, Vec3 target) {
    Quat look = Quat::look_rotation(target - own.position());
    own.set_rotation(Quat::euler(0, look.euler_angles().y, 0));
}

bool find_player_and_aim_point(World& w, Parts& parts, ObjectRef& target,
                               ObjectRef& checkHitByEnemy) {
    ObjectRef player = w.find("Player", parts.player);
    if (!player) return false;
    target = player;
    ObjectRef capsule = w.find("Capsule", parts.capsule);
    if (!capsule) return false;
    checkHitByEnemy = capsule;
    return true;
}

bool attack(World& w, Parts& parts, SceneObject& own, ObjectRef model, const ClipRef& attackAnim,
            const ClipRef& idleAnim, const TemplateRef& flame, ObjectRef posGo,
            ObjectRef checkHitByEnemy, float damage) {
    Animation* ma = parts.model_anim(model);
    if (!ma) return false;
    ObjectRef flash;
    // Tested before the play call below, which would otherwise make the clip count as playing and
    // suppress every flash.
    if (!ma->is_playing(attackAnim) &&
        !playing_any(*ma, {&parts.onBelt, &parts.mrgSquat, &parts.squat})) {
        if (SceneObject* muzzle = posGo.get())
            flash = w.instantiate(flame, muzzle->transform().position(),
                                  muzzle->transform().rotation());
    }
    ma->state(attackAnim).layer = 1;
    ma->play(attackAnim);
    if (flash) w.destroy(flash, 0.07f);

    Animation* oa = parts.own_anim(own);
    if (!oa) return false;
    oa->cross_fade(idleAnim, 0.2f);
    // The model can be the own object; the stop must then follow the fade, or idle would keep
    // playing there.
    ma->stop(idleAnim);

    SceneObject* aim = checkHitByEnemy.get();
    if (!aim) return false;
    const Vec3 from = own.transform().position();
    const Vec3 dir = aim->transform().position() - from;
    // Only the first object met matters; the whole hit is taken when the ray is drawn.
    Physics* physics = parts.physics.get(w);
    ObjectRef met;
    if (DebugDraw* d = parts.debug_draw.get(w); d && d->enabled()) {
        RayHit hit;
        if (physics) physics->raycast(w, from, dir, hit);
        // Without physics the ray is still drawn, with an empty hit, and the call ends in no
        // damage.
        d->add_ray(w.frame_count(), from, dir, kInfinity, hit);
        met = hit.object;
    } else if (physics) {
        met = physics->raycast_object(w, from, dir);
    }
    SceneObject* first = met.get();
    if (!first || !first->compare_tag("Player")) return false;
    // While time stands still (the pause, fail and win panels) play is frozen: the ray
    // still meets the player, but no game time passes in which to be hurt.
    if (!(w.time_scale() > 0)) return false;
    // Taken whole on each call, not scaled by frame time: 0.04 at 60 frames a second costs 2.4
    // health per second.
    match(w).MAX_HEALTH -= damage;
    parts.combat_log(w).note_damage(w.time_precise(), from);  // the HUD points at the shooter
    return true;
}

namespace {
// Matching by type name keeps this code independent of the GameManager class; a null component is
// refused.
bool is_game_manager(Component* c) { return c && std::strcmp(c->type_name(), "GameManager") == 0; }
}  // namespace

void game_manager_field(FieldVisitor& v, const char* name, ComponentRefBase& ref) {
    v.visit_component(name, ref, &is_game_manager, "GameManager", kPublic);
}

}  // namespace dg::soldier
