// Generated resources made ahead on worker threads (content/make_ahead.h, Resources::make_ahead).
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/content/make_ahead.h"
#include "platform/content/resources.h"

namespace dg {
namespace {

// The width doubles as the identity of a result, so a job that makes picture(i) can be recognised
// later through width_of. The pixel data matches the size, four bytes per pixel in a single row:
// picture(3) holds 12 bytes of value 3.
Texture picture(int width) {
    Texture t;
    t.width = width;
    t.height = 1;
    t.rgba.assign(size_t(width) * 4, uint8_t(width));
    return t;
}

// Folds an empty answer into -1, a width no picture here has, so one comparison checks both
// whether a result came and which one.
int width_of(const std::optional<MakeAhead::Result>& r) {
    return r ? std::get<Texture>(*r).width : -1;
}

TEST(MakeAhead, EveryJobIsHandedOverOnceWhoeverMakesIt) {
    // Started or not, with more jobs than workers: each result reaches its key once.
    for (int threads : {0, 1, 3}) {
        // Declared before ahead, and so destroyed after it: the jobs hold a reference to this
        // counter.
        std::atomic<int> runs{0};
        MakeAhead ahead;
        // Each job copies i, because it may run after the loop has moved on. The counter is shared
        // by reference and is atomic, since several workers can raise it at once.
        for (int i = 1; i <= 8; ++i)
            ahead.add("p" + std::to_string(i), [i, &runs] {
                ++runs;
                return MakeAhead::Result(picture(i));
            });
        ahead.start(threads);
        for (int i = 8; i >= 1; --i) EXPECT_EQ(width_of(ahead.take("p" + std::to_string(i))), i);
        EXPECT_EQ(width_of(ahead.take("p1")), -1) << "taken already";
        EXPECT_EQ(width_of(ahead.take("unknown")), -1);
        // Eight runs for eight jobs: no job was made both by a worker and by take, and asking for
        // p1 again did not run it again.
        EXPECT_EQ(runs.load(), 8) << threads << " workers";
    }
}

TEST(MakeAhead, AJobNoWorkerStartedRunsOnTheAskingThread) {
    MakeAhead ahead;
    // Starts as the id of no thread, so the comparison below cannot pass unless the job ran.
    std::thread::id ran_on;
    ahead.add("p", [&] {
        ran_on = std::this_thread::get_id();
        return MakeAhead::Result(picture(2));
    });
    EXPECT_EQ(width_of(ahead.take("p")), 2);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MakeAhead, AForgottenOrReplacedJobIsNotHandedOver) {
    MakeAhead ahead;
    ahead.add("gone", [] { return MakeAhead::Result(picture(1)); });
    ahead.add("twice", [] { return MakeAhead::Result(picture(1)); });
    ahead.add("twice", [] { return MakeAhead::Result(picture(2)); });
    ahead.forget("gone");
    ahead.start(2);
    EXPECT_EQ(width_of(ahead.take("gone")), -1);
    EXPECT_EQ(width_of(ahead.take("twice")), 2);
}

TEST(MakeAhead, AJobThatThrowsOnAWorkerIsRunAgainWhereItIsAsked) {
    // Failing on the worker only: the second run, on the asking thread, gives the result.
    std::atomic<int> runs{0};
    MakeAhead ahead;
    ahead.add("once", [&] {
        // The old value is compared, so only the first run sees 0 and throws.
        if (runs++ == 0) throw std::runtime_error("first run fails");
        return MakeAhead::Result(picture(3));
    });
    // The loop that follows waits until the worker has begun the first run. Otherwise take could
    // reach the job first, and the exception would come out of it here.
    ahead.start(1);
    while (runs.load() == 0) std::this_thread::yield();
    EXPECT_EQ(width_of(ahead.take("once")), 3);
    // Failing every time: the exception reaches the caller, as without the workers.
    MakeAhead always;
    // The return type is spelled out because a body that only throws would be deduced as void.
    always.add("bad", []() -> MakeAhead::Result { throw std::runtime_error("no"); });
    always.start(1);
    EXPECT_THROW(always.take("bad"), std::runtime_error);
}

TEST(MakeAhead, TheEndWaitsOnlyForJobsRunning) {
    // Nobody takes anything: the destructor returns without making every job.
    std::atomic<int> runs{0};
    {
        MakeAhead ahead;
        for (int i = 0; i < 1000; ++i)
            ahead.add(std::to_string(i), [&] {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return MakeAhead::Result(picture(1));
            });
        ahead.start(1);
        while (runs.load() == 0) std::this_thread::yield();
    }
    // One worker sleeping at least 1 ms per job needs a second or more for all 1000, so a
    // destructor that stops early stays well below the limit.
    EXPECT_LT(runs.load(), 1000);
}

TEST(ResourcesAhead, PureMakersAreMadeOnceAndPlainOnesAtFirstUseOnTheAskingThread) {
    std::atomic<int> pure_runs{0}, plain_runs{0};
    std::thread::id plain_thread;
    Resources r;
    r.set_content_dir("no-such-content-folder");
    r.add_texture_maker("pure", [&] { ++pure_runs; return picture(4); }, MakerKind::Pure);
    r.add_texture_maker("plain", [&] {
        ++plain_runs;
        plain_thread = std::this_thread::get_id();
        return picture(5);
    });
    r.add_sound_maker("clip", [] {
        SoundClip c;
        c.samples.assign(10, 0.5f);
        c.caption = "words";
        return c;
    }, MakerKind::Pure);
    r.add_texture_maker("replaced", [] { return picture(6); }, MakerKind::Pure);
    r.make_ahead(2);
    // The worker may already have made the width 6 picture by now. Registering the name again must
    // discard it, so 7 is expected below.
    r.add_texture_maker("replaced", [] { return picture(7); });  // registered after the start

    // The second round asks again for what the first one got: six lookups of pure and two of
    // plain, yet one run of each maker.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(r.texture("pure"), nullptr);
        EXPECT_EQ(r.texture("pure")->width, 4);
        EXPECT_EQ(r.texture("pure")->name, "pure");
        EXPECT_EQ(r.texture("plain")->width, 5);
    }
    EXPECT_EQ(pure_runs.load(), 1);
    EXPECT_EQ(plain_runs.load(), 1);
    EXPECT_EQ(plain_thread, std::this_thread::get_id());
    EXPECT_EQ(r.texture("replaced")->width, 7);
    const SoundClip* clip = r.sound("clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples.size(), 10u);
    EXPECT_EQ(clip->caption, "words");
    EXPECT_EQ(clip->name, "clip");
    EXPECT_EQ(r.texture("unknown"), nullptr);
}

}  // namespace
}  // namespace dg
