/*
 * Translates SDL events into InputState writes, flipping positions from SDL's top-left origin to
 * the bottom-left one. apply() takes one event at a time, and fingers_ maps SDL's finger ids to
 * small touch ids. With the mobile setting the left mouse button acts as touch 0 while emulating_
 * is set. Stick events only store a position, which end_events() turns into look movement, so it
 * belongs once in each frame, after that frame's events.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace dg {

namespace {

std::string key_name(const SDL_KeyboardEvent& k) {
    if (k.keysym.scancode == SDL_SCANCODE_AC_BACK || k.keysym.sym == SDLK_AC_BACK) return "escape";
    const char* n = SDL_GetKeyName(k.keysym.sym);
    // The name of the key symbol comes first, and the scancode's name is used only when the symbol
    // has none. If both are missing the result is empty, which apply() ignores.
    if (!n || !*n) n = SDL_GetScancodeName(k.keysym.scancode);
    std::string s = n ? n : "";
    // The cast matters because tolower is undefined for negative values, which bytes of a
    // non-ASCII key name can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* controller_key(uint8_t button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    // SDL gives null for a button it does not know, and null must not reach the std::string
    // parameter.
    return name ? gamepad_button_key(name) : nullptr;
}

bool mouse_button(uint8_t b, MouseButton& out) {
    if (b == SDL_BUTTON_LEFT) out = MouseButton::Left;
    else if (b == SDL_BUTTON_RIGHT) out = MouseButton::Right;
    else if (b == SDL_BUTTON_MIDDLE) out = MouseButton::Middle;
    else return false;
    return true;
}

}  // namespace

Vec2 SdlInput::to_screen(float x, float y) const {
    // Rows run from 0 to height - 1: with a height of 720, row 0 becomes 719 and row 719 becomes
    // 0.
    return {x, float(config_.screen_height) - 1.0f - y};
}

int SdlInput::finger_id(int64_t finger, bool create) {
    for (auto& [f, id] : fingers_)
        if (f == finger) return id;
    if (!create) return -1;
    int id = 0;
    // Finds the smallest free id: with 0 and 2 taken the new finger gets 1. The emulated touch
    // holds 0 without an entry in fingers_, so it is tested separately.
    for (;;) {
        bool used = emulating_ && id == 0;
        for (auto& entry : fingers_) used = used || entry.second == id;
        if (!used) break;
        ++id;
    }
    fingers_.push_back({finger, id});
    return id;
}

void SdlInput::release_finger(int64_t finger) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                  [&](const auto& e) { return e.first == finger; }),
                   fingers_.end());
}

// sdl_event must point to an SDL_Event. The result is true when the event was handled, even if
// nothing was written, as with a key repeat.
bool SdlInput::apply(InputState& in, const void* sdl_event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    const float w = float(config_.screen_width), h = float(config_.screen_height);
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            // SDL also makes mouse events out of touches and marks them with this id. The finger
            // events already deliver those touches, so using both would count a finger twice.
            if (config_.mobile && e.motion.which == SDL_TOUCH_MOUSEID) return false;
            Vec2 p = to_screen(float(e.motion.x), float(e.motion.y));
            // A captured pointer must stay parked, so only its relative movement is passed on,
            // through the axes below.
            if (!in.pointer_captured()) in.set_mouse_position(p);
            in.add_axis("Mouse X", float(e.motion.xrel) * config_.mouse_axis_scale);
            in.add_axis("Mouse Y", -float(e.motion.yrel) * config_.mouse_axis_scale);
            if (emulating_) in.touch_move(0, p);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (config_.mobile && e.button.which == SDL_TOUCH_MOUSEID) return false;
            MouseButton b;
            if (!mouse_button(e.button.button, b)) return false;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            Vec2 p = to_screen(float(e.button.x), float(e.button.y));
            if (!in.pointer_captured()) in.set_mouse_position(p);
            in.set_mouse_button(b, down);
            if (config_.mobile && b == MouseButton::Left) {
                // emulating_ pairs each begin with one end: a second down starts nothing, and an
                // up without a down ends nothing.
                if (down && !emulating_) {
                    emulating_ = true;
                    in.touch_begin(0, p);
                } else if (!down && emulating_) {
                    emulating_ = false;
                    in.touch_end(0, p);
                }
            }
            return true;
        }
        case SDL_MOUSEWHEEL: {
            // Falls back to the whole steps when the precise value is zero.
            float dy = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : float(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            in.add_axis("Mouse ScrollWheel", dy * config_.wheel_scale);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return true;
            std::string name = key_name(e.key);
            if (name.empty()) return false;
            in.set_key(name, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_FINGERDOWN: {
            int id = finger_id(e.tfinger.fingerId, true);
            in.touch_begin(id, to_screen(e.tfinger.x * w, e.tfinger.y * h));
            return true;
        }
        case SDL_FINGERMOTION: {
            int id = finger_id(e.tfinger.fingerId, false);
            // A finger whose press was not seen has no touch id, so its movement is dropped.
            if (id < 0) return false;
            in.touch_move(id, to_screen(e.tfinger.x * w, e.tfinger.y * h));
            return true;
        }
        case SDL_FINGERUP: {
            int id = finger_id(e.tfinger.fingerId, false);
            if (id < 0) return false;
            in.touch_end(id, to_screen(e.tfinger.x * w, e.tfinger.y * h));
            // Frees the touch id for a later finger; otherwise fingers_ would keep an entry for
            // every finger lifted.
            release_finger(e.tfinger.fingerId);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = float(e.caxis.value) / 32767.0f;
            // SDL reports a stick when its value changes, so one held still sends nothing. The
            // stored value lets end_events() keep turning the view.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX) stick_x_ = v;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) stick_y_ = v;
            else return false;
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* key = controller_key(e.cbutton.button);
            if (!key) return false;
            in.set_key(key, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default: return false;
    }
}

void SdlInput::end_events(InputState& in) {
    auto shape = [&](float v) {
        float a = std::fabs(v), dz = config_.stick_dead_zone;
        if (a <= dz) return 0.0f;
        // Rescales the range beyond the dead zone to start at 0, which avoids a jump at its edge:
        // with a zone of 0.2, 0.6 gives 0.4 / 0.8 = 0.5. The min is needed because a raw -32768 is
        // slightly more than full deflection.
        float t = std::min(1.0f, (a - dz) / (1.0f - dz));
        return std::copysign(t, v);
    };
    float x = shape(stick_x_), y = shape(stick_y_);
    // A stick at rest writes nothing, so an observer gets no empty Axis ops from it.
    if (x != 0) in.add_axis("Mouse X", x * config_.stick_look_scale);
    if (y != 0) in.add_axis("Mouse Y", -y * config_.stick_look_scale);  // SDL's stick y is down
}

}  // namespace dg
