// Animation: the clip player by name, and the value-shake facility.
//
// An `Animation` component holds named clips. Each clip is declared in content with its
// length, wrap mode and optional keyframed poses of child objects; at run time every clip
// has a ClipState (speed, layer, time, weight, playing) that game code reads and sets:
//
//   Animation* a = model->get_component<Animation>();
//   a->state("Daying_squat").speed = 0.7f;
//   a->state("Daying_squat").layer = 3;
//   a->play("Daying_squat");               // stops the other clips of layer 3
//   if (!a->is_playing()) fire();          // "no clip at all is playing"
//
// Content form (component "Animation"):
//   {"type": "Animation", "playAutomatically": true, "clip": {"clip": "Idle"},
//    "clips": [
//      {"name": "Fire", "length": 0.12, "wrapMode": "Once",
//       "tracks": [
//         {"path": "Barrel",                        // child path from the animated object;
//                                                   // "" animates the object itself
//          "position": [{"time": 0, "value": [0, 0, 0]},
//                       {"time": 0.04, "value": [0, 0, -0.08]},
//                       {"time": 0.12, "value": [0, 0, 0]}],
//          "rotation": [{"time": 0, "value": [0, 0, 0]},      // local Euler angles, degrees
//                       {"time": 0.06, "value": [-6, 0, 0]}]}]}]}
// Keyframes are sorted by time; between keys positions are interpolated linearly and
// rotations spherically; before the first key and after the last the end key holds.
// A track with no position keys (or no rotation keys) leaves that part of the transform
// alone. Each animated transform's local pose when a clip first touches it is its rest
// pose: clip weights below 1 (fading) blend between the rest pose and the clip's pose.
//
// Timing. Clips advance in the animation step of the frame (after late updates) by the
// scaled frame time x the clip's speed, so a time scale of 0 freezes them. A clip started
// during a frame's updates already advances in that frame's animation step: a 0.5 s Once
// clip played in frame 1 at 60 frames a second reports playing through frame 29 and stops
// in frame 30's animation step (within 1e-4 s of rounding). A Once clip stops by itself in
// the step in which its time reaches its length: its last pose is applied, its time goes
// back to 0 and is_playing turns false. A Loop clip wraps its time into [0, length).
//
// Layers. play() and cross_fade() act on the clips of the same layer only. When several
// layers animate one transform, higher layers are applied over lower ones by their weight
// (a layer of total weight 1 hides everything below it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/random.h"
#include "platform/loop/system.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace dg {

class ParticleSystem;
class TrailRenderer;

enum class WrapMode : int {
    Once,  ///< stops at its length, time back to 0
    Loop,  ///< wraps and plays on
};

/// One keyframe: a time in seconds from the clip start and a value (a local position, or
/// local Euler angles in degrees).
struct Vec3Key {
    float time = 0;  ///< seconds; default 0
    Vec3 value;      ///< default (0, 0, 0)
    void visit(FieldVisitor& v) {
        DG_FIELD(v, time);
        DG_FIELD(v, value);
    }
    /// A rotation key's turn as a quaternion, worked out once and kept until the value
    /// changes (sampling a clip then costs no sines per frame).
    Quat rotation() const {
        if (!(turn_of_ == value)) {
            turn_ = Quat::euler(value);
            turn_of_ = value;
        }
        return turn_;
    }

    /// The arc from this key's turn to `next`'s, kept like the turn until either value
    /// changes (sampling between them then costs no inverse cosine per frame).
    const SlerpArc& arc_to(const Vec3Key& next) const {
        if (!has_arc_ || !(arc_from_ == value) || !(arc_to_ == next.value)) {
            arc_ = SlerpArc(rotation(), next.rotation());
            arc_from_ = value;
            arc_to_ = next.value;
            has_arc_ = true;
        }
        return arc_;
    }

private:
    mutable Quat turn_;     ///< Quat::euler(turn_of_)
    mutable Vec3 turn_of_;  ///< the value turn_ was made from (0, 0, 0: the identity)
    mutable SlerpArc arc_;  ///< SlerpArc(Quat::euler(arc_from_), Quat::euler(arc_to_))
    mutable Vec3 arc_from_, arc_to_;
    mutable bool has_arc_ = false;
};

/// The keyframes of one animated transform.
struct ClipTrack {
    std::string path;               ///< child path ("Arm/Hand"); "" is the animated object
    std::vector<Vec3Key> position;  ///< local position keys; empty: position untouched
    std::vector<Vec3Key> rotation;  ///< local Euler keys (degrees); empty: rotation untouched
    void visit(FieldVisitor& v) {
        DG_FIELD(v, path);
        DG_FIELD(v, position);
        DG_FIELD(v, rotation);
    }
};

