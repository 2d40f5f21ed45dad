// Physics service on real Bullet: ray casts, following colliders, bodies, forces, contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/physics/physics.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

/// Records every contact its object takes part in.
class ContactProbe : public Component {
    DG_COMPONENT(ContactProbe, "ContactProbe")
public:
    // Nothing clears this list, so its size is the number of touches reported since the object was
    // created. Tests that cause a second touch expect 2, not 1.
    std::vector<Collision> contacts;
    void on_collision(const Collision& c) override { contacts.push_back(c); }
};

/// Keeps its last ray hit as a reflected field, the way the gunner does.
class Aimer : public Component {
    DG_COMPONENT(Aimer, "Aimer")
public:
    RayHit hit;
    void fields(FieldVisitor& v) override { DG_FIELD(v, hit, kPrivate); }
};

// Length of one physics step, 0.02 s: fifty of them make the one second that the body tests count
// on. Frames shorter than this let a test run game frames without a physics step.
constexpr float kStep = World::kFixedStep;

// Test world that knows the two probe components and wraps the physics calls used below. Tests
// load a scene, advance it with steps() and then ask through cast(), body() and probe().
struct PhysicsWorld : TestWorld {
    PhysicsWorld() {
        // Both types must be registered before a test calls load, because the scenes name
        // ContactProbe by its type string.
        world().registry().add<ContactProbe>();
        world().registry().add<Aimer>();
    }
    /// Frames of exactly one physics step each.
    void steps(int n) { step(n, kStep); }
    // The bool from raycast is dropped on purpose: the record starts empty and converts to false
    // after a miss, so callers test the record itself.
    RayHit cast(Vec3 origin, Vec3 dir, float max_distance = kInfinity) {
        RayHit h;
        raycast(world(), origin, dir, h, max_distance);
        return h;
    }
    // The reference points into the scene and holds only while that object and its RigidBody
    // exist. gtest's ASSERT macros need a function returning void, so an EXPECT puts the missing
    // name in the log here.
    RigidBody& body(const std::string& name) {
        ObjectRef o = find(name);
        EXPECT_TRUE(o) << name;
        return *o->get_component<RigidBody>();
    }
    ContactProbe& probe(const std::string& name) { return *find(name)->get_component<ContactProbe>(); }
};

// The tolerance applies to each axis on its own, so two points may lie up to about 1.7 times tol
// apart and still pass.
void expect_near(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// ---------------------------------------------------------------- ray casts

TEST(PhysicsRay, NearestBoxGivesTagPointNormalAndCollider) {
    // Far is listed before Near, so an answer that followed creation order instead of distance
    // would fail. With size 2 the front faces lie at z = 19 and z = 9.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Far", "tag": "Metal", "position": [0, 0, 20],
       "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
      {"name": "Near", "tag": "Enemy2", "position": [0, 0, 10],
       "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}]})");
    // The length of 3 matters: a distance counted in multiples of the direction would come out as
    // 3, while the test wants 9 world units.
    RayHit h = t.cast({0, 0, 0}, {0, 0, 3});  // direction need not be unit length
    ASSERT_TRUE(h);
    EXPECT_EQ(h.tag(), "Enemy2");
    EXPECT_EQ(h.object, t.find("Near"));
    EXPECT_EQ(h.collider.get(), t.find("Near")->get_component<BoxCollider>());
    expect_near(h.point, {0, 0, 9});
    expect_near(h.normal, {0, 0, -1});
    EXPECT_NEAR(h.distance, 9, 1e-3f);

    // As a reflected field: the state dump shows the record.
    ObjectRef cam = t->create_object("Cam");
    // Copies the whole record into the component, so the dump below reads the stored field and not
    // the local variable.
    cam->add_component<Aimer>()->hit = h;
    nlohmann::json dumped = t.fields("Cam", "Aimer")["hit"];
    ASSERT_TRUE(dumped.contains("distance") && dumped.contains("point")) << dumped.dump();
    EXPECT_NEAR(dumped["distance"].get<float>(), 9, 1e-3f);
    EXPECT_NEAR(dumped["point"][2].get<float>(), 9, 1e-3f);

    std::vector<RayHit> all;
    // The return value is the number of hits, and the list must be sorted by distance: Metal was
    // loaded first but has to come second.
    ASSERT_EQ(raycast_all(t.world(), {0, 0, 0}, {0, 0, 1}, all), 2u);
    EXPECT_EQ(all[0].tag(), "Enemy2");
    EXPECT_EQ(all[1].tag(), "Metal");
    // Each distance is measured from the ray's origin, not from the hit before it.
    EXPECT_NEAR(all[1].distance, 19, 1e-3f);
}

TEST(PhysicsRay, MissesAndLimits) {
    // A BoxCollider without a size is a unit cube, so Box has its face at z = 9.5 and Zone spans z
    // = 4.5 to 5.5, right in the path of the forward rays.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Box", "tag": "Enemy1", "position": [0, 0, 10],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Zone", "tag": "Trigger", "position": [0, 0, 5],
       "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
    RayHit h = t.cast({0, 0, 0}, {0, 0, -1});
    EXPECT_FALSE(h);
    // Asking an empty record for its tag must work and give an empty string, so callers can
    // compare tags without testing for a hit first.
    EXPECT_EQ(h.tag(), "");
    // The limit of 9 ends half a unit short of the face at 9.5.
    EXPECT_FALSE(t.cast({0, 0, 0}, {0, 0, 1}, 9.0f)) << "stops at max_distance";
    EXPECT_FALSE(t.cast({0, 0, 0}, {0, 0, 0})) << "no direction";
    EXPECT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Enemy1") << "triggers are not hit";
    EXPECT_FALSE(t.cast({0, 0, 10}, {0, 0, 1})) << "a ray from inside does not hit its box";
    EXPECT_FALSE(t.cast({0, 5, 0}, {0, 0, 1})) << "passes above";
}

TEST(PhysicsRay, UnlimitedLengthReachesFarColliders) {
    // cast passes kInfinity when no limit is given, so this checks that an infinite limit still
    // makes a usable ray over a very long way. The face is at 50000 - 5 = 49995.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Far", "tag": "Metal", "position": [0, 0, 50000],
       "components": [{"type": "BoxCollider", "size": [10, 10, 10]}]}]})");
    RayHit h = t.cast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(h);
    // Floats near 50000 are about 0.004 apart, and the intersection adds its own rounding, hence
    // the wide tolerance.
    EXPECT_NEAR(h.distance, 49995, 0.5f);
}

