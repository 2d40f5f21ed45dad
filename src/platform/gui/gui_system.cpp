/*
 * Draws the UI objects of the scene, runs the world's GUI passes and turns pointer input into
 * button clicks. Each frame gui() clears the draw list, appends the scene's images and texts, then
 * runs one pass per event from Layout to Repaint. ui_clicks() follows presses on its own through
 * press() and release(), keyed by pointer id. Drawing, hit tests and the report all take their
 * elements from collect_ui(), so they agree on place and order. The last pointer position and held
 * state carry over between frames to detect drags.
 */
#include "platform/loop/world.h"
#include "platform/gui/gui_system.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/scene_object.h"

namespace dg {

namespace {

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

const char* kind_name(DrawCmd2D::Kind k) {
    switch (k) {
        case DrawCmd2D::Kind::Texture: return "texture";
        case DrawCmd2D::Kind::Text: return "text";
        case DrawCmd2D::Kind::Fill: return "fill";
    }
    return "fill";
}

SceneObject* parent_of(const SceneObject& o) { return o.transform().parent().get(); }

/// Nearest component of type T on `o` or its ancestors.
template <class T>
T* nearest(SceneObject& o) {
    // The search starts at the object itself, so its own component wins over an ancestor's. It
    // ends with null past the root.
    for (SceneObject* p = &o; p; p = parent_of(*p))
        if (T* t = p->get_component<T>()) return t;
    return nullptr;
}

bool is_ui_object(const SceneObject& o) {
    // A UIRect alone makes an object part of the UI, but a Canvas alone does not: it acts through
    // the objects below it.
    for (auto& c : o.components()) {
        Component* p = c.get();
        if (dynamic_cast<Image*>(p) || dynamic_cast<Text*>(p) || dynamic_cast<Button*>(p) ||
            dynamic_cast<UIRect*>(p))
            return true;
    }
    return false;
}

/// A button that can take the pointer now.
bool clickable(const Button& b) {
    if (!b.is_active_and_enabled() || !b.interactable) return false;
    // A button without an image can be clicked; one whose image is hidden or disabled cannot.
    const Image* img = b.image();
    return !img || img->is_active_and_enabled();
}

}  // namespace

// ---------------------------------------------------------------- retained UI layout

std::vector<GuiSystem::UiElement> GuiSystem::collect_ui(World& w) const {
    std::vector<UiElement> out;
    collect_ui(w, out);
    return out;
}

void GuiSystem::collect_ui(World& w, std::vector<UiElement>& out) const {
    out.clear();
    const float sw = float(w.screen_width()), sh = float(w.screen_height());
    // The scene is walked again only when the sum of these type versions differs from the last
    // walk. Active state, rectangles and canvas settings are read fresh below, so changing them
    // needs no new walk.
    uint64_t version = w.type_version(Image::kTypeName) + w.type_version(Text::kTypeName) +
                       w.type_version(Button::kTypeName) + w.type_version(UIRect::kTypeName) +
                       w.type_version(Canvas::kTypeName);
    if (ui_version_ != version) {
        ui_objects_.clear();
        size_t index = 0;
        w.walk_scene([&](SceneObject& o) {
            // Counts every object visited, UI or not, so the index is the place in the scene walk.
            size_t my_index = index++;
            if (is_ui_object(o))
                ui_objects_.push_back({&o, my_index, nearest<Canvas>(o), nearest<UIRect>(o)});
        });
        ui_version_ = version;
    }
    for (const UiObject& u : ui_objects_) {
        SceneObject& o = *u.object;
        if (!o.active_in_hierarchy()) continue;
        // Without a canvas an element is laid out for 1280 by 720 at sort order 0.
        Vec2 ref{1280, 720};
        int order = 0;
        if (Canvas* c = u.canvas) {
            // A disabled canvas hides the elements that have it as their nearest canvas.
            if (!c->enabled()) continue;
            ref = c->referenceResolution;
            order = c->sortOrder;
        }
        // Reference units become pixels per axis. On a 1920 by 1080 screen with a 1280 by 720
        // reference both factors are 1.5, so x 100 and width 200 become 150 and 300. A zero or
        // negative reference leaves the axis unscaled.
        float kx = ref.x > 0 ? sw / ref.x : 1.0f;
        float ky = ref.y > 0 ? sh / ref.y : 1.0f;
        // With no UIRect on the object or above it, the element covers the whole screen. A
        // rectangle that is found is measured from the screen origin, not from an enclosing one.
        Rect screen{0, 0, sw, sh};
        if (UIRect* r = u.rect)
            screen = {r->rect.x * kx, r->rect.y * ky, r->rect.width * kx, r->rect.height * ky};
        out.push_back({&o, screen, ky, order, u.scene_index});
    }
    // by sort order, ties in scene order (the order they were collected in)
    std::sort(out.begin(), out.end(), [](const UiElement& a, const UiElement& b) {
        // std::sort does not keep equal elements in order, so the scene index settles ties.
        return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.scene_index < b.scene_index;
    });
}

void GuiSystem::draw_retained(World& w) {
    std::vector<UiElement>& elems = elems_;
    collect_ui(w, elems);
    // Button state tints, by the image they tint.
    std::vector<std::pair<const Image*, Color>>& tints = tints_;
    tints.clear();
    // Tints are gathered in a pass of their own, so an image gets its tint even when its button
    // comes later in the order.
    for (const UiElement& e : elems)
        e.object->each_component<Button>([&](Button* b) {
            if (!b->is_active_and_enabled()) return;
            if (const Image* img = b->image()) {
                // Disabled wins over pressed, and pressed over normal.
                Color c = !b->interactable ? b->disabledColor
                          : b->pressed_    ? b->pressedColor
                                           : b->normalColor;
                tints.push_back({img, c});
            }
        });
    DrawList2D& list = gui_.draw_list();
    for (const UiElement& e : elems) {
        e.object->each_component<Image>([&](Image* img) {
            if (!img->is_active_and_enabled()) return;
            DrawCmd2D cmd;
            cmd.kind = DrawCmd2D::Kind::Texture;
            cmd.rect = e.screen;
            cmd.texture = img->sprite.tex;
            cmd.color = img->color;
            // Several buttons may tint one image, and their colours multiply: two tints of 0.5
            // leave 0.25.
            for (auto& [who, tint] : tints)
                if (who == img) cmd.color = multiply(cmd.color, tint);
            cmd.fill_amount = std::clamp(img->fillAmount, 0.0f, 1.0f);
            list.push_back(std::move(cmd));
        });
        // Texts go in after the images of the same object, so a label follows its background in
        // the list.
        e.object->each_component<Text>([&](Text* t) {
            if (!t->is_active_and_enabled() || t->text.empty()) return;
            DrawCmd2D cmd;
            cmd.kind = DrawCmd2D::Kind::Text;
            cmd.rect = e.screen;
            cmd.text = gui_.text_of(t->text);
            // Fonts follow the vertical factor: size 15 at 1.5 is 22.5, rounded to 23. The floor
            // of 1 keeps tiny screens from giving size 0.
            cmd.font_size = std::max(1, int(std::lround(float(t->fontSize) * e.scale_y)));
            cmd.color = t->color;
            cmd.alignment = t->alignment;
            cmd.word_wrap = t->wordWrap;
            list.push_back(std::move(cmd));
        });
    }
}

Button* GuiSystem::button_at(World& w, Vec2 p) const {
    std::vector<UiElement> elems = collect_ui(w);
    // Walks from the last drawn element back, so the topmost button wins. Elements without a
    // clickable button are passed over and do not shield what lies beneath.
    for (auto it = elems.rbegin(); it != elems.rend(); ++it) {
        if (!it->screen.contains(p)) continue;
        auto buttons = it->object->get_components<Button>();
        for (auto b = buttons.rbegin(); b != buttons.rend(); ++b)
            if (clickable(**b)) return *b;
    }
    return nullptr;
}

// ---------------------------------------------------------------- pointer

Gui::Pointer GuiSystem::read_pointer(World& w, bool& down, bool& up) const {
    const InputState& in = w.input();
    const float h = float(w.screen_height());
    Gui::Pointer p;
    down = up = false;
    if (w.platform() == Platform::Mobile) {
        // The first touch is the pointer, as a finger on a phone is the mouse.
        if (in.touch_count() == 0) {
            // With no finger down the pointer rests where it was last seen, or at the default
            // position before the first frame.
            p.position = have_last_ ? last_pointer_ : Vec2{};
            return p;
        }
        const Touch& t = in.touch(0);
        // Input counts y from the bottom and the GUI from the top: on a 720 high screen, y 700
        // becomes 20.
        p.position = {t.position.x, h - t.position.y};
        down = t.phase == TouchPhase::Began;
        up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A touch that began and ended within one frame still presses first.
        if (up && !gui_held_) down = true;
        p.held = !up;
        return p;
    }
    Vec2 m = in.mouse_position();
    p.position = {m.x, h - m.y};
    p.held = in.mouse_button(MouseButton::Left);
    down = in.mouse_button_down(MouseButton::Left);
    up = in.mouse_button_up(MouseButton::Left);
    return p;
}

// ---------------------------------------------------------------- frame hooks

void GuiSystem::press(World& w, int pointer, Vec2 p) {
    release(w, pointer, p, true);  // a new press replaces an unfinished one
    Button* b = button_at(w, p);
    if (b) b->pressed_ = true;
    // A press that hits no button is recorded too. Otherwise a finger that went down on empty
    // space and lifted over a button would look unknown in ui_clicks and be taken for a new tap
    // there.
    presses_.push_back({pointer, b ? b->id() : ComponentId{}});
}

void GuiSystem::release(World& w, int pointer, Vec2 p, bool canceled) {
    for (size_t i = 0; i < presses_.size(); ++i) {
        if (presses_[i].pointer != pointer) continue;
        // The button is found again by id, since it may have been destroyed while the pointer was
        // down; then the press ends without a click.
        auto* pressed = static_cast<Button*>(w.component_at(presses_[i].button));
        // The entry is removed before click() runs, and the function returns right after, so a
        // click handler that changes presses_ cannot disturb this loop.
        presses_.erase(presses_.begin() + long(i));
        if (!pressed) return;
        pressed->pressed_ = false;
        // A click needs the lift to be over the same button as the press. Sliding off and letting
        // go clears the pressed state and nothing more.
        if (!canceled && button_at(w, p) == pressed) pressed->click();
        return;
    }
}

void GuiSystem::ui_clicks(World& w) {
    if (retained_blocked_) {
        presses_.clear();  // a press begun under the overlay never becomes a click
        return;
    }
    const InputState& in = w.input();
    const float h = float(w.screen_height());
    auto known = [&](int pointer) {
        for (const Press& pr : presses_)
            if (pr.pointer == pointer) return true;
        return false;
    };
    if (w.platform() == Platform::Mobile) {
        for (const Touch& t : in.touches()) {
            Vec2 p{t.position.x, h - t.position.y};
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            // A tap that began and ended within one frame still presses first.
            if (t.phase == TouchPhase::Began || (ended && !known(t.id))) press(w, t.id, p);
            if (ended) release(w, t.id, p, t.phase == TouchPhase::Canceled);
        }
        // Presses whose touch went away unseen end without a click.
        for (size_t i = presses_.size(); i-- > 0;) {
            int id = presses_[i].pointer;
            bool present = false;
            for (const Touch& t : in.touches()) present |= t.id == id;
            if (!present) release(w, id, {}, true);
        }
        return;
    }
    Vec2 m = in.mouse_position();
    Vec2 p{m.x, h - m.y};
    // The mouse uses pointer id -1. Down and up within one frame run in this order and make a full
    // click.
    if (in.mouse_button_down(MouseButton::Left)) press(w, -1, p);
    // If the button is neither held nor reported as released, the release was missed, and the
    // press is canceled instead of clicked.
    if (in.mouse_button_up(MouseButton::Left)) release(w, -1, p, false);
    else if (!in.mouse_button(MouseButton::Left)) release(w, -1, p, true);
}

void GuiSystem::gui(World& w) {
    // The callback holds a reference to the world, so the world must outlive its use.
    if (!gui_.log_) gui_.log_ = [&w](std::string line) { w.log(std::move(line)); };
    gui_.clear_draw_list();
    draw_retained(w);

    bool down = false, up = false;
    Gui::Pointer p = read_pointer(w, down, up);
    // A drag needs the pointer held in this frame and the last one, and moved in between. The
    // frame of the press itself gives MouseDown only.
    bool drag = p.held && !down && have_last_ && gui_held_ &&
                (p.position.x != last_pointer_.x || p.position.y != last_pointer_.y);
    Vec2 delta = drag ? Vec2{p.position.x - last_pointer_.x, p.position.y - last_pointer_.y}
                      : Vec2{};
    gui_.begin_frame(w.screen_width(), w.screen_height(), p, delta);

    // Layout comes first and Repaint last, with down before up so that a tap within one frame is
    // seen in the right order. Down and drag exclude each other, so at most four entries are
    // filled.
    GuiEvent events[5];
    int n = 0;
    events[n++] = GuiEvent::Layout;
    if (down) events[n++] = GuiEvent::MouseDown;
    if (drag) events[n++] = GuiEvent::MouseDrag;
    if (up) events[n++] = GuiEvent::MouseUp;
    events[n++] = GuiEvent::Repaint;
    for (int i = 0; i < n; ++i) {
        gui_.begin_event(events[i]);
        w.run_gui_pass([this](Component&) { gui_.begin_behaviour(); },
                       events[i] == GuiEvent::Repaint);
        gui_.end_event();
    }
    // Stored after the passes, because the drag test above compares against the previous frame.
    // read_pointer() also uses gui_held_ to spot a touch that ends without having been held.
    last_pointer_ = p.position;
    have_last_ = true;
    gui_held_ = p.held;
}

void GuiSystem::scene_unloaded(World&) {
    gui_.reset();
    presses_.clear();
    // With the held state cleared, a pointer still down across a scene change does not start the
    // new scene with a drag.
    gui_held_ = false;
    retained_blocked_ = false;
}

void GuiSystem::report(World& w, nlohmann::json& out) {
    using nlohmann::json;
    json cmds = json::array();
    for (const DrawCmd2D& c : gui_.draw_list()) {
        json j;
        j["kind"] = kind_name(c.kind);
        j["rect"] = {c.rect.x, c.rect.y, c.rect.width, c.rect.height};
        j["text"] = c.text;
        j["font_size"] = c.font_size;
        j["color"] = {c.color.r, c.color.g, c.color.b, c.color.a};
        j["texture"] = c.texture ? json(c.texture->name) : json(nullptr);
        // The key is left out for a full image, so readers take a missing fill_amount as 1.
        if (c.fill_amount < 1.0f) j["fill_amount"] = c.fill_amount;
        cmds.push_back(std::move(j));
    }
    out["gui"] = std::move(cmds);

    json panels = json::array(), texts = json::array();
    for (const UiElement& e : collect_ui(w)) {
        // Lists objects with a UIRect of their own, not those placed by an ancestor's. Inactive
        // objects and those under a disabled canvas are already left out by collect_ui().
        if (e.object->get_component<UIRect>()) panels.push_back(e.object->path());
        for (Text* t : e.object->get_components<Text>())
            if (t->is_active_and_enabled())
                texts.push_back({{"path", e.object->path()}, {"text", t->text}});
    }
    out["ui"] = {{"panels", std::move(panels)}, {"texts", std::move(texts)}};
}

void register_gui(World& w) {
    // A second call keeps the existing system and its state; the UI types are registered on every
    // call.
    if (!w.system<GuiSystem>()) {
        GuiSystem* s = w.add_system(std::make_unique<GuiSystem>());
        s->context().set_log([&w](std::string line) { w.log(std::move(line)); });
    }
    register_ui_types(w);
}

}  // namespace dg
