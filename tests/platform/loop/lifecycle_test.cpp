// The frame order and behaviour lifecycle, walked with a probe that records every callback.
#include <gtest/gtest.h>

#include "platform/loop/world.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

// Points at the running fixture's list between SetUp and TearDown and is null otherwise. The
// fixture's world is destroyed after TearDown, so a Probe callback made at that point finds null
// and records nothing.
std::vector<std::string>* g_events = nullptr;  // test-local recorder

class Probe : public Component {
    DG_COMPONENT(Probe, "Probe")
public:
    std::string label = "p";
    void fields(FieldVisitor& v) override { DG_FIELD(v, label); }
    // Delayed calls name their method by a string, and this table is where the name is looked up.
    // It is static, so the returned pointer stays valid for all instances.
    const MethodTable* methods() const override {
        static const MethodTable t{DG_METHOD(Probe, Ping), DG_METHOD(Probe, Tick)};
        return &t;
    }
    void rec(const std::string& what) {
        if (g_events) g_events->push_back(label + "." + what);
    }
    void awake() override { rec("awake"); }
    void on_enable() override { rec("enable"); }
    void on_disable() override { rec("disable"); }
    void start() override { rec("start"); }
    void update() override { rec("update"); }
    void late_update() override { rec("late"); }
    void on_destroy() override { rec("destroy"); }
    // Writes the game time in whole milliseconds. Adding 0.5 before the cast rounds instead of
    // truncating: 31/60 s is 516.67 ms and becomes 517.
    void Ping() { rec("Ping@" + std::to_string(int(world().time() * 1000 + 0.5f))); }
    void Tick() { rec("Tick"); }
};

/// Switches its target on in its first update.
class Activator : public Component {
    DG_COMPONENT(Activator, "Activator")
public:
    ObjectRef target;
    void fields(FieldVisitor& v) override { DG_FIELD(v, target); }
    void update() override {
        // The check on active_self makes the switch happen once; later updates find the target on
        // and record nothing.
        if (target && !target->active_self()) {
            if (g_events) g_events->push_back("activate");
            target->set_active(true);
        }
    }
};

/// Records its calls with the frame number; Ping asks for a Tick with no delay.
class Chain : public Component {
    DG_COMPONENT(Chain, "Chain")
public:
    // The frame number shows in which frame a call ran, which the order of the entries alone would
    // not tell.
    void at(const char* what) {
        g_events->push_back(what + std::to_string(world().frame_count()));
    }
    void Ping() {
        at("Ping@");
        invoke("Tick", 0);  // asked for in the call phase: runs in the next frame
    }
    void Tick() { at("Tick@"); }
    const MethodTable* methods() const override {
        static const MethodTable t{DG_METHOD(Chain, Ping), DG_METHOD(Chain, Tick)};
        return &t;
    }
};

/// No per-frame steps at all.
class Quiet : public Component {
    DG_COMPONENT(Quiet, "Quiet")
};

/// A subclass under the same content name that has them.
class Loud : public Quiet {
public:
    // With no DG_COMPONENT of its own, the class keeps the content name Quiet, so a lookup by that
    // name cannot tell the two apart. The counters show whether the frame walks still reach it.
    int updates = 0, lates = 0;
    void update() override { ++updates; }
    void late_update() override { ++lates; }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events = &events;
        // Scene text names its components by string, so types used there must be registered before
        // load. Chain, Asker and Early are only added through add_component and need no entry.
        t.world().registry().add<Probe>();
        t.world().registry().add<Activator>();
    }
    void TearDown() override { g_events = nullptr; }
    // Returns what was recorded since the last call and leaves the list empty. The vector object
    // itself stays in place, so g_events remains valid.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
    TestWorld t;
};

using V = std::vector<std::string>;

TEST_F(LifecycleTest, SceneLoadThenFirstFrame) {
    t.load(R"({"objects": [
      {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
      {"name": "B", "components": [{"type": "Probe", "label": "b", "enabled": false}]},
      {"name": "C", "active": false, "components": [{"type": "Probe", "label": "c"}]}
    ]})");
    // Waking and enabling happen inside load, before any frame has run; start waits for the first
    // step. Object C wakes nothing because it is inactive.
    EXPECT_EQ(take(), (V{"a.awake", "a.enable", "b.awake"}))
        << "disabled behaviours wake, inactive objects do not";
    t.step();
    EXPECT_EQ(take(), (V{"a.start", "a.update", "a.late"}));
    t.step();
    EXPECT_EQ(take(), (V{"a.update", "a.late"}));
}

