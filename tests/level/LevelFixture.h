// A level scene for the level-flow tests: the controller with four levels' worth of
// enemy groups, intro cameras, objectives and briefing fields, the three result panels
// with their behaviours and buttons, and two audio sources (one already off).
//
// Buttons (GUI points, top-left origin): pause (1230, 50) on the HUD; on the pause panel
// resume (640, 300) and menu (640, 450); on the fail panel restart (640, 300) and menu
// (640, 450); on the win panel next (640, 300) and menu (640, 450).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "support/player.h"
#include "support/test_world.h"

namespace dg::test {

// Builds a small level scene as JSON text and writes it, with a splash and a menu scene, into a
// temporary content folder for a TestWorld. The scene text is glued together from raw string
// pieces, with the repeated buttons and numbered objects spliced in between, so commas at the
// joins belong to the pieces around them. The controller's fields point at objects by name or by
// path below UI, so renaming an object means changing its references too. content_with then saves
// the three scenes with an order file and returns options that point at the folder; it has to run
// before the world is constructed.
inline std::string level_scene_json() {
    // Makes one button whose click calls the given method of GameInner on the GameController
    // object. The rect is pasted in as JSON, not as a quoted string, in the order x, y, width,
    // height: [1180, 0, 100, 100] has its centre at (1230, 50), the point the tests tap. Moving a
    // button here means changing those taps.
    auto button = [](const char* name, const char* rect, const char* method) {
        return std::string(R"({"name": ")") + name + R"(", "components": [
          {"type": "UIRect", "rect": )" +
               rect + R"(}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": {"ref": "GameController"},
            "component": "GameInner", "method": ")" +
               method + R"("}]}]})";
    };
    std::string objects;
    // Adds an enemy group and an intro camera for levels 1 to 4, all inactive, so that whatever
    // shows later was switched on by the controller. Every entry ends in a comma, so another
    // object has to follow the block; Scenery4 does.
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        objects += R"({"name": "Enemies)" + n + R"(", "active": false},
                      {"name": "IntroCam)" +
                   n + R"(", "active": false},)";
    }
    // Starting states are chosen so that a change can be seen: the sceneries and the crosshair
    // start active, the controls, objectives and panels inactive, the briefing texts disabled, and
    // Radio off while Gun is on. The lists run from level 1 at the front and stop at level 4.
    // Resume, Restart and Next have the same rect, as have the three menu buttons, which works as
    // long as only one panel is up at a time.
    return R"({"objects": [
  {"name": "GameController", "components": [{"type": "GameInner",
    "pausepenel": {"ref": "UI/PausePanel"}, "gameoverpanel": {"ref": "UI/FailPanel"},
    "gamewinpanel": {"ref": "UI/WinPanel"}, "pausebutton": {"ref": "UI/PauseButton"},
    "EnemyToShow": [{"ref": "Enemies1"}, {"ref": "Enemies2"}, {"ref": "Enemies3"}, {"ref": "Enemies4"}],
    "killtext": {"ref": "UI/KillText"},
    "cut_scene_camera": [{"ref": "IntroCam1"}, {"ref": "IntroCam2"}, {"ref": "IntroCam3"}, {"ref": "IntroCam4"}],
    "rfbs_control": {"ref": "UI/Controls"},
    "objectives": [{"ref": "UI/Objective1"}, {"ref": "UI/Objective2"}, {"ref": "UI/Objective3"}, {"ref": "UI/Objective4"}],
    "level4": {"ref": "Scenery4"}, "level5": {"ref": "Scenery5"}, "level6": {"ref": "Scenery6"},
    "obj_text": [{"ref": "UI/Brief1"}, {"ref": "UI/Brief2"}, {"ref": "UI/Brief3"}, {"ref": "UI/Brief4"}],
    "ch": {"ref": "UI/Crosshair"},
    "button": {"ref": "UI/FireButton"}, "buttons": {"ref": "UI/SniperButton"}}]},
  )" + objects +
           R"(
  {"name": "Scenery4"}, {"name": "Scenery5"}, {"name": "Scenery6"},
  {"name": "Gun", "components": [{"type": "AudioSource"}]},
  {"name": "Radio", "components": [{"type": "AudioSource", "enabled": false}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "KillText", "components": [{"type": "UIRect", "rect": [0, 0, 200, 40]},
      {"type": "Text", "text": "Kills 0/8"}]},
    )" + button("PauseButton", "[1180, 0, 100, 100]", "pause") +
           R"(,
    {"name": "Crosshair"},
    {"name": "FireButton", "components": [{"type": "UIRect", "rect": [0, 600, 100, 100]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "SniperButton", "components": [{"type": "UIRect", "rect": [120, 600, 100, 100]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Controls", "active": false},
    {"name": "Objective1", "active": false}, {"name": "Objective2", "active": false},
    {"name": "Objective3", "active": false}, {"name": "Objective4", "active": false},
    {"name": "Brief1", "components": [{"type": "Text", "enabled": false}]},
    {"name": "Brief2", "components": [{"type": "Text", "enabled": false}]},
    {"name": "Brief3", "components": [{"type": "Text", "enabled": false}]},
    {"name": "Brief4", "components": [{"type": "Text", "enabled": false}]},
    {"name": "PausePanel", "active": false, "components": [
      {"type": "UIRect", "rect": [0, 0, 1280, 720]}, {"type": "FailPauseComp"}], "children": [
      )" + button("ResumeButton", "[540, 250, 200, 100]", "Resume") +
           R"(,
      )" + button("MenuButton", "[540, 400, 200, 100]", "MainMenub") +
           R"(]},
    {"name": "FailPanel", "active": false, "components": [
      {"type": "UIRect", "rect": [0, 0, 1280, 720]}, {"type": "FailPauseComp"}], "children": [
      )" + button("RestartButton", "[540, 250, 200, 100]", "Restart") +
           R"(,
      )" + button("MenuButton", "[540, 400, 200, 100]", "MainMenub") +
           R"(]},
    {"name": "WinPanel", "active": false, "components": [
      {"type": "UIRect", "rect": [0, 0, 1280, 720]},
      {"type": "level_complete_analytics", "Levelnumber": [{"ref": "UI/WinPanel/Level1"},
        {"ref": "UI/WinPanel/Level2"}, {"ref": "UI/WinPanel/Level3"}, {"ref": "UI/WinPanel/Level4"}]},
      {"type": "money", "moneyReward": {"ref": "UI/WinPanel/Reward"}}], "children": [
      {"name": "Level1", "active": false}, {"name": "Level2", "active": false},
      {"name": "Level3", "active": false}, {"name": "Level4", "active": false},
      {"name": "Reward", "components": [{"type": "Text", "text": "?"}]},
      )" + button("NextButton", "[540, 250, 200, 100]", "NextLevel") +
           R"(,
      )" + button("MenuButton", "[540, 400, 200, 100]", "MainMenub") +
           R"(]}
  ]}
]})";
}

