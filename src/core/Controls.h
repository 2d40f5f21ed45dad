// The player's controls: what presses each action, how the menus are worked from the
// keyboard and the game controller, and how a control is named on screen.
//
// An action (fire, reload, gun, mode, scope, pause) is pressed by its key binding
// (settings.key.*, Settings.h) and by its fixed button on a game controller. The pad's
// buttons arrive from the input layer as keys of their own ("pad a", input.h), never as the
// keyboard keys, so remapping a key never moves or breaks a pad button:
//
//   action   default key   pad button
//   fire     space         a
//   reload   r             x
//   gun      q             y
//   mode     f             right shoulder
//   scope    mouse right   left shoulder
//   pause    escape        start, back
//
// Menus (the settings and statistics panels, the main menu's back key) are worked with
// fixed keys that no binding changes:
//
//   menu key   keyboard        pad
//   up/down/left/right  the arrow keys   the cross
//   accept     return, space   a, start
//   back       escape          b, back
//
// Names shown to the player ("Space", "R", "right button", "Esc") come from
// binding_label(); fill_controls() puts the current names into a text that holds
// placeholders such as "{fire}" (see there), so a help line always names the keys in use.
#pragma once

#include <string>
#include <string_view>

#include "core/Settings.h"

namespace dg {

class InputState;

/// The pad key of the controller button fixed to `a` ("pad a", ...; "pad start" for pause).
const char* gamepad_action_key(KeyAction a);

/// Whether action `a` is held, or went down in this frame: its binding in `s` or its pad
/// button (pause: either of Start and Back).
bool action_held(const InputState& in, const Settings& s, KeyAction a);
bool action_down(const InputState& in, const Settings& s, KeyAction a);

enum class MenuKey { Up, Down, Left, Right, Accept, Back };
/// Whether a key or pad button of that menu key went down in this frame.
bool menu_key_down(const InputState& in, MenuKey k);

/// How the binding `name` is named on screen: "Space", "Esc", "Return", "R", "Left Shift",
/// "right button" for "mouse right". A letter or digit is shown in capitals.
std::string binding_label(std::string_view name);

/// `text` with every placeholder replaced by the current name of an action's control:
///   {fire} {reload} {gun} {mode} {scope} {pause}   binding_label() of the binding
///   {the fire} ... {the pause}                     the same, with "the " before a mouse
///                                                  button ("the right button"; "Z" for a key)
///   {Fire}, {The scope} ...                        the same, starting with a capital
/// A brace that starts no known placeholder stays as it is.
std::string fill_controls(std::string_view text, const Settings& s);

}  // namespace dg
