#include "platform/replay/state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "platform/anim/anim.h"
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

/// Asks for the cache lines of [p, p + size) ahead of their use.
void prefetch_lines(const void* p, size_t size) {
    const char* c = static_cast<const char*>(p);
    for (size_t off = 0; off < size; off += 64) __builtin_prefetch(c + off);
}

uint32_t text_hash(std::string_view v) { return uint32_t(hash_bytes(v.data(), v.size(), kSeed) >> 32); }

/// A value's hash from its bits: `kind` tells the type, so that a slot that held another
/// type never matches.
uint32_t bits_hash(uint8_t kind, uint64_t a, uint64_t b = 0) {
    uint64_t h = (kSeed ^ kind) * kMul;
    h = (h ^ a) * kMul;
    h ^= h >> 29;
    h = (h ^ b) * kMul;
    h ^= h >> 32;
    return uint32_t(h >> 16);
}

uint64_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint64_t double_bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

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

/// Hash of the object's path, name by name (no text made).
uint64_t path_hash(const SceneObject& o) {
    uint64_t h = kSeed;
    if (SceneObject* p = o.transform().parent().get()) h = path_hash(*p) * kMul;
    return hash_bytes(o.name().data(), o.name().size(), h);
}

/// Hash of where a scene object sits: its name under its parent's number. Every object is
/// in the snapshot, so its place pins down its whole path without walking up to the top.
uint64_t place_hash(const SceneObject& o) {
    const Transform* pt = o.transform().parent_transform();
    const SceneObject* p = pt ? &pt->object() : nullptr;
    uint64_t h = (kSeed ^ (p ? uint64_t(p->serial()) + 1 : 0)) * kMul;
    return hash_bytes(o.name().data(), o.name().size(), h);
}

/// What a reference hashes as: a scene object by its number, a template by its path.
uint64_t ref_hash(const SceneObject& o) {
    return o.is_template() ? path_hash(o) : (kSeed ^ o.serial()) * kMul;
}

/// The clip definitions' guard (Content in state.h): where they live, how many there are,
/// and the component's count of its own changes to them. Nothing of the clips is read:
/// they are most of an Animation's memory, scattered over the heap.
uint64_t clips_guard(const Animation& a) {
    uint64_t h = (kSeed ^ reinterpret_cast<uintptr_t>(a.clips.data())) * kMul;
    h = (h ^ a.clips.size()) * kMul;
    h = (h ^ a.clips_version()) * kMul;
    return h ^ (h >> 29);
}

std::string_view name_or_none(const std::string* name) {
    return name ? std::string_view(*name) : std::string_view("none");
}

/// Writes the fields of one StateObject: the hash of every value, and with `kText` on the
/// names too, and the values of every field or (with `only`, ascending indices) of those
/// listed. Storage is reused. (Hashes only is what the recorder takes every frame: made a
/// type of its own so that none of the text's bookkeeping is left in it.)
template <bool kText>
class Flattener : public FieldVisitor {
public:
    Flattener(StateObject& o, std::string& scratch, const std::vector<uint32_t>* only = nullptr)
        : o_(o), scratch_(scratch), only_(only) {}

    void set_prefix(std::string_view p) { path_.assign(p); }
    /// Describing chosen fields: whether none of them lies before slot `end`.
    bool none_wanted_before(uint32_t end) const {
        return only_ && (cursor_ >= only_->size() || (*only_)[cursor_] >= end);
    }
    /// Hashes only: the next top-level "clips" array is an Animation's clip definitions
    /// with guard `guard`; `c` says at what slot and with what guard they were visited last.
    void expect_clips(StateObject::Content& c, uint64_t guard) {
        content_ = &c;
        content_guard_ = guard;
    }
    /// A value that is its own text.
    void put(const char* n, std::string_view v) {
        size_t j = next(n);
        o_.hashes[j] = text_hash(v);
        if (wanted()) o_.fields[j].value.assign(v);
    }
    /// An object's or a component's own flag, hashed as its text "true" or "false" (the
    /// two hashes made once: every object and component has one).
    void flag(const char* n, bool on) {
        static const uint32_t kHashes[2] = {text_hash("false"), text_hash("true")};
        size_t j = next(n);
        o_.hashes[j] = kHashes[on];
        if (wanted()) o_.fields[j].value.assign(on ? "true" : "false");
    }
    /// A value known by its bits; `format` writes its text.
    template <class Format>
    void bits(const char* n, uint8_t kind, uint64_t a, uint64_t b, Format format) {
        size_t j = next(n);
        o_.hashes[j] = bits_hash(kind, a, b);
        if (wanted()) format(o_.fields[j].value);
    }

