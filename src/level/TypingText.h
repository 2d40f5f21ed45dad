// TypingText: types a briefing into a text widget one character at a time, as a
// typewriter on the briefing panel. Idle until content calls true_text (the briefing of
// the level being played) or ShowDlgBar; then one character per wait of TimePause, which
// with the default comes to one character per frame.
#pragma once

#include <string>
#include <vector>

#include "core/MatchState.h"
#include "platform/gui/ui.h"
#include "platform/scene/component.h"

namespace dg {

class TypingText : public Component {
    DG_COMPONENT(TypingText, "TypingText")
public:
    /// Seconds of scaled time to wait after each typed character; default 0.0001.
    float TimePause = 0.0001f;
    /// The widget that shows the text.
    Ref<Text> DlgBar_Text;

    /// Types the briefing of the level being played (nothing outside levels 1 to 10).
    void true_text();
    /// Types `messege` into DlgBar_Text. Restarts time: typing runs on scaled time.
    void ShowDlgBar(std::string messege);
    /// The typing routine.
    Routine typeText();

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;

private:
    std::string Complete_Text;   ///< the part typed so far
    std::vector<char> CharText;  ///< the text being typed
};

}  // namespace dg
