// The game's sound clips, synthesised by code when first asked for (no recorded audio ships
// with the game). A file <content>/sounds/<name>.wav replaces the clip of that name; the
// radio calls keep their captions even then, so a recorded or spoken replacement still
// shows its words.
//
// Every clip is mono at kGeneratedSoundRate, peaks below 1, and is at most 2 s long; loops
// are 0.5 to 1 s and wrap without a click (their sound is rendered around the loop seam).
// The same name and seed always give the same samples: noise comes from a seeded generator
// local to each clip.
//
// Levels: clips the game plays at a volume scale above 1 (the player-hit thud and the
// footsteps are played at 5) are made quieter, so that with the scale they sit level with
// the gunfire instead of clipping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dg {

class Resources;
struct SoundClip;

inline constexpr int kGeneratedSoundRate = 22050;

/// Every generated clip, by its resource name:
///   gun0_fire_loop   heavy machine gun firing, ~10 rounds a second (loop)
///   gun1_fire_loop   lighter, faster gun with a metallic ring, ~15 rounds a second (loop)
///   shell            a spent casing clinking on the floor, with two bounces
///   reload           magazine out, magazine in, bolt back and forward
///   empty_mag        the dry click of an empty gun
///   explosion        blast crack, noise burst and a long low rumble
///   player_hit       a dull thud
///   enemy_fire       distant rifle pops in short bursts (loop)
///   footsteps        four steps on gravel
///   rocket           ignition pop and a rising, passing whoosh
///   heli_engine      rotor thump at ~16 beats a second, turbine whine (loop)
///   click            a short menu click
///   hit_confirm      a bright double tick: a shot has resolved on an enemy
///   rocket_warning   two falling warning beeps: a rocket has been launched at the player
///   radio_*          the five radio calls below
inline constexpr std::array<const char*, 19> kGeneratedSoundNames = {
    "gun0_fire_loop",     "gun1_fire_loop",  "shell",           "reload",
    "empty_mag",          "explosion",       "player_hit",      "enemy_fire",
    "footsteps",          "rocket",          "heli_engine",     "click",
    "hit_confirm",        "rocket_warning",
    "radio_enemy_down",   "radio_good_shot", "radio_well_done", "radio_action_here",
    "radio_wont_get_away"};

/// Clips meant to be played looping.
inline constexpr std::array<const char*, 4> kGeneratedLoopNames = {
    "gun0_fire_loop", "gun1_fire_loop", "enemy_fire", "heli_engine"};

/// A radio call: its clip name and the words it says (the clip's caption).
struct RadioCall {
    const char* name;
    const char* words;
};
inline constexpr std::array<RadioCall, 5> kRadioCalls = {{
    {"radio_enemy_down", "Enemy down"},
    {"radio_good_shot", "Good shot commander"},
    {"radio_well_done", "Well done"},
    {"radio_action_here", "The action's here"},
    {"radio_wont_get_away", "They won't get away"},
}};

/// Synthesises the clip of that name; an empty clip (no samples) for an unknown name.
/// The radio calls are a band-limited, distorted radio voice that follows the syllables,
/// vowels and rhythm of their words, between a squelch at key-up and one at release.
SoundClip make_generated_sound(std::string_view name, uint64_t seed = 1);

/// A radio call from recorded or spoken words (`voice`, any rate; nullptr or unreadable:
/// the synthesised voice), put through the same radio as the synthesised calls, with its
/// caption. An empty clip for a name that is not a radio call.
SoundClip make_radio_call(std::string_view name, const SoundClip* voice, uint64_t seed = 1);

/// Adds a maker for every clip above to `res` (made on first use, or ahead on a worker
/// thread). With `voice_dir`, a radio call whose words lie there as <name>.wav (for
/// instance spoken by espeak-ng at build time) is made from them; a missing or unreadable
/// file falls back to synthesis.
/// Nothing here runs a speech program: the game starts the same with or without one.
void register_generated_sounds(Resources& res, const std::string& voice_dir = {});

}  // namespace dg
