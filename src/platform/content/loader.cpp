#include "platform/content/loader.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/content/expand.h"
#include "platform/content/text_file.h"
#include "platform/loop/world.h"

namespace dg {

using nlohmann::json;
namespace fs = std::filesystem;

bool read_text_file(const std::string& path, std::string& out, std::string& error) {
    return read_regular_file(path, out, error);
}

namespace {

bool parse_json(const std::string& text, const std::string& label, json& out,
                std::string& error) {
    return parse_json_text(text, label, out, error);
}

const char* kind_of(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "something else";
    }
}

bool read_floats(const json& j, size_t min_n, size_t max_n, float* out) {
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        if (!std::isfinite(d)) return false;
        out[i] = float(d);
    }
    return true;
}

/// What a scene load and the templates it pulls in share: the limits count across them.
struct LoadSession {
    int template_depth = 0;   ///< templates being loaded from inside other templates
    size_t objects = 0;       ///< objects created so far, template prototypes and copies included
    std::string limit_error;  ///< the line of the limit that was passed; handed up unchanged
    void begin() {
        if (template_depth > 0) return;  // part of a load already under way
        objects = 0;
        limit_error.clear();
    }
};

/// Height and size of the subtree under `root`, walked without recursion.
void subtree_stats(ObjectRef root, size_t& count, int& height) {
    count = 0;
    height = 0;
    std::vector<std::pair<ObjectRef, int>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [o, d] = stack.back();
        stack.pop_back();
        if (!o) continue;
        ++count;
        height = std::max(height, d);
        for (const ObjectRef& c : o->transform().children()) stack.push_back({c, d + 1});
    }
}

/// Everything one load needs: the file label for messages and, for templates, the root.
struct LoadContext {
    World& world;
    LoadSession& session;
    std::string label;
    std::vector<ObjectRef> tops;  ///< top-level objects of this file
    ObjectRef template_root;      ///< set when loading a template
    std::string error;
    bool failed() const { return !error.empty(); }
    /// The error of a template that failed to load: a passed limit unchanged, anything else
    /// as the reason in parentheses.
    std::string template_failure(const std::string& name) const {
        if (!session.limit_error.empty()) return session.limit_error;
        const std::string& why = world.last_template_error();
        return "unknown template \"" + name + "\"" + (why.empty() ? "" : " (" + why + ")");
    }
};

struct PendingComponent {
    Component* component;
    const json* entry;
    std::string object_path;
};

/// Resolves "A/B/C" among the file's top-level objects (or the scene), refusing paths
/// that are ambiguous because two siblings share a name.
ObjectRef resolve_path(LoadContext& ctx, const std::string& path, bool& ambiguous,
                       bool& outside) {
    ambiguous = false;
    outside = false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::vector<ObjectRef> level;
    if (ctx.template_root) {
        if (parts[0] != ctx.template_root->name()) {
            outside = true;
            return {};
        }
        level = {ctx.template_root};
    } else {
        level = ctx.world.roots();
    }
    ObjectRef cur;
    for (size_t i = 0; i < parts.size(); ++i) {
        ObjectRef found;
        int n = 0;
        for (auto& o : level)
            if (o && o->name() == parts[i]) {
                if (!found) found = o;
                ++n;
            }
        if (n > 1) {
            ambiguous = true;
            return {};
        }
        if (!found) return {};
        cur = found;
        level = cur->transform().children();
    }
    return cur;
}

class LoadVisitor : public FieldVisitor {
public:
    LoadVisitor(LoadContext& ctx, Component& c, const json& entry, std::string path)
        : ctx_(ctx), comp_(c), path_(std::move(path)) {
        frames_.push_back({&entry, false, 0, {}});
        frames_.back().consumed.insert("type");
        frames_.back().consumed.insert("enabled");
    }

    /// After visiting: every key of the entry must have been a known field.
    void check_unknown() {
        if (ctx_.failed()) return;
        const json& e = *frames_.front().value;
        for (auto it = e.begin(); it != e.end(); ++it)
            if (!frames_.front().consumed.count(it.key())) {
                fail(it.key(), "unknown field");
                return;
            }
    }