    void visit(const char* n, bool& v, int) override {
        bits(n, 1, v, 0, [&](std::string& s) { s += v ? "true" : "false"; });
    }
    void visit(const char* n, int& v, int) override {
        bits(n, 2, uint64_t(int64_t(v)), 0, [&](std::string& s) { append_int(s, v); });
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
        size_t j = next(n);
        uint64_t h = kSeed;
        for (auto& c : v.m) h = hash_bytes(reinterpret_cast<const char*>(&c[0]), 4 * sizeof(float), h);
        o_.hashes[j] = bits_hash(9, h);
        if (!wanted()) return;
        std::string& s = o_.fields[j].value;
        for (auto& c : v.m)
            for (float f : c) {
                if (!s.empty()) s += ' ';
                append_float(s, f);
            }
    }
    void visit(const char* n, ObjectRef& v, int) override {
        size_t j = next(n);
        SceneObject* o = v.get();
        o_.hashes[j] = o ? bits_hash(10, ref_hash(*o)) : text_hash("none");
        if (!wanted()) return;
        if (o) append_path(o_.fields[j].value, *o);
        else o_.fields[j].value = "none";
    }
    void visit_component(const char* n, ComponentRefBase& v, bool (*)(Component*), const char*,
                         int) override {
        size_t j = next(n);
        Component* c = v.get_base();
        if (!c) {
            o_.hashes[j] = text_hash("none");
            if (wanted()) o_.fields[j].value = "none";
            return;
        }
        std::string_view type = c->type_name();
        o_.hashes[j] = bits_hash(11, ref_hash(c->object()), hash_bytes(type.data(), type.size(), kSeed));
        if (!wanted()) return;
        std::string& s = o_.fields[j].value;
        append_path(s, c->object());
        s += ':';
        s += type;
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
        if constexpr (kText) {
            if (skip_array(n)) return false;
            marks_.push_back(path_.size());
            extend(path_, n);
            j = open(n, true);
            index_.push_back(0);
        } else {
            j = open(n, false);
        }
        // the length itself is state too
        o_.hashes[j] = bits_hash(3, uint64_t(count));
        if constexpr (!kText) {
            if (content_ && depth_ == 0 && std::strcmp(n, "clips") == 0) {
                StateObject::Content& c = *content_;
                content_ = nullptr;
                if (c.slot == j && c.guard == content_guard_ && j < o_.ends.size() && o_.ends[j] > j &&
                    o_.ends[j] <= o_.hashes.size()) {
                    o_.count = o_.ends[j];  // the slots hold this very content's hashes
                    return false;
                }
                c.slot = uint32_t(j);
                c.guard = content_guard_;
            }
        }
        if (wanted()) append_int(o_.fields[j].value, count);
        // Where the array's fields end, so that describing can pass over it (skip_array).
        if (j >= o_.ends.size()) o_.ends.resize(j + 1);
        o_.ends[j] = 0;
        if (depth_ < kDepth) arrays_[depth_] = uint32_t(j);
        ++depth_;
        return true;
    }
    void end_array() override {
        if (--depth_ < kDepth) o_.ends[arrays_[depth_]] = uint32_t(o_.count);
        end_struct();
    }
    bool begin_struct(const char* n, int) override {
        // a struct has no value of its own, only a part in its members' names
        if constexpr (kText) {
            marks_.push_back(path_.size());
            extend(path_, n);
            index_.push_back(0);
        }
        return true;
    }
    void end_struct() override {
        if constexpr (!kText) return;
        index_.pop_back();
        path_.resize(marks_.back());
        marks_.pop_back();
    }

private:
    /// Describing chosen fields (`only`): an array that holds none of them is passed over
    /// whole, its fields' slots kept as the snapshot took them this frame (the soldiers'
    /// animation clips are most of their fields and never what changed).
    bool skip_array(const char* n) {
        size_t j = o_.count;
        if (!only_ || j >= o_.ends.size() || o_.ends[j] <= j) return false;
        if (cursor_ < only_->size() && (*only_)[cursor_] < o_.ends[j]) return false;
        if (!(n && *n) && !index_.empty()) ++index_.back();  // its index is spent
        o_.count = o_.ends[j];
        return true;
    }

