/*
 * Plays keyframed clips on child transforms and jitters object positions, both stepped once per
 * animation step. Game code starts, fades and stops clips by changing flags and weights in a list
 * of states that runs parallel to the clip list; no pose changes until advance moves fades and
 * times on, samples the keys and blends the results per transform. Components enter the system's
 * lists when enabled and are dropped during its walk. Shakes run after clips, so they sit on top
 * of the pose just written.
 */
#include "platform/loop/world.h"
#include "platform/anim/anim.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/anim/renderers.h"

namespace dg {

namespace {

/// Rounding allowance when a Once clip's summed frame times meet its length.
constexpr float kEndTolerance = 1e-4f;

// Sets `out` even when it returns false: an unknown mode gives Once, and an empty one counts as a
// valid Once. sync_states ignores the result; awake uses it for the log line.
bool parse_wrap(const std::string& s, WrapMode& out) {
    if (s == "Loop") {
        out = WrapMode::Loop;
        return true;
    }
    out = WrapMode::Once;
    return s == "Once" || s.empty();
}

// The sort is stable so that keys sharing a time keep their content order, which decides the value
// held after such a jump.
void sort_keys(std::vector<Vec3Key>& keys) {
    auto earlier = [](const Vec3Key& a, const Vec3Key& b) { return a.time < b.time; };
    if (std::is_sorted(keys.begin(), keys.end(), earlier)) return;  // as content writes them
    std::stable_sort(keys.begin(), keys.end(), earlier);
}

/// Index i of the last key with time <= t (keys sorted, not empty), and the blend towards i+1.
size_t find_segment(const std::vector<Vec3Key>& keys, float t, float& f) {
    f = 0;
    // This test and the next hold the end keys and leave a key at i + 1 for the blend below.
    if (t <= keys.front().time) return 0;
    if (t >= keys.back().time) return keys.size() - 1;
    // upper_bound finds the first key later than t, so the key before it opens the segment. With
    // keys at 0, 0.04 and 0.12 and t = 0.06 it finds index 2, giving i = 1 and f = 0.02 / 0.08 =
    // 0.25.
    size_t i = size_t(std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float v, const Vec3Key& k) { return v < k.time; }) -
                      keys.begin()) - 1;
    float span = keys[i + 1].time - keys[i].time;
    f = span > 0 ? (t - keys[i].time) / span : 0;
    return i;
}

Vec3 sample_position(const std::vector<Vec3Key>& keys, float t) {
    float f;
    size_t i = find_segment(keys, t, f);
    if (f <= 0 || i + 1 >= keys.size()) return keys[i].value;
    return lerp(keys[i].value, keys[i + 1].value, f);
}

Quat sample_rotation(const std::vector<Vec3Key>& keys, float t) {
    float f;
    size_t i = find_segment(keys, t, f);
    // At or beyond an end key f is 0, so keys[i + 1] is not touched when i is the last key.
    if (f <= 0 || i + 1 >= keys.size()) return keys[i].rotation();
    return keys[i].arc_to(keys[i + 1]).at(f);
}

// Rewinds only. Callers clear the playing flag and fade rate themselves; speed, layer and wrap
// stay as game code set them.
void reset(ClipState& s) {
    s.time = 0;
    s.weight = 0;
}

}  // namespace

// ---------------------------------------------------------------- Animation

void Animation::fields(FieldVisitor& v) {
    DG_FIELD(v, clip);
    DG_FIELD(v, playAutomatically);
    DG_FIELD(v, clips);
    // Must come after `clips` is visited: a visitor that fills the clips would otherwise find no
    // states for them in the next line.
    sync_states();
    v.field("states", states_, kPrivate);
}

Animation::KeptStorage Animation::take_storage() {
    // The bound paths' strings go to the spare list, for the next life's bindings.
    for (Binding& b : bindings_) spare_paths_.push_back(std::move(b.path));
    // The same template's clips come back over these: each track's slot, unbound.
    for (std::vector<int>& cached : track_bindings_) std::fill(cached.begin(), cached.end(), -1);
    KeptStorage k{std::move(clips),    std::move(states_),         std::move(ended_),
                  std::move(bindings_), std::move(scratch_),       std::move(track_bindings_),
                  std::move(spare_paths_)};
    // The ended list holds pointers into the states, and the track slots hold indexes into the
    // bindings, so neither may outlive what it refers to. That is why the slots were set to -1
    // above.
    k.states.clear();
    k.ended.clear();
    k.bindings.clear();
    k.scratch.clear();
    return k;
}

