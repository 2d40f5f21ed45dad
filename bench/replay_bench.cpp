// What recording a replay costs: one headless frame of level 1 at its busiest (the autopilot
// playing) bare, and the same frame recorded to a file and into the window's last-minute
// ring, the desync check of every 60th frame included (so the mean carries its share); the
// start of a recording; the
// frame that makes the check (which pays it in full), bare and recorded; and collecting the
// state on its own, with names and text (what playback compares) and as hashes only (what the
// recorder collects), whole and one frame's slice of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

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

// Counters: only the level frames have one (faults_per_frame), and they run first, so that
// the CSV output (whose header is the first run's counters) holds; the other figures are
// labels.

/// Page faults of this process so far (each costs microseconds: a frame that touches memory
/// it never touched before pays them).
double page_faults() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

void level_frame(benchmark::State& state, bool record) {
    Level l;
    if (!l.open(record)) return state.SkipWithError(l.error.c_str());
    double faults = page_faults();
    for (auto _ : state) {
        l.frame();
        if (l.w.time_scale() == 0) {
            state.SkipWithError("the level ended inside the measurement");
            break;
        }
    }
    state.counters["faults_per_frame"] = (page_faults() - faults) / double(state.iterations());
    if (l.recorder) l.recorder->finish();
}

}  // namespace

static void BM_LevelFrame(benchmark::State& state) { level_frame(state, false); }
static void BM_LevelFrameRecorded(benchmark::State& state) { level_frame(state, true); }
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_LevelFrameRecorded)->Unit(benchmark::kMicrosecond)->Iterations(600);

/// The recorder's own calls in a frame (before_step and after_step: its slice of the state,
/// the frame's text, the file write, the ring, and on every 60th frame the check), timed
/// around them only, so that the game's own frame-to-frame spread does not hide them; the
/// mean over 600 frames and the worst of them. (Writing the frame's input as it comes in is
/// not in it: that happens inside the input writes.) The worst is the label.
static void BM_RecorderShareOfFrame(benchmark::State& state) {
    Level l;
    if (!l.open(true)) return state.SkipWithError(l.error.c_str());
    using clock = std::chrono::steady_clock;
    double worst = 0;
    for (auto _ : state) {
        l.w.begin_input_frame();
        l.pilot.feed(l.w, l.w.input());
        auto t0 = clock::now();
        l.recorder->before_step(l.w);
        auto t1 = clock::now();
        l.w.step(1.0f / 60);
        auto t2 = clock::now();
        l.recorder->after_step(l.w, 1.0f / 60);
        auto t3 = clock::now();
        double s = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s * 1e6);
    }
    char label[48];
    std::snprintf(label, sizeof label, "worst %.1f us", worst);
    state.SetLabel(label);
    l.recorder->finish();
}
BENCHMARK(BM_RecorderShareOfFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

/// Starting to record the busy level (the window's ring, as every window run does before its
/// first frame): the header, and whatever state the start takes.
static void BM_RecorderStart(benchmark::State& state) {
    Level l;
    if (!l.open(false)) return state.SkipWithError(l.error.c_str());
    for (auto _ : state) {
        ReplayRecorder r;
        RecorderConfig rc;
        rc.ring = true;
        if (!r.start(l.w, ReplayHeader{}, rc, l.error)) return state.SkipWithError(l.error.c_str());
        state.PauseTiming();
        r.finish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecorderStart)->Unit(benchmark::kMicrosecond)->Iterations(20);

/// Only the frames that end on a check (every 60th) are timed.
void check_frame(benchmark::State& state, bool record) {
    Level l;
    if (!l.open(record)) return state.SkipWithError(l.error.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        while ((l.w.frame_count() + 1) % kReplayCheckEvery != 0) l.frame();
        state.ResumeTiming();
        l.frame();
        if (l.w.time_scale() == 0) {
            state.SkipWithError("the level ended inside the measurement");
            break;
        }
    }
    if (l.recorder) l.recorder->finish();
}

static void BM_CheckFrame(benchmark::State& state) { check_frame(state, false); }
static void BM_CheckFrameRecorded(benchmark::State& state) { check_frame(state, true); }
BENCHMARK(BM_CheckFrame)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_CheckFrameRecorded)->Unit(benchmark::kMicrosecond)->Iterations(10);

static void state_hash(benchmark::State& state, StateDetail detail) {
    Level l;
    if (!l.open(false)) return state.SkipWithError(l.error.c_str());
    StateSnapshot s(detail);
    for (auto _ : state) {
        s.take_all(l.w);
        benchmark::DoNotOptimize(s.check(l.w));
    }
    StateSnapshot full(StateDetail::Text);
    full.take_all(l.w);
    size_t objects = 0, fields = 0, bytes = 0;
    for (uint32_t sl = 0; sl < kStateSlices; ++sl)
        for (const StateObject& o : full.slice(sl)) {
            ++objects;
            fields += o.count;
            for (size_t j = 0; j < o.count; ++j) bytes += o.fields[j].name.size() + o.fields[j].value.size();
        }
    char label[96];
    std::snprintf(label, sizeof label, "%zu objects, %zu fields, %zu bytes of text", objects, fields,
                  bytes);
    state.SetLabel(label);
}
/// The whole snapshot at once (what one check covers, spread over its 60 frames).
static void BM_StateHashOfTheLevel(benchmark::State& state) { state_hash(state, StateDetail::Text); }
static void BM_StateHashOnlyOfTheLevel(benchmark::State& state) {
    state_hash(state, StateDetail::Hashes);
}
BENCHMARK(BM_StateHashOfTheLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateHashOnlyOfTheLevel)->Unit(benchmark::kMicrosecond);


/// One frame's share of the snapshot: the objects of one slice, hashes only (the recorder).
static void BM_StateSliceOfTheLevel(benchmark::State& state) {
    Level l;
    if (!l.open(false)) return state.SkipWithError(l.error.c_str());
    StateSnapshot s(StateDetail::Hashes);
    uint64_t f = 0;
    for (auto _ : state) s.take_slice(l.w, ++f);
}
BENCHMARK(BM_StateSliceOfTheLevel)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_MAIN();