    void visit(const char* n, bool& v, int f) override {
        if (const json* j = take(n, f)) {
            if (!j->is_boolean()) return wrong(n, "a boolean", *j);
            v = j->get<bool>();
        }
    }
    void visit(const char* n, int& v, int f) override {
        if (const json* j = take(n, f)) {
            if (!j->is_number()) return wrong(n, "an integer", *j);
            double d = j->get<double>();
            if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
                return wrong(n, "an integer", *j);
            v = int(d);
        }
    }
    void visit(const char* n, float& v, int f) override {
        if (const json* j = take(n, f)) {
            if (!j->is_number()) return wrong(n, "a number", *j);
            v = float(j->get<double>());
        }
    }
    void visit(const char* n, std::string& v, int f) override {
        if (const json* j = take(n, f)) {
            if (!j->is_string()) return wrong(n, "a string", *j);
            v = j->get<std::string>();
        }
    }
    void visit(const char* n, char& v, int f) override {
        if (const json* j = take(n, f)) {
            if (!j->is_string() || j->get<std::string>().size() != 1)
                return wrong(n, "a one-character string", *j);
            v = j->get<std::string>()[0];
        }
    }
    void visit(const char* n, Vec2& v, int f) override {
        if (const json* j = take(n, f)) {
            float a[2];
            if (!read_floats(*j, 2, 2, a)) return wrong(n, "[x, y]", *j);
            v = {a[0], a[1]};
        }
    }
    void visit(const char* n, Vec3& v, int f) override {
        if (const json* j = take(n, f)) {
            float a[3];
            if (!read_floats(*j, 3, 3, a)) return wrong(n, "[x, y, z]", *j);
            v = {a[0], a[1], a[2]};
        }
    }
    void visit(const char* n, Quat& v, int f) override {
        if (const json* j = take(n, f)) {
            float a[4];
            if (read_floats(*j, 3, 3, a)) v = Quat::euler(a[0], a[1], a[2]);
            else if (read_floats(*j, 4, 4, a)) v = Quat{a[0], a[1], a[2], a[3]}.normalized();
            else wrong(n, "Euler angles [x, y, z] or a quaternion [x, y, z, w]", *j);
        }
    }
    void visit(const char* n, Color& v, int f) override {
        if (const json* j = take(n, f)) {
            float a[4] = {1, 1, 1, 1};
            if (!read_floats(*j, 3, 4, a)) return wrong(n, "[r, g, b(, a)]", *j);
            v = {a[0], a[1], a[2], a[3]};
        }
    }
    void visit(const char* n, Rect& v, int f) override {
        if (const json* j = take(n, f)) {
            float a[4];
            if (!read_floats(*j, 4, 4, a)) return wrong(n, "[x, y, width, height]", *j);
            v = {a[0], a[1], a[2], a[3]};
        }
    }
    void visit(const char* n, Mat4&, int f) override {
        if (const json* j = take(n, f)) wrong(n, "nothing (matrices are not set by content)", *j);
    }
    void visit(const char* n, ObjectRef& v, int f) override {
        const json* j = take(n, f);
        if (!j) return;
        if (j->is_null()) {
            v = {};
            return;
        }
        if (!j->is_object() || !j->contains("ref") || !(*j)["ref"].is_string())
            return wrong(n, "{\"ref\": \"Path/To/Object\"}", *j);
        v = resolve(n, (*j)["ref"].get<std::string>(), "");
    }
    void visit_component(const char* n, ComponentRefBase& v, bool (*accepts)(Component*),
                         const char* type, int f) override {
        const json* j = take(n, f);
        if (!j) return;
        if (j->is_null()) {
            v.reset_to(nullptr, {});
            return;
        }
        if (!j->is_object() || !j->contains("ref") || !(*j)["ref"].is_string())
            return wrong(n, "{\"ref\": \"Path/To/Object\"}", *j);
        std::string want;
        if (j->contains("component")) {
            if (!(*j)["component"].is_string())
                return wrong(n, "a component type name under \"component\"", *j);
            want = (*j)["component"].get<std::string>();
        }
        ObjectRef o = resolve(n, (*j)["ref"].get<std::string>(), want.empty() ? type : want);
        if (!o) return;  // outside reference recorded, or an error set
        for (auto& c : o->components()) {
            if ((want.empty() || want == c->type_name()) && accepts(c.get())) {
                v.reset_to(&ctx_.world.scene(), c->id());
                return;
            }
        }
        fail(n, "object " + o->path() + " has no component " + (want.empty() ? type : want));
    }
    void visit(const char* n, TextureRef& v, int f) override {
        if (const json* j = take(n, f)) {
            std::string name;
            if (!asset_name(*j, "texture", name)) return wrong(n, "{\"texture\": \"name\"}", *j);
            v.tex = ctx_.world.resources().texture(name);
            if (!v.tex) fail(n, "unknown texture \"" + name + "\"");
        }
    }
    void visit(const char* n, SoundRef& v, int f) override {
        if (const json* j = take(n, f)) {
            std::string name;
            if (!asset_name(*j, "sound", name)) return wrong(n, "{\"sound\": \"name\"}", *j);
            v.clip = ctx_.world.resources().sound(name);
            if (!v.clip) fail(n, "unknown sound \"" + name + "\"");
        }
    }
    void visit(const char* n, SkinRef& v, int f) override {
        if (const json* j = take(n, f)) {
            std::string name;
            if (!asset_name(*j, "skin", name)) return wrong(n, "{\"skin\": \"name\"}", *j);
            v.skin = ctx_.world.resources().skin(name);
            if (!v.skin) fail(n, "unknown GUI skin \"" + name + "\"");
        }
    }
    void visit(const char* n, TemplateRef& v, int f) override {
        if (const json* j = take(n, f)) {
            std::string name;
            if (!asset_name(*j, "template", name)) return wrong(n, "{\"template\": \"Name\"}", *j);
            v = ctx_.world.template_ref(name);
            if (!v) {
                if (!ctx_.session.limit_error.empty()) ctx_.error = ctx_.session.limit_error;
                else fail(n, ctx_.template_failure(name));
            }
        }
    }
    void visit(const char* n, ClipRef& v, int f) override {
        if (const json* j = take(n, f)) {
            if (j->is_string()) v.name = j->get<std::string>();
            else if (!asset_name(*j, "clip", v.name)) wrong(n, "{\"clip\": \"name\"}", *j);
        }
    }
    bool begin_array(const char* n, size_t& count, int f) override {
        const json* j = take(n, f);
        if (!j) return false;
        if (!j->is_array()) {
            wrong(n, "an array", *j);
            return false;
        }
        count = j->size();
        names_.push_back(field_name(n));
        frames_.push_back({j, true, 0, {}});
        return true;
    }
    void end_array() override {
        frames_.pop_back();
        names_.pop_back();
    }
    bool begin_struct(const char* n, int f) override {
        const json* j = take(n, f);
        if (!j) return false;
        if (!j->is_object()) {
            wrong(n, "an object", *j);
            return false;
        }
        names_.push_back(field_name(n));
        frames_.push_back({j, false, 0, {}});
        return true;
    }
    void end_struct() override {
        // Unknown members of a nested record are errors too.
        Frame& fr = frames_.back();
        if (!ctx_.failed())
            for (auto it = fr.value->begin(); it != fr.value->end(); ++it)
                if (!fr.consumed.count(it.key())) {
                    fail(it.key(), "unknown field");
                    break;
                }
        frames_.pop_back();
        names_.pop_back();
    }

private:
    struct Frame {
        const json* value;
        bool is_array;
        size_t next;
        std::set<std::string> consumed;
    };