    size_t next(const char* n) { return open(n, false); }
    /// Makes the slot of the next field; `is_path`: its name is the path as it stands.
    size_t open(const char* n, bool is_path) {
        size_t j = o_.count++;
        if (j == o_.hashes.size()) o_.hashes.push_back(0);
        want_ = false;
        if constexpr (!kText) return j;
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
    void floats(const char* n, std::initializer_list<float> fs) {
        uint64_t w[2] = {0, 0};
        size_t i = 0;
        for (float f : fs) w[i / 2] |= float_bits(f) << (32 * (i % 2)), ++i;
        bits(n, uint8_t(4 + fs.size()), w[0], w[1], [&](std::string& s) { append_floats(s, fs); });
    }
    /// Whether the field just opened gets its name and value written.
    bool wanted() const { return kText && want_; }

    StateObject& o_;
    std::string& scratch_;
    const std::vector<uint32_t>* only_;
    StateObject::Content* content_ = nullptr;
    uint64_t content_guard_ = 0;
    size_t cursor_ = 0;
    bool want_ = false;
    static constexpr int kDepth = 16;
    uint32_t arrays_[kDepth];  ///< slots of the arrays open now (the innermost kDepth)
    int depth_ = 0;
    std::string path_;
    std::vector<size_t> marks_, index_;
};

/// Learns a component type's PlainLayout from one walk of an instance's field list: where
/// each value it visits lies in the component's bytes (see "Quick look" in state.h).
class LayoutLearner final : public FieldVisitor {
public:
    LayoutLearner(const Component& c, PlainLayout& out)
        : base_(reinterpret_cast<const char*>(&c)), size_(c.type_size()), out_(out) {
        out_ = {};
        out_.plain = size_ > 0;
    }

