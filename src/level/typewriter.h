// The briefing typewriter shared by the level controller and the stand-alone typing
// behaviour: types `chars` into `typed` one character per wait of `pause` seconds of scaled
// time, showing the text in the field that `field` returns (looked up afresh each step, so a
// field that goes away is simply skipped). A later start on the same state takes the field
// over: a run stops once the characters being typed, or the part typed so far, are no longer
// its own. The routine belongs to the behaviour that owns the state and ends with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/ui.h"
#include "platform/loop/routine.h"
#include "platform/loop/world.h"

namespace dg {

inline Routine type_characters(World& world, std::vector<char>& chars_field, std::string& typed_field,
                               const float& pause, std::function<Text*()> field) {
    world.set_time_scale(1);
    const std::vector<char> chars = chars_field;
    std::string typed = typed_field;
    for (size_t i = 0; i <= chars.size(); ++i) {
        if (chars_field != chars || typed_field != typed) co_return;
        if (i < chars.size()) {
            typed_field += chars[i];
            typed = typed_field;
            if (Text* t = field()) t->text = typed_field;
        }
        co_await wait_seconds(pause);
    }
}

}  // namespace dg
