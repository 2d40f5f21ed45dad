#include "game/generated_sounds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/content/resources.h"

namespace dg {

namespace {

constexpr float kRate = float(kGeneratedSoundRate);
constexpr float kTwoPi = 6.28318530718f;

using Buffer = std::vector<float>;

int samples_for(float seconds) { return int(std::lround(seconds * kRate)); }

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
void add_event(Buffer& buf, int at, float seconds, bool wrap, F&& f) {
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

void normalize(Buffer& buf, float peak) {
    float m = 0;
    for (float x : buf) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : buf) x *= peak / m;
}

/// Linear fade over the last `seconds`, so a one-shot ends without a click.
void fade_out(Buffer& buf, float seconds) {
    int len = std::min(int(buf.size()), samples_for(seconds));
    for (int i = 0; i < len; ++i) buf[buf.size() - 1 - size_t(i)] *= float(i) / float(len);
}

float decay(float t, float tau) { return std::exp(-t / tau); }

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
float soft_clip(float x) {
    if (x <= -3.0f) return -1.0f;
    if (x >= 3.0f) return 1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

SoundClip finish(Buffer buf, float peak, float fade) {
    normalize(buf, peak);
    if (fade > 0) fade_out(buf, fade);
    SoundClip c;
    c.sample_rate = kGeneratedSoundRate;
    c.samples = std::move(buf);
    return c;
}

// ---- the guns ----

/// Timbre of one gun's report.
struct GunVoice {
    float crack_hp, crack_tau, crack_amp;          ///< the supersonic crack
    float body_from, body_to, body_tau, body_amp;  ///< falling low thump of the muzzle blast
    float boom_lp, boom_tau, boom_amp;             ///< low-passed blast noise
    float ring_hz, ring_tau, ring_amp;             ///< metallic ring of the receiver
    float tail_lp, tail_tau, tail_amp;             ///< the cabin's low reverberation
    float bolt_delay, bolt_hz, bolt_amp;           ///< the bolt cycling after the shot
};

void gun_shot(Buffer& buf, int at, Noise& rng, const GunVoice& g) {
    HighPass crack(g.crack_hp);
    LowPass boom(g.boom_lp), tail(g.tail_lp), tail2(g.tail_lp);
    BandPass ring(g.ring_hz, 8), bolt(g.bolt_hz, 4);
    Env e_crack(g.crack_tau), e_sweep(0.02f), e_body(g.body_tau), e_boom(g.boom_tau),
        e_ring(g.ring_tau), e_tail(g.tail_tau), e_bolt(0.006f);
    Osc body(g.body_from);
    int since_tune = 0;
    float level = rng.uniform(0.88f, 1.05f);
    add_event(buf, at, 0.4f, true, [&](float t) {
        float n = rng.white();
        float sweep = e_sweep();
        if (since_tune-- <= 0) {  // the blast's pitch falls
            body.set(g.body_to + (g.body_from - g.body_to) * sweep);
            since_tune = 16;
        }
        float v = crack(n) * e_crack() * g.crack_amp;
        v += body() * e_body() * g.body_amp;
        v += boom(n) * e_boom() * g.boom_amp * 3.0f;
        v += ring(n) * e_ring() * g.ring_amp * 4.0f;
        v += tail2(tail(n)) * e_tail() * g.tail_amp * 4.0f;
        if (t >= g.bolt_delay) v += bolt(n) * e_bolt() * g.bolt_amp * 3.0f;
        return v * level;
    });
}

/// `shots` evenly spaced shots around a loop of `shots * spacing` samples.
SoundClip gun_loop(const GunVoice& g, int shots, int spacing, uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(shots * spacing), 0.0f);
    // Shots sit half a spacing in, so the loop's seam falls in a tail, not on a shot.
    for (int s = 0; s < shots; ++s) gun_shot(buf, s * spacing + spacing / 2, rng, g);
    for (float& x : buf) x = soft_clip(1.2f * x);
    return finish(std::move(buf), 0.7f, 0);
}

SoundClip gun0_fire_loop(uint64_t seed) {
    // Heavy gun: 10 rounds a second, deep blast, long cabin tail.
    const GunVoice g{1200, 0.004f, 0.9f,  120, 45,    0.06f, 0.9f,  700,  0.03f, 1.0f,
                     1800, 0.01f,  0.15f, 350, 0.15f, 0.35f, 0.03f, 2500, 0.15f};
    return gun_loop(g, 6, 2205, seed);
}

SoundClip gun1_fire_loop(uint64_t seed) {
    // Light gun: 15 rounds a second, sharper crack, ringing receiver, little bass.
    const GunVoice g{2500, 0.0025f, 1.0f,  220, 110,   0.025f, 0.5f,  1200, 0.015f, 0.6f,
                     3300, 0.03f,   0.35f, 600, 0.08f, 0.2f,   0.02f, 4000, 0.08f};
    return gun_loop(g, 9, 1470, seed);
}

// ---- mechanical sounds ----

SoundClip shell(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.35f)), 0.0f);
    const float partials[] = {3150, 4720, 6380, 8150};
    const float taus[] = {0.05f, 0.035f, 0.025f, 0.02f};
    const float amps[] = {1.0f, 0.7f, 0.5f, 0.35f};
    const float hits[][2] = {{0.0f, 1.0f}, {0.085f, 0.45f}, {0.15f, 0.2f}};  // time, level
    for (auto& h : hits) {
        float detune = rng.uniform(0.97f, 1.03f);
        std::vector<Osc> osc;
        std::vector<Env> env;
        for (int k = 0; k < 4; ++k) {
            osc.emplace_back(partials[k] * detune, rng.uniform(0, kTwoPi));
            env.emplace_back(taus[k]);
        }
        HighPass click(4000);
        Env e_click(0.001f);
        add_event(buf, samples_for(h[0]), 0.2f, false, [&](float) {
            float v = click(rng.white()) * e_click() * 0.5f;
            for (int k = 0; k < 4; ++k) v += osc[size_t(k)]() * env[size_t(k)]() * amps[k];
            return v * h[1];
        });
    }
    return finish(std::move(buf), 0.5f, 0.02f);
}

