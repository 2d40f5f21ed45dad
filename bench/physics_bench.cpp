// Physics layer against bare Bullet, in one program so the ratio is measured in one run.
//
//   Ray/ours/N   aim rays into a camp of N box colliders through dg::raycast, reading the
//                hit's object and tag (what the gunner does every frame).
//   Ray/bare/N   the same rays against the same boxes with btCollisionWorld::rayTest.
//   Step/ours/N  one 0.02 s step of N bodies resting on the ground and pushed sideways every
//                step through RigidBody::add_force (sync, step, write-back, contacts).
//   Step/bare/N  the same bodies and pushes with bare btRigidBody calls.
// Target: ours within 1.25x of bare.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/loop/world.h"
#include "platform/physics/physics.h"

using namespace dg;

namespace {

// Runs the same workloads through the project's physics layer and through plain Bullet. The ray
// pair shares camp() and rays(), the step pair shares herd() and push(), and neither generator
// uses outside randomness, so both sides get identical input. Setup and settling happen before the
// timed loops, and counters are computed after them. The hit_rate and touching counters show
// whether the two sides really did comparable work, which has to hold before their times are
// compared.
struct Ray {
    Vec3 origin, dir;
};

/// Box centres of a square camp, spacing 3, size 2 (deterministic).
std::vector<Vec3> camp(int n) {
    // Rounding up makes the square large enough for n, and the last row may be partly filled: n =
    // 1000 gives side = 32, with 31 full rows and 8 boxes in the last.
    int side = int(std::ceil(std::sqrt(double(n))));
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i)
        out.push_back({float(i % side) * 3.0f - side * 1.5f, 1.0f, float(i / side) * 3.0f + 5.0f});
    return out;
}

/// Rays from a gunner's seat above the camp towards boxes picked by a fixed sequence, so
/// most meet a box somewhere along the way.
std::vector<Ray> rays(const std::vector<Vec3>& boxes) {
    // boxes must not be empty, because its size is the divisor that picks each target.
    std::vector<Ray> out;
    uint32_t s = 12345;
    Vec3 eye{0, 40, -30};
    for (int i = 0; i < 256; ++i) {
        // Unsigned overflow wraps by definition, so the sequence is the same on every run and
        // platform.
        s = s * 1664525u + 1013904223u;
        Vec3 target = boxes[s % boxes.size()];
        out.push_back({eye, (target - eye).normalized()});
    }
    return out;
}

// Builds each box as a world object with a tag and a collider, so a hit has to be resolved back to
// its object and tag inside the timed loop.
void Ray_ours(benchmark::State& st) {
    World w;
    register_physics(w);
    std::vector<Vec3> boxes = camp(int(st.range(0)));
    for (size_t i = 0; i < boxes.size(); ++i) {
        ObjectRef o = w.create_object("Box");
        o->set_tag(i % 2 ? "Metal" : "Enemy1");
        o->transform().set_position(boxes[i]);
        o->add_component<BoxCollider>()->size = {2, 2, 2};
    }
    std::vector<Ray> rs = rays(boxes);
    RayHit hit;
    size_t k = 0, hits = 0;
    for (auto _ : st) {
        // The mask 255 matches the 256 entries made by rays(); changing that count means changing
        // the mask here and in Ray_bare.
        const Ray& r = rs[k++ & 255];
        if (raycast(w, r.origin, r.dir, hit)) {
            // The tag is held as a std::string, and Ray_bare makes the same kind of string so that
            // this cost falls on both sides.
            std::string tag = hit.tag();
            benchmark::DoNotOptimize(tag);
            benchmark::DoNotOptimize(hit.object.get());
            ++hits;
        }
    }
    st.counters["hit_rate"] = double(hits) / double(st.iterations());
}

// The Bullet world keeps raw pointers to its configuration, dispatcher, broadphase and objects, so
// this function owns them all. The vectors are declared after the world and are therefore
// destroyed before it.
void Ray_bare(benchmark::State& st) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    std::vector<Vec3> boxes = camp(int(st.range(0)));
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::string> tags;
    for (size_t i = 0; i < boxes.size(); ++i) {
        // btBoxShape takes half extents, so (1, 1, 1) is the 2 x 2 x 2 box of Ray_ours.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        // The transform is set before the object is added, because adding computes the broadphase
        // bounds from it.
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                         btVector3(boxes[i].x, boxes[i].y, boxes[i].z)));
        // The user index is the link from a hit object back to its entry in tags.
        o->setUserIndex(int(i));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
        tags.push_back(i % 2 ? "Metal" : "Enemy1");
    }
    world.updateAabbs();
    std::vector<Ray> rs = rays(boxes);
    size_t k = 0, hits = 0;
    for (auto _ : st) {
        const Ray& r = rs[k++ & 255];
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        // 1000 units reach past the largest camp: with 10000 boxes the farthest centre is about
        // 366 from the eye.
        btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * 1000.0f;
        // The callback keeps the closest hit fraction found so far, so each ray needs a new one; a
        // reused one would reject hits farther than the previous ray's.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        if (cb.hasHit()) {
            std::string tag = tags[cb.m_collisionObject->getUserIndex()];
            benchmark::DoNotOptimize(tag);
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
            ++hits;
        }
    }
    // The objects are destroyed before the world, whose destructor would otherwise follow dangling
    // pointers.
    for (auto& o : objects) world.removeCollisionObject(o.get());
    st.counters["hit_rate"] = double(hits) / double(st.iterations());
}

