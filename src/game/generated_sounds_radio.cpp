// Radio calls.
//
// A small formant voice: a glottal pulse train through three cascaded resonators for voiced
// sounds, filtered noise for fricatives and bursts, a falling pitch across the phrase. The
// result goes through a radio: band-limited to 400-2800 Hz, overdriven, with static and a
// squelch at key-up and release. It follows each call's syllables and vowels closely enough
// to carry its rhythm and tune; the caption carries the words.
#include <string>

#include "game/generated_sounds_dsp.h"
#include "game/generated_sounds_parts.h"

namespace dg::synth {

namespace {

struct Vowel {
    float f1, f2, f3;
};
constexpr Vowel IY{270, 2290, 3010}, IH{390, 1990, 2550}, EH{530, 1840, 2480}, AE{660, 1720, 2410},
    AA{730, 1090, 2440}, AH{640, 1190, 2390}, AX{500, 1500, 2500}, AO{570, 840, 2410},
    UH{440, 1020, 2240}, UW{300, 870, 2240}, ER{490, 1350, 1690};

struct Segment {
    float ms;
    Vowel from, to;   ///< formants glide from -> to
    float voice;      ///< voiced level
    float noise;      ///< noise level
    float noise_hz;   ///< centre of the noise band; 0: noise goes through the formants
    float pitch = 1;  ///< stress raises the pitch
};

class Phrase {
public:
    Phrase& vowel(Vowel v, float ms, float stress = 1) { return diph(v, v, ms, stress); }
    Phrase& diph(Vowel a, Vowel b, float ms, float stress = 1) {
        segs_.push_back({ms, a, b, 1.0f, 0.03f, 0, stress});
        return *this;
    }
    Phrase& nasal(float f2, float ms) {
        segs_.push_back({ms, {250, f2, 2300}, {250, f2, 2300}, 0.35f, 0, 0});
        return *this;
    }
    Phrase& l(float ms) {
        segs_.push_back({ms, {350, 1000, 2600}, {350, 1000, 2600}, 0.6f, 0, 0});
        return *this;
    }
    Phrase& w(float ms) {
        segs_.push_back({ms, {300, 700, 2200}, {300, 700, 2200}, 0.6f, 0, 0});
        return *this;
    }
    Phrase& fric(float hz, float ms, float level = 0.5f) {
        segs_.push_back({ms, AX, AX, 0, level, hz});
        return *this;
    }
    /// Voiced fricative (the "th" of "the", "z").
    Phrase& vfric(float hz, float ms) {
        segs_.push_back({ms, {300, 1500, 2500}, {300, 1500, 2500}, 0.3f, 0.3f, hz});
        return *this;
    }
    /// Breath through the next vowel's shape ("h").
    Phrase& h(Vowel v, float ms) {
        segs_.push_back({ms, v, v, 0, 0.6f, 0});
        return *this;
    }
    /// A stop: closure (silence), then a burst of noise at `hz`.
    Phrase& stop(float hz, float closure_ms, float burst_ms = 15) {
        gap(closure_ms);
        segs_.push_back({burst_ms, AX, AX, 0, 0.8f, hz});
        return *this;
    }
    Phrase& gap(float ms) {
        segs_.push_back({ms, AX, AX, 0, 0, 0});
        return *this;
    }

    float seconds() const {
        float ms = 0;
        for (auto& s : segs_) ms += s.ms;
        return ms / 1000.0f;
    }