/// A hard mechanical clack: resonant noise at `hz`, a click and a low knock.
void clack(Buffer& buf, float at, float hz, float level, Noise& rng) {
    BandPass body(hz, 3);
    HighPass click(3000);
    add_event(buf, samples_for(at), 0.12f, false, [&](float t) {
        float n = rng.white();
        float v = body(n) * decay(t, 0.012f) * 2.5f;
        v += click(n) * decay(t, 0.0015f);
        v += std::sin(kTwoPi * 180.0f * t) * decay(t, 0.02f) * 0.5f;
        return v * level;
    });
}

/// Metal sliding on metal.
void scrape(Buffer& buf, float at, float seconds, float hz, float level, Noise& rng) {
    BandPass band(hz, 1.5f);
    add_event(buf, samples_for(at), seconds, false, [&](float t) {
        float grit = rng.uniform(0.4f, 1.0f);
        return band(rng.white()) * std::sin(kPi * t / seconds) * grit * level;
    });
}

SoundClip reload(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(1.3f)), 0.0f);
    clack(buf, 0.05f, 1800, 0.6f, rng);           // magazine catch
    scrape(buf, 0.10f, 0.18f, 2600, 0.15f, rng);  // magazine slides out
    clack(buf, 0.50f, 1100, 1.0f, rng);           // new magazine seats
    clack(buf, 0.53f, 2400, 0.5f, rng);
    clack(buf, 0.95f, 2000, 0.8f, rng);  // bolt back
    scrape(buf, 1.00f, 0.06f, 3000, 0.2f, rng);
    clack(buf, 1.08f, 1500, 1.0f, rng);  // bolt forward
    return finish(std::move(buf), 0.7f, 0.05f);
}

SoundClip empty_mag(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.15f)), 0.0f);
    const float clicks[][2] = {{0.0f, 1.0f}, {0.035f, 0.35f}};
    for (auto& c : clicks) {
        HighPass tick(3000);
        BandPass spring(2600, 6);
        add_event(buf, samples_for(c[0]), 0.08f, false, [&](float t) {
            float n = rng.white();
            return (tick(n) * decay(t, 0.0012f) + spring(n) * decay(t, 0.01f) * 1.6f) * c[1];
        });
    }
    return finish(std::move(buf), 0.6f, 0.01f);
}

