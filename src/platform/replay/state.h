// The game state as the replay's desync check sees it.
//
// Objects. Every scene object (not templates) is one StateObject. Its key is its path and
// its number in creation order since the scene was loaded (Scene's serial),
// "Parent/Child #12"; its fields are the object's own values (active, tag, local position,
// rotation and scale) followed by every reflected field of every component
// ("GameManager.kilenemy", "AudioSource.enabled", arrays as "name[3]", nested structs as
// "name.member"; a second component of the same type is "Type#2"). Local transforms are used
// (not world ones) so that a moving helicopter changes one object, not every object it
// carries. Four pseudo-objects follow: "(clock)" (game clock, real time, frame count, time
// scale, physics remainder), "(random)" (the random source's whole state, hashed), "(match
// state)" (every shared value) and "(prefs)" (every preference value).
//
// Spread over a second. A check every 60 frames must not cost a frame of its own, so the
// snapshot is taken in 60 slices: after frame f the objects whose number n has
// n mod 60 = f mod 60 are taken (about 1/60 of them), and at a check frame the pseudo-objects
// are taken and the whole is hashed. So a check's hash covers each object as it was at the
// frame of its slice within the 60 frames up to the check, and the clock, random source,
// match state and preferences as they are at the check; recording and playback take the
// same slices at the same frames, so the hashes agree exactly when the sessions do.
// take_all() takes every slice at once (the state before the first frame).
//
// Hashes. Each field's value hash is made from its bits (numbers, flags, vectors; floats by
// their exact bits), its text (strings, names) or the number of the object it refers to
// (a template's path), never from formatted text, so that hashing is cheap; an object's
// hash folds its shape (name, its parent's number, its own number, component types, field
// count; with every object in the snapshot that pins down the path) and its field hashes; a slice's hash folds its objects in
// number order; the check's hash folds the 60 slice hashes and the pseudo-objects.
// Everything is read in fixed widths, little-endian, so the hashes are the same on every
// platform the game builds for.
//
// Content. The clip definitions of an Animation component (every key of every track) are
// content: about half of all fields, and nothing changes them while a level runs but the
// component itself (Animation::add_clip). The recorder (Hashes) keeps their field hashes
// from the last time the object was taken as long as the clips array has the same storage
// (where it lives, its length) and the component's count of its changes to it
// (clips_version) is the same, and the array sits at the same slot; else it visits them
// again. So a clip added or replaced is hashed and named by the check as before; a key
// edited in place by other code is not seen by the recorder (playback, which visits every
// field, then reports it at that check). Objects keep their slots from one take to the
// next by number and id (objects before them may come and go).
//
// Quick look. Most objects a slice takes are camp props: a transform and a mesh renderer,
// never changed by the game, yet they must be hashed every cycle. The recorder (Hashes)
// learns, once per component type, whether its field list is plain: every value it lists
// is a member of the component itself (read from the visited addresses, inside the
// concrete type's bytes, Component::type_size) and is a number, flag, vector, colour,
// string, texture or sound; arrays, references and values made on the way (an enum's
// number, a text worked out from elsewhere) make the type not plain. For an object of
// plain types only, a take first hashes its memory: the object's flag, tag, name, place
// and local transform and, per component, its enabled flag, the runs of its plain members'
// bytes (padding between neighbours included), its strings' text and the names of its
// textures and sounds; when that equals the last take's, the object's fields and hashes
// are those of the last take and are not visited again. A plain list must list the same
// members every time it is walked and must not change them on the way (as field lists
// do: one DG_FIELD per member); the quick hash then covers every byte a field hash is made
// from, so nothing a field could change is missed. (A list that works a member out first,
// like Animation's states, lists an array, which is never plain.)
//
// Detail. StateDetail::Text also writes every field's name and value (floats as the
// shortest text that reads back to the same bits): playback keeps them to name the first
// field that differs. StateDetail::Hashes (the recorder) writes none; describe() fills in
// the names and values of chosen fields afterwards, in the same frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/handle.h"