TEST_F(LifecycleTest, DisabledAtLoadStartsWhenFirstEnabled) {
    t.load(R"({"objects": [{"name": "B", "components": [{"type": "Probe", "label": "b", "enabled": false}]}]})");
    t.step(3);
    take();
    auto* p = t.find("B")->get_component<Probe>();
    p->set_enabled(true);
    // on_enable runs inside set_enabled itself, while start is left to the next frame even though
    // three frames have already passed.
    EXPECT_EQ(take(), (V{"b.enable"}));
    t.step();
    EXPECT_EQ(take(), (V{"b.start", "b.update", "b.late"}));
    p->set_enabled(false);
    p->set_enabled(true);
    t.step();
    EXPECT_EQ(take(), (V{"b.disable", "b.enable", "b.update", "b.late"})) << "start runs once";
}

TEST_F(LifecycleTest, ObjectActivatedMidFrameWakesAtOnceAndStartsNextFrame) {
    t.load(R"({"objects": [
      {"name": "S", "components": [{"type": "Activator", "target": {"ref": "C"}}]},
      {"name": "C", "active": false, "children": [
        {"name": "D", "components": [{"type": "Probe", "label": "d"}]}]}]})");
    t.step();
    // The target is switched on during the update walk, yet D gets neither update nor late_update
    // in that frame. No per-frame step may reach a behaviour before its start, and starts for this
    // frame are already over.
    EXPECT_EQ(take(), (V{"activate", "d.awake", "d.enable"}));
    t.step();
    EXPECT_EQ(take(), (V{"d.start", "d.update", "d.late"}));
    ObjectRef c = t.find("C");
    c->set_active(false);
    EXPECT_EQ(take(), (V{"d.disable"}));
    c->set_active(true);
    EXPECT_EQ(take(), (V{"d.enable"})) << "awake runs once";
}

TEST_F(LifecycleTest, DestructionRunsDisableAndDestroyAtEndOfFrame) {
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    t.step();
    take();
    t->destroy(t.find("A"));
    // destroy only marks the object. It still gets the whole next frame, and disable and destroy
    // follow after the late updates, so code running in that frame does not lose the object
    // halfway through.
    EXPECT_TRUE(take().empty());
    t.step();
    EXPECT_EQ(take(), (V{"a.update", "a.late", "a.disable", "a.destroy"}));
}

TEST_F(LifecycleTest, DelayedCallsCountScaledTimeAndOutliveDisabling) {
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    t.step();
    take();
    auto* p = t.find("A")->get_component<Probe>();
    // The clock stands at 1/60 s after one frame, so the call is due at 31/60 s. The 20 frames
    // below bring the clock to 21/60, the 120 stopped frames add nothing, and the tenth of the
    // last 15 reaches the due time.
    p->invoke("Ping", 0.5f);
    p->set_enabled(false);
    take();
    t.step(20);  // 0.333 s
    t->set_time_scale(0);
    t.step(120);
    EXPECT_TRUE(take().empty()) << "stopped time holds the call";
    t->set_time_scale(1);
    t.step(15);
    auto ev = take();
    ASSERT_EQ(ev.size(), 1u) << "runs while disabled";
    EXPECT_EQ(ev[0], "a.Ping@517");  // first frame at or after 0.5 s of game time
}

