/*
 * Feeds key and mouse state into single frames and reads the result from the GameManager that sits
 * beside DesktopControls on the camera object. One test runs the same keys on desktop and mobile
 * and expects only desktop to react. The other holds the left button before and after the pointer
 * is captured and watches the ammunition count.
 */
#include <gtest/gtest.h>

#include "gunner/GameManager.h"
#include "support/test_world.h"

using namespace dg;

TEST(DesktopControls, KeysCallTheOnScreenOperations) {
    for (Platform p : {Platform::Desktop, Platform::Mobile}) {
        WorldOptions o = test::TestWorld::default_options();
        o.platform = p;
        test::TestWorld t(o);
        t.load(R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
          "components": [{"type": "Camera"}, {"type": "GameManager"}, {"type": "DesktopControls"}]}]})");
        t.step();
        auto* gm = t.find("Main Camera")->get_component<GameManager>();
        ASSERT_TRUE(gm);
        EXPECT_FALSE(gm->firing);
        t.step(1, 1.0f / 60, [](InputState& in) { in.set_key("f", true); });
        EXPECT_EQ(gm->firing, p == Platform::Desktop) << "F toggles the fire mode on desktop only";
        // F is let go in a frame of its own, so the Q frame that follows holds one key.
        t.step(1, 1.0f / 60, [](InputState& in) { in.set_key("f", false); });
        // Compared with a value read just before, so the test does not depend on which gun is
        // first.
        int gun = gm->gun_temp;
        t.step(1, 1.0f / 60, [](InputState& in) { in.set_key("q", true); });
        EXPECT_EQ(gm->gun_temp != gun, p == Platform::Desktop) << "Q changes gun";
    }
}

TEST(DesktopControls, TheLeftButtonFiresOnlyWhileThePointerIsCaptured) {
    test::TestWorld t;
    t.load(R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
      "components": [{"type": "Camera"}, {"type": "GameManager", "GunMachine": {"ref": "Main Camera/Gun"}},
                     {"type": "DesktopControls"}],
      "children": [{"name": "Gun", "components": [{"type": "Animation", "playAutomatically": false,
        "clips": [{"name": "Fire", "length": 0.1, "wrapMode": "Once", "tracks": []}]}]}]}]})");
    t.step();
    auto* gm = t.find("Main Camera")->get_component<GameManager>();
    ASSERT_TRUE(gm);
    // This is the number of rounds left, so a shot lowers it: 30 before, 29 after one.
    auto shots = [&] { return t.fields("Main Camera", "GameManager")["playerGunBurst"].get<int>(); };
    gm->autoFire();  // manual mode: nothing fires by itself
    t.step(3, 1.0f / 60, [](InputState& in) { in.set_mouse_button(MouseButton::Left, true); });
    EXPECT_EQ(shots(), 30) << "an uncaptured left button is a pointer for the buttons";
    t->input().set_pointer_captured(true);
    t.step(1, 1.0f / 60, [](InputState& in) { in.set_mouse_button(MouseButton::Left, true); });
    EXPECT_EQ(shots(), 29) << "captured, the left button is the fire control";
}
