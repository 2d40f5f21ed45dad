/*
 * Lays saved progress over the retained menu, reading it from the preferences on each GUI pass and
 * caching nothing. on_gui looks for the MainMenu first. It then draws the open statistics panel
 * alone, stands aside for another overlay, or adds level cards and the STATS button to the menu
 * panel that is showing. Open and Close move this component's flag and the shared overlay flag
 * together, and MainMenu::update leaves the back key alone while the shared one is up. Positions
 * are in 1280 x 720 units, scaled separately across and down.
 */
#include "frontend/MenuProgress.h"

#include <cmath>
#include <string>

#include "core/Controls.h"
#include "frontend/MainMenu.h"
#include "level/LevelResults.h"
#include "level/ResultsPanel.h"
#include "platform/gui/imgui.h"
#include "platform/gui/ui.h"
#include "platform/loop/world.h"

namespace dg {

namespace {

// Counts a panel as shown only if it is active in the hierarchy, its own switch not being enough.
// An empty reference counts as hidden.
bool shown(const ObjectRef& o) { return o && o->active_in_hierarchy(); }

}  // namespace

void MenuProgress::fields(FieldVisitor& v) { DG_FIELD(v, open); }

const MethodTable* MenuProgress::methods() const {
    static const MethodTable t{DG_METHOD(MenuProgress, Open), DG_METHOD(MenuProgress, Close)};
    return &t;
}

void MenuProgress::Open() {
    open = true;
    // The shared flag makes MainMenu ignore the back key and SettingsPanel hide its opening
    // button.
    set_overlay_open(world(), true);
}

void MenuProgress::Close() {
    // Without this test, closing a panel that is not open would lower the shared flag while the
    // settings panel still needs it.
    if (!open) return;
    open = false;
    set_overlay_open(world(), false);
}

void MenuProgress::update() {
    const InputState& in = world().input();
    // Accept closes the panel as well, since BACK is the one button on it.
    if (open && (menu_key_down(in, MenuKey::Back) || menu_key_down(in, MenuKey::Accept))) Close();
}

void MenuProgress::on_gui() {
    World& w = world();
    MainMenu* menu = w.find_component<MainMenu>();
    if (!menu) return;
    // Tested before overlay_open, because this panel raised that flag itself and the other order
    // would keep it from being drawn.
    if (open) return draw_panel();
    if (overlay_open(w)) return;
    if (shown(menu->levelselection)) draw_cards();
    // The button is left out while the quit confirmation is up, as it would be drawn over it.
    if (shown(menu->mainmenuo) && !shown(menu->QuitePanel)) {
        Gui& g = gui(w);
        // On a 1920 x 1080 screen both factors are 1.5, so the button's 560, 444, 200 x 64 becomes
        // 840, 666, 300 x 96.
        const float kx = float(w.screen_width()) / 1280, ky = float(w.screen_height()) / 720;
        GuiStyle button = g.skin().button;
        button.font_size = int(22 * ky);
        if (g.button({560 * kx, 444 * ky, 200 * kx, 64 * ky}, "STATS", button)) Open();
    }
}

void MenuProgress::draw_cards() {
    World& w = world();
    // Used without a null test: on_gui calls this after finding a menu in the same pass.
    MainMenu* menu = w.find_component<MainMenu>();
    Gui& g = gui(w);
    const float kx = float(w.screen_width()) / 1280, ky = float(w.screen_height()) / 720;
    const Prefs& p = w.prefs();
    GuiStyle line;
    line.font_size = int(17 * ky);
    line.alignment = TextAnchor::MiddleCenter;
    line.text_color = {0.92f, 0.9f, 0.8f, 1};
    for (size_t i = 0; i < menu->Buttons.size(); ++i) {
        SceneObject* card = menu->Buttons[i].get();
        const Button* b = card ? card->get_component<Button>() : nullptr;
        const UIRect* box = card ? card->get_component<UIRect>() : nullptr;
        // Locked levels are not interactable and so get no stars or results. Empty entries and
        // buttons without a UIRect are passed over too.
        if (!b || !box || !b->interactable || !card->active_in_hierarchy()) continue;
        const int level = int(i) + 1;
        const Rect r{box->rect.x * kx, box->rect.y * ky, box->rect.width * kx, box->rect.height * ky};
        // In the card's empty band between the number and the name.
        const int stars = p.get_int(progress_key(level, "stars"), 0);
        // The star size follows the height factor in both directions, which keeps the stars square
        // on a screen of another shape.
        const float s = 34 * ky, gap = 8 * kx;
        // Centres three stars and two gaps. At reference size they take 3 * 34 + 2 * 8 = 118, so
        // on a card 300 wide the first star starts 91 in.
        float x = r.x + (r.width - 3 * s - 2 * gap) / 2;
        const float y = r.y + 0.52f * r.height;
        for (int k = 0; k < 3; ++k, x += s + gap)
            g.draw_texture({x, y, s, s},
                           w.resources().texture(k < stars ? "hud_star" : "hud_star_empty"));
        const std::string best_time = progress_key(level, "bestTime");
        // The time is stored in whole tenths: 834 reaches clock_text as 83.4. A missing key shows
        // "-", so a level with no time does not look like a time of zero.
        const std::string time = p.has_key(best_time)
                                     ? clock_text(p.get_int(best_time) / 10.0)
                                     : std::string("-");
        const int score = p.get_int(progress_key(level, "bestScore"), 0);
        g.label({r.x, y + s + 2 * ky, r.width, 22 * ky},
                "BEST " + time + "   SCORE " + std::to_string(score), line);
    }
}

void MenuProgress::draw_panel() {
    World& w = world();
    Gui& g = gui(w);
    const float kx = float(w.screen_width()) / 1280, ky = float(w.screen_height()) / 720;
    const Prefs& p = w.prefs();
    g.set_color({0.04f, 0.05f, 0.04f, 0.97f});
    g.draw_texture({0, 0, float(w.screen_width()), float(w.screen_height())},
                   w.resources().texture("hud_plain"));
    // Puts the tint back to white; otherwise the dark backdrop colour would carry over to the text
    // and stars that follow.
    g.set_color(Color::white());

    GuiStyle title;
    title.font_size = int(34 * ky);
    title.alignment = TextAnchor::MiddleCenter;
    title.text_color = {0.88f, 0.6f, 0.16f, 1};
    g.label({0, 28 * ky, 1280 * kx, 50 * ky}, "STATISTICS", title);
    GuiStyle name;
    name.font_size = int(22 * ky);
    name.alignment = TextAnchor::MiddleLeft;
    name.text_color = {0.9f, 0.92f, 0.85f, 1};
    GuiStyle value = name;
    value.alignment = TextAnchor::MiddleRight;
    value.text_color = {1.0f, 0.85f, 0.35f, 1};

    const int shots = p.get_int("stats.shots", 0), hits = p.get_int("stats.hits", 0);
    const int seconds = p.get_int("stats.playSeconds", 0);
    // Accuracy is rounded to a whole percent, so 7 hits from 30 shots show 23%, and "-" avoids
    // dividing by zero before the first shot. A play time of 3725 seconds reads 1h 2m 5s.
    const std::pair<const char*, std::string> rows[] = {
        {"Shots fired", std::to_string(shots)},
        {"Hits", std::to_string(hits)},
        {"Accuracy", shots > 0 ? std::to_string(int(std::lround(100.0 * hits / shots))) + "%" : "-"},
        {"Kills", std::to_string(p.get_int("stats.kills", 0))},
        {"Time played", std::to_string(seconds / 3600) + "h " + std::to_string(seconds / 60 % 60) + "m " +
                            std::to_string(seconds % 60) + "s"},
        {"Levels won", std::to_string(p.get_int("stats.wins", 0))},
        {"Levels lost", std::to_string(p.get_int("stats.losses", 0))},
    };
    float y = 110 * ky;
    for (const auto& [label, v] : rows) {
        // Label and value share one rectangle, the first aligned left and the second right, which
        // forms the two columns.
        g.label({120 * kx, y, 420 * kx, 40 * ky}, label, name);
        g.label({120 * kx, y, 420 * kx, 40 * ky}, v, value);
        y += 46 * ky;
    }

    GuiStyle heading = name;
    heading.text_color = {0.88f, 0.6f, 0.16f, 1};
    g.label({640 * kx, 110 * ky, 560 * kx, 40 * ky}, "ACHIEVEMENTS", heading);
    // Starts one row pitch of 46 below the heading at 110, level with the second row of
    // statistics.
    y = 156 * ky;
    GuiStyle small = name;
    small.font_size = int(19 * ky);
    for (const Achievement& a : kAchievements) {
        // An absent key reads as 0 and so as not earned.
        const bool earned = p.get_int(a.key, 0) == 1;
        small.text_color = earned ? Color{0.9f, 0.92f, 0.85f, 1} : Color{0.5f, 0.52f, 0.48f, 1};
        g.draw_texture({640 * kx, y + 4 * ky, 32 * ky, 32 * ky},
                       w.resources().texture(earned ? "hud_star" : "hud_star_empty"));
        // The offset of 42 uses the height factor because the star before it is sized that way, so
        // the gap between them holds on any screen shape.
        g.label({640 * kx + 42 * ky, y, 520 * kx, 40 * ky}, a.title, small);
        GuiStyle state = value;
        state.font_size = int(17 * ky);
        state.text_color = small.text_color;
        g.label({640 * kx, y, 560 * kx, 40 * ky}, earned ? "EARNED" : "not yet", state);
        y += 46 * ky;
    }

    GuiStyle button = g.skin().button;
    button.font_size = int(22 * ky);
    // Closing shows from the next pass on, as the panel is already drawn in this one.
    if (g.button({490 * kx, 600 * ky, 300 * kx, 60 * ky}, "BACK", button)) Close();
}

}  // namespace dg
