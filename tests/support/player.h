// What a player does to a TestWorld within one frame, and what they see of its objects.
#pragma once

#include <string>

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "support/test_world.h"

namespace dg::test {

/// Whether the object at `path` is switched on (its own flag).
inline bool shown(TestWorld& t, const std::string& path) {
    ObjectRef o = t.path(path);
    return o && o->active_self();
}

/// Presses and releases the pointer at a GUI point (top-left origin) within one frame.
inline void tap(TestWorld& t, float x, float y) {
    Vec2 p{x, float(t->screen_height()) - y};
    t.step_input([&](InputState& in) {
        in.set_mouse_position(p);
        in.set_mouse_button(MouseButton::Left, true);
        in.set_mouse_button(MouseButton::Left, false);
    });
}

/// One frame in which the escape (back) key goes down and up again.
inline void press_escape(TestWorld& t) {
    t.step_input([](InputState& in) {
        in.set_key("escape", true);
        in.set_key("escape", false);
    });
}

}  // namespace dg::test
