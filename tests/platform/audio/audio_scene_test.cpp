// Audio sources on scene objects, as behaviours and the level controller use them, in a
// headless world (null output, every play recorded for the report).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_scene.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// The samples are constant because only name and length matter here: 0.2 s at 8000 samples a
// second are 1600.
SoundClip tone(const char* name, float seconds) {
    SoundClip c;
    c.name = name;
    c.sample_rate = 8000;
    c.samples.assign(size_t(seconds * 8000), 0.1f);
    return c;
}

// A looping firing sound on the gun (plays while active), a one-shot source on the
// controller, and a source on an inactive object.
struct AudioScene : ::testing::Test {
    TestWorld t;
    AudioSystem* audio = nullptr;
    SoundRef shell;
    void SetUp() override {
        // The sounds have to be registered before the scene is loaded, since content that names an
        // unknown sound is refused.
        t->resources().put_sound(tone("gunLoop", 0.5f));
        shell.clip = t->resources().put_sound(tone("shell", 0.2f));
        t.load(R"({"objects": [
          {"name": "Gun", "components": [{"type": "AudioSource", "clip": {"sound": "gunLoop"},
             "loop": true}]},
          {"name": "Controller", "components": [{"type": "AudioSource", "play_on_awake": false,
             "volume": 0.5}]},
          {"name": "Off", "active": false, "components": [{"type": "AudioSource",
             "clip": {"sound": "gunLoop"}, "loop": true}]}]})");
        audio = t->system<AudioSystem>();
        ASSERT_NE(audio, nullptr);
    }
    // Lookup by path also reaches inactive objects, which the checks on Off need.
    AudioSource* src(const char* name) { return t.path(name)->get_component<AudioSource>(); }
    const AudioLog& log() { return audio->play_log(); }
};

// A loop start is logged when the source begins to play and not on each pass: 120 frames are 2 s,
// four passes of the 0.5 s clip, yet the count rises only to 2, with the reactivation.
TEST_F(AudioScene, AudioLoopingSourcePlaysExactlyWhileItsObjectIsActive) {
    AudioSource* gun = src("Gun");
    EXPECT_TRUE(gun->is_playing());
    EXPECT_FALSE(src("Off")->is_playing());
    EXPECT_EQ(log().count("gunLoop", PlayKind::LoopStart), 1u);
    t.step(120);  // longer than the clip: it loops
    EXPECT_TRUE(gun->is_playing());

    t.find("Gun")->set_active(false);
    EXPECT_FALSE(gun->is_playing());
    t.path("Gun")->set_active(true);
    EXPECT_TRUE(gun->is_playing());
    EXPECT_EQ(log().count("gunLoop", PlayKind::LoopStart), 2u);

    gun->set_enabled(false);  // the level controller's silencing
    EXPECT_FALSE(gun->is_playing());
}

// Mute and disable differ: a muted source still plays and logs its one-shot as not audible, while
// a disabled one plays and logs nothing.
TEST_F(AudioScene, AudioOneShotsCarryTheVolumeScaleAndNeedAnEnabledSource) {
    AudioSource* c = src("Controller");
    EXPECT_FALSE(c->is_playing());
    c->play_one_shot(shell, 2);
    ASSERT_EQ(log().count("shell", PlayKind::OneShot), 1u);
    EXPECT_FLOAT_EQ(log().last("shell")->volume, 1.0f);  // 0.5 x 2
    EXPECT_TRUE(log().last("shell")->audible);
    EXPECT_NEAR(log().last("shell")->time, t->time_precise(), 1e-9);

    c->set_mute(true);
    c->play_one_shot(shell, 1);
    EXPECT_EQ(log().count("shell"), 2u);
    EXPECT_FALSE(log().last("shell")->audible);

    c->set_enabled(false);
    c->play_one_shot(shell, 1);
    EXPECT_EQ(log().count("shell"), 2u);
}

// Muting must not stop the loop, or unmuting would have nothing left to make heard.
TEST_F(AudioScene, AudioMutedLoopKeepsPlayingSilently) {
    AudioSource* gun = src("Gun");
    gun->set_mute(true);
    t.step(10);
    EXPECT_TRUE(gun->is_playing());
    EXPECT_TRUE(gun->mute);
    gun->set_mute(false);
    EXPECT_TRUE(gun->is_playing());
}

