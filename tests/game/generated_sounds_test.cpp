// The game's synthesised clips: all present, playable, short, seamless where they loop,
// reproducible, and replaceable by a file that keeps the caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/generated_sounds.h"
#include "platform/content/resources.h"
#include "support/test_world.h"

using namespace dg;

namespace {

bool is_loop(const std::string& name) {
    return std::find(kGeneratedLoopNames.begin(), kGeneratedLoopNames.end(), name) !=
           kGeneratedLoopNames.end();
}

float rms(const SoundClip& c) {
    double s = 0;
    for (float x : c.samples) s += double(x) * x;
    return float(std::sqrt(s / double(c.samples.size())));
}

/// Shots in a gun loop: the 2 ms envelope rising above 65 % of its top after falling below
/// 30 %, counted once round the loop from its quietest point.
int count_shots(const SoundClip& c) {
    const size_t block = size_t(0.002f * float(c.sample_rate));
    std::vector<float> env;
    for (size_t i = 0; i + block <= c.samples.size(); i += block) {
        float m = 0;
        for (size_t j = 0; j < block; ++j) m = std::max(m, std::fabs(c.samples[i + j]));
        env.push_back(m);
    }
    const float top = *std::max_element(env.begin(), env.end());
    const size_t start = size_t(std::min_element(env.begin(), env.end()) - env.begin());
    int shots = 0;
    bool armed = true;
    for (size_t k = 0; k < env.size(); ++k) {
        float e = env[(start + k) % env.size()];
        if (armed && e > 0.65f * top) {
            ++shots;
            armed = false;
        } else if (e < 0.3f * top) {
            armed = true;
        }
    }
    return shots;
}

/// How bright a sound is: mean sample-to-sample change relative to its level.
float brightness(const SoundClip& c) {
    double d = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) d += std::fabs(c.samples[i] - c.samples[i - 1]);
    return float(d / double(c.samples.size())) / rms(c);
}

/// Writes 16-bit mono PCM.
void write_wav(const std::filesystem::path& path, int rate, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (float x : samples) u16(uint16_t(int16_t(std::lround(x * 32767))));
}

/// Half a second of a vowel-like buzz between two stretches of silence, at 16 kHz.
std::vector<float> spoken_words() {
    std::vector<float> s(16000, 0.0f);
    for (int i = 4000; i < 12000; ++i)
        s[size_t(i)] = 0.5f * std::sin(float(i) * 0.12f) * std::sin(float(i) * 0.0004f);
    return s;
}

// A content folder with an empty "sounds" folder in it, one per test process (checkouts side
// by side may run this test at the same time).
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const char* name) : path(dg::test::temp_dir(name)) {
        std::filesystem::create_directories(path / "sounds");
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(GeneratedSounds, EveryNameGivesAShortPlayableClip) {
    Resources res;
    res.set_content_dir("/nonexistent");  // nothing overrides here
    register_generated_sounds(res);
    for (const char* name : kGeneratedSoundNames) {
        SCOPED_TRACE(name);
        const SoundClip* c = res.sound(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, name);
        EXPECT_EQ(c->sample_rate, kGeneratedSoundRate);
        ASSERT_FALSE(c->samples.empty());
        EXPECT_LE(c->length(), 2.0f);
        if (is_loop(name)) {
            EXPECT_GE(c->length(), 0.5f);
            EXPECT_LE(c->length(), 1.0f);
        } else {
            EXPECT_LT(std::fabs(c->samples.back()), 1e-3f);  // one-shots end in silence
        }
        bool in_range = std::all_of(c->samples.begin(), c->samples.end(),
                                    [](float x) { return std::isfinite(x) && std::fabs(x) <= 1; });
        EXPECT_TRUE(in_range);
        EXPECT_GT(rms(*c), 0.005f);
    }
}

TEST(GeneratedSounds, RadioCallsSayTheirWordsInTheCaption) {
    const std::pair<const char*, const char*> calls[] = {
        {"radio_enemy_down", "Enemy down"},
        {"radio_good_shot", "Good shot commander"},
        {"radio_well_done", "Well done"},
        {"radio_action_here", "The action's here"},
        {"radio_wont_get_away", "They won't get away"},
    };
    for (auto [name, words] : calls) EXPECT_EQ(make_generated_sound(name).caption, words) << name;
    EXPECT_EQ(make_generated_sound("explosion").caption, "");
    // Each call has its own rhythm: no two are the same length.
    for (size_t i = 0; i < std::size(calls); ++i)
        for (size_t j = i + 1; j < std::size(calls); ++j)
            EXPECT_NE(make_generated_sound(calls[i].first).samples.size(),
                      make_generated_sound(calls[j].first).samples.size());
}

TEST(GeneratedSounds, LoopsHaveNoClickAtTheSeam) {
    // The jump from the last sample to the first is no larger than the jumps the loop makes
    // anyway (its 99th percentile); a shot or tone cut at the seam would stand out.
    for (const char* name : kGeneratedLoopNames) {
        SoundClip c = make_generated_sound(name);
        std::vector<float> steps;
        for (size_t i = 1; i < c.samples.size(); ++i)
            steps.push_back(std::fabs(c.samples[i] - c.samples[i - 1]));
        std::sort(steps.begin(), steps.end());
        float p99 = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::fabs(c.samples.front() - c.samples.back()), p99) << name;
    }
}

