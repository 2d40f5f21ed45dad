#include "platform/replay/state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/loop/world.h"
#include "platform/replay/number_text.h"
#include "platform/replay/replay_file.h"

namespace dg {

namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kSeed = 14695981039346656037ull;

uint64_t hash_bytes(const char* p, size_t size, uint64_t h) {
    size_t n = size;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * kMul;
        h ^= h >> 29;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v ^ (uint64_t(size) << 56)) * kMul;  // the length ends every text
    return h ^ (h >> 32);
}

uint32_t value_hash(std::string_view v) { return uint32_t(hash_bytes(v.data(), v.size(), kSeed) >> 32); }

void append_floats(std::string& s, std::initializer_list<float> fs) {
    bool first = true;
    for (float f : fs) {
        if (!first) s += ' ';
        first = false;
        append_float(s, f);
    }
}

template <class T>
void append_int(std::string& s, T v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

/// The object's path ("Parent/Child") appended to `s`: what SceneObject::path() gives,
/// without a string per step.
void append_path(std::string& s, const SceneObject& o) {
    if (SceneObject* p = o.transform().parent().get()) {
        append_path(s, *p);
        s += '/';
    }
    s += o.name();
}

std::string_view name_or_none(const std::string* name) {
    return name ? std::string_view(*name) : std::string_view("none");
}

/// Writes fields into one StateObject, reusing its strings. With `text` off only the hashes
/// are made (no names, no value text kept), and values known by their bits go through
/// `raw`: the bits and hash each slot held last time. With `text` on, names and values are
/// written for every field, or only for the fields listed in `only` (ascending), leaving the
/// hashes as they are.
class Flattener : public FieldVisitor {
public:
    Flattener(StateObject& o, bool text, std::vector<StateRaw>& raw, std::string& scratch,
              const std::vector<uint32_t>* only = nullptr)
        : o_(o), text_(text), raw_(raw), scratch_(scratch), only_(only) {}

    size_t next(const char* n) { return open(n, false); }
    void set_prefix(const std::string& p) { path_ = p; }
    /// A value that is its own text.
    void put(const char* n, std::string_view v) {
        size_t j = next(n);
        if (!text_) o_.hashes[j] = value_hash(v);
        else if (want_) o_.fields[j].value.assign(v);
    }

    void visit(const char* n, bool& v, int) override {
        bits(next(n), 1, &v, 1, [&](std::string& s) { s += v ? "true" : "false"; });
    }
    void visit(const char* n, int& v, int) override {
        bits(next(n), 2, &v, sizeof v, [&](std::string& s) { append_int(s, v); });
    }
    void visit(const char* n, float& v, int) override { floats(n, {v}); }
    void visit(const char* n, std::string& v, int) override { put(n, v); }
    void visit(const char* n, char& v, int) override { put(n, std::string_view(&v, 1)); }
    void visit(const char* n, Vec2& v, int) override { floats(n, {v.x, v.y}); }
    void visit(const char* n, Vec3& v, int) override { floats(n, {v.x, v.y, v.z}); }
    void visit(const char* n, Quat& v, int) override { floats(n, {v.x, v.y, v.z, v.w}); }
    void visit(const char* n, Color& v, int) override { floats(n, {v.r, v.g, v.b, v.a}); }
    void visit(const char* n, Rect& v, int) override { floats(n, {v.x, v.y, v.width, v.height}); }
    void visit(const char* n, Mat4& v, int) override {
        std::string& s = begin_text(n);
        for (auto& c : v.m)
            for (float f : c) {
                if (!s.empty()) s += ' ';
                append_float(s, f);
            }
        end_text();
    }
    void visit(const char* n, ObjectRef& v, int) override {
        std::string& s = begin_text(n);
        if (SceneObject* o = v.get()) append_path(s, *o);
        else s += "none";
        end_text();
    }
    void visit_component(const char* n, ComponentRefBase& v, bool (*)(Component*), const char*,
                         int) override {
        std::string& s = begin_text(n);
        if (Component* c = v.get_base()) {
            append_path(s, c->object());
            s += ':';
            s += c->type_name();
        } else {
            s += "none";
        }
        end_text();
    }
    void visit(const char* n, TextureRef& v, int) override {
        put(n, name_or_none(v.tex ? &v.tex->name : nullptr));
    }
    void visit(const char* n, SoundRef& v, int) override {
        put(n, name_or_none(v.clip ? &v.clip->name : nullptr));
    }
    void visit(const char* n, SkinRef& v, int) override {
        put(n, name_or_none(v.skin ? &v.skin->name : nullptr));
    }
    void visit(const char* n, TemplateRef& v, int) override { put(n, name_or_none(v ? &v.name : nullptr)); }
    void visit(const char* n, ClipRef& v, int) override { put(n, name_or_none(v ? &v.name : nullptr)); }

    bool begin_array(const char* n, size_t& count, int) override {
        size_t j;
        if (text_) {
            marks_.push_back(path_.size());
            extend(path_, n);
            j = open(n, true);
            index_.push_back(0);
        } else {
            j = next(n);
        }
        // the length itself is state too
        bits(j, 3, &count, sizeof count, [&](std::string& s) { append_int(s, count); });
        return true;
    }
    void end_array() override {
        if (!text_) return;
        index_.pop_back();
        path_.resize(marks_.back());
        marks_.pop_back();
    }
    bool begin_struct(const char* n, int) override {
        // a struct has no value of its own, only a part in its members' names
        if (text_) {
            marks_.push_back(path_.size());
            extend(path_, n);
            index_.push_back(0);
        }
        return true;
    }
    void end_struct() override { end_array(); }

private:
    /// Makes the slot of the next field; `is_path`: its name is the path as it stands.
    size_t open(const char* n, bool is_path) {
        size_t j = o_.count++;
        if (j == o_.hashes.size()) o_.hashes.push_back(0);
        if (!text_) {
            if (j == raw_.size()) raw_.emplace_back();
            return j;
        }
        want_ = !only_ || (cursor_ < only_->size() && (*only_)[cursor_] == j);
        if (!want_) {
            if (!is_path && !(n && *n) && !index_.empty()) ++index_.back();  // the index is spent
            return j;
        }
        if (only_) ++cursor_;
        if (j >= o_.fields.size()) o_.fields.resize(j + 1);
        StateField& f = o_.fields[j];
        f.name = path_;
        if (!is_path) extend(f.name, n);
        f.value.clear();
        return j;
    }
    /// Appends a member's part of a name: ".name", or "[3]" for an array's element.
    void extend(std::string& s, const char* n) {
        if (n && *n) {
            if (!s.empty() && s.back() != '.') s += '.';
            s += n;
        } else if (!index_.empty()) {
            s += '[';
            append_int(s, index_.back()++);
            s += ']';
        }
    }
    /// A value known by its bits (`kind` tells the type): written out and hashed only when
    /// they differ from what the slot held last time.
    template <class Format>
    void bits(size_t j, uint8_t kind, const void* raw, size_t size, Format format) {
        if (text_) {
            if (want_) format(o_.fields[j].value);
            return;
        }
        StateRaw& r = raw_[j];
        uint64_t b[2] = {0, 0};
        std::memcpy(b, raw, size);
        if (r.kind != kind || r.bits[0] != b[0] || r.bits[1] != b[1]) {
            r.kind = kind;
            r.bits[0] = b[0];
            r.bits[1] = b[1];
            scratch_.clear();
            format(scratch_);
            r.hash = value_hash(scratch_);
        }
        o_.hashes[j] = r.hash;
    }
    void floats(const char* n, std::initializer_list<float> fs) {
        float raw[4] = {};
        std::copy(fs.begin(), fs.end(), raw);
        // The kind carries the count, so a slot that held another shape never matches.
        bits(next(n), uint8_t(4 + fs.size()), raw, fs.size() * sizeof(float),
             [&](std::string& s) { append_floats(s, fs); });
    }
    /// Text made on every call (values without bits to keep).
    std::string& begin_text(const char* n) {
        field_ = next(n);
        if (text_ && want_) return o_.fields[field_].value;
        scratch_.clear();
        return scratch_;
    }
    void end_text() {
        if (!text_) o_.hashes[field_] = value_hash(scratch_);
    }
    StateObject& o_;
    bool text_;
    std::vector<StateRaw>& raw_;
    std::string& scratch_;
    const std::vector<uint32_t>* only_;
    size_t cursor_ = 0;
    bool want_ = false;
    size_t field_ = 0;
    std::string path_;
    std::vector<size_t> marks_, index_;
};

constexpr const char* kPseudoKeys[] = {"(clock)", "(random)", "(match state)", "(prefs)"};

StateObject& next_object(GameStateView& s) {
    if (s.count == s.objects.size()) s.objects.emplace_back();
    return s.objects[s.count++];
}

/// Fills the fields of `o` (and the component part of its shape hash) from its source.
void flatten(World& w, StateObject& o, bool text, std::vector<StateRaw>& raw,
             std::string& scratch, const std::vector<uint32_t>* only = nullptr) {
    o.count = 0;
    o.names = kSeed;
    Flattener f(o, text, raw, scratch, only);
    if (SceneObject* obj = o.source) {
        const Transform& t = obj->transform();
        f.put("active", obj->active_self() ? "true" : "false");
        f.put("tag", obj->tag());
        Vec3 p = t.local_position(), sc = t.local_scale();
        Quat q = t.local_rotation();
        f.visit("position", p, 0);
        f.visit("rotation", q, 0);
        f.visit("scale", sc, 0);
        const auto& comps = obj->components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component& c = *comps[i];
            std::string_view type = c.type_name();
            o.names = hash_bytes(type.data(), type.size(), o.names);
            if (text) {
                // A second component of a type is "Type#2", a third "Type#3"...
                int k = 1;
                for (size_t j = 0; j < i; ++j) k += type == comps[j]->type_name();
                std::string prefix(type);
                if (k > 1) prefix += "#" + std::to_string(k);
                f.set_prefix(prefix);
            }
            f.put("enabled", c.enabled() ? "true" : "false");
            c.fields(f);
        }
    } else if (o.pseudo == 0) {
        World::ClockState c = w.clock_state();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", c.clock);
        f.put("game_clock", buf);
        std::snprintf(buf, sizeof buf, "%.17g", c.real_clock);
        f.put("real_time", buf);
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(c.frame));
        f.put("frame", buf);
        f.visit("time_scale", c.time_scale, 0);
        std::snprintf(buf, sizeof buf, "%.17g", c.fixed_accum);
        f.put("physics_remainder", buf);
    } else if (o.pseudo == 1) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llx",
                      static_cast<unsigned long long>(hash_text(w.random().state())));
        f.put("state", buf);
    } else if (o.pseudo == 2) {
        if (SharedState* s = w.shared_state()) s->fields(f);
    } else if (o.pseudo == 3) {
        for (const auto& [k, v] : w.prefs().values()) {
            if (std::holds_alternative<int>(v)) f.put(k.c_str(), std::to_string(std::get<int>(v)));
            else f.put(k.c_str(), std::get<std::string>(v));
        }
    }
    if (text && !only)
        for (size_t j = 0; j < o.count; ++j)
            o.hashes[j] = o.fields[j].hash = value_hash(o.fields[j].value);
}

