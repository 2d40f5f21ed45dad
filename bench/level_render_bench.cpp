// Cost of drawing the real game: level 1 and level 3 at their busiest (40 s in, the autopilot
// playing), the whole scene and its HUD as the window draws them (build_render_frame, then
// the GL renderer offscreen at 1280 x 720), beside a bare-draw floor measured in the same
// run: one draw call of the same number of triangles covering the same number of shaded
// pixels, with the cheapest shader there is. The floor is what this rasteriser needs for
// that much geometry and fill; the level's ratio to it is what the renderer adds.
//
// Counters per frame: triangles, draw_calls, pixels (fragments that passed the depth test,
// counted by an occlusion query: what was shaded), and on the level runs `ratio` = level
// time / floor time. The renderer runs at its default quality (high).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/MatchState.h"
#include "gl_bench.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/loop/world.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_render.h"
#include "platform/render/window.h"

namespace dg {
namespace {

constexpr int kW = 1280, kH = 720;

/// Counts the fragments that pass the depth test between begin() and end().
class PixelCounter {
public:
    explicit PixelCounter(BenchGl& gl) : gl_(gl) { gl_.GenQueries(1, &query_); }
    void begin() { gl_.BeginQuery(GL_SAMPLES_PASSED, query_); }
    uint64_t end() {
        gl_.EndQuery(GL_SAMPLES_PASSED);
        GLuint n = 0;
        gl_.GetQueryObjectuiv(query_, GL_QUERY_RESULT, &n);
        return n;
    }

private:
    BenchGl& gl_;
    GLuint query_ = 0;
};

const char* kFloorVS = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
)";
const char* kFloorFS = R"(#version 330 core
out vec4 o_color;
void main() { o_color = vec4(0.5, 0.6, 0.4, 1.0); }
)";

/// `triangles` screen-space triangles in one call, in as many full-width bands over each
/// other as it takes to shade `pixels` pixels, no depth test, no blending.
class BareFloor {
public:
    BareFloor(BenchGl& gl, int triangles, uint64_t pixels) : gl_(gl) {
        fbo_ = gl.make_target(kW, kH);
        prog_ = gl.make_program(kFloorVS, kFloorFS);

        const uint64_t screen = uint64_t(kW) * kH;
        int layers = int(std::max<uint64_t>(1, (pixels + screen - 1) / screen));
        double band_rows = double(pixels) / layers / kW;  // rows each layer covers
        int quads = std::max(1, triangles / 2 / layers);
        int cols = std::max(1, int(std::lround(std::sqrt(quads * kW / std::max(1.0, band_rows)))));
        int rows = std::max(1, (quads + cols - 1) / cols);
        std::vector<float> v;
        for (int l = 0; l < layers; ++l)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    float x0 = -1 + 2.0f * c / cols, x1 = -1 + 2.0f * (c + 1) / cols;
                    float y0 = float(-1 + 2.0 * band_rows / kH * r / rows);
                    float y1 = float(-1 + 2.0 * band_rows / kH * (r + 1) / rows);
                    float q[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
                    v.insert(v.end(), q, q + 12);
                }
        vertices_ = GLsizei(v.size() / 2);
        GLuint vbo;
        gl.GenVertexArrays(1, &vao_);
        gl.BindVertexArray(vao_);
        gl.GenBuffers(1, &vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        gl.BindVertexArray(0);
    }
    void draw() {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.Viewport(0, 0, kW, kH);
        gl_.ClearColor(0.19f, 0.3f, 0.47f, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Disable(GL_BLEND);
        gl_.Disable(GL_CULL_FACE);
        gl_.UseProgram(prog_);
        gl_.BindVertexArray(vao_);
        gl_.DrawArrays(GL_TRIANGLES, 0, vertices_);
        gl_.BindVertexArray(0);
    }
    int triangles() const { return vertices_ / 3; }

private:
    BenchGl& gl_;
    GLuint fbo_ = 0, prog_ = 0, vao_ = 0;
    GLsizei vertices_ = 0;
};

/// The frame the window would draw for `level`, 40 s in with the autopilot playing.
bool busiest_frame(int level, RenderFrame& frame, std::string& err) {
    // The world stays: the frame's textures live in its resources.
    static std::vector<std::unique_ptr<World>> worlds;
    World* w = worlds.emplace_back(std::make_unique<World>()).get();
    WorldOptions o;
    o.content_dir = DG_SOAK_CONTENT_DIR;
    o.seed = 99;
    if (!setup_world(*w, o, err)) return false;
    match(*w).Levelselected = level;
    if (!w->load_scene_now(2, err)) return false;
    Autopilot pilot;
    for (int i = 0; i < 60 * 40; ++i) {
        w->begin_input_frame();
        pilot.feed(*w, w->input());
        w->step(1.0f / 60);
    }
    build_render_frame(*w, frame);
    return true;
}

struct Measured {
    double seconds = 0;
    int triangles = 0;
    uint64_t pixels = 0;
};
std::map<int, Measured> g_levels;

template <class Draw, class Finish>
double time_frames(benchmark::State& state, Draw draw, Finish finish) {
    draw();
    finish();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        draw();
        finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / double(state.iterations());
}

void BM_LevelDraw(benchmark::State& state) {
    OffscreenContext* ctx = bench_context();
    if (!ctx) return state.SkipWithError("no offscreen GL context");
    int level = int(state.range(0));
    static RenderFrame frames[5];
    RenderFrame& f = frames[level];
    std::string err;
    if (f.cameras.empty() && !busiest_frame(level, f, err)) return state.SkipWithError(err.c_str());
    ctx->make_current();
    RenderBackend& r = ctx->renderer();
    BenchGl gl;
    PixelCounter pixels(gl);
    double s = time_frames(state, [&] { r.draw(f); }, [&] { r.finish(); });
    pixels.begin();
    r.draw(f);
    uint64_t shaded = pixels.end();
    RenderStats st = r.stats();
    g_levels[level] = {s, st.triangles, shaded};
    state.counters["triangles"] = st.triangles;
    state.counters["draw_calls"] = st.draw_calls;
    state.counters["meshes"] = st.meshes;
    state.counters["pixels"] = double(shaded);
}

void BM_BareFloor(benchmark::State& state) {
    OffscreenContext* ctx = bench_context();
    int level = int(state.range(0));
    if (!ctx || !g_levels.count(level)) return state.SkipWithError("the level run comes first");
    ctx->make_current();
    const Measured& m = g_levels[level];
    BenchGl gl;
    BareFloor floor(gl, m.triangles, m.pixels);
    PixelCounter pixels(gl);
    double s = time_frames(state, [&] { floor.draw(); }, [&] { gl.Finish(); });
    pixels.begin();
    floor.draw();
    state.counters["pixels"] = double(pixels.end());
    state.counters["triangles"] = floor.triangles();
    state.counters["draw_calls"] = 1;
    state.counters["ratio"] = m.seconds / s;  // the level's time over this floor's
}

// Each level, then its floor: the pair runs back to back, so the ratio holds on a busy machine.
BENCHMARK(BM_LevelDraw)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareFloor)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LevelDraw)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareFloor)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace dg

BENCHMARK_MAIN();
