/*
 * Checks how settings are read from and written to a Prefs store, with the defaults standing in
 * for whatever is absent or bad. The first tests call read_settings() and store_settings()
 * directly on an in-memory store and collect the complaints in a list. The last one goes through
 * settings(), which ties the values to a World, follows changes in its store and sends complaints
 * to its log. Absent values are silent, while each bad one yields a single line.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace dg {
namespace {

TEST(Settings, EmptyStoreGivesTheDefaultsWithoutALogLine) {
    Prefs p;
    p.open_in_memory();
    std::vector<std::string> problems;
    Settings s = read_settings(p, &problems);
    // Compares the whole struct; the three keys below pin down what some of the defaults are.
    EXPECT_EQ(s, Settings{});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.key(KeyAction::Fire), "space");
    EXPECT_EQ(s.key(KeyAction::Scope), "mouse right");
    EXPECT_EQ(s.key(KeyAction::Pause), "escape");
}

TEST(Settings, StoredValuesRoundTrip) {
    Prefs p;
    p.open_in_memory();
    Settings s;
    // The values differ from the defaults, so a field that isn't stored or read would come back as
    // its default and fail. Some sit on the end of their range, such as 10 for touchSensitivity, 0
    // for musicVolume and 50 for deadZone.
    s.lookSensitivity = 200;
    s.touchSensitivity = 10;
    s.scopeSensitivity = kMatchZoomScopeSensitivity;
    s.invertY = true;
    s.musicVolume = 0;
    s.effectsVolume = 55;
    s.captions = false;
    s.captionSize = CaptionSize::Large;
    s.crosshair = CrosshairStyle::HighContrast;
    s.showFps = true;
    s.quality = Quality::Low;
    s.mouseCapture = false;
    s.deadZone = 50;
    s.keys[int(KeyAction::Fire)] = "mouse left";
    s.keys[int(KeyAction::Pause)] = "p";
    store_settings(p, s);
    std::vector<std::string> problems;
    EXPECT_EQ(read_settings(p, &problems), s);
    EXPECT_TRUE(problems.empty());
    // Choices are stored as words and flags as 0 or 1. Changing either form would make stores
    // already written unreadable.
    EXPECT_EQ(p.get_string("settings.crosshair"), "high-contrast");
    EXPECT_EQ(p.get_int("settings.invertY"), 1);
}

// A bad value reads as the default and says so in one line naming key, value and default.
TEST(Settings, BadValuesFallBackToTheirDefaultWithOneLine) {
    // One bad entry per case: `value` holds an int or a string, and `line` is the exact complaint
    // expected.
    struct Case {
        const char* key;
        Prefs::Value value;
        const char* line;
    };
    // Covers numbers just past an end, such as 9 and 401 for 10..400, values of the wrong type,
    // and words outside the list. Words and key names are case-sensitive, so "High" and "Escape"
    // are refused. An empty key name is refused as well, and so is a pad button, because the pad's
    // buttons can't be assigned as keys.
    const Case cases[] = {
        {"settings.lookSensitivity", 9, "settings: settings.lookSensitivity = 9 is out of range 10..400; using 100"},
        {"settings.touchSensitivity", 401, "settings: settings.touchSensitivity = 401 is out of range 10..400; using 100"},
        {"settings.scopeSensitivity", std::string("25"), "settings: settings.scopeSensitivity = \"25\" is not a number; using 100"},
        {"settings.invertY", 2, "settings: settings.invertY = 2 is out of range 0..1; using 0"},
        {"settings.musicVolume", -1, "settings: settings.musicVolume = -1 is out of range 0..100; using 100"},
        {"settings.effectsVolume", 101, "settings: settings.effectsVolume = 101 is out of range 0..100; using 100"},
        {"settings.captions", std::string("yes"), "settings: settings.captions = \"yes\" is not a number; using 1"},
        {"settings.captionSize", std::string("huge"), "settings: settings.captionSize = \"huge\" is not one of small/medium/large; using medium"},
        {"settings.crosshair", 1, "settings: settings.crosshair = 1 is not one of classic/high-contrast; using classic"},
        {"settings.showFps", 7, "settings: settings.showFps = 7 is out of range 0..1; using 0"},
        {"settings.quality", std::string("High"), "settings: settings.quality = \"High\" is not one of low/medium/high; using high"},
        {"settings.mouseCapture", -3, "settings: settings.mouseCapture = -3 is out of range 0..1; using 1"},
        {"settings.deadZone", 51, "settings: settings.deadZone = 51 is out of range 0..50; using 15"},
        {"settings.key.fire", std::string(""), "settings: settings.key.fire = \"\" is not a key name; using space"},
        {"settings.key.pause", std::string("Escape"), "settings: settings.key.pause = \"Escape\" is not a key name; using escape"},
        {"settings.key.scope", 3, "settings: settings.key.scope = 3 is not a key name; using mouse right"},
        {"settings.key.reload", std::string("pad x"), "settings: settings.key.reload = \"pad x\" is not a key name; using r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Prefs p;
        p.open_in_memory();
        // Stores the value under its own type, since a string such as "25" must be refused even
        // though it looks like a number.
        if (auto* i = std::get_if<int>(&c.value)) p.set_int(c.key, *i);
        else p.set_string(c.key, std::get<std::string>(c.value));
        std::vector<std::string> problems;
        // Equality with a default Settings shows that the bad entry neither gets through nor
        // disturbs the other fields.
        EXPECT_EQ(read_settings(p, &problems), Settings{});
        // Stops the case here if the count is wrong, because the next line reads problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], c.line);
    }
}

// Both ends belong to the range: 10 and 400 for the sensitivities and 0 for the dead zone pass
// without a complaint.
TEST(Settings, RangeEndsAreAccepted) {
    Prefs p;
    p.open_in_memory();
    p.set_int("settings.lookSensitivity", 10);
    p.set_int("settings.touchSensitivity", 400);
    p.set_int("settings.deadZone", 0);
    std::vector<std::string> problems;
    Settings s = read_settings(p, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.lookSensitivity, 10);
    EXPECT_EQ(s.touchSensitivity, 400);
    EXPECT_EQ(s.deadZone, 0);
}

// The world's settings follow the store as it changes and report each bad value once,
// however often they are read.
TEST(Settings, WorldSettingsFollowTheStoreAndLogEachBadValueOnce) {
    test::TestWorld t;
    World& w = t.world();
    // This read comes before the first change on purpose, so values kept from it would have to be
    // renewed for the 250 below to appear.
    EXPECT_EQ(settings(w).lookSensitivity, 100);
    w.prefs().set_int("settings.lookSensitivity", 250);
    EXPECT_EQ(settings(w).lookSensitivity, 250);
    w.prefs().set_int("settings.deadZone", 90);
    // The stored 90 stays in place, so each of the five reads sees the default 15, yet only one
    // line may be logged.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(settings(w).deadZone, 15);
    // The store is read again while deadZone is still bad. The count of 1 below therefore shows
    // that the complaint isn't repeated on a re-read.
    w.prefs().set_int("settings.effectsVolume", 40);  // another change re-reads the store
    EXPECT_EQ(settings(w).effectsVolume, 40);
    EXPECT_EQ(w.log().count("settings: settings.deadZone = 90 is out of range 0..50; using 15"), 1u);
}

}  // namespace
}  // namespace dg
