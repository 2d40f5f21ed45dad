// The stand-alone briefing typewriter and objective panel that content binds.
#include "level/TypingText.h"

#include <gtest/gtest.h>

#include "core/MatchState.h"
#include "level/LevelFixture.h"
#include "level/Objective_Pnl.h"

namespace dg {
namespace {

using test::shown;
using test::TestWorld;

// The text widget starts disabled and holding "old", and both panels start inactive, so a test can
// tell an untouched object from one the code has set.
constexpr const char* kPanels = R"({"objects": [
  {"name": "Brief", "components": [{"type": "Text", "enabled": false, "text": "old"},
    {"type": "TypingText", "DlgBar_Text": {"ref": "Brief"}}]},
  {"name": "Objective", "components": [{"type": "Objective_Pnl",
    "Pnl": {"ref": "Panel"}, "Obj_Pnl": {"ref": "Goal"}}]},
  {"name": "Panel", "active": false}, {"name": "Goal", "active": false}
]})";

// The accessors dereference their lookups unchecked, so the names used here must match kPanels.
struct Panels {
    TestWorld t;
    Panels() {
        t.load(kPanels);
        t.step();
    }
    Component& typer() { return *t.find("Brief")->get_component<TypingText>(); }
    Component& objective() { return *t.find("Objective")->get_component<Objective_Pnl>(); }
    Text& text() { return *t.find("Brief")->get_component<Text>(); }
};

// A text of n characters takes n + 1 frames: the call itself shows the first, n - 1 steps show the
// rest, the next step begins the final wait and the one after it ends the routine.
TEST(TypingText, TypesTheLevelsBriefingOneFramePerCharacterPlusAFinalWait) {
    Panels p;
    match(p.t.world()).Levelselected = 1;
    const std::string briefing = "Welcome Captain!There Are 8 Enemy At BaseCamp Eliminate All....";
    // Time is stopped first so that the call has to set the scale back to 1; otherwise the steps
    // below would type nothing.
    p.t->set_time_scale(0);
    p.typer().call("true_text");
    EXPECT_FLOAT_EQ(p.t->time_scale(), 1) << "typing restarts time";
    EXPECT_TRUE(p.text().enabled());
    EXPECT_EQ(p.text().text, "W");
    p.t.step(int(briefing.size()) - 1);
    EXPECT_EQ(p.text().text, briefing);
    EXPECT_EQ(p.t->routine_count(), 1u);
    p.t.step();
    EXPECT_EQ(p.t->routine_count(), 1u) << "one more wait after the last character";
    p.t.step();
    EXPECT_EQ(p.t->routine_count(), 0u);
    EXPECT_EQ(p.text().text, briefing);
}

// With no characters to show, only the final wait is left, so a single step ends the routine.
TEST(TypingText, AnEmptyMessageEnablesAnEmptyWidgetAndWaitsOnce) {
    Panels p;
    p.typer().call("ShowDlgBar", std::string());
    EXPECT_TRUE(p.text().enabled());
    EXPECT_EQ(p.text().text, "");
    EXPECT_EQ(p.t->routine_count(), 1u);
    p.t.step();
    EXPECT_EQ(p.t->routine_count(), 0u);
}

TEST(TypingText, LevelsOutsideTheTableLeaveTheWidgetAlone) {
    for (int level : {0, 11}) {
        // A fresh world per level keeps the first case from affecting the second.
        Panels p;
        match(p.t.world()).Levelselected = level;
        p.typer().call("true_text");
        p.t.step(5);
        EXPECT_FALSE(p.text().enabled());
        EXPECT_EQ(p.text().text, "old");
    }
}

TEST(TypingText, StoppedTimeHoldsTheTypingAndANewTextTakesTheWidgetOver) {
    Panels p;
    p.typer().call("ShowDlgBar", std::string("abcdef"));
    p.t.step(2);
    EXPECT_EQ(p.text().text, "abc");
    p.t->set_time_scale(0);
    p.t.step(30);
    EXPECT_EQ(p.text().text, "abc");
    // Time is still stopped here, so XYZ can finish only if this call starts it again. XYZ needs
    // four of the ten frames; a surviving "abcdef" routine would have gone on writing to the same
    // widget.
    p.typer().call("ShowDlgBar", std::string("XYZ"));
    p.t.step(10);
    EXPECT_EQ(p.text().text, "XYZ");
    EXPECT_EQ(p.t->routine_count(), 0u) << "the earlier typing has ended";
}

// The second call, 1 s in, must not extend the display, and the ten stopped seconds must not
// count: at 1 + 1.9 = 2.9 s the panel is still up, at 3.05 s it is gone. A restarted timer would
// hold it until 4 s.
TEST(Objective_Pnl, ShowsForThreeSecondsFromTheFirstCallOnScaledTime) {
    Panels p;
    p.objective().call("true_objective");
    EXPECT_TRUE(shown(p.t, "Panel"));
    EXPECT_TRUE(shown(p.t, "Goal"));
    p.t.run_for(1);
    p.objective().call("true_objective");
    p.t->set_time_scale(0);
    p.t.run_for(10);
    EXPECT_TRUE(shown(p.t, "Panel")) << "stopped time holds the panel";
    p.t->set_time_scale(1);
    p.t.run_for(1.9f);
    EXPECT_TRUE(shown(p.t, "Panel"));
    p.t.run_for(0.15f);
    EXPECT_FALSE(shown(p.t, "Panel")) << "3 s after the first call";
    EXPECT_FALSE(shown(p.t, "Goal"));
}

}  // namespace
}  // namespace dg
