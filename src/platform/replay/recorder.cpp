#include "platform/replay/recorder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/loop/world.h"

namespace dg {

static_assert(kStateSlices == kReplayCheckEvery, "a check covers one snapshot");

/// Frame texts kept for reuse as the ring lets go of its oldest frames.
constexpr size_t kSpareTexts = 256;
/// What the file said of objects now gone, kept for the storage of new ones.
constexpr size_t kSpareMemos = 256;

namespace {

/// Tells the recorder when the world unloads a scene (inside the step that loads the next).
class RecorderProbe : public System {
public:
    explicit RecorderProbe(ReplayRecorder* r) : recorder(r) {}
    const char* name() const override { return "replay recorder"; }
    void scene_unloaded(World& w) override {
        if (recorder) recorder->scene_unloaded(w);
    }
    ReplayRecorder* recorder;
};

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return error = "cannot write " + path, false;
    return true;
}

}  // namespace

void ReplayRecorder::Held::apply(const InputOp& op) {
    using K = InputOp::Kind;
    switch (op.kind) {
        case K::Mouse: mouse = {op.x, op.y}; mouse_set = true; break;
        case K::Axis: break;
        case K::Button:
            if (op.id >= 0 && op.id < 3) buttons[op.id] = op.down;
            break;
        case K::Key: {
            auto it = std::find(keys.begin(), keys.end(), op.name);
            if (op.down && it == keys.end()) keys.push_back(op.name);
            if (!op.down && it != keys.end()) keys.erase(it);
            break;
        }
        case K::TouchBegin:
        case K::TouchMove: {
            auto it = std::find_if(touches.begin(), touches.end(),
                                   [&](const auto& t) { return t.first == op.id; });
            if (it != touches.end()) it->second = {op.x, op.y};
            else if (op.kind == K::TouchBegin) touches.push_back({op.id, {op.x, op.y}});
            break;
        }
        case K::TouchEnd:
            touches.erase(std::remove_if(touches.begin(), touches.end(),
                                         [&](const auto& t) { return t.first == op.id; }),
                          touches.end());
            break;
        case K::Accel: accel = {op.x, op.y, op.z}; accel_set = true; break;
        case K::CaptureOn: capture_on = op.down; break;
        case K::Captured: captured = op.down; break;
    }
}

void ReplayRecorder::Held::to_ops(std::vector<InputOp>& out) const {
    using K = InputOp::Kind;
    out.clear();
    if (capture_on) out.push_back({K::CaptureOn, {}, 0, true});
    if (captured) out.push_back({K::Captured, {}, 0, true});
    if (mouse_set) out.push_back({K::Mouse, {}, 0, false, mouse.x, mouse.y});
    for (int i = 0; i < 3; ++i)
        if (buttons[i]) out.push_back({K::Button, {}, i, true});
    for (const auto& k : keys) out.push_back({K::Key, k, 0, true});
    for (const auto& [id, p] : touches) out.push_back({K::TouchBegin, {}, id, false, p.x, p.y});
    if (accel_set) out.push_back({K::Accel, {}, 0, false, accel.x, accel.y, accel.z});
}

ReplayRecorder::ReplayRecorder() = default;

ReplayRecorder::~ReplayRecorder() { detach(); }

void ReplayRecorder::detach() {
    if (!world_) return;
    // The world may outlive the recorder: its probe must not call back into it.
    world_->input().set_observer(nullptr);
    for (const auto& s : world_->systems())
        if (auto* p = dynamic_cast<RecorderProbe*>(s.get()); p && p->recorder == this)
            p->recorder = nullptr;
    world_ = nullptr;
}