// The clip lasts 0.2 s, so surviving 60 paused frames shows that its time stood still. The 30
// frames after the pause are 0.5 s, enough for it to end.
TEST_F(AudioScene, AudioGlobalPauseHoldsSoundsAndListenerVolumeSilences) {
    AudioSource* c = src("Controller");
    c->clip = shell;
    set_audio_paused(t.world(), true);
    EXPECT_TRUE(audio->paused());
    c->play();
    EXPECT_FALSE(log().last("shell")->audible);
    t.step(60);
    EXPECT_TRUE(c->is_playing());  // held while paused
    set_audio_paused(t.world(), false);
    t.step(30);
    EXPECT_FALSE(c->is_playing());  // 0.2 s later it has ended

    set_listener_volume(t.world(), 0);
    EXPECT_FLOAT_EQ(audio->listener_volume(), 0.0f);
    c->play_one_shot(shell, 1);
    EXPECT_FALSE(log().last("shell")->audible);
    // The listener volume is held to at most 1, so 7 reads back as 1.
    set_listener_volume(t.world(), 7);  // clamped
    EXPECT_FLOAT_EQ(audio->listener_volume(), 1.0f);
}

// Disabling must not remove a source from the search, since the level controller has to find it
// again to turn it back on.
TEST_F(AudioScene, AudioClipAtPointAndFindingAllSources) {
    play_clip_at_point(t.world(), shell, {0, 0, 0});
    play_clip_at_point(t.world(), SoundRef{}, {0, 0, 0});  // no clip: nothing
    EXPECT_EQ(log().count("shell", PlayKind::AtPoint), 1u);

    src("Controller")->set_enabled(false);
    std::vector<AudioSource*> all = find_all_sources(t.world());
    // The object Off is the third source in the scene and the one left out. The two found come in
    // scene order.
    ASSERT_EQ(all.size(), 2u);  // disabled ones included, inactive objects not
    EXPECT_EQ(all[0], src("Gun"));
    EXPECT_EQ(all[1], src("Controller"));
    for (AudioSource* s : all) s->set_enabled(false);
    EXPECT_FALSE(src("Gun")->is_playing());
    for (AudioSource* s : all) s->set_enabled(true);
    EXPECT_TRUE(src("Gun")->is_playing());  // un-silencing restarts play-on-awake loops
}

// The report keeps play order, and the first entry is the gun's loop, which began when the scene
// loaded. The one-shot follows after 6 frames, 0.1 s, at 0.5 x 1 = 0.5.
TEST_F(AudioScene, AudioReportListsEverySoundWithKindTimeAndVolume) {
    t.step(6);
    src("Controller")->play_one_shot(shell, 1);
    nlohmann::json r;
    audio->report(t.world(), r);
    ASSERT_TRUE(r["sounds"].is_array());
    ASSERT_EQ(r["sounds"].size(), 2u);
    EXPECT_EQ(r["sounds"][0]["clip"], "gunLoop");
    EXPECT_EQ(r["sounds"][1]["clip"], "shell");
    EXPECT_EQ(r["sounds"][1]["kind"], "one_shot");
    EXPECT_NEAR(r["sounds"][1]["time"].get<double>(), 0.1, 1e-6);
    EXPECT_FLOAT_EQ(r["sounds"][1]["volume"].get<float>(), 0.5f);
}

// Both faults stop the load with an error text: a missing sound is given by name, and a number
// isn't accepted where a true or false is expected.
TEST(AudioSceneContent, BadFieldsAreRefusedAndAnUnknownSoundNamed) {
    TestWorld t;
    EXPECT_NE(t.try_load(R"({"objects": [{"name": "A", "components": [{"type": "AudioSource",
        "clip": {"sound": "no_such_sound"}}]}]})").find("no_such_sound"),
              std::string::npos);
    EXPECT_NE(t.try_load(R"({"objects": [{"name": "B", "components": [{"type": "AudioSource",
        "loop": 1}]}]})"),
              "");
}

}  // namespace
}  // namespace dg
