// The frame-rate window: readings, tint, decimals, stopped time and dragging, read from the
// behaviour's fields and the GUI draw list.
#include "gunner/FPS.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/gui_system.h"
#include "support/test_world.h"

namespace dg {
namespace {

using nlohmann::json;

// Builds a world with one object carrying the FPS behaviour, steps it frame by frame and compares
// the values the behaviour stores with what the GUI pass drew. Extra JSON is spliced in right
// after the type, so it must begin with a comma. The helpers read afresh on each call, because a
// step or a swapped world makes an earlier result stale. Tests with several cases swap a new world
// into t for each case, and the old one dies at the end of the loop body.
struct FPSWindow : ::testing::Test {
    test::TestWorld t;
    void load(const std::string& extra_fields = "") {
        t.load(R"({"objects": [{"name": "Counter", "components": [{"type": "FPS")" + extra_fields +
               "}]}]}");
    }
    json f() { return t.fields("Counter", "FPS"); }
    std::string reading() { return f()["sFPS"].get<std::string>(); }
    Color tint() {
        json c = f()["color"];
        return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
    }
    /// The window's label as drawn this frame.
    const DrawCmd2D* label() {
        // The text must be longer than the four-character suffix, so a label with no reading in
        // front of it does not count.
        for (const auto& c : t->system<GuiSystem>()->draw_list())
            if (c.kind == DrawCmd2D::Kind::Text && c.text.size() > 4 &&
                c.text.compare(c.text.size() - 4, 4, " FPS") == 0)
                return &c;
        return nullptr;
    }
    Rect rect() {
        json r = f()["startRect"];
        return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
};

TEST_F(FPSWindow, SixtyFramesASecondReadsSixtyInGreenEveryHalfSecond) {
    load();
    t.step(1);
    EXPECT_EQ(reading(), "0.0") << "the first reading comes at once, from nothing";
    EXPECT_EQ(tint(), Color::yellow());
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->text, "0.0 FPS");
    EXPECT_EQ(label()->color, Color::yellow()) << "white text under a yellow tint";