TEST(PhysicsRay, ShapesCentresAndScale) {
    struct Case {
        const char* component;
        const char* scale;
        float distance;  // along +z from the origin to a shape placed at z = 10
    };
    // Distance is 10 plus the scaled centre offset minus the scaled half depth. A centre of -2
    // under scale 2 gives 10 - 4 - 1 = 5. A sphere takes its largest axis scale, so y = 2 doubles
    // the radius and gives 8. A capsule's height includes its caps: height 4 along z (direction 2)
    // reaches 2 units to z = 8, but along y only the radius counts, giving 9.5.
    const Case cases[] = {
        {R"({"type": "BoxCollider", "size": [2, 2, 2]})", "[1, 1, 1]", 9},
        {R"({"type": "BoxCollider", "size": [2, 2, 2]})", "[1, 1, 3]", 7},
        {R"({"type": "BoxCollider", "center": [0, 0, -2]})", "[1, 1, 1]", 7.5f},
        {R"({"type": "BoxCollider", "center": [0, 0, -2]})", "[2, 2, 2]", 5},
        {R"({"type": "SphereCollider", "radius": 1})", "[1, 1, 1]", 9},
        {R"({"type": "SphereCollider", "radius": 1})", "[1, 2, 1]", 8},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": 2})",
         "[1, 1, 1]", 8},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": 1})",
         "[1, 1, 1]", 9.5f},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": 2})",
         "[1, 1, 0.5]", 9},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the earlier shapes out of the ray's way.
        PhysicsWorld t;
        // Scale and component are pieces of JSON pasted into the scene text, so each must be valid
        // JSON by itself.
        t.load(std::string(R"({"objects": [{"name": "S", "tag": "Enemy3", "position": [0, 0, 10], "scale": )") +
               c.scale + R"(, "components": [)" + c.component + "]}]}");
        RayHit h = t.cast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(h) << c.component << " scale " << c.scale;
        EXPECT_NEAR(h.distance, c.distance, 0.01f) << c.component << " scale " << c.scale;
    }
}

TEST(PhysicsRay, NearestOfACrowdIsTheFirstOfAllHits) {
    // Shapes of every kind and bodies scattered on a grid, rays in many directions from
    // inside and outside them: the nearest hit is always the first that raycast_all lists.
    PhysicsWorld t;
    std::string objs;
    const char* shapes[] = {R"({"type": "BoxCollider", "size": [1.5, 2, 1]})",
                            R"({"type": "SphereCollider", "radius": 0.8})",
                            R"({"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.9})"};
    for (int i = 0; i < 60; ++i) {
        // Eight columns and eight rows, 2.5 apart, run from -9 to 8.5 on x and z, with y cycling
        // through -1, 0 and 1.
        float x = float(i % 8) * 2.5f - 9, z = float(i / 8) * 2.5f - 9, y = float(i % 3) - 1;
        std::string comps = shapes[i % 3];
        // Every fourth shape gets a body, so the crowd mixes plain colliders with bodies. Gravity
        // is off and the pose is frozen so that the step below leaves the grid in place.
        if (i % 4 == 0) comps += R"(, {"type": "Rigidbody", "useGravity": false, "freezePosition": true, "freezeRotation": true})";
        objs += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) +
                R"(", "position": [)" + std::to_string(x) + "," + std::to_string(y) + "," +
                std::to_string(z) + R"(], "rotation": [0, )" + std::to_string(i * 17) +
                R"(, 0], "components": [)" + comps + "]}";
    }
    t.load(R"({"objects": [)" + objs + "]}");
    t.steps(1);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        // Origins stay between about -6.1 and 5.9 on x and z, well within the grid, so rays start
        // among the shapes and some inside them. The three different moduli keep the positions
        // from repeating quickly.
        Vec3 from{float(i % 11) - 5.3f, float(i % 5) * 0.6f - 1.1f, float(i % 13) - 6.1f};
        Vec3 dir{std::sin(i * 0.7f), std::sin(i * 1.3f) * 0.5f, std::cos(i * 0.7f)};
        RayHit h = t.cast(from, dir);
        std::vector<RayHit> all;
        raycast_all(t.world(), from, dir, all);
        // Both queries must agree on a miss too; after this line, a hit in h means that all[0]
        // exists.
        ASSERT_EQ(bool(h), !all.empty()) << "ray " << i;
        if (!h) continue;
        ++hits;
        EXPECT_EQ(h.object, all[0].object) << "ray " << i;
        // Equality is exact: the two queries must arrive at the same float, not merely a close
        // one.
        EXPECT_EQ(h.distance, all[0].distance) << "ray " << i;
    }
    // Without this floor the test could pass on rays that all miss.
    EXPECT_GT(hits, 50);
}

TEST(PhysicsRay, ARayFromInsideAShapeGoesOnToTheNext) {
    // Each entry contains the ray's start at (0, 0.5, 0). The offset capsule, for instance,
    // reaches from y = -0.05 to 1.85. Two entries sit on bodies, and the last has a second box
    // behind the start, from z = -2.5 to -1.5, which a forward ray must not report either.
    const char* shapes[] = {
        R"({"type": "SphereCollider", "radius": 1})",
        R"({"type": "CapsuleCollider", "radius": 0.5, "height": 3})",
        R"({"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.9}, {"type": "Rigidbody", "useGravity": false})",
        R"({"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "BoxCollider", "center": [0, 0, -2]}, {"type": "Rigidbody", "useGravity": false})",
    };
    for (const char* shape : shapes) {
        PhysicsWorld t;
        t.load(std::string(R"({"objects": [
          {"name": "Inside", "tag": "Enemy1", "components": [)") + shape + R"(]},
          {"name": "Wall", "tag": "Player", "position": [0, 0.5, 10], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]}]})");
        RayHit h = t.cast({0, 0.5f, 0}, {0, 0, 1});
        ASSERT_TRUE(h) << shape;
        EXPECT_EQ(h.tag(), "Player") << shape;
        // Wall's face is at 10 - 0.5 = 9.5, counted from the original start and not from where the
        // ray leaves the inner shape.
        EXPECT_NEAR(h.distance, 9.5f, 1e-3f) << shape;
    }
}

