// The render thread's hand-over, without GL: hooks that record what they are given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/render/render_thread.h"

namespace dg {
namespace {

/// What the hooks saw, in order, with the thread each ran on.
struct Seen {
    std::mutex m;
    std::vector<std::string> events;
    // The ids are written outside the lock, so a test compares them only after the RenderThread's
    // scope has closed.
    std::thread::id start_thread, draw_thread, stop_thread;
    void add(std::string e) {
        std::lock_guard<std::mutex> lock(m);
        events.push_back(std::move(e));
    }
};

// The hooks hold seen by reference, so a test declares its Seen before the RenderThread and reads
// it after. The start hook keeps its own copy of start_error and returns that.
RenderThread::Hooks recording(Seen& seen, std::string start_error = "") {
    RenderThread::Hooks h;
    h.start = [&seen, start_error] {
        seen.start_thread = std::this_thread::get_id();
        seen.add("start");
        return start_error;
    };
    h.draw = [&seen](const RenderFrame& f, uint32_t settings) {
        seen.draw_thread = std::this_thread::get_id();
        // Width and settings together identify a hand-over: width 1 with settings 7 is logged as
        // "draw 1 7".
        seen.add("draw " + std::to_string(f.width) + " " + std::to_string(settings));
    };
    h.stop = [&seen] {
        seen.stop_thread = std::this_thread::get_id();
        seen.add("stop");
    };
    return h;
}

TEST(RenderThreadTest, FramesAreDrawnInOrderOnTheThreadAndTheCallerGetsTheOlderFrameBack) {
    Seen seen;
    {
        RenderThread rt(recording(seen));
        std::string error;
        ASSERT_TRUE(rt.ready(error)) << error;
        RenderFrame frame;
        frame.width = 1;
        // Forty entries give the list a capacity that marks this frame when it comes back.
        frame.meshes.resize(40);
        // Three frames go round, the caller's and the thread's two. The first two hand-overs
        // therefore return default frames, and the third returns the one that left with width 1.
        rt.hand_over(frame, 7);
        EXPECT_EQ(frame.width, 1280) << "the thread's own frame came back (a default one)";
        EXPECT_TRUE(frame.meshes.empty());
        frame.width = 2;
        rt.hand_over(frame, 8);
        EXPECT_EQ(frame.width, 1280) << "the thread's other own frame: the first may still be drawn";
        frame.width = 3;
        rt.hand_over(frame, 9);
        EXPECT_EQ(frame.width, 1) << "the first frame came back, drawn";
        EXPECT_EQ(frame.meshes.capacity(), 40u) << "with its lists' room kept";
        bool ran = false;
        // ran is a plain bool read on the next line, so run() must return only once the call has
        // finished.
        rt.run([&] { ran = true; });  // after the frames handed over
        EXPECT_TRUE(ran);
        seen.add("run");
    }
    EXPECT_EQ(seen.events, (std::vector<std::string>{"start", "draw 1 7", "draw 2 8", "draw 3 9",
                                                     "run", "stop"}));
    EXPECT_NE(seen.draw_thread, std::this_thread::get_id());
    EXPECT_EQ(seen.start_thread, seen.draw_thread);
    EXPECT_EQ(seen.stop_thread, seen.draw_thread);
}

TEST(RenderThreadTest, AtMostOneFrameIsInFlight) {
    // While this is false the draw hook loops, which keeps the first frame in flight for as long
    // as the test needs.
    std::atomic<bool> release{false};
    std::atomic<int> drawn{0};
    RenderThread::Hooks h;
    h.draw = [&](const RenderFrame&, uint32_t) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++drawn;
    };
    RenderThread rt(std::move(h));
    RenderFrame frame;
    rt.hand_over(frame);  // returns at once: nothing was in flight
    std::atomic<bool> second_returned{false};
    // The second hand-over blocks, so it needs its own thread: this one must stay free to set
    // release. The frame belongs to that thread until the join.
    std::thread caller([&] {
        rt.hand_over(frame);
        second_returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_returned) << "the second frame waits while the first is drawn";
    EXPECT_EQ(drawn, 0);
    release = true;
    caller.join();
    EXPECT_TRUE(second_returned);
    // The second hand-over returning shows only that the first frame is done; without this wait
    // drawn could still be 1.
    rt.wait();
    EXPECT_EQ(drawn, 2);
}

TEST(RenderThreadTest, AStartErrorComesBackAsAValueAndLaterCallsStillRun) {
    Seen seen;
    {
        RenderThread rt(recording(seen, "cannot create a context: none here"));
        std::string error;
        EXPECT_FALSE(rt.ready(error));
        EXPECT_EQ(error, "cannot create a context: none here");
        int calls = 0;
        rt.run([&] { ++calls; });
        EXPECT_EQ(calls, 1);
        RenderFrame frame;
        frame.width = 5;
        // With no settings argument the hook receives 0, hence "draw 5 0" below.
        rt.hand_over(frame);
    }  // the frame handed over is still given to draw before the thread stops
    EXPECT_EQ(seen.events, (std::vector<std::string>{"start", "draw 5 0", "stop"}));
}

TEST(RenderThreadTest, SpareTimeWorkRunsBeforeAndAfterFramesButNeverBetweenTwoCalls) {
    Seen seen;
    std::atomic<int> idles{0};
    std::atomic<bool> more{true};
    RenderThread::Hooks h = recording(seen);
    // The return value asks for another turn: true keeps the spare-time calls coming, false ends
    // them.
    h.idle = [&] {
        seen.add("idle");
        ++idles;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return more.load();
    };
    // Polls up to 2000 times, 1 ms apart, and stops at the first new idle call, so a hook that
    // never runs fails the test and doesn't hang it.
    auto idles_grow = [&] {
        const int before = idles;
        for (int i = 0; i < 2000 && idles == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return idles > before;
    };
    {
        RenderThread rt(std::move(h));
        std::string error;
        ASSERT_TRUE(rt.ready(error));
        EXPECT_TRUE(idles_grow()) << "before the first frame";
        rt.run([&] { seen.add("call 1"); });
        rt.run([&] { seen.add("call 2"); });
        // A pause with no frame due, in which a wrongly timed idle call would land between "call
        // 2" and the draw and be caught below.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RenderFrame frame;
        frame.width = 4;
        rt.hand_over(frame);
        EXPECT_TRUE(idles_grow()) << "after a frame";
        more = false;  // the work is done: no more after the next frame either
        // An idle call that already read true may be followed by one more, so the count is taken
        // after things settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int done = idles;
        rt.hand_over(frame);
        rt.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(idles, done);
    }
    for (size_t i = 0; i < seen.events.size(); ++i) {
        if (seen.events[i] == "call 1") {
            ASSERT_LT(i + 1, seen.events.size());
            EXPECT_EQ(seen.events[i + 1], "call 2") << "nothing runs between two calls";
            if (i + 2 < seen.events.size()) EXPECT_EQ(seen.events[i + 2], "draw 4 0") << "nor after them";
        }
    }
    EXPECT_EQ(seen.events.front(), "start");
    EXPECT_EQ(seen.events.back(), "stop");
}

}  // namespace
}  // namespace dg
