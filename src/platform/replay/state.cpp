#include "platform/replay/state.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/loop/world.h"
#include "platform/replay/replay_file.h"

namespace dg {

namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

void append_floats(std::string& s, std::initializer_list<float> fs) {
    bool first = true;
    for (float f : fs) {
        if (!first) s += ' ';
        first = false;
        append_float(s, f);
    }
}

/// Writes fields into one StateObject, reusing its strings.
class Flattener : public FieldVisitor {
public:
    explicit Flattener(StateObject& o) : o_(o) {}

    StateField& next(const char* n) {
        if (o_.count == o_.fields.size()) o_.fields.emplace_back();
        StateField& f = o_.fields[o_.count++];
        f.name = prefix_;
        if (n && *n) {
            if (!f.name.empty() && f.name.back() != '.') f.name += '.';
            f.name += n;
        } else if (!index_.empty()) {
            f.name += '[';
            f.name += std::to_string(index_.back()++);
            f.name += ']';
        }
        f.value.clear();
        return f;
    }
    void set_prefix(const std::string& p) { prefix_ = p; }
    void put(const char* n, const std::string& v) { next(n).value = v; }

    void visit(const char* n, bool& v, int) override { next(n).value = v ? "true" : "false"; }
    void visit(const char* n, int& v, int) override { next(n).value = std::to_string(v); }
    void visit(const char* n, float& v, int) override { append_float(next(n).value, v); }
    void visit(const char* n, std::string& v, int) override { next(n).value = v; }
    void visit(const char* n, char& v, int) override { next(n).value.assign(1, v); }
    void visit(const char* n, Vec2& v, int) override { append_floats(next(n).value, {v.x, v.y}); }
    void visit(const char* n, Vec3& v, int) override {
        append_floats(next(n).value, {v.x, v.y, v.z});
    }
    void visit(const char* n, Quat& v, int) override {
        append_floats(next(n).value, {v.x, v.y, v.z, v.w});
    }
    void visit(const char* n, Color& v, int) override {
        append_floats(next(n).value, {v.r, v.g, v.b, v.a});
    }
    void visit(const char* n, Rect& v, int) override {
        append_floats(next(n).value, {v.x, v.y, v.width, v.height});
    }
    void visit(const char* n, Mat4& v, int) override {
        std::string& s = next(n).value;
        for (auto& c : v.m)
            for (float f : c) {
                if (!s.empty()) s += ' ';
                append_float(s, f);
            }
    }
    void visit(const char* n, ObjectRef& v, int) override {
        SceneObject* o = v.get();
        next(n).value = o ? o->path() : "none";
    }
    void visit_component(const char* n, ComponentRefBase& v, bool (*)(Component*), const char*,
                         int) override {
        Component* c = v.get_base();
        std::string& s = next(n).value;
        if (!c) s = "none";
        else s = c->object().path() + ":" + c->type_name();
    }
    void visit(const char* n, TextureRef& v, int) override {
        next(n).value = v.tex ? v.tex->name : "none";
    }
    void visit(const char* n, SoundRef& v, int) override {
        next(n).value = v.clip ? v.clip->name : "none";
    }
    void visit(const char* n, SkinRef& v, int) override {
        next(n).value = v.skin ? v.skin->name : "none";
    }
    void visit(const char* n, TemplateRef& v, int) override { next(n).value = v ? v.name : "none"; }
    void visit(const char* n, ClipRef& v, int) override { next(n).value = v ? v.name : "none"; }

    bool begin_array(const char* n, size_t& count, int) override {
        StateField& f = next(n);
        f.value = std::to_string(count);  // the length itself is state too
        push(f.name);
        index_.push_back(0);
        return true;
    }
    void end_array() override {
        index_.pop_back();
        pop();
    }
    bool begin_struct(const char* n, int) override {
        std::string name = next(n).name;
        --o_.count;  // a struct has no value of its own
        push(name);
        index_.push_back(0);
        return true;
    }
    void end_struct() override { end_array(); }

private:
    void push(const std::string& name) {
        saved_.push_back(prefix_);
        prefix_ = name;
    }
    void pop() {
        prefix_ = saved_.back();
        saved_.pop_back();
    }
    StateObject& o_;
    std::string prefix_;
    std::vector<std::string> saved_;
    std::vector<size_t> index_;
};

StateObject& next_object(GameStateView& s, const std::string& key) {
    if (s.count == s.objects.size()) s.objects.emplace_back();
    StateObject& o = s.objects[s.count++];
    o.key = key;
    o.count = 0;
    o.names = 14695981039346656037ull;
    return o;
}

}  // namespace

