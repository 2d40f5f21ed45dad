#include "game/generated_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/generated_sounds.h"
#include "platform/content/resources.h"

using namespace dg;

// Each track is a few seconds of sound that loops without a click, under the effects'
// level, and comes out the same every time.
TEST(GeneratedMusic, EachTrackLoopsCleanlyUnderTheEffects) {
    Resources res;
    res.set_content_dir("/nonexistent");  // nothing overrides here
    register_generated_music(res);
    for (const char* name : kMusicNames) {
        SCOPED_TRACE(name);
        const SoundClip* c = res.sound(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, name);
        EXPECT_EQ(c->sample_rate, kGeneratedSoundRate);
        EXPECT_GE(c->length(), 8.0f);
        EXPECT_LE(c->length(), 12.0f);
        float peak = 0, energy = 0;
        for (float x : c->samples) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
            energy += x * x;
        }
        EXPECT_LE(peak, 0.35f);
        EXPECT_GT(std::sqrt(energy / float(c->samples.size())), 0.03f) << "it is heard";
        // The jump from the last sample to the first is no larger than the track's own
        // steps (their 99th percentile).
        std::vector<float> steps;
        for (size_t i = 1; i < c->samples.size(); ++i)
            steps.push_back(std::fabs(c->samples[i] - c->samples[i - 1]));
        std::sort(steps.begin(), steps.end());
        EXPECT_LE(std::fabs(c->samples.front() - c->samples.back()), steps[steps.size() * 99 / 100]);
        EXPECT_EQ(make_music(name).samples, c->samples);
    }
    EXPECT_NE(make_music("music_menu").samples, make_music("music_level").samples);
    EXPECT_TRUE(make_music("music_unknown").samples.empty());
}