bool ReplayRecorder::start(World& w, const ReplayHeader& header, const RecorderConfig& config,
                           std::string& error) {
    header_ = header;
    config_ = config;
    // What the input state holds before the first frame (the pointer-capture flags).
    held_ = {};
    held_.capture_on = w.input().pointer_capture_on();
    held_.captured = w.input().pointer_captured();
    held_.to_ops(header_.held);
    std::string why;
    if (!config.path.empty() && !file_.open(config.path, why))
        return error = "cannot write the replay " + config.path + ": " + why, false;
    world_ = &w;
    w.input().set_observer(this);
    w.add_system(std::make_unique<RecorderProbe>(this));
    screen_w_ = w.screen_width();
    screen_h_ = w.screen_height();

    // No state is taken here: the first 60 frames take their slices as every later frame
    // does, and the first check lists what they found as new objects, so starting costs no
    // more than a frame.
    std::string text = format_header(header_);
    emit(text);
    if (config_.ring) push_ring(text, {}, w.real_time());
    if (!error_.empty()) return error = error_, false;
    return true;
}

void ReplayRecorder::on_input(const InputOp& op) {
    append_op(frame_, op);
    if (op.kind != InputOp::Kind::Axis) frame_ops_.push_back(op);  // axes hold nothing down
}

void ReplayRecorder::set_focus(bool focused) {
    if (!world_) return;
    frame_ += focused ? "focus on\n" : "focus off\n";
}

void ReplayRecorder::before_step(World& w) {
    if (!world_) return;
    if (w.screen_width() != screen_w_ || w.screen_height() != screen_h_) {
        screen_w_ = w.screen_width();
        screen_h_ = w.screen_height();
        frame_ += "screen " + std::to_string(screen_w_) + " " + std::to_string(screen_h_) + "\n";
    }
    load_pending_ = config_.ring && w.pending_scene() >= 0;
    if (load_pending_) {
        clock_before_ = w.clock_state();
        resume_ = header_;
        resume_.resume = {};
        resume_.resume.scene = w.pending_scene();
    }
}

void ReplayRecorder::scene_unloaded(World& w) {
    if (!load_pending_) return;
    // The state a replay needs to start with this scene load, as it is once the old scene
    // is gone (its behaviours may have written the match state on their way out).
    ReplayResume& r = resume_.resume;
    r.present = true;
    r.clock = clock_before_;
    r.random = w.random().state();
    read_shared_state(w, r.statics);
    held_.to_ops(resume_.held);
    resume_.prefs = w.prefs().values();
    unload_seen_ = true;
}

void ReplayRecorder::after_step(World& w, float dt) {
    if (!world_) return;
    if (dt_text_.empty() || std::memcmp(&dt, &dt_, sizeof dt) != 0) {
        // Headless runs step by the same time every frame: its text is made once.
        dt_ = dt;
        dt_text_.clear();
        append_float(dt_text_, dt);
    }
    append_frame_end(frame_, w.frame_count(), dt_text_);
    state_.take_slice(w, w.frame_count());
    note_slice(w, uint32_t(w.frame_count() % kStateSlices));
    if (w.frame_count() % kReplayCheckEvery == 0) write_check(w, frame_);
    emit(frame_);
    if (config_.ring) {
        std::string head;
        if (unload_seen_) {
            // Frame numbers and the scene load are those of the frame that closes below.
            head = format_header(resume_);
        }
        push_ring(std::move(head), frame_, w.real_time());
    }
    unload_seen_ = load_pending_ = false;
    for (const auto& op : frame_ops_) held_.apply(op);
    frame_ops_.clear();
    frame_.clear();
}

void ReplayRecorder::idle_frame() {
    if (!world_) return;
    frame_ += "idle\n";
    emit(frame_);
    if (config_.ring) push_ring({}, frame_, world_->real_time());
    for (const auto& op : frame_ops_) held_.apply(op);
    frame_ops_.clear();
    frame_.clear();
}

void ReplayRecorder::finish() {
    if (!world_) return;
    std::string end = "end " + std::to_string(world_->frame_count()) + "\n";
    emit(end);
    file_.close();
    detach();
}

