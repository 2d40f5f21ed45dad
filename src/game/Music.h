// The music director: which track plays, chosen from the scene and the match.
//
//   in a level scene (it holds the level controller)   "music_level", until the level is
//                                                      won or lost; then silence
//   in any other scene (splash, menus)                 "music_menu"
//
// A change fades the track playing out over 0.5 s, then the next one in over 1.5 s (real
// time, so the pause panel's stopped clock does not hold it). A track is composed when
// first wanted (about 10 ms, generated_music.h), in the second frame of its scene, so that
// the first frame of the game and of a level is not held up by it. The same track goes on
// across scene loads (menu to menu) without starting again. The tracks play on the music
// bus of the audio service (platform/audio/audio.h), under settings.musicVolume; the sound
// switch (the global pause) and the classic menu's music switch (the listener volume)
// silence them with everything else. It is an engine system of the game's World, not a
// scene object: it adds nothing to the scene, its dumps or its state checks.
#pragma once

namespace dg {

class World;

/// Adds the music director to `w` (the game's World; test worlds play no music).
void add_music_director(World& w);

}  // namespace dg
