// The two families of generated clips, each in its own file: the gun, mechanical and
// impact effects (generated_sounds_effects.cpp) and the radio calls
// (generated_sounds_radio.cpp). generated_sounds.h is the face the game uses; this header
// only joins its pieces.
#pragma once

#include <cstdint>
#include <string_view>

namespace dg {
struct SoundClip;
}

namespace dg::synth {

/// The effect clip of that name (every name of kGeneratedSoundNames that is not a radio
/// call); an empty clip for any other name.
SoundClip make_effect_clip(std::string_view name, uint64_t seed);

/// The radio call of that name from recorded words (`voice`), or from the synthesised voice
/// when `voice` is nullptr or holds nothing usable; with its caption.
SoundClip make_radio_clip(std::string_view name, const SoundClip* voice, uint64_t seed);

}  // namespace dg::synth