// A valid scene without objects, used where a test never looks at the splash screen.
constexpr const char* kEmptyScene = R"({"objects": []})";

/// Options of a TestWorld whose content folder holds scene 0 `splash_json`, scene 1
/// `menu_json` and scene 2 `level_json`.
inline WorldOptions content_with(const std::string& menu_json,
                                 const std::string& level_json = level_scene_json(),
                                 const std::string& splash_json = kEmptyScene) {
    std::string dir = temp_dir("content");
    // The scenes folder must exist first: an ofstream does not create missing directories, and the
    // writes below would fail without a message.
    std::filesystem::create_directories(dir + "/scenes");
    // The position in this list is the scene index, counted from 0, so load_scene(2) gives the
    // level and index 1 is the menu. Each stream in these lines is a temporary that closes at the
    // end of its statement, so the files are complete before a world reads them.
    std::ofstream(dir + "/scenes/order.json")
        << R"({"scenes": ["splash.json", "menu.json", "level.json"]})";
    std::ofstream(dir + "/scenes/splash.json") << splash_json;
    std::ofstream(dir + "/scenes/menu.json") << menu_json;
    std::ofstream(dir + "/scenes/level.json") << level_json;
    // Starting from the default options keeps everything but the content folder the same as in
    // other test worlds.
    WorldOptions o = TestWorld::default_options();
    o.content_dir = dir;
    return o;
}

}  // namespace dg::test
