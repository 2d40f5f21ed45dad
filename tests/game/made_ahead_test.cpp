// The game's generated pictures and sounds come out the same when the start-up makes them
// ahead on worker threads as when each is made at its first use.
#include <gtest/gtest.h>

#include "game/generated_music.h"
#include "game/generated_sounds.h"
#include "support/test_world.h"

namespace dg {
namespace {

TEST(MadeAhead, TheLevelGetsTheSamePicturesAndSounds) {
    WorldOptions ahead_options = test::TestWorld::default_options();
    ahead_options.make_ahead_threads = 3;
    test::TestWorld plain, ahead(ahead_options);
    plain.load_scene(2);
    ahead.load_scene(2);

    const auto& made = plain->resources().textures();
    const auto& made_ahead = ahead->resources().textures();
    ASSERT_EQ(made.size(), made_ahead.size());
    for (const auto& [name, texture] : made) {
        SCOPED_TRACE(name);
        auto it = made_ahead.find(name);
        ASSERT_NE(it, made_ahead.end());
        EXPECT_EQ(it->second->width, texture->width);
        EXPECT_EQ(it->second->height, texture->height);
        EXPECT_EQ(it->second->tile, texture->tile);
        EXPECT_TRUE(it->second->rgba == texture->rgba);
    }
    std::vector<std::string> sounds(kGeneratedSoundNames.begin(), kGeneratedSoundNames.end());
    sounds.insert(sounds.end(), kMusicNames.begin(), kMusicNames.end());
    for (const std::string& name : sounds) {
        SCOPED_TRACE(name);
        const SoundClip* a = plain->resources().sound(name);
        const SoundClip* b = ahead->resources().sound(name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->sample_rate, b->sample_rate);
        EXPECT_EQ(a->caption, b->caption);
        EXPECT_TRUE(a->samples == b->samples);
    }
}

}  // namespace
}  // namespace dg
