/*
 * Carries the window's size and fullscreen state from one run to the next through two preference
 * keys, and decides frame by frame whether the pointer is captured. remembered_window parses the
 * preference file itself, while remember_window writes into an open Prefs; the shared key
 * constants keep the two in step. PointerCapture::update works out the wanted state and calls the
 * window only when that differs from the actual one. Between frames it keeps whether play was on
 * and whether a click is needed before capture returns.
 */
#include "desktop_window.h"

#include <cstdio>

#include "camera/MouseLock.h"
#include "core/MatchState.h"
#include "core/Controls.h"
#include "platform/content/loader.h"

namespace dg {

namespace {
const char* const kSizeKey = "window.size";
const char* const kFullscreenKey = "window.fullscreen";
}  // namespace

void remembered_window(const std::string& prefs_path, int& width, int& height, bool& fullscreen) {
    std::string text, error;
    std::map<std::string, Prefs::Value> values;
    if (!read_text_file(prefs_path, text, error) || !Prefs::parse(text, values, error)) return;
    if (auto it = values.find(kSizeKey); it != values.end()) {
        if (const auto* s = std::get_if<std::string>(&it->second)) {
            int w = 0, h = 0;
            char tail = 0;
            // The trailing %c catches leftovers: "1280x720" converts two items and passes,
            // "1280x720p" converts three and is refused. Width and height change together or not
            // at all.
            if (std::sscanf(s->c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w >= 16 && h >= 16 &&
                w <= 16384 && h <= 16384) {
                width = w;
                height = h;
            }
        }
    }
    if (auto it = values.find(kFullscreenKey); it != values.end())
        if (const int* f = std::get_if<int>(&it->second)) fullscreen = *f != 0;
}

void remember_window(Prefs& prefs, const Window& window) {
    prefs.set_string(kSizeKey, std::to_string(window.windowed_width()) + "x" +
                                   std::to_string(window.windowed_height()));
    prefs.set_int(kFullscreenKey, window.fullscreen() ? 1 : 0);
}

bool PointerCapture::playing(World& w) {
    // The scene is searched only while the reference is empty, not on every frame.
    if (!look_) look_ = Ref<MouseLock>(w.find_component<MouseLock>());
    MouseLock* look = look_.get();
    return look && look->enabled() && look->object().active_in_hierarchy() &&
           w.time_scale() > 0 && !match(w).isPause;
}

bool PointerCapture::enabled(World& w) const { return allowed_ && settings(w).mouseCapture; }

void PointerCapture::update(World& w, Window& window, bool focus_lost) {
    InputState& in = w.input();
    bool on = enabled(w);  // the settings panel may switch it during a run
    in.set_pointer_capture_on(on);
    if (!on) {
        if (window.pointer_captured() && window.set_pointer_captured(false, in))
            w.log("pointer released");
        return;
    }
    bool play = playing(w);
    // Only the step from not playing to playing clears the hold. Clearing it on every playing
    // frame would take the pointer back right after a release.
    if (play && !was_playing_) held_back_ = false;  // a level begins, or Resume
    was_playing_ = play;
    bool want = window.pointer_captured();
    if (focus_lost || !window.has_focus()) {
        want = false;  // back in the window, a click takes the pointer again
        held_back_ = true;
    } else if (!play) {
        want = false;
    } else if (want && (in.key_down("escape") ||
                        action_down(in, settings(w), KeyAction::Pause))) {
        want = false;  // the level pauses on the same key
        held_back_ = true;
    } else if (!want) {
        if (in.mouse_button_down(MouseButton::Left)) held_back_ = false;  // a click into the view
        want = !held_back_;
    }
    if (want != window.pointer_captured() && window.set_pointer_captured(want, in))
        w.log(want ? "pointer captured for aiming" : "pointer released");
}

}  // namespace dg
