/*
 * Draws the audio log's latest caption in quotes, centred low on the screen, after checking that
 * time runs, captions are on and the call is both recent and this scene's own.
 */
#include "game/RadioCaptions.h"

#include "core/Settings.h"
#include "platform/audio/audio.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

void RadioCaptions::awake() { shownFrom = world().time_precise(); }

void RadioCaptions::on_gui() {
    World& w = world();
    if (w.time_scale() == 0) return;
    const Settings& s = settings(w);
    if (!s.captions) return;
    auto* audio = w.system<AudioSystem>();
    if (!audio) return;
    const AudioLog& log = audio->play_log();
    if (log.last_caption().empty() || log.last_caption_time() < shownFrom) return;
    if (w.time_precise() - log.last_caption_time() > double(seconds)) return;
    Gui& g = gui(w);
    float W = float(w.screen_width()), H = float(w.screen_height());
    GuiStyle style;
    // Medium is the standing size; the band grows with the text so large captions fit.
    const float scale = s.captionSize == CaptionSize::Small   ? 0.75f
                        : s.captionSize == CaptionSize::Large ? 1.4f
                                                              : 1.0f;
    // On a 720 px high screen this gives 18, 25 or 35 for small, medium and large.
    style.font_size = int(H * 0.035f * scale);
    style.alignment = TextAnchor::MiddleCenter;
    style.text_color = {0.85f, 1.0f, 0.75f, 1};
    quoted_.assign(1, '"').append(log.last_caption()).push_back('"');
    // The left edge moves out as the width grows, keeping the band centred: at 1280 wide, large
    // starts at 192 and is 896 wide, so its middle stays at 640.
    g.label({W * 0.25f * (2 - scale), H * 0.74f, W * 0.5f * scale, H * 0.06f * scale}, quoted_, style);
}

}  // namespace dg
