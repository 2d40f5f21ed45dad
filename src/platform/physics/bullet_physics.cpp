// The physics service on Bullet. See physics.h for the behaviour; this file holds the
// bookkeeping between scene components and Bullet objects.
//
// Every collider and body has a record in a slot array (free-listed, so slots are stable
// while the component lives); dense lists of live slots drive the per-step walks, so a
// step allocates nothing once the scene is loaded. A collider is either a "follower" (its
// own static btCollisionObject, moved to its object's pose when that changes) or part of
// the shape of the rigid body on its object. A body with one centred collider uses that
// collider's shape directly; otherwise a compound holds its colliders. Frames with many
// first-hit rays take them through a ray grid (ray_grid.h) built from the broadphase
// leaves' boxes; a counter of changes to Bullet's boxes tells when it is out of date.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/loop/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/ray_grid.h"

namespace dg {

namespace {

constexpr int kKindCollider = 0;
constexpr int kKindBody = 1;

// Broadphase groups. Static colliders and kinematic bodies are Bullet's StaticFilter;
// a frozen body has a group of its own so that it pairs only with simulated bodies and
// triggers (see physics.h, "Frozen bodies").
constexpr int kFrozenFilter = 64;
constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int kFrozenMask =
    btBroadphaseProxy::AllFilter & ~(btBroadphaseProxy::StaticFilter | kFrozenFilter);

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 dg_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat dg_quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

/// World position, rotation and scale of a transform, composed from the top of the chain
/// down exactly as Transform does it, in one walk.
struct Pose {
    Vec3 pos;
    Quat rot;
    Vec3 scale{1, 1, 1};
    bool operator==(const Pose&) const = default;
};

Pose world_pose(const Transform& t) {
    const Transform* chain[32];
    int n = 0;
    chain[n++] = &t;
    for (ObjectRef p = t.parent(); p && n < 32; p = chain[n - 1]->parent())
        chain[n++] = &p->transform();
    if (n == 32 && chain[31]->parent()) {  // absurdly deep: take the slow, exact way
        return {t.position(), t.rotation(), t.lossy_scale()};
    }
    const Transform* top = chain[n - 1];
    Pose w{top->local_position(), top->local_rotation(), top->local_scale()};
    for (int i = n - 2; i >= 0; --i) {
        const Transform* c = chain[i];
        w.pos = w.pos + w.rot * scale(w.scale, c->local_position());
        w.rot = w.rot * c->local_rotation();
        w.scale = scale(w.scale, c->local_scale());
    }
    return w;
}

/// What a collider's Bullet shape was built from; a change means a new shape.
struct ShapeKey {
    int type = -1;
    Vec3 size;
    float radius = 0;
    float height = 0;
    int direction = 0;
    Vec3 scale;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey key_of(const Collider& c, Vec3 world_scale) {
    ShapeKey k;
    k.type = int(c.shape());
    k.scale = abs3(world_scale);
    switch (c.shape()) {
    case Collider::Shape::Box: k.size = static_cast<const BoxCollider&>(c).size; break;
    case Collider::Shape::Sphere: k.radius = static_cast<const SphereCollider&>(c).radius; break;
    case Collider::Shape::Capsule: {
        auto& cc = static_cast<const CapsuleCollider&>(c);
        k.radius = cc.radius;
        k.height = cc.height;
        k.direction = cc.direction;
        break;
    }
    }
    return k;
}

std::unique_ptr<btCollisionShape> make_shape(const ShapeKey& k) {
    const Vec3 s = k.scale;
    switch (Collider::Shape(k.type)) {
    case Collider::Shape::Box: {
        Vec3 h = abs3(scale(k.size, s)) * 0.5f;
        h = {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)};
        auto box = std::make_unique<btBoxShape>(bt(h));
        // The margin lies inside a box; keep it smaller than the thinnest half extent.
        box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
        return box;
    }
    case Collider::Shape::Sphere: {
        float r = std::fabs(k.radius) * std::max({s.x, s.y, s.z});
        return std::make_unique<btSphereShape>(std::max(r, 1e-4f));
    }
    case Collider::Shape::Capsule: {
        int d = std::clamp(k.direction, 0, 2);
        float axis = d == 0 ? s.x : d == 1 ? s.y : s.z;
        float cross_scale = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z)
                                                                 : std::max(s.x, s.y);
        float r = std::max(std::fabs(k.radius) * cross_scale, 1e-4f);
        float total = std::max(std::fabs(k.height) * axis, 2 * r);
        float cyl = total - 2 * r;
        if (d == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
        if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    }
    return std::make_unique<btSphereShape>(0.5f);
}

/// Turns a drag coefficient, which slows a body as v / (1 + drag dt) in each fixed step,
/// into Bullet's damping d, which slows it as v (1 - d)^dt: the d with the same loss per step.
float bullet_damping(float drag) {
    if (drag <= 0) return 0;
    const float dt = World::kFixedStep;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

/// Objects under one outermost rigid body never collide with one another.
struct RigFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        int ga = a->getUserIndex2(), gb = b->getUserIndex2();
        return !(ga >= 0 && ga == gb);
    }
};

bool is_trigger_object(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

struct ClosestHit : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (is_trigger_object(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

/// Whether `p` (world) lies inside the shape by more than a hair. A ray that starts inside
/// a convex shape never hits it (Bullet's cast from inside reports no surface), so such a
/// collider needs no exact test. Only plain shapes and single-child compounds are judged;
/// anything else answers false and is tested as usual.
bool starts_inside(const btCollisionShape* shape, const btTransform& pose, const btVector3& p) {
    constexpr float kHair = 1e-3f;
    btVector3 q = pose.invXform(p);
    if (shape->isCompound()) {
        auto* cs = static_cast<const btCompoundShape*>(shape);
        if (cs->getNumChildShapes() != 1) return false;
        return starts_inside(cs->getChildShape(0), cs->getChildTransform(0), q);
    }
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        return std::fabs(q.x()) < h.x() - kHair && std::fabs(q.y()) < h.y() - kHair &&
               std::fabs(q.z()) < h.z() - kHair;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius() - kHair;
        return r > 0 && q.length2() < r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto* c = static_cast<const btCapsuleShape*>(shape);
        int up = c->getUpAxis();
        float r = c->getRadius() - kHair;
        float half = c->getHalfHeight();
        btVector3 on_axis(0, 0, 0);
        on_axis[up] = std::clamp(q[up], -half, half);
        return r > 0 && (q - on_axis).length2() < r * r;
    }
    default: return false;
    }
}

/// A segment from -> to prepared for box tests: where it enters a box, as a fraction of
/// its length (0 when it starts inside, above 1 when it misses). The near and far face of
/// each slab are picked by the sign of the direction once, so a test has no branches; an
/// axis the segment does not move along gets a huge inverse, which sends a start outside
/// that slab past 1 (as Bullet's own box test does).
struct RaySlabs {
    btVector3 from, inv;
    int sign[3];
    RaySlabs(const btVector3& f, const btVector3& to) : from(f) {
        for (int i = 0; i < 3; ++i) {
            float d = to[i] - f[i];
            inv[i] = d == 0 ? BT_LARGE_FLOAT : 1 / d;
            sign[i] = inv[i] < 0;
        }
    }
    float entry(const btVector3& mn, const btVector3& mx) const {
        const btVector3* b[2] = {&mn, &mx};
        float t_near = 0, t_far = 1;
        for (int i = 0; i < 3; ++i) {
            float t1 = ((*b[sign[i]])[i] - from[i]) * inv[i];
            float t2 = ((*b[1 - sign[i]])[i] - from[i]) * inv[i];
            t_near = std::max(t_near, t1);
            t_far = std::min(t_far, t2);
        }
        return t_near > t_far ? 2 : t_near;
    }
};

/// A broadphase tree node waiting in the nearest-hit walk, with where the ray enters it.
struct RayNode {
    const btDbvtNode* node;
    float entry;
};

/// Walks the broadphase trees near boxes first, handing each leaf's collision object and
/// the fraction where the segment enters its box to `leaf`, which returns false to stop.
/// A box entered at a fraction `beyond` accepts is passed over with all it holds; `beyond`
/// is asked again when a waiting box comes up, so it may tighten as hits are found.
template <class Beyond, class Leaf>
void walk_near_first(btDbvtBroadphase& bp, const RaySlabs& ray,
                     btAlignedObjectArray<RayNode>& stack, Beyond beyond, Leaf leaf) {
    auto entry = [&](const btDbvtNode* n) { return ray.entry(n->volume.Mins(), n->volume.Maxs()); };
    stack.resize(0);
    for (btDbvt& tree : bp.m_sets)
        if (tree.m_root) stack.push_back({tree.m_root, entry(tree.m_root)});
    while (stack.size() > 0) {
        RayNode top = stack[stack.size() - 1];
        stack.pop_back();
        if (beyond(top.entry)) continue;
        const btDbvtNode* n = top.node;
        if (n->isinternal()) {
            RayNode a{n->childs[0], entry(n->childs[0])};
            RayNode b{n->childs[1], entry(n->childs[1])};
            if (a.entry < b.entry) std::swap(a, b);
            if (!beyond(a.entry)) stack.push_back(a);  // the farther one waits below
            if (!beyond(b.entry)) stack.push_back(b);
            continue;
        }
        auto* proxy = static_cast<btBroadphaseProxy*>(n->data);
        if (!leaf(static_cast<btCollisionObject*>(proxy->m_clientObject), top.entry)) return;
    }
}

/// The nearest hit along from -> to, through the broadphase trees near boxes first: once a
/// hit is found, every box the ray enters only beyond it is passed over, and colliders the
/// ray starts inside are not tested. The exact test of each collider is Bullet's own, so
/// the hit is the one Bullet's own walk would find.
void nearest_ray_hit(btDbvtBroadphase& bp, const btVector3& from, const btVector3& to,
                     btCollisionWorld::ClosestRayResultCallback& cb,
                     btAlignedObjectArray<RayNode>& stack) {
    const btTransform from_t(btQuaternion::getIdentity(), from);
    const btTransform to_t(btQuaternion::getIdentity(), to);
    // The slack keeps rounding on the safe side: a box entered at the hit is still tested.
    auto beyond = [&](float t) {
        return t > 1 || (cb.hasHit() && t > cb.m_closestHitFraction + 1e-5f);
    };
    walk_near_first(bp, RaySlabs(from, to), stack, beyond, [&](btCollisionObject* obj, float) {
        if (!cb.needsCollision(obj->getBroadphaseHandle())) return true;
        if (starts_inside(obj->getCollisionShape(), obj->getWorldTransform(), from)) return true;
        btCollisionWorld::rayTestSingle(from_t, to_t, obj, obj->getCollisionShape(),
                                        obj->getWorldTransform(), cb);
        return cb.m_closestHitFraction != 0;
    });
}

/// What can be told of a segment's hit on a box without the exact shape test: the span of
/// fractions its exact hit lies in, when the exact test is sure to report one.
/// - The exact test (Bullet's conservative advancement) never steps past the surface, so
///   its hit lies no later than where the segment truly enters the box, give or take
///   rounding (measured under 0.001 units; 0.01 units + 0.01 % of the segment allowed).
///   Its hits may come early, though, and it even reports some near misses as hits (its
///   simplex is kept across steps), so only a test can tell that a box is missed.
/// - A segment that enters from outside and passes deep inside (its chord's middle at
///   least 0.05 units + 0.01 % of the segment from every face) is surely hit: then nothing
///   entered beyond that bound can be met first (the player's station holds the aim point's
///   capsule 0.2 units inside its floor, so that capsule needs no test, nor the station).
///   Of 200,000 random rays through turned boxes, all 92,000 deep ones were reported hit.
/// - Where the entry is plain (the segment meets one face squarely, well inside its edges,
///   and neither end is near the box), the hit is also no earlier than `t` - the room
///   along the segment. The exact test's own spread is a few hundredths of a unit plus
///   0.2 % of the segment at most on such a hit; the room allows many times that.
struct BoxEntry {
    float lo = 0, hi = 1;
};

bool box_entry(const btBoxShape& box, const btTransform& pose, const btVector3& from,
               const btVector3& to, float length, BoxEntry& out) {
    const btVector3 h = box.getHalfExtentsWithMargin();
    const btVector3 a = pose.invXform(from), d = pose.invXform(to) - a;
    float t_near = -BT_LARGE_FLOAT, t_far = BT_LARGE_FLOAT;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            // Parallel to this slab (a ray straight along an axis of the box): it bounds
            // nothing, and the depth and edge checks below keep the ray well inside it.
            if (!(std::fabs(a[i]) < h[i])) return false;
            continue;
        }
        float t1 = (-h[i] - a[i]) / d[i], t2 = (h[i] - a[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > t_near) {
            t_near = t1;
            face = i;
        }
        t_far = std::min(t_far, t2);
    }
    if (face < 0 || t_near > t_far) return false;
    const float hi = t_near + (0.01f + 1e-4f * length) / length;
    const float along = 0.5f + 0.01f * length;  // room along the segment, units
    const float edge = 0.25f + 0.005f * length; // room inside the face's edges, units
    bool plain = t_near * length >= along && (1 - t_near) * length >= along &&
                 std::fabs(d[face]) >= 0.2f * length;  // not a glancing entry
    const btVector3 p = a + d * t_near;
    for (int i = 0; i < 3 && plain; ++i)
        if (i != face && h[i] - std::fabs(p[i]) < edge) plain = false;
    if (plain) {
        out = {t_near - along / length, hi};
        return true;
    }
    // Deep: entered from outside, not at a graze, before the far end.
    const float depth = 0.05f + 1e-4f * length;
    if (t_near * length < depth || t_near > 1 || std::fabs(d[face]) < 0.05f * length)
        return false;
    const btVector3 mid = a + d * (0.5f * (t_near + std::min(t_far, 1.0f)));
    for (int i = 0; i < 3; ++i)
        if (h[i] - std::fabs(mid[i]) < depth) return false;
    out = {0, hi};
    return true;
}

/// A collider the first-hit walk reached, in the order it reached it: its box's entry, and
/// its hit: not tested yet, the span a box entry allows (see box_entry), or the exact fraction
/// (lo == hi; 1 for a miss).
struct RayCandidate {
    enum Known { Untested, Span, Exact };
    btCollisionObject* obj;
    float box_entry;
    float lo, hi;
    Known known;
};

/// The exact test of one collider on its own: the fraction of its hit, or false.
bool exact_hit(const btVector3& from, const btVector3& to, btCollisionObject* obj,
               float& fraction) {
    ClosestHit one(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), obj,
                                    obj->getCollisionShape(), obj->getWorldTransform(), one);
    fraction = one.m_closestHitFraction;
    return one.hasHit();
}

/// What the first-hit searches learn of each collider a ray reaches: it passes over
/// triggers and colliders the ray starts inside, gives a box entry its span, tests
/// one entered before any span's hit at once, and leaves the rest untested. `bound`: no
/// hit lies beyond a reached collider's entry and known hit (once `any` is set).
struct RayReach {
    const btVector3& from;
    const btVector3& to;
    float length;
    std::vector<RayCandidate>& reached;
    ClosestHit filter{from, to};
    float bound = 1;
    bool any = false;
    float span_lo = 1;  // the nearest a reached box's span reaches