void Animation::adopt_storage(KeptStorage&& k) {
    clips = std::move(k.clips);
    states_ = std::move(k.states);
    ended_ = std::move(k.ended);
    bindings_ = std::move(k.bindings);
    scratch_ = std::move(k.scratch);
    track_bindings_ = std::move(k.track_bindings);
    spare_paths_ = std::move(k.spare_paths);
}

// One spare string is kept per distinct path, because bind shares a binding between clips, while
// scratch needs room for each track. Two clips that both animate "Arm" and "Barrel" give 2 spare
// paths but room for 4 contributions.
void Animation::reserve_like(const Animation& proto) {
    clips = proto.clips;
    size_t tracks = 0;
    track_bindings_.resize(clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        track_bindings_[i].assign(clips[i].tracks.size(), -1);
        for (const ClipTrack& t : clips[i].tracks) {
            ++tracks;
            bool seen = false;
            for (const std::string& p : spare_paths_) seen = seen || p == t.path;
            if (!seen) spare_paths_.push_back(t.path);
        }
    }
    states_.reserve(clips.size());
    ended_.reserve(clips.size());
    bindings_.reserve(spare_paths_.size());
    scratch_.reserve(tracks);
}

void Animation::sync_states() const {
    // Clips added to `clips` since the last call get their states; the definition order
    // and the state order stay the same.
    auto& defs = const_cast<std::vector<ClipDef>&>(clips);
    // Keeps states_[i] the state of clips[i], the pairing that add_clip and apply_poses index by.
    // Growing the array can move it, so a ClipState pointer or reference must not be held across
    // the adding of a clip.
    while (states_.size() < defs.size()) {
        ClipDef& d = defs[states_.size()];
        for (ClipTrack& t : d.tracks) {
            sort_keys(t.position);
            sort_keys(t.rotation);
        }
        ClipState s;
        s.name = d.name;
        // A negative length becomes 0, so a Once clip of that kind ends in its first step and a
        // Loop clip stays at time 0.
        s.length = d.length > 0 ? d.length : 0;
        parse_wrap(d.wrapMode, s.wrap);
        states_.push_back(std::move(s));
        ++clips_version_;
    }
}

void Animation::awake() {
    sync_states();
    for (const ClipDef& d : clips) {
        WrapMode w;
        if (!parse_wrap(d.wrapMode, w))
            world().log("Animation on " + object().path() + ": clip \"" + d.name +
                        "\" has wrap mode \"" + d.wrapMode + "\" (Once or Loop); playing it once");
    }
}

// Disabling does not stop the states, so clips that were playing go on from where they were. The
// listed_ test matters when the component is disabled and enabled again before the next walk: it
// is still in the list then, and a second entry would advance it twice per step.
void Animation::on_enable() {
    if (!listed_)
        if (AnimationSystem* s = world().system<AnimationSystem>()) s->add(*this);
    if (playAutomatically && clip) play(clip.name);
}

const ClipDef* Animation::def_of(const ClipState& s) const {
    size_t i = size_t(&s - states_.data());
    return i < clips.size() ? &clips[i] : nullptr;
}

