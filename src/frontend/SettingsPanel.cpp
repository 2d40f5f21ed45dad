/*
 * Runs one list of settings rows for mouse, keyboard and pad alike. The row index ties a row's
 * label, value text, step and place on the screen together. update handles keys, and on_gui draws
 * the rows and takes presses; both work on a copy of the settings and pass it to apply, which
 * stores it. While capturing is 0 or more, input goes to binding that action and the list does not
 * move. Open and Close also move the shared overlay flag, which makes the menu and the statistics
 * button stand aside.
 */
#include "frontend/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "core/Controls.h"
#include "frontend/MainMenu.h"
#include "level/GameInner.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

namespace {

// The order is shared with step_row, row_value and the key actions: rows 0 to 12 hold values, 13
// to 18 keys, 19 is DEFAULTS and 20 is BACK. Moving a label means moving its cases too.
constexpr const char* kLabels[SettingsPanel::kRows] = {
    "Look sensitivity", "Touch sensitivity", "Scope sensitivity", "Invert look up/down",
    "Music volume",     "Effects volume",    "Radio captions",    "Caption size",
    "Cross-hair",       "Frame rate",        "Quality",           "Capture the mouse",
    "Stick dead zone",  "Fire",              "Reload",            "Change gun",
    "Fire mode",        "Scope",             "Pause",             "DEFAULTS",
    "BACK"};

// From 43 with a step of 10, up gives (4 + 1) * 10 = 50 and down gives (52 / 10 - 1) * 10 = 40.
// From 100 they give 110 and 90. The division rounds toward zero, so v is expected not to be
// negative.
int step_in(int v, int dir, int step, int lo, int hi) {
    // Steps land on multiples of the step, so an odd stored value joins the grid.
    int next = dir > 0 ? (v / step + 1) * step : ((v + step - 1) / step - 1) * step;
    // Holds the ends: with a range of 10 to 400, a step up from 400 stays at 400 and a step down
    // from 10 stays at 10.
    return std::clamp(next, lo, hi);
}

// Needs an enum whose values run from 0 to count - 1 without gaps.
template <class E>
E cycle(E e, int count, int dir) {
    // In C++ the remainder of a negative number is negative, so count is added before the second
    // one. From 0 backwards with a count of 3: -1 + 3 gives 2, the last value.
    return E(((int(e) + (dir < 0 ? -1 : 1)) % count + count) % count);
}

const char* on_off(bool b) { return b ? "ON" : "OFF"; }

/// Reference layout (1280 x 720), scaled per axis to the screen.
struct Layout {
    // Width and height have their own factors, so on a screen that is not 16:9 the rows stretch to
    // fill it.
    float kx, ky;
    Rect ref(float x, float y, float w, float h) const { return {x * kx, y * ky, w * kx, h * ky}; }
    static constexpr float kRowPitch = 46, kRowHeight = 44, kTop = 92;
    /// The row's band: left column rows 0..12, right column the rest.
    Rect row(int i) const {
        // Each column counts its rows from its own top: row 14 is the second on the right, so its
        // y is 92 + 46 = 138.
        const bool right = i >= SettingsPanel::kFirstKeyRow;
        const int k = right ? i - SettingsPanel::kFirstKeyRow : i;
        float y = kTop + kRowPitch * float(k);
        // Sets the last two rows apart from the keys. DEFAULTS lands at 92 + 6 * 46 + 30 = 398 and
        // BACK at 92 + 7 * 46 + 46 = 460.
        if (i >= SettingsPanel::kDefaultsRow) y += 30 + 16 * float(i - SettingsPanel::kDefaultsRow);
        return right ? ref(720, y, 420, kRowHeight) : ref(150, y, 540, kRowHeight);
    }
};

}  // namespace

const char* SettingsPanel::row_label(int row) {
    // A row outside the table gives an empty string instead of a read past its end.
    return row >= 0 && row < kRows ? kLabels[row] : "";
}