    /// The full name of field `n` in the current frame ("many[1]", "style.font_size").
    std::string field_name(const std::string& n) const {
        if (names_.empty()) return n;
        const Frame& top = frames_.back();
        if (top.is_array) return names_.back() + "[" + std::to_string(top.next - 1) + "]";
        return names_.back() + "." + n;
    }

    /// The JSON value for this field, or nullptr when content does not set it.
    const json* take(const char* n, int flags) {
        if (ctx_.failed()) return nullptr;
        Frame& fr = frames_.back();
        if (fr.is_array) {
            if (fr.next >= fr.value->size()) return nullptr;
            return &(*fr.value)[fr.next++];
        }
        auto it = fr.value->find(n);
        if (it == fr.value->end()) return nullptr;
        fr.consumed.insert(n);
        if (frames_.size() == 1 && (flags & (kPrivate | kStatic))) {
            fail(n, (flags & kStatic) ? "is a static value and cannot be set by content"
                                      : "is private and cannot be set by content");
            return nullptr;
        }
        return &*it;
    }

    static bool asset_name(const json& j, const char* key, std::string& out) {
        if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return false;
        out = j[key].get<std::string>();
        return true;
    }

    ObjectRef resolve(const char* n, const std::string& path, const std::string& comp_type) {
        bool ambiguous = false, outside = false;
        ObjectRef o = resolve_path(ctx_, path, ambiguous, outside);
        if (outside) {
            if (frames_.size() != 1) {
                fail(n, "references outside a template are only allowed in top-level fields");
                return {};
            }
            ctx_.world.add_outside_ref(ctx_.template_root.id(),
                                       {comp_.id(), n, path, comp_type});
            return {};
        }
        if (ambiguous) fail(n, "reference \"" + path + "\" is ambiguous: duplicate sibling names");
        else if (!o) fail(n, "missing reference \"" + path + "\"");
        return o;
    }

