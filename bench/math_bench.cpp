// Math hot paths: our math module (built on glm, keeping our summation order where glm's
// rounds differently) beside glm's own functions, on the same inputs (1,024
// rotations/matrices cycled so nothing folds to a constant); see bench/README.md.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

#include "platform/math/math.h"

using namespace dg;

namespace {

// Times four operations (quaternion product, vector rotation, matrix product, look rotation), each
// once with the project's types and once with glm's. inputs() builds one shared table on its first
// call, and the benchmarks fetch it before their loops, so building it is not timed. Both halves
// of a pair walk the table in the same index order. The index wraps with a mask, so kCount must
// stay a power of two: 1023 + 1 = 1024, and 1024 & 1023 = 0.
constexpr int kCount = 1024;

// The glm arrays are converted from q, v and m instead of being computed by glm, so index i holds
// the same values on both sides.
struct Inputs {
    std::vector<Quat> q;
    std::vector<Vec3> v;
    std::vector<Mat4> m;
    std::vector<glm::quat> gq;
    std::vector<glm::vec3> gv;
    std::vector<glm::mat4> gm;
    Inputs() {
        for (int i = 0; i < kCount; ++i) {
            Quat r = Quat::euler(float(i * 7 % 360), float(i * 13 % 360), float(i * 29 % 360));
            // Ranges are x -8..8, y 0.5..4.5 and z -5..5; i = 100 gives (7, 0.5, -4).
            // BM_LookRotation relies on them.
            Vec3 p{float(i % 17) - 8, float(i % 5) + 0.5f, float(i % 11) - 5};
            Mat4 t = Mat4::trs(p, r, Vec3::one());
            q.push_back(r);
            v.push_back(p);
            m.push_back(t);
            // glm's four-float constructor takes w first.
            gq.push_back(glm::quat(r.w, r.x, r.y, r.z));
            gv.push_back(glm::vec3(p.x, p.y, p.z));
            glm::mat4 g;
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 4; ++row) g[c][row] = t.m[c][row];
            gm.push_back(g);
        }
    }
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

}  // namespace

static void BM_QuatMultiply_Ours(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the otherwise unused product from being removed.
        benchmark::DoNotOptimize(in.q[i] * in.q[(i + 1) & (kCount - 1)]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_QuatMultiply_Ours);

static void BM_QuatMultiply_Glm(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.gq[i] * in.gq[(i + 1) & (kCount - 1)]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_QuatMultiply_Glm);

static void BM_RotateVector_Ours(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.q[i] * in.v[i]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_RotateVector_Ours);

static void BM_RotateVector_Glm(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.gq[i] * in.gv[i]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_RotateVector_Glm);

static void BM_MatrixMultiply_Ours(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.m[i] * in.m[(i + 1) & (kCount - 1)]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_MatrixMultiply_Ours);

static void BM_MatrixMultiply_Glm(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.gm[i] * in.gm[(i + 1) & (kCount - 1)]);
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_MatrixMultiply_Glm);

static void BM_LookRotation_Ours(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        // The offset puts z in 15..25, so the direction is never zero or parallel to the up axis.
        benchmark::DoNotOptimize(Quat::look_rotation(in.v[i] + Vec3{0, 0, 20}));
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_LookRotation_Ours);

static void BM_LookRotation_Glm(benchmark::State& state) {
    const auto& in = inputs();
    int i = 0;
    for (auto _ : state) {
        // quatLookAtLH expects a unit direction, so normalising is part of the timed work.
        benchmark::DoNotOptimize(glm::quatLookAtLH(glm::normalize(in.gv[i] + glm::vec3(0, 0, 20)),
                                                   glm::vec3(0, 1, 0)));
        i = (i + 1) & (kCount - 1);
    }
}
BENCHMARK(BM_LookRotation_Glm);

BENCHMARK_MAIN();
