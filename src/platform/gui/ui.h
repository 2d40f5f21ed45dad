// The retained UI: panels, images, texts and buttons as components on scene objects.
//
// Layout. A UI element's box is the `rect` of the nearest "UIRect" on its object or its
// ancestors: (x, y, width, height) in reference pixels from the top-left corner of the
// screen, y down, not relative to the parent. An element with no UIRect above it covers
// the whole screen. The nearest "Canvas" on the object or its ancestors gives the
// reference resolution (default 1280 x 720); reference pixels are scaled to the screen
// per axis (x by screen width / reference width, y by screen height / reference height),
// so a full-screen panel covers the screen at any size. Font sizes scale with y.
// Elements under no Canvas behave as if under a default one.
//
// Drawing. Every frame, before the immediate-mode GUI, the GUI system appends one
// command per visible element: canvases by sortOrder (lower first, ties in scene order),
// inside a canvas in scene order (depth first), on one object the Image before the Text.
// Visible means: object active in the hierarchy, component enabled, canvas enabled.
//
// Clicks (the left mouse button on desktop and editor; on mobile every touch, each on its
// own, so a finger can tap a button while another one aims) are resolved in the
// retained-UI step of the frame, before the per-frame updates. A click is a press and a
// release of the same pointer on the same button. The button that takes a press or release is
// the top-most (last drawn) one under the pointer that can be clicked: active, enabled,
// interactable, and with its target image (if any) enabled. Images and texts do not block
// the pointer. A click runs the button's onClick bindings in order.
//
// Content:
//   {"type": "Canvas", "referenceResolution": [1280, 720], "sortOrder": 0}
//   {"type": "UIRect", "rect": [x, y, w, h]}
//   {"type": "Image", "sprite": {"texture": "hud1"}, "color": [1, 1, 1, 1], "fillAmount": 1}
//   {"type": "Text", "text": "Kills 0/8", "fontSize": 24, "color": [1, 1, 1], "alignment": 4}
//   {"type": "Button", "interactable": true,
//    "onClick": [{"target": {"ref": "GameController"}, "component": "GameInner",
//                 "method": "pause"},
//                {"target": {"ref": "Menu"}, "component": "MainMenu",
//                 "method": "SelectedLevel", "argument": "2", "argumentKind": "int"}]}
// Text alignment is the TextAnchor number: 0 UpperLeft, 1 UpperCenter, 2 UpperRight,
// 3 MiddleLeft, 4 MiddleCenter, 5 MiddleRight, 6 LowerLeft, 7 LowerCenter, 8 LowerRight.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace dg {

/// Reference resolution and draw order of the UI below it.
class Canvas final : public Component {
    DG_COMPONENT(Canvas, "Canvas")
public:
    /// Size in reference pixels that maps onto the whole screen; default 1280 x 720.
    Vec2 referenceResolution{1280, 720};
    /// Canvases with a higher order draw later (on top) and take clicks first; default 0.
    int sortOrder = 0;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, referenceResolution);
        DG_FIELD(v, sortOrder);
    }
};

/// The box of a UI element in reference pixels, top-left origin, y down.
class UIRect final : public Component {
    DG_COMPONENT(UIRect, "UIRect")
public:
    /// (x, y, width, height) in reference pixels; default (0, 0, 100, 100).
    Rect rect{0, 0, 100, 100};

    void fields(FieldVisitor& v) override { DG_FIELD(v, rect); }
};

/// A picture (or a plain coloured quad without sprite), optionally filled only in part.
class Image final : public Component {
    DG_COMPONENT(Image, "Image")
public:
    /// The picture; none draws a plain quad of `color`.
    TextureRef sprite;
    /// Tint multiplied with the picture; default white.
    Color color = Color::white();
    /// Share of the picture drawn, from the left edge, 0..1 (clamped); default 1.
    float fillAmount = 1.0f;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, sprite);
        DG_FIELD(v, color);
        DG_FIELD(v, fillAmount);
    }
};

/// A text field.
class Text final : public Component {
    DG_COMPONENT(Text, "Text")
public:
    std::string text;
    /// Em size in reference pixels; default 14.
    int fontSize = 14;
    /// Default dark grey (0.196, 0.196, 0.196).
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    /// Where the text sits in its box; default UpperLeft.
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Break lines at blanks to fit the box's width; default true.
    bool wordWrap = true;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, text);
        DG_FIELD(v, fontSize);
        DG_FIELD(v, color);
        DG_FIELD(v, alignment);
        DG_FIELD(v, wordWrap);
    }
};

/// One onClick entry: call `method` on the `component` of `target`, with an argument.
struct ButtonBinding {
    ObjectRef target;
    /// Content type name of the component ("GameInner"); empty: the first component of the
    /// target that has the method.
    std::string component;
    std::string method;
    /// The argument as written in content, read as `argumentKind`.
    std::string argument;
    /// "none" (default), "int", "float", "string" or "bool".
    std::string argumentKind = "none";

    void visit(FieldVisitor& v) {
        DG_FIELD(v, target);
        DG_FIELD(v, component);
        DG_FIELD(v, method);
        DG_FIELD(v, argument);
        DG_FIELD(v, argumentKind);
    }
};

/// A clickable button. It tints its target image by its state.
class Button final : public Component {
    DG_COMPONENT(Button, "Button")
public:
    /// False: drawn in disabledColor and takes no clicks; default true.
    bool interactable = true;
    /// The image the button tints; none: the Image on the button's own object.
    Ref<Image> targetGraphic;
    /// Tints multiplied into the target image's colour.
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    /// Run in order on each click.
    std::vector<ButtonBinding> onClick;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, interactable);
        DG_FIELD(v, targetGraphic);
        DG_FIELD(v, normalColor);
        DG_FIELD(v, pressedColor);
        DG_FIELD(v, disabledColor);
        DG_FIELD(v, onClick);
    }

    /// The image this button tints (targetGraphic or the one on its object); may be null.
    Image* image() const;
    /// Runs the onClick bindings now, as a click does. A binding whose target, component or
    /// method is missing, or whose argument does not read as its kind, is skipped with one
    /// log line.
    void click();
    /// Held down by the pointer right now (drawn in pressedColor).
    bool pressed() const { return pressed_; }

private:
    friend class GuiSystem;
    bool pressed_ = false;
};

/// Registers Canvas, UIRect, Image, Text and Button by their content names.
void register_ui_types(World& w);

}  // namespace dg