SoundClip click(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.08f)), 0.0f);
    HighPass tick(2500);
    add_event(buf, 0, 0.08f, false, [&](float t) {
        return tick(rng.white()) * decay(t, 0.0008f) +
               std::sin(kTwoPi * 1400.0f * t) * decay(t, 0.01f) * 0.6f +
               std::sin(kTwoPi * 2800.0f * t) * decay(t, 0.006f) * 0.2f;
    });
    return finish(std::move(buf), 0.5f, 0.01f);
}

SoundClip hit_confirm(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.12f)), 0.0f);
    HighPass tick(3000);
    add_event(buf, 0, 0.05f, false, [&](float t) {
        return std::sin(kTwoPi * 2200.0f * t) * decay(t, 0.012f) +
               tick(rng.white()) * decay(t, 0.0015f) * 0.3f;
    });
    add_event(buf, samples_for(0.045f), 0.07f, false, [&](float t) {
        return std::sin(kTwoPi * 3300.0f * t) * decay(t, 0.015f) * 0.8f;
    });
    return finish(std::move(buf), 0.45f, 0.005f);
}

SoundClip rocket_warning(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.5f)), 0.0f);
    for (int i = 0; i < 2; ++i)
        add_event(buf, samples_for(0.25f * float(i)), 0.2f, false, [&](float t) {
            float f = 1500.0f - 2500.0f * t;  // a falling square-ish tone, a little buzz
            float s = std::sin(kTwoPi * f * t);
            return ((s > 0 ? 0.6f : -0.6f) + 0.05f * rng.white()) *
                   (t < 0.18f ? 1.0f : (0.2f - t) / 0.02f);
        });
    return finish(std::move(buf), 0.5f, 0.005f);
}

// ---- impacts and blasts ----

SoundClip explosion(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(2.0f)), 0.0f);
    LowPass body1(5000), body2(5000), rumble1(80), rumble2(80);
    HighPass crack(2000);
    Env e_sweep(0.25f), e_attack(0.003f), e_body(0.5f), e_rattack(0.02f), e_rumble(0.9f),
        e_pitch(0.3f), e_sub(0.6f), e_crack(0.008f);
    Osc sub_osc(44);
    int since_tune = 0;
    add_event(buf, 0, 2.0f, false, [&](float) {
        float n = rng.white();
        // The blast's noise darkens quickly as the pressure wave passes.
        float sweep = e_sweep();
        if (since_tune-- <= 0) {
            body1.set(150.0f + 4800.0f * sweep);
            body2.a = body1.a;
            since_tune = 16;
        }
        float body = body2(body1(n)) * (1 - e_attack()) * e_body();
        float rumble = rumble2(rumble1(n)) * 12.0f * (1 - e_rattack()) * e_rumble();
        float pitch = e_pitch();
        if (since_tune == 16) sub_osc.set(38.0f + 6.0f * pitch);
        float sub = sub_osc() * e_sub() * 0.4f;
        float v = body + rumble * 0.9f + crack(n) * e_crack() * 0.6f + sub;
        return soft_clip(1.5f * v);
    });
    return finish(std::move(buf), 0.9f, 0.15f);
}

SoundClip player_hit(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(0.35f)), 0.0f);
    LowPass thud(400);
    HighPass tick(3000);
    float phase = 0;
    add_event(buf, 0, 0.35f, false, [&](float t) {
        float n = rng.white();
        phase += kTwoPi * (40.0f + 60.0f * decay(t, 0.05f)) / kRate;
        float v = std::sin(phase) * decay(t, 0.09f) + thud(n) * decay(t, 0.03f) * 2.0f +
                  tick(n) * decay(t, 0.002f) * 0.2f;
        return soft_clip(v);
    });
    return finish(std::move(buf), 0.2f, 0.03f);  // played at a volume scale of 5
}