ClipState* Animation::find_state(std::string_view name) {
    sync_states();
    for (ClipState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

const ClipState* Animation::find_state(std::string_view name) const {
    sync_states();
    for (const ClipState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

const ClipState* Animation::find_state(const ClipRef& c) const {
    sync_states();
    // A negative hint turns into a huge index and fails the bound test. The name is compared too,
    // since the same reference may be used on a player whose clips are in another order.
    const size_t at = size_t(c.found_at);
    if (at < states_.size() && states_[at].name == c.name) return &states_[at];
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == c.name) {
            c.found_at = int(i);
            return &states_[i];
        }
    return nullptr;
}

ClipState* Animation::find_state(const ClipRef& c) {
    return const_cast<ClipState*>(std::as_const(*this).find_state(c));
}

ClipState& Animation::state_or_spare(ClipState* s, std::string_view name) {
    if (s) return *s;
    // One spare serves all unknown names and is reset on each such lookup, so values written to it
    // do not carry over to the next.
    spare_ = ClipState{};
    spare_.name = std::string(name);
    return spare_;
}

ClipState& Animation::state(std::string_view name) { return state_or_spare(find_state(name), name); }

ClipState& Animation::state(const ClipRef& c) { return state_or_spare(find_state(c), c.name); }

const std::vector<ClipState>& Animation::states() const {
    sync_states();
    return states_;
}

void Animation::add_clip(ClipDef def) {
    // Gives each existing clip its state first, so that states_[i] below is valid for the clip
    // being replaced.
    sync_states();
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name != def.name) continue;
        clips[i] = std::move(def);
        ++clips_version_;
        for (ClipTrack& t : clips[i].tracks) {
            sort_keys(t.position);
            sort_keys(t.rotation);
        }
        // Only length and wrap are taken from the new definition. Speed, layer, time and the
        // playing flag stay, so a clip replaced while playing carries on with the new tracks.
        states_[i].length = clips[i].length > 0 ? clips[i].length : 0;
        parse_wrap(clips[i].wrapMode, states_[i].wrap);
        return;
    }
    clips.push_back(std::move(def));
    sync_states();
}

void Animation::stop_layer_except(int layer, const ClipState* keep) {
    for (ClipState& s : states_) {
        // States that are not playing are skipped, so a time set on one of them ahead of its start
        // survives.
        if (&s == keep || s.layer != layer || !s.playing_) continue;
        s.playing_ = false;
        s.fade_rate_ = 0;
        reset(s);
    }
}

bool Animation::play(std::string_view name) { return play_state(find_state(name)); }

bool Animation::play_state(ClipState* s) {
    if (!s) return false;
    stop_layer_except(s->layer, s);
    // Time is left alone: it is 0 after a stop, or whatever game code has set. Clearing the fade
    // rate also cancels a fade-out that was under way.
    s->playing_ = true;
    s->weight = 1;
    s->fade_target_ = 1;
    s->fade_rate_ = 0;
    return true;
}

bool Animation::cross_fade(std::string_view name, float fade_seconds) {
    return cross_fade_state(find_state(name), fade_seconds);
}

bool Animation::cross_fade_state(ClipState* s, float fade_seconds) {
    // Written as a negation so that NaN also goes to play_state, which handles a null state as
    // well.
    if (!(fade_seconds > 0)) return play_state(s);
    if (!s) return false;
    // The rate is weight per second over a full 0 to 1 fade, so a clip already part way finishes
    // sooner. With 0.3 s the rate is 3.33, and a clip at weight 0.4 reaches 1 after 0.18 s.
    float rate = 1.0f / fade_seconds;
    for (ClipState& o : states_) {
        if (&o == s || o.layer != s->layer || !o.playing_) continue;
        o.fade_target_ = 0;
        o.fade_rate_ = rate;
    }
    // A clip still fading out keeps its weight and turns round from there, which avoids a jump in
    // the pose.
    if (!s->playing_) {
        s->playing_ = true;
        s->weight = 0;
    }
    s->fade_target_ = 1;
    s->fade_rate_ = s->weight < 1 ? rate : 0;
    return true;
}

void Animation::stop(std::string_view name) { stop_state(find_state(name)); }

void Animation::stop_state(ClipState* s) {
    if (s) {
        s->playing_ = false;
        s->fade_rate_ = 0;
        reset(*s);
    }
}

void Animation::stop() {
    sync_states();
    // Unlike stop_layer_except this rewinds idle states too, so a time set before play is lost.
    for (ClipState& s : states_) {
        s.playing_ = false;
        s.fade_rate_ = 0;
        reset(s);
    }
}

bool Animation::is_playing(std::string_view name) const {
    const ClipState* s = find_state(name);
    return s && s->playing_;
}

bool Animation::is_playing() const {
    sync_states();
    for (const ClipState& s : states_)
        if (s.playing_) return true;
    return false;
}

// Runs in a fixed order: fades, then times, then poses, then stopping what has ended. The pointers
// gathered in ended_ stay good because no states are added in between.
void Animation::advance(float dt) {
    sync_states();
    if (dt < 0) dt = 0;
    // States that end in this step keep their end pose for apply_poses, then stop.
    std::vector<ClipState*>& ended = ended_;
    ended.clear();
    for (ClipState& s : states_) {
        if (!s.playing_) continue;
        if (s.fade_rate_ > 0) {
            s.weight = move_towards(s.weight, s.fade_target_, s.fade_rate_ * dt);
            // The exact comparison relies on move_towards landing on the target instead of passing
            // it.
            if (s.weight == s.fade_target_) {
                s.fade_rate_ = 0;
                if (s.fade_target_ <= 0) {
                    s.playing_ = false;
                    reset(s);
                    // A clip that has faded out gives no pose in this step. Transforms that no
                    // other clip drives keep the last pose written to them.
                    continue;
                }
            }
        }
        s.time += dt * s.speed;
        if (s.wrap == WrapMode::Loop) {
            if (s.length > 0) {
                s.time = std::fmod(s.time, s.length);
                // fmod keeps the sign of the time, so backward play needs the shift: with length
                // 2, a time of -0.5 becomes 1.5.
                if (s.time < 0) s.time += s.length;
            } else {
                s.time = 0;
            }
        } else if (s.speed >= 0 && s.time >= s.length - kEndTolerance) {
            // Setting the time to the exact length makes the last key the final pose, whatever the
            // frame times summed to.
            s.time = s.length;
            ended.push_back(&s);
        } else if (s.speed < 0 && s.time <= 0) {
            // Backward Once clips end at the start. One started at time 0 with negative speed
            // therefore ends in its first step, unless its time is set beforehand.
            s.time = 0;
            ended.push_back(&s);
        }
    }
    // Has to come before the loop below, which clears the playing flag and weight that apply_poses
    // needs for the end pose.
    apply_poses();
    for (ClipState* s : ended) {
        s->playing_ = false;
        s->fade_rate_ = 0;
        reset(*s);
    }
    ended.clear();
}

// Finds or makes the single binding for a path. A path that names no object keeps its unbound
// entry and gives -1, so the search is repeated on later steps and succeeds once the object
// exists.
int Animation::bind(const std::string& path) {
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (b.path != path) continue;
        if (b.bound && b.target) return int(i);
        b.bound = false;  // gone, or never found: look again
        b.target = path.empty() ? object_ref() : transform().find(path);
        if (!b.target) return -1;
        b.bound = true;
        // The rest pose is read while contributions are gathered, before this step writes any
        // transform. It is kept while the target lives, and read afresh when a new object is found
        // for the path.
        b.rest_position = b.target->transform().local_position();
        b.rest_rotation = b.target->transform().local_rotation();
        return int(i);
    }
    std::string kept;
    if (!spare_paths_.empty()) {  // a recycled player's string: no allocation for the path
        kept = std::move(spare_paths_.back());
        spare_paths_.pop_back();
    }
    kept.assign(path);
    bindings_.push_back({std::move(kept), {}, {}, {}, false});
    // The second call finds the entry just added and takes the lookup branch above, so it goes no
    // deeper than one level.
    return bind(path);
}

