#include "game/generated_music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/generated_sounds.h"
#include "platform/content/resources.h"

namespace dg {

namespace {

constexpr float kRate = float(kGeneratedSoundRate);
constexpr float kTau = 6.28318530718f;

float midi_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

/// One period of a sine in 8192 steps (about 0.1 % off at worst, far below what the
/// tracks' level lets be heard); built once at start-up, read-only after.
const std::vector<float> kSineTable = [] {
    std::vector<float> t(8192);
    for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(kTau * float(i) / float(t.size()));
    return t;
}();

/// sin(2 pi * turns) for turns >= 0. The tracks are millions of oscillator samples; the
/// table keeps making them to a few milliseconds.
inline float sine(float turns) {
    const float u = turns - float(int64_t(turns));
    return kSineTable[size_t(u * 8192.0f) & 8191];
}

/// Multiplier per sample of an exponential decay with time constant `seconds`.
float decay_step(float seconds) { return std::exp(-1.0f / (seconds * kRate)); }

/// A loop being written: every sample lands modulo its length, so tails wrap to the start.
class Loop {
public:
    explicit Loop(float seconds) : s_(size_t(std::lround(seconds * kRate)), 0.0f) {}

    /// Writes a run of samples from `start` seconds on, one add() per sample.
    class Pen {
    public:
        Pen(Loop& l, float start) : s_(l.s_) {
            const long n = long(s_.size());
            i_ = size_t(((std::lround(start * kRate) % n) + n) % n);
        }
        void add(float v) {
            s_[i_] += v;
            if (++i_ == s_.size()) i_ = 0;
        }

