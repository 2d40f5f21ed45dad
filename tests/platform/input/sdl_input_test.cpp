// The SDL input backend fed with hand-made SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/sdl_input.h"

namespace dg {
namespace {

// The event is zeroed first, so fields the helper does not set are well defined. A which of 0
// stands for an ordinary mouse; SDL_TOUCH_MOUSEID would mark an event SDL made from a finger.
SDL_Event motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}
SDL_Event button(bool down, Uint8 b, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// SDL gives finger positions as fractions of the window from its top-left corner, so x and y run
// from 0 to 1 here, unlike the pixel values of the mouse helpers.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// GoogleTest builds a new fixture for each test, so no held button, finger or stick carries over.
// The screen size matters to the expected values: fractions are scaled by 800 and 600, and y is
// flipped against 600. Mobile behaviour is off unless a test turns it on.
struct SdlInputTest : ::testing::Test {
    SdlInput sdl{SdlInputConfig{.screen_width = 800, .screen_height = 600}};
    InputState in;
    void feed(const SDL_Event& e) { sdl.apply(in, &e); }
};

// The flip is height - 1 - y, so the top row 0 becomes 599 and the bottom row 599 becomes 0. Using
// height - y would put the top row at 600, outside the screen.
TEST_F(SdlInputTest, MousePositionHasABottomLeftOrigin) {
    feed(motion(10, 0, 0, 0));
    EXPECT_EQ(in.mouse_position(), Vec2(10, 599));
    feed(motion(799, 599, 0, 0));
    EXPECT_EQ(in.mouse_position(), Vec2(799, 0));
}

// Motion within one frame adds up: (10 + 5) * 0.1 is 1.5. The values come from the relative
// fields, not from the change in position, which is 10 between these two events while xrel says 5.
TEST_F(SdlInputTest, MouseAxesArePixelMotionTimesATenthWithYUp) {
    feed(motion(100, 100, 10, 4));
    feed(motion(110, 96, 5, -6));
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 1.5f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), 0.2f);  // down 4 then up 6 pixels
    in.begin_frame();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.0f);
}

TEST_F(SdlInputTest, ScrollWheelIsNotchesTimesATenth) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Both the whole and the precise field carry 2, so the result is the same whichever of them is
    // read.
    e.wheel.y = 2;
    e.wheel.preciseY = 2.0f;
    feed(e);
    EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.2f);
}

TEST_F(SdlInputTest, ButtonsHaveEdgesAndHeldState) {
    feed(button(true, SDL_BUTTON_RIGHT, 5, 5));
    EXPECT_TRUE(in.mouse_button(MouseButton::Right));
    EXPECT_TRUE(in.mouse_button_down(MouseButton::Right));
    EXPECT_EQ(in.touch_count(), 0) << "desktop: no touch emulation";
    // The press edge belongs to the frame it arrived in, but the held state lasts until the
    // release event comes.
    in.begin_frame();
    feed(button(false, SDL_BUTTON_RIGHT, 5, 5));
    EXPECT_FALSE(in.mouse_button(MouseButton::Right));
    EXPECT_TRUE(in.mouse_button_up(MouseButton::Right));
}

TEST_F(SdlInputTest, KeysByLowerCaseNameAndBackIsEscape) {
    struct Case { SDL_Keycode sym; SDL_Scancode sc; const char* name; };
    const Case cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "escape"}, {SDLK_SPACE, SDL_SCANCODE_SPACE, "space"},
        {SDLK_r, SDL_SCANCODE_R, "r"}, {SDLK_q, SDL_SCANCODE_Q, "q"}, {SDLK_f, SDL_SCANCODE_F, "f"},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, "return"}, {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, "escape"},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, "left shift"},
    };
    // Each key is released before the next case. Two cases share the name escape, and the second
    // could show no new press if the first were still held.
    for (const Case& c : cases) {
        in.begin_frame();
        feed(key(true, c.sym, c.sc));
        EXPECT_TRUE(in.key(c.name)) << c.name;
        EXPECT_TRUE(in.key_down(c.name)) << c.name;
        in.begin_frame();
        feed(key(false, c.sym, c.sc));
        EXPECT_FALSE(in.key(c.name)) << c.name;
        EXPECT_TRUE(in.key_up(c.name)) << c.name;
    }
}

TEST_F(SdlInputTest, KeyRepeatsAreNotNewPresses) {
    feed(key(true, SDLK_SPACE));
    // Starting a new frame drops the edge of the real press, so a key_down seen afterwards could
    // only have come from the repeat.
    in.begin_frame();
    feed(key(true, SDLK_SPACE, SDL_SCANCODE_SPACE, true));
    EXPECT_TRUE(in.key("space"));
    EXPECT_FALSE(in.key_down("space"));
}