namespace dg {

class Component;
class SceneObject;
class World;

inline constexpr uint32_t kStateSlices = 60;

/// Hashes only: what one component type's field list reads from its memory ("Quick look").
struct PlainLayout {
    bool plain = false;
    struct Run {
        uint32_t offset, size;
    };
    std::vector<Run> runs;        ///< bytes of plain values, from the component's start
    std::vector<uint32_t> texts;  ///< where its std::string members are
    /// Its texture and sound members: where they are, and the name of what one names
    /// (nullptr: none), which is what its field hash is made from.
    struct Named {
        uint32_t offset;
        const std::string* (*name)(const void* member);
    };
    std::vector<Named> named;
};

struct StateField {
    std::string name, value;
};

struct StateObject {
    std::string key;                 ///< "path #number" or "(clock)"...; Text detail, describe()
    std::vector<uint32_t> hashes;    ///< of every field's value
    std::vector<StateField> fields;  ///< names and values (Text detail, describe())
    size_t count = 0;                ///< fields in use (the vectors keep spare capacity)
    std::vector<uint32_t> ends;      ///< at an array's slot: one past its last field (0: unknown)
    uint32_t serial = 0;             ///< the object's number (Scene::slot_serials)
    uint64_t path = 0;               ///< hash of its name and its parent's number
    uint64_t names = 0;              ///< hash of the key, component types and field count
    uint64_t hash = 0;               ///< of the shape and every field's value
    ObjectId id;                     ///< the object it was taken from (scene objects)
    /// One past the last field of each of the first kParts components, as last taken
    /// (`parts` of them known): describing passes over the components that hold none of
    /// the fields asked for.
    static constexpr int kParts = 8;
    uint8_t parts = 0;
    uint32_t part_end[kParts] = {};
    /// Hashes only: the same object as at the last take of its slice, at the same place,
    /// with the same shape and hash.
    bool unchanged = false;
    /// Hashes only: the clips of the object's Animation components as last visited (see
    /// "Content" above), one per such component in component order.
    struct Content {
        uint32_t slot = 0;   ///< the slot of the clips array
        uint64_t guard = 0;  ///< their storage and the component's count of changes
    };
    std::vector<Content> content;
    /// Hashes only: the quick look ("Quick look" above): the components' types and layouts
    /// as last taken, whether all are plain (`quick_ok`), and then the hash of their memory.
    /// Objects of more components than kQuickParts are always visited.
    static constexpr uint32_t kQuickParts = 4, kNotLearned = ~0u;
    struct QuickPart {
        const std::type_info* type = nullptr;
        const PlainLayout* layout = nullptr;
    };
    bool quick_ok = false;
    uint32_t quick_parts = kNotLearned;  ///< components the types were learned for
    uint64_t quick = 0;
    QuickPart quick_part[kQuickParts];   ///< kept in the entry: no list of their own to fetch
};

enum class StateDetail { Text, Hashes };

class StateSnapshot {
public:
    explicit StateSnapshot(StateDetail detail = StateDetail::Text) : detail_(detail) {}

    /// After frame `frame`: takes the objects of its slice as they are now.
    void take_slice(World& w, uint64_t frame) { take(w, uint32_t(frame % kStateSlices)); }
    /// Takes every object as it is now.
    void take_all(World& w);
    /// The objects of slice `s` as last taken, in number order.
    std::span<StateObject> slice(uint32_t s) { return {slices_[s].data(), used_[s]}; }
    std::span<const StateObject> slice(uint32_t s) const { return {slices_[s].data(), used_[s]}; }
    /// Hashes only: whether the last take of slice `s` found the very objects of the take
    /// before, in the same order (none came, none went), so that entry k is the same object
    /// in both takes.
    bool slice_kept(uint32_t s) const { return kept_[s]; }
    /// With `keep` on, taking a slice first moves what it held to previous(): playback's
    /// copy of the state at the check before.
    void keep_previous(bool keep) { keep_previous_ = keep; }
    std::span<const StateObject> previous(uint32_t s) const {
        return {previous_[s].data(), previous_used_[s]};
    }

    /// At a check: takes the pseudo-objects now; the hash of the whole snapshot.
    uint64_t check(World& w);
    static constexpr int kPseudo = 4;
    StateObject& pseudo(int p) { return pseudo_[p]; }
    const StateObject& pseudo(int p) const { return pseudo_[p]; }
    const StateObject& previous_pseudo(int p) const { return previous_pseudo_[p]; }

    /// Fills in the key (unless `key` is off) and the names and values of fields `which`
    /// (indices, ascending) of `o` (one of this snapshot's objects), from its object as it
    /// is now: call it in the frame `o` was taken. Its hashes stay as they are.
    void describe(World& w, StateObject& o, const std::vector<uint32_t>& which, bool key = true);
    /// The same for a pseudo-object, after check().
    void describe_pseudo(World& w, int p, const std::vector<uint32_t>& which);

private:
    void take(World& w, uint32_t s);
    void take_hashes(World& w, uint32_t s);

    StateDetail detail_;
    bool keep_previous_ = false;
    std::vector<StateObject> slices_[kStateSlices], previous_[kStateSlices];
    std::vector<SceneObject*> objs_;  ///< Hashes: the objects of the slice being taken
    /// Hashes: the component types met so far, with their layouts.
    std::unordered_map<std::type_index, std::unique_ptr<PlainLayout>> layouts_;
    const PlainLayout& layout_of(const Component& c);
    /// Fills `o`'s types and layouts from `obj`'s components; whether all are plain.
    bool learn_quick(const SceneObject& obj, StateObject& o);
    size_t used_[kStateSlices] = {}, previous_used_[kStateSlices] = {};
    bool kept_[kStateSlices] = {};
    uint64_t slice_hash_[kStateSlices] = {};
    StateObject pseudo_[kPseudo], previous_pseudo_[kPseudo];
    std::string scratch_;
};

/// The match state's fields as (name, value text), and back; false when a value does not
/// read (a replay resuming a session carries them in its header).
void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out);
bool write_shared_state(World& w, const std::vector<std::pair<std::string, std::string>>& values);

/// Hash of a text, eight bytes at a time, chained on `h`.
uint64_t hash_text(const std::string& s, uint64_t h = 14695981039346656037ull);

}  // namespace dg
