/*
 * Checks how key, mouse and pad presses turn into game actions and menu keys, and how texts name
 * the keys in use. Most tests walk a table of cases: pressed() builds the input of a single frame,
 * remapped() or a default Settings supplies the bindings, and the result is compared for every
 * action or menu key, so a press that also sets off a second one fails too. The tables give
 * actions by number, which ties them to the order of KeyAction.
 */
#include "core/Controls.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace dg {
namespace {

// The loops below go through this list, so an action left out of it would go unchecked.
constexpr KeyAction kActions[] = {KeyAction::Fire, KeyAction::Reload, KeyAction::Gun,
                                  KeyAction::Mode, KeyAction::Scope,  KeyAction::Pause};

/// Every action on another key (scope on the middle button).
Settings remapped() {
    Settings s;
    // Indexed by action number, so the order must follow KeyAction and there must be a name for
    // each of the kKeyActionCount actions.
    const char* keys[] = {"j", "k", "l", "m", "mouse middle", "p"};
    for (int i = 0; i < kKeyActionCount; ++i) s.keys[i] = keys[i];
    return s;
}

/// One frame in which only `press` went down (a key, a pad key or "mouse <button>").
InputState pressed(const std::string& press) {
    InputState in;
    // Opens the frame before the press, so that it counts as new in this frame. Another
    // begin_frame() afterwards would leave it held only.
    in.begin_frame();
    // Only these two mouse buttons are recognised; any other text is passed on as a key name.
    if (press == "mouse middle") in.set_mouse_button(MouseButton::Middle, true);
    else if (press == "mouse right") in.set_mouse_button(MouseButton::Right, true);
    else in.set_key(press, true);
    return in;
}

// Each press works exactly one action (or none), with the default keys and with every key
// moved: the pad's buttons keep their actions whatever the keys are, and a key that lost
// its action does nothing.
TEST(Controls, EachPressWorksItsActionOnlyWithDefaultAndRemappedKeys) {
    struct Case {
        const char* press;
        bool remap;
        int action;  ///< the KeyAction it presses, -1 none
    } cases[] = {
        {"space", false, 0},       {"r", false, 1},           {"q", false, 2},
        {"f", false, 3},           {"mouse right", false, 4}, {"escape", false, 5},
        {"j", true, 0},            {"k", true, 1},            {"l", true, 2},
        {"m", true, 3},            {"mouse middle", true, 4}, {"p", true, 5},
        {"space", true, -1},       {"r", true, -1},           {"escape", true, -1},
        {"mouse right", true, -1}, {"j", false, -1},          {"pad b", false, -1},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const std::pair<const char*, int> pad[] = {
        {"pad a", 0},           {"pad x", 1},     {"pad y", 2},   {"pad rightshoulder", 3},
        {"pad leftshoulder", 4}, {"pad start", 5}, {"pad back", 5}};
    // Adds each pad button twice, once with the default keys and once remapped, with the same
    // expected action. That makes 14 cases on top of the 18 in the table.
    for (bool remap : {false, true})
        for (auto [button, action] : pad) all.push_back({button, remap, action});
    for (const Case& c : all) {
        SCOPED_TRACE(std::string(c.press) + (c.remap ? ", keys remapped" : ""));
        const Settings s = c.remap ? remapped() : Settings{};
        const InputState in = pressed(c.press);
        for (KeyAction a : kActions) {
            // For an expected action of -1 the right side is false for all of the actions, so the
            // press must do nothing. With "space" and default keys, only action 0 may report true.
            EXPECT_EQ(action_down(in, s, a), int(a) == c.action) << key_action_name(a);
            EXPECT_EQ(action_held(in, s, a), int(a) == c.action) << key_action_name(a);
        }
    }
}

TEST(Controls, HeldAndDownAreApart) {
    InputState in;
    in.begin_frame();
    in.set_key("pad a", true);
    // Starting a second frame without releasing the button is what separates held from down.
    in.begin_frame();  // still held, no longer new
    EXPECT_TRUE(action_held(in, Settings{}, KeyAction::Fire));
    EXPECT_FALSE(action_down(in, Settings{}, KeyAction::Fire));
}

TEST(Controls, MenuKeysComeFromTheKeyboardAndThePad) {
    struct Case {
        const char* press;
        MenuKey key;
    } cases[] = {
        {"up", MenuKey::Up},         {"pad dpup", MenuKey::Up},       {"down", MenuKey::Down},
        {"pad dpdown", MenuKey::Down}, {"left", MenuKey::Left},       {"pad dpleft", MenuKey::Left},
        {"right", MenuKey::Right},   {"pad dpright", MenuKey::Right}, {"return", MenuKey::Accept},
        {"space", MenuKey::Accept},  {"pad a", MenuKey::Accept},      {"pad start", MenuKey::Accept},
        {"escape", MenuKey::Back},   {"pad b", MenuKey::Back},        {"pad back", MenuKey::Back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        const InputState in = pressed(c.press);
        // menu_key_down() takes no Settings, so these keys stay put when the player moves the
        // action keys.
        for (MenuKey k : {MenuKey::Up, MenuKey::Down, MenuKey::Left, MenuKey::Right,
                          MenuKey::Accept, MenuKey::Back})
            EXPECT_EQ(menu_key_down(in, k), k == c.key) << int(k);
    }
}

TEST(Controls, TextsNameTheKeysInUse) {
    // The rows show the rules for a placeholder. "the" is kept before a mouse button but dropped
    // before a key, so {the fire} becomes "Space". A capital at its start carries over to the
    // result, as in "Right button". An unknown name, empty braces or a missing closing brace
    // leaves the text as it was, so "{}{gun}}" turns into "{}Q}".
    struct Case {
        const char* text;
        bool remap;
        const char* shown;
    } cases[] = {
        {"{fire} fires, {reload} reloads, {scope} zooms", false, "Space fires, R reloads, right button zooms"},
        {"{fire} fires, {reload} reloads, {scope} zooms", true, "J fires, K reloads, middle button zooms"},
        {"{the scope} zooms in. {pause} pauses.", false, "the right button zooms in. Esc pauses."},
        {"{the scope} zooms in. {pause} pauses.", true, "the middle button zooms in. P pauses."},
        {"{the fire} fires", false, "Space fires"},
        {"{Scope} or the button zooms", false, "Right button or the button zooms"},
        {"{The scope} zooms", false, "The right button zooms"},
        {"{The scope} zooms", true, "The middle button zooms"},
        {"no keys {here} {fire", false, "no keys {here} {fire"},
        {"{}{gun}}", false, "{}Q}"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fill_controls(c.text, c.remap ? remapped() : Settings{}), c.shown);
    }
    // Each word gets a capital; a digit has none and comes back unchanged.
    EXPECT_EQ(binding_label("left shift"), "Left Shift");
    EXPECT_EQ(binding_label("return"), "Return");
    EXPECT_EQ(binding_label("7"), "7");
}

}  // namespace
}  // namespace dg
