/*
 * Loads a one-object scene with a Text and a ControlsText side by side, then reads the Text to see
 * which line was written into it. Platform, pointer capture and the first key preference are set
 * before the load, because the first checks read the text without stepping a frame. Preferences
 * changed after the load get one step to reach the text.
 */
#include <gtest/gtest.h>

#include "platform/gui/ui.h"
#include "support/test_world.h"

using namespace dg;

TEST(ControlsText, TellsTheControlsOfTheDeviceInUse) {
    struct Case {
        Platform platform;
        bool capture;
        const char* shown;
    } cases[] = {
        {Platform::Mobile, false, "drag"},
        {Platform::Mobile, true, "drag"},  // a phone never captures a pointer
        {Platform::Desktop, false, "mouse"},
        {Platform::Editor, false, "mouse"},
        {Platform::Desktop, true, "captured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        WorldOptions o = test::TestWorld::default_options();
        o.platform = c.platform;
        test::TestWorld t(o);
        t->input().set_pointer_capture_on(c.capture);
        // The Text starts as "old", so a component that wrote nothing would fail in each case.
        t.load(R"({"objects": [{"name": "Hint", "components": [{"type": "Text", "text": "old"},
          {"type": "ControlsText", "touchText": "drag", "mouseText": "mouse", "capturedText": "captured"}]}]})");
        EXPECT_EQ(t.find("Hint")->get_component<Text>()->text, c.shown);
    }
}

// The line names the player's keys, and follows a remap made while it is showing.
TEST(ControlsText, NamesTheKeysInUseAndFollowsARemap) {
    test::TestWorld t;
    t->prefs().set_string("settings.key.reload", "k");
    t.load(R"({"objects": [{"name": "Hint", "components": [{"type": "Text"},
      {"type": "ControlsText", "mouseText": "{fire} fires, {reload} reloads, {scope} zooms"}]}]})");
    // Bound by reference, so the second check reads the same component after the remap.
    const Text& text = *t.find("Hint")->get_component<Text>();
    EXPECT_EQ(text.text, "Space fires, K reloads, right button zooms");
    t->prefs().set_string("settings.key.fire", "left shift");
    t->prefs().set_string("settings.key.scope", "z");
    t.step();
    EXPECT_EQ(text.text, "Left Shift fires, K reloads, Z zooms");
}
