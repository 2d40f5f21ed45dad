// Cost of one frame: 200 lit meshes + 500 particles + a HUD-like 2D list at 1280 x 720,
// offscreen (EGL), drawn by the renderer, against a minimal reference that draws the same
// triangles from static, pre-transformed buffers with one draw call per mesh kind (plus one
// for the particles and one for the 2D quads) and no per-frame CPU work: the floor for this
// hardware. Counters: draw_calls per frame, and on the renderer run `ratio` = renderer time /
// reference time (target: under 1.5, under 100 draw calls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "gl_bench.h"
#include "platform/render/mesh_internal.h"
#include "platform/render/renderer.h"
#include "platform/render/text.h"
#include "platform/render/window.h"

namespace dg {
namespace {

// Builds one fixed scene and times drawing it in two ways. Reference flattens the scene into
// static vertex buffers in its constructor, leaving only state changes and draw calls for each
// frame; the renderer receives the same RenderFrame and does its usual work. Each benchmark draws
// one untimed frame first, and each timed frame ends by waiting for the GPU. The reference
// benchmark must run before the renderer's, because it stores its mean frame time in
// g_reference_seconds, from which the ratio is computed.
constexpr int kW = 1280, kH = 720;

// The frame's draws hold raw pointers into textures, so the two must live together. Holding each
// Texture by unique_ptr keeps its address fixed while the vector grows and when the Scene is
// moved.
struct Scene {
    RenderFrame frame;
    std::vector<std::unique_ptr<Texture>> textures;
};

// Makes an RGBA image with an opaque white border two pixels wide around a translucent fill of
// alpha 200.
std::unique_ptr<Texture> make_texture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto t = std::make_unique<Texture>();
    t->width = w;
    t->height = h;
    t->rgba.resize(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding: in a 64-wide image, pixel (5, 2) starts at byte (2
            // * 64 + 5) * 4 = 532.
            uint8_t* p = &t->rgba[size_t((y * w + x) * 4)];
            bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            p[0] = edge ? 255 : r;
            p[1] = edge ? 255 : g;
            p[2] = edge ? 255 : b;
            p[3] = edge ? 255 : 200;
        }
    return t;
}

// Both benchmarks call this separately, and the fixed seed gives them the same scene. Adding,
// removing or reordering a u(rng) call changes everything placed after it.
Scene make_scene() {
    Scene s;
    RenderFrame& f = s.frame;
    f.width = kW;
    f.height = kH;
    RenderCamera cam;
    cam.position = {0, 8, -25};
    cam.rotation = Quat::euler(15, 0, 0);
    cam.fov_y = 50;
    f.cameras.push_back(cam);
    // The fog range 30 to 120 and the camera position above are repeated as constants in kRefFS,
    // so a change here has to be made there too.
    f.fog = {true, {0.55f, 0.6f, 0.65f, 1}, 30, 120};
    s.textures.push_back(make_texture(64, 64, 40, 60, 40));
    s.textures.push_back(make_texture(128, 32, 20, 20, 20));
    s.textures.push_back(make_texture(32, 32, 200, 40, 40));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    const Color palette[] = {{0.35f, 0.4f, 0.25f, 1}, {0.5f, 0.45f, 0.35f, 1}, {0.3f, 0.3f, 0.32f, 1}};
    MeshDraw ground;
    ground.mesh = MeshKind::Plane;
    ground.world = Mat4::trs({0, 0, 20}, Quat::identity(), {8, 1, 8});
    ground.material = {{0.3f, 0.45f, 0.2f, 1}, s.textures[0].get(), true, false};
    f.meshes.push_back(ground);
    // soldiers (capsule body + sphere head + box gun), huts (boxes + cones), barrels
    while (f.meshes.size() < 200) {
        Vec3 p{u(rng) * 25, 0, 20 + u(rng) * 20};
        // The current list size selects the shape and colour. The ground is already entry 0, so
        // the loop adds 199 meshes: 39 capsules and 40 each of the other four kinds.
        int kind = int(f.meshes.size() % 5);
        MeshDraw m;
        m.material.color = palette[f.meshes.size() % 3];
        if (kind == 0) {
            m.mesh = MeshKind::Capsule;
            m.world = Mat4::trs(p + Vec3{0, 1, 0}, Quat::identity(), {0.5f, 0.5f, 0.5f});
        } else if (kind == 1) {
            m.mesh = MeshKind::Sphere;
            m.world = Mat4::trs(p + Vec3{0, 1.8f, 0}, Quat::identity(), Vec3::one() * 0.35f);
        } else if (kind == 2) {
            m.mesh = MeshKind::Box;
            m.world = Mat4::trs(p + Vec3{0, 1.5f, 0}, Quat::euler(0, u(rng) * 180, 0), {3, 3, 3});
        } else if (kind == 3) {
            m.mesh = MeshKind::Cone;
            m.world = Mat4::trs(p + Vec3{0, 3.5f, 0}, Quat::identity(), {4, 1.5f, 4});
        } else {
            m.mesh = MeshKind::Cylinder;
            m.world = Mat4::trs(p + Vec3{0, 0.5f, 0}, Quat::identity(), {0.6f, 0.5f, 0.6f});
        }
        f.meshes.push_back(m);
    }
    for (int i = 0; i < 500; ++i) {
        Particle q;
        // u is in -1..1, so y runs from 1 to 7 and the size below from 0.3 to 1.3.
        q.position = {u(rng) * 20, 1 + (u(rng) + 1) * 3, 15 + u(rng) * 10};
        q.size = 0.3f + (u(rng) + 1) * 0.5f;
        // Every third particle is additive, 167 of the 500. The flag is set before the colour
        // because the colour depends on it.
        q.additive = i % 3 == 0;
        q.color = q.additive ? Color{1, 0.7f, 0.2f, 0.9f} : Color{0.4f, 0.4f, 0.4f, 0.5f};
        f.particles.push_back(q);
    }
    // HUD: plates, health bar, cross-hair, buttons, ammo pips, labels
    auto fill = [&](Rect r, Color c, float amount = 1) {
        DrawCmd2D d;
        d.kind = DrawCmd2D::Kind::Fill;
        d.rect = r;
        d.color = c;
        // The fraction of the width that is drawn: the health bar's 0.7 of 296 gives 207.2 pixels.
        d.fill_amount = amount;
        f.draw2d.push_back(d);
    };
    auto tex = [&](Rect r, const Texture* t) {
        DrawCmd2D d;
        d.kind = DrawCmd2D::Kind::Texture;
        d.rect = r;
        d.texture = t;
        f.draw2d.push_back(d);
    };
    auto text = [&](Rect r, const char* s, int size, TextAnchor a) {
        DrawCmd2D d;
        d.kind = DrawCmd2D::Kind::Text;
        d.rect = r;
        // Here s is the label and hides the scene of the same name; f still refers to the scene's
        // frame.
        d.text = s;
        d.font_size = size;
        d.alignment = a;
        f.draw2d.push_back(d);
    };
    // The 2D list is in back-to-front order, so the plate precedes the bar and text that lie on
    // it. Reference draws it without a depth test, where later quads cover earlier ones.
    tex({0, 0, 1280, 90}, s.textures[1].get());
    fill({20, 20, 300, 24}, {0, 0, 0, 0.6f});
    // Inset by 2 pixels on each side, so the dark plate behind shows as a frame.
    fill({22, 22, 296, 20}, {0.1f, 0.9f, 0.1f, 1}, 0.7f);
    text({20, 46, 300, 30}, "HEALTH 700", 18, TextAnchor::UpperLeft);
    text({0, 10, 1260, 40}, "Kills 3/8", 28, TextAnchor::UpperRight);
    text({0, 44, 1260, 40}, "Score 120", 22, TextAnchor::UpperRight);
    tex({615, 335, 50, 50}, s.textures[2].get());
    for (int i = 0; i < 30; ++i) fill({20.0f + i * 12, 680, 8, 24}, {1, 0.85f, 0.2f, 1});
    for (int i = 0; i < 4; ++i) {
        tex({1000.0f + i * 65, 620, 60, 60}, s.textures[2].get());
        text({1000.0f + i * 65, 620, 60, 60}, i == 0 ? "FIRE" : i == 1 ? "ZOOM" : i == 2 ? "GUN" : "MODE", 14,
             TextAnchor::MiddleCenter);
    }
    text({0, 300, 1280, 120}, "Level 1: clear the camp of enemy troops before they reach the helicopter", 20,
         TextAnchor::LowerCenter);
    text({10, 100, 200, 30}, "FPS 60", 14, TextAnchor::UpperLeft);
    return s;
}

// ---- the reference: static pre-transformed buffers, one call per mesh kind ----
const char* kRefVS = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewproj;
uniform float u_flat;
out vec3 v_normal; out vec4 v_color; out vec3 v_world;
void main() {
    v_normal = a_normal; v_color = a_color; v_world = a_pos;
    gl_Position = u_flat > 0.5 ? vec4(a_pos.x / 640.0 - 1.0, 1.0 - a_pos.y / 360.0, 0.0, 1.0)
                               : u_viewproj * vec4(a_pos, 1.0);
}
)";
// Unless u_flat is set, applies one directional light and linear fog. The fog factor is (120 -
// distance) / 90, so a point 75 away is half fog, and one nearer than 30 has none.
const char* kRefFS = R"(#version 330 core
in vec3 v_normal; in vec4 v_color; in vec3 v_world;
uniform float u_flat;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (u_flat < 0.5) {
        c.rgb *= vec3(0.35) + vec3(0.9) * max(dot(normalize(v_normal), vec3(0.3, 0.8, -0.5)), 0.0);
        float f = clamp((120.0 - length(v_world - vec3(0.0, 8.0, -25.0))) / 90.0, 0.0, 1.0);
        c.rgb = mix(vec3(0.55, 0.6, 0.65), c.rgb, f);
    }
    o_color = c;
}
)";

