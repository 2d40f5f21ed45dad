/*
 * Builds small scenes, in code or from JSON text, and checks transforms, lookup by name and tag,
 * delayed destruction and copying. The first groups drive a bare World and step it by hand where
 * the end of a frame matters. The copying tests use TestWorld and register their component types
 * before loading text that names them. Those types describe themselves through fields(), and that
 * list decides what a copy takes along and which references are redirected into it.
 */
#include <gtest/gtest.h>

#include "platform/content/loader.h"
#include "platform/loop/world.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

// Compares each component within a tolerance, since rotations built from angles give values such
// as 1e-8 where the exact answer is 0.
static void expect_vec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Scene, LocalTurnsMultiplyOnTheRight) {
    World w;
    ObjectRef o = w.create_object("o");
    o->transform().set_local_rotation(Quat::euler(0, 90, 0));  // facing +x
    o->transform().rotate({90, 0, 0});                         // pitch about its own x
    // Pitching about its own x takes forward from +x to straight down and leaves right at -z.
    // Multiplied on the left, the turn would be about the world's x axis and forward would still
    // be +x.
    expect_vec(o->transform().forward(), {0, -1, 0});
    expect_vec(o->transform().right(), {0, 0, -1});
}

TEST(Scene, WorldValuesFollowParentsAndSurviveReparenting) {
    World w;
    ObjectRef p = w.create_object("p");
    p->transform().set_local_position({10, 0, 0});
    p->transform().set_local_rotation(Quat::euler(0, 90, 0));
    p->transform().set_local_scale({2, 2, 2});
    ObjectRef c = w.create_object("c", p);
    c->transform().set_local_position({0, 0, 1});
    // The parent's scale makes (0, 0, 1) into (0, 0, 2), its turn makes that (2, 0, 0), and its
    // position brings it to (12, 0, 0).
    expect_vec(c->transform().position(), {12, 0, 0});
    Quat before = c->transform().rotation();
    // An empty parent moves the child to the top level. The world pose is kept, so the parent's
    // scale of 2 has to go into the child's local scale.
    c->transform().set_parent({});
    expect_vec(c->transform().position(), {12, 0, 0});
    EXPECT_NEAR(angle_between(c->transform().rotation(), before), 0, 1e-3f);
    expect_vec(c->transform().local_scale(), {2, 2, 2});
    c->transform().set_parent(p);
    expect_vec(c->transform().local_position(), {0, 0, 1});
    expect_vec(c->transform().local_scale(), {1, 1, 1});
    // Setting the world position under a parent stores the local one.
    c->transform().set_position({10, 4, 0});
    // The offset from the parent is (0, 4, 0). The turn about y leaves it alone and the scale of 2
    // halves it.
    expect_vec(c->transform().local_position(), {0, 2, 0});
}

TEST(Scene, FindByNameTakesFirstActiveObjectInSceneOrder) {
    World w;
    ObjectRef a = w.create_object("A");
    ObjectRef x1 = w.create_object("X", a);
    ObjectRef b = w.create_object("B");
    ObjectRef x2 = w.create_object("X", b);
    ObjectRef x0 = w.create_object("X");  // a later top-level object
    // Scene order goes down into each object's children before the next top-level object: A, A/X,
    // B, B/X, X.
    EXPECT_EQ(w.find("X"), x1);
    x1->set_active(false);
    EXPECT_EQ(w.find("X"), x2);
    // A was active already, and this does not wake x1, whose own flag is still off. With B hidden
    // as well, only the top-level X is left.
    a->set_active(true);
    b->set_active(false);  // deactivating the parent hides the child
    EXPECT_EQ(w.find("X"), x0);
    EXPECT_FALSE(w.find("nobody"));
    // Renamed while its parent is inactive, so the lookup by the new name has to work once B is
    // switched on again.
    x2->set_name("Y");
    b->set_active(true);
    EXPECT_EQ(w.find("Y"), x2);
    EXPECT_EQ(w.find("X"), x0);
    x0->set_tag("Metal");
    x1->set_active(true);
    x1->set_tag("Metal");
    // x0 was tagged first, but x1 comes earlier in the scene, and it is scene order that decides.
    EXPECT_EQ(w.find_with_tag("Metal"), x1);
    EXPECT_EQ(w.find_all_with_tag("Metal").size(), 2u);
    EXPECT_EQ(w.find_path("B/Y"), x2);
}