/// One distant rifle shot: no crack left, a dull pop and its echo off the buildings.
void distant_pop(Buffer& buf, int at, float level, Noise& rng) {
    LowPass lp1(1400), lp2(1400), echo(700);
    Env e_pop(0.018f), e_thump(0.015f), e_echo(0.05f);
    Osc thump(150);
    add_event(buf, at, 0.4f, true, [&](float t) {
        float n = rng.white();
        float v = lp2(lp1(n)) * e_pop() * 3.0f;
        v += thump() * e_thump() * 0.3f;
        if (t >= 0.14f) v += echo(n) * e_echo() * 0.9f;
        return v * level;
    });
}

SoundClip enemy_fire(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(1.0f)), 0.0f);
    // Three short bursts from rifles at different distances.
    const float times[] = {0.02f, 0.11f, 0.19f, 0.48f, 0.56f, 0.78f, 0.86f, 0.93f};
    for (float t : times)
        distant_pop(buf, samples_for(t + rng.uniform(-0.01f, 0.01f)), rng.uniform(0.6f, 1.0f), rng);
    return finish(std::move(buf), 0.5f, 0);
}

SoundClip footsteps(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(1.6f)), 0.0f);
    const float steps[] = {0.05f, 0.45f, 0.85f, 1.25f};
    for (int s = 0; s < 4; ++s) {
        float level = s % 2 == 0 ? 1.0f : 0.85f;
        for (int part = 0; part < 2; ++part) {  // heel, then toe
            LowPass crunch(2500);
            float grain = 1;
            int grain_left = 0;
            float at = steps[s] + 0.05f * float(part);
            float part_level = part == 0 ? 1.0f : 0.5f;
            add_event(buf, samples_for(at), 0.2f, false, [&](float t) {
                if (grain_left-- <= 0) {  // gravel: loudness jumps every few milliseconds
                    grain = rng.uniform(0.3f, 1.0f);
                    grain_left = samples_for(0.003f);
                }
                float env = (1 - decay(t, 0.004f)) * decay(t, 0.035f);
                float v = crunch(rng.white()) * env * grain * 2.0f;
                v += std::sin(kTwoPi * 75.0f * t) * decay(t, 0.025f) * 0.6f;
                return v * level * part_level;
            });
        }
    }
    return finish(std::move(buf), 0.2f, 0.05f);  // played at a volume scale of 5
}

SoundClip rocket(uint64_t seed) {
    Noise rng(seed);
    Buffer buf(size_t(samples_for(1.6f)), 0.0f);
    LowPass pop(900), roar(450);
    HighPass hiss(4000);
    BandPass whoosh(300, 1.2f);
    int since_tune = 0;
    add_event(buf, 0, 1.6f, false, [&](float t) {
        float n = rng.white();
        if (since_tune-- <= 0) {  // the rocket closes in, then passes and draws away
            float centre = t < 0.35f ? 300.0f + 1500.0f * (t / 0.35f)
                                     : 400.0f + 1400.0f * decay(t - 0.35f, 0.5f);
            whoosh.set(centre, 1.2f);
            since_tune = 32;
        }
        float env = (1 - decay(t, 0.08f)) * (t < 0.3f ? 1.0f : decay(t - 0.3f, 0.45f));
        float v = pop(n) * decay(t, 0.025f) * 2.0f;
        v += whoosh(n) * env * 2.0f + roar(n) * env * 1.5f + hiss(n) * env * 0.15f;
        return v;
    });
    return finish(std::move(buf), 0.7f, 0.1f);
}