// Gathers one contribution per track of each playing clip, sorts them by transform and layer, then
// blends each transform's run and writes it once.
void Animation::apply_poses() {
    scratch_.clear();
    if (track_bindings_.size() < clips.size()) track_bindings_.resize(clips.size());
    for (size_t i = 0; i < states_.size(); ++i) {
        ClipState& s = states_[i];
        if (!s.playing_ || s.weight <= 0 || i >= clips.size()) continue;
        const std::vector<ClipTrack>& tracks = clips[i].tracks;
        std::vector<int>& cached = track_bindings_[i];
        if (cached.size() != tracks.size()) cached.assign(tracks.size(), -1);
        for (size_t k = 0; k < tracks.size(); ++k) {
            const ClipTrack& t = tracks[k];
            if (t.position.empty() && t.rotation.empty()) continue;
            int b = cached[k];
            // The path is compared because add_clip can replace a clip by one with as many tracks
            // but other paths, which the size test above does not notice.
            if (b < 0 || bindings_[size_t(b)].path != t.path || !bindings_[size_t(b)].bound ||
                !bindings_[size_t(b)].target)
                b = cached[k] = bind(t.path);
            if (b < 0) continue;
            Contribution c{size_t(b), s.layer, std::min(s.weight, 1.0f), !t.position.empty(),
                           !t.rotation.empty(), {}, {}, uint32_t(scratch_.size())};
            if (c.has_pos) c.pos = sample_position(t.position, s.time);
            if (c.has_rot) c.rot = sample_rotation(t.rotation, s.time);
            scratch_.push_back(c);
        }
    }
    if (scratch_.empty()) return;
    // One clip playing alone gives its tracks in binding order already: the order is total
    // (seq is unique), so a list found in order is what the sort would make of it.
    auto before = [](const Contribution& a, const Contribution& b) {
        if (a.binding != b.binding) return a.binding < b.binding;
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.seq < b.seq;
    };
    if (!std::is_sorted(scratch_.begin(), scratch_.end(), before))
        std::sort(scratch_.begin(), scratch_.end(), before);
    // Per transform: start from the rest pose; each layer, lowest first, blends its
    // weighted mean over what lies below by the layer's total weight (at most 1).
    for (size_t i = 0; i < scratch_.size();) {
        Binding& b = bindings_[scratch_[i].binding];
        Vec3 pos = b.rest_position;
        Quat rot = b.rest_rotation;
        bool any_pos = false, any_rot = false;
        size_t end = i;
        while (end < scratch_.size() && scratch_[end].binding == scratch_[i].binding) ++end;
        for (size_t l = i; l < end;) {
            size_t le = l;
            while (le < end && scratch_[le].layer == scratch_[l].layer) ++le;
            float wp = 0, wr = 0;
            Vec3 mean_pos;
            Quat mean_rot;
            for (size_t k = l; k < le; ++k) {
                const Contribution& c = scratch_[k];
                if (c.has_pos) {
                    wp += c.weight;
                    // Running weighted mean: the first clip is taken whole (w / w = 1), and each
                    // later one moves the mean by its share. Positions 0 and 4 with weights 0.25
                    // and 0.75 give 0, then 3.
                    mean_pos = lerp(mean_pos, c.pos, c.weight / wp);
                }
                if (c.has_rot) {
                    wr += c.weight;
                    // The first rotation is copied, as there is no earlier mean to turn from.
                    mean_rot = wr == c.weight ? c.rot : slerp(mean_rot, c.rot, c.weight / wr);
                }
            }
            if (wp > 0) {
                // Example: rest 0, layer 0 at x = 2 with weight 1, layer 3 at x = 6 with weight
                // 0.5. The position goes 0, 2, then 4. In a cross-fade on one layer whose weights
                // add up to 1, the rest pose does not show through.
                pos = lerp(pos, mean_pos, std::min(wp, 1.0f));
                any_pos = true;
            }
            if (wr > 0) {
                rot = slerp(rot, mean_rot, std::min(wr, 1.0f));
                any_rot = true;
            }
            l = le;
        }
        Transform& t = b.target->transform();
        // Parts without keys are not written, so a position set by game code stays when clips only
        // rotate the object.
        if (any_pos) t.set_local_position(pos);
        if (any_rot) t.set_local_rotation(rot);
        i = end;
    }
}

