// A text that tells the controls of the device the game is played with: it sets the Text on
// its own object, when it wakes, to one of three texts (content name "ControlsText"):
//   touchText     the phone platform (drag to aim, tap the buttons)
//   mouseText     mouse and keyboard, aiming with the pointer over the drag area
//   capturedText  mouse and keyboard in the desktop window with captured aim
// An empty choice leaves the text empty (nothing is drawn), so a line can exist for one
// kind of device only. The texts name keys through placeholders ("{fire} fires", "{the
// scope} zooms": fill_controls in core/Controls.h), so the line names the player's own
// keys; it is written again whenever the keys or the pointer capture change (a remap in
// the settings panel opened over the pause panel shows at once).
#pragma once

#include <string>

#include "core/Settings.h"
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
    void update() override;

private:
    /// The text for the device in use, before filling.
    const std::string* choice();
    void write();
    const std::string* chosen_ = nullptr;  ///< the text last written, before filling
    std::string keys_[kKeyActionCount];    ///< the bindings it was filled with
};

}  // namespace dg
