// GUI skins and styles: how the immediate-mode GUI draws labels, buttons, boxes and windows
// (font size, text anchor, text colour, background picture). Skins are named resources
// (content/resources.h keeps them by name and reads content/skins/<name>.json); behaviours
// hold them through SkinRef fields.
#pragma once

#include <string>
#include <vector>

#include "platform/math/math.h"

namespace dg {

struct Texture;

/// Where text sits in its rectangle.
enum class TextAnchor : int {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

/// One style of an immediate-mode GUI skin.
struct GuiStyle {
    std::string name;
    int font_size = 0;  ///< 0 means the default size (14 px)
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color text_color = Color::white();
    const Texture* background = nullptr;
};

/// A GUI skin: the built-in styles and numbered custom styles. Mutable: behaviours set font
/// sizes at start, as designers' skins are shared assets.
struct GuiSkin {
    std::string name;
    GuiStyle label{"label"};
    GuiStyle button{"button", 0, TextAnchor::MiddleCenter};
    GuiStyle box{"box", 0, TextAnchor::UpperCenter};
    GuiStyle window{"window", 0, TextAnchor::UpperCenter};
    std::vector<GuiStyle> custom_styles;
};

struct SkinRef {
    GuiSkin* skin = nullptr;
    explicit operator bool() const { return skin != nullptr; }
    bool operator==(const SkinRef&) const = default;
};

}  // namespace dg
