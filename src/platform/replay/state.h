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
//
// The recorder checks every second in every window session, so it collects hashes only
// (StateDetail::Hashes): no field names and no value text, and a field whose bits are those
// its slot held at the previous call keeps its hash without being written out again (the
// text is a function of the bits, so the hash is the same one). Names and text are made
// afterwards with describe_fields(), for the few fields whose changes get written down.
// The hashes are the same in both modes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dg {

class World;

class SceneObject;

struct StateField {
    std::string name, value;
    uint32_t hash = 0;  ///< of the value: what the replay file keeps of a value it does not spell out
};

/// A value's bits and the hash of its text (hash-only collecting); kind 0: none yet.
struct StateRaw {
    uint64_t bits[2] = {};
    uint32_t hash = 0;
    uint8_t kind = 0;
};

struct StateObject {
    std::string key;
    std::vector<uint32_t> hashes;    ///< of every field's value
    std::vector<StateField> fields;  ///< names, values and hashes (see StateDetail)
    size_t count = 0;    ///< fields in use (the vectors keep spare capacity)
    uint64_t names = 0;  ///< hash of the key, component types and field count (its shape)
    // Where the object came from, for describe_fields(): a scene object, or one of the
    // pseudo-objects (0 clock, 1 random, 2 match state, 3 prefs). Valid until the world
    // changes.
    SceneObject* source = nullptr;
    int pseudo = -1;
};

struct GameStateView {
    std::vector<StateObject> objects;
    size_t count = 0;  ///< objects in use
    // scratch space kept between calls
    std::vector<std::pair<uint64_t, uint32_t>> key_order;
    std::string scratch;
    std::vector<std::vector<StateRaw>> raw;  ///< per world slot
    std::vector<StateRaw> pseudo_raw[4];
};

enum class StateDetail { Text, Hashes };

/// The match state's fields as (name, value text), and back; false when a value does not
/// read (a replay resuming a session carries them in its header).
void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out);
bool write_shared_state(World& w, const std::vector<std::pair<std::string, std::string>>& values);

/// Fills `out` with the world's state (reusing its storage), hashes included; with
/// StateDetail::Hashes the names and values are left out (see above).
void collect_state(World& w, GameStateView& out, StateDetail detail = StateDetail::Text);
/// Fills in the names and values of the fields `which` (indices, ascending) of one object of
/// the last collect_state() on `w` (nothing in the world may have changed since). Its key
/// and hashes stay as they are.
void describe_fields(World& w, StateObject& o, const std::vector<uint32_t>& which);
/// Hash of everything in `s` (from the hashes collect_state() made).
uint64_t hash_state(const GameStateView& s);
/// Hash of a text, eight bytes at a time, chained on `h`.
uint64_t hash_text(const std::string& s, uint64_t h = 14695981039346656037ull);

}  // namespace dg
