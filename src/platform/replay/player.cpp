/*
 * Plays a parsed recording into a World and compares state hashes where the recording holds a
 * check. load() or use() sets the replay, prime() and begin() bring the world to the starting
 * state, then next() supplies a frame's input and check() follows its step. The snapshot in state_
 * is renewed one slice per stepped frame, so leaving out a check() call would leave part of it
 * stale. base_valid_ tells whether the previous snapshot can stand for the recorded one, which
 * mismatch() needs to name a field.
 */
#include "platform/replay/player.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/loop/world.h"

namespace dg {

// Parses into a local first, so a file that does not parse leaves the replay in use untouched. A
// path that does not exist passes the first test and fails at the opening.
bool ReplayPlayer::load(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return error = "cannot read the replay " + path + ": not a regular file", false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read the replay " + path, false;
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return error = "cannot read the replay " + path, false;
    Replay r;
    if (!parse_replay(ss.str(), path, r, error)) return false;
    use(std::move(r), path);
    return true;
}

void ReplayPlayer::use(Replay r, std::string label) {
    replay_ = std::move(r);
    label_ = std::move(label);
    next_ = 0;
    state_ = StateSnapshot(StateDetail::Text);
    // mismatch() rebuilds the recorded state from the previous snapshot, so that one has to be
    // kept.
    state_.keep_previous(true);
    base_valid_ = false;
}

void ReplayPlayer::prime(World& w) const {
    for (const InputOp& op : replay_.header.held) w.input().apply_op(op);
}

// On the resume path base_valid_ stays false until a first check matches; a mismatch before that
// can give only the two hashes.
bool ReplayPlayer::begin(World& w, std::string& line) {
    const ReplayResume& r = replay_.header.resume;
    if (r.present) {
        w.restore_clock(r.clock);
        if (!r.random.empty() && !w.random().set_state(r.random)) {
            line = "replay " + label_ + ": the random source's state cannot be read";
            return false;
        }
        if (!write_shared_state(w, r.statics)) {
            line = "replay " + label_ + ": a value of the match state does not read";
            return false;
        }
        w.load_scene(r.scene);
        // The recorded state before a resume is not known: checks are compared from the
        // first one whose frames were all played here.
        taken_from_ = r.clock.frame + 1;
        return true;
    }
    taken_from_ = 0;
    if (!replay_.has_start_check) {
        // Recorded from nothing: the first check lists every object the recording saw as
        // new, so an empty state is the base it is compared against.
        base_valid_ = true;
        return true;
    }
    state_.take_all(w);
    uint64_t here = state_.check(w);
    if (here != replay_.start_check.hash) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (hash %016llx here, %016llx in the recording)",
                      static_cast<unsigned long long>(here),
                      static_cast<unsigned long long>(replay_.start_check.hash));
        line = "replay " + label_ + ": desync at frame 0: the state before the first frame "
               "differs from the recording" + buf;
        return false;
    }
    base_valid_ = true;
    return true;
}

// The pointer goes into replay_.frames and holds until load() or use() replaces the replay. A
// frame whose screen size is not positive leaves the world's size as it is.
const ReplayFrame* ReplayPlayer::next(World& w) {
    if (next_ >= replay_.frames.size()) return nullptr;
    const ReplayFrame& f = replay_.frames[next_++];
    for (const InputOp& op : f.ops) w.input().apply_op(op);
    if (f.screen_w > 0 && f.screen_h > 0) w.set_screen_size(f.screen_w, f.screen_h);
    return &f;
}

bool ReplayPlayer::check(World& w, const ReplayFrame& f, std::string& line) {
    // Taken before the early return: a later check covers the slices of the frames without one
    // too.
    state_.take_slice(w, w.frame_count());
    if (!f.has_check) return true;
    uint64_t here = state_.check(w);
    // With 60 slices, a resume from frame 130 sets taken_from_ to 131: the check at 180 is below
    // 131 + 59 = 190 and is passed over, the one at 240 is compared. From frame 120 the check at
    // 180 just counts (121 + 59).
    if (f.check.frame < taken_from_ + kStateSlices - 1) return true;  // not all of it seen here
    if (here == f.check.hash) {
        base_valid_ = true;
        return true;
    }
    line = "replay " + label_ + ": desync at frame " + std::to_string(f.check.frame) + ": " +
           mismatch(f.check, here);
    return false;
}