TEST(PhysicsRay, RaycastObjectNamesTheObjectOfTheNearestHit) {
    // Boxes met squarely skip the exact test unless another collider is close along the
    // ray: here are boxes touching, a thin plate a hair in front of a big box, round shapes
    // just before and behind a face, a ray from inside a box, and glancing and edge rays.
    PhysicsWorld t;
    // Big's front face is at z = 29. Plate ends at 28.995, leaving a gap of 0.005; Ball and Body
    // both end exactly at 29; Behind starts at 30.9, inside Big's back. Twin stands a full unit
    // clear of the face, and Zone lies across the way as a trigger that must be ignored.
    t.load(R"({"objects": [
      {"name": "Big", "tag": "Player", "position": [0, 0, 30], "components": [{"type": "BoxCollider", "size": [20, 20, 2]}]},
      {"name": "Plate", "tag": "Metal", "position": [2, 0, 28.99], "components": [{"type": "BoxCollider", "size": [2, 2, 0.01]}]},
      {"name": "Twin", "tag": "Metal", "position": [-4, 0, 27], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
      {"name": "Ball", "tag": "Enemy1", "position": [0, 4, 28.7], "components": [{"type": "SphereCollider", "radius": 0.3}]},
      {"name": "Behind", "tag": "Enemy1", "position": [0, -4, 31.2], "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 2}]},
      {"name": "Body", "tag": "Enemy1", "position": [5, 5, 28.95], "components": [{"type": "BoxCollider", "size": [1, 1, 0.1]}, {"type": "Rigidbody", "useGravity": false}]},
      {"name": "Zone", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "size": [30, 30, 1], "isTrigger": true}]},
      {"name": "Inside", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "size": [3, 3, 3]}]},
      {"name": "Turned", "position": [-8, -8, 27], "rotation": [30, 45, 10], "components": [{"type": "BoxCollider", "size": [3, 1, 2]}]}]})");
    t.steps(1);
    World& w = t.world();
    // Big's side is at x = 10, so 9.99 aims just inside the edge and 10.05 just outside. The last
    // two targets are a front corner line of Plate's outline and the top front edge of Big.
    const Vec3 aims[] = {{0, 0, 30}, {2, 0, 30}, {-4, 0, 30}, {-4, 0, 27}, {-5, 0, 30}, {0, 4, 30},
                         {0, -4, 30}, {5, 5, 30}, {9.99f, 0, 30}, {10.05f, 0, 30}, {-8, -8, 27},
                         {-8, -7.6f, 27}, {3, 1, 29}, {0, 10, 29}};
    // The first two origins lie within the box named Inside, which must not be hit from there.
    // Others look from behind, from the side nearly along Big's face, and from half a unit in
    // front of Plate.
    const Vec3 origins[] = {{0, 0, 0}, {0.5f, -0.5f, 1}, {0, 0, -40}, {30, 0, 29.5f}, {0, 0, 60},
                            {-20, 15, 10}, {2, 0, 28.5f}};
    int hits = 0;
    for (const Vec3& o : origins)
        for (const Vec3& a : aims)
            for (float max_distance : {kInfinity, 29.0f}) {
                // a - o is not unit length, and max_distance still counts world units. With a
                // limit of 29, the ray from the origin straight at Big ends exactly on its face,
                // the tightest case for the two functions to agree on.
                RayHit h = t.cast(o, a - o, max_distance);
                // cast is the reference answer here. When both miss, two empty references are
                // compared and must be equal.
                EXPECT_EQ(raycast_object(w, o, a - o, max_distance), h.object)
                    << "from " << o.x << "," << o.y << "," << o.z << " to " << a.x << "," << a.y
                    << "," << a.z << " max " << max_distance;
                hits += bool(h);
            }
    // 7 origins, 14 targets and 2 limits make 196 rays, of which more than half have to hit
    // something.
    EXPECT_GT(hits, 100);
    EXPECT_FALSE(raycast_object(w, {0, 0, 0}, {0, 0, 0}));
    // This ray starts in the box named Inside and leaves it towards -z, where nothing stands, so
    // the box around the start must not be returned.
    EXPECT_FALSE(raycast_object(w, {0, 0, 0}, {0, 0, -1}));
}

TEST(PhysicsRay, RaycastObjectAgreesWithRaycastOnRaysAlongTheBoxAxes) {
    // Rays straight along a box's axes (a soldier right below the station's centre):
    // across the face, near and on its edges and its side planes, just past them, with a
    // plate a hair in front of the face and a ball just behind it.
    PhysicsWorld t;
    // Big covers -10 to 10 on x and y and z = 29 to 31. Plate covers x = 5 to 7 and ends 0.005
    // before the front face. Ball starts at z = 30.9, so rays from the far side meet it before
    // Big's back face.
    t.load(R"({"objects": [
      {"name": "Big", "tag": "Player", "position": [0, 0, 30], "components": [{"type": "BoxCollider", "size": [20, 20, 2]}]},
      {"name": "Plate", "tag": "Metal", "position": [6, 0, 28.99], "components": [{"type": "BoxCollider", "size": [2, 2, 0.01]}]},
      {"name": "Ball", "tag": "Enemy1", "position": [-6, 0, 31.2], "components": [{"type": "SphereCollider", "radius": 0.3}]}]})");
    t.steps(1);
    World& w = t.world();
    // 5.5 and 6 run through Plate, -6 through Ball, and 9.95, 10 and 10.01 lie just inside, on and
    // just outside Big's side plane.
    const float offsets[] = {0, 0.5f, 5.5f, 6, -6, 9, 9.7f, 9.95f, 10, 10.01f, 10.5f, -10};
    int hits = 0;
    for (float x : offsets)
        for (float y : {0.0f, 9.9f, 10.0f})
            for (float from_z : {0.0f, -500.0f, 60.0f}) {
                // Starts lie in front of Big, far in front and behind it. Rays along x at these
                // depths pass clear of every collider, so for them the two functions have to agree
                // on a miss.
                const Vec3 o{x, y, from_z};
                for (const Vec3& dir : {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}}) {
                    RayHit h = t.cast(o, dir);
                    EXPECT_EQ(raycast_object(w, o, dir), h.object)
                        << "from " << o.x << "," << o.y << "," << o.z << " along " << dir.x
                        << "," << dir.y << "," << dir.z;
                    hits += bool(h);
                }
            }
    EXPECT_GT(hits, 50);
}