TEST_F(SdlInputTest, FingersBecomeTouchesWithPhasesInPixels) {
    feed(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0).id, 0);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    // x is 0.25 * 800 = 200 and y is 600 - 1 - 0.5 * 600 = 299, the same bottom-left flip as for
    // the mouse. SDL's finger id 77 is replaced by a small id, starting from 0.
    EXPECT_EQ(in.touch(0).position, Vec2(200, 299));
    feed(finger(SDL_FINGERDOWN, 91, 0.75f, 0.0f));
    ASSERT_EQ(in.touch_count(), 2);
    EXPECT_EQ(in.touch(1).id, 1);
    EXPECT_EQ(in.touch(1).position, Vec2(600, 599));

    in.begin_frame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
    feed(finger(SDL_FINGERMOTION, 77, 0.3f, 0.5f));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    // The finger went from 200 to 0.3 * 800 = 240 pixels. The comparison has a tolerance because
    // 0.3 has no exact float value.
    EXPECT_NEAR(in.touch(0).delta_position.x, 40, 1e-3);
    EXPECT_NEAR(in.touch(0).delta_position.y, 0, 1e-3);

    in.begin_frame();
    feed(finger(SDL_FINGERUP, 77, 0.3f, 0.5f));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    // An ended touch stays readable for the rest of its frame and is dropped here. The second
    // finger then moves to index 0 but keeps id 1, so an index must not be used to follow a finger
    // across frames.
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0).id, 1);
    feed(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    EXPECT_EQ(in.touch(1).id, 0) << "the lowest free id is reused";
}

TEST_F(SdlInputTest, MobileLeftButtonEmulatesTouchZero) {
    sdl.config().mobile = true;
    feed(button(true, SDL_BUTTON_LEFT, 100, 100));
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0).id, 0);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.touch(0).position, Vec2(100, 499));
    in.begin_frame();
    feed(motion(110, 90, 10, -10));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    // Moving the mouse from y 100 to 90 is upward on the screen, so the touch goes from 499 to 509
    // and its delta is +10 in both directions.
    EXPECT_EQ(in.touch(0).delta_position, Vec2(10, 10));
    in.begin_frame();
    feed(button(false, SDL_BUTTON_LEFT, 110, 90));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    in.begin_frame();
    EXPECT_EQ(in.touch_count(), 0);
    feed(motion(120, 90, 10, 0));
    EXPECT_EQ(in.touch_count(), 0) << "motion without the button is no touch";
}

TEST_F(SdlInputTest, MobileIgnoresMouseEventsSynthesisedFromTouches) {
    sdl.config().mobile = true;
    feed(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    // SDL can report one finger twice, as a touch and as a mouse press carrying this special id.
    // With left-button emulation on, accepting both would turn one finger into two touches.
    feed(button(true, SDL_BUTTON_LEFT, 400, 300, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(in.touch_count(), 1);
}

TEST_F(SdlInputTest, RightStickAddsToTheLookAxesEveryFrame) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
    e.caxis.value = 32767;
    feed(e);
    e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTY;
    e.caxis.value = 3000;  // inside the dead zone
    feed(e);
    // SDL sends an axis event only when the stick moves, so the backend keeps the last value and
    // end_events adds it to the look axes. It has to be called once in each frame after the
    // events. Full deflection gives 0.5, while 3000 of 32767, about 9 percent, counts as zero.
    sdl.end_events(in);
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), 0.0f);
    in.begin_frame();
    sdl.end_events(in);  // no new event: the stick is still held
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.5f);
    // The event still names the vertical axis from above. SDL reports up as negative, so the sign
    // is turned to match a Mouse Y that grows upward.
    e.caxis.value = -32767;  // pushed up
    feed(e);
    sdl.end_events(in);
    EXPECT_GT(in.axis("Mouse Y"), 0.0f);
}

// The pad's buttons arrive as keys of their own, never as keyboard keys: what they do is
// the game's choice, so a remapped key cannot take them along.
TEST_F(SdlInputTest, ControllerButtonsPressTheirPadKeys) {
    const std::pair<SDL_GameControllerButton, const char*> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "pad a"},         {SDL_CONTROLLER_BUTTON_B, "pad b"},
        {SDL_CONTROLLER_BUTTON_X, "pad x"},         {SDL_CONTROLLER_BUTTON_Y, "pad y"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "pad leftshoulder"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "pad rightshoulder"},
        {SDL_CONTROLLER_BUTTON_START, "pad start"}, {SDL_CONTROLLER_BUTTON_BACK, "pad back"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "pad dpup"}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "pad dpleft"},
    };
    for (auto [button, key] : cases) {
        SCOPED_TRACE(key);
        // Besides clearing old edges, this keeps the count of pressed keys at one, as the button
        // of the previous case was pressed in an earlier frame.
        in.begin_frame();
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = uint8_t(button);
        feed(e);
        EXPECT_TRUE(in.key_down(key));
        EXPECT_EQ(in.keys_pressed().size(), 1u) << "and no other key";
        e.type = SDL_CONTROLLERBUTTONUP;
        feed(e);
        EXPECT_FALSE(in.key(key));
    }
    SDL_Event guide{};
    guide.type = SDL_CONTROLLERBUTTONDOWN;
    guide.cbutton.button = SDL_CONTROLLER_BUTTON_GUIDE;
    in.begin_frame();
    // The false result tells the caller that the event was not used as input. The other tests go
    // through feed, which drops that result.
    EXPECT_FALSE(sdl.apply(in, &guide)) << "the guide button presses nothing";
}

}  // namespace
}  // namespace dg