    RayReach(const btVector3& f, const btVector3& t, float len, std::vector<RayCandidate>& r)
        : from(f), to(t), length(len), reached(r) {
        reached.clear();
    }

    /// `filtered`: the collider is known to pass the ray's filter (no trigger).
    void reach(btCollisionObject* obj, float at, bool filtered = false) {
        if (!filtered && !filter.needsCollision(obj->getBroadphaseHandle())) return;
        const btCollisionShape* shape = obj->getCollisionShape();
        if (starts_inside(shape, obj->getWorldTransform(), from)) return;
        RayCandidate c{obj, at, 0, 1, RayCandidate::Untested};
        BoxEntry box;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            box_entry(*static_cast<const btBoxShape*>(shape), obj->getWorldTransform(), from,
                      to, length, box)) {
            c.lo = box.lo;
            c.hi = box.hi;
            c.known = RayCandidate::Span;
            span_lo = std::min(span_lo, c.lo);
        } else if (at <= span_lo + 1e-5f) {
            // Entered before any box's span: most likely needed, so tested
            // now (and its hit bounds the walk).
            float f;
            if (!exact_hit(from, to, obj, f)) return;
            c.lo = c.hi = f;
            c.known = RayCandidate::Exact;
        }
        // Any other collider is tested only if the search comes to need it.
        reached.push_back(c);
        if (c.known != RayCandidate::Untested) {
            bound = std::min(bound, std::max(c.hi, c.box_entry));
            any = true;
        }
    }
};