TEST(PhysicsRay, RaycastObjectAgreesWithRaycastAtABoxHoldingOtherColliders) {
    // A station box holding colliders of its own like the player's (a capsule 0.2 units
    // inside its floor, a ball, a crate, a turned body with its collider off centre), and a
    // capsule poking out through the floor and a knob out of a side: rays from below, the sides and afar, and from
    // inside the box, aimed at the held colliders, the poking one and the edges.
    PhysicsWorld t;
    // The box's floor is at local y = -0.4 and its sides at x = 1.4. Aim ends at 0.9 - 1.1 = -0.2,
    // inside the floor; Leg reaches down to -1.1, 0.7 below it; Knob is centred on the side plane,
    // so half of it sticks out. Seat has a kinematic body of its own, so its collider belongs to
    // another body than the rest.
    t.load(R"({"objects": [
      {"name": "Station", "tag": "Player", "position": [0, 20, 0], "rotation": [0, 30, 0], "components": [
         {"type": "BoxCollider", "size": [2.8, 2.8, 3.4], "center": [0, 1, 0]}],
       "children": [
         {"name": "Aim", "tag": "Player", "position": [0, 0.9, 0], "components": [{"type": "CapsuleCollider", "radius": 0.6, "height": 2.2}]},
         {"name": "Ball", "position": [0.7, 1.8, 1.1], "components": [{"type": "SphereCollider", "radius": 0.4}]},
         {"name": "Crate", "position": [-0.8, 0.2, -1.0], "rotation": [10, 20, 30], "components": [{"type": "BoxCollider", "size": [0.5, 0.4, 0.6]}]},
         {"name": "Seat", "position": [0.6, 0.5, -0.9], "rotation": [0, 45, 0], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [0.6, 0.3, 0.6], "center": [0, 0.2, 0]}]},
         {"name": "Leg", "position": [-0.9, -0.5, 1.2], "components": [{"type": "CapsuleCollider", "radius": 0.15, "height": 1.2}]},
         {"name": "Knob", "position": [1.4, 1.0, 0.2], "components": [{"type": "SphereCollider", "radius": 0.3}]}]}]})");
    t.steps(1);
    World& w = t.world();
    std::vector<Vec3> aims;
    // Seven objects with five offsets each give 35 targets. The first offset is the object's own
    // position, the others shift it so that rays graze the shapes or pass beside them.
    for (const char* n : {"Station", "Aim", "Ball", "Crate", "Seat", "Leg", "Knob"}) {
        const Vec3 c = t.find(n).transform().position();
        for (Vec3 d : {Vec3{}, Vec3{0, -0.6f, 0}, Vec3{0.5f, 0, 0}, Vec3{0, 0, -0.55f}, Vec3{0.3f, 1, 0.2f}})
            aims.push_back(c + d);
    }
    // These points are in the station's own axes, so they are turned and moved with it. The first
    // is exactly a floor corner, the second lies on the roof 0.01 inside the sides, the third 0.01
    // outside a side plane.
    for (Vec3 corner : {Vec3{1.4f, -0.4f, 1.7f}, Vec3{-1.39f, 2.4f, -1.69f}, Vec3{1.41f, 0.5f, 0}})
        aims.push_back(t.find("Station").transform().position() + t.find("Station").transform().rotation() * corner);
    // The floor is at world y = 19.6. One origin sits 0.1 below it and another, at y = 21, is
    // inside the box, where the held colliders must be found and the box itself must not.
    std::vector<Vec3> origins = {{0, 0, 0}, {7, 2, -5}, {-30, 10, 12}, {0, 19.5f, 0}, {0.2f, 21, 0.3f},
                                 {60, 25, 40}, {0, 60, 0}, {-3, 20.8f, 0.5f}, {1, 8, -14}};
    // The angle is i in radians, which never lands on the same spot twice. Heights cycle from 17
    // to 22, either side of the floor at 19.6 and just under the roof at 22.4.
    for (int i = 0; i < 24; ++i)  // a ring around the station, from below its floor to its roof
        origins.push_back({10 * std::cos(float(i)), 17 + float(i % 6), 10 * std::sin(float(i))});
    int held_behind = 0, rays = 0;
    std::vector<RayHit> all;
    for (const Vec3& o : origins)
        for (const Vec3& a : aims) {
            // 33 origins and 38 targets make 1254 rays, so the world steps 39 times along the way.
            if (++rays % 32 == 0) t.steps(1);  // a level's few rays a frame, not a camp's many
            RayHit h = t.cast(o, a - o);
            ASSERT_EQ(raycast_object(w, o, a - o), h.object)
                << "from " << o.x << "," << o.y << "," << o.z << " to " << a.x << "," << a.y << "," << a.z;
            // The full list is asked for only when the station is the nearest hit, since only then
            // can colliders held inside it lie behind.
            if (h.object == t.find("Station") && raycast_all(w, o, a - o, all) > 1) ++held_behind;
        }
    EXPECT_GT(held_behind, 40) << "rays meet the station first with held colliders behind";
}

TEST(PhysicsRay, RaycastObjectAgreesWithRaycastInACrowdOfBoxes) {
    // Boxes of many sizes and turns, some overlapping, among spheres and capsules; rays
    // aimed at centres, faces and edges from near and far.
    PhysicsWorld t;
    World& w = t.world();
    // A fixed seed and a hand-written generator rebuild the scene on each run, so a failing ray
    // number can be looked at again.
    uint32_t seed = 7;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the result lies in [0, 1) and
        // cannot round up to 1. The index computed from it below depends on that.
        return float(seed >> 8) / float(1 << 24);
    };
    std::vector<Vec3> centres;
    // Long turned beams, each with a thin plate a hair in front of a side: on a long ray
    // the exact test's spread on such a beam is larger than the gap.
    for (int i = 0; i < 40; ++i) {
        // Braces evaluate from left to right, so x, y and z take successive numbers from the
        // generator.
        Vec3 at{rnd() * 200 - 100, rnd() * 40, rnd() * 200 - 100};
        Quat turn = Quat::euler(rnd() * 360, rnd() * 360, rnd() * 360);
        Vec3 size{0.3f + rnd() * 3, 0.3f + rnd() * 4, 20 + rnd() * 20};
        float gap = 0.005f + rnd() * 0.1f;
        ObjectRef beam = w.create_object("Beam" + std::to_string(i));
        beam->transform().set_position(at);
        beam->transform().set_rotation(turn);
        beam->add_component<BoxCollider>()->size = size;
        ObjectRef plate = w.create_object("Plate" + std::to_string(i));
        // Measured along the beam's own x axis: half its width, the gap, and 0.005 for half the
        // plate's thickness. The space left between the two is then exactly gap, from 0.005 up to
        // about 0.105.
        Vec3 face = turn * Vec3{size.x / 2 + gap + 0.005f, 0, 0};
        plate->transform().set_position(at + face);
        plate->transform().set_rotation(turn);
        // At 0.8 of the beam's side, the plate leaves a border uncovered, so nearby rays may meet
        // either the plate or the beam.
        plate->add_component<BoxCollider>()->size = {0.01f, size.y * 0.8f, size.z * 0.8f};
        centres.push_back(at + face);
        // The mirrored point lies by the beam's opposite side, where there is no plate.
        centres.push_back(at - face);
    }
    // Out of every five shapes three are boxes, one a capsule and one a sphere. Odd ones are
    // turned and even ones stay aligned with the world axes, so both kinds of box are covered.
    for (int i = 0; i < 150; ++i) {
        ObjectRef o = w.create_object("O" + std::to_string(i));
        Vec3 at{rnd() * 200 - 100, rnd() * 40, rnd() * 200 - 100};
        o->transform().set_position(at);
        if (i % 2) o->transform().set_rotation(Quat::euler(rnd() * 360, rnd() * 360, rnd() * 360));
        if (i % 5 == 3) {
            o->add_component<CapsuleCollider>()->radius = 0.2f + rnd();
        } else if (i % 5 == 4) {
            o->add_component<SphereCollider>()->radius = 0.2f + rnd() * 2;
        } else {
            // Every seventh index allows sides up to about 40 units instead of 4, so a few boxes
            // are large enough to swallow their neighbours.
            float s = i % 7 == 0 ? 40.0f : 4.0f;
            o->add_component<BoxCollider>()->size = {0.05f + rnd() * s, 0.05f + rnd() * s,
                                                     0.05f + rnd() * s};
        }
        centres.push_back(at);
    }
    t.steps(1);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        // There are 80 beam points and 150 shapes. Taking 0.01 off 230 keeps rnd() * n below 230
        // even after float rounding, so the index is at most 229.
        const float n = float(centres.size()) - 0.01f;
        // Every third ray starts at a listed point, often inside a shape; the others start in a
        // wide volume around the crowd.
        Vec3 from = i % 3 ? Vec3{rnd() * 600 - 300, rnd() * 160 - 40, rnd() * 600 - 300}
                          : centres[size_t(rnd() * n)];
        // The factor scales only the random offset: three rays in four aim within 2 units of the
        // chosen point, every fourth within 6, which gives near misses and edge hits.
        Vec3 target = centres[size_t(rnd() * n)] +
                      Vec3{rnd() * 8 - 4, rnd() * 8 - 4, rnd() * 8 - 4} * (i % 4 ? 0.5f : 1.5f);
        RayHit h = t.cast(from, target - from);
        ASSERT_EQ(raycast_object(w, from, target - from), h.object) << "ray " << i;
        hits += bool(h);
    }
    EXPECT_GT(hits, 1500);
}

