// The software mixer: voices of mono clips summed into an output buffer.
//
// The mixer knows no device. A backend (audio_device.h) asks it for samples with mix(), or,
// with no device, lets time pass with skip() so that voices still start, run and end on the
// game's schedule. Every voice plays a mono clip resampled linearly to the output rate; the
// voices are summed, scaled by the listener volume and hard-clipped to [-1, 1], and the same
// signal goes to every output channel (no panning: the gunner sits in a circling cabin, and
// what matters is how loud a sound is, not where it is).
//
// Two buses: every voice is an effect (scaled by the effects volume) except the music
// voices of start_music() (scaled by the music volume); the listener volume and the global
// pause are over both. Music voices loop, belong to no source, are not recorded in the
// play log and survive stop_effects() (a scene change).
//
// Voices belong to a source (an id the caller chooses, see new_source_id()) or to none.
// A source's voices are stopped and muted together; a muted voice keeps running silently, so
// unmuting a loop resumes it where it would be. While the mixer is paused nothing advances
// and the output is silent; voices started while paused wait.
//
// Distance attenuation of sounds played at a world point (distance_gain):
//   gain = 1            for d <= 1 unit
//   gain = 1 / d        for 1 < d < 500
//   gain = 0            for d >= 500
// It is re-evaluated whenever the listener moves (set_listener_position).
//
// A voice reads its clip while it plays: the clip must outlive the voice, and replacing it in
// place (Resources::put_sound) must happen under the output's lock.
//
// Not thread-safe: with a device that pulls from another thread, hold the output's lock
// (AudioLock in audio_device.h) around every call. mix() and skip() never allocate once the
// scratch buffer has grown to the largest block asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace dg {

struct SoundClip;
class AudioLog;

/// Identifies a group of voices (an audio source). 0 means "no source".
using SourceId = uint32_t;
inline constexpr SourceId kNoSource = 0;

/// Handle to one playing voice; tests invalid (is_playing false) once the voice has ended.
struct VoiceId {
    uint32_t index = 0;
    uint32_t gen = 0;  ///< 0 is never a live generation
    constexpr bool operator==(const VoiceId&) const = default;
    constexpr bool is_none() const { return gen == 0; }
};

/// How a voice was started (also what the play log records).
enum class PlayKind : uint8_t {
    OneShot,    ///< plays once on a source (or on none), then frees its voice
    AtPoint,    ///< plays once at a world point, attenuated by distance to the listener
    LoopStart,  ///< loops on a source until stopped
};

inline constexpr float kFullVolumeDistance = 1.0f;  ///< units; full volume within this
inline constexpr float kSilentDistance = 500.0f;    ///< units; silent at and beyond this

/// Gain of a sound heard from `distance` units away (curve in the header comment).
float distance_gain(float distance);

class Mixer {
public:
    /// `max_voices` slots; when all are taken a new voice replaces the one-shot that has
    /// played the largest part of its clip (loops are never replaced).
    explicit Mixer(int max_voices = 64);

    /// A fresh source id, never 0 and never handed out before by this mixer.
    SourceId new_source_id() { return ++last_source_; }

    /// Plays `clip` once at `volume` (>= 0; above 1 is allowed and louder). Returns none for
    /// a missing or empty clip, or when every voice is a loop.
    VoiceId play_one_shot(const SoundClip* clip, float volume, SourceId source = kNoSource);
    /// Plays `clip` once at `point`, its volume scaled by distance_gain(|point - listener|).
    /// `listener` becomes the listener position for every voice.
    VoiceId play_at_point(const SoundClip* clip, Vec3 point, Vec3 listener, float volume = 1);
    /// Loops `clip` on `source`, replacing a loop the source already plays. One-shots of the
    /// source go on.
    VoiceId start_loop(SourceId source, const SoundClip* clip, float volume);