TEST_F(LifecycleTest, RepeatingCallsUntilCancelledOrDestroyed) {
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    t.step();
    auto* p = t.find("A")->get_component<Probe>();
    p->invoke_repeating("Tick", 0, 0.1f);
    take();
    // A first delay of 0 means the next frame, not a call from within invoke_repeating.
    t.step(1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.Tick"), 1);
    t.step(59);  // one second after scheduling: calls at 0, 0.1, ..., 1.0
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.Tick"), 11);
    EXPECT_TRUE(p->is_invoking("Tick"));
    p->cancel_invoke("Tick");
    take();
    t.step(30);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.Tick"), 0);
    // Schedules again after the cancel so that the object has a live repeating call when it is
    // destroyed; otherwise the empty queue below would prove nothing.
    p->invoke_repeating("Tick", 0.1f, 0.1f);
    t->destroy(t.find("A"));
    t.step(30);
    EXPECT_EQ(t->pending_invoke_count(), 0u) << "calls end with their object";
}

TEST_F(LifecycleTest, CallsRunInDueOrderAndNewOnesWaitForTheNextFrame) {
    t.load(R"({"objects": [{"name": "A"}]})");
    auto* c = t.find("A")->add_component<Chain>();
    t.step();  // frame 1, clock 1/60
    // Both delays count from 1/60 s. Ping is due at 7/60 and runs in frame 7, where its request
    // for a Tick without delay lands in frame 8. This first Tick is due at 13/60 and runs in frame
    // 13.
    c->invoke("Tick", 0.2f);
    c->invoke("Ping", 0.1f);  // asked for later, due earlier
    take();
    t.step(20);
    EXPECT_EQ(take(), (V{"Ping@7", "Tick@8", "Tick@13"}));
}

TEST_F(LifecycleTest, CallsAskedForEveryFrameWhileTimeStandsStillStayOneEntry) {
    // A behaviour asking for the same call in every frame while the clock stands still
    // holds one queue entry; each request still runs once when time moves again.
    class Asker : public Probe {
    public:
        void update() override { invoke("Tick", 0.5f); }
    };
    t.load(R"({"objects": [{"name": "A"}]})");
    t.find("A")->add_component<Asker>();
    t.step();
    t->set_time_scale(0);
    t.step(1);
    // Taken after one stopped frame, so an entry for the frozen due time already exists and
    // further requests for the same time have one to join.
    const size_t before = t->pending_invoke_count();
    t.step(60 * 60 * 3);  // three minutes on a stopped clock
    EXPECT_EQ(t->pending_invoke_count(), before);
    take();
    t->set_time_scale(1);
    t.step(29);
    EXPECT_EQ(std::count(events.begin(), events.end(), "p.Tick"), 0);
    t.step(1);  // 0.5 s after the clock moved again
    // The bound is a minimum because the frame before the stop and the first stopped frame also
    // asked for a Tick that is due by now.
    EXPECT_GE(std::count(events.begin(), events.end(), "p.Tick"), 60 * 60 * 3);
}

TEST_F(LifecycleTest, UnknownMethodIsLoggedNotScheduled) {
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})");
    // The name is checked when the call is asked for, so a misspelt one leaves a log entry at once
    // instead of failing when it falls due.
    t.find("A")->get_component<Probe>()->invoke("Nope", 0);
    EXPECT_EQ(t->pending_invoke_count(), 0u);
    EXPECT_FALSE(t.log().empty());
}

TEST_F(LifecycleTest, AnIdleTypeLeavesTheWalksButASubclassOfTheSameNameKeepsItsSteps) {
    // Quiet has no per-frame steps; once a Quiet has shown that, no Quiet is walked again,
    // while Loud, a subclass under the same content name, and copies made later still are.
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    t.find("A")->add_component<Quiet>();
    // Gives the walks a chance to learn that Quiet has no steps before Loud appears. Had that
    // result been stored under the content name, Loud would be skipped as well.
    t.step(2);
    ObjectRef b = t->create_object("B");
    auto* loud = b->add_component<Loud>();
    b->add_component<Quiet>();
    t.step(3);
    EXPECT_EQ(loud->updates, 3);
    EXPECT_EQ(loud->lates, 3);
    t->registry().add<Quiet>();
    ObjectRef copy = t->instantiate(t.find("A"), {}, Quat::identity());
    ASSERT_NE(copy->get_component<Quiet>(), nullptr);
    // The copy woke under the label a, taken from its source. It is renamed before its first
    // frame, and the take below drops those early entries.
    copy->get_component<Probe>()->label = "copy";
    take();
    t.step(2);
    EXPECT_EQ(loud->updates, 5);
    // copy.start stands before a.update: pending starts run before the first update of the frame.
    // Likewise all updates finish before the first late_update.
    EXPECT_EQ(take(), (V{"copy.start", "a.update", "copy.update", "a.late", "copy.late",
                         "a.update", "copy.update", "a.late", "copy.late"}));
}

