// The game state as a flat list, for the replay's desync check.
//
// Every scene object (in scene order) becomes one StateObject: its key is its path (objects
// that share a path get " #<slot>" added: their slot in the world, theirs for life), and
// its fields are the object's
// own values (active, tag, local position, rotation and scale) followed by every reflected
// field of every component ("GameManager.kilenemy", "AudioSource.enabled", arrays as
// "name[3]", nested structs as "name.member"; a second component of the same type is
// "Type#2"). Four pseudo-objects follow: "(clock)" (game clock, real time, frame count,
// time scale, physics remainder), "(random)" (the random source's whole state, hashed),
// "(match state)" (every shared value) and "(prefs)" (every preference value).
// Values are text; floats are written as the shortest text that reads back to the same bits.
// Local transforms are used (not world ones) so that a moving helicopter changes one object,
// not every object it carries.
//
// The hash is a 64-bit multiply-and-fold hash over keys, field names and values, read eight
// bytes at a time (little-endian, as on every platform the game builds for). Collecting
// reuses the storage of the previous call, so a steady check allocates little.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dg {

class World;

struct StateField {
    std::string name, value;
    uint32_t hash = 0;  ///< of the value: what the replay file keeps of a value it does not spell out
};

struct StateObject {
    std::string key;
    std::vector<StateField> fields;
    size_t count = 0;    ///< fields in use (the vector keeps spare capacity)
    uint64_t names = 0;  ///< hash of the key, component types and field count (its shape)
};

struct GameStateView {
    std::vector<StateObject> objects;
    size_t count = 0;  ///< objects in use
};

/// The match state's fields as (name, value text), and back; false when a value does not
/// read (a replay resuming a session carries them in its header).
void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out);
bool write_shared_state(World& w, const std::vector<std::pair<std::string, std::string>>& values);

/// Fills `out` with the world's state (reusing its storage), hashes included.
void collect_state(World& w, GameStateView& out);
/// Hash of everything in `s` (from the hashes collect_state() made).
uint64_t hash_state(const GameStateView& s);
/// Hash of a text, eight bytes at a time, chained on `h`.
uint64_t hash_text(const std::string& s, uint64_t h = 14695981039346656037ull);

}  // namespace dg
