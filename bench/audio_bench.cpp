// Audio costs: one device block of the mixer with a busy battle's worth of voices, and the
// start-up synthesis of every generated clip (goal: the whole set well under 20 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/generated_sounds.h"
#include "platform/audio/mixer.h"
#include "platform/content/resources.h"

using namespace dg;

// 32 voices (loops and one-shots, clips at 22.05 kHz resampled) into 10 ms of 48 kHz stereo.
static void BM_Mix32Voices10ms(benchmark::State& state) {
    const int voices = int(state.range(0));
    std::vector<SoundClip> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back(make_generated_sound(kGeneratedSoundNames[size_t(i)]));
    Mixer m(voices);
    for (int v = 0; v < voices; ++v) {
        const SoundClip* c = &clips[size_t(v) % clips.size()];
        if (v % 2 == 0)
            m.start_loop(SourceId(v + 1), c, 0.1f);
        else
            m.play_one_shot(c, 0.1f, SourceId(v + 1));
    }
    const int frames = 480;
    std::vector<float> out(size_t(frames) * 2);
    for (auto _ : state) {
        m.mix(out.data(), frames, 48000, 2);
        benchmark::DoNotOptimize(out.data());
        // Keep the voice count steady: restart one-shots as they end.
        if (m.active_voices() < voices) {
            state.PauseTiming();
            for (int v = 1; v < voices; v += 2)
                if (!m.source_playing(SourceId(v + 1)))
                    m.play_one_shot(&clips[size_t(v) % clips.size()], 0.1f, SourceId(v + 1));
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_Mix32Voices10ms)->Arg(32)->Unit(benchmark::kMicrosecond);

static void BM_GenerateAllSounds(benchmark::State& state) {
    for (auto _ : state)
        for (const char* name : kGeneratedSoundNames) {
            SoundClip c = make_generated_sound(name);
            benchmark::DoNotOptimize(c.samples.data());
        }
}
BENCHMARK(BM_GenerateAllSounds)->Unit(benchmark::kMillisecond);

static void BM_GenerateOneSound(benchmark::State& state) {
    const char* name = kGeneratedSoundNames[size_t(state.range(0))];
    state.SetLabel(name);
    for (auto _ : state) {
        SoundClip c = make_generated_sound(name);
        benchmark::DoNotOptimize(c.samples.data());
    }
}
BENCHMARK(BM_GenerateOneSound)
    ->DenseRange(0, int(kGeneratedSoundNames.size()) - 1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
