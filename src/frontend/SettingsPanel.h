// The settings panel: every player setting (core/Settings.h) on one screen, opened by a
// "SETTINGS" button beside the main menu's buttons and beside the level's pause panel.
//
// Each change is written to the preference store at once (and flushed), so it takes effect
// in the same frame and survives a restart; "DEFAULTS" puts every setting back, "BACK" (or
// Escape, the pad's B or Back) closes the panel. Key bindings use a "press a key" capture: the
// next key or mouse button becomes the binding (Escape, the pad's B or Back cancel; the pad's own buttons are never bound); a key already bound to
// another action swaps with it, so no two actions share one.
//
// Works by touch, mouse, keys and gamepad: every control is a button at least 44 px high at
// 1280 x 720 (scaled with the screen); Up/Down (the pad's cross) choose a row, Left/Right
// change its value, Return or Space (the pad's A or Start) press it (Controls.h). While it is open the retained
// buttons under it take no presses and the menu's and level's own keys stand aside.
//
// The runner adds one to every scene (content name "SettingsPanel"); where there is no main
// menu and no pause panel it offers no button.
#pragma once

#include "core/Settings.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace dg {

class SettingsPanel : public Component {
    DG_COMPONENT(SettingsPanel, "SettingsPanel")
public:
    bool open = false;   ///< the panel is showing
    int selected = 0;    ///< the row keys and the pad act on
    int capturing = -1;  ///< KeyAction waiting for a key, -1 none

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void update() override;
    void on_gui() override;

    void Open();
    void Close();

    /// Rows of the panel, in order (two columns: 0..12 left, the rest right).
    static constexpr int kRows = 21;
    static constexpr int kFirstKeyRow = 13;
    static constexpr int kDefaultsRow = 19;
    static constexpr int kBackRow = 20;
    /// Changes row `row` of `s` one step: `dir` -1 or +1 for numbers and choices (wrapping
    /// for choices); 0 presses the row (toggles, next choice). Key rows and the two buttons
    /// are not changed here.
    static void step_row(Settings& s, int row, int dir);
    /// The value shown for `row` ("100%", "ON", "medium", "Space", "right button").
    static std::string row_value(const Settings& s, int row);
    static const char* row_label(int row);

private:
    void apply(const Settings& s);
    void press_row(int row);
    void bind_key(int action, const std::string& name);
    /// Where the opening button goes this frame; false when there is nowhere to open from.
    bool opener(Rect& r);
};

}  // namespace dg
