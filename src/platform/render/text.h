// Text layout with DejaVu Sans (found through fontconfig) and stb_truetype.
//
// CPU side only: glyph atlases per pixel size, text measurement and layout into glyph
// quads. The GL backend uploads the atlases; the GUI may measure text with text_size().
// A font size is the em size in pixels (as GUI styles state font sizes); a line is
// (ascent - descent + line gap) of the font at that size, about 1.16 em for DejaVu Sans.
// Layout handles '\n', optional word wrap at blanks (never inside a word) at the rectangle
// width, the nine anchors, and shrinks the font where a word would not fit the rectangle;
// UTF-8 input, characters outside Latin-1 draw as '?'.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/resources.h"
#include "platform/gui/skin.h"
#include "platform/math/math.h"

namespace dg {

/// One glyph placed on screen: pixel rectangle (top-left origin, y down) and atlas uv.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

/// An 8-bit coverage atlas for one font size; rows top to bottom.
struct GlyphAtlas {
    int font_size = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;  ///< width * height bytes
    uint64_t generation = 0;        ///< unique per atlas, for GPU caches
};

/// The UI font with its baked glyph atlases. Each renderer owns one (the font is loaded
/// when it is made); not thread-safe (one frame loop thread).
class TextSystem {
public:
    /// Where fonts-dejavu-core puts the font; used when fontconfig finds none.
    static constexpr const char* kPackagedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    /// False when no font could be found (text then draws nothing); error() says why.
    bool ok() const { return !font_data_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& font_path() const { return font_path_; }

    /// The atlas for `font_size` pixels (clamped to 4..256), baked on first use.
    const GlyphAtlas* atlas(int font_size);
    /// Width and height in pixels of the laid-out text (no wrap).
    Vec2 text_size(const std::string& text, int font_size);
    /// Line height in pixels at `font_size`.
    float line_height(int font_size);
    /// The size `text` is drawn at in `rect`: `font_size`, or smaller (down to 6 pixels) so
    /// that no word (wrapping) or line (not wrapping) is wider than the rectangle and
    /// wrapped lines fit its height. A rectangle of width 0 sets no bound.
    int fitting_size(const std::string& text, int font_size, Rect rect, bool word_wrap);
    /// Appends glyph quads for `text` aligned inside `rect` (top-left, y down; negative
    /// sizes normalised), at fitting_size(). Returns the atlas the quads refer to, nullptr
    /// without a font.
    const GlyphAtlas* layout(const std::string& text, int font_size, Rect rect,
                             TextAnchor anchor, bool word_wrap, std::vector<GlyphQuad>& out);

    TextSystem();
    ~TextSystem();

private:
    struct Baked;
    Baked* baked(int font_size);
    std::string font_path_, error_;
    std::vector<uint8_t> font_data_;
    std::map<int, std::unique_ptr<Baked>> sizes_;
};

/// Writes `text` into a picture (generated button labels): laid out in `rect` of the picture
/// as the GUI would, blended over its pixels in `color`. Does nothing without a font.
void draw_text_into(TextSystem& fonts, Texture& picture, const std::string& text, int font_size,
                    Rect rect, TextAnchor anchor, Color color);

/// Path of the font file fontconfig picks for `family` ("DejaVu Sans"); empty if none.
std::string find_font_file(const std::string& family);

}  // namespace dg
