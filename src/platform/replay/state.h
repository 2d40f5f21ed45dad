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
// The hash is 64-bit FNV-1a over keys, field names and values. Collecting reuses the
// storage of the previous call, so a steady check allocates little.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dg {

class World;

struct StateField {
    std::string name, value;
};

struct StateObject {
    std::string key;
    std::vector<StateField> fields;
    size_t count = 0;  ///< fields in use (the vector keeps spare capacity)
};

struct GameStateView {
    std::vector<StateObject> objects;
    size_t count = 0;  ///< objects in use
};

/// The match state's fields as (name, value text), and back; false when a value does not
/// read (a replay resuming a session carries them in its header).
void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out);
bool write_shared_state(World& w, const std::vector<std::pair<std::string, std::string>>& values);

/// Fills `out` with the world's state (reusing its storage).
void collect_state(World& w, GameStateView& out);
/// FNV-1a of everything in `s`.
uint64_t hash_state(const GameStateView& s);
/// FNV-1a of one object's field names, and of one field's value (used to send changes only).
uint64_t hash_field_names(const StateObject& o);
uint64_t hash_text(const std::string& s, uint64_t h = 14695981039346656037ull);
/// 32 bits of hash_text: what the replay file keeps of a value it does not spell out.
inline uint32_t value_hash(const std::string& s) { return uint32_t(hash_text(s) >> 32); }

}  // namespace dg