    void visit(const char*, bool& v, int) override { bytes(v); }
    void visit(const char*, int& v, int) override { bytes(v); }
    void visit(const char*, float& v, int) override { bytes(v); }
    void visit(const char*, char& v, int) override { bytes(v); }
    void visit(const char*, Vec2& v, int) override { bytes(v); }
    void visit(const char*, Vec3& v, int) override { bytes(v); }
    void visit(const char*, Quat& v, int) override { bytes(v); }
    void visit(const char*, Color& v, int) override { bytes(v); }
    void visit(const char*, Rect& v, int) override { bytes(v); }
    void visit(const char*, Mat4& v, int) override { bytes(v); }
    void visit(const char*, std::string& v, int) override { place(v, out_.texts); }
    void visit(const char*, TextureRef& v, int) override { named<&TextureRef::tex>(v); }
    void visit(const char*, SoundRef& v, int) override { named<&SoundRef::clip>(v); }
    // What they name is looked up on the way (a reference's object may be gone, a clip
    // is found by name): never plain.
    void visit(const char*, ObjectRef&, int) override { out_.plain = false; }
    void visit_component(const char*, ComponentRefBase&, bool (*)(Component*), const char*,
                         int) override {
        out_.plain = false;
    }
    void visit(const char*, SkinRef&, int) override { out_.plain = false; }
    void visit(const char*, TemplateRef&, int) override { out_.plain = false; }
    void visit(const char*, ClipRef&, int) override { out_.plain = false; }
    // An array's length is a value made on the way, its elements live elsewhere.
    bool begin_array(const char*, size_t&, int) override { return out_.plain = false; }
    void end_array() override {}
    bool begin_struct(const char*, int) override { return true; }
    void end_struct() override {}

private:
    /// Where `v` lies in the component; false (and not plain) when it lies outside.
    template <class T>
    bool offset_of(const T& v, uint32_t& at) {
        const char* p = reinterpret_cast<const char*>(&v);
        if (p < base_ || p + sizeof(T) > base_ + size_) return out_.plain = false;
        at = uint32_t(p - base_);
        return true;
    }
    template <class T>
    void bytes(const T& v) {
        uint32_t at;
        if (!offset_of(v, at)) return;
        // Neighbours are one run, with the padding between them (bytes no value is made
        // from: a change there only costs a visit).
        if (!out_.runs.empty()) {
            PlainLayout::Run& r = out_.runs.back();
            if (at >= r.offset + r.size && at - (r.offset + r.size) < 8) {
                r.size = at + uint32_t(sizeof(T)) - r.offset;
                return;
            }
        }
        out_.runs.push_back({at, uint32_t(sizeof(T))});
    }
    template <class T>
    void place(const T& v, std::vector<uint32_t>& list) {
        uint32_t at;
        if (offset_of(v, at)) list.push_back(at);
    }
    /// A member that points at a resource, known by its name.
    template <auto kPointer, class Ref>
    void named(const Ref& v) {
        uint32_t at;
        if (!offset_of(v, at)) return;
        out_.named.push_back({at, [](const void* m) -> const std::string* {
                                  const auto* r = static_cast<const Ref*>(m)->*kPointer;
                                  return r ? &r->name : nullptr;
                              }});
    }

    const char* base_;
    size_t size_;
    PlainLayout& out_;
};

/// The quick look's hash of an object whose components all have plain layouts (those in
/// `o`): everything its field hashes are made from, read straight from memory.
uint64_t quick_hash(const SceneObject& obj, const StateObject& o) {
    const Transform& t = obj.transform();
    const Vec3 p = t.local_position(), sc = t.local_scale();
    const Quat q = t.local_rotation();
    const float head[] = {p.x,  p.y,  p.z,  sc.x, sc.y, sc.z,
                          q.x,  q.y,  q.z,  q.w,  obj.active_self() ? 1.0f : 0.0f};
    uint64_t h = hash_bytes(reinterpret_cast<const char*>(head), sizeof head, kSeed ^ o.path);
    h = hash_bytes(obj.tag().data(), obj.tag().size(), h);
    const auto& comps = obj.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        const Component& c = *comps[i];
        const PlainLayout& l = *o.quick_part[i].layout;
        const char* base = reinterpret_cast<const char*>(&c);
        h = (h ^ (c.enabled() ? 0x5bd1e995u : 0x1b873593u)) * kMul;
        for (const PlainLayout::Run& r : l.runs) h = hash_bytes(base + r.offset, r.size, h);
        for (uint32_t at : l.texts) {
            const std::string& v = *reinterpret_cast<const std::string*>(base + at);
            h = hash_bytes(v.data(), v.size(), h);
        }
        for (const PlainLayout::Named& r : l.named) {
            const std::string* name = r.name(base + r.offset);
            h = name ? hash_bytes(name->data(), name->size(), h)
                     : (h ^ 0x2545f4914f6cdd1dull) * kMul;  // none
        }
    }
    return h;
}

constexpr const char* kPseudoKeys[] = {"(clock)", "(random)", "(match state)", "(prefs)"};

