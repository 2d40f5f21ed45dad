// Gun, mechanical and impact clips: each is a few synthesised events (noise through filters,
// tones under envelopes) laid into a buffer, loops rendered around their seam.
#include "game/generated_sounds_dsp.h"
#include "game/generated_sounds_parts.h"

namespace dg::synth {

namespace {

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

}  // namespace

SoundClip make_effect_clip(std::string_view name, uint64_t seed) {
    if (name == "gun0_fire_loop") return gun0_fire_loop(seed);
    if (name == "gun1_fire_loop") return gun1_fire_loop(seed);
    if (name == "shell") return shell(seed);
    if (name == "reload") return reload(seed);
    if (name == "empty_mag") return empty_mag(seed);
    if (name == "explosion") return explosion(seed);
    if (name == "player_hit") return player_hit(seed);
    if (name == "enemy_fire") return enemy_fire(seed);
    if (name == "footsteps") return footsteps(seed);
    if (name == "rocket") return rocket(seed);
    if (name == "heli_engine") return heli_engine(seed);
    if (name == "click") return click(seed);
    if (name == "hit_confirm") return hit_confirm(seed);
    if (name == "rocket_warning") return rocket_warning(seed);
    return {};
}

}  // namespace dg::synth