std::string ReplayPlayer::mismatch(const ReplayCheck& c, uint64_t here) const {
    char hashes[96];
    std::snprintf(hashes, sizeof hashes, "the state differs from the recording (hash %016llx "
                  "here, %016llx recorded)", static_cast<unsigned long long>(here),
                  static_cast<unsigned long long>(c.hash));
    if (!base_valid_) return hashes;

    // The recorded state of this frame: ours at the previous check plus the recorded changes.
    struct Rec {
        bool present = true;
        std::vector<StateField> fields;  ///< values spelled out
        bool hashed = false;             ///< appeared since: only hashes are known
        uint64_t names = 0;
        std::vector<uint32_t> values;
    };
    // Both in number order, the pseudo-objects last.
    std::vector<const StateObject*> base, current;
    // Objects are gathered slice by slice, so only the sort puts them in number order across
    // slices. The pseudo-objects are added after it, which keeps them last.
    for (uint32_t s = 0; s < kStateSlices; ++s) {
        for (const StateObject& o : state_.previous(s)) base.push_back(&o);
        for (const StateObject& o : state_.slice(s)) current.push_back(&o);
    }
    auto by_number = [](const StateObject* a, const StateObject* b) { return a->serial < b->serial; };
    std::stable_sort(base.begin(), base.end(), by_number);
    std::stable_sort(current.begin(), current.end(), by_number);
    for (int p = 0; p < StateSnapshot::kPseudo; ++p) {
        base.push_back(&state_.previous_pseudo(p));
        current.push_back(&state_.pseudo(p));
    }
    std::unordered_map<std::string, Rec> rec;
    // The map has no order of its own; this keeps the one in which objects were met, for the last
    // loop's report.
    std::vector<std::string> order;
    for (const StateObject* o : base) {
        if (o->key.empty()) continue;  // a pseudo-object before the first check
        rec[o->key].fields.assign(o->fields.begin(), o->fields.begin() + std::ptrdiff_t(o->count));
        order.push_back(o->key);
    }
    // Gone leaves an entry marked absent, New replaces spelled-out values with hashes, and Set
    // overwrites the named fields and keeps the rest: a base of a = 10, b = 5 with a Set of a = 8
    // becomes a = 8, b = 5.
    for (const StateDelta& d : c.deltas) {
        auto [slot, added] = rec.try_emplace(d.object);
        if (added) order.push_back(d.object);
        Rec& r = slot->second;
        r.present = d.kind != StateDelta::Kind::Gone;
        if (d.kind != StateDelta::Kind::Set) {
            r.fields.clear();
            r.hashed = d.kind == StateDelta::Kind::New;
            r.names = d.names;
            r.values = d.values;
            continue;
        }
        for (const auto& [name, value] : d.fields) {
            auto it = std::find_if(r.fields.begin(), r.fields.end(),
                                   [&n = name](const StateField& f) { return f.name == n; });
            if (it != r.fields.end()) it->value = value;
            else r.fields.push_back({name, value});
        }
    }

    auto obj = [](const std::string& k) { return "object " + nlohmann::json(k).dump(); };
    for (const StateObject* cur : current) {
        const StateObject& o = *cur;
        auto it = rec.find(o.key);
        if (it == rec.end() || !it->second.present)
            return obj(o.key) + " is here but not in the recording";
        const Rec& r = it->second;
        if (r.hashed) {
            // Comparing the counts too keeps r.values[j] in range in the loop below.
            if (o.names != r.names || r.values.size() != o.count)
                return obj(o.key) + " has other fields here than in the recording";
            for (size_t j = 0; j < o.count; ++j)
                if (o.hashes[j] != r.values[j])
                    return obj(o.key) + ", field " + o.fields[j].name + " is " +
                           o.fields[j].value + " here, another value in the recording";
            continue;
        }
        for (size_t j = 0; j < o.count; ++j) {
            const StateField& f = o.fields[j];
            auto x = std::find_if(r.fields.begin(), r.fields.end(),
                                  [&](const StateField& v) { return v.name == f.name; });
            if (x == r.fields.end())
                return obj(o.key) + ", field " + f.name + " is here but not in the recording";
            if (x->value != f.value)
                return obj(o.key) + ", field " + f.name + " is " + f.value + " here, " +
                       x->value + " in the recording";
        }
        // The loop above goes through our fields, so one that only the recording has is found
        // here.
        for (const StateField& x : r.fields) {
            bool found = false;
            for (size_t j = 0; j < o.count && !found; ++j) found = o.fields[j].name == x.name;
            if (!found)
                return obj(o.key) + ", field " + x.name + " is in the recording but not here";
        }
    }
    // Reached only when every object here agrees with the recording, so what can remain is an
    // object this world lacks. If there is none, the bare hashes are returned.
    std::unordered_map<std::string, bool> ours;
    for (const StateObject* o : current) ours[o->key] = true;
    for (const auto& k : order)
        if (rec[k].present && !ours.count(k)) return obj(k) + " is in the recording but not here";
    return hashes;
}

// Goes through the whole recording, not just the part played, so it fits once next() has returned
// nullptr. Idle frames leave the number alone; with no stepped frame it is 0.
std::string ReplayPlayer::end_notice() const {
    if (replay_.complete) return {};
    uint64_t last = 0;
    for (const auto& f : replay_.frames)
        if (f.stepped) last = f.number;
    return "replay " + label_ + ": the recording was cut off; played to its last whole frame, " +
           std::to_string(last);
}

}  // namespace dg