    Buffer speak(Noise& rng) const {
        Buffer out;
        const float total = seconds();
        Formant r1, r2, r3;
        BandPass hiss(3000, 2);
        float f1 = 500, f2 = 1500, f3 = 2500, voice = 0, noise = 0, pitch = 1;
        float phase = 0, glottal_prev = 0;
        Osc waver(5.5);
        const float k_formant = 1 - std::exp(-1.0f / (0.012f * kRate));  // 12 ms glides
        const float k_level = 1 - std::exp(-1.0f / (0.005f * kRate));
        const float k_pitch = 1 - std::exp(-1.0f / (0.03f * kRate));
        int i = 0;
        for (const Segment& s : segs_) {
            const int len = samples_for(s.ms / 1000.0f);
            if (s.noise_hz > 0) hiss.set(s.noise_hz, 2);
            for (int j = 0; j < len; ++j, ++i) {
                float u = float(j) / float(std::max(1, len));
                float t = float(i) / kRate;
                f1 += k_formant * (s.from.f1 + (s.to.f1 - s.from.f1) * u - f1);
                f2 += k_formant * (s.from.f2 + (s.to.f2 - s.from.f2) * u - f2);
                f3 += k_formant * (s.from.f3 + (s.to.f3 - s.from.f3) * u - f3);
                voice += k_level * (s.voice - voice);
                noise += k_level * (s.noise - noise);
                pitch += k_pitch * (s.pitch - pitch);
                if ((i & 15) == 0) {
                    r1.set(f1, 90);
                    r2.set(f2, 110);
                    r3.set(f3, 170);
                }
                // Pitch falls across the phrase, with a slight waver.
                float f0 = (140.0f - 42.0f * t / total) * pitch * (1.0f + 0.012f * waver());
                phase += f0 / kRate;
                if (phase >= 1) phase -= 1;
                // Glottal pulse: a smooth hump over the open 45 % of each period.
                float q = phase / 0.45f;
                float g = q < 1 ? 16.0f * q * q * (1 - q) * (1 - q) : 0.0f;
                float source = (g - glottal_prev) * voice * 8.0f;
                glottal_prev = g;
                float w = rng.white();
                float v;
                if (s.noise_hz > 0)
                    v = r3(r2(r1(source))) + hiss(w) * noise;
                else
                    v = r3(r2(r1(source + w * noise * 0.3f)));
                out.push_back(v);
            }
        }
        return out;
    }

private:
    std::vector<Segment> segs_;
};

Phrase radio_words(std::string_view name) {
    Phrase p;
    if (name == "radio_enemy_down") {
        p.vowel(EH, 110, 1.15f)
            .nasal(1700, 55)
            .vowel(AX, 60)
            .nasal(1100, 55)
            .vowel(IY, 110)
            .gap(40)
            .stop(3500, 35, 12)
            .diph(AA, UH, 220, 1.1f)
            .nasal(1700, 90);
    } else if (name == "radio_good_shot") {
        p.stop(1800, 30)
            .vowel(UH, 90, 1.1f)
            .stop(3500, 40, 12)
            .fric(2600, 110)
            .vowel(AA, 120, 1.15f)
            .stop(4000, 40)
            .gap(30)
            .stop(2000, 35)
            .vowel(AX, 50)
            .nasal(1100, 60)
            .vowel(AE, 130, 1.1f)
            .nasal(1700, 50)
            .stop(3500, 25, 10)
            .vowel(ER, 160);
    } else if (name == "radio_well_done") {
        p.w(50)
            .vowel(EH, 140, 1.15f)
            .l(70)
            .gap(30)
            .stop(3500, 35, 12)
            .vowel(AH, 160, 1.05f)
            .nasal(1700, 110);
    } else if (name == "radio_action_here") {
        p.vfric(3000, 50)
            .vowel(AX, 60)
            .vowel(AE, 130, 1.15f)
            .stop(2000, 40)
            .fric(2600, 90)
            .vowel(AX, 50)
            .nasal(1700, 50)
            .vfric(4000, 70)
            .gap(30)
            .h(IH, 60)
            .diph(IH, ER, 230, 1.1f);
    } else if (name == "radio_wont_get_away") {
        p.vfric(3000, 45)
            .diph(EH, IY, 170, 1.05f)
            .w(45)
            .diph(AO, UH, 150, 1.15f)
            .nasal(1700, 50)
            .stop(4000, 30, 10)
            .gap(20)
            .stop(1800, 30)
            .vowel(EH, 100)
            .stop(4000, 30, 8)
            .vowel(AX, 60)
            .w(45)
            .diph(EH, IY, 230, 1.1f);
    }
    return p;
}

/// Spoken words at any rate, made ready for the radio: resampled to our rate, leading and
/// trailing silence trimmed, cut (with a short fade) to leave room for the squelches.
Buffer prepare_voice(const SoundClip& voice) {
    Buffer out;
    if (voice.sample_rate <= 0 || voice.samples.empty()) return out;
    const double step = double(voice.sample_rate) / double(kRate);
    const size_t n = voice.samples.size();
    for (double pos = 0; pos < double(n - 1); pos += step) {
        size_t i = size_t(pos);
        float f = float(pos - double(i));
        out.push_back(voice.samples[i] + (voice.samples[i + 1] - voice.samples[i]) * f);
    }
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    const float quiet = 0.02f * peak;
    size_t first = 0, last = out.size();
    while (first < last && std::fabs(out[first]) <= quiet) ++first;
    while (last > first && std::fabs(out[last - 1]) <= quiet) --last;
    out = Buffer(out.begin() + std::ptrdiff_t(first), out.begin() + std::ptrdiff_t(last));
    const size_t room = size_t(samples_for(1.7f));
    if (out.size() > room) {
        out.resize(room);
        fade_out(out, 0.03f);
    }
    return out;
}

}  // namespace

SoundClip make_radio_clip(std::string_view name, const SoundClip* voice, uint64_t seed) {
    Noise rng(seed);
    Buffer speech = voice ? prepare_voice(*voice) : Buffer{};
    if (speech.empty()) speech = radio_words(name).speak(rng);
    normalize(speech, 0.6f);
    const float lead = 0.09f, after = 0.05f, tail = 0.1f;
    const float total = lead + float(speech.size()) / kRate + after + tail;
    Buffer buf(size_t(samples_for(total)), 0.0f);
    for (size_t i = 0; i < speech.size(); ++i) buf[size_t(samples_for(lead)) + i] = speech[i];

    BandPass static_band(2000, 0.7f);
    const float release = lead + float(speech.size()) / kRate + after;
    for (size_t i = 0; i < buf.size(); ++i) {
        float t = float(i) / kRate;
        float level = 0.04f;                                           // carrier hiss
        if (t < 0.07f) level += 0.5f * decay(t, 0.03f);                // key-up squelch
        if (t >= release) level += 0.45f * decay(t - release, 0.04f);  // release squelch
        buf[i] += static_band(rng.white()) * level * 2.0f;
    }
    // The radio: narrow band, overdriven.
    HighPass hp1(400), hp2(400);
    LowPass lp1(2800), lp2(2800);
    for (float& x : buf) x = soft_clip(2.5f * lp2(lp1(hp2(hp1(x)))) * 1.6f);
    SoundClip c = finish(std::move(buf), 0.75f, 0.01f);
    for (const RadioCall& call : kRadioCalls)
        if (name == call.name) c.caption = call.words;
    return c;
}

}  // namespace dg::synth