/// Settles a candidate's hit with the exact test (a miss keeps 1: never taken, never nearer).
void settle(const btVector3& from, const btVector3& to, RayCandidate& c) {
    if (c.known == RayCandidate::Exact) return;
    float f = 1;
    exact_hit(from, to, c.obj, f);
    c.lo = c.hi = f;
    c.known = RayCandidate::Exact;
}

/// The collider nearest_ray_hit() would report, found with as few exact tests as can be.
/// The walk is the same, near boxes first, but it prunes only beyond what no hit can lie
/// beyond, so it reaches every collider the nearest-hit walk tests, in the same order.
/// The nearest-hit walk is then played over the colliders reached: it tests a collider
/// when the collider's box is entered no farther than its best hit so far (+1e-5), and
/// takes it when the hit is strictly nearer. Where a box's span cannot settle one of
/// those comparisons, the exact tests settle it.
const btCollisionObject* first_ray_hit(btDbvtBroadphase& bp, const btVector3& from,
                                       const btVector3& to, float length,
                                       btAlignedObjectArray<RayNode>& stack,
                                       std::vector<RayCandidate>& reached) {
    RayReach r(from, to, length, reached);
    auto beyond = [&](float t) { return t > 1 || (r.any && t > r.bound + 1e-5f); };
    walk_near_first(bp, RaySlabs(from, to), stack, beyond, [&](btCollisionObject* obj, float at) {
        r.reach(obj, at);
        return true;
    });

    // The nearest-hit walk over the colliders reached.
    RayCandidate* best = nullptr;
    auto settle = [&](RayCandidate& c) { dg::settle(from, to, c); };
    for (RayCandidate& c : reached) {
        // Tested only if its box is entered no farther than the best hit (+1e-5).
        if (best) {
            if (c.box_entry > best->hi + 1e-5f) continue;
            if (c.box_entry > best->lo + 1e-5f) {
                settle(*best);
                if (c.box_entry > best->hi + 1e-5f) continue;
            }
        }
        // Taken if strictly nearer than the best hit (at first: nearer than the far end).
        if (c.known == RayCandidate::Untested) settle(c);
        const float best_lo = best ? best->lo : 1, best_hi = best ? best->hi : 1;
        if (c.lo >= best_hi) continue;
        if (!(c.hi < best_lo)) {
            settle(c);
            if (best) settle(*best);
            if (!(c.lo < (best ? best->lo : 1))) continue;
        }
        best = &c;
        if (best->known == RayCandidate::Exact && best->lo == 0) break;  // where it stops
    }
    return best ? best->obj : nullptr;
}

/// The collider first_ray_hit() reports, found through the grid of the ray's
/// surroundings, or false when the grid cannot tell it apart for certain (then the tree
/// walk answers). The grid reaches colliders in an order of its own, so it decides only
/// where the order cannot matter: the nearest hit is strictly nearer than every other
/// collider the ray enters within `guard` beyond it, and no nearer than its own box's entry
/// (-1e-5), so that the tree's nearest-hit walk tests it whatever it met before. What
/// lies beyond the guard is taken to be hit no nearer than its box's entry minus the
/// guard, which is many times the exact test's spread (see box_entry).
/// `objects` are the grid's boxes' colliders, each one that passes the rays' filter.
bool grid_first_hit(RayGrid& grid, const std::vector<btCollisionObject*>& objects,
                    const btVector3& from, const btVector3& to, float length,
                    std::vector<RayCandidate>& reached, const btCollisionObject*& out) {
    const float guard = (0.5f + 0.01f * length) / length;
    RayReach r(from, to, length, reached);
    const float f[3] = {from.x(), from.y(), from.z()}, t[3] = {to.x(), to.y(), to.z()};
    grid.walk(
        f, t, [&] { return (r.any ? r.bound : 1.0f) + guard; },
        [&](int id, float at) { r.reach(objects[size_t(id)], at, true); });
    constexpr float kMiss = 2;  // a settled candidate that the exact test did not hit
    auto settle_one = [&](RayCandidate& c) {
        settle(from, to, c);
        if (c.lo >= 1) c.lo = c.hi = kMiss;
    };
    for (;;) {
        // The nearest a known hit can lie beyond; the contenders are entered within the
        // guard of it (untested ones included: they may be hit nearer).
        RayCandidate* w = nullptr;
        for (RayCandidate& c : reached)
            if (c.known != RayCandidate::Untested && c.hi < kMiss && (!w || c.hi < w->hi)) w = &c;
        if (!w) {
            bool untested = false;
            for (RayCandidate& c : reached)
                if (c.known == RayCandidate::Untested) {
                    settle_one(c);
                    untested = true;
                }
            if (untested) continue;
            // Nothing is hit. Unless a known hit pruned the walk (and then proved a miss),
            // it reached every collider the ray enters, as the tree walk does.
            out = nullptr;
            return !r.any;
        }
        const float reach_to = w->hi + guard;
        int contenders = 0;
        bool all_exact = true;
        for (RayCandidate& c : reached)
            if (c.lo < kMiss && c.box_entry <= reach_to) {
                ++contenders;
                all_exact = all_exact && c.known == RayCandidate::Exact;
            }
        if (contenders > 1 && !all_exact) {
            for (RayCandidate& c : reached)
                if (c.lo < kMiss && c.box_entry <= reach_to) settle_one(c);
            continue;
        }
        if (contenders > 1) {
            // All exact: the nearest must be the only one at its fraction.
            for (RayCandidate& c : reached)
                if (&c != w && c.lo == w->lo) return false;
        }
        // The walk reached everything entered within the guard of it, and the tree's walk
        // tests it whatever it met before.
        if (w->hi > r.bound || w->hi < w->box_entry - 1e-5f) return false;
        out = w->obj;
        return true;
    }
}

