// The software mixer on plain buffers: what comes out for what was started.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"
#include "platform/content/resources.h"

using namespace dg;

namespace {

SoundClip clip_of(std::vector<float> samples, int rate = 48000, const char* name = "c") {
    SoundClip c;
    c.name = name;
    c.sample_rate = rate;
    c.samples = std::move(samples);
    return c;
}
SoundClip constant(float v, int n, int rate = 48000, const char* name = "c") {
    return clip_of(std::vector<float>(size_t(n), v), rate, name);
}
/// 0, 0.01, 0.02, ...: a sample's value tells where in the clip it came from.
SoundClip ramp(int n, int rate = 48000, const char* name = "ramp") {
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s[size_t(i)] = 0.01f * float(i);
    return clip_of(std::move(s), rate, name);
}

/// Mono output of `frames` frames at 48 kHz.
std::vector<float> mix_mono(Mixer& m, int frames, int rate = 48000) {
    std::vector<float> out(size_t(frames), -9.0f);
    m.mix(out.data(), frames, rate, 1);
    return out;
}

}  // namespace

TEST(AudioMixer, SumsVoicesOnEveryChannelAndClips) {
    SoundClip a = constant(0.25f, 100), b = constant(0.5f, 100), loud = constant(0.8f, 100);
    Mixer m;
    m.play_one_shot(&a, 1);
    m.play_one_shot(&b, 1);
    std::vector<float> st(8, -9.0f);
    m.mix(st.data(), 4, 48000, 2);
    for (float x : st) EXPECT_FLOAT_EQ(x, 0.75f);

    Mixer c;  // 0.8 x 2 clips at +1; -0.8 x 2 (negative volume is refused, so use a clip)
    SoundClip neg = constant(-0.8f, 100);
    c.play_one_shot(&loud, 2);
    EXPECT_FLOAT_EQ(mix_mono(c, 1)[0], 1.0f);
    c.stop_all();
    c.play_one_shot(&neg, 1);
    c.play_one_shot(&neg, 1);
    EXPECT_FLOAT_EQ(mix_mono(c, 1)[0], -1.0f);
}

TEST(AudioMixer, VoiceAndListenerVolumesScale) {
    SoundClip a = constant(0.5f, 1000);
    Mixer m;
    VoiceId v = m.play_one_shot(&a, 0.5f);
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.25f);
    m.set_listener_volume(0.5f);
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.125f);
    m.set_voice_volume(v, 1);
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.25f);
    m.set_listener_volume(3);
    EXPECT_FLOAT_EQ(m.listener_volume(), 1);
    m.set_listener_volume(-1);
    EXPECT_FLOAT_EQ(m.listener_volume(), 0);
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0);
}

TEST(AudioMixer, OneShotEndsOnItsLastSampleAndFreesItsVoice) {
    SoundClip a = constant(0.5f, 100);
    Mixer m;
    VoiceId v = m.play_one_shot(&a, 1);
    mix_mono(m, 60);
    EXPECT_TRUE(m.is_playing(v));
    std::vector<float> out = mix_mono(m, 60);
    EXPECT_FLOAT_EQ(out[39], 0.5f);  // sample 99, the last
    EXPECT_FLOAT_EQ(out[40], 0.0f);  // the rest of the block is silence
    EXPECT_FLOAT_EQ(out[59], 0.0f);
    EXPECT_FALSE(m.is_playing(v));
    EXPECT_EQ(m.active_voices(), 0);
    // The slot is reused, and the old handle stays dead.
    VoiceId w = m.play_one_shot(&a, 1);
    EXPECT_EQ(w.index, v.index);
    EXPECT_FALSE(m.is_playing(v));
    EXPECT_TRUE(m.is_playing(w));
}