/// Body start positions: a grid resting on the ground (y = 0.5 above a ground top at 0).
std::vector<Vec3> herd(int n) {
    // Spacing is 1.5 and the bare spheres have radius 0.5, so neighbours start 0.5 apart and touch
    // only once the pushes move them.
    int side = int(std::ceil(std::sqrt(double(n))));
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i)
        out.push_back({float(i % side) * 1.5f - side * 0.75f, 0.5f, float(i / side) * 1.5f});
    return out;
}

// The pattern repeats every six bodies: 0 gets (-3, -2), 1 gets (3, 2), 2 gets (-3, 2), 3 gets (3,
// -2). Neighbours in a row are pushed in opposite x directions, which drives some together.
Vec3 push(int i) { return {(i % 2 ? 3.0f : -3.0f), 0, (i % 3 ? 2.0f : -2.0f)}; }

// Calls fixed_step directly instead of running the whole world loop, so only the pushes and the
// physics system are timed. The world's objects own the bodies, and the raw pointers are valid
// while w lives.
void Step_ours(benchmark::State& st) {
    World w;
    register_physics(w);
    Physics& physics = *w.system<Physics>();
    ObjectRef ground = w.create_object("Ground");
    // The ground is 1 thick and centred at -0.5, which puts its top at y = 0.
    ground->transform().set_position({0, -0.5f, 0});
    ground->add_component<BoxCollider>()->size = {2000, 1, 2000};
    std::vector<RigidBody*> bodies;
    for (Vec3 p : herd(int(st.range(0)))) {
        ObjectRef o = w.create_object("Soldier");
        o->transform().set_position(p);
        o->add_component<SphereCollider>();
        RigidBody* rb = o->add_component<RigidBody>();
        rb->freezeRotation = true;
        bodies.push_back(rb);
    }
    for (int i = 0; i < 50; ++i) physics.fixed_step(w, World::kFixedStep);  // settle
    for (auto _ : st) {
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->add_force(push(int(i)));
        physics.fixed_step(w, World::kFixedStep);
    }
    benchmark::DoNotOptimize(bodies[0]->transform().position());
    // The report is made once after the loop, so gathering it adds nothing to the step time.
    nlohmann::json report;
    physics.report(w, report);
    st.counters["touching"] = double(report["physics"]["touching_pairs"]);
}

void Step_bare(benchmark::State& st) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btBoxShape ground_shape(btVector3(1000, 0.5f, 1000));
    // Mass 0 makes the ground static in Bullet.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &ground_shape));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(&ground);
    std::vector<std::unique_ptr<btSphereShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (Vec3 p : herd(int(st.range(0)))) {
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        btVector3 inertia;
        // For a solid sphere this is 0.4 * m * r * r = 0.4 * 1 * 0.25 = 0.1 on each axis.
        shapes.back()->calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, shapes.back().get(), inertia);
        ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        auto b = std::make_unique<btRigidBody>(ci);
        // Blocks rotation, as freezeRotation does in Step_ours.
        b->setAngularFactor(0);
        world.addRigidBody(b.get());
        b->setGravity(btVector3(0, -9.81f, 0));
        // Keeps resting bodies from falling asleep, which would make later steps cheaper than
        // earlier ones.
        b->forceActivationState(DISABLE_DEACTIVATION);
        bodies.push_back(std::move(b));
    }
    // With 0 as the maximum number of substeps, Bullet advances once by exactly the time given,
    // without accumulating or interpolating.
    for (int i = 0; i < 50; ++i) world.stepSimulation(World::kFixedStep, 0, World::kFixedStep);
    for (auto _ : st) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            Vec3 f = push(int(i));
            // Bullet clears applied forces at the end of a step, so the push is repeated in every
            // iteration.
            bodies[i]->applyCentralForce(btVector3(f.x, f.y, f.z));
        }
        world.stepSimulation(World::kFixedStep, 0, World::kFixedStep);
    }
    benchmark::DoNotOptimize(bodies[0]->getWorldTransform());
    // A manifold can exist for a pair whose bounds overlap without touching, so only those with at
    // least one contact point are counted.
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
    st.counters["touching"] = touching;
    // The bodies are declared after the world and go first, so they are taken out of it while both
    // still exist.
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
}

}  // namespace

// Names pair up by their last part, and both sides take the same sizes, so each ours row has a
// bare row to divide by.
BENCHMARK(Ray_ours)->Name("Ray/ours")->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(Ray_bare)->Name("Ray/bare")->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(Step_ours)->Name("Step/ours")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step_bare)->Name("Step/bare")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
