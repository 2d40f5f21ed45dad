// The GUI system: owns the frame's 2D draw list, resolves retained-UI clicks and runs the
// immediate-mode GUI passes (see imgui.h and ui.h for what each layer does).
//
// Per frame: in the retained-UI step it turns presses and releases into button clicks
// (on mobile every touch presses on its own, so a tap works while another finger aims); in the GUI step it clears the draw list, appends the retained UI, then runs
// World::run_gui_pass once per GUI event (layout, down, drag, up, repaint).
// The renderer draws draw_list() after the 3D pass.
//
// Report sections:
//   "gui": the last frame's draw list, [{"kind", "rect", "text", "font_size", "color",
//          "texture"}] ("texture" is the picture's name, null for plain quads and text)
//   "ui":  {"panels": [paths of visible objects carrying a UIRect, in draw order],
//           "texts": [{"path", "text"}] of visible Text components}
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/gui/imgui.h"
#include "platform/gui/ui.h"
#include "platform/loop/system.h"
#include "platform/scene/scene_object.h"

namespace dg {

class GuiSystem : public System {
public:
    const char* name() const override { return "gui"; }
    void ui_clicks(World& w) override;
    void gui(World& w) override;
    void scene_unloaded(World& w) override;
    void report(World& w, nlohmann::json& out) override;

    /// While set, retained-UI buttons take no presses (a full-screen immediate-mode panel
    /// lies over them); presses in progress are dropped. Cleared when the scene unloads.
    void set_retained_blocked(bool on) { retained_blocked_ = on; }
    bool retained_blocked() const { return retained_blocked_; }

    /// The immediate-mode context behaviours draw into.
    Gui& context() { return gui_; }
    /// This frame's commands: retained UI first, then the immediate GUI's repaint.
    const DrawList2D& draw_list() const { return gui_.draw_list(); }

    /// One visible retained-UI element with its screen box (for tests and the report).
    struct UiElement {
        SceneObject* object;
        Rect screen;       ///< screen pixels, top-left origin
        float scale_y;     ///< reference-to-screen factor for font sizes
        int sort_order;
        size_t scene_index;
    };
    /// Visible retained-UI elements (objects with an Image, Text, Button or UIRect) in draw
    /// order.
    std::vector<UiElement> collect_ui(World& w) const;
    /// The same into `out` (emptied first), keeping its storage.
    void collect_ui(World& w, std::vector<UiElement>& out) const;

private:
    Gui::Pointer read_pointer(World& w, bool& down, bool& up) const;
    Button* button_at(World& w, Vec2 p) const;
    void draw_retained(World& w);

    void press(World& w, int pointer, Vec2 p);
    void release(World& w, int pointer, Vec2 p, bool canceled);

    /// Retained-UI presses in progress, one per pointer (-1 the mouse, else a touch id).
    struct Press {
        int pointer;
        ComponentId button;  ///< none: pressed where no button was
    };
    std::vector<Press> presses_;
    /// A UI object with its scene index and its nearest Canvas and UIRect (none: null).
    struct UiObject {
        SceneObject* object;
        size_t scene_index;
        Canvas* canvas;
        UIRect* rect;
    };
    /// UI objects in scene order, rebuilt when a UI or Canvas component comes or goes or an
    /// object changes parent (activity, the canvas's switch and the rects are read each frame).
    mutable std::vector<UiObject> ui_objects_;
    mutable uint64_t ui_version_ = 0;
    // Reused every frame, so drawing the retained UI allocates nothing once running.
    std::vector<UiElement> elems_;
    std::vector<std::pair<const Image*, Color>> tints_;
    Gui gui_;
    bool have_last_ = false;
    Vec2 last_pointer_;
    bool gui_held_ = false;  ///< the pointer was held at the previous GUI step
    bool retained_blocked_ = false;
};

/// Adds the GUI system and registers the retained-UI component types.
void register_gui(World& w);

}  // namespace dg