    private:
        std::vector<float>& s_;
        size_t i_;
    };
    float seconds() const { return float(s_.size()) / kRate; }
    /// Scales the loop so that its loudest sample is `peak`.
    std::vector<float> finish(float peak) {
        float m = 0;
        for (float x : s_) m = std::max(m, std::fabs(x));
        if (m > 0)
            for (float& x : s_) x *= peak / m;
        return std::move(s_);
    }

private:
    std::vector<float> s_;
};

/// A small linear congruential noise source; seeded per track.
class Hiss {
public:
    explicit Hiss(uint32_t seed) : s_(seed) {}
    float operator()() {
        s_ = s_ * 1664525u + 1013904223u;
        return float(s_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    uint32_t s_;
};

/// A held note: two detuned sines with a slow attack and release, `length` seconds long.
void pad(Loop& L, float start, float length, float note, float amp) {
    const float f = midi_hz(note) / kRate, attack = 0.45f, release = 0.7f;
    Loop::Pen out(L, start);
    const long n = std::lround((length + release) * kRate);
    float p1 = 0, p2 = 0.25f;
    for (long i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        const float env = t < attack ? t / attack
                          : t < length ? 1.0f
                                       : std::max(0.0f, 1.0f - (t - length) / release);
        out.add(amp * env * (sine(p1) + sine(p2)));
        p1 += f * 0.997f;
        p2 += f * 1.003f;
    }
}

/// A plucked or bowed short note: `shape` 0 a sine with its octave, 1 a triangle, 2 a
/// sawtooth (darkened by a one-pole low-pass at `cutoff`); a 10 ms attack, then an
/// exponential decay with time constant `decay`.
void note(Loop& L, float start, float note_midi, float amp, float decay, int shape,
          float cutoff = 20000) {
    const float f = midi_hz(note_midi) / kRate;
    Loop::Pen out(L, start);
    const long n = std::lround((0.01f + decay * 5) * kRate);
    const long attack = std::lround(0.01f * kRate);
    const float a = 1.0f - std::exp(-kTau * cutoff / kRate), fall = decay_step(decay);
    float z = 0, ph = 0, env = 0;
    for (long i = 0; i < n; ++i) {
        const float u = ph - std::floor(ph);
        const float v = shape == 0   ? sine(ph) + 0.3f * sine(2 * ph)
                        : shape == 1 ? 4.0f * std::fabs(u - 0.5f) - 1.0f
                                     : 2.0f * u - 1.0f;
        z += a * (v - z);
        env = i < attack ? float(i) / float(attack) : env * fall;
        out.add(amp * env * z);
        ph += f;
    }
}

/// A drum: a sine falling from `from` to `to` Hz, with a burst of noise on top.
void drum(Loop& L, float start, float from, float to, float decay, float amp, float noise,
          Hiss& hiss) {
    Loop::Pen out(L, start);
    const long n = std::lround(decay * 6 * kRate);
    const float fall = decay_step(decay), sweep_fall = decay_step(0.04f), hiss_fall = decay_step(0.03f);
    float ph = 0, lp = 0, env = 1, sweep = 1, burst = noise;
    for (long i = 0; i < n; ++i) {
        lp += 0.25f * (hiss() - lp);
        out.add(amp * env * (sine(ph) + burst * lp));
        ph += (to + (from - to) * sweep) / kRate;
        env *= fall;
        sweep *= sweep_fall;
        burst *= hiss_fall;
    }
}

/// A snare or hat: high-passed noise with a short decay.
void hiss_hit(Loop& L, float start, float decay, float amp, Hiss& hiss) {
    Loop::Pen out(L, start);
    const long n = std::lround(decay * 6 * kRate);
    const float fall = decay_step(decay);
    float prev = 0, env = 1;
    for (long i = 0; i < n; ++i) {
        const float x = hiss();
        out.add(amp * env * (x - prev));
        prev = x;
        env *= fall;
    }
}

std::vector<float> menu_theme() {
    const float beat = 60.0f / 100.0f;
    Loop L(16 * beat);
    Hiss hiss(0x4d454e55u);
    // A minor, F, C, G: bass root, pad voicing, arpeggio tones.
    struct Chord {
        float bass;
        float tones[3];
    } chords[4] = {{45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
    const int arp[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chords[bar];
        const float t0 = float(bar) * 4 * beat;
        for (float tone : c.tones) pad(L, t0, 4 * beat, tone, 0.05f);
        for (int b = 0; b < 4; ++b) {
            note(L, t0 + float(b) * beat, c.bass, 0.22f, 0.22f, 0);
            if (b == 0 || b == 2) drum(L, t0 + float(b) * beat, 130, 48, 0.12f, 0.45f, 0.3f, hiss);
            if (b == 1 || b == 3) hiss_hit(L, t0 + float(b) * beat, 0.07f, 0.16f, hiss);
        }
        // A snare ruff into the next bar.
        hiss_hit(L, t0 + 3.5f * beat, 0.04f, 0.08f, hiss);
        hiss_hit(L, t0 + 3.75f * beat, 0.04f, 0.1f, hiss);
        for (int e = 0; e < 8; ++e)
            note(L, t0 + float(e) * beat / 2, c.tones[arp[e]] + 12, 0.06f, 0.13f, 1, 3000);
    }
    return L.finish(0.34f);
}

std::vector<float> level_loop() {
    const float beat = 60.0f / 96.0f;
    Loop L(16 * beat);
    const float len = L.seconds();
    Hiss hiss(0x4c56454cu);
    // The drone: D and A, whole cycles per loop, swelling once per loop.
    for (float m : {38.0f, 45.0f}) {
        const float f = std::round(midi_hz(m) * len) / len;
        Loop::Pen out(L, 0);
        const long n = std::lround(len * kRate);
        for (long i = 0; i < n; ++i) {
            const float t = float(i) / kRate;
            const float swell = 0.75f + 0.25f * sine(t / len);
            out.add(0.09f * swell * (sine(f * t) + 0.25f * sine(3 * f * t)));
        }
    }
    // The ostinato in sixteenths: D with accents, leaning on E flat at the end of each bar.
    for (int bar = 0; bar < 4; ++bar)
        for (int s = 0; s < 16; ++s) {
            const float t = (float(bar) * 4 + float(s) / 4) * beat;
            const float m = s >= 12 && (bar % 2 == 1) ? 51 : 50;
            const float accent = s % 4 == 0 ? 1.0f : 0.55f;
            note(L, t, m - 12, 0.07f * accent, 0.07f, 2, 700);
        }
    // Low drums on one, the "and" of two, and three; a heavier hit opening the loop.
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = float(bar) * 4 * beat;
        drum(L, t0, 95, 38, 0.22f, bar == 0 ? 0.5f : 0.38f, 0.5f, hiss);
        drum(L, t0 + 1.5f * beat, 95, 40, 0.16f, 0.26f, 0.5f, hiss);
        drum(L, t0 + 2 * beat, 95, 38, 0.2f, 0.32f, 0.5f, hiss);
        for (int s = 0; s < 16; ++s)
            hiss_hit(L, t0 + float(s) * beat / 4, 0.015f, s % 2 ? 0.015f : 0.03f, hiss);
    }
    // A high tremolo on the minor second, rising through the second half.
    for (float m : {74.0f, 75.0f}) {
        const float f = midi_hz(m), start = len / 2;
        Loop::Pen out(L, start);
    const long n = std::lround(len / 2 * kRate);
        for (long i = 0; i < n; ++i) {
            const float t = float(i) / kRate, u = t / (len / 2);
            const float env = u * std::min(1.0f, (1 - u) * 8);
            const float trem = 0.6f + 0.4f * sine(6 * t);
            out.add(0.012f * env * trem * sine(f * t));
        }
    }
    return L.finish(0.3f);
}

}  // namespace

SoundClip make_music(std::string_view name) {
    SoundClip c;
    c.name = std::string(name);
    c.sample_rate = kGeneratedSoundRate;
    if (name == "music_menu") c.samples = menu_theme();
    else if (name == "music_level") c.samples = level_loop();
    return c;
}

void register_generated_music(Resources& res) {
    for (const char* name : kMusicNames)
        res.add_sound_maker(name, [name] { return make_music(name); }, MakerKind::Pure);
}

}  // namespace dg
