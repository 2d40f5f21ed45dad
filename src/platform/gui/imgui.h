// The immediate-mode GUI: what behaviours draw and click in on_gui().
//
// Every frame the GUI system runs the GUI pass (World::run_gui_pass, every behaviour's
// on_gui in scene order) once per event of the frame, in this order:
//   Layout      always first
//   MouseDown   the pointer went down this frame
//   MouseDrag   the pointer moved while held (not in the frame it went down)
//   MouseUp     the pointer went up this frame
//   Repaint     always last; the only event in which drawing calls add commands
// The pointer is the left mouse button on desktop and editor, the first touch on mobile.
// A control that takes an event marks it Used, so controls later in the same pass (and
// later behaviours) see event() == GuiEvent::Used and leave it alone.
//
//   void FPS::on_gui() {
//       Gui& g = gui(world());
//       g.set_color(updateColor ? color : Color::white());
//       startRect = g.window(0, startRect, [&](int id) { DoMyWindow(id); }, "");
//   }
//
// Rectangles are screen pixels from the top-left corner, y down (pointer positions from
// the input layer are converted). Inside a window's contents, rectangles and
// mouse_position() are relative to the window's top-left corner.
//
// Drawing: the draw list holds one frame, the retained UI first, then the commands of the
// Repaint pass in painter's order. Every command carries the tint colour (set_color)
// multiplied in: texture colour for pictures, text colour x tint for text. A style's
// background picture, when it has one, is drawn under the style's text or picture.
// Font size 0 in a style means 14 px.
//
// Skin and tint are reset (default skin, white) before each behaviour's on_gui, so one
// behaviour's settings never leak into another's drawing.
//
// Buttons: a click is a press and a release inside the same control, reported as true on
// the MouseUp event only. The press is remembered across frames by the control's key:
// its window, its rectangle and how many controls with that same rectangle came before
// it in the pass. Windows are drawn where they are called (not deferred to the top).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/content/resources.h"
#include "platform/gui/skin.h"
#include "platform/math/math.h"
#include "platform/render/draw2d.h"

namespace dg {

class World;

/// The event the current GUI pass is run for.
enum class GuiEvent { Layout, MouseDown, MouseUp, MouseDrag, Repaint, Used };

/// Lower-case name ("layout", "mouse_down", ...).
const char* gui_event_name(GuiEvent e);

/// The immediate-mode GUI context of a World. Reach it with gui(world()).
class Gui {
public:
    Gui();
    Gui(const Gui&) = delete;  // the default skin points at textures held here
    Gui& operator=(const Gui&) = delete;

    // ---- state of the pass ----
    /// The event of this pass; Used once a control has taken it.
    GuiEvent event() const { return event_; }
    /// Marks the current event as taken.
    void use_event() { if (event_ != GuiEvent::Repaint && event_ != GuiEvent::Layout) event_ = GuiEvent::Used; }
    /// Pointer position in GUI coordinates (window-relative inside a window).
    Vec2 mouse_position() const;
    int screen_width() const { return screen_w_; }
    int screen_height() const { return screen_h_; }

    /// The current skin (the built-in default when none is set).
    GuiSkin& skin() { return skin_ ? *skin_ : default_skin_; }
    SkinRef skin_ref() const { return SkinRef{skin_}; }
    /// Sets the skin for the rest of this behaviour's pass; an empty ref restores the default.
    void set_skin(SkinRef s) { skin_ = s.skin; }
    /// The skin's custom style `index`; the skin's label style (and one log line per bad
    /// index) when the skin has no such style.
    const GuiStyle& custom_style(int index);
    /// The built-in skin: plain grey boxes, white text.
    const GuiSkin& default_skin() const { return default_skin_; }

    /// Tint multiplied into everything drawn after it (white by default).
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }

    // ---- controls ----
    void label(Rect r, std::string_view text, const GuiStyle& style);
    /// With the skin's label style.
    void label(Rect r, std::string_view text);
    /// A picture button: the style's background, then the picture stretched over `r`.
    bool button(Rect r, const Texture* picture, const GuiStyle& style);
    bool button(Rect r, const Texture* picture);
    /// A text button: the style's background and its text.
    bool button(Rect r, std::string_view text, const GuiStyle& style);
    bool button(Rect r, std::string_view text);
    /// The picture stretched over `r`. A negative width or height mirrors it and covers
    /// the band on the other side of (x, y): a height of -h covers y - h .. y.
    void draw_texture(Rect r, const Texture* picture);
    /// A box: the style's background and its text (skin's box style by default).
    void box(Rect r, std::string_view text, const GuiStyle& style);
    void box(Rect r, std::string_view text = {});

    // ---- windows ----
    /// Draws a window (the style's background and `title`) and calls `contents(id)` with
    /// window-relative coordinates, clipped to the window. Returns the window's rectangle
    /// after this event: moved by the pointer while a drag that began in its drag area
    /// goes on, else `r` unchanged. Store it back to keep the window where it was dragged.
    Rect window(int id, Rect r, const std::function<void(int)>& contents,
                std::string_view title, const GuiStyle& style);
    Rect window(int id, Rect r, const std::function<void(int)>& contents,
                std::string_view title = {});
    /// Inside a window's contents: a press inside `area` (window coordinates) and inside
    /// the window starts dragging the window. Outside a window it does nothing.
    void drag_window(Rect area);

    // ---- driven by the GUI system ----
    /// Pointer state of the frame in GUI coordinates.
    struct Pointer {
        Vec2 position;
        bool held = false;
    };
    void begin_frame(int screen_w, int screen_h, Pointer p, Vec2 drag_delta);
    void begin_event(GuiEvent e);
    /// Before each behaviour's on_gui: default skin, white tint, no window.
    void begin_behaviour();
    void end_event();
    DrawList2D& draw_list() { return draw_; }
    const DrawList2D& draw_list() const { return draw_; }
    /// Empties the draw list for a new frame. The texts' storage is kept for the next
    /// frame's text commands (see text_of), so a steady frame allocates no strings.
    void clear_draw_list();
    /// `text` in a string for a new text command, in kept storage where there is some.
    std::string text_of(std::string_view text);
    /// Forgets presses and drags (scene change).
    void reset();
    /// Where notices go (a bad custom style index).
    void set_log(std::function<void(std::string)> log) { log_ = std::move(log); }

private:
    struct ControlKey {
        int window = -1;  ///< -1 outside windows
        Rect rect;
        int occurrence = 0;
        bool drag = false;  ///< a window drag (window = its id)
        bool operator==(const ControlKey&) const = default;
    };
    struct WindowFrame {
        int id;
        Rect rect;       ///< screen rectangle
        bool dragged = false;
    };
    ControlKey key_for(Rect r);
    bool do_button(Rect r, const Texture* picture, std::string_view text, const GuiStyle& s);
    void draw_style(Rect r, const GuiStyle& s, std::string_view text);
    void emit_texture(Rect r, const Texture* t, Color c);
    Rect to_screen(Rect r) const;
    bool pointer_in(Rect screen_rect) const;

    GuiEvent event_ = GuiEvent::Layout;
    GuiEvent pass_event_ = GuiEvent::Layout;  ///< event_ before any control used it
    GuiSkin* skin_ = nullptr;
    GuiSkin default_skin_;
    Color color_ = Color::white();
    int screen_w_ = 1280, screen_h_ = 720;
    Pointer pointer_;
    Vec2 drag_delta_;
    DrawList2D draw_;
    std::vector<std::string> spare_texts_;  ///< storage of last frame's texts (clear_draw_list)
    std::vector<WindowFrame> windows_;
    std::vector<ControlKey> seen_;  ///< keys of this pass, for occurrence counting
    bool hot_set_ = false;
    ControlKey hot_;
    std::vector<int> warned_styles_;
    Texture box_tex_, button_tex_, window_tex_;  ///< pictures of the default skin
    std::function<void(std::string)> log_;
    friend class GuiSystem;
};

/// The GUI context of `w` (the GUI system is added on first use when none was registered).
Gui& gui(World& w);

}  // namespace dg