void ReplayRecorder::emit(const std::string& text) {
    std::string why;
    if (file_.is_open() && !file_.append(text.data(), text.size(), why))
        error_ = "writing the replay " + config_.path + " failed: " + why;
}

void ReplayRecorder::note_slice(World& w, uint32_t s) {
    std::vector<Memo>& old = memo_[s];
    std::span<StateObject> now = state_.slice(s);
    // After every slice, memo k is what the file said of the slice's object k. When the
    // take found the same objects as the take before, in order, that still holds, and an
    // object the take found unchanged needs nothing: only the others are looked at (most
    // of a frame's objects never change, and their memos stay out of the cache).
    if (state_.slice_kept(s) && old.size() == now.size()) {
        bool in_place = true;
        for (size_t k = 0; k < now.size() && in_place; ++k)
            in_place = now[k].unchanged || (old[k].serial == now[k].serial && old[k].path == now[k].path);
        if (in_place) {
            for (size_t k = 0; k < now.size(); ++k)
                if (!now[k].unchanged) note(w, now[k], old[k], -1, false);
            return;
        }
    }
    next_memo_.clear();
    size_t i = 0, j = 0;
    auto gone = [&](Memo& m) {
        changes_ += "gone ";
        append_quoted(changes_, m.key);
        changes_ += '\n';
        // Its storage serves the next new object (effects come and go all the time).
        if (spare_memos_.size() < kSpareMemos) spare_memos_.push_back(std::move(m));
    };
    // Both in number order; a scene load starts the numbers again, so the same number
    // under another path is another object.
    while (i < old.size() || j < now.size()) {
        // What the file said of the next objects is cold (a second ago): asked for ahead.
        if (i + 2 < old.size()) __builtin_prefetch(&old[i + 2]);
        if (i + 1 < old.size()) __builtin_prefetch(old[i + 1].values.data());
        if (j == now.size() || (i < old.size() && old[i].serial < now[j].serial)) {
            gone(old[i++]);
            continue;
        }
        StateObject& o = now[j++];
        bool same = i < old.size() && old[i].serial == o.serial;
        if (same && old[i].path != o.path) {
            gone(old[i]);
            same = false;
        }
        if (same) {
            next_memo_.push_back(std::move(old[i++]));
        } else if (!spare_memos_.empty()) {
            next_memo_.push_back(std::move(spare_memos_.back()));
            spare_memos_.pop_back();
        } else {
            next_memo_.emplace_back();
        }
        if (!same && i < old.size() && old[i].serial == o.serial) ++i;
        note(w, o, next_memo_.back(), -1, !same);
    }
    std::swap(old, next_memo_);
}

void ReplayRecorder::note(World& w, StateObject& o, Memo& m, int pseudo, bool fresh) {
    if (fresh || m.names != o.names) {
        // New objects are many (every hit leaves an effect): hashes keep them short.
        if (pseudo < 0) state_.describe(w, o, {});
        m.serial = o.serial;
        m.key = o.key;
        m.path = o.path;
        m.names = o.names;
        m.hash = o.hash;
        m.values.assign(o.hashes.begin(), o.hashes.begin() + std::ptrdiff_t(o.count));
        changes_ += "new ";
        append_quoted(changes_, o.key);
        changes_ += ' ';
        append_hex(changes_, o.names, 16);
        // " xxxxxxxx" for every field's hash, written in place (new objects' lines are long
        // runs of these).
        size_t at = changes_.size();
        changes_.resize(at + 9 * m.values.size());
        char* out = changes_.data() + at;
        for (uint32_t h : m.values) {
            *out++ = ' ';
            out = put_hex(out, h, 8);
        }
        changes_ += '\n';
        return;
    }
    if (m.hash == o.hash) return;  // nothing changed (the hash covers every field)
    m.hash = o.hash;
    changed_.clear();
    for (size_t j = 0; j < o.count; ++j) {
        uint32_t h = o.hashes[j];
        if (h == m.values[j]) continue;
        m.values[j] = h;
        changed_.push_back(uint32_t(j));
    }
    if (changed_.empty()) return;
    if (pseudo < 0) state_.describe(w, o, changed_, false);  // the memo has the key
    else state_.describe_pseudo(w, pseudo, changed_);
    changes_ += "state ";
    append_quoted(changes_, m.key);
    for (uint32_t j : changed_) {
        changes_ += ' ';
        append_quoted(changes_, o.fields[j].name);
        changes_ += ' ';
        append_quoted(changes_, o.fields[j].value);
    }
    changes_ += '\n';
}