TEST(AudioMixer, LoopsWrapSeamlesslyAndInterpolateAcrossTheSeam) {
    SoundClip four = ramp(4);  // 0, .01, .02, .03
    Mixer m;
    VoiceId v = m.start_loop(1, &four, 1);
    std::vector<float> out = mix_mono(m, 10);
    const float want[] = {0, .01f, .02f, .03f, 0, .01f, .02f, .03f, 0, .01f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[size_t(i)], want[i], 1e-6f) << i;
    EXPECT_TRUE(m.is_playing(v));

    // At half the output rate every second output sample lies between two clip samples; the
    // one after the last sample lies halfway back to the first.
    Mixer h;
    SoundClip slow = ramp(4, 24000);
    h.start_loop(1, &slow, 1);
    std::vector<float> o = mix_mono(h, 10);
    const float half[] = {0, .005f, .01f, .015f, .02f, .025f, .03f, .015f, 0, .005f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(o[size_t(i)], half[i], 1e-6f) << i;
}

TEST(AudioMixer, ResamplingKeepsTheClipsDuration) {
    // One second of a 22.05 kHz clip lasts one second at 48 kHz.
    SoundClip a = constant(0.1f, 22050, 22050);
    Mixer m;
    VoiceId v = m.play_one_shot(&a, 1);
    std::vector<float> out = mix_mono(m, 47998);
    EXPECT_TRUE(m.is_playing(v));
    out = mix_mono(m, 10);
    EXPECT_FALSE(m.is_playing(v));
    EXPECT_NEAR(out[0], 0.1f, 0.01f);  // the last sample, easing toward silence
    EXPECT_FLOAT_EQ(out[2], 0.0f);     // frame 48000: over
}

TEST(AudioMixer, MutedSourceRunsSilentlyAndResumesInPlace) {
    SoundClip r = ramp(100);
    SoundClip other = constant(0.5f, 100);
    Mixer m;
    m.start_loop(7, &r, 1);
    m.play_one_shot(&other, 1, 8);
    m.set_source_mute(7, true);
    EXPECT_FLOAT_EQ(mix_mono(m, 10)[0], 0.5f);  // only source 8 is heard
    m.set_source_mute(8, true);
    EXPECT_FLOAT_EQ(mix_mono(m, 10)[0], 0.0f);
    m.set_source_mute(7, false);
    EXPECT_NEAR(mix_mono(m, 1)[0], 0.20f, 1e-6f);  // 20 samples went by while muted
    // A muted source's new voices start muted; release forgets the mute.
    m.play_one_shot(&other, 1, 8);
    EXPECT_NEAR(mix_mono(m, 1)[0], 0.21f, 1e-6f);
    m.release_source(8);
    EXPECT_FALSE(m.source_playing(8));
    EXPECT_FALSE(m.source_muted(8));
}

TEST(AudioMixer, PauseSilencesAndHoldsEveryVoice) {
    SoundClip r = ramp(100);
    SoundClip shortc = constant(0.5f, 5);
    Mixer m;
    m.start_loop(1, &r, 1);
    mix_mono(m, 10);
    m.set_paused(true);
    VoiceId waiting = m.play_one_shot(&shortc, 1);  // started during the pause: waits
    std::vector<float> out = mix_mono(m, 50);
    for (float x : out) EXPECT_EQ(x, 0.0f);
    m.skip(50, 48000);
    EXPECT_TRUE(m.is_playing(waiting));
    m.set_paused(false);
    EXPECT_NEAR(mix_mono(m, 1)[0], 0.10f + 0.5f, 1e-6f);
}

TEST(AudioMixer, StopSourceStopsItsLoopAndOneShotsOnly) {
    SoundClip a = constant(0.1f, 1000);
    Mixer m;
    VoiceId loop = m.start_loop(1, &a, 1);
    VoiceId shot = m.play_one_shot(&a, 1, 1);
    VoiceId other = m.play_one_shot(&a, 1, 2);
    VoiceId loose = m.play_one_shot(&a, 1);
    m.stop_source(1);
    EXPECT_FALSE(m.is_playing(loop));
    EXPECT_FALSE(m.is_playing(shot));
    EXPECT_TRUE(m.is_playing(other));
    EXPECT_TRUE(m.is_playing(loose));
    m.stop_source(kNoSource);  // "no source" is not a group
    EXPECT_TRUE(m.is_playing(loose));

    // A second loop on a source replaces the first.
    VoiceId l1 = m.start_loop(3, &a, 1);
    VoiceId l2 = m.start_loop(3, &a, 1);
    EXPECT_FALSE(m.is_playing(l1));
    EXPECT_TRUE(m.is_playing(l2));
}

TEST(AudioMixer, DistanceGainCurve) {
    struct Case {
        float d, gain;
    } cases[] = {{0, 1},     {0.5f, 1},         {1, 1},   {2, 0.5f},
                 {10, 0.1f}, {499, 1.0f / 499}, {500, 0}, {5000, 0}};
    for (auto c : cases) EXPECT_FLOAT_EQ(distance_gain(c.d), c.gain) << c.d;
}

TEST(AudioMixer, SoundAtAPointFollowsTheListener) {
    SoundClip a = constant(0.5f, 48000);
    Mixer m;
    VoiceId v = m.play_at_point(&a, {0, 0, 4}, {0, 0, 0});
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.125f);
    m.set_listener_position({0, 0, 2});
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.25f);
    m.set_listener_position({0, 600, 0});
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.0f);
    EXPECT_TRUE(m.is_playing(v));  // out of earshot, but still running
    // Plain one-shots do not care where the listener is.
    m.play_one_shot(&a, 1);
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.5f);
}