TEST(Scene, ARememberedFindAnswersAsAFreshOneAfterEveryChange) {
    World w;
    ObjectRef a = w.create_object("A");
    ObjectRef x1 = w.create_object("X", a);
    ObjectRef b = w.create_object("B");
    // One memo for each name: the first remembers a found object, the second remembers that there
    // was none.
    Scene::FindMemo memo, missing;
    // Both memos are kept across all the steps, so an answer that outlives the change behind it
    // differs from the plain find beside it.
    auto same = [&](const char* step) {
        EXPECT_EQ(w.find("X", memo), w.find("X")) << step;
        EXPECT_EQ(w.find("Nobody", missing), w.find("Nobody")) << step;
    };
    same("first ask");
    EXPECT_EQ(w.find("X", memo), x1);
    ObjectRef x2 = w.create_object("X", b);
    same("another X, later");
    a->set_active(false);
    same("the parent of the first switched off");
    // This makes a remembered miss wrong, which is a separate case from a remembered object going
    // stale.
    ObjectRef n = w.create_object("Nobody");
    same("a new name");
    x2->transform().set_parent(ObjectRef{});
    same("moved to the top");
    a->set_active(true);
    x1->set_name("Y");
    same("renamed");
    w.destroy(x2);
    // The destroyed object can still be found until the frame ends, so the step is needed before
    // asking again.
    w.step(0.01f);
    same("destroyed");
    n->set_name("X");
    same("renamed to it");
    // same() only shows that the two lookups agree, so this pins down the actual answer.
    EXPECT_EQ(w.find("X", memo), n);
}

TEST(Scene, DestroyedHandleComparesEqualToNoneAtEndOfFrame) {
    World w;
    ObjectRef o = w.create_object("o");
    ObjectRef child = w.create_object("child", o);
    ObjectRef copy = o;
    w.destroy(o);
    EXPECT_TRUE(o) << "destruction waits for the end of the frame";
    w.step(1.0f / 60);
    EXPECT_FALSE(o);
    EXPECT_TRUE(o == nullptr);
    EXPECT_EQ(copy, ObjectRef());
    EXPECT_FALSE(child) << "children go with their parent";
    // The slot is reused, but the old handle stays dead.
    ObjectRef n = w.create_object("n");
    EXPECT_FALSE(o);
    EXPECT_TRUE(n);
    EXPECT_EQ(w.object_count(), 1u);
}

TEST(Scene, TimedDestroyCountsGameTime) {
    World w;
    ObjectRef o = w.create_object("o");
    w.destroy(o, 0.5f);
    // 29 steps make 0.483 s, just short of the 0.5 s delay.
    for (int i = 0; i < 29; ++i) w.step(1.0f / 60);
    EXPECT_TRUE(o);
    w.set_time_scale(0);
    for (int i = 0; i < 100; ++i) w.step(1.0f / 60);
    EXPECT_TRUE(o) << "a stopped clock holds the timed destroy";
    w.set_time_scale(1);
    // Two steps and not one: the 30th lands on 0.5 s itself, where float rounding could fall on
    // either side, while the 31st is clearly past it.
    w.step(1.0f / 60);
    w.step(1.0f / 60);
    EXPECT_FALSE(o);
}

namespace {
// Holds both kinds of reference, one to an object and one to a component. In JSON both are written
// as object paths, and peer resolves to the Holder on the object named.
class Holder : public Component {
    DG_COMPONENT(Holder, "Holder")
public:
    ObjectRef target;
    Ref<Holder> peer;
    int value = 0;
    void fields(FieldVisitor& v) override {
        DG_FIELD(v, target);
        DG_FIELD(v, peer);
        DG_FIELD(v, value);
    }
};

/// Designer fields of every shape, runtime state in a private field and outside the list.
class Runner : public Component {
    DG_COMPONENT(Runner, "Runner")
public:
    enum class Mode { Walk, Run };
    struct Style {
        int size = 1;
        // A nested struct lists its own members here, which lets the copy reach size through the
        // outer style field.
        void visit(FieldVisitor& v) { DG_FIELD(v, size); }
    };
    float speed = 1;
    Mode mode = Mode::Walk;
    std::vector<int> counts;
    Style style;
    int hits = 0;    ///< runtime, listed privately
    int frames = 0;  ///< runtime, not listed
    void fields(FieldVisitor& v) override {
        DG_FIELD(v, speed);
        DG_FIELD(v, mode);
        DG_FIELD(v, counts);
        DG_FIELD(v, style);
        DG_FIELD(v, hits, kPrivate);
    }
    void update() override { ++frames; }
};
}  // namespace

