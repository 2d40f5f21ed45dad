/*
 * Exercises the text form of an input script and its playback. parse_script turns a whole text
 * into a list of ScriptEvent values, or returns false with one error string. ScriptPlayer takes
 * that list over, and each apply call feeds the events due at the given time into an InputState
 * and returns the commands the caller must carry out itself. Playback needs begin_frame before
 * each apply, since button edges and axis motion belong to a single frame.
 */
#include <gtest/gtest.h>

#include "platform/input/script.h"

using namespace dg;

TEST(Script, ParsesEveryCommandInTimeOrder) {
    std::vector<ScriptEvent> ev;
    std::string err;
    // The key line stands first in the text but its time is 2.5, so it lands at index 4, behind
    // the events at 0, 1, 1 and 1.5. Events with equal times keep their order in the text: quit
    // and pad both have time 6 and come out as 8 and 9.
    ASSERT_TRUE(parse_script(R"(# a comment
2.5 key Escape down   # trailing comment
0 mouse 10 20
1 button right down
1 wheel -1
1.5 touch 0 begin 5 6
3 click 100 200
4 dump after-pause
5 screenshot shot.png
6 quit
6 pad rightshoulder up
)", "s.txt", ev, err)) << err;
    ASSERT_EQ(ev.size(), 10u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::Mouse);
    EXPECT_EQ(ev[4].kind, ScriptEvent::Kind::Key);
    EXPECT_EQ(ev[4].text, "escape");
    EXPECT_EQ(ev[8].kind, ScriptEvent::Kind::Quit);
    EXPECT_EQ(ev[9].kind, ScriptEvent::Kind::Key) << "a controller button presses its pad key";
    EXPECT_EQ(ev[9].text, "pad rightshoulder");
    EXPECT_FALSE(ev[9].down);
}

TEST(Script, ALabelOrFileNameIsTheRestOfTheLine) {
    std::vector<ScriptEvent> ev;
    std::string err;
    // Spaces inside a label survive, while the spaces before a comment, the tabs between words and
    // the carriage return of a Windows line end do not.
    ASSERT_TRUE(parse_script("1 dump after  the win   # comment\n"
                             "2\tscreenshot\tshots/level one.png\r\n"
                             "3 dump one\n",
                             "s.txt", ev, err))
        << err;
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].text, "after  the win");
    EXPECT_EQ(ev[1].text, "shots/level one.png");
    EXPECT_EQ(ev[2].text, "one");
}

TEST(Script, RefusesMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"x key a down", "s.txt:1: expected a time in seconds, got \"x\""},
        {"-1 quit", "s.txt:1: expected a time in seconds, got \"-1\""},
        {"1", "s.txt:1: missing command after the time"},
        {"\n\n1 jump", "s.txt:3: unknown command \"jump\""},
        {"1 key a sideways", "s.txt:1: key state must be down or up"},
        {"1 key a", "s.txt:1: expected \"key <name> down|up\""},
        {"1 mouse 1 y", "s.txt:1: \"y\" is not a number"},
        {"1 button centre down", "s.txt:1: button must be left, right or middle"},
        {"1 touch a begin 1 2", "s.txt:1: touch id must be a whole number"},
        {"1 touch 0 hover 1 2", "s.txt:1: touch phase must be begin, move or end"},
        {"1 click 1", "s.txt:1: expected \"click <x> <y>\""},
        {"1 dump", "s.txt:1: expected \"dump <label>\""},
        {"1 screenshot # no file", "s.txt:1: expected \"screenshot <file>\""},
        {"1 quit now", "s.txt:1: expected \"quit\""},
        {"1 pad z down", "s.txt:1: pad button must be a, b, x, y, leftshoulder, rightshoulder, "
                         "start, back, dpup, dpdown, dpleft or dpright"},
        {"1 pad a held", "s.txt:1: pad button state must be down or up"},
        {"nan quit", "s.txt:1: expected a time in seconds, got \"nan\""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(parse_script(c.text, "s.txt", ev, err)) << c.text;
        EXPECT_EQ(err, c.error);
    }
}

TEST(Script, PlayerFeedsInputAndSplitsClicksOverTwoFrames) {
    std::vector<ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(parse_script("0 mouse 100 100\n0.5 mouse 110 90\n1 click 20 30\n1 quit\n", "s", ev, err));
    ScriptPlayer p(std::move(ev));
    InputState in;
    in.begin_frame();
    EXPECT_TRUE(p.apply(0, in, 720, Platform::Desktop).empty());
    EXPECT_EQ(in.mouse_position(), Vec2(100, 100));
    in.begin_frame();
    p.apply(0.5, in, 720, Platform::Desktop);
    // Moving from (100, 100) to (110, 90) is 10 pixels right and 10 down, and a tenth per pixel
    // gives 1 and -1.
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -1.0f);
    in.begin_frame();
    auto cmds = p.apply(1.0, in, 720, Platform::Desktop);
    EXPECT_TRUE(in.mouse_button_down(MouseButton::Left));
    EXPECT_EQ(in.mouse_position(), Vec2(20, 690)) << "GUI point converted to bottom-left";
    EXPECT_TRUE(cmds.empty()) << "the quit waits for the frame after the press";
    in.begin_frame();
    // The time has not advanced since the last call. The release and the quit come out now only
    // because a new frame has begun.
    cmds = p.apply(1.0, in, 720, Platform::Desktop);
    EXPECT_TRUE(in.mouse_button_up(MouseButton::Left));
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].kind, ScriptEvent::Kind::Quit);
}