struct AllHits : btCollisionWorld::AllHitsRayResultCallback {
    using AllHitsRayResultCallback::AllHitsRayResultCallback;
    btAlignedObjectArray<int> children;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (is_trigger_object(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            return false;
        return AllHitsRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        children.push_back(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        return AllHitsRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

/// Bullet's world, leaving the boxes of frozen bodies to the bookkeeping. A frozen body is a
/// static object to Bullet (see Physics::Impl::add_body_to_world) that stays active so that
/// triggers still hear it; its box changes only when its object is moved or a move request
/// carries it, and is given to the broadphase then, so the step's box pass skips it.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if ((m_forceUpdateAllAabbs || o->isActive()) && !o->isStaticObject())
                updateSingleAabb(o);
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- records

struct ColliderRec {
    Collider* comp = nullptr;
    uint32_t serial = 0;
    std::unique_ptr<btCollisionShape> shape;
    ShapeKey key;
    Vec3 center;
    std::unique_ptr<btCollisionObject> follower;  ///< when not part of a body
    int body = -1;                                ///< body slot when part of its shape
    int dense = -1;                               ///< index in followers
    Pose pose;                                    ///< object pose last applied
    uint64_t chain_version = ~uint64_t(0);        ///< transform chain at that pose
};

struct BodyRec {
    RigidBody* comp = nullptr;
    uint32_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  ///< when the shape needs one
    std::unique_ptr<btCompoundShape> empty;     ///< a body with no collider
    std::vector<int> colliders;                 ///< collider slots making up the shape
    int dense = -1;
    Pose pose;  ///< object pose last applied or written back
    /// The version of a top-level object's transform at `pose` (none for a child, whose
    /// pose is always composed afresh): unchanged, the pose needs no new walk.
    uint64_t pose_version = ~uint64_t(0);
    // settings as applied to Bullet
    float mass = -1, drag = -1, angular_drag = -1;
    bool gravity = false, kinematic = false, freeze_pos = false, freeze_rot = false;
    bool in_world = false;
    /// Frozen (see pairs_as_frozen): in the frozen broadphase group, and a static object to
    /// Bullet whose pose only the bookkeeping sets.
    bool pair_frozen = false;
};

struct ContactEvent {
    ObjectRef a, b;
    Vec3 point;
    Vec3 normal;  ///< toward a
};

struct Physics::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    RigFilter rig_filter;
    Vec3 gravity{0, -9.81f, 0};

    std::vector<ColliderRec> colliders;
    std::vector<int> free_colliders;
    std::vector<BodyRec> bodies;
    std::vector<int> free_bodies;
    std::vector<int> followers;  ///< collider slots with their own collision object
    std::vector<int> live_bodies;
    uint32_t next_serial = 1;
    bool rigs_dirty = false;
    uint64_t synced_frame = ~uint64_t(0);
    uint64_t steps = 0;

    std::vector<uint64_t> touching, touching_now;  ///< sorted pair keys
    std::vector<std::pair<uint64_t, int>> found;   ///< key, manifold index
    std::vector<ContactEvent> events;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;  ///< shapes awaiting a rebuild
    btAlignedObjectArray<RayNode> ray_stack;                     ///< kept between rays
    std::vector<RayCandidate> ray_reached;                       ///< kept between rays

    // The grid for frames with many first-hit rays (see use_ray_grid).
    RayGrid ray_grid;
    std::vector<btCollisionObject*> grid_objects;  ///< the collider of each grid box
    uint64_t changes = 0;                     ///< bumped whenever a Bullet box may change
    uint64_t grid_changes = ~uint64_t(0);     ///< `changes` when the grid was built
    uint64_t ray_frame = ~uint64_t(0);
    int rays_in_frame = 0;

    Impl() {
        world.setGravity(bt(gravity));
        // Static colliders get their boxes refreshed only when they move.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&rig_filter);
    }

    /// Whether this first-hit ray goes through the grid: from the 65th such ray of a frame
    /// on, when a rebuild of the grid costs less than the tree walks it saves (a level's
    /// few soldiers never get there; a camp of thousands does). The grid is rebuilt when
    /// a Bullet box may have changed since it was built.
    bool use_ray_grid(uint64_t frame) {
        constexpr int kTreeRays = 64;
        if (frame != ray_frame) {
            ray_frame = frame;
            rays_in_frame = 0;
        }
        if (++rays_in_frame <= kTreeRays) return false;
        if (grid_changes != changes) {
            grid_changes = changes;
            std::vector<GridBox>& boxes = ray_grid.boxes();
            boxes.clear();
            grid_objects.clear();
            const ClosestHit filter(btVector3(0, 0, 0), btVector3(0, 0, 1));
            const btCollisionObjectArray& all = world.getCollisionObjectArray();
            for (int i = 0; i < all.size(); ++i) {
                btCollisionObject* o = all[i];
                btBroadphaseProxy* p = o->getBroadphaseHandle();
                if (!p || !filter.needsCollision(p)) continue;
                // The box of its leaf in the broadphase tree, which may be wider than the
                // collider's own: the tree walk tests a collider when the ray enters that
                // box, and the exact test may report a hit outside the collider's own box.
                const btDbvtVolume& v = static_cast<btDbvtProxy*>(p)->leaf->volume;
                const btVector3 lo = v.Mins(), hi = v.Maxs();
                boxes.push_back({{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}});
                grid_objects.push_back(o);
            }
            ray_grid.build();
        }
        return true;
    }

    // ---- shapes and poses ----

    btTransform collider_world(const ColliderRec& c) const {
        Quat r = c.pose.rot.normalized();
        Vec3 p = c.pose.pos + r * scale(c.pose.scale, c.center);
        return btTransform(bt(r), bt(p));
    }
    static btTransform pose_transform(const Pose& p) {
        return btTransform(bt(p.rot.normalized()), bt(p.pos));
    }

    int rig_of(SceneObject& o) const {
        int group = -1;
        for (SceneObject* s = &o; s;) {
            if (auto* rb = s->get_component<RigidBody>(); rb && rb->in_world())
                group = int(bodies[rb->slot_].serial & 0x7fffffff);
            ObjectRef p = s->transform().parent();
            s = p.get();
        }
        return group;
    }

    void set_rig(btCollisionObject* o, int group) {
        if (o->getUserIndex2() == group) return;
        o->setUserIndex2(group);
        if (o->getBroadphaseHandle())
            world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
    }

    void refresh_rigs() {
        rigs_dirty = false;
        for (int s : followers) {
            ColliderRec& c = colliders[s];
            set_rig(c.follower.get(), rig_of(c.comp->object()));
        }
        for (int s : live_bodies) {
            BodyRec& b = bodies[s];
            if (b.in_world) set_rig(b.body.get(), rig_of(b.comp->object()));
        }
    }

    // ---- followers ----

    void make_follower(int slot) {
        ColliderRec& c = colliders[slot];
        c.body = -1;
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(c.shape.get());
        o->setWorldTransform(collider_world(c));
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        int group = btBroadphaseProxy::StaticFilter;
        if (c.comp->isTrigger) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            group |= btBroadphaseProxy::SensorTrigger;  // frozen bodies still enter triggers
        }
        o->setCollisionFlags(flags);
        o->forceActivationState(ISLAND_SLEEPING);
        o->setUserIndex(slot);
        o->setUserIndex2(rig_of(c.comp->object()));
        o->setUserIndex3(kKindCollider);
        world.addCollisionObject(o.get(), group, kStaticMask);
        c.follower = std::move(o);
        c.dense = int(followers.size());
        followers.push_back(slot);
    }

    void drop_follower(int slot) {
        ColliderRec& c = colliders[slot];
        if (!c.follower) return;
        world.removeCollisionObject(c.follower.get());
        c.follower.reset();
        int last = followers.back();
        followers[c.dense] = last;
        colliders[last].dense = c.dense;
        followers.pop_back();
        c.dense = -1;
    }

    /// Brings a follower to its object; rebuilds the shape if its size or scale changed.
    void sync_follower(ColliderRec& c) {
        // Scenery never moves: skip the pose unless its transform chain changed.
        uint64_t cv = c.comp->transform().chain_version();
        if (cv == c.chain_version && c.center == c.comp->center &&
            key_of(*c.comp, c.pose.scale) == c.key)
            return;
        c.chain_version = cv;
        Pose p = world_pose(c.comp->transform());
        ShapeKey k = key_of(*c.comp, p.scale);
        if (!(k == c.key)) {
            // The old shape goes only once Bullet no longer refers to it.
            std::unique_ptr<btCollisionShape> old = std::move(c.shape);
            c.key = k;
            c.shape = make_shape(k);
            c.shape->setUserIndex(int(&c - colliders.data()));
            world.getPairCache()->cleanProxyFromPairs(c.follower->getBroadphaseHandle(),
                                                      &dispatcher);
            c.follower->setCollisionShape(c.shape.get());
            c.pose = p;
            c.center = c.comp->center;
            c.follower->setWorldTransform(collider_world(c));
            world.updateSingleAabb(c.follower.get());
        } else if (!(p == c.pose) || !(c.center == c.comp->center)) {
            c.pose = p;
            c.center = c.comp->center;
            c.follower->setWorldTransform(collider_world(c));
            world.updateSingleAabb(c.follower.get());
        }
    }

    // ---- bodies ----

    /// Chooses the body's shape from its colliders and (re)adds it to the world.
    void rebuild_body_shape(int bslot) {
        BodyRec& b = bodies[bslot];
        if (b.in_world) {
            world.removeRigidBody(b.body.get());
            b.in_world = false;
        }
        std::unique_ptr<btCompoundShape> old = std::move(b.compound);  // freed at the end
        btCollisionShape* shape = nullptr;
        if (b.colliders.empty()) {
            if (!b.empty) b.empty = std::make_unique<btCompoundShape>(false, 0);
            shape = b.empty.get();
        } else if (b.colliders.size() == 1 &&
                   colliders[b.colliders[0]].comp->center == Vec3{}) {
            ColliderRec& c = colliders[b.colliders[0]];
            c.center = c.comp->center;
            shape = c.shape.get();
        } else {
            b.compound = std::make_unique<btCompoundShape>(false, int(b.colliders.size()));
            for (int s : b.colliders) {
                ColliderRec& c = colliders[s];
                c.center = c.comp->center;
                btTransform local(btQuaternion::getIdentity(), bt(scale(c.key.scale, c.center)));
                b.compound->addChildShape(local, c.shape.get());
            }
            shape = b.compound.get();
        }
        b.body->setCollisionShape(shape);
        add_body_to_world(b);
    }

    /// Adds the body to Bullet as its fields make it. A frozen body goes in as a static
    /// object: nothing of the simulation may move it, so it needs none of Bullet's per-body
    /// work (integration, the solver's set-up and write-back of its own body, its box each
    /// step). Simulated bodies meet it as an immovable one, as they would a body with every
    /// axis locked at rest; move requests and its object's moves are carried by fixed_step
    /// and sync_body_pose.
    void add_body_to_world(BodyRec& b) {
        RigidBody& rb = *b.comp;
        btRigidBody* body = b.body.get();
        b.kinematic = rb.isKinematic;
        b.pair_frozen = pairs_as_frozen(rb);
        int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                  btCollisionObject::CF_STATIC_OBJECT);
        if (b.kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            body->setMassProps(0, btVector3(0, 0, 0));
        } else if (b.pair_frozen) {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            body->setMassProps(0, btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->clearForces();
        } else {
            float m = std::max(rb.mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            body->getCollisionShape()->calculateLocalInertia(m, inertia);
            if (b.colliders.empty()) inertia = btVector3(1, 1, 1) * (m * 0.1f);
            body->setMassProps(m, inertia);
        }
        body->setCollisionFlags(flags);
        body->updateInertiaTensor();
        body->setUserIndex2(rig_of(rb.object()));
        if (b.kinematic) world.addRigidBody(body, btBroadphaseProxy::StaticFilter, kStaticMask);
        else if (b.pair_frozen) world.addRigidBody(body, kFrozenFilter, kFrozenMask);
        else world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        body->forceActivationState(DISABLE_DEACTIVATION);
        b.in_world = true;
        b.mass = rb.mass;
        b.gravity = !rb.useGravity;  // force the gravity to be applied below
        apply_settings(b);
    }

    static bool pairs_as_frozen(const RigidBody& rb) { return !rb.isKinematic && rb.frozen(); }

    /// Brings Bullet in line with the body's fields (read every step).
    void apply_settings(BodyRec& b) {
        RigidBody& rb = *b.comp;
        btRigidBody* body = b.body.get();
        if (rb.isKinematic != b.kinematic || pairs_as_frozen(rb) != b.pair_frozen) {
            // A new broadphase group: re-adding finds the pairs of the new group at once.
            world.removeRigidBody(body);
            b.in_world = false;
            add_body_to_world(b);  // calls back here with the new state
            return;
        }
        if (!b.kinematic && !b.pair_frozen && rb.mass != b.mass) {
            float m = std::max(rb.mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            body->getCollisionShape()->calculateLocalInertia(m, inertia);
            if (b.colliders.empty()) inertia = btVector3(1, 1, 1) * (m * 0.1f);
            body->setMassProps(m, inertia);
            body->updateInertiaTensor();
            b.mass = rb.mass;
            b.gravity = !rb.useGravity;  // setMassProps rescales gravity: set it again
        }
        if (rb.useGravity != b.gravity) {
            b.gravity = rb.useGravity;
            body->setGravity(b.gravity ? bt(gravity) : btVector3(0, 0, 0));
        }
        if (rb.drag != b.drag || rb.angularDrag != b.angular_drag) {
            b.drag = rb.drag;
            b.angular_drag = rb.angularDrag;
            body->setDamping(bullet_damping(rb.drag), bullet_damping(rb.angularDrag));
        }
        if (rb.freezePosition != b.freeze_pos) {
            b.freeze_pos = rb.freezePosition;
            body->setLinearFactor(b.freeze_pos ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
            if (b.freeze_pos) body->setLinearVelocity(btVector3(0, 0, 0));
        }
        if (rb.freezeRotation != b.freeze_rot) {
            b.freeze_rot = rb.freezeRotation;
            body->setAngularFactor(b.freeze_rot ? 0.0f : 1.0f);
            if (b.freeze_rot) body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }

    /// The transform version under which `b.pose` stays exact (see BodyRec::pose_version).
    static uint64_t pose_version_of(const Transform& t) {
        return t.parent_transform() ? ~uint64_t(0) : t.chain_version();
    }

    /// Teleports the body when game code moved its object; refreshes collider shapes.
    void sync_body_pose(BodyRec& b) {
        const Transform& tr = b.comp->transform();
        const uint64_t version = pose_version_of(tr);
        const bool same = version != ~uint64_t(0) && version == b.pose_version;
        Pose p = same ? b.pose : world_pose(tr);
        b.pose_version = version;
        bool reshape = false;
        for (int s : b.colliders) {
            ColliderRec& c = colliders[s];
            ShapeKey k = key_of(*c.comp, p.scale);
            if (!(k == c.key)) {
                graveyard.push_back(std::move(c.shape));  // still in use until the rebuild
                c.key = k;
                c.shape = make_shape(k);
                c.shape->setUserIndex(s);
                reshape = true;
            } else if (!(c.center == c.comp->center)) {
                reshape = true;
            }
        }
        if (reshape) {
            b.pose = p;
            b.body->setWorldTransform(pose_transform(p));
            b.body->setInterpolationWorldTransform(pose_transform(p));
            rebuild_body_shape(int(&b - bodies.data()));
            graveyard.clear();
        } else if (!(p == b.pose)) {
            b.pose = p;
            btTransform t = pose_transform(p);
            b.body->setWorldTransform(t);
            b.body->setInterpolationWorldTransform(t);
            world.updateSingleAabb(b.body.get());
        }
    }

    /// Carries out a frozen body's move requests at once: its object goes exactly where it
    /// was asked to, and Bullet's copy follows (the step would not move it anyway).
    void move_frozen(BodyRec& b) {
        RigidBody& rb = *b.comp;
        Transform& tr = rb.transform();
        if (!tr.parent()) {
            if (rb.has_move_pos_) tr.set_local_position(rb.move_pos_);
            if (rb.has_move_rot_) tr.set_local_rotation(rb.move_rot_.normalized());
        } else {
            if (rb.has_move_pos_) tr.set_position(rb.move_pos_);
            if (rb.has_move_rot_) tr.set_rotation(rb.move_rot_.normalized());
        }
        b.pose = world_pose(tr);
        b.pose_version = pose_version_of(tr);
        const btTransform t = pose_transform(b.pose);
        b.body->setWorldTransform(t);
        b.body->setInterpolationWorldTransform(t);
        world.updateSingleAabb(b.body.get());
    }

    /// After a step: the simulated pose and velocities to the object. A frozen body's object
    /// keeps the pose it has (the step did not move it), and its velocities are nought.
    void write_back(BodyRec& b) {
        RigidBody& rb = *b.comp;
        if (b.pair_frozen) {
            rb.velocity_ = rb.angular_velocity_ = Vec3{};
            return;
        }
        const btTransform& t = b.body->getWorldTransform();
        Vec3 pos = dg_vec(t.getOrigin());
        Quat rot = dg_quat(t.getRotation());
        rb.velocity_ = dg_vec(b.body->getLinearVelocity());
        rb.angular_velocity_ = dg_vec(b.body->getAngularVelocity());
        Pose now = b.pose;
        if (pos == now.pos && rot == now.rot.normalized()) return;
        Transform& tr = rb.transform();
        if (!tr.parent()) {
            tr.set_local_position(pos);
            tr.set_local_rotation(rot);
        } else {
            tr.set_position(pos);
            tr.set_rotation(rot);
        }
        b.pose = world_pose(tr);
        b.pose_version = pose_version_of(tr);
    }

    void collect_contacts() {
        found.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            uint32_t sa = serial_of(m->getBody0()), sb = serial_of(m->getBody1());
            if (!sa || !sb) continue;
            uint64_t key = sa < sb ? (uint64_t(sa) << 32 | sb) : (uint64_t(sb) << 32 | sa);
            found.emplace_back(key, i);
        }
        std::sort(found.begin(), found.end());
        touching_now.clear();
        events.clear();
        for (size_t i = 0; i < found.size(); ++i) {
            uint64_t key = found[i].first;
            if (!touching_now.empty() && touching_now.back() == key) continue;
            touching_now.push_back(key);
            if (std::binary_search(touching.begin(), touching.end(), key)) continue;
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(found[i].second);
            const btManifoldPoint& pt = m->getContactPoint(0);
            ContactEvent e;
            e.a = object_of(m->getBody0());
            e.b = object_of(m->getBody1());
            e.point = dg_vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            e.normal = dg_vec(pt.m_normalWorldOnB);  // points from b toward a
            events.push_back(e);
        }
        touching.swap(touching_now);
    }

    uint32_t serial_of(const btCollisionObject* o) const {
        int slot = o->getUserIndex();
        if (o->getUserIndex3() == kKindBody)
            return slot >= 0 && slot < int(bodies.size()) ? bodies[slot].serial : 0;
        return slot >= 0 && slot < int(colliders.size()) ? colliders[slot].serial : 0;
    }
    ObjectRef object_of(const btCollisionObject* o) const {
        int slot = o->getUserIndex();
        Component* c = o->getUserIndex3() == kKindBody ? static_cast<Component*>(bodies[slot].comp)
                                                      : colliders[slot].comp;
        return c ? c->object_ref() : ObjectRef{};
    }
    Collider* collider_hit(const btCollisionObject* o, int child) const {
        const btCollisionShape* s = o->getCollisionShape();
        if (s->isCompound()) {
            auto* cs = static_cast<const btCompoundShape*>(s);
            if (child < 0 || child >= cs->getNumChildShapes()) return nullptr;
            s = cs->getChildShape(child);
        }
        int slot = s->getUserIndex();
        return slot >= 0 && slot < int(colliders.size()) ? colliders[slot].comp : nullptr;
    }

    /// The segment a ray covers, from its origin to its far end (see ray_end); false when
    /// it can meet nothing.
    bool ray_segment(Vec3 origin, Vec3 dir, float max_distance, btVector3& from, btVector3& to,
                     float& length) const {
        const Vec3 d = dir.normalized();
        if (d == Vec3{} || !ray_end(origin, d, max_distance, length)) return false;
        from = bt(origin);
        to = bt(origin + d * length);
        return true;
    }

    /// Far end of a ray: up to `max_distance`, or for an unlimited ray to where it leaves
    /// the box around everything in the world. False when it can meet nothing.
    bool ray_end(Vec3 origin, Vec3 dir, float max_distance, float& length) const {
        if (std::isfinite(max_distance)) {
            length = max_distance;
            return max_distance > 0;
        }
        if (world.getNumCollisionObjects() == 0) return false;
        btVector3 mn, mx;
        broadphase.getBroadphaseAabb(mn, mx);
        float lo[3] = {mn.x() - 1, mn.y() - 1, mn.z() - 1};
        float hi[3] = {mx.x() + 1, mx.y() + 1, mx.z() + 1};
        float o[3] = {origin.x, origin.y, origin.z};
        float d[3] = {dir.x, dir.y, dir.z};
        float t_near = 0, t_far = std::numeric_limits<float>::max();
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
            if (t1 > t2) std::swap(t1, t2);
            t_near = std::max(t_near, t1);
            t_far = std::min(t_far, t2);
        }
        if (t_far < t_near) return false;
        length = t_far;
        return true;
    }
};

// ---------------------------------------------------------------- Physics

Physics::Physics() : impl_(std::make_unique<Impl>()) {}

Physics::~Physics() {
    // Components outlive nothing here: drop their links so a late on_disable is harmless.
    for (auto& c : impl_->colliders)
        if (c.comp) { c.comp->physics_ = nullptr; c.comp->slot_ = -1; }
    for (auto& b : impl_->bodies)
        if (b.comp) { b.comp->physics_ = nullptr; b.comp->slot_ = -1; }
    for (int s : impl_->followers) impl_->world.removeCollisionObject(impl_->colliders[s].follower.get());
    for (int s : impl_->live_bodies)
        if (impl_->bodies[s].in_world) impl_->world.removeRigidBody(impl_->bodies[s].body.get());
}

Vec3 Physics::gravity() const { return impl_->gravity; }

void Physics::set_gravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(bt(g));
    for (int s : impl_->live_bodies) impl_->bodies[s].gravity = !impl_->bodies[s].comp->useGravity;
}

size_t Physics::body_count() const { return impl_->live_bodies.size(); }

size_t Physics::collider_count() const {
    size_t n = impl_->followers.size();
    for (int s : impl_->live_bodies) n += impl_->bodies[s].colliders.size();
    return n;
}

void Physics::add_collider(Collider& c) {
    Impl& m = *impl_;
    if (c.slot_ >= 0) return;
    ++m.changes;
    int slot;
    if (!m.free_colliders.empty()) {
        slot = m.free_colliders.back();
        m.free_colliders.pop_back();
    } else {
        slot = int(m.colliders.size());
        m.colliders.emplace_back();
    }
    ColliderRec& r = m.colliders[slot];
    r = ColliderRec{};
    r.comp = &c;
    r.serial = m.next_serial++;
    r.pose = world_pose(c.transform());
    r.center = c.center;
    r.key = key_of(c, r.pose.scale);
    r.shape = make_shape(r.key);
    r.shape->setUserIndex(slot);
    c.physics_ = this;
    c.slot_ = slot;
    RigidBody* rb = c.isTrigger ? nullptr : c.object().get_component<RigidBody>();
    if (rb && rb->in_world() && rb->physics_ == this) {
        r.body = rb->slot_;
        m.bodies[rb->slot_].colliders.push_back(slot);
        m.rebuild_body_shape(rb->slot_);
    } else {
        m.make_follower(slot);
    }
}

void Physics::remove_collider(Collider& c) {
    Impl& m = *impl_;
    if (c.slot_ < 0) return;
    ++m.changes;
    int slot = c.slot_;
    ColliderRec& r = m.colliders[slot];
    if (r.body >= 0) {
        BodyRec& b = m.bodies[r.body];
        b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), slot));
        int bslot = r.body;
        r.body = -1;
        m.rebuild_body_shape(bslot);  // stops using the shape before it is freed below
    } else {
        m.drop_follower(slot);
    }
    m.colliders[slot] = ColliderRec{};
    m.free_colliders.push_back(slot);
    c.physics_ = nullptr;
    c.slot_ = -1;
}

