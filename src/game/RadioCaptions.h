// Shows the words of the latest radio call as a caption at the foot of the screen for a few
// seconds, so the calls read as well as they sound (and show in headless draw lists).
// The runner adds one to every scene (content name "RadioCaptions"). The player's settings
// switch them off (settings.captions) and size them (settings.captionSize). A caption belongs to
// the scene whose call it shows: calls made before this scene was loaded are not shown,
// and nothing is shown while time stands still (pause and result panels).
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace dg {

class RadioCaptions : public Component {
    DG_COMPONENT(RadioCaptions, "RadioCaptions")
public:
    /// Seconds of game time a caption stays up.
    float seconds = 2.5f;

    void fields(FieldVisitor& v) override { DG_FIELD(v, seconds); }
    void awake() override;
    void on_gui() override;
    bool gui_draws_only() const override { return true; }

private:
    /// Game clock when the scene came up; earlier calls are another scene's.
    double shownFrom = 0;
    /// The caption in its quotes, kept from frame to frame so that drawing it each frame
    /// asks the heap for nothing.
    std::string quoted_;
};

}  // namespace dg
