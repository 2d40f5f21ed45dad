// Physics: rigid bodies, colliders, ray casts and contacts (Bullet inside, nowhere else).
//
// Components
//   RigidBody ("Rigidbody")        a simulated body on its object; colliders on the SAME
//                                  object form its shape (a compound of all of them).
//   BoxCollider, SphereCollider,   shapes; center/size/radius in the object's own axes,
//   CapsuleCollider                scaled by the object's world (lossy) scale.
//
// Decisions
// - Steps: the World calls fixed_step every 0.02 s of scaled time (none while time is
//   stopped). Each step: (1) bring Bullet up to date with the scene (colliders follow
//   their objects, teleports, move requests, forces, flag changes), (2) one Bullet step
//   of exactly 0.02 s, (3) write the poses of dynamic bodies back to their objects,
//   (4) dispatch contacts.
// - Following: a collider with no rigid body on its own object is static. It FOLLOWS its
//   object's world transform: before every step and before the first query of each frame
//   its pose and scale are compared with the object and updated when they differ. So a
//   collider on the moving helicopter, or on a child of a moving rigid body, moves with it.
//   A kinematic rigid body (isKinematic) follows its object the same way, and also takes
//   move requests.
// - Rigs: all colliders and bodies under one rigid body (its own, its children's, nested
//   bodies') never collide with one another; the rig is named by the outermost body.
// - Dynamic bodies: the object's transform is written from the simulated pose after each
//   step. If game code moved the object between steps, the body is teleported there at the
//   next step (velocity kept). Centre of mass is the object's origin.
// - Move requests (move_position / move_rotation) are carried out by the next step, not at
//   once; they displace the body even while its motion is frozen (a frozen soldier that is
//   later driven by move requests walks).
// - Forces (add_force, add_relative_force) use the continuous-force mode: forces added
//   since the previous step act over the next step only (dv = F x 0.02 / mass), then are
//   cleared. A force added every frame therefore acts on every step.
// - Freezing: freezePosition stops all linear motion, freezeRotation all turning; both set
//   means frozen in place. Gravity, forces and contacts then change nothing along the
//   frozen axes; move requests still apply.
// - Contacts: on_collision(const Collision&) goes to every enabled component of BOTH objects
//   when two colliders START touching (enter only; no stay or exit callbacks). A pair that
//   stays in touch reports nothing more until it has separated. Triggers report contacts
//   the same way but push nothing. Static-with-static and static-with-kinematic pairs never
//   touch (as engines usually do: at least one side must be simulated).
// - Frozen bodies (freezePosition and freezeRotation both set) move only by move requests,
//   so they are paired like kinematic ones: they touch simulated bodies and triggers, never
//   static colliders, kinematic or other frozen bodies. Such a contact could move nothing,
//   and a camp of frozen soldiers standing on the ground would otherwise cost a
//   narrowphase test per soldier and step. Rays hit them as before.
// - A frozen body is moved only by its object and its move requests: the step leaves its
//   object's pose exactly as game code set it (an attacker turned to face its target keeps
//   that very rotation), and its velocities read nought. Simulated bodies meet it as an
//   immovable one. It takes no part in the simulation's per-body work, so a camp of
//   thousands of frozen soldiers costs the step next to nothing beyond their contacts.
//   A move request on a frozen body is carried out at the start of the next step, to the
//   exact position and rotation asked for.
// - Fields are read every step: designers and game code may change mass, useGravity,
//   freezeRotation, isKinematic, sizes and so on directly or through the setters.
// - Leaving: a collider or body leaves the Bullet world when its component is disabled, its
//   object is deactivated or destroyed, or the scene unloads. An object asked to be
//   destroyed stays hit by rays until the end of the frame, when it is removed.
// - Ray casts: nearest hit, against every non-trigger collider of active objects; a ray
//   that starts inside a collider does not hit that collider. "Unlimited" length means
//   up to the far side of everything in the physics world. raycast_object answers only
//   which object that nearest hit is on, always the same one as raycast: a box the ray
//   meets squarely and far from its edges, or passes deep into from outside, needs no
//   exact test then, unless another collider may be met before it (the soldiers' damage
//   rays, which only ask whether the player is hit first, all end in such a box; the
//   aim point's capsule held inside the player's box is never met before that box).
// - Many first-hit rays in one frame (a camp of thousands of attackers): from the 65th
//   raycast_object of a frame on, the ray walks a grid of the colliders' broadphase boxes
//   over the ground (ray_grid.h, rebuilt at most once per frame and step) instead of the
//   broadphase tree. The answer is the same object: the grid decides only where the
//   nearest hit stands clear of every other collider the ray enters near it, and leaves
//   ties and near-ties to the tree walk.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/loop/system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/component.h"

