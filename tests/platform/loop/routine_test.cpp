/*
 * Checks in which frame a coroutine resumes, using a component that logs the frame number around
 * its two waits. The tests step a World by hand, then compare that log and the number of live
 * routines.
 */
#include <gtest/gtest.h>

#include "platform/loop/world.h"
#include "support/test_world.h"

using namespace dg;

namespace {
class Waiter : public Component {
    DG_COMPONENT(Waiter, "Waiter")
public:
    std::vector<uint64_t> frames;
    float wait = 0;
    Routine run() {
        frames.push_back(world().frame_count());
        co_await wait_seconds(wait);
        frames.push_back(world().frame_count());
        co_await next_frame();
        frames.push_back(world().frame_count());
    }
    const MethodTable* methods() const override {
        static const MethodTable t{DG_METHOD(Waiter, run)};
        return &t;
    }
};
}  // namespace

TEST(Routine, ZeroWaitEndsInTheNextFrame) {
    World w;
    ObjectRef o = w.create_object("o");
    auto* c = o->add_component<Waiter>();
    w.step(1.0f / 60);  // frame 1
    // Starting by name relies on the table from methods(); the next test passes the coroutine
    // itself.
    c->start_routine("run");
    EXPECT_EQ(c->frames, (std::vector<uint64_t>{1})) << "runs at once up to its first wait";
    w.step(1.0f / 60);
    w.step(1.0f / 60);
    EXPECT_EQ(c->frames, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(w.routine_count(), 0u);
}

TEST(Routine, WaitCountsScaledTimeAndEndsWithItsObject) {
    World w;
    ObjectRef o = w.create_object("o");
    auto* c = o->add_component<Waiter>();
    c->wait = 0.5f;
    c->start_routine(c->run());
    w.set_time_scale(0);
    for (int i = 0; i < 100; ++i) w.step(1.0f / 60);
    EXPECT_EQ(c->frames.size(), 1u);
    w.set_time_scale(1);
    // 29 frames of 1/60 s make 0.483 s, so the wait must still hold.
    for (int i = 0; i < 29; ++i) w.step(1.0f / 60);
    EXPECT_EQ(c->frames.size(), 1u);
    w.step(1.0f / 60);  // 0.5 s of game time
    EXPECT_EQ(c->frames.size(), 2u);
    c->start_routine(c->run());
    // One routine is parked at next_frame, the new one at its 0.5 s wait.
    EXPECT_EQ(w.routine_count(), 2u);
    w.destroy(o);
    w.step(1.0f / 60);
    EXPECT_EQ(w.routine_count(), 0u);
}
