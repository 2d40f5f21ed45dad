#include "gunner/hud_textures.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/world.h"

namespace dg {

namespace {

/// A small software canvas: shapes are drawn by signed distance, so edges come out
/// antialiased (coverage = how much of the pixel lies inside).
struct Canvas {
    Texture t;
    Canvas(const char* name, int w, int h) {
        t.name = name;
        t.width = w;
        t.height = h;
        t.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    }
    /// Straight-alpha "over" blend of colour `c` with `coverage` at pixel (x, y).
    void blend(int x, int y, Color c, float coverage) {
        if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
        float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        if (a <= 0) return;
        uint8_t* p = &t.rgba[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
        float da = p[3] / 255.0f;
        float oa = a + da * (1 - a);
        auto mix = [&](float src, uint8_t dst) {
            float d = dst / 255.0f;
            float v = oa > 0 ? (src * a + d * da * (1 - a)) / oa : 0;
            return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        p[0] = mix(c.r, p[0]);
        p[1] = mix(c.g, p[1]);
        p[2] = mix(c.b, p[2]);
        p[3] = uint8_t(std::lround(oa * 255));
    }
    /// Fills every pixel whose centre has signed distance d (negative inside) from `sdf`.
    template <class F>
    void fill(Color c, F sdf) {
        cover(sdf, [&](int x, int y, float cov) { blend(x, y, c, cov); });
    }
    /// Like fill(), with the colour chosen per pixel.
    template <class F, class G>
    void fill_shaded(F sdf, G shade) {
        cover(sdf, [&](int x, int y, float cov) { blend(x, y, shade(x + 0.5f, y + 0.5f), cov); });
    }
    /// Calls `paint` for each covered pixel. The shapes are distance fields, so a block of
    /// pixels whose centre lies farther from the shape than the block's half diagonal is
    /// skipped whole: thin lines cost their own area, not the picture's.
    template <class F, class P>
    void cover(F sdf, P paint) {
        constexpr int B = 8;
        const float reach = B * 0.7072f + 0.5f;
        for (int by = 0; by < t.height; by += B)
            for (int bx = 0; bx < t.width; bx += B) {
                if (sdf(bx + B * 0.5f, by + B * 0.5f) > reach) continue;
                for (int y = by; y < std::min(by + B, t.height); ++y)
                    for (int x = bx; x < std::min(bx + B, t.width); ++x) {
                        float cov = std::clamp(0.5f - sdf(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
                        if (cov > 0) paint(x, y, cov);
                    }
            }
    }
    void flip_horizontal() {
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width / 2; ++x)
                for (int k = 0; k < 4; ++k)
                    std::swap(t.rgba[(size_t(y) * t.width + x) * 4 + k],
                              t.rgba[(size_t(y) * t.width + (t.width - 1 - x)) * 4 + k]);
    }
};

float circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
float ring(float x, float y, float cx, float cy, float r, float half_width) {
    return std::fabs(std::hypot(x - cx, y - cy) - r) - half_width;
}
/// Axis-aligned box from (x0, y0) to (x1, y1) with rounded corners of radius r.
float rounded_box(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float box(float x, float y, float x0, float y0, float x1, float y1) {
    return rounded_box(x, y, x0, y0, x1, y1, 0);
}
/// Distance to the segment (ax, ay)-(bx, by), minus a half width.
float segment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h) - half_width;
}

Color with_alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace

Texture make_scope_overlay() {
    const int w = 640, h = 360;
    Canvas cv("snipper", w, h);
    const float cx = w / 2.0f, cy = h / 2.0f;
    // The overlay is stretched over screens of any shape; on 16:9 it keeps its circle.
    const float r = h * 0.46f;
    const Color black{0, 0, 0, 1};
    cv.fill(black, [&](float x, float y) { return -circle(x, y, cx, cy, r); });
    // A faint green-blue tint of the lens coating, a vignette that darkens the outer half of
    // the lens more and more towards its rim, then a dark bezel ring.
    cv.fill({0.45f, 0.72f, 0.62f, 0.08f}, [&](float x, float y) { return circle(x, y, cx, cy, r); });
    cv.fill_shaded([&](float x, float y) { return circle(x, y, cx, cy, r); },
                   [&](float x, float y) {
                       float k = std::hypot(x - cx, y - cy) / r;
                       float a = std::clamp((k - 0.5f) / 0.5f, 0.0f, 1.0f);
                       return Color{0, 0, 0, a * a * 0.9f};
                   });
    cv.fill({0.05f, 0.05f, 0.05f, 1},
            [&](float x, float y) { return ring(x, y, cx, cy, r, 2.0f); });
    // Thin cross lines: heavier posts near the rim, fine lines at the centre.
    const Color line{0, 0, 0, 0.9f};
    cv.fill(line, [&](float x, float y) { return segment(x, y, cx - r, cy, cx + r, cy, 0.55f); });
    cv.fill(line, [&](float x, float y) { return segment(x, y, cx, cy - r, cx, cy + r, 0.55f); });
    const float post = r * 0.55f;
    cv.fill(line, [&](float x, float y) { return segment(x, y, cx - r, cy, cx - post, cy, 2.2f); });
    cv.fill(line, [&](float x, float y) { return segment(x, y, cx + post, cy, cx + r, cy, 2.2f); });
    cv.fill(line, [&](float x, float y) { return segment(x, y, cx, cy + post, cx, cy + r, 2.2f); });
    // Range ticks along both lines.
    for (int i = 1; i <= 4; ++i) {
        float o = i * r * 0.11f, len = (i % 2 == 0) ? 5.0f : 3.0f;
        for (float s : {-1.0f, 1.0f}) {
            cv.fill(line, [&](float x, float y) {
                return segment(x, y, cx + s * o, cy - len, cx + s * o, cy + len, 0.5f);
            });
            cv.fill(line, [&](float x, float y) {
                return segment(x, y, cx - len, cy + s * o, cx + len, cy + s * o, 0.5f);
            });
        }
    }
    // A small red dot at the point of aim.
    cv.fill({0.9f, 0.1f, 0.05f, 0.9f},
            [&](float x, float y) { return circle(x, y, cx, cy, 1.6f); });
    return cv.t;
}

Texture make_sniper_button() {
    const int s = 128;
    Canvas cv("texSnipper", s, s);
    const float c = s / 2.0f;
    cv.fill_shaded([&](float x, float y) { return circle(x, y, c, c, 60); },
                   [&](float, float y) {
                       float k = y / s;
                       return Color{0.16f - 0.08f * k, 0.19f - 0.08f * k, 0.17f - 0.08f * k, 0.85f};
                   });
    cv.fill({0.85f, 0.85f, 0.8f, 1}, [&](float x, float y) { return ring(x, y, c, c, 58, 2.5f); });
    // Reticle icon: a ring, four posts and a centre dot.
    const Color mark{0.95f, 0.95f, 0.9f, 1};
    cv.fill(mark, [&](float x, float y) { return ring(x, y, c, c, 30, 3.0f); });
    cv.fill(mark, [&](float x, float y) { return segment(x, y, c - 44, c, c - 16, c, 2.5f); });
    cv.fill(mark, [&](float x, float y) { return segment(x, y, c + 16, c, c + 44, c, 2.5f); });
    cv.fill(mark, [&](float x, float y) { return segment(x, y, c, c - 44, c, c - 16, 2.5f); });
    cv.fill(mark, [&](float x, float y) { return segment(x, y, c, c + 16, c, c + 44, 2.5f); });
    cv.fill({0.95f, 0.2f, 0.1f, 1}, [&](float x, float y) { return circle(x, y, c, c, 4); });
    return cv.t;
}

Texture make_health_frame() {
    const int w = 256, h = 32;
    Canvas cv("clockBG", w, h);
    // The slot the fill shows through (matches where the HUD draws the fill).
    const float sx0 = w * 0.15f, sx1 = w * 0.96f, sy0 = h * 0.17f, sy1 = h * 0.78f;
    const Color plate{0.10f, 0.12f, 0.11f, 0.85f};
    cv.fill(plate, [&](float x, float y) {
        float outer = rounded_box(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 7);
        float slot = box(x, y, sx0, sy0, sx1, sy1);
        return std::max(outer, -slot);
    });
    const Color edge{0.78f, 0.80f, 0.74f, 1};
    cv.fill(edge, [&](float x, float y) {
        return std::fabs(rounded_box(x, y, 1, 1, w - 1, h - 1, 7)) - 0.8f;
    });
    cv.fill(edge,
            [&](float x, float y) { return std::fabs(box(x, y, sx0, sy0, sx1, sy1)) - 0.6f; });
    // Red-cross badge on the left.
    const float bx = w * 0.075f, by = h / 2.0f;
    cv.fill({0.92f, 0.92f, 0.9f, 1}, [&](float x, float y) { return circle(x, y, bx, by, 11); });
    const Color red{0.85f, 0.1f, 0.08f, 1};
    cv.fill(red, [&](float x, float y) { return box(x, y, bx - 7, by - 2.5f, bx + 7, by + 2.5f); });
    cv.fill(red, [&](float x, float y) { return box(x, y, bx - 2.5f, by - 7, bx + 2.5f, by + 7); });
    return cv.t;
}

Texture make_health_fill() {
    const int w = 256, h = 16;
    Canvas cv("clockFG", w, h);
    cv.fill_shaded([&](float x, float y) { return box(x, y, 0, 0, float(w), float(h)); },
                   [&](float, float y) {
                       float k = y / h;
                       float light = k < 0.3f ? 0.25f * (1 - k / 0.3f) : 0;
                       return Color{0.15f + light, 0.78f - 0.25f * k + light, 0.18f + light, 1};
                   });
    return cv.t;
}

Texture make_header_plate(bool mirrored) {
    const int w = 256, h = 64;
    Canvas cv(mirrored ? "hud2" : "hud1", w, h);
    // A plate whose right end is cut at a slant, with a bright edge along top and slant.
    auto plate = [&](float x, float y) {
        float body = rounded_box(x, y, 1, 1, w - 1.0f, h - 1.0f, 6);
        // Half-plane right of the slanted line from (w - 40, 1) to (w - 4, h - 1).
        float nx = (h - 2.0f), ny = -(36.0f);
        float len = std::hypot(nx, ny);
        float cut = ((x - (w - 40.0f)) * nx + (y - 1.0f) * ny) / len;
        return std::max(body, cut);
    };
    // The score labels are drawn before the plates and show through them, so the plate's
    // body is only a light smoke; the frame and the underline carry the look.
    cv.fill_shaded(plate, [&](float, float y) {
        float k = y / h;
        return Color{0.05f, 0.07f, 0.06f, 0.18f + 0.12f * k};
    });
    cv.fill({0.85f, 0.72f, 0.25f, 0.95f},
            [&](float x, float y) { return std::fabs(plate(x, y)) - 0.9f; });
    cv.fill({0.85f, 0.72f, 0.25f, 0.6f},
            [&](float x, float y) { return box(x, y, 10, h - 9.0f, w * 0.55f, h - 7.0f); });
    if (mirrored) cv.flip_horizontal();
    return cv.t;
}

Texture make_crosshair(Color c, const char* name) {
    const int s = 64;
    Canvas cv(name, s, s);
    const float m = s / 2.0f;
    const Color shadow{0, 0, 0, 0.55f};
    auto shape = [&](float x, float y, float grow) {
        float d = ring(x, y, m, m, 13, 1.2f + grow);
        d = std::min(d, segment(x, y, m - 28, m, m - 17, m, 1.2f + grow));
        d = std::min(d, segment(x, y, m + 17, m, m + 28, m, 1.2f + grow));
        d = std::min(d, segment(x, y, m, m - 28, m, m - 17, 1.2f + grow));
        d = std::min(d, segment(x, y, m, m + 17, m, m + 28, 1.2f + grow));
        d = std::min(d, circle(x, y, m, m, 1.6f + grow));
        return d;
    };
    cv.fill(shadow, [&](float x, float y) { return shape(x, y, 1.2f); });
    cv.fill(with_alpha(c, 1), [&](float x, float y) { return shape(x, y, 0); });
    return cv.t;
}

Texture make_high_contrast_crosshair(bool on_enemy) {
    const int s = 64;
    Canvas cv(on_enemy ? "crosshair_hc_enemy" : "crosshair_hc", s, s);
    const float m = s / 2.0f;
    // A ring with ticks normally, a solid diamond on an enemy: the shape tells as much as
    // the colour does. A dark outline keeps both readable on sky and on sand.
    auto ring_mark = [&](float x, float y, float grow) {
        float d = ring(x, y, m, m, 12, 1.8f + grow);
        d = std::min(d, segment(x, y, m - 28, m, m - 18, m, 1.8f + grow));
        d = std::min(d, segment(x, y, m + 18, m, m + 28, m, 1.8f + grow));
        d = std::min(d, segment(x, y, m, m - 28, m, m - 18, 1.8f + grow));
        d = std::min(d, segment(x, y, m, m + 18, m, m + 28, 1.8f + grow));
        return d;
    };
    auto diamond = [&](float x, float y, float grow) {
        return (std::fabs(x - m) + std::fabs(y - m) - 15) * 0.7071f - grow;
    };
    const Color outline{0.02f, 0.02f, 0.02f, 0.95f};
    const Color fill = on_enemy ? Color{1.0f, 0.25f, 0.1f, 1} : Color::white();
    if (on_enemy) {
        cv.fill(outline, [&](float x, float y) { return diamond(x, y, 2.5f); });
        cv.fill(fill, [&](float x, float y) { return diamond(x, y, 0); });
    } else {
        cv.fill(outline, [&](float x, float y) { return ring_mark(x, y, 2.0f); });
        cv.fill(fill, [&](float x, float y) { return ring_mark(x, y, 0); });
    }
    return cv.t;
}

Texture make_hit_marker() {
    const int s = 64;
    Canvas cv("hud_hitmarker", s, s);
    const float m = s / 2.0f;
    auto cross = [&](float x, float y, float grow) {
        float d = segment(x, y, m - 22, m - 22, m - 9, m - 9, 2 + grow);
        d = std::min(d, segment(x, y, m + 9, m + 9, m + 22, m + 22, 2 + grow));
        d = std::min(d, segment(x, y, m + 9, m - 9, m + 22, m - 22, 2 + grow));
        d = std::min(d, segment(x, y, m - 22, m + 22, m - 9, m + 9, 2 + grow));
        return d;
    };
    cv.fill({0, 0, 0, 0.6f}, [&](float x, float y) { return cross(x, y, 1.5f); });
    cv.fill(Color::white(), [&](float x, float y) { return cross(x, y, 0); });
    return cv.t;
}

Texture make_damage_flash() {
    const int w = 256, h = 144;
    Canvas cv("hud_damage", w, h);
    // Clear in the middle, red towards the edges; the HUD fades it with its tint.
    cv.fill_shaded([](float, float) { return -1.0f; },
                   [&](float x, float y) {
                       float dx = std::fabs(x / w - 0.5f) * 2, dy = std::fabs(y / h - 0.5f) * 2;
                       float e = std::clamp((std::max(dx, dy) - 0.62f) / 0.38f, 0.0f, 1.0f);
                       return Color{0.85f, 0.05f, 0.02f, 0.5f * e * e};
                   });
    return cv.t;
}

Texture make_marker() {
    const int s = 32;
    Canvas cv("hud_marker", s, s);
    cv.fill({0, 0, 0, 0.7f}, [&](float x, float y) { return circle(x, y, 16, 16, 13); });
    cv.fill(Color::white(), [&](float x, float y) { return circle(x, y, 16, 16, 10.5f); });
    return cv.t;
}

Texture make_plain() {
    Canvas cv("hud_plain", 4, 4);
    cv.fill(Color::white(), [](float, float) { return -1.0f; });
    return cv.t;
}

Texture make_star(bool earned) {
    const int s = 64;
    Canvas cv(earned ? "hud_star" : "hud_star_empty", s, s);
    const float m = s / 2.0f;
    // Five-pointed star as the union of its points: each point is a thin triangle from the
    // centre, approximated by a tapered segment.
    auto star = [&](float x, float y, float grow) {
        float d = circle(x, y, m, m, 10 + grow);
        for (int i = 0; i < 5; ++i) {
            float a = -1.5707963f + float(i) * 1.2566371f;
            float tx = m + std::cos(a) * 27, ty = m + std::sin(a) * 27;
            float px = x - m, py = y - m, dx = tx - m, dy = ty - m;
            float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            float half = 8.5f * (1 - t) + grow;
            d = std::min(d, std::hypot(px - dx * t, py - dy * t) - half);
        }
        return d;
    };
    cv.fill({0.05f, 0.04f, 0.0f, 0.85f}, [&](float x, float y) { return star(x, y, 2); });
    const Color gold{1.0f, 0.82f, 0.2f, 1}, grey{0.35f, 0.35f, 0.38f, 1};
    cv.fill(earned ? gold : grey, [&](float x, float y) { return star(x, y, 0); });
    return cv.t;
}

GuiSkin make_hud_skin() {
    GuiSkin s;
    s.name = "gameplayHud";
    GuiStyle button{"sniper button", 0, TextAnchor::MiddleCenter};
    GuiStyle big{"big label", 0, TextAnchor::MiddleCenter};
    GuiStyle score{"score label", 0, TextAnchor::UpperLeft};
    s.custom_styles = {button, big, score};
    return s;
}

void register_hud_resources(World& w) {
    Resources& r = w.resources();
    // Every picture here is drawn from constants alone: it may be made ahead, on any thread.
    auto picture = [&r](const char* name, Resources::TextureMaker make) {
        r.add_texture_maker(name, std::move(make), MakerKind::Pure);
    };
    picture("snipper", make_scope_overlay);
    picture("texSnipper", make_sniper_button);
    picture("clockBG", make_health_frame);
    picture("clockFG", make_health_fill);
    picture("hud1", [] { return make_header_plate(false); });
    picture("hud2", [] { return make_header_plate(true); });
    picture("crosshair", [] { return make_crosshair(Color::white(), "crosshair"); });
    picture("crosshair_enemy", [] {
        return make_crosshair({0.95f, 0.12f, 0.08f, 1}, "crosshair_enemy");
    });
    picture("crosshair_metal", [] { return make_crosshair(Color::yellow(), "crosshair_metal"); });
    picture("crosshair_hc", [] { return make_high_contrast_crosshair(false); });
    picture("crosshair_hc_enemy", [] { return make_high_contrast_crosshair(true); });
    picture("hud_hitmarker", make_hit_marker);
    picture("hud_damage", make_damage_flash);
    picture("hud_marker", make_marker);
    picture("hud_plain", make_plain);
    picture("hud_star", [] { return make_star(true); });
    picture("hud_star_empty", [] { return make_star(false); });
    r.add_skin_maker("gameplayHud", [](Resources&) { return make_hud_skin(); });
}

}  // namespace dg