TEST(PhysicsRay, RaycastObjectAgreesWithRaycastOverACampOfManySoldiers) {
    // Frames with hundreds of rays, as a camp's attackers cast them: soldiers' capsules on
    // bodies (walking ones move between frames), the player's station overhead with its aim
    // capsule just inside, a plate whose face lies in the station's underside, a beam just
    // below it, and soldiers switched off between rays of one frame.
    PhysicsWorld t;
    World& w = t.world();
    auto box = [&](const std::string& name, Vec3 at, Vec3 size) {
        ObjectRef o = w.create_object(name);
        o->transform().set_position(at);
        o->add_component<BoxCollider>()->size = size;
        return o;
    };
    // Player covers y = 59 to 61 and -6 to 6 on x and z. Twin shares its underside plane at y = 59
    // and its side plane at x = 6, so a ray at that seam meets two boxes at almost the same
    // distance. Beam lies 0.2 below the underside, around z = -4.
    box("Player", {0, 60, 0}, {12, 2, 12})->set_tag("Player");
    ObjectRef aim = w.create_object("Capsule");
    aim->transform().set_position({0, 60, 0});
    aim->add_component<CapsuleCollider>()->radius = 0.3f;
    box("Twin", {9, 59.5f, 0}, {6, 1, 6});   // its underside in the station's underside plane
    box("Beam", {0, 58.7f, -4}, {12, 0.2f, 0.5f});
    box("Ground", {0, -1, 0}, {400, 1, 400});
    std::vector<ObjectRef> soldiers;
    // 576 soldiers stand 2 units apart. A capsule 1.8 high centred at y = 0.9 has its feet at 0,
    // clear of Ground, whose top is at -0.5.
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j) {
            ObjectRef s = w.create_object("S");
            s->transform().set_position({float(i) * 2 - 24, 0.9f, float(j) * 2 - 24});
            s->set_tag("Enemy1");
            auto* c = s->add_component<CapsuleCollider>();
            c->radius = 0.3f;
            c->height = 1.8f;
            auto* rb = s->add_component<RigidBody>();
            rb->useGravity = false;
            // A third of them, 192, are frozen. The others walk about 0.01 units in each step, so
            // their colliders change place from one frame to the next.
            if ((i + j) % 3 == 0) rb->set_freeze_all(true);
            else rb->set_velocity({0.5f, 0, 0.25f});
            soldiers.push_back(s);
        }
    int hits = 0, checked = 0;
    for (int frame = 0; frame < 4; ++frame) {
        t.steps(1);
        for (size_t k = 0; k < soldiers.size(); ++k) {
            // The 40 indices reach 273, below the 288 at which this happens, so those soldiers
            // have already cast in this frame. Rays cast later in the same frame must no longer
            // find them.
            if (frame == 2 && k == soldiers.size() / 2)
                for (size_t q = 0; q < 40; ++q) soldiers[q * 7]->set_active(false);
            SceneObject* s = soldiers[k].get();
            if (!s->active_in_hierarchy()) continue;
            // The ray starts at the centre of the soldier's own capsule, which must not count as a
            // hit.
            const Vec3 from = s->transform().position();
            // In turn: the station's centre; the underside 0.01 from the seam with Twin; a point
            // straight above Beam; and a point on the seam itself, 0.001 above the underside.
            const Vec3 targets[] = {{0, 60, 0}, {5.99f, 59, 1}, {3, 59, -4}, {6, 59.001f, 2}};
            const Vec3 to = targets[k % 4];
            RayHit h = t.cast(from, to - from);
            ASSERT_EQ(raycast_object(w, from, to - from), h.object)
                << "frame " << frame << " soldier " << k;
            hits += h.tag() == "Player";
            ++checked;
        }
    }
    // Three frames of 576 rays and a last one of 536, without the soldiers switched off, make
    // 2264.
    EXPECT_GT(checked, 2000);
    EXPECT_GT(hits, 500);
}

// ---------------------------------------------------------------- following and leaving

TEST(PhysicsFollow, ColliderMovesTurnsAndScalesWithItsParent) {
    // The collider sits on a child, and the test moves only the parent, so the physics side has to
    // notice changes made higher up in the hierarchy.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Heli", "components": [], "children": [
        {"name": "Hull", "tag": "Player", "position": [0, 0, 10],
         "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}]}]})");
    t.steps(1);
    ASSERT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Player");

    Transform& heli = t.find("Heli").transform();
    heli.set_position({50, 0, 0});
    // The hull's own local position stays at z = 10, so it is now at (50, 0, 10).
    t.steps(1);
    EXPECT_FALSE(t.cast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(t.cast({50, 0, 0}, {0, 0, 1}).tag(), "Player");

    // Moved between steps: seen by the next frame's first ray, before any physics step.
    heli.set_position({0, 0, 0});
    heli.set_euler_angles({0, 90, 0});  // the hull swings from +z to +x
    // A frame of 0.001 s is too short for a physics step, so the ray can be right only if
    // colliders are brought up to date apart from the simulation.
    t.step(1, 0.001f);
    RayHit h = t.cast({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(h.tag(), "Player");
    EXPECT_NEAR(h.distance, 9, 1e-3f);

    heli.set_local_scale({0.5f, 0.5f, 0.5f});  // hull now at 5 with size 1
    t.step(1, 0.001f);
    // Both the child's offset and its size shrink with the parent: 5 - 0.5 = 4.5.
    EXPECT_NEAR(t.cast({0, 0, 0}, {1, 0, 0}).distance, 4.5f, 1e-3f);
}

TEST(PhysicsFollow, DestroyedOrDeactivatedObjectsLeaveTheWorld) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "A", "tag": "Enemy1", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
      {"name": "B", "tag": "Enemy2", "position": [0, 0, 10],
       "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]},
      {"name": "C", "tag": "Metal", "position": [0, 0, 15], "components": [{"type": "SphereCollider"}]}]})");
    t->destroy(t.find("A"));
    EXPECT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Enemy1") << "gone only at the end of the frame";
    t.steps(1);
    EXPECT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Enemy2");

    // This record refers to B and its collider; it is kept past B's destruction to see what
    // becomes of the references.
    RayHit kept = t.cast({0, 0, 0}, {0, 0, 1});
    ObjectRef b = t.find("B");
    b->set_active(false);
    EXPECT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Metal") << "deactivation takes effect at once";
    b->set_active(true);
    EXPECT_EQ(t.cast({0, 0, 0}, {0, 0, 1}).tag(), "Enemy2");

    t->destroy(b);
    t.steps(1);
    EXPECT_FALSE(kept.object) << "a kept hit record lets go of a destroyed object";
    EXPECT_FALSE(kept.collider);
    // Disabling the component alone is enough to take it out, with the object still active. A and
    // B are destroyed by now, so both counts below must come down to zero.
    t.find("C")->get_component<SphereCollider>()->set_enabled(false);
    EXPECT_FALSE(t.cast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(t->system<Physics>()->collider_count(), 0u);
    EXPECT_EQ(t->system<Physics>()->body_count(), 0u);
}

// ---------------------------------------------------------------- bodies

TEST(PhysicsBody, GravityOnOffAndSwitchedAtRunTime) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Falls", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
      {"name": "Floats", "position": [10, 0, 0],
       "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]}]})");
    // The formula gives 9.81 x 0.0004 x 1275 = 5.003 units of fall, against 4.905 for the exact
    // parabola, so the tolerance of 0.01 also pins down the order of integration.
    t.steps(50);  // one second
    // Semi-implicit Euler: y = -g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(t.find("Falls").transform().position().y, -9.81f * kStep * kStep * 50 * 51 / 2, 1e-2f);
    EXPECT_NEAR(t.body("Falls").velocity().y, -9.81f, 1e-2f);
    expect_near(t.find("Floats").transform().position(), {10, 0, 0});

    // Until here gravity came from the loaded fields; these calls change it on bodies that are
    // already being simulated.
    t.body("Falls").set_use_gravity(false);
    t.body("Floats").set_use_gravity(true);
    float y = t.find("Falls").transform().position().y;
    // Falls should sink 9.81 x 0.2 = 1.96 units at constant speed. Gravity still acting would add
    // about 0.22, far beyond the tolerance, and that same 0.22 is what Floats must now show.
    t.steps(10);
    EXPECT_NEAR(t.find("Falls").transform().position().y, y - 9.81f * 10 * kStep, 1e-2f)
        << "keeps its speed, no longer speeds up";
    EXPECT_LT(t.find("Floats").transform().position().y, -0.05f);
}

