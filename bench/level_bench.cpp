// Whole levels: loading the level scene, and one headless frame of each level at its busiest
// (the autopilot playing, the camp full, the helicopter sortie under way where the level has
// one). This is what a soak run or a headless test pays per frame: the frame as the runner
// makes it, the behaviours that ride along into every scene (game/setup.h) included.
//
// Counters: `allocs_per_frame`, heap allocations (operator new) made by the frame itself,
// without the autopilot that plays it, per steady frame; the target is 0 once a level is
// running. The steady frames are every frame from 40 s in to the level's end (the win's
// frames up to the one that stops time included), except the one frame that writes the
// level's result to the player's store (progress, stars, statistics, achievements: new keys
// and a file write in the real game). That frame's allocations are `allocs_saving_frame`
// (per level played through); `saving_frames` counts them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "core/CombatLog.h"
#include "core/MatchState.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/loop/world.h"

using namespace dg;

// Every allocation of this program goes through here and is counted (malloc and free
// underneath, so GCC's check that new pairs with delete does not apply).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static uint64_t g_allocations = 0;
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
bool make_world(World& w, std::string& err) {
    WorldOptions o;
    o.content_dir = DG_SOAK_CONTENT_DIR;
    o.seed = 99;
    return setup_world(w, o, err);
}
}  // namespace

static void BM_LoadLevelScene(benchmark::State& state) {
    World w;
    std::string err;
    if (!make_world(w, err)) return state.SkipWithError(err.c_str());
    match(w).Levelselected = 4;
    for (auto _ : state)
        if (!w.load_scene_now(2, err)) return state.SkipWithError(err.c_str());
}
BENCHMARK(BM_LoadLevelScene)->Unit(benchmark::kMillisecond);

static void BM_LevelFrameAtItsBusiest(benchmark::State& state) {
    World w;
    std::string err;
    if (!make_world(w, err)) return state.SkipWithError(err.c_str());
    match(w).Levelselected = int(state.range(0));
    if (!w.load_scene_now(2, err)) return state.SkipWithError(err.c_str());
    Autopilot pilot;
    uint64_t frame_allocations = 0, frames = 0, saving_allocations = 0, saving_frames = 0;
    auto frame = [&] {
        w.begin_input_frame();
        pilot.feed(w, w.input());
        const bool had_result = combat_log(w).result.has_value();
        uint64_t before = g_allocations;
        keep_ride_alongs(w, false);
        w.step(1.0f / 60);
        const uint64_t made = g_allocations - before;
        if (!had_result && combat_log(w).result) {
            saving_allocations += made;
            ++saving_frames;
        } else {
            frame_allocations += made;
            ++frames;
        }
    };
    // 40 s in: the intro is over, the camp is full and the sortie drops its troops.
    for (int i = 0; i < 60 * 40; ++i) frame();
    frame_allocations = frames = saving_allocations = saving_frames = 0;
    for (auto _ : state) {
        frame();
        if (w.time_scale() == 0) {  // the level ended: start it again, off the clock
            state.PauseTiming();
            match(w).reset();
            match(w).Levelselected = int(state.range(0));
            w.load_scene_now(2, err);
            const uint64_t allocations = frame_allocations, counted = frames,
                           saving = saving_allocations, saved = saving_frames;
            for (int i = 0; i < 60 * 40; ++i) frame();
            frame_allocations = allocations;
            frames = counted;
            saving_allocations = saving;
            saving_frames = saved;
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = double(w.object_count());
    state.counters["allocs_per_frame"] = frames ? double(frame_allocations) / double(frames) : 0.0;
    state.counters["allocs_saving_frame"] =
        saving_frames ? double(saving_allocations) / double(saving_frames) : 0.0;
    state.counters["saving_frames"] = double(saving_frames);
}
BENCHMARK(BM_LevelFrameAtItsBusiest)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
