// Recycled copies of templates: a removed copy's storage makes the next copy, which must
// start exactly as a new one would, and parked copies are nowhere in the scene. A fresh
// particle system has no particle storage until it first emits; a recycled one keeps it,
// which is how these tests tell a recycled copy from a new one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/anim/renderers.h"
#include "platform/content/loader.h"
#include "platform/loop/world.h"
#include "platform/reflect/dump.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {
/// Runtime state in a private field and outside the field list.
class Counter : public Component {
    // The instantiation tests depend on how these members differ. A plain listed field is taken
    // from the template, a kPrivate one is listed but not copied, and an unlisted one is visible
    // only to code that reads it directly.
    DG_COMPONENT(Counter, "Counter")
public:
    float speed = 1;
    ObjectRef spark;
    int hits = 0;    ///< runtime, listed privately
    int frames = 0;  ///< runtime, not listed
    void fields(FieldVisitor& v) override {
        DG_FIELD(v, speed);
        DG_FIELD(v, spark);
        DG_FIELD(v, hits, kPrivate);
    }
    void update() override { ++frames; }
};

// The spark reference is a path from the template's root, so in each copy it has to end at that
// copy's own child. The particle system loops and plays on awake, so stepping the world is enough
// to give it particle storage.
constexpr const char* kFlash = R"({"name": "Flash", "tag": "Effect",
    "components": [{"type": "Counter", "speed": 3, "spark": {"ref": "Flash/Spark"}},
                   {"type": "Animation", "clips": [{"name": "Glow", "length": 0.5}]}],
    "children": [{"name": "Spark", "position": [0, 1, 0],
                  "components": [{"type": "ParticleSystem", "looping": true, "playOnAwake": true,
                                  "emissionRate": 600}]}]})";

struct Pool : ::testing::Test {
    TestWorld t;
    TemplateRef flash;
    // Counter is registered before the template text is parsed, because the text names that
    // component type. The template handle is looked up by the name inside the JSON, not by the
    // file name passed to the loader.
    void SetUp() override {
        t->registry().add<Counter>();
        std::string err;
        ASSERT_TRUE(load_template_text(t.world(), kFlash, "Flash.json", err)) << err;
        t.load(R"({"objects": [{"name": "Ground"}]})");
        flash = t->template_ref("Flash");
    }
    // Every copy gets the same position and rotation, so the dumps of two copies can be compared
    // whole.
    ObjectRef copy() { return t->instantiate(flash, {4, 0, 0}, Quat::identity()); }
    // Needs a copy whose first child still carries a ParticleSystem, as neither step is checked.
    static ParticleSystem& sparks(ObjectRef c) {
        return *c->transform().child(0)->get_component<ParticleSystem>();
    }
    /// The copy as a dump shows it, and its runtime state outside the field lists.
    static nlohmann::json state(ObjectRef c) {
        // Only the root and its first child are dumped. Take the snapshot straight after copy():
        // one step later frames and the particle count have moved on, and two copies of different
        // age would not compare equal.
        nlohmann::json j;
        dump_object(*c, j["root"]);
        dump_object(*c->transform().child(0), j["child"]);
        j["frames"] = c->get_component<Counter>()->frames;
        j["particles"] = sparks(c).particles().size();
        return j;
    }
    /// Runs a copy for a while and changes everything a game could change on it.
    void wear(ObjectRef c) {
        // The steps come first so that the copy has particle storage and a frame count well above
        // zero before it is parked. Without them a recycled copy could not be told from a new one.
        t.step(10);
        Counter& k = *c->get_component<Counter>();
        k.speed = 8;
        k.hits = 5;
        c->get_component<Animation>()->add_clip({"Extra", 2, "Loop", {}});
        c->get_component<Animation>()->play("Extra");
        c->set_tag("Untagged");
        ObjectRef child = c->transform().child(0);
        child->set_name("Renamed");
        child->set_active(false);
        child->transform().set_local_position({9, 9, 9});
        // Destruction waits for the end of the frame, so the step after it is what removes the
        // copy and parks its storage. After wear() returns, the caller's handle is empty.
        t->destroy(c);
        t.step();
    }
};
}  // namespace

TEST_F(Pool, ARecycledCopyStartsExactlyAsANewOne) {
    ObjectRef first = copy();
    // Taken before any step, so it holds zero frames and zero particles, the state a recycled copy
    // must return to.
    const nlohmann::json fresh = state(first);
    const uint32_t first_serial = first->serial();
    t.step(3);
    ASSERT_GT(sparks(first).particles().size(), 0u) << "the fixture's sparks emit";
    wear(first);
    EXPECT_FALSE(first) << "the old handle reads as gone";

    ObjectRef again = copy();
    // Capacity is tested and not size, because the particles must be gone while their storage
    // stays. A new copy would show 0 here.
    EXPECT_GT(sparks(again).particles().capacity(), 0u) << "made in the parked copy's storage";
    EXPECT_EQ(state(again), fresh);
    EXPECT_EQ(again->name(), "Flash(Clone)");
    // The serial keeps rising while the scene lives, even though the storage is reused. Anything
    // that orders objects by serial sees the recycled copy as the later one.
    EXPECT_GT(again->serial(), first_serial) << "a new creation number";
    EXPECT_EQ(again->get_component<Counter>()->spark, again->transform().child(0));
    const auto& clips = again->get_component<Animation>()->clips;
    ASSERT_EQ(clips.size(), 1u) << "the clips are the template's, not the worn copy's";
    EXPECT_EQ(clips[0].name, "Glow");
    EXPECT_FALSE(again->get_component<Animation>()->is_playing());
    t.step();
    // The worn copy had counted 3 + 10 = 13 frames before its removal, so a count of 1 shows that
    // the counter was reset and then updated once.
    EXPECT_EQ(again->get_component<Counter>()->frames, 1) << "it runs as any new copy";
    EXPECT_GT(sparks(again).particles().size(), 0u);
}