// ---------------------------------------------------------------- AnimationSystem

void AnimationSystem::add(Animation& c) {
    // The entry is a scene and an id, not a pointer, so walk can find out that the component is
    // gone.
    c.listed_ = true;
    anims_.emplace_back(&c.scene(), c.id());
}
void AnimationSystem::add(ParticleSystem& c) {
    c.listed_ = true;
    particles_.emplace_back(&c.scene(), c.id());
}
void AnimationSystem::add(TrailRenderer& c) {
    c.listed_ = true;
    trails_.emplace_back(&c.scene(), c.id());
}

/// Calls fn on each listed component that is live; drops the rest (gone, disabled or
/// inactive), clearing their listed flag so they list themselves again when enabled.
template <class T, class F>
void AnimationSystem::walk(std::vector<ComponentRefBase>& list, F&& fn) {
    // Compacts the list in place, keeping its order. The static_cast requires that each list holds
    // one component type only, which the add overloads see to. Indexes are used, so an entry
    // appended by fn is still reached in the same pass.
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        auto* c = static_cast<T*>(list[i].get_base());
        if (!c) continue;
        if (!c->is_active_and_enabled()) {
            c->listed_ = false;
            continue;
        }
        fn(*c);
        list[out++] = list[i];
    }
    list.resize(out);
}

void AnimationSystem::animate(World&, float dt) {
    walk<Animation>(anims_, [&](Animation& a) { a.advance(dt); });
    // Comes after the clips: if a clip moves a shaken object, its new pose is taken as the resting
    // point and the offset is added to it. The other way round, the clip would overwrite the
    // offset.
    advance_shakes(dt);
    walk<ParticleSystem>(particles_, [&](ParticleSystem& p) { p.advance(dt, random_); });
    walk<TrailRenderer>(trails_, [&](TrailRenderer& t) { t.advance(dt); });
}