TEST(PhysicsBody, FreezingStopsSimulationButNotMoveRequests) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Frozen", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "Spinner", "position": [10, 0, 0], "components": [
        {"type": "Rigidbody", "useGravity": false, "freezeRotation": true}, {"type": "BoxCollider"}]}]})");
    RigidBody& rb = t.body("Frozen");
    rb.set_freeze_all(true);
    // Neither this push nor gravity may move the frozen body during the 25 steps.
    rb.add_force({100, 100, 100});
    t.body("Spinner").set_angular_velocity({0, 5, 0});
    t.steps(25);
    expect_near(t.find("Frozen").transform().position(), {0, 0, 0});
    // Exact equality: a frozen rotation must not pick up even rounding.
    EXPECT_EQ(t.find("Spinner").transform().rotation(), Quat::identity());

    // A move request places the body directly, so the freeze does not stop it. The five further
    // steps check that the body stays at the new place and does not go on moving.
    rb.move_position({0, 0, 3});
    t.steps(1);
    expect_near(t.find("Frozen").transform().position(), {0, 0, 3});
    t.steps(5);
    expect_near(t.find("Frozen").transform().position(), {0, 0, 3});

    rb.set_freeze_all(false);
    // Starting from rest, ten steps drop it about 0.22 units, comfortably past the 0.1 asked for.
    t.steps(10);
    EXPECT_LT(t.find("Frozen").transform().position().y, -0.1f) << "falls once freed";
}

TEST(PhysicsBody, MoveRequestsWaitForTheNextStep) {
    PhysicsWorld t;
    t.load(R"({"objects": [{"name": "Walker",
      "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider"}]}]})");
    RigidBody& rb = t.body("Walker");
    rb.move_position({1, 0, 0});
    rb.move_rotation(Quat::euler(0, 90, 0));
    expect_near(rb.position(), {0, 0, 0});
    t.step(1, 0.01f);  // half a step of time: no physics step yet
    expect_near(rb.position(), {0, 0, 0});
    // The second 0.01 s completes one step of 0.02 s, and that step carries out both requests.
    t.step(1, 0.01f);
    expect_near(rb.position(), {1, 0, 0});
    EXPECT_NEAR(angle_between(rb.rotation(), Quat::euler(0, 90, 0)), 0, 0.01f);
    EXPECT_EQ(rb.velocity(), Vec3{}) << "a move is not a push";
}

TEST(PhysicsBody, ContinuousForceActsOverOneStepInOwnOrWorldAxes) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Rocket", "rotation": [0, 90, 0],
       "components": [{"type": "Rigidbody", "mass": 2, "useGravity": false}, {"type": "BoxCollider"}]},
      {"name": "Crate", "position": [0, 50, 0],
       "components": [{"type": "Rigidbody", "mass": 2, "useGravity": false}, {"type": "BoxCollider"}]}]})");
    t.body("Rocket").add_relative_force({0, 0, 500});  // own forward is world +x
    t.body("Crate").add_force({0, 0, 500});
    t.step(1, 0.01f);
    EXPECT_EQ(t.body("Rocket").velocity(), Vec3{}) << "waits for the step";
    t.step(1, 0.01f);
    // dv = F dt / m = 500 x 0.02 / 2 = 5, once; afterwards it coasts.
    expect_near(t.body("Rocket").velocity(), {5, 0, 0});
    expect_near(t.body("Crate").velocity(), {0, 0, 5});
    t.steps(10);
    expect_near(t.body("Rocket").velocity(), {5, 0, 0});
    // Velocity is updated before position, so the step that takes the force already moves the
    // rocket: 1 + 10 steps at 5 units/s give 1.1.
    EXPECT_NEAR(t.find("Rocket").transform().position().x, 5 * 11 * kStep, 1e-3f);

    // A force added in every frame acts in every step.
    for (int i = 0; i < 10; ++i) {
        // Each push changes the speed by -500 x 0.02 / 2 = -5, so ten of them take it from 5 to
        // -45. A force that lasted beyond its step would overshoot.
        t.body("Crate").add_force({0, 0, -500});
        t.steps(1);
    }
    expect_near(t.body("Crate").velocity(), {0, 0, -45});
}

TEST(PhysicsBody, NothingMovesWhileTimeIsStopped) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Ball", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]})");
    t->set_time_scale(0);
    // Requested while time stands still, the move has to wait through all 30 frames and be carried
    // out by the first step afterwards.
    t.body("Ball").move_position({5, 0, 0});
    // At normal speed these frames would hold 0.5 s, or 25 steps, and the ball has gravity, so any
    // step that ran would show in y as well.
    t.step(30, 1.0f / 60);
    expect_near(t.find("Ball").transform().position(), {0, 0, 0});
    t->set_time_scale(1);
    t.steps(1);
    // Only x is checked, since gravity has started to pull on y in this same step.
    EXPECT_NEAR(t.find("Ball").transform().position().x, 5, 1e-4f);
}

TEST(PhysicsBody, ChildCollidersMoveWithTheirBodyAndDoNotPushIt) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Soldier", "tag": "Untagged", "components": [
         {"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider"}],
       "children": [{"name": "Model", "tag": "Enemy1", "position": [0, 0.5, 0],
                     "components": [{"type": "BoxCollider", "size": [1.5, 1.5, 1.5]}]}]}]})");
    // The child box overlaps the parent's capsule from the start. If the two collided with each
    // other, the body would be pushed off its course or lose speed.
    t.body("Soldier").set_velocity({0, 0, 2});
    t.steps(50);
    expect_near(t.find("Soldier").transform().position(), {0, 0, 2}, 1e-2f);
    expect_near(t.body("Soldier").velocity(), {0, 0, 2}, 1e-3f);
    t.step(1, 0.001f);
    RayHit h = t.cast({0, 0.5f, -10}, {0, 0, 1});
    EXPECT_EQ(h.tag(), "Enemy1") << "the child box reaches further than the capsule";
    // The body has moved to z = 2 and the box reaches 0.75 in front of it, so from z = -10 the ray
    // travels 11.25.
    EXPECT_NEAR(h.distance, 10 + 2 - 0.75f, 2e-2f);
}

