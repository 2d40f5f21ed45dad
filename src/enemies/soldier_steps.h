// The steps the soldier behaviours share: walking towards a goal point under rigid-body
// physics, facing the player, and firing at the player's aim point. Each behaviour keeps
// its own fields and calls these with them; a step that finds a piece missing (an object,
// an animation component, a rigid body) reports it and the caller skips the rest of its
// frame, trying again in the next one.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/anim/anim.h"
#include "platform/loop/world.h"
#include "platform/physics/physics.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene_object.h"

namespace dg {

class CombatLog;
class DebugDraw;

namespace soldier {

/// A system of the World, looked up once: systems are only ever added, never taken away,
/// so a found one stays valid for the World's life, and a missing one is looked for again
/// only once the World has gained a system. The per-frame path of thousands of soldiers
/// then makes no search through the World's systems.
template <class T>
class SystemMemo {
public:
    T* get(World& w) {
        if (world_ != &w || (!found_ && seen_ != w.systems().size())) {
            world_ = &w;
            seen_ = w.systems().size();
            found_ = w.system<T>();
        }
        return found_;
    }

private:
    World* world_ = nullptr;
    size_t seen_ = 0;
    T* found_ = nullptr;
};

/// The death clips that the shot resolution plays on a hit soldier.
inline constexpr const char* kDayingOnBelt = "Daying_on_belt";
inline constexpr const char* kDayingSquat = "Daying_squat";
inline constexpr const char* kMrgDayingSquat = "MRG_Daying_squat";
inline constexpr const char* kDayingOnBack = "Daying_on_back";

/// The animation player on `o`; nullptr when the object or the component is missing.
Animation* anim_of(ObjectRef o);
/// The rigid body on `o`; nullptr when the object or the component is missing.
RigidBody* body_of(ObjectRef o);

/// The components a soldier reaches every frame (the model's animation player, its own
/// animation player and rigid body), remembered so that the per-frame path does not search
/// the objects' component lists each time. Each entry is checked against the object it is
/// asked for and looked up again when that differs (a copied soldier, a new `model`) or the
/// component is gone; a missing component is looked up again on every call. Not game
/// state, so not a reflected field.
class Parts {
public:
    Animation* model_anim(ObjectRef model) { return get(model_anim_, model.get()); }
    Animation* own_anim(SceneObject& own) { return get(own_anim_, &own); }
    RigidBody* own_body(SceneObject& own) { return get(own_body_, &own); }
    RigidBody* model_body(ObjectRef model) { return get(model_body_, model.get()); }
    /// The remembered answers of the scene searches a soldier makes every frame.
    Scene::FindMemo player, capsule, fire_sound;
    /// The death clips, as references that keep a hint of where the model's animation
    /// holds them (they are asked after every frame).
    ClipRef onBelt{kDayingOnBelt}, squat{kDayingSquat}, mrgSquat{kMrgDayingSquat},
        onBack{kDayingOnBack};
    /// The systems the damage ray goes through, and the World's combat log.
    SystemMemo<Physics> physics;
    SystemMemo<DebugDraw> debug_draw;
    CombatLog& combat_log(World& w);

private:
    template <class T>
    static T* get(Ref<T>& slot, SceneObject* o) {
        if (!o) return nullptr;
        T* c = slot.get();
        if (c && &c->object() == o) return c;
        c = o->get_component<T>();
        slot = Ref<T>(c);
        return c;
    }
    Ref<Animation> model_anim_;
    Ref<Animation> own_anim_;
    Ref<RigidBody> own_body_;
    Ref<RigidBody> model_body_;
    World* log_world_ = nullptr;
    CombatLog* log_ = nullptr;
};

/// Whether `a` plays any of `clips`.
bool playing_any(const Animation& a, std::initializer_list<const ClipRef*> clips);

/// Distance between the world positions of `a` and `b`; false when either is gone.
bool distance_between(ObjectRef a, ObjectRef b, float& out);

/// The advance step: turns `model` towards `goal` by spherical interpolation at 9 x frame
/// time (heading only: pitch and roll are cleared), asks the physics engine to move the
/// rigid body of `own` by `localSpeed` x frame time along the model's `axis` (local axes:
/// forward for walkers, up for climbers) and plays `moveAnim` on `model`.
/// False when `model`, `goal`, the rigid body or the model's animation is missing.
bool advance(World& w, Parts& parts, SceneObject& own, ObjectRef model, ObjectRef goal,
             float localSpeed, const ClipRef& moveAnim, Vec3 axis);

/// Turns `own` to the heading of the look rotation from its position towards `target`:
/// about the vertical axis only, no tilt.
void face_heading(Transform& own, Vec3 target);

/// Looks up "Player" and "Capsule" (first active objects of those names, remembered in
/// `parts` while the scene gives no reason to look again); false, leaving the references
/// alone, when either is missing.
bool find_player_and_aim_point(World& w, Parts& parts, ObjectRef& target,
                               ObjectRef& checkHitByEnemy);

/// Firing, one frame of it (the soldiers' `Attack`):
///  1. a muzzle-flash copy of `flame` at `posGo` unless `model` plays `attackAnim` or one of
///     the death clips "Daying_on_belt", "MRG_Daying_squat", "Daying_squat" (so a flash is
///     made each time the once-only attack clip starts anew); it is destroyed 0.07 s later;
///  2. `attackAnim` on layer 1, played on `model` (a playing clip goes on);
///  3. the own object's animation cross-fades to `idleAnim` over 0.2 s, then `idleAnim` is
///     stopped on `model`;
///  4. a ray of unlimited length from the own position towards `checkHitByEnemy`; when the
///     first collider it meets is tagged "Player", the player loses `damage` health, unless
///     time stands still (time scale 0: the pause, fail and win panels freeze play, so a
///     player who pauses under fire is not worn down behind the panel).
/// A missing animation component skips the rest; a missing flash template or muzzle point
/// only means no flash. Returns whether the ray counted as a hit.
bool attack(World& w, Parts& parts, SceneObject& own, ObjectRef model, const ClipRef& attackAnim,
            const ClipRef& idleAnim, const TemplateRef& flame, ObjectRef posGo,
            ObjectRef checkHitByEnemy, float damage);

/// Lists a reference to the gunner controller ("GameManager") under `name`. The soldiers
/// keep the designer's reference but never read it, so they need not know its type.
void game_manager_field(FieldVisitor& v, const char* name, ComponentRefBase& ref);

}  // namespace soldier
}  // namespace dg
