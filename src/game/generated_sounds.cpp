/*
 * Routes a clip name to one of two synthesisers, radio voice or effect, then stamps the requested
 * name and the common sample rate on the result. Registration only stores makers; synthesis and
 * the reading of voice files happen when a maker runs.
 */
#include "game/generated_sounds.h"

#include <string>

#include "game/generated_sounds_parts.h"
#include "platform/content/resources.h"

namespace dg {

namespace {

bool is_radio_call(std::string_view name) {
    for (const RadioCall& call : kRadioCalls)
        if (name == call.name) return true;
    return false;
}

}  // namespace

SoundClip make_generated_sound(std::string_view name, uint64_t seed) {
    SoundClip c = is_radio_call(name) ? synth::make_radio_clip(name, nullptr, seed)
                                      : synth::make_effect_clip(name, seed);
    c.name = std::string(name);
    c.sample_rate = kGeneratedSoundRate;
    return c;
}

SoundClip make_radio_call(std::string_view name, const SoundClip* voice, uint64_t seed) {
    SoundClip c;
    // Any other name skips synthesis, leaving the samples empty.
    if (is_radio_call(name)) c = synth::make_radio_clip(name, voice, seed);
    c.name = std::string(name);
    c.sample_rate = kGeneratedSoundRate;
    return c;
}

void register_generated_sounds(Resources& res, const std::string& voice_dir) {
    // Capturing the bare pointer is enough, as it points to a string literal.
    for (const char* name : kGeneratedSoundNames)
        res.add_sound_maker(name, [name] { return make_generated_sound(name); }, MakerKind::Pure);
    if (voice_dir.empty()) return;
    for (const RadioCall& call : kRadioCalls) {
        std::string name = call.name, path = voice_dir + "/" + call.name + ".wav";
        // Both strings are captured by value because the maker outlives the loop's locals.
        res.add_sound_maker(name, [name, path] {
            SoundClip voice;
            std::string error;  // no recording (or a bad one): the synthesised voice
            bool spoken = load_wav(path, voice, error);
            return make_radio_call(name, spoken ? &voice : nullptr);
        }, MakerKind::Pure);
    }
}

}  // namespace dg