void AnimationSystem::scene_unloaded(World&) {
    anims_.clear();
    particles_.clear();
    trails_.clear();
    shakes_.clear();
}

bool AnimationSystem::shake(ObjectRef obj, Vec3 amplitude, float seconds) {
    if (!obj) return false;
    // Magnitudes are needed for the per-axis maximum below; the random range covers both signs
    // anyway.
    Vec3 amp{std::fabs(amplitude.x), std::fabs(amplitude.y), std::fabs(amplitude.z)};
    for (Shake& s : shakes_) {
        if (!(s.obj == obj)) continue;
        s.amplitude = {std::max(s.amplitude.x, amp.x), std::max(s.amplitude.y, amp.y),
                       std::max(s.amplitude.z, amp.z)};
        // Compares with the time left. At 0.8 s of a 1 s shake, a request for 0.5 s makes the
        // duration 1.3 s, which also raises the strength factor from 0.2 to about 0.38.
        if (seconds > s.duration - s.elapsed) s.duration = s.elapsed + seconds;
        return true;
    }
    if (!(seconds > 0)) return true;
    shakes_.push_back({obj, obj->transform().local_position(), amp, {}, seconds, 0});
    return true;
}

bool AnimationSystem::is_shaking(ObjectRef obj) const {
    // The entry's own object is tested too, so a shake whose object is gone does not count.
    for (const Shake& s : shakes_)
        if (s.obj && s.obj == obj) return true;
    return false;
}

void AnimationSystem::stop_shake(ObjectRef obj) {
    for (size_t i = 0; i < shakes_.size(); ++i) {
        Shake& s = shakes_[i];
        if (!s.obj || !(s.obj == obj)) continue;
        Transform& t = s.obj->transform();
        Vec3 cur = t.local_position();
        // Moves the object back only if it still stands where the last step put it; a position set
        // by something else since then is kept.
        if (cur == s.origin + s.offset) t.set_local_position(s.origin);
        shakes_.erase(shakes_.begin() + long(i));
        return;
    }
}

void AnimationSystem::advance_shakes(float dt) {
    size_t out = 0;
    for (size_t i = 0; i < shakes_.size(); ++i) {
        Shake s = shakes_[i];
        if (!s.obj) continue;
        Transform& t = s.obj->transform();
        // Someone else put it somewhere since our last step: that is its resting point now.
        Vec3 cur = t.local_position();
        // Exact equality works because the last step stored this very sum. A new shake has a zero
        // offset and so matches its starting place.
        if (!(cur == s.origin + s.offset)) {
            s.origin = cur;
            s.offset = {};
        }
        // With time frozen the object holds its current offset and the shake does not age.
        if (dt > 0) {
            s.elapsed += dt;
            if (s.elapsed >= s.duration) {
                t.set_local_position(s.origin);
                continue;
            }
            // The strength falls in a straight line to 0: at 0.125 s of a 0.5 s shake k is 0.75,
            // so an amplitude of 0.2 gives at most 0.15. Offsets are taken from the origin each
            // time and do not add up.
            float k = 1.0f - s.elapsed / s.duration;
            s.offset = {random_.range(-1.0f, 1.0f) * s.amplitude.x * k,
                        random_.range(-1.0f, 1.0f) * s.amplitude.y * k,
                        random_.range(-1.0f, 1.0f) * s.amplitude.z * k};
            t.set_local_position(s.origin + s.offset);
        }
        shakes_[out++] = s;
    }
    shakes_.resize(out);
}

bool shake_position(World& w, ObjectRef obj, Vec3 amplitude, float seconds) {
    AnimationSystem* s = w.system<AnimationSystem>();
    return s && s->shake(obj, amplitude, seconds);
}

void register_anim(World& w) {
    w.registry().add<Animation>();
    w.registry().add<MeshRenderer>();
    w.registry().add<ParticleSystem>();
    w.registry().add<TrailRenderer>();
    // The lookup keeps a repeated call from adding a second system, which would start with empty
    // lists of its own.
    if (!w.system<AnimationSystem>()) w.add_system(std::make_unique<AnimationSystem>());
}

}  // namespace dg
