/*
 * Fills the object's Text from one of three source strings, then compares the choice and the
 * bindings with the last ones written on each update, rewriting only on a difference.
 */
#include "game/ControlsText.h"

#include <algorithm>

#include "core/Controls.h"
#include "platform/gui/ui.h"
#include "platform/loop/world.h"

namespace dg {

void ControlsText::awake() { write(); }

const std::string* ControlsText::choice() {
    const World& w = world();
    if (!w.is_desktop_platform()) return &touchText;
    return w.input().pointer_capture_on() ? &capturedText : &mouseText;
}

void ControlsText::update() {
    const Settings& s = settings(world());
    if (choice() != chosen_ || !std::equal(std::begin(keys_), std::end(keys_), std::begin(s.keys)))
        write();
}

void ControlsText::write() {
    Text* text = object().get_component<Text>();
    // Leaving before chosen_ is set makes update try again until a Text exists.
    if (!text) return;
    chosen_ = choice();
    const Settings& s = settings(world());
    std::copy(std::begin(s.keys), std::end(s.keys), std::begin(keys_));
    text->text = fill_controls(*chosen_, s);
}

}  // namespace dg
