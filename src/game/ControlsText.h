// A text that tells the controls of the device the game is played with: it sets the Text on
// its own object, when it wakes, to one of three texts (content name "ControlsText"):
//   touchText     the phone platform (drag to aim, tap the buttons)
//   mouseText     mouse and keyboard, aiming with the pointer over the drag area
//   capturedText  mouse and keyboard in the desktop window with captured aim
// An empty choice leaves the text empty (nothing is drawn), so a line can exist for one
// kind of device only.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace dg {

class ControlsText : public Component {
    DG_COMPONENT(ControlsText, "ControlsText")
public:
    std::string touchText;
    std::string mouseText;
    std::string capturedText;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, touchText);
        DG_FIELD(v, mouseText);
        DG_FIELD(v, capturedText);
    }
    void awake() override;
};

}  // namespace dg
