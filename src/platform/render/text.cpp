/*
 * Turns UTF-8 text into positioned glyph quads, or blends it straight into a picture. The
 * constructor loads one font file into memory; baked() rasterises it into an atlas the first time
 * a size is asked for and keeps the result for the life of the TextSystem. layout() first lets
 * fitting_size() choose a size, then breaks the text into lines and places each line by its
 * anchor. Measuring and layout share the same line breaker and advance table, so their widths
 * agree. Without a font, baked() returns null and its callers return empty results.
 */
#include "platform/render/text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace dg {

namespace {

constexpr int kRange0First = 32, kRange0Count = 95;    // ' ' .. '~'
constexpr int kRange1First = 160, kRange1Count = 96;   // Latin-1 supplement
// Shared by all TextSystems, so two of them cannot hand out the same number. It is raised before
// use, which leaves 0 to atlases not yet baked.
uint64_t g_atlas_generation = 0;

// Decodes one UTF-8 code point; malformed bytes come back as '?'.
uint32_t next_codepoint(const std::string& s, size_t& i) {
    auto c = uint8_t(s[i++]);
    if (c < 0x80) return c;
    // The lead byte's high bits give the number of continuation bytes; a stray continuation byte
    // matches no pattern and yields -1.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // Keeps the lead byte's payload bits: 5, 4 or 3 of them for 1, 2 or 3 extra bytes. For C3 A9,
    // 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so the next call decodes it as a
        // character of its own.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

// One size's atlas and metrics. chars holds both ranges back to back, 95 entries and then 96, and
// glyph() depends on that order.
struct TextSystem::Baked {
    GlyphAtlas atlas;
    stbtt_packedchar chars[kRange0Count + kRange1Count];
    float scale = 1, ascent = 0, line = 0;

    // Never returns null: a code point outside both ranges, control characters included, gets the
    // entry of '?'. For example 233 maps to index 95 + 233 - 160 = 168.
    const stbtt_packedchar* glyph(uint32_t cp) const {
        if (cp >= uint32_t(kRange0First) && cp < uint32_t(kRange0First + kRange0Count))
            return &chars[cp - kRange0First];
        if (cp >= uint32_t(kRange1First) && cp < uint32_t(kRange1First + kRange1Count))
            return &chars[kRange0Count + cp - kRange1First];
        return &chars['?' - kRange0First];
    }
};

#ifdef __EMSCRIPTEN__
// The web build packages DejaVu Sans with the content (cmake/web.cmake); there is no
// fontconfig in the browser.
std::string find_font_file(const std::string& family) {
    return family == "DejaVu Sans" ? "/fonts/DejaVuSans.ttf" : "";
}
#else
std::string find_font_file(const std::string& family) {
    std::string path;
    if (!FcInit()) return path;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pat) return path;
    // Both substitutions must come before FcFontMatch, which expects a completed pattern. The
    // match is the closest font installed, so it can belong to another family than the one asked
    // for.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into path before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}
#endif

TextSystem::TextSystem() {
    // Fontconfig first; the path the fonts-dejavu-core package installs when fontconfig
    // finds nothing (no configuration, an empty cache) or names a file that does not load.
    const std::string found = find_font_file("DejaVu Sans");
    for (const std::string& path : {found, std::string(kPackagedFont)}) {
        if (path.empty()) continue;
        // In one read: byte by byte through a stream iterator, the 760 KB font took ~5 ms of
        // the render thread's way to the window's first frame.
        std::ifstream f(path, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> data;
        // The stream was opened at its end, so tellg() is the file size. A file that cannot be
        // opened counts as -1 and is skipped like an empty one.
        if (const std::streamoff size = f ? std::streamoff(f.tellg()) : -1; size > 0) {
            data.resize(size_t(size));
            f.seekg(0);
            if (!f.read(reinterpret_cast<char*>(data.data()), size)) data.clear();
        }
        // Serves only to check that the data parses as a font; baked() sets up its own over
        // font_data_.
        stbtt_fontinfo info;
        if (!data.empty() &&
            stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
            font_path_ = path;
            font_data_ = std::move(data);
            return;
        }
    }
    // Reached only when no candidate loaded. font_data_ is then still empty, which is what ok()
    // tests.
    error_ = std::string("no UI font: fontconfig found no \"DejaVu Sans\" and ") + kPackagedFont +
             " cannot be read (install fonts-dejavu-core)";
}

// Defined here because destroying the unique_ptrs in sizes_ needs the complete Baked type, which
// the header only declares.
TextSystem::~TextSystem() = default;

TextSystem::Baked* TextSystem::baked(int font_size) {
    if (!ok()) return nullptr;
    // Clamped before the lookup, so sizes 2 and 4 share one cache entry.
    font_size = std::clamp(font_size, 4, 256);
    auto it = sizes_.find(font_size);
    if (it != sizes_.end()) return it->second.get();

    auto b = std::make_unique<Baked>();
    stbtt_fontinfo info;
    stbtt_InitFont(&info, font_data_.data(), stbtt_GetFontOffsetForIndex(font_data_.data(), 0));
    b->scale = stbtt_ScaleForMappingEmToPixels(&info, float(font_size));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    b->ascent = float(asc) * b->scale;
    // desc is negative for a descent below the baseline, so subtracting it adds height: 1900, -480
    // and 0 at scale 0.01 give 23.8 pixels.
    b->line = float(asc - desc + gap) * b->scale;

    // Start from an estimate of the area and grow until everything fits.
    float cell = float(font_size) * 1.3f + 2.0f;
    int w = 64;
    while (float(w * w) < cell * cell * float(kRange0Count + kRange1Count) * 0.7f) w *= 2;
    int h = w / 2;
    for (;;) {
        // Resized before each attempt, since PackBegin takes the buffer's address and the height
        // may have doubled. One pixel of padding keeps neighbouring glyphs apart.
        b->atlas.coverage.assign(size_t(w) * size_t(h), 0);
        stbtt_pack_context pc;
        stbtt_PackBegin(&pc, b->atlas.coverage.data(), w, h, 0, 1, nullptr);
        stbtt_pack_range ranges[2] = {};
        // STBTT_POINT_SIZE makes stb read the size as the em size, matching the scale used for
        // ascent and line height above.
        ranges[0].font_size = STBTT_POINT_SIZE(float(font_size));
        ranges[0].first_unicode_codepoint_in_range = kRange0First;
        ranges[0].num_chars = kRange0Count;
        ranges[0].chardata_for_range = b->chars;
        ranges[1].font_size = STBTT_POINT_SIZE(float(font_size));
        ranges[1].first_unicode_codepoint_in_range = kRange1First;
        ranges[1].num_chars = kRange1Count;
        ranges[1].chardata_for_range = b->chars + kRange0Count;
        // Returns zero when a glyph found no room; the whole atlas is then packed again at twice
        // the height.
        int done = stbtt_PackFontRanges(&pc, font_data_.data(), 0, ranges, 2);
        stbtt_PackEnd(&pc);
        if (done) break;
        h *= 2;
    }
    b->atlas.font_size = font_size;
    b->atlas.width = w;
    b->atlas.height = h;
    b->atlas.generation = ++g_atlas_generation;
    // Taken before the move empties b. The map owns the Baked through a pointer, so the address
    // stays valid as more sizes are added.
    Baked* raw = b.get();
    sizes_[font_size] = std::move(b);
    return raw;
}

const GlyphAtlas* TextSystem::atlas(int font_size) {
    Baked* b = baked(font_size);
    return b ? &b->atlas : nullptr;
}

float TextSystem::line_height(int font_size) {
    Baked* b = baked(font_size);
    return b ? b->line : 0.0f;
}

namespace {

struct Line {
    std::vector<uint32_t> cps;
    float width = 0;
};

// Splits into lines at '\n' and, when wrapping, at the last blank before `max_width`.
template <class Advance>
void break_lines(const std::string& text, bool wrap, float max_width, Advance advance,
                 std::vector<Line>& lines) {
    // Starting with one line means empty text still counts as one line high, and a trailing '\n'
    // adds an empty line.
    lines.assign(1, Line{});
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = next_codepoint(text, i);
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        if (cp == '\t') cp = ' ';
        Line& line = lines.back();
        float a = advance(cp);
        auto blank = std::find(line.cps.rbegin(), line.cps.rend(), uint32_t(' '));
        // A blank never starts a new line itself; it may hang past max_width, and the next
        // character then triggers the break.
        if (wrap && max_width > 0 && line.width + a > max_width && cp != ' ' &&
            blank != line.cps.rend()) {
            // Move the current word to a new line; a word is never split (a word wider than
            // the line stays whole: layout() shrinks the font so that it fits).
            Line next;
            // For "ab cd" the blank is at index 2 and cut is 3: "cd" moves on, and resizing to cut
            // - 1 leaves "ab" without the blank.
            size_t cut = size_t(line.cps.rend() - blank);  // index just after the blank
            next.cps.assign(line.cps.begin() + long(cut), line.cps.end());
            line.cps.resize(cut - 1);
            line.width = 0;
            for (uint32_t c : line.cps) line.width += advance(c);
            for (uint32_t c : next.cps) next.width += advance(c);
            lines.push_back(std::move(next));
        }
        // Fetched again through back(), because the push_back above may have reallocated the
        // vector and left `line` dangling.
        lines.back().cps.push_back(cp);
        lines.back().width += a;
    }
}

/// Width of the widest word (wrapping) or line (not wrapping) of `text`.
template <class Advance>
float widest_unbreakable(const std::string& text, bool wrap, Advance advance) {
    float widest = 0, run = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = next_codepoint(text, i);
        if (cp == '\r') continue;
        // Skips '\r' and treats tabs as blanks just as break_lines() does, so a run measured here
        // is one that break_lines() keeps whole.
        if (cp == '\n' || (wrap && (cp == ' ' || cp == '\t'))) {
            run = 0;
            continue;
        }
        run += advance(cp == '\t' ? uint32_t(' ') : cp);
        widest = std::max(widest, run);
    }
    return widest;
}

}  // namespace

int TextSystem::fitting_size(const std::string& text, int font_size, Rect rect, bool word_wrap) {
    constexpr int kSmallest = 6;
    const int asked = std::clamp(font_size, 4, 256);
    // layout() calls this before it normalises the rectangle, so negative sizes are taken by
    // magnitude here.
    const float w = std::fabs(rect.width), h = std::fabs(rect.height);
    Baked* b = baked(asked);
    if (!b || w <= 0 || asked <= kSmallest) return asked;
    // Sizes are tried by scaling the asked size's advances and line height (close to what
    // each size bakes to; a 2 % margin covers the difference), so only the chosen size is
    // ever baked.
    auto fits = [&](int size) {
        // Trying size 10 when 20 was asked scales the advances by 0.5 * 1.02 = 0.51.
        const float k = size == asked ? 1.0f : float(size) / float(asked) * 1.02f;
        auto adv = [&](uint32_t cp) { return b->glyph(cp)->xadvance * k; };
        if (widest_unbreakable(text, word_wrap, adv) > w) return false;
        if (!word_wrap || h <= 0) return true;
        std::vector<Line> lines;
        break_lines(text, true, w, adv, lines);
        // Several lines must fit the box's height; a single line keeps its size.
        return lines.size() <= 1 || b->line * k * float(lines.size()) <= h;
    };
    if (fits(asked)) return asked;
    // kSmallest is returned even if it does not fit either, as the search never tests that case.
    int lo = kSmallest, hi = asked - 1;  // the answer is the largest size that fits
    while (lo < hi) {
        // Rounds up so that lo = mid always makes progress; rounded down, lo 11 and hi 12 would
        // give 11 again and loop forever. With 20 asked and 11 the largest fit, it tries 13, 9, 11
        // and 12, then ends at 11.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

Vec2 TextSystem::text_size(const std::string& text, int font_size) {
    Baked* b = baked(font_size);
    if (!b) return {};
    std::vector<Line> lines;
    // Measures at the size asked for, without the shrinking that layout() may apply.
    break_lines(text, false, 0, [&](uint32_t cp) { return b->glyph(cp)->xadvance; }, lines);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    return {w, b->line * float(lines.size())};
}

const GlyphAtlas* TextSystem::layout(const std::string& text, int font_size, Rect rect,
                                     TextAnchor anchor, bool word_wrap,
                                     std::vector<GlyphQuad>& out) {
    Baked* b = baked(fitting_size(text, font_size, rect, word_wrap));
    if (!b) return nullptr;
    // A rectangle with x 100 and width -40 becomes x 60 and width 40.
    if (rect.width < 0) { rect.x += rect.width; rect.width = -rect.width; }
    if (rect.height < 0) { rect.y += rect.height; rect.height = -rect.height; }
    std::vector<Line> lines;
    break_lines(text, word_wrap, rect.width, [&](uint32_t cp) { return b->glyph(cp)->xadvance; },
                lines);

    // Relies on TextAnchor listing its values row by row, three to a row: value 5 gives column 2,
    // row 1, the right edge at middle height.
    int a = int(anchor);
    int col = a % 3, row = a / 3;
    float block = b->line * float(lines.size());
    float top = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - block) * 0.5f
                                             : rect.y + rect.height - block;
    float baseline = std::round(top + b->ascent);
    float iw = 1.0f / float(b->atlas.width), ih = 1.0f / float(b->atlas.height);
    for (const Line& line : lines) {
        float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - line.width) * 0.5f
                                               : rect.x + rect.width - line.width;
        x = std::round(x);
        for (uint32_t cp : line.cps) {
            const stbtt_packedchar* g = b->glyph(cp);
            // Glyphs without ink, such as the blank, produce no quad but still advance x.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                GlyphQuad q;
                // whole pixels, so the atlas is sampled texel for texel (crisp small text)
                q.x0 = std::round(x + g->xoff);
                q.y0 = std::round(baseline + g->yoff);
                // The quad takes its size from the atlas box, keeping one texel per pixel after
                // the corner has been rounded.
                q.x1 = q.x0 + float(g->x1 - g->x0);
                q.y1 = q.y0 + float(g->y1 - g->y0);
                q.u0 = float(g->x0) * iw;
                q.v0 = float(g->y0) * ih;
                q.u1 = float(g->x1) * iw;
                q.v1 = float(g->y1) * ih;
                out.push_back(q);
            }
            // x itself stays unrounded, so rounding errors do not add up along the line.
            x += g->xadvance;
        }
        baseline += b->line;
    }
    return &b->atlas;
}