/// Objects that share a path are told apart by their slot, which stays theirs for life (an
/// ordinal would shift whenever an earlier one of them goes): " #<slot>" goes on their keys.
void mark_shared_paths(GameStateView& s, size_t objects) {
    constexpr uint32_t kShared = 0x80000000u;
    auto& order = s.key_order;
    order.clear();
    for (size_t i = 0; i < objects; ++i) {
        const std::string& k = s.objects[i].key;
        order.emplace_back(hash_bytes(k.data(), k.size(), kSeed), uint32_t(i));
    }
    std::sort(order.begin(), order.end());
    auto key = [&](size_t i) -> const std::string& { return s.objects[order[i].second & ~kShared].key; };
    for (size_t a = 0; a < order.size();) {
        size_t b = a + 1;
        bool same = true;  // the usual run: copies of one object, all under one path
        for (; b < order.size() && order[b].first == order[a].first; ++b) same &= key(b) == key(a);
        for (size_t i = a; i < b && b - a > 1; ++i)
            for (size_t j = a; j < b; ++j)
                if (i != j && (same || key(i) == key(j))) {
                    order[i].second |= kShared;
                    break;
                }
        a = b;
    }
    for (const auto& [h, i] : order) {
        if (!(i & kShared)) continue;
        StateObject& o = s.objects[i & ~kShared];
        o.key += " #";
        append_int(o.key, o.source->id().index);
    }
}

}  // namespace