/// A clip as content declares it.
struct ClipDef {
    std::string name;                 ///< the name game code plays it by
    float length = 1;                 ///< seconds; default 1
    std::string wrapMode = "Once";    ///< "Once" (default) or "Loop"
    std::vector<ClipTrack> tracks;    ///< optional poses; a clip without tracks only times
    void visit(FieldVisitor& v) {
        DG_FIELD(v, name);
        DG_FIELD(v, length);
        DG_FIELD(v, wrapMode);
        DG_FIELD(v, tracks);
    }
};

/// The run-time state of one clip. Game code sets speed, layer and wrap (before or during
/// play) and reads the rest.
struct ClipState {
    std::string name;
    float length = 1;                 ///< seconds, from the clip definition
    WrapMode wrap = WrapMode::Once;   ///< from the definition; settable
    float speed = 1;                  ///< time multiplier; default 1 (0.7 plays it slower)
    int layer = 0;                    ///< default 0; may be negative
    float time = 0;                   ///< seconds into the clip
    float weight = 0;                 ///< blend weight 0..1 (1 while playing unfaded)

    bool playing() const { return playing_; }

    /// Shown in state dumps (all read-only there).
    void visit(FieldVisitor& v) {
        DG_FIELD(v, name);
        DG_FIELD(v, length);
        DG_FIELD(v, wrap);
        DG_FIELD(v, speed);
        DG_FIELD(v, layer);
        DG_FIELD(v, time);
        DG_FIELD(v, weight);
        v.field("playing", playing_);
    }

private:
    friend class Animation;
    bool playing_ = false;
    float fade_target_ = 1;   ///< weight the clip moves towards
    float fade_rate_ = 0;     ///< weight per second; 0: no fade running
};

/// The animation player of a scene object (content name "Animation").
class Animation final : public Component {
    DG_COMPONENT(Animation, "Animation")
public:
    /// Default clip, played on enable when `playAutomatically` is set.
    ClipRef clip;
    /// Play `clip` each time the component becomes enabled on an active object; default true.
    bool playAutomatically = true;
    /// The clips, in content order.
    std::vector<ClipDef> clips;

    void fields(FieldVisitor& v) override;
    /// Checks the clip definitions (an unknown wrap mode plays as Once, with a log line).
    void awake() override;
    void on_enable() override;

    /// Plays the clip and stops every other clip of its layer. A clip that is already
    /// playing goes on from where it is (not restarted) at full weight. is_playing(name)
    /// is true at once. False (and nothing changes) when there is no such clip.
    bool play(std::string_view name);
    bool play(const ClipRef& c) { return play_state(find_state(c)); }
    /// Fades the clip in over `fade_seconds` of scaled time and every other clip of its
    /// layer out (a faded-out clip stops). The clip counts as playing at once; one already
    /// playing is not restarted. A fade of 0 or less is play(). False for an unknown clip.
    bool cross_fade(std::string_view name, float fade_seconds = 0.3f);
    bool cross_fade(const ClipRef& c, float fade_seconds = 0.3f) {
        return cross_fade_state(find_state(c), fade_seconds);
    }
    /// Stops the clip and rewinds it to 0 (the pose stays as last applied).
    void stop(std::string_view name);
    void stop(const ClipRef& c) { stop_state(find_state(c)); }
    /// Stops every clip.
    void stop();
    bool is_playing(std::string_view name) const;
    bool is_playing(const ClipRef& c) const {
        const ClipState* s = find_state(c);
        return s && s->playing_;
    }
    /// Whether any clip is playing.
    bool is_playing() const;

    bool has_clip(std::string_view name) const { return find_state(name) != nullptr; }
    /// The state of a clip. For an unknown name this is a spare state that belongs to no
    /// clip (writes to it change nothing), so game code need not test first; use
    /// has_clip()/find_state() where the difference matters.
    ClipState& state(std::string_view name);
    ClipState& state(const ClipRef& c);
    ClipState* find_state(std::string_view name);
    const ClipState* find_state(std::string_view name) const;
    /// find_state by a clip reference: its hint of where the clip was last found is tried
    /// first (and set), so a clip played every frame is not searched for by name each time.
    ClipState* find_state(const ClipRef& c);
    const ClipState* find_state(const ClipRef& c) const;
    /// Every clip state, in clip order.
    const std::vector<ClipState>& states() const;

    /// Adds (or replaces, by name) a clip at run time.
    void add_clip(ClipDef def);
    /// Counts the changes the component makes to `clips` (add_clip, and sorting the keys
    /// of clips it meets for the first time): the replay's state check keeps the clips'
    /// field hashes while this and the array's storage stay as they were.
    uint32_t clips_version() const { return clips_version_; }