void Physics::add_body(RigidBody& rb) {
    Impl& m = *impl_;
    if (rb.slot_ >= 0) return;
    ++m.changes;
    int slot;
    if (!m.free_bodies.empty()) {
        slot = m.free_bodies.back();
        m.free_bodies.pop_back();
    } else {
        slot = int(m.bodies.size());
        m.bodies.emplace_back();
    }
    BodyRec& b = m.bodies[slot];
    b = BodyRec{};
    b.comp = &rb;
    b.serial = m.next_serial++;
    b.pose = world_pose(rb.transform());
    rb.physics_ = this;
    rb.slot_ = slot;
    b.empty = std::make_unique<btCompoundShape>(false, 0);
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, b.empty.get());
    ci.m_startWorldTransform = Impl::pose_transform(b.pose);
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserIndex(slot);
    b.body->setUserIndex3(kKindBody);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Adopt the colliders already on this object.
    for (auto& comp : rb.object().components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || c->slot_ < 0 || c->physics_ != this || c->isTrigger) continue;
        m.drop_follower(c->slot_);
        m.colliders[c->slot_].body = slot;
        b.colliders.push_back(c->slot_);
    }
    b.dense = int(m.live_bodies.size());
    m.live_bodies.push_back(slot);
    m.rebuild_body_shape(slot);
    if (rb.set_velocity_) b.body->setLinearVelocity(bt(rb.velocity_));
    if (rb.set_angular_) b.body->setAngularVelocity(bt(rb.angular_velocity_));
    rb.set_velocity_ = rb.set_angular_ = false;
    m.rigs_dirty = true;
}

