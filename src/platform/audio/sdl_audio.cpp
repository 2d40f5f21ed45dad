// The SDL2 audio device. SDL calls fill() on its own thread with the device locked; the
// game holds the same lock (SDL_LockAudioDevice) while it talks to the mixer.
#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"

namespace dg {

namespace {

/// Sends what is written to stderr (file descriptor 2) into a temporary file while it
/// lives: the ALSA library prints its complaints about a missing sound card there, and they
/// belong in the game's log, not on the player's terminal.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) restore();
    }
    ~StderrCapture() {
        restore();
        if (file_) std::fclose(file_);
    }
    /// Stops capturing and returns the lines written meanwhile.
    std::vector<std::string> finish() {
        restore();
        std::vector<std::string> lines;
        if (!file_) return lines;
        std::rewind(file_);
        std::string line;
        for (int c; (c = std::fgetc(file_)) != EOF;) {
            if (c != '\n') {
                line += char(c);
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

class SdlAudioOutput final : public AudioOutput {
public:
    ~SdlAudioOutput() override { close(); }

    std::string open(Mixer& mixer, const AudioConfig& config) override {
        StderrCapture capture;
        std::string line = open_device_or_fallback(mixer, config);
        driver_output_ = capture.finish();
        return line;
    }

    std::vector<std::string> driver_output() const override { return driver_output_; }

    std::string open_device_or_fallback(Mixer& mixer, const AudioConfig& config) {
        close();
        mixer_ = &mixer;
        std::string line;
        if (!SDL_WasInit(SDL_INIT_AUDIO)) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
                owns_subsystem_ = true;
            else
                line = std::string("no audio driver (") + SDL_GetError() + ")";
        }
        if (line.empty() && !config.driver.empty()) {
            SDL_AudioQuit();
            if (SDL_AudioInit(config.driver.c_str()) != 0)
                line = "audio driver " + config.driver + " unavailable (" + SDL_GetError() + ")";
        }
        if (line.empty() && !open_device(config))
            line = std::string("cannot open the sound device (") + SDL_GetError() + ")";
        if (line.empty()) return {};

        // No sound card (as on build machines): carry on with SDL's silent driver so that the
        // device thread, and with it the timing of voices, behaves as with a real card.
        SDL_AudioQuit();
        owns_driver_ = !owns_subsystem_ && !SDL_WasInit(SDL_INIT_AUDIO);
        if (SDL_AudioInit("dummy") == 0 && open_device(config))
            return "audio: " + line + "; playing silently";
        fallback_rate_ = config.sample_rate > 0 ? config.sample_rate : 48000;
        return "audio: " + line + "; sound is off";
    }

    void close() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (owns_subsystem_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else if (owns_driver_)
            SDL_AudioQuit();
        owns_subsystem_ = owns_driver_ = false;
        mixer_ = nullptr;
        rate_ = 0;
        fallback_rate_ = 0;
    }

    void lock() override {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    void unlock() override {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }

    void advance(float seconds) override {
        // Without any device, time passes as with the null output.
        if (device_ != 0 || !mixer_ || fallback_rate_ <= 0 || !(seconds > 0)) return;
        double frames = std::min(seconds, 10.0f) * double(fallback_rate_) + carry_;
        double whole = std::floor(frames);
        carry_ = frames - whole;
        if (whole >= 1) mixer_->skip(int(whole), fallback_rate_);
    }

    void set_suspended(bool on) override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, on ? 1 : 0);
    }

    int sample_rate() const override { return device_ != 0 ? rate_ : fallback_rate_; }
    const char* name() const override { return device_ != 0 ? "sdl" : "sdl (none)"; }

private:
    bool open_device(const AudioConfig& config) {
        SDL_AudioSpec want{};
        want.freq = config.sample_rate > 0 ? config.sample_rate : 48000;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(config.channels == 1 ? 1 : 2);
        want.samples = Uint16(config.buffer_frames > 0 ? config.buffer_frames : 1024);
        want.callback = &SdlAudioOutput::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The format stays float (SDL converts if the card wants another); rate and channel
        // count are the device's choice, and the mixer follows them.
        device_ =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (device_ == 0) return false;
        rate_ = have.freq;
        channels_ = have.channels;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    static void SDLCALL fill(void* self_ptr, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOutput*>(self_ptr);
        int frames = len / int(sizeof(float) * size_t(self->channels_));
        self->mixer_->mix(reinterpret_cast<float*>(stream), frames, self->rate_, self->channels_);
    }

    Mixer* mixer_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    int channels_ = 2;
    int fallback_rate_ = 0;
    std::vector<std::string> driver_output_;  ///< stderr lines of the last open()
    double carry_ = 0;
    bool owns_subsystem_ = false;  ///< we initialised SDL's audio subsystem
    bool owns_driver_ = false;     ///< we started a driver outside the subsystem
};

}  // namespace

std::unique_ptr<AudioOutput> make_sdl_audio_output() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace dg