// ---------------------------------------------------------------- contacts

TEST(PhysicsContact, BothObjectsHearTheStartOfATouchOnce) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Ground", "tag": "Metal", "components": [
         {"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "ContactProbe"}]},
      {"name": "Ball", "tag": "Rocket", "position": [0, 2, 0], "components": [
         {"type": "Rigidbody"}, {"type": "SphereCollider"}, {"type": "ContactProbe"}]}]})");
    // Two seconds cover the fall and a long rest. The probes must still hold one entry, because
    // only the start of a touch is reported and not each step of it.
    t.steps(100);  // lands and rests
    ContactProbe& ball = t.probe("Ball");
    ContactProbe& ground = t.probe("Ground");
    ASSERT_EQ(ball.contacts.size(), 1u);
    ASSERT_EQ(ground.contacts.size(), 1u);
    EXPECT_EQ(ball.contacts[0].other, t.find("Ground"));
    EXPECT_EQ(ground.contacts[0].other, t.find("Ball"));
    // Each side receives its own view of the touch, with the normal pointing towards the listener,
    // so the two normals are opposite.
    EXPECT_GT(ball.contacts[0].normal.y, 0.9f) << "normal points toward the ball";
    EXPECT_LT(ground.contacts[0].normal.y, -0.9f);
    EXPECT_NEAR(ball.contacts[0].point.y, 0.5f, 0.05f);

    // Lifted clear and dropped again: a new touch.
    t.find("Ball").transform().set_position({0, 3, 0});
    // Setting the position leaves the speed alone, so it is cleared to make the second drop start
    // from rest.
    t.body("Ball").set_velocity({});
    t.steps(100);
    EXPECT_EQ(ball.contacts.size(), 2u);
    EXPECT_EQ(ground.contacts.size(), 2u);
}

TEST(PhysicsContact, TwoStaticCollidersNeverTouch) {
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "A", "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]},
      {"name": "B", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]}]})");
    // The unit boxes overlap by half a unit, yet neither has a body that could be moved, so no
    // contact is reported.
    t.steps(5);
    EXPECT_TRUE(t.probe("A").contacts.empty());
}