    /// Loops `clip` on the music bus (see the header comment). Returns none for a missing
    /// or empty clip, or when every voice is a loop.
    VoiceId start_music(const SoundClip* clip, float volume);

    /// Stops one voice (no effect if it has ended).
    void stop_voice(VoiceId v);
    /// Stops every voice of `source` (loops and one-shots).
    void stop_source(SourceId source);
    /// Stops every voice.
    void stop_all();
    /// Stops every voice but the music.
    void stop_effects();
    /// Mutes or unmutes every voice of `source`, including voices it starts later.
    void set_source_mute(SourceId source, bool muted);
    bool source_muted(SourceId source) const;
    /// Stops the source's voices and forgets its mute state (the source is gone).
    void release_source(SourceId source);

    /// Changes the volume of a playing voice (a source's volume slider moved).
    void set_voice_volume(VoiceId v, float volume);
    bool is_playing(VoiceId v) const;
    /// Whether any voice of `source` is playing.
    bool source_playing(SourceId source) const;
    int active_voices() const { return active_; }

    /// Moves the listener; the gains of voices played at a point follow.
    void set_listener_position(Vec3 p);
    Vec3 listener_position() const { return listener_pos_; }
    /// Master volume, clamped to [0, 1].
    void set_listener_volume(float v);
    float listener_volume() const { return listener_volume_; }
    /// The player's effects volume, clamped to [0, 1], on top of the master volume (so the
    /// master switch still silences everything).
    void set_effects_volume(float v);
    float effects_volume() const { return effects_volume_; }
    /// The player's music volume, clamped to [0, 1], on top of the master volume.
    void set_music_volume(float v);
    float music_volume() const { return music_volume_; }
    /// What a voice is heard at now: its volume times its distance gain, its bus volume and
    /// the listener volume; 0 when it is muted, has ended or the mixer is paused.
    float heard_gain(VoiceId v) const;
    /// Global pause: output silent, no voice advances.
    void set_paused(bool p) { paused_ = p; }
    bool paused() const { return paused_; }

    /// Writes `frames` frames of `channels` interleaved samples at `sample_rate` into `out`
    /// and advances the voices by that much. Finished one-shots free their voices.
    void mix(float* out, int frames, int sample_rate, int channels = 2);
    /// Advances the voices by `frames` at `sample_rate` without producing sound (no device).
    void skip(int frames, int sample_rate);

    /// Records every play into `log` (nullptr: record nothing). The log must outlive the
    /// mixer or be unset first.
    void set_log(AudioLog* log) { log_ = log; }

private:
    struct Voice {
        const SoundClip* clip = nullptr;
        double pos = 0;     ///< in clip samples
        float volume = 1;   ///< caller's volume
        float spatial = 1;  ///< distance gain (1 for non-spatial voices)
        Vec3 point;         ///< world point of AtPoint voices
        SourceId source = kNoSource;
        uint32_t gen = 1;
        PlayKind kind = PlayKind::OneShot;
        bool active = false;
        bool muted = false;
        bool music = false;  ///< on the music bus
    };

    float bus_gain(const Voice& v) const {
        return v.volume * v.spatial * listener_volume_ * (v.music ? music_volume_ : effects_volume_);
    }

    VoiceId start(const SoundClip* clip, PlayKind kind, float volume, SourceId source);
    int free_slot();
    void free_voice(Voice& v);
    Voice* voice(VoiceId id);
    const Voice* voice(VoiceId id) const;
    /// Moves `v` on by `frames` output frames; false when a one-shot has ended.
    bool advance(Voice& v, int frames, double step);

    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    std::vector<SourceId> muted_sources_;
    int active_ = 0;
    SourceId last_source_ = 0;
    Vec3 listener_pos_;
    float listener_volume_ = 1;
    float effects_volume_ = 1;
    float music_volume_ = 1;
    bool paused_ = false;
    AudioLog* log_ = nullptr;
};

}  // namespace dg
