#include "game/RadioCaptions.h"

#include "platform/audio/audio.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

void RadioCaptions::awake() { shownFrom = world().time_precise(); }

void RadioCaptions::on_gui() {
    World& w = world();
    if (w.time_scale() == 0) return;
    auto* audio = w.system<AudioSystem>();
    if (!audio) return;
    const AudioLog& log = audio->play_log();
    if (log.last_caption().empty() || log.last_caption_time() < shownFrom) return;
    if (w.time_precise() - log.last_caption_time() > double(seconds)) return;
    Gui& g = gui(w);
    float W = float(w.screen_width()), H = float(w.screen_height());
    GuiStyle style;
    style.font_size = int(H * 0.035f);
    style.alignment = TextAnchor::MiddleCenter;
    style.text_color = {0.85f, 1.0f, 0.75f, 1};
    g.label({W * 0.25f, H * 0.74f, W * 0.5f, H * 0.06f}, "\"" + log.last_caption() + "\"", style);
}

}  // namespace dg