void collect_state(World& w, GameStateView& out, StateDetail detail) {
    const bool text = detail == StateDetail::Text;
    out.count = 0;
    w.walk_scene([&](SceneObject& obj) {
        StateObject& o = next_object(out);
        o.source = &obj;
        o.pseudo = -1;
        o.key.clear();
        append_path(o.key, obj);
        // The bits are kept per world slot: an object keeps its slot, and so its fields hit.
        uint32_t slot = obj.id().index;
        if (slot >= out.raw.size()) out.raw.resize(slot + 1);
        flatten(w, o, text, out.raw[slot], out.scratch);
    });
    mark_shared_paths(out, out.count);
    for (int p = 0; p < 4; ++p) {
        StateObject& o = next_object(out);
        o.source = nullptr;
        o.pseudo = p;
        o.key = kPseudoKeys[p];
        flatten(w, o, text, out.pseudo_raw[p], out.scratch);
    }
    for (size_t i = 0; i < out.count; ++i) {
        StateObject& o = out.objects[i];
        // The field names follow from the component types (hashed on the way) and the array
        // lengths, which are values themselves: no need to hash every name.
        o.names = hash_text(o.key, o.names) ^ (uint64_t(o.count) * kMul);
    }
}

void describe_fields(World& w, StateObject& o, const std::vector<uint32_t>& which) {
    const uint64_t names = o.names;
    std::vector<StateRaw> raw;
    std::string scratch;
    flatten(w, o, true, raw, scratch, &which);
    o.names = names;
}