void Physics::remove_body(RigidBody& rb) {
    Impl& m = *impl_;
    if (rb.slot_ < 0) return;
    ++m.changes;
    int slot = rb.slot_;
    BodyRec& b = m.bodies[slot];
    if (b.in_world) m.world.removeRigidBody(b.body.get());
    b.in_world = false;
    rb.physics_ = nullptr;
    rb.slot_ = -1;
    // Its colliders stay in the world as static ones.
    std::vector<int> left = std::move(b.colliders);
    for (int s : left) {
        m.colliders[s].pose = world_pose(m.colliders[s].comp->transform());
        m.make_follower(s);
    }
    int last = m.live_bodies.back();
    m.live_bodies[b.dense] = last;
    m.bodies[last].dense = b.dense;
    m.live_bodies.pop_back();
    m.bodies[slot] = BodyRec{};
    m.free_bodies.push_back(slot);
    m.rigs_dirty = true;
}

void Physics::sync_transforms(World& w) {
    Impl& m = *impl_;
    ++m.changes;
    if (m.rigs_dirty) m.refresh_rigs();
    for (int s : m.followers) m.sync_follower(m.colliders[s]);
    // Index loop: a reshape may re-add a body, never changing the list itself.
    for (size_t i = 0; i < m.live_bodies.size(); ++i) m.sync_body_pose(m.bodies[m.live_bodies[i]]);
    m.synced_frame = w.frame_count();
}

