/*
 * Averages the frame rate over a span of game time and shows it in a small window. Each update
 * adds one frame's rate to a running sum; the reading routine begun at start turns that sum into
 * text and a colour, then empties it; the GUI pass only shows the latest result.
 */
#include "gunner/FPS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gui/imgui.h"
#include "platform/loop/routine.h"
#include "platform/loop/world.h"

namespace dg {

std::string format_fixed(float value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // The largest float has 39 digits before the point, so with sign, point, ten decimals and
    // terminator the text needs at most 52 of the 64 bytes.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 10), double(value));
    return buf;
}

void FPS::fields(FieldVisitor& v) {
    DG_FIELD(v, startRect);
    DG_FIELD(v, updateColor);
    DG_FIELD(v, allowDrag);
    DG_FIELD(v, frequency);
    DG_FIELD(v, nbDecimal);
    DG_FIELD(v, accum, kPrivate);
    DG_FIELD(v, frames, kPrivate);
    DG_FIELD(v, color, kPrivate);
    DG_FIELD(v, sFPS, kPrivate);
    DG_FIELD(v, style, kPrivate);
}

const MethodTable* FPS::methods() const {
    static const MethodTable t{DG_METHOD(FPS, FPSReading), DG_METHOD(FPS, DoMyWindow)};
    return &t;
}

void FPS::start() { start_routine(FPSReading()); }

void FPS::update() {
    World& w = world();
    // The frame time is scaled too, so the quotient cancels slow motion: scale 0.5 and step 0.01
    // give 50. A not-a-number stays in the sum until a reading clears it.
    accum += w.time_scale() / w.delta_time();  // 0 / 0 while time is stopped
    ++frames;
}

Routine FPS::FPSReading() {
    // The first reading follows at once with an empty sum, so it shows 0 in yellow.
    accum = 0;
    frames = 1;
    for (;;) {
        float rate = accum / float(frames < 1 ? 1 : frames);
        sFPS = format_fixed(rate, nbDecimal);
        // Written so that a not-a-number (after a stop) falls through to green.
        if (rate < 30)
            color = rate > 10 ? Color::red() : Color::yellow();
        else
            color = Color::green();
        accum = 0;
        frames = 0;
        co_await wait_seconds(frequency);
    }
}

void FPS::on_gui() {
    Gui& g = gui(world());
    if (!style.made) {
        style.s = g.skin().label;
        style.s.text_color = Color::white();
        style.s.alignment = TextAnchor::MiddleCenter;
        style.made = true;
    }
    g.set_color(updateColor ? color : Color::white());
    // The returned rectangle is stored because it carries the dragged position into the next pass.
    startRect = g.window(
        0, startRect, [this](int id) { DoMyWindow(id); }, "");
}

void FPS::DoMyWindow(int /*windowID*/) {
    Gui& g = gui(world());
    g.label({0, 0, startRect.width, startRect.height}, sFPS + " FPS", style.s);
    if (allowDrag)
        g.drag_window({0, 0, float(world().screen_width()), float(world().screen_height())});
}

}  // namespace dg