// Ten tightly packed floats, 40 bytes. The byte offsets 12 and 24 in upload() follow from this
// order and must change with it.
struct RefVertex {
    float p[3], n[3], c[4];
};

// Does all the CPU work once, so that draw() measures little beyond the driver and the GPU. A GL
// context must exist before construction, because the constructor creates the target, program and
// buffers.
class Reference {
public:
    explicit Reference(const RenderFrame& f) {
        fbo_ = gl.make_target(kW, kH);
        prog_ = gl.make_program(kRefVS, kRefFS);
        // The frame needs at least one camera, and only the first is used.
        const RenderCamera& cam = f.cameras[0];
        // The view matrix is on the right, so it is applied to a world position before the
        // projection.
        viewproj_ = Mat4::perspective(cam.fov_y, float(kW) / kH, cam.near_clip, cam.far_clip) *
                    Mat4::view(cam.position, cam.rotation);

        TextSystem text;
        std::vector<RefVertex> kinds[kMeshKindCount];
        for (const MeshDraw& d : f.meshes) {
            // Each mesh kind is built once and reused for later draws; an empty index list marks a
            // kind not built yet.
            static MeshData meshes[kMeshKindCount];
            MeshData& m = meshes[int(d.mesh)];
            if (m.indices.empty()) m = build_mesh(d.mesh);
            // Indices are expanded into plain triangles already in world space. That repeats
            // shared vertices but lets every instance of a kind go out in one draw call without a
            // matrix of its own.
            for (uint16_t i : m.indices) {
                Vec3 p = d.world.transform_point(m.vertices[i].position);
                Vec3 n = d.world.transform_direction(m.vertices[i].normal).normalized();
                const Color& c = d.material.color;
                kinds[int(d.mesh)].push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}});
            }
        }
        // Kinds that the scene doesn't use get no buffer, and so no empty draw call.
        for (auto& k : kinds)
            if (!k.empty()) opaque_.push_back(upload(k));
        // Particle quads are spanned by the camera's own right and up axes, so they face it. They
        // can be baked because the camera never moves.
        Vec3 right = cam.rotation * Vec3::right(), up = cam.rotation * Vec3::up();
        std::vector<RefVertex> quads;
        for (const Particle& q : f.particles) {
            Vec3 r = right * (q.size * 0.5f), u = up * (q.size * 0.5f), p = q.position;
            Vec3 c[6] = {p - r - u, p + r - u, p + r + u, p - r - u, p + r + u, p - r + u};
            // Particles pass through the lit branch of the shader. The upward normal gives them
            // all the same brightness, 0.35 + 0.9 * 0.8 = 1.07.
            for (Vec3 v : c) quads.push_back({{v.x, v.y, v.z}, {0, 1, 0}, {q.color.r, q.color.g, q.color.b, q.color.a}});
        }
        particles_ = upload(quads);
        // BufferData has copied the vertices, so the vector can be reused for the 2D quads.
        quads.clear();
        std::vector<GlyphQuad> glyphs;
        for (const DrawCmd2D& d : f.draw2d) {
            // The list is emptied for each command. A text adds one quad for each glyph laid out,
            // any other command a single quad cut to its fill amount.
            glyphs.clear();
            if (d.kind == DrawCmd2D::Kind::Text)
                text.layout(d.text, d.font_size, d.rect, d.alignment, d.word_wrap, glyphs);
            else
                glyphs.push_back({d.rect.x, d.rect.y, d.rect.x + d.rect.width * d.fill_amount,
                                  d.rect.y + d.rect.height, 0, 0, 1, 1});
            for (const GlyphQuad& g : glyphs) {
                float xy[6][2] = {{g.x0, g.y0}, {g.x1, g.y0}, {g.x1, g.y1}, {g.x0, g.y0}, {g.x1, g.y1}, {g.x0, g.y1}};
                // Positions stay in pixels and the vertex shader converts them: (640, 360) becomes
                // the centre (0, 0). Textures aren't sampled, so glyphs and images become plain
                // blocks with alpha 0.8.
                for (auto& v : xy) quads.push_back({{v[0], v[1], 0}, {0, 0, 1}, {d.color.r, d.color.g, d.color.b, 0.8f}});
            }
        }
        hud_ = upload(quads);
    }

    // Draws opaque meshes first, then particles, then the 2D list, since blending needs what lies
    // behind to be there already. It sets the state it needs on each call.
    void draw() {
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl.Viewport(0, 0, kW, kH);
        gl.ClearColor(0.19f, 0.3f, 0.47f, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.UseProgram(prog_);
        // GL_FALSE means no transpose: the matrix is stored column by column, as GL expects.
        gl.UniformMatrix4fv(gl.GetUniformLocation(prog_, "u_viewproj"), 1, GL_FALSE, &viewproj_.m[0][0]);
        GLint flat = gl.GetUniformLocation(prog_, "u_flat");
        gl.Uniform1f(flat, 0);
        gl.Enable(GL_DEPTH_TEST);
        gl.Enable(GL_CULL_FACE);
        draw_calls = 0;
        for (const Buf& b : opaque_) submit(b);
        // The 2D quads turn clockwise once y is flipped, so with GL's default winding culling
        // would drop them.
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Particles are still hidden by opaque meshes but write no depth, so they don't cut holes
        // in one another.
        gl.DepthMask(GL_FALSE);
        submit(particles_);
        gl.Disable(GL_DEPTH_TEST);
        gl.Uniform1f(flat, 1);
        submit(hud_);
        // Must be restored before the next frame, because glClear leaves the depth buffer
        // untouched while depth writes are off.
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
    }
    // Waits until the GPU has completed the frame; without it the timer would cover little more
    // than issuing the commands.
    void finish() { gl.Finish(); }
    // Calls in the last frame, reset by draw(): six mesh kinds, the particles and the 2D list make
    // 8.
    int draw_calls = 0;

private:
    struct Buf {
        GLuint vao;
        GLsizei count;
    };
    // Copies the vertices into a new static buffer. The attribute pointers record that buffer in
    // the vertex array, so drawing later needs only the vao and the count.
    Buf upload(const std::vector<RefVertex>& v) {
        Buf b{0, GLsizei(v.size())};
        GLuint vbo;
        gl.GenVertexArrays(1, &b.vao);
        gl.BindVertexArray(b.vao);
        gl.GenBuffers(1, &vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(RefVertex)), v.data(), GL_STATIC_DRAW);
        for (GLuint a = 0; a < 3; ++a) gl.EnableVertexAttribArray(a);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RefVertex), nullptr);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(RefVertex), reinterpret_cast<void*>(12));
        gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(RefVertex), reinterpret_cast<void*>(24));
        gl.BindVertexArray(0);
        return b;
    }
    void submit(const Buf& b) {
        gl.BindVertexArray(b.vao);
        gl.DrawArrays(GL_TRIANGLES, 0, b.count);
        ++draw_calls;
    }
    BenchGl gl;
    GLuint fbo_ = 0, prog_ = 0;
    Mat4 viewproj_;
    std::vector<Buf> opaque_;
    Buf particles_{}, hud_{};
};

