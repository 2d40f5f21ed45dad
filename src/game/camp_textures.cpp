/*
 * Paints each camp surface from a function that maps a point (u, v) in 0..1 to a colour. A request
 * by name finds its row in the recipe table, and draw() then calls that row's function once per
 * texel and packs the results into RGBA8. The painters build their patterns from the same hash and
 * noise helpers, told apart by fixed seeds, and no mutable state is shared, so makers may run in
 * any order.
 */
#include "game/camp_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace dg {

namespace {

/// 0..1 from an integer lattice point and a seed (a 32-bit mix with good avalanche).
float hash01(int x, int y, uint32_t seed) {
    // The casts to unsigned make the products wrap instead of overflowing.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // 24 bits are kept because a float holds them exactly; the result can reach 1 itself.
    return float(h & 0xFFFFFFu) / float(0xFFFFFF);
}

/// Smooth value noise with a lattice of `cells` per picture side, wrapping at the edge so
/// the picture repeats without a seam. u, v in 0..1.
float noise(float u, float v, int cells, uint32_t seed) {
    float x = u * float(cells), y = v * float(cells);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    // Smoothstep flattens the slope at lattice points, so cell borders show no creases: 0.25
    // becomes 0.0625 * 2.5 = 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // The double modulo also brings negative indices into range: with 4 cells, -1 becomes 3 and 4
    // becomes 0.
    auto at = [&](int i, int j) { return hash01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

/// Octaves of noise, each twice as fine and half as strong; about 0..1.
float fbm(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling a whole cell count keeps every octave periodic over the picture; the seed step
        // stops octaves repeating one another's values.
        sum += amp * noise(u, v, cells << o, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5f;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the range independent of the
    // octave count.
    return sum / norm;
}

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

Texture draw(const std::string& name, int w, int h, float tile, const std::function<Rgb(float, float)>& pixel) {
    Texture t;
    t.name = name;
    t.width = w;
    t.height = h;
    t.tile = tile;
    t.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at texel centres keeps u and v strictly between 0 and 1, so a painter's
            // int(u * 256) ends at 255.
            Rgb c = pixel((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
            uint8_t* p = t.rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Painters may return more than 1, as camo does with 1.12; without the clamp the cast
            // to a byte would be out of range.
            p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return t;
}

constexpr float kPi = 3.14159265f;
const Rgb kLight{0.9f, 0.9f, 0.9f};

/// Loose sand: grain, a few ripples the wind leaves, small darker pebbles.
Rgb sand(float u, float v) {
    float grain = hash01(int(u * 256), int(v * 256), 7) - 0.5f;
    float patches = fbm(u, v, 4, 3, 11);
    // A whole number of waves (14) along v, bent by noise that itself wraps, lets the ripples meet
    // at the edge.
    float ripple = std::sin((v * 14 + 0.6f * fbm(u, v, 3, 2, 13)) * 2 * kPi) * 0.5f + 0.5f;
    float k = 0.8f + 0.2f * patches + 0.05f * grain + 0.025f * ripple;
    Rgb c = scale(Rgb{0.96f, 0.93f, 0.86f}, k);
    if (float p = hash01(int(u * 96), int(v * 96), 17); p > 0.985f) c = scale(c, 0.72f);
    return c;
}

Rgb tracks(float u, float v) {
    Rgb c = sand(u, v);
    // two ruts a wheelbase apart, each with a tread of crossing ribs
    for (float centre : {0.3f, 0.7f}) {
        // Distance from the rut's centre in half-widths: u = 0.335 is 0.5 away from the rut at
        // 0.3, giving a depth of 0.75.
        float d = std::fabs(u - centre) / 0.07f;
        if (d >= 1) continue;
        float rut = 1 - d * d;
        float tread = std::sin(v * 64 * 2 * kPi + u * 40) > 0.2f ? 1.0f : 0.55f;
        c = scale(c, 1 - 0.16f * rut * tread);
    }
    return c;
}

/// Courses of bags, every other course offset by half a bag; each bag rounded, seams dark.
Rgb sandbag(float u, float v) {
    const int courses = 4, bags = 2;
    float cy = v * courses;
    int row = int(cy);
    // The course count must stay even for the stagger to carry on across the top and bottom edges.
    float bx = u * bags + (row % 2 ? 0.5f : 0.0f);
    float fx = bx - std::floor(bx), fy = cy - float(row);
    float ex = std::sin(fx * kPi), ey = std::sin(fy * kPi);
    // Rounding can push sin() just below zero at a bag's edge, and pow() of a negative base would
    // give NaN. The small exponent flattens the bag's middle and drops steeply at the seams.
    float bulge = std::pow(std::max(ex * ey, 0.0f), 0.35f);
    float weave = (int(u * 128) + int(v * 128)) % 2 ? 0.97f : 1.03f;
    float dirt = fbm(u, v, 4, 2, 23);
    float k = (0.55f + 0.45f * bulge) * weave * (0.88f + 0.16f * dirt);
    return scale(Rgb{0.98f, 0.95f, 0.88f}, k);
}

Rgb canvas(float u, float v) {
    float weave = ((int(u * 128) % 2) ^ (int(v * 128) % 2)) ? 0.96f : 1.04f;
    float seam = std::fabs(u * 2 - std::round(u * 2)) < 0.012f ? 0.78f : 1.0f;
    float stain = fbm(u, v, 3, 3, 31);
    float k = weave * seam * (0.8f + 0.2f * stain) * (stain > 0.68f ? 0.9f : 1.0f);
    return scale(kLight, k);
}

Rgb wood(float u, float v) {
    const int planks = 4;
    float px = u * planks;
    int plank = int(px);
    float fx = px - float(plank);
    float shade = 0.86f + 0.14f * hash01(plank, 0, 41);
    // The noise need only wrap along v: planks differ in seed, and the side edges of the picture
    // fall in the dark gaps.
    float grain = std::sin((fx * 6 + 1.5f * fbm(u * 0.5f, v, 2, 2, 43 + uint32_t(plank))) * 2 * kPi) * 0.5f + 0.5f;
    float gap = fx < 0.04f || fx > 0.96f ? 0.55f : 1.0f;
    // a knot: a dark ring somewhere on each plank
    float kx = (hash01(plank, 1, 47) * 0.6f + 0.2f), ky = hash01(plank, 2, 47);
    float dy = std::fabs(v - ky);
    // Takes the shorter way round the wrap, so a knot at 0.95 is 0.1 from v = 0.05, not 0.9.
    dy = std::min(dy, 1 - dy);
    // fx counts plank widths, a quarter of the picture each, so v is scaled by 4 to keep the knot
    // round.
    float knot = std::hypot((fx - kx) * 1.0f, dy * 4.0f);
    float kn = knot < 0.08f ? 0.7f + 2.0f * knot : 1.0f;
    float k = shade * (0.82f + 0.18f * grain) * gap * kn;
    return scale(Rgb{1.0f, 0.94f, 0.86f}, k);
}

Rgb metal(float u, float v) {
    const int ribs = 8;
    float rib = std::cos(u * ribs * 2 * kPi);  // light on the crest, dark in the trough
    float rust = fbm(u, v, 4, 3, 53);
    float streak = fbm(u * 4, v * 0.25f, 4, 2, 59);
    float k = (0.86f + 0.12f * rib) * (0.9f + 0.1f * streak);
    Rgb c = scale(kLight, k);
    // The blend starts from zero at the threshold, so rust has soft edges, and stops at 0.6 once
    // the noise reaches 0.81.
    if (rust > 0.66f) c = mix(c, Rgb{0.7f, 0.55f, 0.42f}, std::min(0.6f, (rust - 0.66f) * 4));
    return c;
}

Rgb concrete(float u, float v) {
    float grain = hash01(int(u * 128), int(v * 128), 61) - 0.5f;
    float mottle = fbm(u, v, 4, 3, 67);
    float line = std::fabs(v * 3 - std::round(v * 3)) < 0.01f ? 0.8f : 1.0f;
    float k = (0.82f + 0.16f * mottle + 0.05f * grain) * line;
    return scale(kLight, k);
}

/// Three tones over the surface's colour: light sand, the colour itself, dark brown.
Rgb camo(float u, float v) {
    // Two independent fields; brown is tested last and wins where both pass.
    float a = fbm(u, v, 3, 3, 71), b = fbm(u, v, 3, 3, 73);
    Rgb c{0.92f, 0.92f, 0.88f};
    if (a > 0.56f) c = Rgb{1.12f, 1.08f, 0.9f};
    if (b > 0.6f) c = Rgb{0.7f, 0.6f, 0.5f};
    return c;
}

struct Recipe {
    const char* name;
    int w, h;
    float tile;
    Rgb (*pixel)(float, float);
};
// Lookup and registration both walk this table, so a new row is enough to add a surface here.
const Recipe kRecipes[] = {
    {"camp_sand", 256, 256, 8, sand},       {"camp_tracks", 128, 256, 6, tracks},
    {"camp_sandbag", 128, 128, 1.2f, sandbag}, {"camp_canvas", 128, 128, 2, canvas},
    {"camp_wood", 128, 128, 1, wood},       {"camp_metal", 128, 128, 1, metal},
    {"camp_concrete", 128, 128, 3, concrete}, {"camp_camo", 128, 128, 3, camo},
};

}  // namespace

Texture make_camp_texture(const std::string& name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return draw(r.name, r.w, r.h, r.tile, r.pixel);
    return {};
}

void register_camp_textures(Resources& r) {
    for (const Recipe& recipe : kRecipes) {
        std::string name = recipe.name;
        // The maker outlives this iteration, so it must own its copy of the name.
        r.add_texture_maker(name, [name] { return make_camp_texture(name); }, MakerKind::Pure);
    }
}

}  // namespace dg
