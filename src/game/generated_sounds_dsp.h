// The small sound-synthesis kit the generated clips are made with: a seeded noise source,
// one- and two-pole filters, a band-pass and a formant resonator, decaying envelopes, a
// rotating sine oscillator, soft clipping, and the helpers that place an event in a buffer
// and finish a buffer into a clip. Everything runs at kGeneratedSoundRate, in float, and
// keeps no state outside the objects it hands out: the same calls give the same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/generated_sounds.h"
#include "platform/content/resources.h"
#include "platform/math/math.h"

namespace dg::synth {

inline constexpr float kRate = float(kGeneratedSoundRate);
inline constexpr float kTwoPi = 6.28318530718f;

using Buffer = std::vector<float>;

inline int samples_for(float seconds) { return int(std::lround(seconds * kRate)); }

/// xorshift64*: small, fast, and seeded per clip so that clips never share state.
class Noise {
public:
    explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (s_ == 0) s_ = 1;
    }
    uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 2685821657736338717ull;
    }
    /// Uniform in [0, 1).
    float unit() { return float(next() >> 40) * (1.0f / 16777216.0f); }
    float white() { return unit() * 2.0f - 1.0f; }
    float uniform(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t s_;
};

// ---- filters ----

struct LowPass {
    float a = 1, z = 0;
    explicit LowPass(float hz) { set(hz); }
    void set(float hz) { a = 1.0f - std::exp(-kTwoPi * hz / kRate); }
    float operator()(float x) { return z += a * (x - z); }
};

struct HighPass {
    LowPass lp;
    explicit HighPass(float hz) : lp(hz) {}
    float operator()(float x) { return x - lp(x); }
};

/// Band-pass biquad with a gain of one at its centre.
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    BandPass(float hz, float q) { set(hz, q); }
    void set(float hz, float q) {
        float w = kTwoPi * std::min(hz, kRate * 0.45f) / kRate;
        float alpha = std::sin(w) / (2.0f * q);
        float a0 = 1.0f + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0f * std::cos(w) / a0;
        a2 = (1.0f - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/// Two-pole resonator with a gain of one at 0 Hz; cascaded, three of them shape a vowel.
struct Formant {
    float a = 1, b = 0, c = 0, y1 = 0, y2 = 0;
    void set(float hz, float bw) {
        float t = 1.0f / kRate;
        c = -std::exp(-kTwoPi * bw * t);
        b = 2.0f * std::exp(-kTwoPi * 0.5f * bw * t) * std::cos(kTwoPi * hz * t);
        a = 1.0f - b - c;
    }
    float operator()(float x) {
        float y = a * x + b * y1 + c * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// ---- buffer helpers ----

/// Adds `f(t)` for t = 0, 1/rate, ... over `seconds` into `buf` from sample `at`. With `wrap`
/// the event runs on past the end into the start: loops rendered this way have no seam.
template <class F>
inline void add_event(Buffer& buf, int at, float seconds, bool wrap, F&& f) {
    const int n = int(buf.size());
    const int len = samples_for(seconds);
    for (int i = 0; i < len; ++i) {
        int j = at + i;
        if (wrap)
            j %= n;
        else if (j >= n)
            break;
        buf[size_t(j)] += f(float(i) / kRate);
    }
}

inline void normalize(Buffer& buf, float peak) {
    float m = 0;
    for (float x : buf) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : buf) x *= peak / m;
}

/// Linear fade over the last `seconds`, so a one-shot ends without a click.
inline void fade_out(Buffer& buf, float seconds) {
    int len = std::min(int(buf.size()), samples_for(seconds));
    for (int i = 0; i < len; ++i) buf[buf.size() - 1 - size_t(i)] *= float(i) / float(len);
}

inline float decay(float t, float tau) { return std::exp(-t / tau); }

/// exp(-t / tau) stepped one sample at a time (a multiply instead of an exp per sample).
struct Env {
    float v = 1, k;
    explicit Env(float tau) : k(std::exp(-1.0f / (tau * kRate))) {}
    float operator()() {
        float r = v;
        v *= k;
        return r;
    }
};

/// A sine stepped by rotation (no sin() per sample). Double precision, so that a tone
/// with a whole number of cycles in a loop still ends where it began.
struct Osc {
    double c, s, dc = 1, ds = 0;
    explicit Osc(double hz, double phase = 0) : c(std::cos(phase)), s(std::sin(phase)) { set(hz); }
    void set(double hz) {
        dc = std::cos(2.0 * double(kPi) * hz / kRate);
        ds = std::sin(2.0 * double(kPi) * hz / kRate);
    }
    float operator()() {
        double r = s;
        double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
        return float(r);
    }
};

/// tanh-like saturation, cheap: exact at 0, slope 1 there, reaches +-1 at +-3.
inline float soft_clip(float x) {
    if (x <= -3.0f) return -1.0f;
    if (x >= 3.0f) return 1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

inline SoundClip finish(Buffer buf, float peak, float fade) {
    normalize(buf, peak);
    if (fade > 0) fade_out(buf, fade);
    SoundClip c;
    c.sample_rate = kGeneratedSoundRate;
    c.samples = std::move(buf);
    return c;
}

}  // namespace dg::synth