void ReplayRecorder::write_check(World& w, std::string& out) {
    uint64_t hash = state_.check(w);
    for (int p = 0; p < StateSnapshot::kPseudo; ++p)
        note(w, state_.pseudo(p), pseudo_memo_[p], p, !pseudo_known_);
    pseudo_known_ = true;
    out += changes_;
    changes_.clear();
    append_hash(out, w.frame_count(), hash);
}

void ReplayRecorder::push_ring(std::string head, const std::string& text, double real_end) {
    if (ring_.empty() && head.empty()) return;  // a replay cannot start here
    if (!head.empty()) starts_.push_back(ring_first_ + ring_.size());
    ring_size_ += head.size() + text.size();
    // A frame's text goes into the storage of one that left the ring: no allocation.
    std::string copy;
    if (!spare_.empty()) {
        copy = std::move(spare_.back());
        spare_.pop_back();
    }
    copy.assign(text);
    ring_.push_back({std::move(head), std::move(copy), real_end});
    // Drop whole stretches from the front while the next starting point still leaves the
    // wanted span, or while the ring is over its bound. The ring always begins at a starting
    // point (starts_.front()); each chunk is dropped once, so a frame costs O(1) on average.
    for (;;) {
        bool over = ring_size_ > config_.ring_bytes;
        if (starts_.size() < 2) {
            if (over) {
                ring_first_ += ring_.size();
                ring_.clear();
                starts_.clear();
                ring_size_ = 0;
                ring_note_ = "the current scene has run too long to be kept; replays can be "
                             "saved again after the next scene load";
            }
            return;
        }
        size_t next = starts_[1] - ring_first_;
        double start_of_next = ring_[next - 1].real_end;
        if (!over && real_end - start_of_next < config_.ring_seconds) return;
        for (size_t i = 0; i < next; ++i) {
            ring_size_ -= ring_.front().head.size() + ring_.front().text.size();
            if (spare_.size() < kSpareTexts) spare_.push_back(std::move(ring_.front().text));
            ring_.pop_front();
        }
        ring_first_ += next;
        starts_.pop_front();
        ring_note_.clear();
    }
}

bool ReplayRecorder::save_recent(const std::string& path, std::string& error) const {
    if (ring_.empty()) {
        error = ring_note_.empty() ? "nothing recorded yet" : ring_note_;
        return false;
    }
    std::string text;
    text.reserve(ring_size_ + 64);
    for (const auto& c : ring_) {
        if (&c == &ring_.front()) text += c.head;
        text += c.text;
    }
    text += "end " + std::to_string(world_ ? world_->frame_count() : 0) + "\n";
    return write_text_file(path, text, error);
}

bool ReplayRecorder::save_so_far(const std::string& path, std::string& error) const {
    if (config_.path.empty()) return save_recent(path, error);
    std::string text, why;
    if (file_.is_open()) {
        if (!file_.text(text, why)) return error = "cannot read " + config_.path + ": " + why, false;
    } else {
        std::ifstream in(config_.path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in) return error = "cannot read " + config_.path, false;
        text = ss.str();
    }
    text += "end " + std::to_string(world_ ? world_->frame_count() : 0) + "\n";
    return write_text_file(path, text, error);
}

}  // namespace dg