    /// Advances the clips by `dt` scaled seconds and applies their poses (the system calls
    /// this in the animation step; tests may call it directly).
    void advance(float dt);

private:
    struct Contribution {
        size_t binding;
        int layer;
        float weight;
        bool has_pos, has_rot;
        Vec3 pos;
        Quat rot;
        uint32_t seq;  ///< order of making: ties keep it, as a stable sort would
    };
    struct Binding {
        std::string path;
        ObjectRef target;
        Vec3 rest_position;
        Quat rest_rotation;
        bool bound = false;
    };

public:
    /// Storage kept when a recycled copy's player is made afresh (ComponentRegistry::Remake).
    /// The run-time lists keep their capacity only (the bound paths' strings as spares, each
    /// clip's track slots reset to unbound). `clips` is kept whole: a recycled
    /// component is only ever given out to a copy, whose field copy then writes every clip,
    /// track and key over it (all of them public fields), so nothing of the old values can
    /// show, and a soldier's clips are copied without making their strings and lists anew.
    struct KeptStorage {
        std::vector<ClipDef> clips;
        std::vector<ClipState> states;
        std::vector<ClipState*> ended;
        std::vector<Binding> bindings;
        std::vector<Contribution> scratch;
        std::vector<std::vector<int>> track_bindings;
        std::vector<std::string> spare_paths;
    };
    KeptStorage take_storage();
    void adopt_storage(KeptStorage&& kept);
    /// A new player's storage for a copy of `proto` (ComponentRegistry::ReserveLike): its
    /// clips, which the copy writes over whole, and room in the run-time lists.
    void reserve_like(const Animation& proto);

private:
    void sync_states() const;
    bool play_state(ClipState* s);
    bool cross_fade_state(ClipState* s, float fade_seconds);
    void stop_state(ClipState* s);
    ClipState& state_or_spare(ClipState* s, std::string_view name);
    void stop_layer_except(int layer, const ClipState* keep);
    void apply_poses();
    /// Index of the binding of `path` in bindings_, or -1 when the path names no object.
    int bind(const std::string& path);
    const ClipDef* def_of(const ClipState& s) const;

    mutable std::vector<ClipState> states_;
    std::vector<ClipState*> ended_;  ///< scratch of advance: states ending in this step
    ClipState spare_;
    std::vector<Binding> bindings_;
    std::vector<Contribution> scratch_;
    /// Per clip, per track: the binding found for the track's path last time (-1 none yet),
    /// so a frame compares one path per track instead of searching the bindings.
    std::vector<std::vector<int>> track_bindings_;
    /// Emptied path strings of an earlier life of this storage, taken by new bindings.
    std::vector<std::string> spare_paths_;
    bool listed_ = false;  ///< in the system's walk list
    mutable uint32_t clips_version_ = 0;
    friend class AnimationSystem;
};

/// The animation service: advances clips, particle systems, trails and shakes in the
/// animation step of each frame (after late updates) by the scaled frame time.
class AnimationSystem : public System {
public:
    const char* name() const override { return "animation"; }
    void animate(World& w, float dt) override;
    void scene_unloaded(World& w) override;

    /// Components list themselves here when enabled (done by the components); the system
    /// drops them once they are disabled, inactive or gone.
    void add(Animation& c);
    void add(ParticleSystem& c);
    void add(TrailRenderer& c);

    /// See shake_position(). Returns false when `obj` is none.
    bool shake(ObjectRef obj, Vec3 amplitude, float seconds);
    bool is_shaking(ObjectRef obj) const;
    /// Ends a shake at once, putting the object back on its resting point.
    void stop_shake(ObjectRef obj);

    /// The random source of particles and shakes: seeded on its own so visual effects never
    /// change the game's random numbers.
    Random& random() { return random_; }

private:
    struct Shake {
        ObjectRef obj;
        Vec3 origin;       ///< local position when the shake began
        Vec3 amplitude;
        Vec3 offset;       ///< offset applied in the last step
        float duration = 0;
        float elapsed = 0;
    };
    void advance_shakes(float dt);
    template <class T, class F>
    static void walk(std::vector<ComponentRefBase>& list, F&& fn);
    std::vector<ComponentRefBase> anims_;
    std::vector<ComponentRefBase> particles_;
    std::vector<ComponentRefBase> trails_;
    std::vector<Shake> shakes_;
    Random random_{0x5eedf00d};
};

/// Shakes the local position of `obj` for `seconds` of scaled time: each animation step
/// moves it to a random point within +-amplitude (per axis, the span shrinking towards the
/// end) around where it stood when the shake began, and when the time is up puts it back
/// exactly there. A shake asked for while one runs on the same object joins it: the
/// original resting point is kept, the larger amplitude per axis is used and the shake
/// lasts until the later end. If something else puts the object elsewhere during a shake,
/// that place becomes the resting point the shake returns to. Returns false (and does nothing) when the
/// object is none or the world has no animation system.
bool shake_position(World& w, ObjectRef obj, Vec3 amplitude, float seconds);

/// Registers Animation, MeshRenderer, ParticleSystem and TrailRenderer by content name and
/// adds the AnimationSystem.
void register_anim(World& w);

}  // namespace dg