    void wrong(const char* n, const char* expected, const json& got) {
        fail(n, std::string("expected ") + expected + ", got " + kind_of(got));
    }
    void fail(const std::string& n, const std::string& what) {
        if (ctx_.failed()) return;
        std::string field = field_name(n);
        ctx_.error = ctx_.label + ": object " + path_ + ", component " + comp_.type_name() +
                     ", field " + field + ": " + what;
    }

    LoadContext& ctx_;
    Component& comp_;
    std::string path_;
    std::vector<Frame> frames_;
    std::vector<std::string> names_;
};

class ObjectBuilder {
public:
    explicit ObjectBuilder(LoadContext& ctx) : ctx_(ctx) {}

    /// Builds one object entry at `depth` (1 for a top-level object) and its children.
    ObjectRef build(const json& j, ObjectRef parent, const std::string& parent_path,
                    bool as_template_root, int depth) {
        if (ctx_.failed()) return {};
        if (!j.is_object()) {
            ctx_.error = ctx_.label + ": under " + (parent_path.empty() ? "the top" : parent_path) +
                         ": an object entry must be a JSON object, got " + kind_of(j);
            return {};
        }
        std::string name;
        if (j.contains("name")) {
            if (!j["name"].is_string()) return obj_error(parent_path + "/?", "name must be a string");
            name = j["name"].get<std::string>();
        }
        if (j.contains("template") && !as_template_root)
            return place_template(j, name, parent, parent_path, depth);
        if (name.empty()) return obj_error(parent_path + "/?", "every object needs a non-empty name");
        std::string path = parent_path.empty() ? name : parent_path + "/" + name;
        if (!within_limits(path, depth, 1)) return {};
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const std::set<std::string> keys = {"name", "tag", "active", "position",
                                                       "rotation", "scale", "components",
                                                       "children"};
            if (!keys.count(it.key())) return obj_error(path, "unknown key \"" + it.key() + "\"");
        }
        ObjectRef o = as_template_root ? ctx_.world.create_template_root(name)
                                       : ctx_.world.create_object(name, parent);
        if (as_template_root) ctx_.template_root = o;
        if (!parent) ctx_.tops.push_back(o);
        if (!apply_placement(j, o, path)) return {};
        if (j.contains("components")) {
            const json& cs = j["components"];
            if (!cs.is_array()) return obj_error(path, "components must be an array");
            for (const json& c : cs) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return obj_error(path, "each component needs a \"type\" name");
                std::string type = c["type"].get<std::string>();
                const ComponentRegistry::Entry* e = ctx_.world.registry().find(type);
                if (!e) return obj_error(path, "unknown component type \"" + type + "\"");
                std::unique_ptr<Component> comp = e->make();
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean())
                        return obj_error(path, "component " + type + ": enabled must be a boolean");
                    comp->set_enabled(c["enabled"].get<bool>());
                }
                Component* raw = o->attach(std::move(comp));
                pending_.push_back({raw, &c, path});
            }
        }
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) return obj_error(path, "children must be an array");
            for (const json& c : ch) {
                build(c, o, path, false, depth + 1);
                if (ctx_.failed()) return {};
            }
        }
        return o;
    }

    bool apply_fields() {
        for (auto& p : pending_) {
            LoadVisitor v(ctx_, *p.component, *p.entry, p.object_path);
            p.component->fields(v);
            v.check_unknown();
            if (ctx_.failed()) return false;
        }
        return true;
    }