TEST(GeneratedSounds, TheTwoGunsSoundDifferent) {
    SoundClip heavy = make_generated_sound("gun0_fire_loop");
    SoundClip light = make_generated_sound("gun1_fire_loop");
    // 10 and 15 rounds a second over 0.6 s.
    EXPECT_EQ(count_shots(heavy), 6);
    EXPECT_EQ(count_shots(light), 9);
    EXPECT_GT(brightness(light), 1.2f * brightness(heavy));
}

TEST(GeneratedSounds, SameSeedSameSamples) {
    for (const char* name : kGeneratedSoundNames) {
        SoundClip a = make_generated_sound(name, 7), b = make_generated_sound(name, 7);
        SoundClip other = make_generated_sound(name, 8);
        EXPECT_EQ(a.samples, b.samples) << name;
        EXPECT_NE(a.samples, other.samples) << name;
        EXPECT_EQ(a.samples.size(), other.samples.size()) << name;
    }
    EXPECT_TRUE(make_generated_sound("no_such_sound").samples.empty());
}

TEST(GeneratedSounds, AFileReplacesAClipButKeepsItsCaption) {
    TempDir dir("dg_generated_sounds_override");
    write_wav(dir.path / "sounds" / "radio_well_done.wav", 8000, std::vector<float>(100, 0.25f));
    Resources res;
    res.set_content_dir(dir.path.string());
    register_generated_sounds(res);
    const SoundClip* c = res.sound("radio_well_done");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sample_rate, 8000);
    EXPECT_EQ(c->samples.size(), 100u);
    EXPECT_EQ(c->caption, "Well done");
}

TEST(GeneratedSounds, SpokenWordsGoThroughTheRadio) {
    TempDir dir("dg_generated_sounds_voices");
    write_wav(dir.path / "radio_enemy_down.wav", 16000, spoken_words());
    write_wav(dir.path / "radio_well_done.wav", 16000, {});  // unusable: no samples
    Resources res;
    res.set_content_dir("/nonexistent");
    register_generated_sounds(res, dir.path.string());

    const SoundClip* spoken = res.sound("radio_enemy_down");
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->caption, "Enemy down");
    EXPECT_EQ(spoken->sample_rate, kGeneratedSoundRate);
    // The words (trimmed to their 0.5 s) between the squelches, not the synthesised voice.
    EXPECT_NEAR(spoken->length(), 0.09f + 0.5f + 0.15f, 0.02f);
    EXPECT_NE(spoken->samples, make_generated_sound("radio_enemy_down").samples);

    // No file, or a file with nothing in it: the synthesised call.
    EXPECT_EQ(res.sound("radio_good_shot")->samples,
              make_generated_sound("radio_good_shot").samples);
    EXPECT_EQ(res.sound("radio_well_done")->samples,
              make_generated_sound("radio_well_done").samples);
    EXPECT_TRUE(make_radio_call("explosion", nullptr).samples.empty());
}