TEST(AudioMixer, FullMixerReplacesTheOneShotNearestItsEnd) {
    SoundClip a = constant(0.1f, 100);
    Mixer m(2);
    VoiceId first = m.play_one_shot(&a, 1);
    m.skip(50, 48000);
    VoiceId second = m.play_one_shot(&a, 1);
    VoiceId third = m.play_one_shot(&a, 1);
    EXPECT_FALSE(m.is_playing(first));
    EXPECT_TRUE(m.is_playing(second));
    EXPECT_TRUE(m.is_playing(third));

    Mixer loops(2);
    loops.start_loop(1, &a, 1);
    loops.start_loop(2, &a, 1);
    EXPECT_TRUE(loops.play_one_shot(&a, 1).is_none());
    EXPECT_EQ(loops.active_voices(), 2);
}

TEST(AudioMixer, UnplayableClipsGiveNoVoice) {
    SoundClip empty = clip_of({});
    SoundClip no_rate = constant(0.5f, 10, 0);
    Mixer m;
    EXPECT_TRUE(m.play_one_shot(nullptr, 1).is_none());
    EXPECT_TRUE(m.play_one_shot(&empty, 1).is_none());
    EXPECT_TRUE(m.start_loop(1, &no_rate, 1).is_none());
    EXPECT_EQ(m.active_voices(), 0);
    // A block at a nonsense rate is silence, not a crash.
    std::vector<float> out = mix_mono(m, 4, 0);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

TEST(AudioMixer, SkipEndsVoicesWhenMixWould) {
    SoundClip a = constant(0.5f, 22050, 22050);
    Mixer mixed, skipped;
    VoiceId vm = mixed.play_one_shot(&a, 1), vs = skipped.play_one_shot(&a, 1);
    for (int block = 0; block < 50; ++block) {
        std::vector<float> out(1000);
        mixed.mix(out.data(), 1000, 48000, 1);
        skipped.skip(1000, 48000);
        ASSERT_EQ(mixed.is_playing(vm), skipped.is_playing(vs)) << block;
    }
    EXPECT_FALSE(mixed.is_playing(vm));
}

TEST(AudioMixer, LogRecordsEachPlayWithKindTimeAndWhetherItIsHeard) {
    SoundClip a = constant(0.5f, 100, 48000, "shell");
    AudioLog log;
    double now = 2.5;
    log.set_clock([&] { return now; });
    Mixer m;
    m.set_log(&log);
    m.play_one_shot(&a, 0.5f, 1);
    now = 3;
    m.play_at_point(&a, {0, 0, 10}, {});
    m.set_source_mute(2, true);
    m.start_loop(2, &a, 1);
    m.set_paused(true);
    m.play_one_shot(&a, 1);
    m.play_one_shot(nullptr, 1);  // nothing to record

    ASSERT_EQ(log.records().size(), 4u);
    const auto& r = log.records();
    EXPECT_EQ(r[0].clip, "shell");
    EXPECT_EQ(r[0].kind, PlayKind::OneShot);
    EXPECT_DOUBLE_EQ(r[0].time, 2.5);
    EXPECT_FLOAT_EQ(r[0].volume, 0.5f);
    EXPECT_TRUE(r[0].audible);
    EXPECT_EQ(r[1].kind, PlayKind::AtPoint);
    EXPECT_FLOAT_EQ(r[1].volume, 0.1f);
    EXPECT_DOUBLE_EQ(r[1].time, 3);
    EXPECT_EQ(r[2].kind, PlayKind::LoopStart);
    EXPECT_FALSE(r[2].audible);  // muted source
    EXPECT_FALSE(r[3].audible);  // paused
    EXPECT_EQ(log.count("shell", PlayKind::OneShot), 2u);
    EXPECT_STREQ(play_kind_name(r[2].kind), "loop_start");

    AudioLog small(2);
    small.record("a", PlayKind::OneShot, 1, true);
    small.record("b", PlayKind::OneShot, 1, true);
    small.record("c", PlayKind::OneShot, 1, true);
    EXPECT_EQ(small.records().size(), 2u);
    EXPECT_EQ(small.dropped(), 1u);
}

TEST(AudioNullOutput, FramesOfASixtiethAddUpToWholeSeconds) {
    // A one-second clip ends with the 60th frame of 1/60 s, not earlier and not later.
    SoundClip a = constant(0.5f, 48000);
    Mixer m;
    NullAudioOutput out;
    EXPECT_EQ(out.open(m, {}), "");
    EXPECT_EQ(out.sample_rate(), 48000);
    VoiceId v = m.play_one_shot(&a, 1);
    for (int i = 0; i < 59; ++i) out.advance(1.0f / 60.0f);
    EXPECT_TRUE(m.is_playing(v));
    out.advance(1.0f / 60.0f);
    EXPECT_FALSE(m.is_playing(v));
    // Suspended or closed, time stands still for the voices.
    VoiceId w = m.play_one_shot(&a, 1);
    out.set_suspended(true);
    out.advance(2);
    EXPECT_TRUE(m.is_playing(w));
    out.close();
    out.advance(2);
    EXPECT_TRUE(m.is_playing(w));
}

// The two buses: the effects volume scales the effects only, the music volume the music
// only; the listener volume and the pause are over both. Music is not in the play log and
// outlives a scene change (stop_effects).
TEST(AudioMixer, EffectsAndMusicVolumesScaleTheirOwnBusOnly) {
    SoundClip effect = constant(0.25f, 48000, 48000, "shot"), tune = constant(0.5f, 48000, 48000, "tune");
    struct Case {
        float effects, music, listener;
        bool paused;
        float heard;
    } cases[] = {
        {1, 1, 1, false, 0.75f},     {0, 1, 1, false, 0.5f},   {1, 0, 1, false, 0.25f},
        {0.5f, 0.2f, 1, false, 0.225f}, {1, 1, 0.5f, false, 0.375f}, {1, 1, 0, false, 0},
        {1, 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effects << " " << c.music << " " << c.listener);
        Mixer m;
        AudioLog log;
        m.set_log(&log);
        m.set_effects_volume(c.effects);
        m.set_music_volume(c.music);
        m.set_listener_volume(c.listener);
        m.set_paused(c.paused);
        m.play_one_shot(&effect, 1);
        VoiceId music = m.start_music(&tune, 1);
        EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], c.heard);
        EXPECT_FLOAT_EQ(m.heard_gain(music), c.paused ? 0 : c.music * c.listener);
        EXPECT_EQ(log.count("tune"), 0u) << "music is not a sound of the scene";
        EXPECT_EQ(log.count("shot"), 1u);
    }
    Mixer m;
    m.play_one_shot(&effect, 1);
    VoiceId music = m.start_music(&tune, 0.5f);
    m.stop_effects();
    EXPECT_TRUE(m.is_playing(music));
    EXPECT_FLOAT_EQ(mix_mono(m, 1)[0], 0.25f);
    mix_mono(m, 96000);  // it loops
    EXPECT_TRUE(m.is_playing(music));
}