private:
    ObjectRef obj_error(const std::string& path, const std::string& what) {
        if (!ctx_.failed()) ctx_.error = ctx_.label + ": object " + path + ": " + what;
        return {};
    }

    /// Room for `count` more objects whose deepest one sits at `deepest`; otherwise the
    /// error of the limit they pass.
    bool within_limits(const std::string& path, int deepest, size_t count) {
        std::string what;
        if (deepest > kMaxObjectDepth)
            what = "objects nest deeper than the limit of " + std::to_string(kMaxObjectDepth) +
                   " levels";
        else if (ctx_.session.objects + count > kMaxObjectsPerLoad)
            what = "one load may create at most " + std::to_string(kMaxObjectsPerLoad) +
                   " objects (the limit), templates included";
        if (what.empty()) {
            ctx_.session.objects += count;
            return true;
        }
        obj_error(path, what);
        ctx_.session.limit_error = ctx_.error;
        return false;
    }

    bool apply_placement(const json& j, ObjectRef o, const std::string& path) {
        float a[3];
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return fail_placement(path, "tag must be a string");
            o->set_tag(j["tag"].get<std::string>());
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return fail_placement(path, "active must be a boolean");
            o->set_active(j["active"].get<bool>());
        }
        if (j.contains("position")) {
            if (!read_floats(j["position"], 3, 3, a)) return fail_placement(path, "position must be [x, y, z]");
            o->transform().set_local_position({a[0], a[1], a[2]});
        }
        if (j.contains("rotation")) {
            float q[4];
            if (read_floats(j["rotation"], 3, 3, q))
                o->transform().set_local_rotation(Quat::euler(q[0], q[1], q[2]));
            else if (read_floats(j["rotation"], 4, 4, q))
                o->transform().set_local_rotation(Quat{q[0], q[1], q[2], q[3]});
            else
                return fail_placement(path, "rotation must be Euler angles [x, y, z]");
        }
        if (j.contains("scale")) {
            if (!read_floats(j["scale"], 3, 3, a)) return fail_placement(path, "scale must be [x, y, z]");
            o->transform().set_local_scale({a[0], a[1], a[2]});
        }
        return true;
    }

    bool fail_placement(const std::string& path, const std::string& what) {
        obj_error(path, what);
        return false;
    }

    ObjectRef place_template(const json& j, const std::string& name, ObjectRef parent,
                             const std::string& parent_path, int depth) {
        std::string shown = name.empty() && j["template"].is_string() ? j["template"].get<std::string>() : name;
        std::string label_path = parent_path.empty() ? shown : parent_path + "/" + shown;
        if (!j["template"].is_string()) return obj_error(label_path, "template must be a name");
        std::string tname = j["template"].get<std::string>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const std::set<std::string> keys = {"name", "template", "tag", "active",
                                                       "position", "rotation", "scale"};
            if (!keys.count(it.key())) return obj_error(label_path, "unknown key \"" + it.key() + "\" on a template copy");
        }
        TemplateRef t = ctx_.world.template_ref(tname);
        if (!t) {
            if (!ctx_.session.limit_error.empty()) {
                ctx_.error = ctx_.session.limit_error;
                return {};
            }
            return obj_error(label_path, ctx_.template_failure(tname));
        }
        ObjectRef proto(&ctx_.world.scene(), t.proto);
        size_t count = 0;
        int height = 0;
        subtree_stats(proto, count, height);
        if (!within_limits(label_path, depth + height - 1, count)) return {};
        ObjectRef o = ctx_.world.instantiate(t, {}, {});
        if (!o) return obj_error(label_path, "template \"" + tname + "\" could not be copied");
        o->set_name(name.empty() ? tname : name);
        if (parent) o->transform().set_parent(parent, false);
        else ctx_.tops.push_back(o);
        o->transform().set_local_position({});
        o->transform().set_local_rotation({});
        if (!apply_placement(j, o, parent_path.empty() ? o->name() : parent_path + "/" + o->name()))
            return {};
        return o;
    }

    LoadContext& ctx_;
    std::vector<PendingComponent> pending_;
};

}  // namespace

namespace {

bool load_scene_in(World& w, const std::string& text, const std::string& label,
                   std::string& error, LoadSession& session) {
    json j;
    if (!parse_json(text, label, j, error)) return false;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        error = label + ": a scene file must be an object with an \"objects\" array";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "comment") {
            error = label + ": unknown key \"" + it.key() + "\" at the top of the scene";
            return false;
        }
    if (!expand_named_clips(w.resources(), j["objects"], label, error)) return false;
    LoadContext ctx{w, session, label, {}, {}, {}};
    ObjectBuilder b(ctx);
    w.begin_batch();
    for (const json& o : j["objects"]) {
        b.build(o, {}, "", false, 1);
        if (ctx.failed()) break;
    }
    if (!ctx.failed()) b.apply_fields();
    if (ctx.failed()) {
        // Nothing of a refused file stays in the scene, and nothing of it woke up.
        for (auto it = ctx.tops.rbegin(); it != ctx.tops.rend(); ++it) w.remove_now(*it);
        w.end_batch();
        error = ctx.error;
        return false;
    }
    w.end_batch();
    return true;
}

