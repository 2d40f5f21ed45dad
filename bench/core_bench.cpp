// Engine core: one frame of a big scene of spinners, and search by name among many objects.
#include <benchmark/benchmark.h>

#include "platform/loop/world.h"
#include "props/Rotate2.h"

using namespace dg;

static void BM_FrameOfSpinners(benchmark::State& state) {
    World w;
    for (int i = 0; i < state.range(0); ++i) w.create_object("spinner")->add_component<Rotate2>();
    w.step(1.0f / 60);
    for (auto _ : state) w.step(1.0f / 60);
    state.counters["ns_per_object"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfSpinners)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_FindByName(benchmark::State& state) {
    World w;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) w.create_object("crate" + std::to_string(i));
    const char* which[] = {"crate0", "crate5000", "absent", "crate9999"};
    int k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(w.find(which[k++ & 3]));
}
BENCHMARK(BM_FindByName)->Arg(10000);

static void BM_FindByNameAmongSameNames(benchmark::State& state) {
    // The worst case: many objects share the name; the first in scene order wins.
    World w;
    for (int i = 0; i < state.range(0); ++i) w.create_object("Enemy(Clone)");
    w.create_object("rare");
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.find("rare"));
        benchmark::DoNotOptimize(w.find("absent"));
    }
}
BENCHMARK(BM_FindByNameAmongSameNames)->Arg(10000);

BENCHMARK_MAIN();