// Mean seconds per reference frame; zero means the reference hasn't been measured in this run.
double g_reference_seconds = 0;

void BM_ReferenceFrame(benchmark::State& state) {
    OffscreenContext* ctx = bench_context();
    if (!ctx) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    Scene s = make_scene();
    Reference ref(s.frame);
    // One untimed frame, so that first-use costs in the driver stay out of the mean.
    ref.draw();
    ref.finish();
    double total = 0;
    for (auto _ : state) {
        // The frames are timed by hand as well because the ratio needs a mean that the other
        // benchmark can read.
        auto t0 = std::chrono::steady_clock::now();
        ref.draw();
        ref.finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    g_reference_seconds = total / double(state.iterations());
    state.counters["draw_calls"] = ref.draw_calls;
}
// Real time is used because waiting for the GPU may use little CPU time.
BENCHMARK(BM_ReferenceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RendererFrame(benchmark::State& state) {
    OffscreenContext* ctx = bench_context();
    if (!ctx) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    ctx->make_current();
    Scene s = make_scene();
    RenderBackend& r = ctx->renderer();
    r.draw(s.frame);  // first frame uploads textures and bakes glyph atlases
    r.finish();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        r.draw(s.frame);
        r.finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The statistics are read after the loop, following the last frame drawn.
    RenderStats st = r.stats();
    state.counters["draw_calls"] = st.draw_calls;
    state.counters["triangles"] = st.triangles;
    // When the reference was filtered out or skipped, the ratio is omitted instead of dividing by
    // zero.
    if (g_reference_seconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_reference_seconds;
}
// Registered after the reference, as benchmarks run in registration order by default.
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace dg

BENCHMARK_MAIN();
