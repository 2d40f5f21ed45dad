// The SDL output against SDL's silent driver: it opens, pulls from the mixer on its own
// thread, and falls back to silence with one line when the asked-for driver is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/content/resources.h"

using namespace dg;

namespace {

SoundClip short_clip() {
    SoundClip c;
    c.name = "blip";
    c.sample_rate = 22050;
    c.samples.assign(1100, 0.25f);  // 50 ms
    return c;
}

/// Plays a 50 ms clip and waits (up to 3 s of real time) for the output to use it up.
bool output_consumes_a_clip(AudioOutput& out, Mixer& m) {
    SoundClip c = short_clip();
    VoiceId v;
    {
        AudioLock lock(out);
        v = m.play_one_shot(&c, 1);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        out.advance(0.01f);  // only outputs without a device thread use this
        {
            AudioLock lock(out);
            if (!m.is_playing(v)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    AudioLock lock(out);
    m.stop_voice(v);  // the clip dies with this frame; the device must not read it later
    return false;
}

}  // namespace

TEST(AudioSdlOutput, SilentDriverPullsFromTheMixer) {
    Mixer m;
    auto out = make_sdl_audio_output();
    AudioConfig cfg;
    cfg.driver = "dummy";
    EXPECT_EQ(out->open(m, cfg), "");
    EXPECT_GT(out->sample_rate(), 0);
    EXPECT_TRUE(output_consumes_a_clip(*out, m));
    out->close();
    EXPECT_EQ(out->sample_rate(), 0);
}

TEST(AudioSdlOutput, MissingDriverFallsBackToSilenceWithOneLine) {
    Mixer m;
    auto out = make_sdl_audio_output();
    AudioConfig cfg;
    cfg.driver = "no_such_driver";
    std::string line = out->open(m, cfg);
    EXPECT_EQ(line.rfind("audio: ", 0), 0u) << line;
    EXPECT_NE(line.find("no_such_driver"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(output_consumes_a_clip(*out, m));
}

TEST(AudioSdlOutput, DefaultDeviceAlwaysLeavesAWorkingOutput) {
    // With a sound card this opens it; on machines without one the line says so and the
    // game goes on silently. Either way voices keep their timing.
    Mixer m;
    auto out = make_sdl_audio_output();
    std::string line = out->open(m, {});
    if (!line.empty()) {
        EXPECT_EQ(line.rfind("audio: ", 0), 0u) << line;
    }
    std::printf("open: %s\n", line.empty() ? "(device opened)" : line.c_str());
    EXPECT_TRUE(output_consumes_a_clip(*out, m)) << line;
}
