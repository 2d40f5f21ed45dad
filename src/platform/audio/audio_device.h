// Audio outputs: where the mixer's samples go.
//
// An output pulls from a Mixer. The SDL output does so on the device's own thread, so every
// call into the mixer from the game must hold the output's lock (AudioLock); the null output
// has no thread and no lock, and instead moves the voices on by the game's real frame time in
// advance(), so that one-shots still end and free their voices in headless runs and tests.
//
//   auto out = make_sdl_audio_output();
//   std::string line = out->open(mixer, {});
//   if (!line.empty()) log(line);       // e.g. no sound device: playing silently
//   { AudioLock lock(*out); mixer.play_one_shot(clip, 1); }
//   out->advance(frame_seconds);        // every frame, whatever the output
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dg {

class Mixer;

struct AudioConfig {
    int sample_rate = 48000;   ///< frames per second asked of the device (it may choose another)
    int channels = 2;          ///< 1 or 2 asked of the device
    int buffer_frames = 1024;  ///< device block; about 21 ms at 48 kHz
    /// SDL audio driver to try first ("" = SDL's choice or SDL_AUDIODRIVER).
    std::string driver;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Starts pulling from `mixer`, which must outlive the output or its close(). Returns an
    /// empty string, or one log line telling what went wrong and what was done instead; the
    /// output then stays usable and silent.
    virtual std::string open(Mixer& mixer, const AudioConfig& config) = 0;
    /// What the sound libraries wrote to stderr while the last open() ran, one entry a line
    /// (the SDL output keeps it off the terminal; the caller puts it into the log).
    virtual std::vector<std::string> driver_output() const { return {}; }
    virtual void close() = 0;
    /// Keeps the device thread out of the mixer between lock() and unlock().
    virtual void lock() {}
    virtual void unlock() {}
    /// Called once per frame with the real (unscaled) frame time. Outputs without a device
    /// thread move the mixer's voices on by that much; device outputs ignore it.
    virtual void advance(float /*seconds*/) {}
    /// Holds the device while the window is in the background (resumes on false).
    virtual void set_suspended(bool /*on*/) {}
    /// The rate the mixer is asked for (after open); 0 when closed.
    virtual int sample_rate() const = 0;
    virtual const char* name() const = 0;
};

/// Scoped lock of an output (no-op for the null output).
class AudioLock {
public:
    explicit AudioLock(AudioOutput& o) : out_(o) { out_.lock(); }
    ~AudioLock() { out_.unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    AudioOutput& out_;
};

/// No device: time passes through advance(), nothing is heard.
class NullAudioOutput final : public AudioOutput {
public:
    std::string open(Mixer& mixer, const AudioConfig& config) override;
    void close() override { mixer_ = nullptr; }
    void advance(float seconds) override;
    void set_suspended(bool on) override { suspended_ = on; }
    int sample_rate() const override { return mixer_ ? rate_ : 0; }
    const char* name() const override { return "null"; }

private:
    Mixer* mixer_ = nullptr;
    int rate_ = 48000;
    double carry_ = 0;  ///< fraction of a frame left over from the last advance
    bool suspended_ = false;
};

/// The SDL2 device (sdl_audio.cpp). When no device opens it falls back to SDL's "dummy"
/// driver, and if even that fails it behaves as the null output.
std::unique_ptr<AudioOutput> make_sdl_audio_output();

}  // namespace dg
