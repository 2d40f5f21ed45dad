// The player's settings: every "settings.*" key of the preference store, validated, with
// its default. This is the one place that reads them; every module that acts on a setting
// asks `settings(world)` for the values in force.
//
//   key                          values                      default
//   settings.lookSensitivity     10..400 (percent)           100   mouse and stick aim
//   settings.touchSensitivity    10..400                     100   touch-drag aim
//   settings.scopeSensitivity    10..400                     100   extra scale while zoomed
//   settings.invertY             0/1                         0     pitch follows the other way
//   settings.musicVolume         0..100                      100   the music bus
//   settings.effectsVolume       0..100                      100   every other sound
//   settings.captions            0/1                         1     radio-call captions
//   settings.captionSize         small/medium/large          medium
//   settings.crosshair           classic/high-contrast       classic
//   settings.showFps             0/1                         0     frame-rate counter everywhere
//   settings.quality             low/medium/high             high  renderer detail
//   settings.mouseCapture        0/1                         1     captured aim in the window
//   settings.deadZone            0..50 (percent)             15    gamepad stick dead zone
//   settings.key.fire            key name                    space
//   settings.key.reload          key name                    r
//   settings.key.gun             key name                    q
//   settings.key.mode            key name                    f
//   settings.key.scope           key name                    mouse right
//   settings.key.pause           key name                    escape
//
// Numbers are stored as integers and text values as strings (the store holds nothing
// else). A key that is absent reads as its default silently; a value of the wrong kind or
// out of range reads as the default with one log line ("settings: settings.deadZone = 90
// is out of range 0..50; using 15"), written once per bad value, not once per read.
//
// Key names are the input layer's lower-case names ("space", "r", "left shift"), as in
// scripts; the mouse buttons are "mouse left", "mouse right" and "mouse middle".
//
// The values are read once and kept until the store changes (its revision), so asking
// every frame costs a comparison. The run report lists the values in force under
// "settings" (the same names without the prefix; bindings under "key").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dg {

class World;
class Prefs;

enum class CaptionSize { Small, Medium, Large };
enum class CrosshairStyle { Classic, HighContrast };
enum class Quality { Low, Medium, High };

/// The actions a player can put on another key.
enum class KeyAction { Fire, Reload, Gun, Mode, Scope, Pause };
inline constexpr int kKeyActionCount = 6;

struct Settings {
    int lookSensitivity = 100;   ///< percent; 100 is the unscaled turn rate
    int touchSensitivity = 100;  ///< percent
    int scopeSensitivity = 100;  ///< percent, on top of the other two while zoomed
    bool invertY = false;
    int musicVolume = 100;    ///< percent
    int effectsVolume = 100;  ///< percent
    bool captions = true;
    CaptionSize captionSize = CaptionSize::Medium;
    CrosshairStyle crosshair = CrosshairStyle::Classic;
    bool showFps = false;
    Quality quality = Quality::High;
    bool mouseCapture = true;
    int deadZone = 15;  ///< percent of full stick deflection
    /// Key names by KeyAction.
    std::string keys[kKeyActionCount] = {"space", "r", "q", "f", "mouse right", "escape"};

    const std::string& key(KeyAction a) const { return keys[int(a)]; }
    bool operator==(const Settings&) const = default;
};

/// "match zoom": the scope sensitivity that keeps the turn per screen width the same while
/// zoomed (the 10 degree to 40 degree field-of-view ratio).
inline constexpr int kMatchZoomScopeSensitivity = 25;

/// Text of the enumerations as stored ("small", "high-contrast", "low"...).
const char* caption_size_name(CaptionSize s);
const char* crosshair_name(CrosshairStyle s);
const char* quality_name(Quality q);
/// The store key of an action's binding ("settings.key.fire") and its short name ("fire").
const char* key_setting(KeyAction a);
const char* key_action_name(KeyAction a);

/// Reads and validates every setting from `prefs`. Each bad value adds one line to
/// `problems` and reads as its default.
Settings read_settings(const Prefs& prefs, std::vector<std::string>* problems = nullptr);
/// Writes every value to the store (the settings panel, the "defaults" button).
void store_settings(Prefs& prefs, const Settings& s);

/// The settings in force in `w`, re-read when its preference store changed; new problems
/// go to the world's log once.
const Settings& settings(World& w);

/// A front-end overlay (the settings or statistics panel) is open over the scene: the
/// menu's and the level's own key handling stand aside until it closes, and the retained
/// buttons under it take no presses. Reset with the scene.
bool overlay_open(World& w);
void set_overlay_open(World& w, bool open);

/// Whether `name` can be a binding: a non-empty, lower-case key name of printable
/// characters, at most 32 long, and not one of the pad's keys ("pad a"). What presses an
/// action (binding or pad button) is in Controls.h.
bool valid_binding(std::string_view name);

}  // namespace dg
