#include "game/ControlsText.h"

#include "platform/gui/ui.h"
#include "platform/loop/world.h"

namespace dg {

void ControlsText::awake() {
    Text* text = object().get_component<Text>();
    if (!text) return;
    const World& w = world();
    if (!w.is_desktop_platform()) text->text = touchText;
    else if (w.input().pointer_capture_on()) text->text = capturedText;
    else text->text = mouseText;
}

}  // namespace dg