bool load_template_in(World& w, const std::string& text, const std::string& label,
                      std::string& error, LoadSession& session) {
    json j;
    if (!parse_json(text, label, j, error)) return false;
    if (!j.is_object() || !j.contains("name")) {
        error = label + ": a template file must hold one object with a name";
        return false;
    }
    if (!apply_template_base(w.resources(), j, label, error) ||
        !expand_named_clips(w.resources(), j, label, error))
        return false;
    LoadContext ctx{w, session, label, {}, {}, {}};
    ObjectBuilder b(ctx);
    b.build(j, {}, "", true, 1);
    if (!ctx.failed()) b.apply_fields();
    if (ctx.failed()) {
        if (ctx.template_root) w.drop_template(ctx.template_root->name());
        error = ctx.error;
        return false;
    }
    return true;
}

}  // namespace

bool load_scene_text(World& w, const std::string& text, const std::string& label,
                     std::string& error) {
    LoadSession session;
    return load_scene_in(w, text, label, error, session);
}

bool load_scene_file(World& w, const std::string& path, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    return load_scene_text(w, text, path, error);
}

bool load_template_text(World& w, const std::string& text, const std::string& label,
                        std::string& error) {
    LoadSession session;
    return load_template_in(w, text, label, error, session);
}

bool read_scene_order(const std::string& dir, std::vector<std::string>& files,
                      std::string& error) {
    std::string path = dir + "/scenes/order.json";
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    json j;
    if (!parse_json(text, path, j, error)) return false;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        error = path + ": expected {\"scenes\": [\"file.json\", ...]}";
        return false;
    }
    files.clear();
    for (const json& s : j["scenes"]) {
        if (!s.is_string()) {
            error = path + ": every scene entry must be a file name";
            return false;
        }
        std::string f = s.get<std::string>();
        // Scene names are plain file names inside scenes/: no way out of the folder.
        if (f.empty() || f.find('/') != std::string::npos || f.find('\\') != std::string::npos ||
            f == "." || f == "..") {
            error = path + ": scene entry \"" + f + "\" must be a plain file name";
            return false;
        }
        files.push_back(f);
    }
    return true;
}

bool install_content(World& w, const std::string& dir, std::string& error) {
    std::vector<std::string> files;
    if (!read_scene_order(dir, files, error)) return false;
    w.resources().set_content_dir(dir);
    w.set_scene_count(int(files.size()));
    // A scene load and the templates it loads on the way count against the same limits.
    auto session = std::make_shared<LoadSession>();
    w.set_scene_loader([dir, files, session](World& world, int index, std::string& err) {
        if (index < 0 || index >= int(files.size())) {
            err = "scene " + std::to_string(index) + " does not exist (the scene order lists " +
                  std::to_string(files.size()) + ")";
            return false;
        }
        std::string path = dir + "/scenes/" + files[size_t(index)];
        std::string text;
        if (!read_text_file(path, text, err)) return false;
        session->begin();
        return load_scene_in(world, text, path, err, *session);
    });
    w.template_loader = [dir, session](World& world, const std::string& name, std::string& err) {
        if (!plain_file_name(name)) {
            err = "template name \"" + name + "\" is not a plain name";
            return false;
        }
        std::string path = dir + "/templates/" + name + ".json";
        std::error_code ec;
        if (!fs::exists(path, ec)) return false;  // simply unknown: no reason to add
        std::string text;
        if (!read_text_file(path, text, err)) return false;
        session->begin();
        if (session->template_depth >= kMaxTemplateDepth) {
            err = path + ": templates nest deeper than the limit of " +
                  std::to_string(kMaxTemplateDepth) + " levels";
            session->limit_error = err;
            return false;
        }
        ++session->template_depth;
        bool ok = load_template_in(world, text, path, err, *session);
        --session->template_depth;
        return ok;
    };
    return true;
}

}  // namespace dg