    t.step(29);  // 0.5 s after the first reading
    EXPECT_EQ(reading(), "0.0") << "no new reading before half a second";
    // Frame 31 is thirty frames of 1/60 s after the reading of frame 1. Other tests step 31 frames
    // for the same reason.
    t.step(1);
    EXPECT_EQ(reading(), "60.0");
    EXPECT_EQ(tint(), Color::green());
    EXPECT_EQ(label()->text, "60.0 FPS");
    EXPECT_EQ(label()->color, Color::green());
    EXPECT_EQ(label()->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label()->rect, (Rect{10, 10, 75, 50})) << "over the whole window";
}

// The expected value is the mean of the per-frame rates, not frames divided by time: the first
// case's four frames last 0.234 s, which would give about 17 instead of 30. Red lies between
// yellow and green: 10 is yellow, 20 red, 30 green.
TEST_F(FPSWindow, TintTableAtTheBounds) {
    // Exact binary frame times: a reading window of four frames averaging the rate.
    struct Case {
        std::vector<float> dts;
        const char* text;
        Color color;
    } cases[] = {
        {{1 / 64.0f, 1 / 32.0f, 1 / 16.0f, 1 / 8.0f}, "30.0", Color::green()},  // (64+32+16+8)/4
        {{1 / 8.0f, 1 / 8.0f, 1 / 16.0f, 1 / 8.0f}, "10.0", Color::yellow()},   // (8+8+16+8)/4
        {{1 / 16.0f, 1 / 16.0f, 1 / 32.0f, 1 / 16.0f}, "20.0", Color::red()},   // (16+16+32+16)/4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TestWorld fresh;
        std::swap(t, fresh);
        // The first frame's update counts in the first window; the wait then spans the rest.
        float wait = c.dts[1] + c.dts[2] + c.dts[3] - 0.01f;
        // The wait is 0.01 s shorter than the last three frames, so rounding cannot push the
        // reading past frame four. In the first case it is 0.20875 s: 0.09375 s have gone by after
        // frame three and 0.21875 s after frame four.
        load(R"(, "frequency": )" + std::to_string(wait));
        for (float dt : c.dts) t.step(1, dt);
        EXPECT_EQ(reading(), c.text);
        EXPECT_EQ(tint(), c.color);
    }
}

TEST_F(FPSWindow, DecimalsAreClampedToZeroThroughTen) {
    struct Case {
        int asked;
        size_t shown;
    } cases[] = {{15, 10}, {10, 10}, {3, 3}, {0, 0}, {-2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        test::TestWorld fresh;
        std::swap(t, fresh);
        load(R"(, "nbDecimal": )" + std::to_string(c.asked));
        // A frame time of 1/32 s is exact in binary, so the rate is 32 with zeros after the point,
        // however many decimals are shown.
        t.step(31, 1 / 32.0f);
        std::string r = reading();
        size_t dot = r.find('.');
        size_t decimals = dot == std::string::npos ? 0 : r.size() - dot - 1;
        EXPECT_EQ(decimals, c.shown) << r;
        EXPECT_EQ(r.substr(0, 2), "32");
        if (c.shown == 0) {
            EXPECT_EQ(r, "32");
        }
    }
}

TEST_F(FPSWindow, AfterAStopTheFirstReadingIsNotANumberInGreen) {
    load();
    t.step(31);
    ASSERT_EQ(reading(), "60.0");
    t->set_time_scale(0);
    t.step(120);
    EXPECT_EQ(reading(), "60.0") << "the wait does not end while time stands still";
    ASSERT_NE(label(), nullptr) << "the window is still drawn";
    t->set_time_scale(1);
    // These frames finish the window that was open during the stop. It contains the stopped frames
    // and reads NaN; the next window has none of them.
    t.step(30);
    EXPECT_EQ(reading(), "NaN");
    EXPECT_EQ(tint(), Color::green());
    t.step(30);
    EXPECT_EQ(reading(), "60.0") << "the next window is a number again";
}

TEST_F(FPSWindow, DraggingMovesTheWindowOnlyWhenAllowed) {
    // The input state counts y from the bottom of the 720-pixel screen, the window's rectangle
    // from the top.
    auto pointer = [](float x, float y, bool held) {
        return [=](InputState& in) {
            in.set_mouse_position({x, 720 - y});
            in.set_mouse_button(MouseButton::Left, held);
        };
    };
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        test::TestWorld fresh;
        std::swap(t, fresh);
        load(std::string(R"(, "allowDrag": )") + (allow ? "true" : "false"));
        t.step(1);
        // The press lands inside the window, and the last held position is 100 further right and
        // 50 further down, so the corner goes from (10, 10) to (110, 60).
        t.step_input(pointer(40, 30, true));
        t.step_input(pointer(90, 60, true));
        t.step_input(pointer(140, 80, true));
        t.step_input(pointer(140, 80, false));
        t.step(1);
        Rect want = allow ? Rect{110, 60, 75, 50} : Rect{10, 10, 75, 50};
        EXPECT_EQ(rect(), want);
        ASSERT_NE(label(), nullptr);
        EXPECT_EQ(label()->rect, want) << "the label goes with the window";
    }
}

TEST_F(FPSWindow, WhiteWhenTintingIsOff) {
    load(R"(, "updateColor": false)");
    t.step(31);
    EXPECT_EQ(tint(), Color::green()) << "the reading still picks a colour";
    EXPECT_EQ(label()->color, Color::white());
}

TEST(FPSFormatFixed, NonNumbersAndRounding) {
    // Rounding carries into the whole part here. In the last line twenty decimals are cut to ten,
    // the same bound as for nbDecimal.
    EXPECT_EQ(format_fixed(59.96f, 1), "60.0");
    EXPECT_EQ(format_fixed(0.0f / 0.0f, 1), "NaN");
    EXPECT_EQ(format_fixed(1.0f / 0.0f, 2), "Infinity");
    EXPECT_EQ(format_fixed(12.5f, 20), "12.5000000000");
}

}  // namespace
}  // namespace dg
