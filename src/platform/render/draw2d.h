// The 2D draw list: what the immediate-mode GUI and the retained UI draw in a frame.
//
// Both GUI layers append commands in painter's order; the renderer draws them after the 3D
// pass and tests read them directly. Rectangles are screen pixels from the top-left corner,
// y downward. A negative width or height draws the picture mirrored and covers the band on
// the other side of (x, y): a height of -h covers y - h .. y.
#pragma once

#include <string>
#include <vector>

#include "platform/content/resources.h"
#include "platform/gui/skin.h"
#include "platform/math/math.h"

namespace dg {

struct DrawCmd2D {
    enum class Kind { Texture, Text, Fill };
    Kind kind = Kind::Fill;
    Rect rect;
    const Texture* texture = nullptr;  ///< Kind::Texture; nullptr draws a plain quad
    Color color = Color::white();      ///< tint (texture), text colour (text), fill colour
    std::string text;                  ///< Kind::Text
    int font_size = 14;                ///< pixels, Kind::Text
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Horizontal fill from the left edge, 0..1 (retained-UI images); 1 draws all.
    float fill_amount = 1.0f;
    /// Clip rectangle (windows); width 0 means none.
    Rect clip;
    /// Kind::Text: break lines at blanks to fit the rectangle's width; default off.
    bool word_wrap = false;
};

using DrawList2D = std::vector<DrawCmd2D>;

}  // namespace dg