void Physics::fixed_step(World& w, float dt) {
    Impl& m = *impl_;
    ++m.changes;
    if (m.rigs_dirty) m.refresh_rigs();
    for (int s : m.followers) m.sync_follower(m.colliders[s]);
    for (size_t i = 0; i < m.live_bodies.size(); ++i) {
        BodyRec& b = m.bodies[m.live_bodies[i]];
        RigidBody& rb = *b.comp;
        m.sync_body_pose(b);
        m.apply_settings(b);
        btRigidBody* body = b.body.get();
        if (b.pair_frozen) {
            if (rb.has_move_pos_ || rb.has_move_rot_) m.move_frozen(b);
            rb.has_move_pos_ = rb.has_move_rot_ = false;
            rb.set_velocity_ = rb.set_angular_ = false;
            rb.force_ = {};
            continue;
        }
        if (rb.has_move_pos_ || rb.has_move_rot_) {
            btTransform t = body->getWorldTransform();
            if (rb.has_move_pos_) t.setOrigin(bt(rb.move_pos_));
            if (rb.has_move_rot_) t.setRotation(bt(rb.move_rot_.normalized()));
            body->setWorldTransform(t);
            body->setInterpolationWorldTransform(t);
            rb.has_move_pos_ = rb.has_move_rot_ = false;
        }
        if (rb.set_velocity_) body->setLinearVelocity(bt(rb.velocity_) * body->getLinearFactor());
        if (rb.set_angular_) body->setAngularVelocity(bt(rb.angular_velocity_) * body->getAngularFactor());
        rb.set_velocity_ = rb.set_angular_ = false;
        if (!b.kinematic && rb.force_ != Vec3{}) body->applyCentralForce(bt(rb.force_));
        rb.force_ = {};
    }

    m.world.stepSimulation(dt, 0, dt);
    ++m.steps;

    for (int s : m.live_bodies) m.write_back(m.bodies[s]);
    m.collect_contacts();

    // Callbacks last: they may switch objects off, which removes Bullet objects.
    for (size_t i = 0; i < m.events.size(); ++i) {
        ContactEvent e = m.events[i];
        auto deliver = [](ObjectRef self, ObjectRef other, Vec3 point, Vec3 normal) {
            SceneObject* o = self.get();
            if (!o) return;
            Collision col{other, point, normal};
            for (size_t k = 0; k < o->components().size(); ++k) {
                Component* c = o->components()[k].get();
                if (c->is_active_and_enabled()) c->on_collision(col);
            }
        };
        deliver(e.a, e.b, e.point, e.normal);
        deliver(e.b, e.a, e.point, -e.normal);
    }
    (void)w;
}