/// Fills the fields of a scene object's StateObject (and the component part of its shape).
template <bool text>
void flatten_object(SceneObject& obj, StateObject& o, std::string& scratch,
                    const std::vector<uint32_t>* only = nullptr) {
    o.count = 0;
    Flattener<text> f(o, scratch, only);
    const Transform& t = obj.transform();
    f.flag("active", obj.active_self());
    f.put("tag", obj.tag());
    Vec3 p = t.local_position(), sc = t.local_scale();
    Quat q = t.local_rotation();
    f.visit("position", p, 0);
    f.visit("rotation", q, 0);
    f.visit("scale", sc, 0);
    uint64_t names = o.path * kMul ^ obj.serial();
    const auto& comps = obj.components();
    size_t animations = 0;
    // Describing: the component bounds this frame's take found (the same fields in the
    // same order) let the components that hold none of the chosen fields be passed over.
    const size_t known = only && o.parts == std::min(comps.size(), size_t(StateObject::kParts))
                             ? o.parts
                             : 0;
    for (size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        std::string_view type = c.type_name();
        names = hash_bytes(type.data(), type.size(), names);
        if constexpr (text) {
            if (i < known && o.part_end[i] >= o.count && f.none_wanted_before(o.part_end[i])) {
                o.count = o.part_end[i];
                continue;
            }
            // A second component of a type is "Type#2", a third "Type#3"...
            int k = 1;
            for (size_t j = 0; j < i; ++j) k += type == comps[j]->type_name();
            scratch.assign(type);
            if (k > 1) {
                scratch += '#';
                append_int(scratch, k);
            }
            f.set_prefix(scratch);
        }
        f.flag("enabled", c.enabled());
        if constexpr (!text) {
            if (type == Animation::kTypeName) {
                if (animations == o.content.size()) o.content.emplace_back();
                f.expect_clips(o.content[animations++], clips_guard(static_cast<Animation&>(c)));
            }
        }
        c.fields(f);
        if constexpr (!text) {
            if (i < size_t(StateObject::kParts)) o.part_end[i] = uint32_t(o.count);
        }
    }
    if constexpr (!text) o.parts = uint8_t(std::min(comps.size(), size_t(StateObject::kParts)));
    // The field names follow from the component types and the array lengths, which are
    // values themselves: no need to hash every name.
    o.names = names ^ (uint64_t(o.count) * kMul);
}

template <bool text>
void flatten_pseudo(World& w, int p, StateObject& o, std::string& scratch,
                    const std::vector<uint32_t>* only = nullptr) {
    o.count = 0;
    Flattener<text> f(o, scratch, only);
    auto precise = [](double d) {
        return [d](std::string& s) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            s += buf;
        };
    };
    if (p == 0) {
        World::ClockState c = w.clock_state();
        f.bits("game_clock", 12, double_bits(c.clock), 0, precise(c.clock));
        f.bits("real_time", 12, double_bits(c.real_clock), 0, precise(c.real_clock));
        f.bits("frame", 13, c.frame, 0, [&](std::string& s) { append_int(s, c.frame); });
        f.visit("time_scale", c.time_scale, 0);
        f.bits("physics_remainder", 12, double_bits(c.fixed_accum), 0, precise(c.fixed_accum));
    } else if (p == 1) {
        uint64_t h = w.random().state_hash();
        f.bits("state", 14, h, 0, [&](std::string& s) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
            s += buf;
        });
    } else if (p == 2) {
        if (SharedState* s = w.shared_state()) s->fields(f);
    } else {
        for (const auto& [k, v] : w.prefs().values()) {
            if (std::holds_alternative<int>(v)) {
                int i = std::get<int>(v);
                f.visit(k.c_str(), i, 0);
            } else {
                f.put(k.c_str(), std::get<std::string>(v));
            }
        }
    }
    o.path = hash_bytes(kPseudoKeys[p], std::strlen(kPseudoKeys[p]), kSeed);
    o.names = o.path ^ (uint64_t(o.count) * kMul);
}

void make_key(StateObject& o, const SceneObject& obj) {
    o.key.clear();
    append_path(o.key, obj);
    o.key += " #";
    append_int(o.key, o.serial);
}

/// Shape and fields into one hash: four fields at a time in four chains that do not wait
/// on each other, then the chains into one.
void seal(StateObject& o) {
    uint64_t h[4] = {o.names, o.names ^ 1, o.names ^ 2, o.names ^ 3};
    const uint32_t* v = o.hashes.data();
    size_t j = 0;
    for (; j + 4 <= o.count; j += 4)
        for (int k = 0; k < 4; ++k) h[k] = (h[k] ^ v[j + k]) * kMul;
    for (; j < o.count; ++j) h[0] = (h[0] ^ v[j]) * kMul;
    uint64_t x = h[0];
    for (int k = 1; k < 4; ++k) x = (x ^ (h[k] >> 7) ^ h[k]) * kMul;
    o.hash = x ^ (x >> 31);
}