namespace dg {

class Physics;
class Collider;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// A simulated body. Fields are designer-set (content) and may be changed at run time.
class RigidBody final : public Component {
    DG_COMPONENT(RigidBody, "Rigidbody")
public:
    float mass = 1;              ///< kg; values below 1e-6 count as 1e-6
    float drag = 0;              ///< linear drag, 1/s (v shrinks by 1/(1 + drag x dt) per step)
    float angularDrag = 0.05f;   ///< angular drag, 1/s
    bool useGravity = true;      ///< falls under the physics world's gravity
    bool isKinematic = false;    ///< follows its object; moved only by the game
    bool freezePosition = false; ///< no linear motion from simulation
    bool freezeRotation = false; ///< no turning from simulation

    RigidBody() = default;
    ~RigidBody() override;

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;

    /// Moves the body to `p` (world) at the next physics step.
    void move_position(Vec3 p);
    /// Turns the body to `q` (world) at the next physics step.
    void move_rotation(Quat q);
    /// Linear velocity (world, units/s); set takes effect at the next step.
    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v);
    /// Angular velocity (world, radians/s).
    Vec3 angular_velocity() const { return angular_velocity_; }
    void set_angular_velocity(Vec3 w);
    /// Continuous force in world axes, acting over the next step.
    void add_force(Vec3 f) { force_ += f; }
    /// Continuous force in the body's own axes (turned by its object's rotation now).
    void add_relative_force(Vec3 f);
    void set_use_gravity(bool on) { useGravity = on; }
    void set_kinematic(bool on) { isKinematic = on; }
    void set_mass(float m) { mass = m; }
    void set_freeze_rotation(bool on) { freezeRotation = on; }
    void set_freeze_position(bool on) { freezePosition = on; }
    /// Freezes (or frees) all motion: position and rotation.
    void set_freeze_all(bool on) { freezePosition = freezeRotation = on; }
    bool frozen() const { return freezePosition && freezeRotation; }
    /// Where the body is: its object's world pose (written back after every step).
    Vec3 position() const;
    Quat rotation() const;
    /// Taking part in the simulation (enabled on an active object in a world with physics).
    bool in_world() const { return slot_ >= 0; }

private:
    friend class Physics;
    Physics* physics_ = nullptr;
    int slot_ = -1;
    Vec3 force_;
    Vec3 velocity_;
    Vec3 angular_velocity_;
    Vec3 move_pos_;
    Quat move_rot_;
    bool has_move_pos_ = false;
    bool has_move_rot_ = false;
    bool set_velocity_ = false;
    bool set_angular_ = false;
};

/// Base of the collider shapes. Not registered itself; hold it as Ref<Collider>.
class Collider : public Component {
public:
    static constexpr const char* kTypeName = "Collider";
    enum class Shape { Box, Sphere, Capsule };

    Vec3 center;            ///< offset from the object's origin, in its own axes
    /// Reports contacts, pushes nothing, not hit by rays. Read when the collider joins
    /// (enable); a trigger on a rigid body's object is never part of the body's shape.
    bool isTrigger = false;

    Collider() = default;
    ~Collider() override;

    virtual Shape shape() const = 0;
    void on_enable() override;
    void on_disable() override;
    /// Taking part in the simulation.
    bool in_world() const { return slot_ >= 0; }
    /// The rigid body this collider is part of (one on its own object), if any.
    RigidBody* attached_body() const;

protected:
    void collider_fields(FieldVisitor& v);

private:
    friend class Physics;
    Physics* physics_ = nullptr;
    int slot_ = -1;
};

