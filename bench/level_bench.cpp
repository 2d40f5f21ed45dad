// Whole levels: loading the level scene, and one headless frame of each level at its busiest
// (the autopilot playing, the camp full, the helicopter sortie under way where the level has
// one). This is what a soak run or a headless test pays per frame.
#include <benchmark/benchmark.h>

#include "core/MatchState.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/loop/world.h"

using namespace dg;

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
    auto frame = [&] {
        w.begin_input_frame();
        pilot.feed(w, w.input());
        w.step(1.0f / 60);
    };
    // 40 s in: the intro is over, the camp is full and the sortie drops its troops.
    for (int i = 0; i < 60 * 40; ++i) frame();
    for (auto _ : state) {
        frame();
        if (w.time_scale() == 0) {  // the level ended: start it again, off the clock
            state.PauseTiming();
            match(w).reset();
            match(w).Levelselected = int(state.range(0));
            w.load_scene_now(2, err);
            for (int i = 0; i < 60 * 40; ++i) frame();
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = double(w.object_count());
}
BENCHMARK(BM_LevelFrameAtItsBusiest)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
