/*
 * Runs a fixed pool of voices and turns it into samples, or only into elapsed time when there is
 * no device. The play functions go through start(), which takes a slot from free_slot() and hands
 * back its index and generation. Later calls resolve that handle through voice(), which finds
 * nothing once the voice has ended. mix() and skip() both move positions on and give finished
 * voices to free_voice(), which keeps the active count and the generations in step.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_log.h"
#include "platform/content/resources.h"

namespace dg {

float distance_gain(float distance) {
    if (!(distance > kFullVolumeDistance)) return 1.0f;  // also catches NaN: play it, don't drop it
    if (distance >= kSilentDistance) return 0.0f;
    // Joins the near range without a jump: the gain is 1 at distance 1, 0.25 at 4, and about 0.002
    // just before the cut to 0 at 500.
    return kFullVolumeDistance / distance;
}

// The pool keeps at least one slot and is not resized afterwards, so a slot index or Voice pointer
// stays within it for the mixer's life.
Mixer::Mixer(int max_voices) : voices_(size_t(std::max(1, max_voices))) {}

// Turns empty clips away before they get a voice, since free_slot() divides by the sample count
// and advance() wraps a loop with it.
static bool playable(const SoundClip* clip) {
    return clip && clip->sample_rate > 0 && !clip->samples.empty();
}

int Mixer::free_slot() {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].active) return int(i);
    // Full: take over the one-shot nearest its end; it would have been heard least.
    int best = -1;
    // Starts below 0 so that a voice still at position 0 can be taken. Fractions are compared, not
    // samples: 900 of 1000 (0.9) goes before 5000 of 10000 (0.5).
    double best_done = -1;
    for (size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = voices_[i];
        if (v.kind == PlayKind::LoopStart) continue;
        double done = v.pos / double(v.clip->samples.size());
        if (done > best_done) {
            best_done = done;
            best = int(i);
        }
    }
    if (best >= 0) free_voice(voices_[size_t(best)]);
    return best;
}

void Mixer::free_voice(Voice& v) {
    // Makes freeing an idle slot harmless, which stop_all() and stop_effects() rely on; otherwise
    // active_ would be lowered twice.
    if (!v.active) return;
    v.active = false;
    v.clip = nullptr;
    // Cuts off old handles to this slot: once gen goes from 3 to 4, an id holding 3 no longer
    // matches. The wrap skips 0 because that marks an empty id.
    ++v.gen;
    if (v.gen == 0) v.gen = 1;
    --active_;
}

VoiceId Mixer::start(const SoundClip* clip, PlayKind kind, float volume, SourceId source) {
    if (!playable(clip)) return {};
    int slot = free_slot();
    if (slot < 0) return {};
    Voice& v = voices_[size_t(slot)];
    // The slot still holds its previous voice's values, so each field is set again except gen,
    // which free_voice() has already moved on.
    v.clip = clip;
    v.pos = 0;
    // NaN and infinity become silence and negatives become 0, but there is no upper limit.
    v.volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
    v.spatial = 1;
    v.point = {};
    v.source = source;
    v.kind = kind;
    v.active = true;
    v.music = false;
    v.muted = source != kNoSource && source_muted(source);
    ++active_;
    return {uint32_t(slot), v.gen};
}

VoiceId Mixer::play_one_shot(const SoundClip* clip, float volume, SourceId source) {
    VoiceId id = start(clip, PlayKind::OneShot, volume, source);
    // A play that got no voice is still recorded, with volume 0 and not audible; only a null clip
    // leaves no entry.
    if (log_ && clip) {
        const Voice* v = voice(id);
        bool audible = v && !v->muted && !paused_ && v->volume > 0 && listener_volume_ > 0 && effects_volume_ > 0;
        log_->record(clip->name, PlayKind::OneShot, v ? v->volume : 0, audible);
        if (!clip->caption.empty() && audible) log_->note_caption(clip->caption);
    }
    return id;
}

VoiceId Mixer::play_at_point(const SoundClip* clip, Vec3 point, Vec3 listener, float volume) {
    set_listener_position(listener);
    VoiceId id = start(clip, PlayKind::AtPoint, volume, kNoSource);
    Voice* v = voice(id);
    if (v) {
        v->point = point;
        // start() leaves the distance gain at 1, so it is worked out here, against the listener
        // position set above.
        v->spatial = distance_gain(distance(point, listener_pos_));
    }
    if (log_ && clip) {
        // Volume 0.8 at distance 4 is logged as 0.2; the listener and effects volumes decide only
        // the audible flag.
        float heard = v ? v->volume * v->spatial : 0;
        log_->record(clip->name, PlayKind::AtPoint, heard,
                     v && !paused_ && heard > 0 && listener_volume_ > 0 && effects_volume_ > 0);
    }
    return id;
}

VoiceId Mixer::start_loop(SourceId source, const SoundClip* clip, float volume) {
    // The old loop goes before the new one starts, so its slot can be reused in a full pool. It
    // also stops when the new clip turns out to be unplayable.
    for (Voice& v : voices_)
        if (v.active && v.source == source && v.kind == PlayKind::LoopStart) free_voice(v);
    VoiceId id = start(clip, PlayKind::LoopStart, volume, source);
    if (log_ && clip) {
        const Voice* v = voice(id);
        bool audible = v && !v->muted && !paused_ && v->volume > 0 && listener_volume_ > 0 && effects_volume_ > 0;
        log_->record(clip->name, PlayKind::LoopStart, v ? v->volume : 0, audible);
    }
    return id;
}

VoiceId Mixer::start_music(const SoundClip* clip, float volume) {
    VoiceId id = start(clip, PlayKind::LoopStart, volume, kNoSource);
    // Set after start(), which clears the flag. Being of kind LoopStart also keeps music from
    // being replaced by free_slot().
    if (Voice* v = voice(id)) v->music = true;
    return id;
}

Mixer::Voice* Mixer::voice(VoiceId id) {
    if (id.is_none() || id.index >= voices_.size()) return nullptr;
    Voice& v = voices_[id.index];
    return v.active && v.gen == id.gen ? &v : nullptr;
}
const Mixer::Voice* Mixer::voice(VoiceId id) const { return const_cast<Mixer*>(this)->voice(id); }

void Mixer::stop_voice(VoiceId id) {
    if (Voice* v = voice(id)) free_voice(*v);
}

void Mixer::stop_source(SourceId source) {
    if (source == kNoSource) return;
    for (Voice& v : voices_)
        if (v.active && v.source == source) free_voice(v);
}

void Mixer::stop_all() {
    for (Voice& v : voices_) free_voice(v);
}

void Mixer::stop_effects() {
    for (Voice& v : voices_)
        if (!v.music) free_voice(v);
}

void Mixer::set_source_mute(SourceId source, bool muted) {
    if (source == kNoSource) return;
    // The list remembers the mute for voices started later, while the loop below updates those
    // already playing. A source is entered at most once, so a single erase removes it.
    auto it = std::find(muted_sources_.begin(), muted_sources_.end(), source);
    if (muted && it == muted_sources_.end()) muted_sources_.push_back(source);
    if (!muted && it != muted_sources_.end()) muted_sources_.erase(it);
    for (Voice& v : voices_)
        if (v.active && v.source == source) v.muted = muted;
}

bool Mixer::source_muted(SourceId source) const {
    return std::find(muted_sources_.begin(), muted_sources_.end(), source) != muted_sources_.end();
}

void Mixer::release_source(SourceId source) {
    stop_source(source);
    // Dropping the entry keeps muted_sources_ from filling up with sources that are gone.
    set_source_mute(source, false);
}

void Mixer::set_voice_volume(VoiceId id, float volume) {
    if (Voice* v = voice(id)) v->volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
}

bool Mixer::is_playing(VoiceId id) const { return voice(id) != nullptr; }

bool Mixer::source_playing(SourceId source) const {
    if (source == kNoSource) return false;
    for (const Voice& v : voices_)
        if (v.active && v.source == source) return true;
    return false;
}

void Mixer::set_listener_position(Vec3 p) {
    listener_pos_ = p;
    for (Voice& v : voices_)
        if (v.active && v.kind == PlayKind::AtPoint)
            v.spatial = distance_gain(distance(v.point, listener_pos_));
}

void Mixer::set_listener_volume(float v) {
    // Infinity gives 0 here, not 1, just as NaN does.
    listener_volume_ = std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f;
}

void Mixer::set_effects_volume(float v) {
    effects_volume_ = std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f;
}

void Mixer::set_music_volume(float v) {
    music_volume_ = std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f;
}

float Mixer::heard_gain(VoiceId id) const {
    const Voice* v = voice(id);
    return v && !v->muted && !paused_ ? bus_gain(*v) : 0.0f;
}

bool Mixer::advance(Voice& v, int frames, double step) {
    const double n = double(v.clip->samples.size());
    v.pos += step * double(frames);
    if (v.pos < n) return true;
    if (v.kind != PlayKind::LoopStart) return false;
    // fmod copes with several laps in one call: in a clip of 100 samples, 500 frames at step 0.5
    // take position 90 to 340, which wraps to 40.
    v.pos = std::fmod(v.pos, n);
    return true;
}

void Mixer::skip(int frames, int sample_rate) {
    if (paused_ || frames <= 0 || sample_rate <= 0) return;
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (!advance(v, frames, double(v.clip->sample_rate) / sample_rate)) free_voice(v);
    }
}

void Mixer::mix(float* out, int frames, int sample_rate, int channels) {
    if (frames <= 0 || channels <= 0) return;
    if (paused_ || sample_rate <= 0) {
        std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(channels));
        return;
    }
    if (scratch_.size() < size_t(frames)) scratch_.resize(size_t(frames));
    float* acc = scratch_.data();
    std::fill(acc, acc + frames, 0.0f);

    for (Voice& v : voices_) {
        if (!v.active) continue;
        // Clip samples per output frame: a 24000 Hz clip played at 48000 Hz moves on by 0.5 a
        // frame.
        const double step = double(v.clip->sample_rate) / sample_rate;
        const float gain = bus_gain(v);
        const size_t n = v.clip->samples.size();
        // A clip replaced by a shorter one while playing: carry on from a valid place.
        if (v.pos >= double(n) && !advance(v, 0, step)) {
            free_voice(v);
            continue;
        }
        // Silent voices skip the sampling but still move on, so they end or resume at the right
        // moment.
        if (v.muted || gain <= 0) {
            if (!advance(v, frames, step)) free_voice(v);
            continue;
        }
        const float* s = v.clip->samples.data();
        const bool loop = v.kind == PlayKind::LoopStart;
        const double len = double(n);
        // Positions are base + k * step rather than a running sum, so mix() and skip() agree
        // to the sample on where a voice is and when it ends.
        double base = v.pos;
        double pos = base;
        bool ended = false;
        for (int i = 0, k = 1; i < frames; ++i, ++k) {
            size_t i0 = size_t(pos);
            float frac = float(pos - double(i0));
            float a = s[i0];
            // The last sample blends into the first for a loop, which avoids a step at the seam,
            // and into silence for a one-shot. Halfway between 0.2 and 0.6 the result is 0.4.
            float b = i0 + 1 < n ? s[i0 + 1] : (loop ? s[0] : 0.0f);
            acc[i] += (a + (b - a) * frac) * gain;
            pos = base + step * double(k);
            if (pos >= len) {
                if (!loop) {
                    ended = true;
                    break;
                }
                // Keeps the overshoot: position 100.25 in a clip of 100 restarts at 0.25. Setting
                // k to 0 lets the loop's increment make it 1, so the next position is one step
                // past the new base.
                base = pos = std::fmod(pos, len);
                k = 0;
            }
        }
        v.pos = pos;
        if (ended) free_voice(v);
    }

    for (int i = 0; i < frames; ++i) {
        // Clamped only after summing, so voices at 0.8 and 0.5 clip to 1, while 0.8 and -0.5 pass
        // as 0.3.
        float x = std::clamp(acc[i], -1.0f, 1.0f);
        for (int c = 0; c < channels; ++c) out[size_t(i) * size_t(channels) + size_t(c)] = x;
    }
}

}  // namespace dg