void draw_text_into(TextSystem& fonts, Texture& pic, const std::string& text, int font_size,
                    Rect rect, TextAnchor anchor, Color color) {
    std::vector<GlyphQuad> quads;
    const GlyphAtlas* atlas = fonts.layout(text, font_size, rect, anchor, false, quads);
    // The buffer must hold four bytes per pixel of the stated size, since the loops below index it
    // without further checks.
    if (!atlas || pic.rgba.size() < size_t(pic.width) * size_t(pic.height) * 4) return;
    for (const GlyphQuad& q : quads) {
        // Clipping to the picture leaves an empty range for a quad wholly outside it.
        int x0 = std::max(0, int(std::floor(q.x0))), x1 = std::min(pic.width, int(std::ceil(q.x1)));
        int y0 = std::max(0, int(std::floor(q.y0))), y1 = std::min(pic.height, int(std::ceil(q.y1)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Nearest texel of the glyph for this pixel's centre.
                float fu = q.u0 + (x + 0.5f - q.x0) / std::max(q.x1 - q.x0, 1e-3f) * (q.u1 - q.u0);
                float fv = q.v0 + (y + 0.5f - q.y0) / std::max(q.y1 - q.y0, 1e-3f) * (q.v1 - q.v0);
                int ax = std::clamp(int(fu * atlas->width), 0, atlas->width - 1);
                int ay = std::clamp(int(fv * atlas->height), 0, atlas->height - 1);
                // Coverage times the colour's alpha gives the blend weight; pixels of weight 0 are
                // left untouched.
                float a = atlas->coverage[size_t(ay) * size_t(atlas->width) + size_t(ax)] / 255.0f * color.a;
                if (a <= 0) continue;
                uint8_t* px = &pic.rgba[(size_t(y) * size_t(pic.width) + size_t(x)) * 4];
                const float c[3] = {color.r, color.g, color.b};
                // With weight 0.25, a channel at 200 blended towards 1.0 becomes 150 + 63.75,
                // rounded to 214.
                for (int k = 0; k < 3; ++k) px[k] = uint8_t(std::lround(px[k] * (1 - a) + c[k] * 255 * a));
                // Alpha is only ever raised, so text on an opaque picture leaves it opaque.
                px[3] = uint8_t(std::max<float>(px[3], a * 255));
            }
    }
}

}  // namespace dg