void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    StateObject o;
    std::vector<StateRaw> raw;
    std::string scratch;
    Flattener f(o, true, raw, scratch);
    if (SharedState* s = w.shared_state()) s->fields(f);
    for (size_t i = 0; i < o.count; ++i) out.emplace_back(o.fields[i].name, o.fields[i].value);
}

namespace {
/// Sets plain fields (flags, numbers, text) from the text read_shared_state() gave.
class FieldSetter : public NullFieldVisitor {
public:
    explicit FieldSetter(const std::vector<std::pair<std::string, std::string>>& v) : values_(v) {}
    void visit(const char* n, bool& v, int) override {
        if (const std::string* s = find(n)) v = *s == "true";
    }
    void visit(const char* n, int& v, int) override {
        if (const std::string* s = find(n)) ok_ &= parse(*s, v);
    }
    void visit(const char* n, float& v, int) override {
        if (const std::string* s = find(n)) ok_ &= parse(*s, v);
    }
    void visit(const char* n, std::string& v, int) override {
        if (const std::string* s = find(n)) v = *s;
    }
    bool ok() const { return ok_; }

private:
    const std::string* find(const char* n) const {
        for (const auto& [k, v] : values_)
            if (k == n) return &v;
        return nullptr;
    }
    static bool parse(const std::string& s, float& out) { return parse_number(s, out); }
    static bool parse(const std::string& s, int& out) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
    const std::vector<std::pair<std::string, std::string>>& values_;
    bool ok_ = true;
};
}  // namespace

bool write_shared_state(World& w, const std::vector<std::pair<std::string, std::string>>& values) {
    SharedState* s = w.shared_state();
    if (!s) return values.empty();
    FieldSetter set(values);
    s->fields(set);
    return set.ok();
}

uint64_t hash_text(const std::string& s, uint64_t h) { return hash_bytes(s.data(), s.size(), h); }

uint64_t hash_state(const GameStateView& s) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < s.count; ++i) {
        const StateObject& o = s.objects[i];
        h = (h ^ o.names) * kMul;
        for (size_t j = 0; j < o.count; ++j) h = (h ^ o.hashes[j]) * kMul;
        h ^= h >> 31;
    }
    return h;
}

}  // namespace dg
