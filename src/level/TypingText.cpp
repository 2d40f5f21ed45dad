/*
 * Feeds a briefing to the shared typewriter routine. true_text looks up the level's text and
 * passes it to ShowDlgBar, which resets the buffers and starts typeText.
 */
#include "level/TypingText.h"

#include "core/levels.h"
#include "level/typewriter.h"
#include "platform/loop/world.h"

namespace dg {

void TypingText::fields(FieldVisitor& v) {
    DG_FIELD(v, TimePause);
    DG_FIELD(v, Complete_Text, kPrivate);
    DG_FIELD(v, CharText, kPrivate);
    DG_FIELD(v, DlgBar_Text);
}

const MethodTable* TypingText::methods() const {
    static const MethodTable t{DG_METHOD(TypingText, true_text), DG_METHOD(TypingText, ShowDlgBar),
                               DG_METHOD(TypingText, typeText)};
    return &t;
}

void TypingText::true_text() {
    std::string text = level_facts(world(), match(world()).Levelselected).briefing;
    if (!text.empty()) ShowDlgBar(text);
}

void TypingText::ShowDlgBar(std::string messege) {
    world().set_time_scale(1);
    // Both buffers are set before the routine starts, because typeText hands them to
    // type_characters; leftover text would otherwise precede the new briefing.
    CharText.assign(messege.begin(), messege.end());
    Complete_Text.clear();
    if (Text* t = DlgBar_Text.get()) {
        t->text.clear();
        t->set_enabled(true);
    }
    start_routine(typeText());
}

Routine TypingText::typeText() {
    // The widget goes in as a lookup, so the reference is resolved whenever the routine asks.
    return type_characters(world(), CharText, Complete_Text, TimePause,
                           [this] { return DlgBar_Text.get(); });
}

}  // namespace dg
