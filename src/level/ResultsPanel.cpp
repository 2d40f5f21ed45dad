/*
 * Draws the finished level's numbers every GUI pass from the result that finish_level leaves in
 * the combat log, so nothing is kept between frames. Positions are laid out for 1280 x 720 and
 * scaled per axis, and a running y carries each row below the last.
 */
#include "level/ResultsPanel.h"

#include <cmath>
#include <cstdio>

#include "core/CombatLog.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

std::string clock_text(double seconds) {
    // Rounds to whole tenths before splitting, so carries come out right: 59.96 s becomes 600
    // tenths and prints 1:00.0, not 0:60.0.
    const long tenths = std::lround(std::max(0.0, seconds) * 10);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return buf;
}

void ResultsPanel::on_gui() {
    World& w = world();
    const CombatLog& log = combat_log(w);
    if (!log.result) return;
    const LevelResult& r = *log.result;
    Gui& g = gui(w);
    const float kx = float(w.screen_width()) / 1280, ky = float(w.screen_height()) / 720;
    // The heights must hold the rows below. At 720 lines a win uses 12 + 52 + 4 x 36 + 6 + 52 + 6
    // + 44 = 316 of 335, a loss 12 + 52 + 2 x 36 = 136 of 150; a new row needs a taller box.
    const Rect box{905 * kx, 170 * ky, 355 * kx, r.won ? 335 * ky : 150 * ky};
    g.set_color({0.05f, 0.07f, 0.05f, 0.85f});
    g.draw_texture(box, w.resources().texture("hud_plain"));
    // Resets the tint, which would otherwise darken the labels and stars drawn next.
    g.set_color(Color::white());

    GuiStyle title;
    title.font_size = int(30 * ky);
    title.alignment = TextAnchor::MiddleCenter;
    title.text_color = r.won ? Color{0.55f, 1.0f, 0.55f, 1} : Color{1.0f, 0.45f, 0.35f, 1};
    GuiStyle row;
    row.font_size = int(24 * ky);
    row.alignment = TextAnchor::MiddleLeft;
    GuiStyle value = row;
    value.alignment = TextAnchor::MiddleRight;
    value.text_color = {1.0f, 0.85f, 0.35f, 1};
    const float x = box.x + 20 * kx, width = box.width - 40 * kx, h = 36 * ky;
    float y = box.y + 12 * ky;
    g.label({box.x, y, box.width, 44 * ky}, r.won ? "RESULTS" : "MISSION FAILED", title);
    y += 52 * ky;
    // Name and value each keep to their own part of the row, so on a narrow screen the text
    // gets smaller instead of running into the other.
    auto line = [&](const char* name, const std::string& v) {
        g.label({x, y, width * 0.62f, h}, name, row);
        g.label({x + width * 0.64f, y, width * 0.36f, h}, v, value);
        y += h;
    };
    line("KILLS", std::to_string(r.kills));
    if (!r.won) {
        line("TIME SURVIVED", clock_text(r.seconds));
        return;
    }
    line("ACCURACY", std::to_string(r.accuracy) + "%");
    line("TIME", clock_text(r.seconds));
    line("HEALTH LEFT", std::to_string(r.health) + "%");

    y += 6 * ky;
    const float s = 52 * ky, gap = 14 * kx;
    // Centres the three stars: at 1280 x 720 they take 3 x 52 + 2 x 14 = 184 of 355, leaving 85.5
    // on each side.
    float sx = box.x + (box.width - 3 * s - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i, sx += s + gap)
        g.draw_texture({sx, y, s, s},
                       w.resources().texture(i < r.stars ? "hud_star" : "hud_star_empty"));
    y += s + 6 * ky;
    GuiStyle rules = row;
    rules.font_size = int(16 * ky);
    rules.alignment = TextAnchor::MiddleCenter;
    rules.text_color = {0.8f, 0.85f, 0.8f, 1};
    // Written into the stack each frame: the panel stays up while time stands still.
    char par[96];
    std::snprintf(par, sizeof par, "3 stars: health over 60%%, time %s or less",
                  clock_text(r.par).c_str());
    g.label({box.x, y, box.width, 22 * ky}, par, rules);
    g.label({box.x, y + 22 * ky, box.width, 22 * ky}, "2 stars: health over 30% or that time",
            rules);
}

}  // namespace dg