void SettingsPanel::step_row(Settings& s, int row, int dir) {
    // A direction of 0 is a plain press and counts as a step forward. The on/off rows flip
    // whatever the direction is.
    const int d = dir == 0 ? 1 : dir;
    switch (row) {
        case 0: s.lookSensitivity = step_in(s.lookSensitivity, d, 10, 10, 400); break;
        case 1: s.touchSensitivity = step_in(s.touchSensitivity, d, 10, 10, 400); break;
        case 2: s.scopeSensitivity = step_in(s.scopeSensitivity, d, 5, 10, 400); break;
        case 3: s.invertY = !s.invertY; break;
        case 4: s.musicVolume = step_in(s.musicVolume, d, 10, 0, 100); break;
        case 5: s.effectsVolume = step_in(s.effectsVolume, d, 10, 0, 100); break;
        case 6: s.captions = !s.captions; break;
        case 7: s.captionSize = cycle(s.captionSize, 3, d); break;
        case 8: s.crosshair = cycle(s.crosshair, 2, d); break;
        case 9: s.showFps = !s.showFps; break;
        case 10: s.quality = cycle(s.quality, 3, d); break;
        case 11: s.mouseCapture = !s.mouseCapture; break;
        case 12: s.deadZone = step_in(s.deadZone, d, 5, 0, 50); break;
        // Key rows, DEFAULTS and BACK have nothing to step and leave the settings unchanged.
        default: break;
    }
}

std::string SettingsPanel::row_value(const Settings& s, int row) {
    switch (row) {
        case 0: return std::to_string(s.lookSensitivity) + "%";
        case 1: return std::to_string(s.touchSensitivity) + "%";
        case 2: return std::to_string(s.scopeSensitivity) + "%";
        case 3: return on_off(s.invertY);
        case 4: return std::to_string(s.musicVolume);
        case 5: return std::to_string(s.effectsVolume);
        case 6: return on_off(s.captions);
        case 7: return caption_size_name(s.captionSize);
        case 8: return crosshair_name(s.crosshair);
        case 9: return on_off(s.showFps);
        case 10: return quality_name(s.quality);
        case 11: return on_off(s.mouseCapture);
        case 12: return std::to_string(s.deadZone) + "%";
        default:
            // Row 13 shows the key of action 0, row 14 that of action 1, and so on. DEFAULTS and
            // BACK fall through to an empty text.
            if (row >= kFirstKeyRow && row < kDefaultsRow) return binding_label(s.keys[row - kFirstKeyRow]);
            return "";
    }
}

void SettingsPanel::fields(FieldVisitor& v) {
    DG_FIELD(v, open);
    DG_FIELD(v, selected);
    DG_FIELD(v, capturing);
}

const MethodTable* SettingsPanel::methods() const {
    static const MethodTable t{DG_METHOD(SettingsPanel, Open), DG_METHOD(SettingsPanel, Close)};
    return &t;
}

void SettingsPanel::Open() {
    open = true;
    // Opens with no capture pending, while selected is kept, so the highlight returns to the row
    // used last.
    capturing = -1;
    set_overlay_open(world(), true);
}

void SettingsPanel::Close() {
    // Keeps a call on a closed panel from lowering the overlay flag while the statistics panel
    // holds it up.
    if (!open) return;
    open = false;
    capturing = -1;
    set_overlay_open(world(), false);
}

// The panel's changes all pass through here, and each one stores the whole set and is flushed at
// once.
void SettingsPanel::apply(const Settings& s) {
    Prefs& p = world().prefs();
    store_settings(p, s);
    p.flush();
}

// Gives an action a new key without leaving two actions on it. With Fire on "mouse left" and
// Reload on "r", binding Reload to "mouse left" leaves Fire on "r".
void SettingsPanel::bind_key(int action, const std::string& name) {
    Settings s = settings(world());
    // The key moves here; the action that had it takes this action's old key.
    for (int i = 0; i < kKeyActionCount; ++i)
        if (i != action && s.keys[i] == name) s.keys[i] = s.keys[action];
    // Has to follow the loop, which still reads this action's old key to hand it over.
    s.keys[action] = name;
    apply(s);
    capturing = -1;
}

void SettingsPanel::press_row(int row) {
    if (row >= kFirstKeyRow && row < kDefaultsRow) {
        // Only starts the capture; the key itself arrives through update.
        capturing = row - kFirstKeyRow;
    } else if (row == kDefaultsRow) {
        // A default Settings object replaces everything, the key bindings included.
        apply(Settings{});
    } else if (row == kBackRow) {
        Close();
    } else {
        Settings s = settings(world());
        step_row(s, row, 0);
        apply(s);
    }
}

