// A menu scene for the front-end tests: MainMenu with its four panels, four level
// buttons (each with a marker child whose Image starts off and Button on), the sound
// switch and the loading panel with its bar and advert behaviour.
//
// Buttons (GUI points, top-left origin): on the main panel play (640, 240), sound
// (640, 340), quit (640, 440), rate (640, 540), more (640, 640); on level selection the
// level buttons at (200 + 250 i, 350) for i = 0..3 (the first three call Levelone,
// LevelTwo and LevelThree, the fourth SelectedLevel 4) and back (70, 50); on the quit
// panel yes (515, 440) and no (765, 440).
#pragma once

#include <string>

namespace dg::test {

inline std::string menu_scene_json() {
    auto binding = [](const char* method, const char* argument = nullptr) {
        std::string b =
            std::string(
                R"({"target": {"ref": "MenuController"}, "component": "MainMenu", "method": ")") +
            method + "\"";
        if (argument)
            b += std::string(R"(, "argument": ")") + argument + R"(", "argumentKind": "int")";
        return b + "}";
    };
    auto button = [&](const std::string& name, int x, int y, int w, int h, const std::string& bind,
                      const std::string& extra = "", const std::string& children = "") {
        return R"({"name": ")" + name + R"(", "components": [{"type": "UIRect", "rect": [)" +
               std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
               std::to_string(h) + R"(]}, {"type": "Image"}, {"type": "Button")" + extra +
               R"(, "onClick": [)" + bind + "]}]" +
               (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
    };
    const char* level_methods[] = {"Levelone", "LevelTwo", "LevelThree"};
    std::string levels;
    for (int i = 0; i < 4; ++i) {
        const int x = 100 + 250 * i;
        std::string marker = R"({"name": "Marker", "components": [{"type": "UIRect", "rect": [)" +
                             std::to_string(x) +
                             R"(, 300, 40, 40]}, {"type": "Image", "enabled": false},
                               {"type": "Button"}]})";
        levels += button("Level" + std::to_string(i + 1), x, 300, 200, 100,
                         i < 3 ? binding(level_methods[i]) : binding("SelectedLevel", "4"),
                         R"(, "interactable": false)", marker) +
                  ",";
    }
    return R"({"objects": [
  {"name": "MenuController", "components": [{"type": "MainMenu",
    "QuitePanel": {"ref": "UI/QuitPanel"}, "mainmenuo": {"ref": "UI/Main"},
    "levelselection": {"ref": "UI/Levels"}, "Loading": {"ref": "UI/Loading"},
    "Buttons": [{"ref": "UI/Levels/Level1"}, {"ref": "UI/Levels/Level2"},
                {"ref": "UI/Levels/Level3"}, {"ref": "UI/Levels/Level4"}],
    "soundon": {"texture": "Sound_On_Btn"}, "soundoff": {"texture": "Sound_Off_Btn"},
    "sound": {"ref": "UI/Main/SoundButton"}}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Main", "components": [{"type": "UIRect", "rect": [0, 0, 1280, 720]},
      {"type": "MainMenuAds"}], "children": [
      )" + button("PlayButton", 540, 200, 200, 80, binding("PlayButton")) +
           "," + button("SoundButton", 540, 300, 200, 80, binding("SoundButton")) + "," +
           button("QuitButton", 540, 400, 200, 80, binding("Quit")) + "," +
           button("RateButton", 540, 500, 200, 80, binding("Rateus")) + "," +
           button("MoreButton", 540, 600, 200, 80, binding("MoreButton")) + R"(]},
    {"name": "Levels", "components": [{"type": "UIRect", "rect": [0, 0, 1280, 720]}], "children": [
      )" + levels +
           button("BackButton", 20, 20, 100, 60, binding("BackButton")) + R"(]},
    {"name": "QuitPanel", "components": [{"type": "UIRect", "rect": [340, 200, 600, 320]}], "children": [
      )" + button("Yes", 440, 400, 150, 80, binding("YesButton")) +
           "," + button("No", 690, 400, 150, 80, binding("NoButton")) + R"(]},
    {"name": "Loading", "active": false, "components": [{"type": "UIRect", "rect": [0, 0, 1280, 720]},
      {"type": "LoadingAds"}, {"type": "LoadingSplash", "loadingbar": {"ref": "UI/Loading/Bar"},
        "speed": 50}], "children": [
      {"name": "Bar", "components": [{"type": "UIRect", "rect": [340, 600, 600, 40]},
        {"type": "Image", "fillAmount": 0}]}]}
  ]}
]})";
}

}  // namespace dg::test