class BoxCollider final : public Collider {
    DG_COMPONENT(BoxCollider, "BoxCollider")
public:
    Vec3 size{1, 1, 1};  ///< edge lengths in the object's own axes
    Shape shape() const override { return Shape::Box; }
    void fields(FieldVisitor& v) override;
};

class SphereCollider final : public Collider {
    DG_COMPONENT(SphereCollider, "SphereCollider")
public:
    float radius = 0.5f;  ///< scaled by the largest axis of the object's scale
    Shape shape() const override { return Shape::Sphere; }
    void fields(FieldVisitor& v) override;
};

class CapsuleCollider final : public Collider {
    DG_COMPONENT(CapsuleCollider, "CapsuleCollider")
public:
    float radius = 0.5f;  ///< of the caps; scaled by the larger cross axis
    float height = 2;     ///< end to end, caps included; scaled by the length axis
    int direction = 1;    ///< length axis: 0 x, 1 y, 2 z
    Shape shape() const override { return Shape::Capsule; }
    void fields(FieldVisitor& v) override;
};

/// Result of a ray cast. A reflected record, so a behaviour can keep its last hit.
struct RayHit {
    Vec3 point;              ///< world point where the ray met the collider
    Vec3 normal;             ///< surface normal there (unit, world)
    float distance = 0;      ///< from the ray's origin to `point`
    ObjectRef object;        ///< the collider's object
    Ref<Collider> collider;  ///< the collider met
    /// The tag of the collider's object ("" when there was no hit or it is gone); the
    /// object's own string, valid while the object lives and keeps that tag.
    const std::string& tag() const;
    explicit operator bool() const { return bool(object); }
    void visit(FieldVisitor& v);
};

/// The physics world as an engine system. Added by register_physics().
class Physics : public System {
public:
    Physics();
    ~Physics() override;
    const char* name() const override { return "physics"; }

    void fixed_step(World& w, float dt) override;
    void object_destroyed(World& w, SceneObject& obj) override;
    void scene_unloaded(World& w) override;
    /// Adds "physics": {"bodies", "colliders", "steps", "touching_pairs"}.
    void report(World& w, nlohmann::json& out) override;

    /// Nearest non-trigger collider along the ray from `origin` in direction `dir` (need
    /// not be unit length). False, with `out` cleared, when nothing is met.
    bool raycast(World& w, Vec3 origin, Vec3 dir, RayHit& out,
                 float max_distance = kInfinity);
    /// The object raycast() reports for the same ray (none when it reports no hit), without
    /// the hit's point, normal and distance. Cheaper where the ray meets a box squarely or
    /// passes deep into it: such a box needs no exact shape test unless another collider
    /// may be met before it along the ray.
    ObjectRef raycast_object(World& w, Vec3 origin, Vec3 dir, float max_distance = kInfinity);
    /// Every non-trigger collider along the ray, nearest first; returns how many.
    size_t raycast_all(World& w, Vec3 origin, Vec3 dir, std::vector<RayHit>& out,
                       float max_distance = kInfinity);

    /// Gravity of the world (default (0, -9.81, 0)).
    Vec3 gravity() const;
    void set_gravity(Vec3 g);

    /// Brings static colliders and kinematic bodies to their objects' poses now. Steps and
    /// the first query of each frame do this by themselves.
    void sync_transforms(World& w);

    size_t body_count() const;
    size_t collider_count() const;

    // ---- used by the components ----
    void add_body(RigidBody& b);
    void remove_body(RigidBody& b);
    void add_collider(Collider& c);
    void remove_collider(Collider& c);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// Adds the Physics system to `w` and registers the body and collider types.
void register_physics(World& w);

/// Ray cast through the World's physics system; false when nothing is hit or there is no
/// physics system.
bool raycast(World& w, Vec3 origin, Vec3 dir, RayHit& out, float max_distance = kInfinity);
size_t raycast_all(World& w, Vec3 origin, Vec3 dir, std::vector<RayHit>& out,
                   float max_distance = kInfinity);
/// Physics::raycast_object through the World's physics system (none without one).
ObjectRef raycast_object(World& w, Vec3 origin, Vec3 dir, float max_distance = kInfinity);

}  // namespace dg
