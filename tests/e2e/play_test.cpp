// ./play on a machine without a display: the autopilot demo plays with a throwaway save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_world.h"

// Plants a save in a temporary data folder, runs the play script through the shell with that
// folder as its environment, then checks the script's output and that the folder is unchanged. The
// script has to exit with 0 before either is looked at.
TEST(Play, WithoutADisplayTheDemoLeavesThePlayersSaveAlone) {
    namespace fs = std::filesystem;
    std::string home = dg::test::temp_dir("play_home");
    std::string data = home + "/data";
    fs::create_directories(data + "/doorgunner");
    std::ofstream(data + "/doorgunner/prefs.json") << R"({"bestScore": 7})";
    std::string build = fs::path(DG_BINARY).parent_path().string();
    // Both display variables are removed, so a desktop session running the tests does not change
    // the outcome. The single quotes keep paths with spaces in one piece.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u DG_CMAKE_ARGS HOME='" + home +
                      "' XDG_DATA_HOME='" + data + "' DG_BUILD_DIR='" + build + "' '" +
                      DG_SOURCE_DIR + "/play' --seconds 2 > '" + home + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(home + "/out.txt").rdbuf();
    std::stringstream out;
    out << std::ifstream(home + "/out.txt").rdbuf();
    EXPECT_NE(out.str().find("throwaway"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Result: level 1"), std::string::npos) << out.str();
    std::stringstream saved;
    saved << std::ifstream(data + "/doorgunner/prefs.json").rdbuf();
    EXPECT_EQ(saved.str(), R"({"bestScore": 7})") << "the player's save is untouched";
    // Comparing the text would miss a new file written beside prefs.json; the count catches it.
    size_t files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(data + "/doorgunner")) ++files;
    EXPECT_EQ(files, 1u);
}