TEST_F(LifecycleTest, UpdateOrderRunsLowerPrioritiesFirst) {
    class Early : public Probe {
    public:
        int update_order() const override { return -10; }
    };
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    // Added after the scene's Probe, so without its priority of -10 it would come second. The
    // first step is discarded to leave out the start entries.
    auto* e = t.find("A")->add_component<Early>();
    e->label = "early";
    t.step();
    take();
    t.step();
    EXPECT_EQ(take(), (V{"early.update", "a.update", "early.late", "a.late"}));
}
}  // namespace

namespace {
struct Radar : System {
    const char* name() const override { return "radar"; }
};
struct Sonar : System {
    const char* name() const override { return "sonar"; }
};
struct LongRangeRadar : Radar {};
}  // namespace

TEST(Systems, FoundByTypeAndAnAnswerOfNoneDoesNotOutliveTheSystemsArrival) {
    World w;
    // Asking before the system exists matters: the answer of none may be remembered, and adding a
    // system later has to make it invalid.
    EXPECT_EQ(w.system<Radar>(), nullptr);
    Sonar* sonar = w.add_system(std::make_unique<Sonar>());
    EXPECT_EQ(w.system<Radar>(), nullptr);
    LongRangeRadar* radar = w.add_system(std::make_unique<LongRangeRadar>());
    EXPECT_EQ(w.system<Radar>(), radar) << "a system is found by a base type too";
    // The same question is repeated so that a remembered answer is checked as well as a freshly
    // searched one.
    EXPECT_EQ(w.system<Radar>(), radar);
    EXPECT_EQ(w.system<Sonar>(), sonar);
    EXPECT_EQ(w.system<LongRangeRadar>(), radar);
}

namespace {
/// Nothing derives from it: found through the scene's list of its type.
class Beacon final : public Component {
    DG_COMPONENT(Beacon, "Beacon")
};
/// The same, open to subclasses: found by walking the scene.
class OpenBeacon : public Component {
    DG_COMPONENT(OpenBeacon, "OpenBeacon")
};
}  // namespace

TEST(FindComponent, TheFirstActiveInSceneOrderAsTheWalkFindsIt) {
    TestWorld t;
    t->registry().add<Beacon>();
    t->registry().add<OpenBeacon>();
    const char* both = R"([{"type": "Beacon"}, {"type": "OpenBeacon"}])";
    t.load(std::string(R"({"objects": [
      {"name": "A", "active": false},
      {"name": "B", "children": [{"name": "B1", "components": )") + both + R"(}]},
      {"name": "C", "components": )" + both + R"(}]})");
    // Templates hold both components but lie outside the live scene. With nothing else active, the
    // last check must still find none.
    ObjectRef tpl = t->create_template_root("Kept");
    tpl->add_component<Beacon>();
    tpl->add_component<OpenBeacon>();
    // Each object with one carries both, so the list's answer must be the walk's.
    auto found = [&]() -> std::string {
        Beacon* b = t->find_component<Beacon>();
        OpenBeacon* open = t->find_component<OpenBeacon>();
        // Compares the owning objects of the two lookups, so each call of found checks that the
        // list and the walk agree before the name is tested.
        EXPECT_EQ(b ? &b->object() : nullptr, open ? &open->object() : nullptr);
        return b ? b->object().name() : "none";
    };
    EXPECT_EQ(found(), "B1") << "B1 comes before C";
    t.find("B")->set_active(false);
    EXPECT_EQ(found(), "C") << "B1 is off through its parent";
    ObjectRef copy = t->instantiate(t.find("C"));
    t->destroy(t.find("C"));
    // Destruction waits for the end of a frame, so without this step C would still be found ahead
    // of its copy.
    t.step();
    EXPECT_EQ(found(), "C(Clone)");
    // Made last, but moved under the first object of the scene.
    copy->transform().set_parent(t.path("A"));
    t.path("A")->set_active(true);
    t.path("B")->set_active(true);
    EXPECT_EQ(found(), "C(Clone)") << "A's child comes before B's";
    t.path("A")->set_active(false);
    // Switching A off hides the copy through its parent, so the search moves on to B's child.
    EXPECT_EQ(found(), "B1");
    t.path("B")->set_active(false);
    EXPECT_EQ(found(), "none") << "the template's never counts";
}
