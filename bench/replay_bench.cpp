// What recording a replay costs: one headless frame of level 1 at its busiest (the autopilot
// playing) bare, and the same frame recorded to a file and into the window's last-minute
// ring, the desync check of every 60th frame included (so the mean carries its share); and
// the check on its own, which the frame that makes it pays in full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/MatchState.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/loop/world.h"
#include "platform/replay/recorder.h"
#include "platform/replay/state.h"

using namespace dg;

namespace {

struct Level {
    World w;
    Autopilot pilot;
    std::unique_ptr<ReplayRecorder> recorder;
    std::string error;

    bool open(bool record) {
        WorldOptions o;
        o.content_dir = DG_SOAK_CONTENT_DIR;
        o.seed = 99;
        if (!setup_world(w, o, error)) return false;
        match(w).Levelselected = 1;
        if (!w.load_scene_now(2, error)) return false;
        if (record) {
            recorder = std::make_unique<ReplayRecorder>();
            RecorderConfig rc;
            rc.path = (std::filesystem::temp_directory_path() / "dg-replay-bench.replay").string();
            rc.ring = true;
            if (!recorder->start(w, ReplayHeader{}, rc, error)) return false;
        }
        // 25 s in: the briefing is over, the camp is full, the level not yet won.
        for (int i = 0; i < 60 * 25; ++i) frame();
        return true;
    }
    void frame() {
        w.begin_input_frame();
        pilot.feed(w, w.input());
        if (recorder) recorder->before_step(w);
        w.step(1.0f / 60);
        if (recorder) recorder->after_step(w, 1.0f / 60);
    }
};

void level_frame(benchmark::State& state, bool record) {
    Level l;
    if (!l.open(record)) return state.SkipWithError(l.error.c_str());
    for (auto _ : state) {
        l.frame();
        if (l.w.time_scale() == 0) {
            state.SkipWithError("the level ended inside the measurement");
            break;
        }
    }
    if (l.recorder) l.recorder->finish();
}

}  // namespace

static void BM_LevelFrame(benchmark::State& state) { level_frame(state, false); }
static void BM_LevelFrameRecorded(benchmark::State& state) { level_frame(state, true); }
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_LevelFrameRecorded)->Unit(benchmark::kMicrosecond)->Iterations(600);

static void BM_StateHashOfTheLevel(benchmark::State& state) {
    Level l;
    if (!l.open(false)) return state.SkipWithError(l.error.c_str());
    GameStateView s;
    for (auto _ : state) {
        collect_state(l.w, s);
        benchmark::DoNotOptimize(hash_state(s));
    }
    size_t fields = 0, bytes = 0;
    for (size_t i = 0; i < s.count; ++i) {
        fields += s.objects[i].count;
        for (size_t j = 0; j < s.objects[i].count; ++j)
            bytes += s.objects[i].fields[j].name.size() + s.objects[i].fields[j].value.size();
    }
    state.counters["objects"] = double(s.count);
    state.counters["fields"] = double(fields);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StateHashOfTheLevel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
