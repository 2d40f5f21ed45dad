// Audio in the scene: sources on objects, one-shots, sounds at a world point, the listener.
//
// AudioSystem is the engine service (one per World, added at start-up). It owns the mixer
// (mixer.h), the output (audio_device.h) and the play log (audio_log.h), moves the voices on
// by the real frame time, keeps the listener where the listener locator says, and writes the
// play log into the run report as "sounds".
//
// Music is one looping track on the mixer's music bus (play_music), outside every scene: no
// AudioSource, so pausing or silencing the scene's sources leaves it alone and a scene
// change does not cut it. The player's music and effects volumes scale the two buses
// apart; the listener volume and the global pause are over both. The report lists it apart
// from the play log ("sounds" holds the scene's sounds only):
//   "mix":   {"listener": 1, "effects": 0.7, "music": 0.4, "paused": false}
//   "music": {"clip": "music_level", "volume": 1, "gain": 0.4,
//             "tracks": [{"clip": "music_menu", "time": 0}, {"clip": "", "time": 52.5}, ...]}
// where "volume" is the track's own volume, "gain" what it is heard at now (volume x music
// bus x listener; 0 while paused) and "tracks" every start of a track (an empty clip: the
// music stopped), at the game clock.
//
// AudioSource is the component ("AudioSource" in content):
//   - with play_on_awake, its clip starts each time the source becomes enabled on an active
//     object, so a looping source plays exactly while its object is active and it is enabled;
//   - disabling it, deactivating its object or destroying it stops all its sounds, one-shots
//     included (pausing a level disables every source, which silences everything);
//   - mute keeps its sounds running silently;
//   - play_one_shot() plays a clip once at the source's volume times a scale, and does nothing
//     while the source is disabled or its object inactive.
// Sounds are heard at full volume wherever the source is; only play_clip_at_point() is
// attenuated by distance (see Mixer for the curve). Audio runs on real time: the time scale
// does not slow or stop it; the global pause does.
//
// Every call works without an AudioSystem in the World (a bare test world): nothing plays.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"
#include "platform/loop/system.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene_object.h"

namespace dg {

class AudioSource final : public Component {
    DG_COMPONENT(AudioSource, "AudioSource")
public:
    AudioSource() = default;

    SoundRef clip;              ///< what play() and play_on_awake play
    float volume = 1;           ///< 0..1, scales everything the source plays
    bool loop = false;          ///< play() loops the clip until stopped
    bool play_on_awake = true;  ///< play() whenever the source becomes enabled
    bool mute = false;          ///< sounds keep running, silently

    void fields(FieldVisitor& v) override;

    /// Starts the clip from its beginning (restarting it if it plays).
    void play();
    /// Stops everything the source plays, one-shots included.
    void stop();
    /// Whether the clip started by play() is still playing (one-shots are not counted).
    bool is_playing() const;
    /// Plays `c` once at volume × `volume_scale`; nothing while disabled or inactive.
    void play_one_shot(const SoundClip* c, float volume_scale = 1);
    void play_one_shot(SoundRef c, float volume_scale = 1) { play_one_shot(c.clip, volume_scale); }
    void set_mute(bool on);
    void set_volume(float v);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    /// Passes on mute and volume written straight into the fields (by content or a dump
    /// editor) since the last frame.
    void update() override;

private:
    SourceId ensure_id();
    void sync();

    SourceId id_ = kNoSource;
    VoiceId main_;
    bool sent_mute_ = false;
    float sent_volume_ = 1;
};

class AudioSystem final : public System {
public:
    /// Opens `output` (the null output when none is given). A failure to open is not fatal:
    /// open_message() then holds one line for the caller to log.
    explicit AudioSystem(World& world, std::unique_ptr<AudioOutput> output = nullptr,
                         const AudioConfig& config = {});
    ~AudioSystem() override;

    /// The line the output gave when it opened (empty when all went well).
    const std::string& open_message() const { return open_message_; }
    /// What the sound libraries wrote while the output opened (see AudioOutput).
    std::vector<std::string> driver_output() const { return output_->driver_output(); }

    /// Plays `clip` once at `point`, attenuated by its distance to the listener.
    void play_clip_at_point(const SoundClip* clip, Vec3 point, float volume = 1);
    void play_clip_at_point(SoundRef clip, Vec3 point, float volume = 1) {
        play_clip_at_point(clip.clip, point, volume);
    }

    /// Master volume 0..1 (the menu's music switch).
    void set_listener_volume(float v);
    float listener_volume() const { return mixer_.listener_volume(); }
    /// The player's effects volume 0..1 (the settings), applied under the master volume.
    void set_effects_volume(float v);
    /// The player's music volume 0..1 (the settings), applied under the master volume.
    void set_music_volume(float v);
    /// Loops `clip` on the music bus at `volume`; when it is the track playing already,
    /// only its volume changes. nullptr stops the music.
    void play_music(const SoundClip* clip, float volume = 1);
    /// The track playing, nullptr for none.
    const SoundClip* music() const;
    /// Global pause: silence, and no sound advances until released.
    void set_paused(bool p);
    bool paused() const { return mixer_.paused(); }
    /// The window went to the background (or came back): the device holds its output.
    void set_suspended(bool on);

    /// Where the listener stands. The locator, when set, is asked once per frame (the
    /// main camera's position); otherwise the listener stays where it was last put.
    void set_listener_position(Vec3 p);
    Vec3 listener_position() const { return mixer_.listener_position(); }
    std::function<std::optional<Vec3>(World&)> listener_locator;

    /// Every AudioSource on an active object, enabled or not, in scene order.
    std::vector<AudioSource*> find_all_sources() const;

    const AudioLog& play_log() const { return log_; }
    AudioLog& play_log() { return log_; }
    /// The mixer, for sources and tests; hold lock() around use from outside this module
    /// when a device output is open.
    Mixer& mixer() { return mixer_; }
    AudioOutput& output() { return *output_; }

    // ---- System ----
    const char* name() const override { return "audio"; }
    void animate(World& w, float dt) override;
    void scene_unloaded(World& w) override;
    void report(World& w, nlohmann::json& r) override;

private:
    World& world_;
    Mixer mixer_;
    AudioLog log_;
    std::unique_ptr<AudioOutput> output_;
    std::string open_message_;
    // The music: its voice, its clip, and the starts listed in the report.
    VoiceId music_voice_;
    const SoundClip* music_clip_ = nullptr;
    float music_track_volume_ = 0;
    struct TrackStart {
        std::string clip;
        double time;
    };
    std::vector<TrackStart> tracks_;
};

/// Adds the audio component types to the content registry.
void register_audio_components(ComponentRegistry& r);

}  // namespace dg
