#include <cmath>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"

namespace dg {

std::string NullAudioOutput::open(Mixer& mixer, const AudioConfig& config) {
    mixer_ = &mixer;
    rate_ = config.sample_rate > 0 ? config.sample_rate : 48000;
    carry_ = 0;
    return {};
}

void NullAudioOutput::advance(float seconds) {
    if (!mixer_ || suspended_ || !(seconds > 0)) return;
    if (seconds > 10) seconds = 10;  // a stalled frame; no clip is longer anyway
    // Whole frames only; the remainder carries so that 60 frames of 1/60 s make one second.
    double frames = seconds * double(rate_) + carry_;
    double whole = std::floor(frames);
    carry_ = frames - whole;
    if (whole >= 1) mixer_->skip(int(whole), rate_);
}

}  // namespace dg
