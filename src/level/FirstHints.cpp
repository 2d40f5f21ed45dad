/*
 * Queues one-line tips on level 1 and draws the front one over a dark strip. update tests the
 * game's state and passes due tips to offer, which drops those already stored or waiting; the same
 * pass starts the front tip's clock and removes it when its time is up. on_gui only reads queue_
 * and shownSince_, so it draws nothing until update has started a tip.
 */
#include "level/FirstHints.h"

#include <algorithm>

#include "core/CombatLog.h"
#include "core/Controls.h"
#include "core/MatchState.h"
#include "core/levels.h"
#include "gunner/GameManager.h"
#include "level/GameInner.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

void FirstHints::fields(FieldVisitor& v) {
    DG_FIELD(v, seconds);
    v.field("queue", queue_, kPrivate);
}

std::string FirstHints::text(const std::string& name, bool desktop, bool captured,
                             const Settings& keys) {
    if (name == "aim")
        return !desktop  ? "Drag on the left of the screen to aim the gun"
               : captured ? "Move the mouse to aim the gun"
                          : "Move the mouse over the view to aim the gun";
    if (name == "auto") return "On a target the gun fires by itself";
    if (name == "reload")
        return desktop ? fill_controls("Reloading: the gun waits a few seconds ({reload} or RELOAD "
                                       "reloads early)", keys)
                       : "Reloading: the gun waits a few seconds (RELOAD reloads early)";
    if (name == "scope")
        return desktop ? fill_controls("{Scope} or the scope button zooms in", keys)
                       : "The scope button zooms in";
    return "";
}

void FirstHints::offer(const char* name) {
    const std::string key = std::string("hints.") + name;
    Prefs& p = world().prefs();
    if (p.get_int(key, 0) == 1) return;
    // A waiting tip is not stored yet, so without this search a condition that stays true would
    // queue it again on each frame.
    if (std::find(queue_.begin(), queue_.end(), name) != queue_.end()) return;
    queue_.push_back(name);
}

void FirstHints::update() {
    World& w = world();
    if (match(w).Levelselected != 1 || w.time_scale() == 0) return;
    GameManager* gm = w.find_component<GameManager>();
    if (!gm || !w.find_component<GameInner>()) return;
    const CombatLog& log = combat_log(w);
    if (log.level_start < 0) return;
    const double played = w.time_precise() - log.level_start;
    if (intro_ < 0) intro_ = double(level_facts(w, 1).intro);
    if (played >= intro_) offer("aim");
    // The first test keeps two empty references from counting as a match; GameManager sets the two
    // equal when the ray meets an enemy.
    if (gm->targetPointer && gm->targetPointer == gm->enemytargetpointer) offer("auto");
    if (log.reload_start >= 0) offer("reload");
    if (gm->points() >= 10) offer("scope");

    if (queue_.empty()) return;
    const double now = w.time_precise();
    if (shownSince_ < 0) {
        shownSince_ = now;
        // Stored when the tip comes up, not when it ends, so offer cannot queue it again after the
        // erase below.
        w.prefs().set_int("hints." + queue_.front(), 1);  // shown once, ever
    } else if (now - shownSince_ >= double(seconds)) {
        queue_.erase(queue_.begin());
        shownSince_ = -1;
    }
}

void FirstHints::on_gui() {
    World& w = world();
    if (queue_.empty() || shownSince_ < 0 || w.time_scale() == 0 || match(w).isPause) return;
    Gui& g = gui(w);
    const float SW = float(w.screen_width()), SH = float(w.screen_height());
    // On a 1280 x 720 screen this is x 256, y 144, width 768, height 54, with a font size of 24.
    const Rect box{0.2f * SW, 0.2f * SH, 0.6f * SW, 0.075f * SH};
    g.set_color({0, 0, 0, 0.6f});
    g.draw_texture(box, w.resources().texture("hud_plain"));
    // The strip is a white texture tinted black; the tint goes back to white so that it does not
    // darken the label.
    g.set_color(Color::white());
    GuiStyle style;
    style.font_size = int(0.034f * SH);
    style.alignment = TextAnchor::MiddleCenter;
    style.text_color = {1.0f, 0.92f, 0.6f, 1};
    g.label(box,
            text(queue_.front(), w.is_desktop_platform(), w.input().pointer_captured(), settings(w)),
            style);
}

}  // namespace dg