SoundClip heli_engine(uint64_t seed) {
    // 16 blade beats of 1378 samples (~16 Hz) make a loop of just under a second; every
    // tone below has a whole number of cycles in it, so the loop has no seam.
    Noise rng(seed);
    const int period = 1378, beats = 16, n = period * beats;
    Buffer buf(size_t(n), 0.0f);
    for (int k = 0; k < beats; ++k) {
        float level = k % 2 == 0 ? 1.0f : 0.8f;  // the two blades are not quite alike
        LowPass t1(220), t2(220);
        BandPass slap(700, 2);
        Env e_thump(0.03f), e_tone(0.035f), e_slap(0.008f);
        Osc tone(60);
        add_event(buf, k * period + period / 2, 0.25f, true, [&](float) {
            float w = rng.white();
            return (t2(t1(w)) * e_thump() * 6.0f + tone() * e_tone() * 0.5f +
                    slap(w) * e_slap() * 0.3f) *
                   level;
        });
    }
    // Wind noise, periodic: the loop's own noise filtered twice round, the second lap kept.
    Buffer bed(static_cast<size_t>(n));
    for (float& x : bed) x = rng.white();
    LowPass wind(600);
    // Tones with k cycles per loop: k * rate / n Hz.
    auto per_loop = [&](double k) { return k * double(kRate) / double(n); };
    Osc beat(per_loop(beats)), whine(per_loop(1190)), whine2(per_loop(2380));
    const float tail_amps[] = {0.06f, 0.03f, 0.02f, 0.015f};  // tail rotor, ~82 Hz
    std::vector<Osc> tail;
    for (int h = 0; h < 4; ++h) tail.emplace_back(per_loop(82.0 * (h + 1)));
    for (int lap = 0; lap < 2; ++lap)
        for (int i = 0; i < n; ++i) {
            float y = wind(bed[size_t(i)]);
            if (lap == 0) continue;
            float v = y * 0.5f * (1.0f + 0.3f * beat());
            v += whine() * 0.03f + whine2() * 0.01f;
            for (int h = 0; h < 4; ++h) v += tail[size_t(h)]() * tail_amps[h];
            buf[size_t(i)] += v;
        }
    return finish(std::move(buf), 0.6f, 0);
}

// ---- radio calls ----
//
// A small formant voice: a glottal pulse train through three cascaded resonators for voiced
// sounds, filtered noise for fricatives and bursts, a falling pitch across the phrase. The
// result goes through a radio: band-limited to 400-2800 Hz, overdriven, with static and a
// squelch at key-up and release. It follows each call's syllables and vowels closely enough
// to carry its rhythm and tune; the caption carries the words.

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

SoundClip radio_call(std::string_view name, const SoundClip* voice, uint64_t seed) {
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

}  // namespace

SoundClip make_generated_sound(std::string_view name, uint64_t seed) {
    SoundClip c;
    if (name == "gun0_fire_loop")
        c = gun0_fire_loop(seed);
    else if (name == "gun1_fire_loop")
        c = gun1_fire_loop(seed);
    else if (name == "shell")
        c = shell(seed);
    else if (name == "reload")
        c = reload(seed);
    else if (name == "empty_mag")
        c = empty_mag(seed);
    else if (name == "explosion")
        c = explosion(seed);
    else if (name == "player_hit")
        c = player_hit(seed);
    else if (name == "enemy_fire")
        c = enemy_fire(seed);
    else if (name == "footsteps")
        c = footsteps(seed);
    else if (name == "rocket")
        c = rocket(seed);
    else if (name == "heli_engine")
        c = heli_engine(seed);
    else if (name == "click")
        c = click(seed);
    else if (name == "hit_confirm")
        c = hit_confirm(seed);
    else if (name == "rocket_warning")
        c = rocket_warning(seed);
    else
        for (const RadioCall& call : kRadioCalls)
            if (name == call.name) c = radio_call(name, nullptr, seed);
    c.name = std::string(name);
    c.sample_rate = kGeneratedSoundRate;
    return c;
}

SoundClip make_radio_call(std::string_view name, const SoundClip* voice, uint64_t seed) {
    SoundClip c;
    for (const RadioCall& call : kRadioCalls)
        if (name == call.name) c = radio_call(name, voice, seed);
    c.name = std::string(name);
    c.sample_rate = kGeneratedSoundRate;
    return c;
}

void register_generated_sounds(Resources& res, const std::string& voice_dir) {
    for (const char* name : kGeneratedSoundNames)
        res.add_sound_maker(name, [name] { return make_generated_sound(name); });
    if (voice_dir.empty()) return;
    for (const RadioCall& call : kRadioCalls) {
        std::string name = call.name, path = voice_dir + "/" + call.name + ".wav";
        res.add_sound_maker(name, [name, path] {
            SoundClip voice;
            std::string error;  // no recording (or a bad one): the synthesised voice
            bool spoken = load_wav(path, voice, error);
            return make_radio_call(name, spoken ? &voice : nullptr);
        });
    }
}

}  // namespace dg
