// The phone plays in landscape. On the phone platform, while the screen is taller than it is
// wide, this covers the whole screen with a "turn your phone" notice that also takes every
// tap (nothing underneath can be pressed by accident); it goes as soon as the screen is
// turned. The runner adds one to every scene on the phone platform (content name
// "TurnPhoneNotice"); it builds its notice as a child object on the topmost canvas.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class TurnPhoneNotice : public Component {
    DG_COMPONENT(TurnPhoneNotice, "TurnPhoneNotice")
public:
    /// The words on the notice.
    std::string message = "Turn your phone to landscape to play";

    void fields(FieldVisitor& v) override { DG_FIELD(v, message); }
    void awake() override;
    void update() override;

private:
    ObjectRef notice_;
    void show_if_portrait();
};

}  // namespace dg