void Physics::object_destroyed(World&, SceneObject& obj) {
    // on_disable has normally done this already; this keeps Bullet clean regardless.
    for (auto& comp : obj.components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->physics_ == this)
            remove_collider(*c);
        else if (auto* b = dynamic_cast<RigidBody*>(comp.get()); b && b->physics_ == this)
            remove_body(*b);
    }
}

void Physics::scene_unloaded(World&) {
    impl_->touching.clear();
    impl_->synced_frame = ~uint64_t(0);
}

void Physics::report(World&, nlohmann::json& out) {
    out["physics"] = {{"bodies", body_count()},
                      {"colliders", collider_count()},
                      {"steps", impl_->steps},
                      {"touching_pairs", impl_->touching.size()}};
}

bool Physics::raycast(World& w, Vec3 origin, Vec3 dir, RayHit& out, float max_distance) {
    Impl& m = *impl_;
    out = RayHit{};
    if (m.synced_frame != w.frame_count()) sync_transforms(w);
    btVector3 from, to;
    float length = 0;
    if (!m.ray_segment(origin, dir, max_distance, from, to, length)) return false;
    ClosestHit cb(from, to);
    nearest_ray_hit(m.broadphase, from, to, cb, m.ray_stack);
    if (!cb.hasHit()) return false;
    out.point = dg_vec(cb.m_hitPointWorld);
    out.normal = dg_vec(cb.m_hitNormalWorld).normalized();
    out.distance = cb.m_closestHitFraction * length;
    out.object = m.object_of(cb.m_collisionObject);
    out.collider = Ref<Collider>(m.collider_hit(cb.m_collisionObject, cb.child));
    return true;
}

ObjectRef Physics::raycast_object(World& w, Vec3 origin, Vec3 dir, float max_distance) {
    Impl& m = *impl_;
    if (m.synced_frame != w.frame_count()) sync_transforms(w);
    btVector3 from, to;
    float length = 0;
    if (!m.ray_segment(origin, dir, max_distance, from, to, length)) return {};
    const btCollisionObject* o = nullptr;
    if (!m.use_ray_grid(w.frame_count()) ||
        !grid_first_hit(m.ray_grid, m.grid_objects, from, to, length, m.ray_reached, o))
        o = first_ray_hit(m.broadphase, from, to, length, m.ray_stack, m.ray_reached);
    return o ? m.object_of(o) : ObjectRef{};
}

size_t Physics::raycast_all(World& w, Vec3 origin, Vec3 dir, std::vector<RayHit>& out,
                            float max_distance) {
    Impl& m = *impl_;
    out.clear();
    if (m.synced_frame != w.frame_count()) sync_transforms(w);
    btVector3 from, to;
    float length = 0;
    if (!m.ray_segment(origin, dir, max_distance, from, to, length)) return 0;
    AllHits cb(from, to);
    m.world.rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        RayHit h;
        h.point = dg_vec(cb.m_hitPointWorld[i]);
        h.normal = dg_vec(cb.m_hitNormalWorld[i]).normalized();
        h.distance = cb.m_hitFractions[i] * length;
        h.object = m.object_of(cb.m_collisionObjects[i]);
        h.collider = Ref<Collider>(m.collider_hit(cb.m_collisionObjects[i], cb.children[i]));
        out.push_back(h);
    }
    std::sort(out.begin(), out.end(),
              [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return out.size();
}

// ---------------------------------------------------------------- free functions

void register_physics(World& w) {
    w.registry().add<RigidBody>();
    w.registry().add<BoxCollider>();
    w.registry().add<SphereCollider>();
    w.registry().add<CapsuleCollider>();
    if (!w.system<Physics>()) w.add_system(std::make_unique<Physics>());
}

bool raycast(World& w, Vec3 origin, Vec3 dir, RayHit& out, float max_distance) {
    if (Physics* p = w.system<Physics>()) return p->raycast(w, origin, dir, out, max_distance);
    out = RayHit{};
    return false;
}

ObjectRef raycast_object(World& w, Vec3 origin, Vec3 dir, float max_distance) {
    if (Physics* p = w.system<Physics>()) return p->raycast_object(w, origin, dir, max_distance);
    return {};
}

size_t raycast_all(World& w, Vec3 origin, Vec3 dir, std::vector<RayHit>& out,
                   float max_distance) {
    if (Physics* p = w.system<Physics>()) return p->raycast_all(w, origin, dir, out, max_distance);
    out.clear();
    return 0;
}

// ---------------------------------------------------------------- components

RigidBody::~RigidBody() {
    if (physics_) physics_->remove_body(*this);
}

void RigidBody::fields(FieldVisitor& v) {
    DG_FIELD(v, mass);
    DG_FIELD(v, drag);
    DG_FIELD(v, angularDrag);
    DG_FIELD(v, useGravity);
    DG_FIELD(v, isKinematic);
    DG_FIELD(v, freezePosition);
    DG_FIELD(v, freezeRotation);
    v.field("velocity", velocity_, kPrivate);
}

void RigidBody::on_enable() {
    if (Physics* p = world().system<Physics>()) p->add_body(*this);
}

void RigidBody::on_disable() {
    if (physics_) physics_->remove_body(*this);
}

void RigidBody::move_position(Vec3 p) {
    move_pos_ = p;
    has_move_pos_ = true;
}

void RigidBody::move_rotation(Quat q) {
    move_rot_ = q;
    has_move_rot_ = true;
}

void RigidBody::set_velocity(Vec3 v) {
    velocity_ = v;
    set_velocity_ = true;
}

void RigidBody::set_angular_velocity(Vec3 w) {
    angular_velocity_ = w;
    set_angular_ = true;
}

void RigidBody::add_relative_force(Vec3 f) { force_ += transform().rotation() * f; }

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }

Collider::~Collider() {
    if (physics_) physics_->remove_collider(*this);
}

void Collider::on_enable() {
    if (Physics* p = world().system<Physics>()) p->add_collider(*this);
}

void Collider::on_disable() {
    if (physics_) physics_->remove_collider(*this);
}

RigidBody* Collider::attached_body() const {
    RigidBody* rb = object().get_component<RigidBody>();
    return rb && rb->in_world() && !isTrigger ? rb : nullptr;
}

void Collider::collider_fields(FieldVisitor& v) {
    DG_FIELD(v, isTrigger);
    DG_FIELD(v, center);
}

void BoxCollider::fields(FieldVisitor& v) {
    collider_fields(v);
    DG_FIELD(v, size);
}

void SphereCollider::fields(FieldVisitor& v) {
    collider_fields(v);
    DG_FIELD(v, radius);
}

void CapsuleCollider::fields(FieldVisitor& v) {
    collider_fields(v);
    DG_FIELD(v, radius);
    DG_FIELD(v, height);
    DG_FIELD(v, direction);
}

// ---------------------------------------------------------------- ray hit

const std::string& RayHit::tag() const {
    static const std::string kNone;
    SceneObject* o = object.get();
    return o ? o->tag() : kNone;
}

void RayHit::visit(FieldVisitor& v) {
    DG_FIELD(v, point);
    DG_FIELD(v, normal);
    DG_FIELD(v, distance);
    DG_FIELD(v, collider);
    DG_FIELD(v, object);
}

}  // namespace dg