void collect_state(World& w, GameStateView& out) {
    out.count = 0;
    std::unordered_map<std::string, int> seen;
    std::unordered_map<std::string, int> types;
    std::vector<uint32_t> slots;
    seen.reserve(out.objects.size() + 64);
    slots.reserve(out.objects.size() + 64);
    w.walk_scene([&](SceneObject& obj) {
        StateObject& o = next_object(out, obj.path());
        ++seen[o.key];
        slots.push_back(obj.id().index);
        Flattener f(o);
        const Transform& t = obj.transform();
        f.put("active", obj.active_self() ? "true" : "false");
        f.put("tag", obj.tag());
        Vec3 p = t.local_position(), sc = t.local_scale();
        Quat q = t.local_rotation();
        f.visit("position", p, 0);
        f.visit("rotation", q, 0);
        f.visit("scale", sc, 0);
        types.clear();
        for (auto& c : obj.components()) {
            o.names = hash_text(c->type_name(), o.names);
            std::string prefix = c->type_name();
            int k = ++types[prefix];
            if (k > 1) prefix += "#" + std::to_string(k);
            f.set_prefix(prefix);
            f.put("enabled", c->enabled() ? "true" : "false");
            c->fields(f);
        }
    });
    // Objects that share a path are told apart by their slot, which stays theirs for life
    // (an ordinal would shift whenever an earlier one of them goes).
    for (size_t i = 0; i < slots.size(); ++i) {
        StateObject& o = out.objects[i];
        if (seen[o.key] > 1) o.key += " #" + std::to_string(slots[i]);
    }

    {
        StateObject& o = next_object(out, "(clock)");
        Flattener f(o);
        World::ClockState c = w.clock_state();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", c.clock);
        f.put("game_clock", buf);
        std::snprintf(buf, sizeof buf, "%.17g", c.real_clock);
        f.put("real_time", buf);
        f.put("frame", std::to_string(c.frame));
        f.visit("time_scale", c.time_scale, 0);
        std::snprintf(buf, sizeof buf, "%.17g", c.fixed_accum);
        f.put("physics_remainder", buf);
    }
    {
        StateObject& o = next_object(out, "(random)");
        Flattener f(o);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llx",
                      static_cast<unsigned long long>(hash_text(w.random().state())));
        f.put("state", buf);
    }
    {
        StateObject& o = next_object(out, "(match state)");
        Flattener f(o);
        if (SharedState* s = w.shared_state()) s->fields(f);
    }
    {
        StateObject& o = next_object(out, "(prefs)");
        Flattener f(o);
        for (const auto& [k, v] : w.prefs().values()) {
            if (std::holds_alternative<int>(v)) f.put(k.c_str(), std::to_string(std::get<int>(v)));
            else f.put(k.c_str(), std::get<std::string>(v));
        }
    }
    for (size_t i = 0; i < out.count; ++i) {
        StateObject& o = out.objects[i];
        // The field names follow from the component types (hashed on the way) and the array
        // lengths, which are values themselves: no need to hash every name.
        o.names = hash_text(o.key, o.names) ^ (uint64_t(o.count) * kMul);
        for (size_t j = 0; j < o.count; ++j)
            o.fields[j].hash = uint32_t(hash_text(o.fields[j].value) >> 32);
    }
}

void read_shared_state(World& w, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    StateObject o;
    Flattener f(o);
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
    template <class T>
    static bool parse(const std::string& s, T& out) {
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

uint64_t hash_text(const std::string& s, uint64_t h) {
    const char* p = s.data();
    size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * kMul;
        h ^= h >> 29;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v ^ (uint64_t(s.size()) << 56)) * kMul;  // the length ends every text
    return h ^ (h >> 32);
}

uint64_t hash_state(const GameStateView& s) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < s.count; ++i) {
        const StateObject& o = s.objects[i];
        h = (h ^ o.names) * kMul;
        for (size_t j = 0; j < o.count; ++j) h = (h ^ o.fields[j].hash) * kMul;
        h ^= h >> 31;
    }
    return h;
}

}  // namespace dg