void SettingsPanel::update() {
    if (!open) return;
    const InputState& in = world().input();
    // Capture comes before navigation and each path out of this block returns, so the arrow keys
    // can be bound without also moving the list.
    if (capturing >= 0) {
        // The pad's buttons keep their actions: B or Back cancels, as Escape does.
        if (menu_key_down(in, MenuKey::Back)) {
            capturing = -1;
            return;
        }
        // The first key that valid_binding accepts wins. Keys it rejects leave the capture
        // waiting.
        for (const std::string& k : in.keys_pressed())
            if (valid_binding(k)) return bind_key(capturing, k);
        // Mouse buttons are tried after the keys, so a key pressed in the same frame is taken
        // first. The names are the strings stored as the binding.
        for (auto [button, name] : {std::pair{MouseButton::Left, "mouse left"},
                                    std::pair{MouseButton::Right, "mouse right"},
                                    std::pair{MouseButton::Middle, "mouse middle"}})
            if (in.mouse_button_down(button)) return bind_key(capturing, name);
        return;
    }
    if (menu_key_down(in, MenuKey::Back)) return Close();
    // Adding kRows - 1 steps back without going negative: with 21 rows, 0 becomes 20, so Up on the
    // first row wraps to BACK.
    if (menu_key_down(in, MenuKey::Up)) selected = (selected + kRows - 1) % kRows;
    if (menu_key_down(in, MenuKey::Down)) selected = (selected + 1) % kRows;
    // Left and Right act on value rows only, so they cannot start a capture or reset the settings.
    for (auto [key, dir] : {std::pair{MenuKey::Left, -1}, std::pair{MenuKey::Right, 1}})
        if (menu_key_down(in, key) && selected < kFirstKeyRow) {
            Settings s = settings(world());
            step_row(s, selected, dir);
            apply(s);
        }
    // Comes after the movement keys, so it presses the row that is selected once they have been
    // applied.
    if (menu_key_down(in, MenuKey::Accept)) press_row(selected);
}

// Fills r with the place of the SETTINGS button and returns whether to show it. In a menu that
// means the main panel without the quit confirmation, in a level the pause panel.
bool SettingsPanel::opener(Rect& r) {
    World& w = world();
    const float kx = float(w.screen_width()) / 1280, ky = float(w.screen_height()) / 720;
    // A menu, once found, decides alone, and the level is not asked.
    if (MainMenu* menu = w.find_component<MainMenu>()) {
        const bool main_shown = menu->mainmenuo && menu->mainmenuo->active_in_hierarchy();
        const bool quit_shown = menu->QuitePanel && menu->QuitePanel->active_in_hierarchy();
        r = {560 * kx, 344 * ky, 200 * kx, 76 * ky};
        return main_shown && !quit_shown;
    }
    if (GameInner* level = w.find_component<GameInner>()) {
        r = {905 * kx, 290 * ky, 220 * kx, 64 * ky};
        return level->pausepenel && level->pausepenel->active_in_hierarchy();
    }
    return false;
}

