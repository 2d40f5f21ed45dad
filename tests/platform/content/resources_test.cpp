// Files under the content folder that replace generated pictures and sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/resources.h"
#include "support/test_world.h"

using namespace dg;

TEST(ResourceOverrides, AFileThatCannotBeReadIsSaidOnceAndTheGeneratedOneIsUsed) {
    const std::string dir = dg::test::temp_dir("overrides");
    std::filesystem::create_directories(dir + "/textures");
    std::filesystem::create_directories(dir + "/sounds");
    std::ofstream(dir + "/textures/broken.png") << "not a picture";
    std::ofstream(dir + "/sounds/broken.wav") << "not a sound";
    const uint8_t red[4] = {255, 0, 0, 255};
    std::string err;
    ASSERT_TRUE(save_png(dir + "/textures/good.png", 1, 1, red, err)) << err;

    Resources r;
    r.set_content_dir(dir);
    std::vector<std::string> said;
    r.set_notice_sink([&](const std::string& line) { said.push_back(line); });
    auto picture = [] {
        Texture t;
        t.width = t.height = 2;
        t.rgba.assign(16, 7);
        return t;
    };
    r.add_texture_maker("broken", picture);
    r.add_texture_maker("good", picture);
    r.add_sound_maker("broken", [] {
        SoundClip s;
        s.samples.assign(10, 0.5f);
        return s;
    });

    const Texture* broken = r.texture("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->width, 2) << "the generated picture stands in";
    EXPECT_EQ(r.texture("broken"), broken);
    const SoundClip* sound = r.sound("broken");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples.size(), 10u);
    EXPECT_EQ(r.texture("good")->width, 1) << "a readable file replaces the generated picture";

    ASSERT_EQ(said.size(), 2u) << "one line for each unreadable file, however often it is asked for";
    EXPECT_EQ(said[0].rfind(dir + "/textures/broken.png: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("the generated picture is used instead"), std::string::npos) << said[0];
    EXPECT_EQ(said[1].rfind(dir + "/sounds/broken.wav: ", 0), 0u) << said[1];
    EXPECT_NE(said[1].find("the generated sound is used instead"), std::string::npos) << said[1];
}