/// Whether `obj` has the components of its quick look's types, in order.
bool same_types(const SceneObject& obj, const StateObject& o) {
    const auto& comps = obj.components();
    if (comps.size() != o.quick_parts) return false;
    if (comps.size() > StateObject::kQuickParts) return true;  // never quick
    for (size_t i = 0; i < comps.size(); ++i)
        if (&typeid(*comps[i]) != o.quick_part[i].type) return false;
    return true;
}

}  // namespace

void StateSnapshot::take(World& w, uint32_t s) {
    if (detail_ == StateDetail::Hashes && !keep_previous_) return take_hashes(w, s);
    if (keep_previous_) {
        std::swap(slices_[s], previous_[s]);
        previous_used_[s] = used_[s];
    }
    std::vector<StateObject>& objects = slices_[s];
    const Scene& scene = w.scene();
    const bool text = detail_ == StateDetail::Text;
    size_t k = 0;
    uint64_t h = kSeed ^ s;
    for (uint32_t n = s; n < scene.serial_count(); n += kStateSlices) {
        SceneObject* obj = scene.object_by_serial(n);
        if (!obj) continue;
        if (k == objects.size()) objects.emplace_back();
        StateObject& o = objects[k++];
        o.serial = n;
        o.id = obj->id();
        o.path = place_hash(*obj);
        if (text) flatten_object<true>(*obj, o, scratch_);
        else flatten_object<false>(*obj, o, scratch_);
        if (text) make_key(o, *obj);
        seal(o);
        h = (h ^ o.hash) * kMul;
        h ^= h >> 29;
    }
    used_[s] = k;
    slice_hash_[s] = h;
}

void StateSnapshot::take_hashes(World& w, uint32_t s) {
    // The slice's objects are scattered in memory and mostly cold (the frame did not touch
    // them), so their memory is asked for ahead of the walk: the objects first, then a step
    // ahead their parents and component lists, and the components themselves. The misses
    // then overlap instead of coming one after the other.
    const Scene& scene = w.scene();
    objs_.clear();
    for (uint32_t n = s; n < scene.serial_count(); n += kStateSlices) {
        SceneObject* obj = scene.object_by_serial(n);
        if (!obj) continue;
        objs_.push_back(obj);
        prefetch_lines(obj, sizeof(SceneObject));
    }
    // Each object keeps its slots from the last take of the slice (by number and id), so
    // that content kept there need not be visited again. Both lists are in number order
    // and objects mostly only go, so the slice is compacted in place: entry k is written
    // from entry i >= k of the last take.
    std::vector<StateObject>& objects = slices_[s];
    size_t i = 0, used = used_[s];
    bool all_kept = used == objs_.size();
    uint64_t h = kSeed ^ s;
    for (size_t k = 0; k < objs_.size(); ++k) {
        if (k + 2 < objs_.size()) {
            const SceneObject& ahead = *objs_[k + 2];
            __builtin_prefetch(ahead.components().data());
            if (const Transform* p = ahead.transform().parent_transform())
                prefetch_lines(&p->object(), 128);
        }
        if (k + 1 < objs_.size())
            for (const auto& c : objs_[k + 1]->components()) prefetch_lines(c.get(), 256);
        // The entries the next objects will most likely be written into (and their hashes).
        if (i + 2 < used) prefetch_lines(&objects[i + 2], sizeof(StateObject));
        if (i + 1 < used) __builtin_prefetch(objects[i + 1].hashes.data());
        SceneObject* obj = objs_[k];
        const uint32_t n = obj->serial();
        while (i < used && objects[i].serial < n) ++i;
        const bool kept = i < used && objects[i].serial == n && objects[i].id == obj->id();
        if (i < used && objects[i].serial == n) {
            // This number's entry: the object's own, or one gone under a reused number.
            if (i != k) std::swap(objects[k], objects[i]);
            ++i;
        } else if (k == i && i < used) {
            // A new number before entries still to be read (after a scene load).
            objects.emplace(objects.begin() + std::ptrdiff_t(k));
            ++i;
            ++used;
        } else if (k == objects.size()) {
            objects.emplace_back();
        }
        if (!kept) {
            objects[k].content.clear();
            objects[k].quick_parts = StateObject::kNotLearned;
        }
        all_kept &= kept;
        StateObject& o = objects[k];
        const uint64_t was_path = o.path, was_names = o.names, was_hash = o.hash;
        o.serial = n;
        o.id = obj->id();
        o.path = place_hash(*obj);
        // The quick look: the same plain components as at the last take, and the same
        // memory behind them, leave its fields as they were.
        const bool known = kept && same_types(*obj, o);
        if (!known) o.quick_ok = learn_quick(*obj, o);
        const uint64_t q = o.quick_ok ? quick_hash(*obj, o) : 0;
        if (o.quick_ok && known && o.path == was_path && q == o.quick) {
            o.unchanged = true;
            h = (h ^ o.hash) * kMul;
            h ^= h >> 29;
            continue;
        }
        o.quick = q;
        flatten_object<false>(*obj, o, scratch_);
        seal(o);
        o.unchanged = kept && o.path == was_path && o.names == was_names && o.hash == was_hash;
        h = (h ^ o.hash) * kMul;
        h ^= h >> 29;
    }
    used_[s] = objs_.size();
    kept_[s] = all_kept;
    slice_hash_[s] = h;
}