TEST(PhysicsContact, FrozenBodiesTouchOnlySimulatedBodiesAndTriggers) {
    // A crate and a soldier standing in the ground and in each other, frozen: no contact
    // among them; a falling ball lands on the crate and both hear it; a trigger zone hears
    // the frozen soldier walk in.
    PhysicsWorld t;
    // The ground's top is at y = 0. A reaches down to -0.1 and B to -0.05, and B stands within A,
    // so all three pairs overlap from the start. Ball falls onto A's top at 1.9 and rests with its
    // centre at 2.2.
    t.load(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [
         {"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "ContactProbe"}]},
      {"name": "A", "position": [0, 0.9, 0], "components": [{"type": "Rigidbody", "freezePosition": true, "freezeRotation": true},
         {"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "ContactProbe"}]},
      {"name": "B", "position": [0.3, 0, 0], "components": [{"type": "Rigidbody", "freezePosition": true, "freezeRotation": true},
         {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.9}, {"type": "ContactProbe"}]},
      {"name": "Zone", "position": [5, 1, 0], "components": [
         {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}, {"type": "ContactProbe"}]},
      {"name": "Ball", "position": [0, 4, 0], "components": [
         {"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3}, {"type": "ContactProbe"}]}]})");
    t.steps(100);
    EXPECT_TRUE(t.probe("Ground").contacts.empty());
    ASSERT_EQ(t.probe("A").contacts.size(), 1u);
    EXPECT_EQ(t.probe("A").contacts[0].other, t.find("Ball"));
    EXPECT_EQ(t.probe("B").contacts.size(), 0u);
    EXPECT_NEAR(t.find("Ball").transform().position().y, 2.2f, 0.05f) << "rests on the crate";
    expect_near(t.find("A").transform().position(), {0, 0.9f, 0});

    t.body("B").move_position({5, 0, 0});  // walks into the trigger zone
    // The first step carries out the move request that puts B in the middle of Zone, which covers
    // x = 4 to 6.
    t.steps(2);
    ASSERT_EQ(t.probe("Zone").contacts.size(), 1u);
    EXPECT_EQ(t.probe("Zone").contacts[0].other, t.find("B"));

    // The overlap with the ground has existed all along but went unreported while A was frozen;
    // once A is simulated it must count as the start of a touch.
    t.body("A").set_freeze_all(false);  // freed: the crate stands in the ground, touches it
    t.steps(1);
    ASSERT_EQ(t.probe("Ground").contacts.size(), 1u);
    EXPECT_EQ(t.probe("Ground").contacts[0].other, t.find("A"));
}

TEST(PhysicsBody, FrozenBodiesKeepExactlyThePosesGameCodeGivesThem) {
    // An attacker turned every frame to face a moving ball, a walker carried by move
    // requests (with and without a turn), a crate given velocities its freeze cancels,
    // balls falling onto them: the frozen objects hold to the bit what they were given,
    // read no velocity, still stop what falls on them; freed, a crate falls again.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Crate", "position": [0, 3, 0], "rotation": [0, 37.3, 0], "components": [
         {"type": "Rigidbody", "freezePosition": true, "freezeRotation": true}, {"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "ContactProbe"}]},
      {"name": "Walker", "position": [-4, 0.9, -3], "rotation": [0, 99, 0], "components": [
         {"type": "Rigidbody", "freezePosition": true, "freezeRotation": true}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8}]},
      {"name": "Facer", "position": [1, 0.9, -4], "components": [
         {"type": "Rigidbody", "freezePosition": true, "freezeRotation": true}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8}]},
      {"name": "Ball", "position": [0.2, 6, 0.1], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3}, {"type": "ContactProbe"}]},
      {"name": "Roller", "position": [3.1, 6, 1.3], "components": [{"type": "Rigidbody", "drag": 0.2}, {"type": "SphereCollider", "radius": 0.4}]}]})");
    // Compares raw bytes, so a difference in the last bit or in the sign of a zero fails where a
    // tolerance would hide it.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    Transform& crate = t.find("Crate").transform();
    Transform& walker = t.find("Walker").transform();
    Transform& facer = t.find("Facer").transform();
    // Read back after loading instead of being written out, because the scene's Euler angles are
    // turned into a quaternion and only that result can match bit for bit.
    const Vec3 crate_pos = crate.local_position();
    const Quat crate_rot = crate.local_rotation();
    Vec3 walk_to = walker.local_position();
    Quat walk_rot = walker.local_rotation();
    for (int step = 0; step < 200; ++step) {
        if (step % 3 == 0) t.body("Crate").set_velocity({1, 2, 3});
        if (step >= 20 && step < 60) {
            // The expected position is summed here and the same value is passed to move_position,
            // so the body must store it as given and not add up movements of its own.
            walk_to = walk_to + Vec3{0.05f, 0, 0.02f};
            t.body("Walker").move_position(walk_to);
            if (step % 10 == 0) {
                const Quat turn = Quat::euler(0, float(step) * 7.1f, 0);
                t.body("Walker").move_rotation(turn);
                // The turn is expected back in normalised form, so the expected value goes through
                // the same normalisation to match to the bit.
                walk_rot = turn.normalized();
            }
        }
        Quat look = Quat::look_rotation(t.find("Roller").transform().position() - facer.position());
        // Only the yaw is kept: the facer turns towards the roller but stays upright, whatever the
        // roller's height.
        const Quat faced = Quat::euler(0, look.euler_angles().y, 0);
        facer.set_rotation(faced);
        // Taken after set_rotation, so the check compares against what the transform stored and
        // isolates changes made by the physics step.
        const Quat faced_local = facer.local_rotation();
        t.steps(1);
        ASSERT_TRUE(same(facer.local_rotation(), faced_local)) << "step " << step;
        ASSERT_TRUE(same(facer.local_position(), Vec3{1, 0.9f, -4})) << "step " << step;
        ASSERT_TRUE(same(crate.local_position(), crate_pos)) << "step " << step;
        ASSERT_TRUE(same(crate.local_rotation(), crate_rot)) << "step " << step;
        ASSERT_TRUE(same(walker.local_position(), walk_to)) << "step " << step;
        ASSERT_TRUE(same(walker.local_rotation(), walk_rot)) << "step " << step;
        for (const char* n : {"Crate", "Walker", "Facer"}) {
            ASSERT_EQ(t.body(n).velocity(), Vec3{}) << n;
            ASSERT_EQ(t.body(n).angular_velocity(), Vec3{}) << n;
        }
    }
    // The crate's top is at 3 + 1 = 4, and the ball's radius of 0.3 puts its centre at 4.3.
    EXPECT_NEAR(t.find("Ball").transform().position().y, 4.3f, 0.05f) << "rests on the crate";
    ASSERT_EQ(t.probe("Crate").contacts.size(), 1u);
    EXPECT_EQ(t.probe("Crate").contacts[0].other, t.find("Ball"));
    EXPECT_EQ(t.probe("Ball").contacts.size(), 1u);

    t.body("Crate").set_freeze_all(false);  // freed: falls with the ball on it, onto the ground
    // A drop of 2 units takes about 0.64 s; 120 steps are 2.4 s, which leaves time to settle at y
    // = 1, half the crate's height.
    t.steps(120);
    EXPECT_NEAR(crate.position().y, 1, 0.05f);
    EXPECT_LT(t.body("Crate").velocity().length(), 0.1f);
}

TEST(PhysicsContact, RigidBodyAndBoxAddedAtRunTimeFlyAndHit) {
    // A launcher equips its rocket with physics at run time, copies it and pushes the copy.
    PhysicsWorld t;
    t.load(R"({"objects": [
      {"name": "Heli", "tag": "Player", "position": [0, 0, 10],
       "components": [{"type": "BoxCollider", "size": [4, 4, 1]}, {"type": "ContactProbe"}]},
      {"name": "Rocket", "components": [{"type": "ContactProbe"}]}]})");
    ObjectRef rocket = t.find("Rocket");
    auto* rb = rocket->add_component<RigidBody>();
    rb->set_mass(2);
    rb->set_use_gravity(false);
    rocket->add_component<BoxCollider>();
    rocket->set_tag("Rocket");
    // The scale changes after the collider was added, and the ray below is cast without any frame
    // in between, so the collider has to pick up both at once.
    rocket->transform().set_local_scale({0.5f, 0.4f, 0.3f});
    RayHit h = t.cast({0, 0, -5}, {0, 0, 1});
    EXPECT_EQ(h.tag(), "Rocket") << "hit at once";
    EXPECT_NEAR(h.distance, 5 - 0.15f, 1e-3f) << "scaled with its object";

    ObjectRef copy = t->instantiate(rocket, {0, 0, 2}, Quat::identity());
    // The original is moved far away so that it cannot meet the copy or the hull; its probe must
    // stay empty to the end.
    rocket->transform().set_local_position({100, 100, 100});
    copy->get_component<RigidBody>()->add_force({0, 0, 1000});  // 10 units/s
    // At 10 units/s the copy would travel 12 units in 60 steps, past the hull's face at z = 9.5,
    // so it has time to hit and be stopped.
    t.steps(60);
    ContactProbe& hit = *copy->get_component<ContactProbe>();
    ASSERT_EQ(hit.contacts.size(), 1u);
    EXPECT_EQ(hit.contacts[0].other->tag(), "Player");
    ASSERT_EQ(t.probe("Heli").contacts.size(), 1u);
    EXPECT_EQ(t.probe("Heli").contacts[0].other, copy);
    EXPECT_TRUE(t.probe("Rocket").contacts.empty());
    EXPECT_LT(copy->get_component<RigidBody>()->velocity().z, 1.0f) << "stopped by the hull";
    // The hull's face at 9.5 less the rocket's half length of 0.15 leaves the centre at 9.35 at
    // most, with 0.05 allowed for overlap.
    EXPECT_LT(copy->transform().position().z, 10 - 0.5f - 0.15f + 0.05f);
}

TEST(PhysicsBody, SeveralCollidersOnOneBodyMoveAsOneAndNameTheirHits) {
    PhysicsWorld t;
    t.load(R"({"objects": [{"name": "Truck", "tag": "Metal", "components": [
        {"type": "Rigidbody", "useGravity": false},
        {"type": "BoxCollider", "size": [2, 2, 2]},
        {"type": "SphereCollider", "center": [0, 0, 5], "radius": 1}]}]})");
    ObjectRef truck = t.find("Truck");
    t.body("Truck").set_velocity({0, 1, 0});
    t.steps(50);
    EXPECT_NEAR(truck.transform().position().y, 1, 1e-3f);
    // Both rays run at y = 1, where the truck has risen to, one through the box and one through
    // the sphere at z = 5, so each must name its own collider and not just the shared body.
    RayHit cab = t.cast({-10, 1, 0}, {1, 0, 0});
    RayHit tank = t.cast({-10, 1, 5}, {1, 0, 0});
    EXPECT_EQ(cab.collider.get(), truck->get_component<BoxCollider>());
    EXPECT_EQ(tank.collider.get(), truck->get_component<SphereCollider>());
    EXPECT_NEAR(tank.distance, 9, 1e-2f);

    // Removing one of two colliders changes the body's shape while it moves. The body must keep
    // its speed: ten more steps at 1 unit/s lift it from 1 to 1.2.
    truck->get_component<SphereCollider>()->set_enabled(false);
    EXPECT_FALSE(t.cast({-10, 1, 5}, {1, 0, 0}));
    t.steps(10);
    EXPECT_NEAR(truck.transform().position().y, 1.2f, 1e-3f) << "still moving after the change";
    EXPECT_EQ(t.cast({-10, 1.2f, 0}, {1, 0, 0}).tag(), "Metal");
}