TEST(Scene, CopiesTakeTheDesignerFieldsAndLeaveRuntimeStateBehind) {
    TestWorld t;
    t->registry().add<Runner>();
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Runner"}, {"type": "Runner"},
        {"type": "Rigidbody"}]}]})");
    ObjectRef a = t.find("A");
    auto runners = a->get_components<Runner>();
    Runner& r = *runners[0];
    r.speed = 4;
    r.mode = Runner::Mode::Run;
    r.counts = {3, 1, 2};
    r.style.size = 9;
    r.hits = 5;
    runners[1]->set_enabled(false);
    t.step(30);  // the body falls, the runner counts frames
    ASSERT_GT(r.frames, 0);
    ASSERT_LT(a->get_component<RigidBody>()->velocity().y, 0);

    // No step runs between the copy and the checks, so any frame count or velocity found on it
    // could only have come from the source.
    ObjectRef copy = t->instantiate(a);
    auto copied = copy->get_components<Runner>();
    ASSERT_EQ(copied.size(), 2u);
    const Runner& c = *copied[0];
    EXPECT_EQ(c.speed, 4);
    EXPECT_EQ(c.mode, Runner::Mode::Run);
    EXPECT_EQ(c.counts, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(c.style.size, 9);
    EXPECT_EQ(c.hits, 0) << "private fields are runtime state";
    EXPECT_EQ(c.frames, 0) << "members outside the list start afresh";
    EXPECT_TRUE(c.enabled());
    EXPECT_FALSE(copied[1]->enabled()) << "the enabled flag goes along";
    EXPECT_EQ(copy->get_component<RigidBody>()->velocity(), Vec3{}) << "velocity stays behind";
}

TEST(Scene, CopiesAreNamedCloneAndReferencesInsideAreRemapped) {
    TestWorld t;
    t->registry().add<Holder>();
    t.load(R"({"objects": [
      {"name": "Outside"},
      {"name": "Soldier", "components": [{"type": "Holder", "target": {"ref": "Soldier/Gun"},
                                          "peer": {"ref": "Soldier/Gun"}, "value": 7}],
       "children": [{"name": "Gun", "components": [{"type": "Holder", "target": {"ref": "Outside"}}]}]}
    ]})");
    ObjectRef src = t.find("Soldier");
    ObjectRef copy = t->instantiate(src, {5, 0, 0}, Quat::identity());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Soldier(Clone)");
    EXPECT_EQ(copy->transform().child(0)->name(), "Gun");
    auto* h = copy->get_component<Holder>();
    EXPECT_EQ(h->value, 7);
    EXPECT_EQ(h->target, copy->transform().child(0)) << "inside reference points into the copy";
    EXPECT_EQ(h->peer.get(), copy->transform().child(0)->get_component<Holder>());
    // Outside is not part of the copied tree, so this reference still points at the same object.
    EXPECT_EQ(copy->transform().child(0)->get_component<Holder>()->target, t.find("Outside"));
    EXPECT_NEAR(copy->transform().position().x, 5, 1e-5f);
}

TEST(Scene, TemplateCopiesResolveOutsideReferencesInTheCurrentScene) {
    TestWorld t;
    t->registry().add<Holder>();
    std::string err;
    ASSERT_TRUE(load_template_text(t.world(), R"({"name": "Trooper",
        "components": [{"type": "Holder", "target": {"ref": "Goal"}, "peer": {"ref": "Trooper/Rifle"}}],
        "children": [{"name": "Rifle", "components": [{"type": "Holder"}]}]})", "Trooper.json", err))
        << err;
    // Goal does not exist when the template is loaded, so its reference can only be resolved
    // against the scene present when the copy is made.
    t.load(R"({"objects": [{"name": "Goal", "position": [1, 2, 3]}]})");
    TemplateRef tr = t->template_ref("Trooper");
    ObjectRef c = t->instantiate(tr, {0, 0, 0}, Quat::identity());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name(), "Trooper(Clone)");
    EXPECT_EQ(c->get_component<Holder>()->target, t.find("Goal"));
    EXPECT_EQ(c->get_component<Holder>()->peer.get(),
              c->transform().child(0)->get_component<Holder>());
    EXPECT_FALSE(t.find("Trooper")) << "the template itself is not part of the scene";
}

