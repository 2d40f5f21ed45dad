/*
 * Answers control calls one event at a time, so the same calling code runs several times a frame
 * and each control reacts, draws or does nothing by the current event. begin_frame sets the
 * pointer for all passes of a frame, begin_event restarts a pass and end_event closes it. A press
 * lives in hot_ and hot_set_, which outlast the pass, and later events find its control by key.
 * The window stack turns local rectangles into screen ones and supplies the clip of commands.
 */
#include "platform/gui/imgui.h"

#include <algorithm>

#include "platform/gui/gui_system.h"
#include "platform/loop/world.h"

namespace dg {

const char* gui_event_name(GuiEvent e) {
    switch (e) {
        case GuiEvent::Layout: return "layout";
        case GuiEvent::MouseDown: return "mouse_down";
        case GuiEvent::MouseUp: return "mouse_up";
        case GuiEvent::MouseDrag: return "mouse_drag";
        case GuiEvent::Repaint: return "repaint";
        case GuiEvent::Used: return "used";
    }
    return "used";
}

namespace {

Texture solid_texture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Texture t;
    t.name = name;
    t.width = t.height = 1;
    t.rgba = {r, g, b, a};
    return t;
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

constexpr int kDefaultFontSize = 14;

}  // namespace

Gui::Gui()
    : box_tex_(solid_texture("gui_default_box", 26, 26, 26, 180)),
      button_tex_(solid_texture("gui_default_button", 90, 90, 90, 230)),
      window_tex_(solid_texture("gui_default_window", 30, 30, 30, 200)) {
    default_skin_.name = "default";
    default_skin_.label.text_color = Color::white();
    default_skin_.button.background = &button_tex_;
    default_skin_.box.background = &box_tex_;
    default_skin_.window.background = &window_tex_;
}

// ---------------------------------------------------------------- driven by the system

void Gui::begin_frame(int screen_w, int screen_h, Pointer p, Vec2 drag_delta) {
    screen_w_ = screen_w;
    screen_h_ = screen_h;
    pointer_ = p;
    drag_delta_ = drag_delta;
}

void Gui::begin_event(GuiEvent e) {
    event_ = e;
    // end_event tests this copy, because event_ already reads Used when a control took the
    // release.
    pass_event_ = e;
    // Occurrence counts restart with each event but run on across behaviours, so a button keeps
    // its key from pass to pass while the calls with the same rectangle before it stay the same.
    seen_.clear();
    begin_behaviour();
}

void Gui::begin_behaviour() {
    skin_ = nullptr;
    color_ = Color::white();
    windows_.clear();
}

void Gui::end_event() {
    // A release ends every press, also one whose control was not drawn again.
    if (pass_event_ == GuiEvent::MouseUp) hot_set_ = false;
    windows_.clear();
}

void Gui::reset() {
    hot_set_ = false;
    windows_.clear();
    seen_.clear();
    skin_ = nullptr;
}

void Gui::clear_draw_list() {
    for (DrawCmd2D& c : draw_)
        if (c.kind == DrawCmd2D::Kind::Text) spare_texts_.push_back(std::move(c.text));
    draw_.clear();
}

std::string Gui::text_of(std::string_view text) {
    std::string s;
    if (!spare_texts_.empty()) {
        s = std::move(spare_texts_.back());
        spare_texts_.pop_back();
    }
    s.assign(text);
    return s;
}

// ---------------------------------------------------------------- helpers

Vec2 Gui::mouse_position() const {
    if (windows_.empty()) return pointer_.position;
    const Rect& w = windows_.back().rect;
    return {pointer_.position.x - w.x, pointer_.position.y - w.y};
}

// Window frames hold screen rectangles, so the innermost origin is enough at any depth: a window
// at (10, 10) inside one at (100, 50) is stored at (110, 60), and its child at (5, 5) lands at
// (115, 65).
Rect Gui::to_screen(Rect r) const {
    if (windows_.empty()) return r;
    const Rect& w = windows_.back().rect;
    return {r.x + w.x, r.y + w.y, r.width, r.height};
}

bool Gui::pointer_in(Rect screen_rect) const {
    if (!screen_rect.contains(pointer_.position)) return false;
    // Inside a window, what lies outside it is clipped away, for the pointer too.
    return windows_.empty() || windows_.back().rect.contains(pointer_.position);
}

// Counts the earlier buttons of the pass with the same window and rectangle: three on one
// rectangle get occurrences 0, 1 and 2. The rectangle is the caller's own, so moving the window
// leaves the key alone, while a button whose rectangle changes between press and release loses its
// press.
Gui::ControlKey Gui::key_for(Rect r) {
    ControlKey k;
    k.window = windows_.empty() ? -1 : windows_.back().id;
    k.rect = r;
    for (const ControlKey& s : seen_)
        if (s.window == k.window && s.rect == r && !s.drag) ++k.occurrence;
    seen_.push_back(k);
    return k;
}

// Bad indexes are remembered without their skin, so an index reported for one skin is not logged
// again for another.
const GuiStyle& Gui::custom_style(int index) {
    GuiSkin& s = skin();
    if (index >= 0 && size_t(index) < s.custom_styles.size()) return s.custom_styles[size_t(index)];
    if (std::find(warned_styles_.begin(), warned_styles_.end(), index) == warned_styles_.end()) {
        warned_styles_.push_back(index);
        if (log_)
            log_("GUI skin " + s.name + " has no custom style " + std::to_string(index) +
                 "; using its label style");
    }
    return s.label;
}

void Gui::emit_texture(Rect screen_rect, const Texture* t, Color c) {
    DrawCmd2D cmd;
    cmd.kind = DrawCmd2D::Kind::Texture;
    cmd.rect = screen_rect;
    cmd.texture = t;
    cmd.color = multiply(c, color_);
    if (!windows_.empty()) cmd.clip = windows_.back().rect;
    draw_.push_back(std::move(cmd));
}

// The background goes in first because later commands paint over earlier ones. It is drawn for an
// empty text too, which picture buttons rely on.
void Gui::draw_style(Rect sr, const GuiStyle& s, std::string_view text) {
    if (event_ != GuiEvent::Repaint) return;
    if (s.background) emit_texture(sr, s.background, Color::white());
    if (text.empty()) return;
    DrawCmd2D cmd;
    cmd.kind = DrawCmd2D::Kind::Text;
    cmd.rect = sr;
    cmd.text = text_of(text);
    cmd.font_size = s.font_size > 0 ? s.font_size : kDefaultFontSize;
    cmd.alignment = s.alignment;
    cmd.color = multiply(s.text_color, color_);
    if (!windows_.empty()) cmd.clip = windows_.back().rect;
    draw_.push_back(std::move(cmd));
}

// ---------------------------------------------------------------- controls

void Gui::label(Rect r, std::string_view text, const GuiStyle& style) {
    draw_style(to_screen(r), style, text);
}

void Gui::label(Rect r, std::string_view text) { label(r, text, skin().label); }

void Gui::box(Rect r, std::string_view text, const GuiStyle& style) {
    draw_style(to_screen(r), style, text);
}

void Gui::box(Rect r, std::string_view text) { box(r, text, skin().box); }

void Gui::draw_texture(Rect r, const Texture* picture) {
    if (event_ != GuiEvent::Repaint || !picture) return;
    emit_texture(to_screen(r), picture, Color::white());
}

bool Gui::do_button(Rect r, const Texture* picture, std::string_view text, const GuiStyle& s) {
    ControlKey key = key_for(r);
    Rect sr = to_screen(r);
    switch (event_) {
        case GuiEvent::MouseDown:
            // The first button called under the pointer takes the press; overlapping ones called
            // later see Used and ignore it.
            if (pointer_in(sr)) {
                hot_ = key;
                hot_set_ = true;
                use_event();
            }
            return false;
        case GuiEvent::MouseDrag:
            if (hot_set_ && hot_ == key) use_event();
            return false;
        case GuiEvent::MouseUp:
            // The press ends here wherever the pointer is, but only a release inside counts as a
            // click.
            if (hot_set_ && hot_ == key) {
                hot_set_ = false;
                use_event();
                return pointer_in(sr);
            }
            return false;
        case GuiEvent::Repaint:
            draw_style(sr, s, text);
            if (picture) emit_texture(sr, picture, Color::white());
            return false;
        case GuiEvent::Layout:
        case GuiEvent::Used: return false;
    }
    return false;
}

bool Gui::button(Rect r, const Texture* picture, const GuiStyle& style) {
    return do_button(r, picture, {}, style);
}
bool Gui::button(Rect r, const Texture* picture) { return button(r, picture, skin().button); }
bool Gui::button(Rect r, std::string_view text, const GuiStyle& style) {
    return do_button(r, nullptr, text, style);
}
bool Gui::button(Rect r, std::string_view text) { return button(r, text, skin().button); }

// ---------------------------------------------------------------- windows

Rect Gui::window(int id, Rect r, const std::function<void(int)>& contents,
                 std::string_view title, const GuiStyle& style) {
    // The drag is matched by window id alone, since the rectangle changes while the window moves.
    bool dragging = hot_set_ && hot_.drag && hot_.window == id;
    if (dragging && event_ == GuiEvent::MouseDrag) {
        // Moved before the contents run, so they already use the new place in this event: a delta
        // of (5, -2) takes a window from (100, 50) to (105, 48).
        r.x += drag_delta_.x;
        r.y += drag_delta_.y;
        use_event();
    } else if (dragging && event_ == GuiEvent::MouseUp) {
        hot_set_ = false;
        use_event();
    }
    Rect sr = to_screen(r);
    if (event_ == GuiEvent::Repaint) {
        if (style.background) emit_texture(sr, style.background, Color::white());
        if (!title.empty()) {
            GuiStyle t = style;
            // The background is already in the list; leaving it set would paint it a second time
            // over itself.
            t.background = nullptr;
            draw_style(sr, t, title);
        }
    }
    // Pushed only after background and title are emitted, so an enclosing window clips those,
    // while this one clips its contents.
    windows_.push_back({id, sr, false});
    if (contents) contents(id);
    windows_.pop_back();
    return r;
}

Rect Gui::window(int id, Rect r, const std::function<void(int)>& contents,
                 std::string_view title) {
    return window(id, r, contents, title, skin().window);
}

void Gui::drag_window(Rect area) {
    // Call this after the window's buttons: a button that took the press has made the event Used,
    // so no drag starts. Called first, it takes any press in its area away from them.
    if (windows_.empty() || event_ != GuiEvent::MouseDown) return;
    if (!pointer_in(to_screen(area))) return;
    // The drag flag keeps this key from ever equalling a button's, whose flag stays false.
    hot_ = ControlKey{windows_.back().id, {}, 0, true};
    hot_set_ = true;
    use_event();
}

// ---------------------------------------------------------------- access

Gui& gui(World& w) {
    GuiSystem* s = w.system<GuiSystem>();
    if (!s) {
        register_gui(w);
        s = w.system<GuiSystem>();
    }
    return s->context();
}

}  // namespace dg