TEST_F(Pool, CopiesLeftWhenTheSceneUnloadsMakeTheNextScenesCopies) {
    ObjectRef first = copy();
    const nlohmann::json fresh = state(first);
    const uint32_t first_serial = first->serial();
    t.step(3);
    first->get_component<Counter>()->hits = 5;
    // The copy is still alive here. Clearing the scene parks it without a destroy call, and the
    // pool outlives the scene.
    t.world().scene().clear();
    EXPECT_FALSE(first);
    // The same one-object scene is loaded again so that as many objects are created before the
    // copy as the first time. The equal serials below depend on that.
    t.load(R"({"objects": [{"name": "Ground"}]})");
    ObjectRef again = copy();
    EXPECT_GT(sparks(again).particles().capacity(), 0u) << "made in the parked copy's storage";
    EXPECT_EQ(state(again), fresh);
    EXPECT_EQ(again->serial(), first_serial) << "numbered from the clear, as a new copy is";
}

TEST_F(Pool, CopiesParkedAheadStartExactlyAsNewOnes) {
    ObjectRef first = copy();
    const nlohmann::json fresh = state(first);
    t->destroy(first);
    t.step();
    // Throws away the storage that the first copy left behind, so any capacity found later can
    // only come from park_ahead.
    t->scene().drop_pools();
    const size_t objects = t->object_count();
    t->scene().park_ahead(1);
    EXPECT_EQ(t->object_count(), objects) << "parked, not in the scene";
    ObjectRef made = copy();
    EXPECT_GT(sparks(made).particles().capacity(), 0u) << "made in the storage parked ahead";
    EXPECT_EQ(state(made), fresh);
    const auto& clips = made->get_component<Animation>()->clips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].name, "Glow");
    // The single parked copy went to made, so this one is built from nothing and has no particle
    // storage yet.
    ObjectRef second = copy();
    EXPECT_EQ(sparks(second).particles().capacity(), 0u) << "one copy was parked ahead";
    t.step(3);
    EXPECT_GT(sparks(made).particles().size(), 0u) << "it runs as any new copy";
    EXPECT_EQ(state(made)["frames"], 3);
}

TEST_F(Pool, ParkedCopiesAreNotInTheScene) {
    const size_t objects = t->object_count();
    const size_t counters = t->components_of_type("Counter").size();
    ObjectRef c = copy();
    // One copy adds two objects, the root and its Spark child.
    ASSERT_EQ(t->object_count(), objects + 2);
    wear(c);
    EXPECT_EQ(t->object_count(), objects);
    EXPECT_EQ(t->components_of_type("Counter").size(), counters);
    EXPECT_FALSE(t.find("Flash(Clone)"));
    EXPECT_FALSE(t.find("Renamed"));
    // The template carries this tag too, so an empty answer covers it as well as the parked copy.
    EXPECT_FALSE(t->find_with_tag("Effect"));
    nlohmann::json scene;
    dump_scene(t->scene(), scene);
    EXPECT_EQ(scene.dump().find("Flash"), std::string::npos) << scene.dump();
}

TEST_F(Pool, OnlyCopiesOfTheTemplatesShapeAreRecycled) {
    // Each change is applied to a live copy that has run three steps, and recycled says whether
    // the next copy may be made in that copy's storage.
    struct Case {
        const char* what;
        std::function<void(Pool&, ObjectRef)> change;
        bool recycled;
    };
    const Case cases[] = {
        {"unchanged", [](Pool&, ObjectRef) {}, true},
        {"a copy of the copy, removed with it",
         [](Pool& p, ObjectRef c) { p.t->destroy(p.t->instantiate(c)); }, true},
        {"a child added", [](Pool& p, ObjectRef c) { p.t->create_object("Extra", c); }, false},
        {"a component added", [](Pool&, ObjectRef c) { c->add_component<Counter>(); }, false},
        {"its child removed on its own",
         [](Pool& p, ObjectRef c) {
             // The step lets the child go in an earlier frame than its root. Destroyed in the same
             // frame, the two would leave together as a whole copy.
             p.t->destroy(c->transform().child(0));
             p.t.step();
         },
         false},
        {"the template changed after",
         [](Pool& p, ObjectRef) {
             // Adds an object to the template itself, so the copy made before it no longer has the
             // template's shape. Nothing undoes this, and a case placed after it would copy the
             // changed template.
             p.t->create_object("Late", ObjectRef(&p.t->scene(), p.flash.proto));
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The order matters: clearing the scene parks the copies still in it, so the pools are
        // dropped afterwards to start each case with none.
        t.world().scene().clear();
        t.world().scene().drop_pools();
        t.load(R"({"objects": [{"name": "Ground"}]})");
        ObjectRef c = copy();
        t.step(3);
        k.change(*this, c);
        if (c) t->destroy(c);
        t.step();
        ObjectRef next = copy();
        EXPECT_EQ(sparks(next).particles().capacity() > 0, k.recycled);
        EXPECT_EQ(next->name(), "Flash(Clone)");
        EXPECT_EQ(next->transform().child(0)->name(), "Spark");
        // Counter and Animation. A wrongly reused copy from the added-component case would show
        // three.
        EXPECT_EQ(next->components().size(), 2u);
        t->destroy(next);
        t.step();
    }
}