void SettingsPanel::on_gui() {
    World& w = world();
    Gui& g = gui(w);
    const Layout L{float(w.screen_width()) / 1280, float(w.screen_height()) / 720};
    GuiStyle button = g.skin().button;
    button.font_size = int(22 * L.ky);
    if (!open) {
        Rect r;
        // The order matters: opener fills r, which the button then uses, and no button is drawn
        // while another overlay is open.
        if (opener(r) && !overlay_open(w) && g.button(r, "SETTINGS", button)) Open();
        return;
    }
    const Settings s = settings(w);
    const Texture* plain = w.resources().texture("hud_plain");
    g.set_color({0.04f, 0.05f, 0.04f, 0.97f});
    g.draw_texture({0, 0, float(w.screen_width()), float(w.screen_height())}, plain);
    g.set_color(Color::white());

    GuiStyle title;
    title.font_size = int(34 * L.ky);
    title.alignment = TextAnchor::MiddleCenter;
    title.text_color = {0.88f, 0.6f, 0.16f, 1};
    g.label(L.ref(0, 28, 1280, 50), "SETTINGS", title);
    GuiStyle label;
    label.font_size = int(21 * L.ky);
    label.alignment = TextAnchor::MiddleLeft;
    label.text_color = {0.9f, 0.92f, 0.85f, 1};
    GuiStyle value = label;
    value.alignment = TextAnchor::MiddleCenter;
    value.text_color = {1.0f, 0.85f, 0.35f, 1};

    // Rows are drawn from s while presses collect in changed, so all values shown in one pass come
    // from the same state.
    Settings changed = s;
    bool dirty = false;
    for (int i = 0; i < kRows; ++i) {
        const Rect row = L.row(i);
        // The highlight is drawn before the row's text so that it lies behind it, and the tint is
        // then reset for what follows.
        if (i == selected) {
            g.set_color({0.88f, 0.6f, 0.16f, 0.25f});
            g.draw_texture(row, plain);
            g.set_color(Color::white());
        }
        if (i >= kDefaultsRow) {
            // These two act at once through press_row instead of going through changed.
            if (g.button(row, kLabels[i], button)) {
                selected = i;
                press_row(i);
            }
            continue;
        }
        g.label({row.x + 8 * L.kx, row.y, 230 * L.kx, row.height}, kLabels[i], label);
        const float cx = row.x + 240 * L.kx;
        // Lists the rows that step_row sends through step_in. A new numeric row must be added here
        // as well, or it gets a single button that can only step up.
        const bool numeric = i == 0 || i == 1 || i == 2 || i == 4 || i == 5 || i == 12;
        if (i >= kFirstKeyRow) {
            const int action = i - kFirstKeyRow;
            const Rect b{cx - 60 * L.kx, row.y, 230 * L.kx, row.height};
            // The prompt replaces the key's name while this action is waiting. A press on another
            // key row moves the capture to that action.
            if (g.button(b, capturing == action ? "PRESS A KEY" : row_value(s, i), button)) {
                selected = i;
                capturing = action;
            }
        } else if (numeric) {
            // Measured from the row's left edge, minus spans 240 to 292, the value 296 to 386 and
            // plus 390 to 442. The extra button on row 2 ends at 538, inside the row's 540.
            const Rect minus{cx, row.y, 52 * L.kx, row.height};
            const Rect shown{cx + 56 * L.kx, row.y, 90 * L.kx, row.height};
            const Rect plus{cx + 150 * L.kx, row.y, 52 * L.kx, row.height};
            if (g.button(minus, "-", button)) {
                selected = i;
                step_row(changed, i, -1);
                dirty = true;
            }
            g.label(shown, row_value(s, i), value);
            if (g.button(plus, "+", button)) {
                selected = i;
                step_row(changed, i, +1);
                dirty = true;
            }
            // The row test comes first, so the button exists on the scope row alone. The lambda
            // makes a copy of the button style with smaller text for it.
            if (i == 2 && g.button({cx + 210 * L.kx, row.y, 88 * L.kx, row.height}, "MATCH ZOOM",
                                   [&] {
                                       GuiStyle small = button;
                                       small.font_size = int(13 * L.ky);
                                       return small;
                                   }())) {
                selected = i;
                // Set directly and not stepped; a later minus or plus brings the value back to a
                // multiple of 5.
                changed.scopeSensitivity = kMatchZoomScopeSensitivity;
                dirty = true;
            }
        } else {
            const Rect b{cx, row.y, 202 * L.kx, row.height};
            if (g.button(b, row_value(s, i), button)) {
                selected = i;
                // Direction 0 flips a switch or moves a choice one on, so repeated presses come
                // round to the first choice again.
                step_row(changed, i, 0);
                dirty = true;
            }
        }
    }
    // Stores once after the loop, and only if a press changed something, so drawing alone does not
    // write the preferences.
    if (dirty) apply(changed);

    GuiStyle hint = label;
    hint.font_size = int(16 * L.ky);
    hint.alignment = TextAnchor::MiddleCenter;
    hint.text_color = {0.65f, 0.7f, 0.62f, 1};
    // Sits below BACK, which ends at 460 + 44 = 504 in reference units, and changes its text while
    // a capture is waiting.
    g.label(L.ref(720, 530, 420, 30),
            capturing >= 0 ? "Press the key or mouse button to use (Escape cancels)"
                           : "Up/Down choose, Left/Right change, Return presses",
            hint);
}

}  // namespace dg