const PlainLayout& StateSnapshot::layout_of(const Component& c) {
    std::unique_ptr<PlainLayout>& l = layouts_[std::type_index(typeid(c))];
    if (!l) {
        l = std::make_unique<PlainLayout>();
        LayoutLearner learn(c, *l);
        // Reading a field list changes nothing (an enum's visit writes back its own value).
        const_cast<Component&>(c).fields(learn);
    }
    return *l;
}

bool StateSnapshot::learn_quick(const SceneObject& obj, StateObject& o) {
    const auto& comps = obj.components();
    o.quick_parts = uint32_t(comps.size());
    if (comps.size() > StateObject::kQuickParts) return false;
    bool plain = true;
    for (size_t i = 0; i < comps.size(); ++i) {
        const PlainLayout& l = layout_of(*comps[i]);
        plain &= l.plain;
        o.quick_part[i] = {&typeid(*comps[i]), &l};
    }
    return plain;
}

void StateSnapshot::take_all(World& w) {
    for (uint32_t s = 0; s < kStateSlices; ++s) take(w, s);
}

uint64_t StateSnapshot::check(World& w) {
    uint64_t h = kSeed;
    for (uint64_t s : slice_hash_) h = (h ^ s) * kMul;
    const bool text = detail_ == StateDetail::Text;
    for (int p = 0; p < kPseudo; ++p) {
        if (keep_previous_) std::swap(pseudo_[p], previous_pseudo_[p]);
        StateObject& o = pseudo_[p];
        o.key = kPseudoKeys[p];
        if (text) flatten_pseudo<true>(w, p, o, scratch_);
        else flatten_pseudo<false>(w, p, o, scratch_);
        seal(o);
        h = (h ^ o.hash) * kMul;
        h ^= h >> 31;
    }
    return h;
}

void StateSnapshot::describe(World& w, StateObject& o, const std::vector<uint32_t>& which, bool key) {
    SceneObject* obj = w.object_at(o.id);
    if (!obj) return;
    if (key) make_key(o, *obj);
    if (!which.empty()) flatten_object<true>(*obj, o, scratch_, &which);
}

void StateSnapshot::describe_pseudo(World& w, int p, const std::vector<uint32_t>& which) {
    flatten_pseudo<true>(w, p, pseudo_[p], scratch_, &which);
}

void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    StateObject o;
    std::string scratch;
    Flattener<true> f(o, scratch);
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

}  // namespace dg
