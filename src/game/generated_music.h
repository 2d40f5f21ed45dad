// The game's music, composed and synthesised by code when first asked for (no recorded
// audio ships with the game); a file <content>/sounds/<name>.wav replaces a track.
//
//   music_menu    the menu theme: a minor-key march at 100 beats a minute (A minor, F, C,
//                 G), with pad, bass, arpeggio, kick and snare; 4 bars, 9.6 s
//   music_level   the in-level loop: low and tense at 96 beats a minute, a D drone, a
//                 pulsing low ostinato that leans on the minor second, low drums and a
//                 quiet high tremolo; 4 bars, 10 s
//
// Both are mono at kGeneratedSoundRate and loop without a seam: every note is rendered
// around the loop's end (a tail past the end sounds at its start), and the drone's
// frequencies are rounded to whole cycles per loop. They peak at about a third of full
// scale so that they sit under the gunfire and the radio calls. The same name always gives
// the same samples (the noise of the drums comes from a generator local to each track).
#pragma once

#include <array>
#include <string_view>

namespace dg {

class Resources;
struct SoundClip;

inline constexpr std::array<const char*, 2> kMusicNames = {"music_menu", "music_level"};

/// Synthesises the track of that name; an empty clip (no samples) for an unknown name.
SoundClip make_music(std::string_view name);

/// Adds a maker for each track to `res` (made on first use, or ahead on a worker thread).
void register_generated_music(Resources& res);

}  // namespace dg
