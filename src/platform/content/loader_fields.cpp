/*
 * Fills a component from its JSON entry by letting the component walk its own field list with a
 * visitor. Each visit fetches its value through take, checks the kind and writes the field; a
 * field the entry leaves out keeps the value it had. Arrays and nested records push a frame, so
 * that take looks inside them until the matching end call. Object references are searched by path
 * in the scene or in the template being loaded. The first fault lands in the context's error,
 * after which take yields nothing more. Leftover keys can be judged only once the walk is over.
 */
#include "platform/content/loader_fields.h"

#include <set>

namespace dg::loading {

namespace {

/// Resolves "A/B/C" among the file's top-level objects (or the scene), refusing paths
/// that are ambiguous because two siblings share a name.
ObjectRef resolve_path(LoadContext& ctx, const std::string& path, bool& ambiguous,
                       bool& outside) {
    // An empty result with both flags false means the path was not found; the flags mark the two
    // other reasons for an empty result.
    ambiguous = false;
    outside = false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        // For "A/B" the first round takes "A" and moves start to 2; the second finds no slash, and
        // substr cuts the oversized length at the end, giving "B". At least one part is always
        // pushed, so parts[0] exists even for an empty path.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::vector<ObjectRef> level;
    if (ctx.template_root) {
        // The path names something other than this template's root, so it is left for the caller
        // to record rather than searched for now.
        if (parts[0] != ctx.template_root->name()) {
            outside = true;
            return {};
        }
        level = {ctx.template_root};
    } else {
        // The first name among the scene's top-level objects through the context's index
        // (a level has many of them and many references: no search of them all per one).
        if (ctx.root_names_version != ctx.world.structure_version()) {
            ctx.root_names.clear();
            for (ObjectRef& o : ctx.world.roots()) {
                auto& e = ctx.root_names[o->name()];
                if (!e.first) e.first = o;
                ++e.count;
            }
            ctx.root_names_version = ctx.world.structure_version();
        }
        auto it = ctx.root_names.find(parts[0]);
        if (it == ctx.root_names.end() || !it->second.first) return {};
        // Has to be caught here: only the first object goes into `level`, so the loop below would
        // count one match and miss the duplicate.
        if (it->second.count > 1) {
            ambiguous = true;
            return {};
        }
        level = {it->second.first};
    }
    ObjectRef cur;
    // Each round matches one name and then steps down to the children. For "Gun/Barrel" the first
    // round finds Gun again in the one-entry level, and the second counts Gun's children named
    // Barrel. The scan does not stop at the first match, because a second one makes the path
    // ambiguous. Duplicate names off the path do no harm.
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

// One visitor serves one component entry. It holds references to the context and component and a
// pointer to the entry, so all three must outlive it.
class LoadVisitor : public FieldVisitor {
public:
    LoadVisitor(LoadContext& ctx, Component& c, const json& entry, std::string path)
        : ctx_(ctx), comp_(c), path_(std::move(path)) {
        frames_.push_back({&entry, false, 0, {}});
        // These two keys belong to the entry itself, not to the field list, and would otherwise be
        // reported as unknown fields.
        frames_.back().consumed.insert("type");
        frames_.back().consumed.insert("enabled");
    }

    /// After visiting: every key of the entry must have been a known field.
    void check_unknown() {
        // After a fault the remaining fields were never taken, so their keys would wrongly look
        // unknown.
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
            // The value is tested as a double, which holds every 32-bit integer exactly, before
            // the cast. So 3.0 is accepted as 3, while 3.5 and 4294967296 are refused instead of
            // being cut or overflowing.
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
            // Size counts bytes, so a character that takes two bytes in UTF-8, such as an accented
            // letter, is refused.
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
            // The array's length picks the meaning: three numbers are Euler angles, four a
            // quaternion, which is scaled to unit length, so [0, 0, 0, 2] becomes [0, 0, 0, 1].
            if (read_floats(*j, 3, 3, a)) v = Quat::euler(a[0], a[1], a[2]);
            else if (read_floats(*j, 4, 4, a)) v = Quat{a[0], a[1], a[2], a[3]}.normalized();
            else wrong(n, "Euler angles [x, y, z] or a quaternion [x, y, z, w]", *j);
        }
    }
    void visit(const char* n, Color& v, int f) override {
        if (const json* j = take(n, f)) {
            // read_floats writes only the numbers present, so [0.5, 0, 0] keeps the alpha of 1 set
            // here.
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
        // An explicit null clears the reference, whereas a missing key leaves it as it was.
        if (j->is_null()) {
            v = {};
            return;
        }
        if (!j->is_object() || !j->contains("ref") || !(*j)["ref"].is_string())
            return wrong(n, "{\"ref\": \"Path/To/Object\"}", *j);
        // Also empties the field when the path leads outside the template; the recorded outside
        // reference then stands for it.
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
        // Without a "component" key the field's own type name is passed on, so that a recorded
        // outside reference still says which type is wanted.
        ObjectRef o = resolve(n, (*j)["ref"].get<std::string>(), want.empty() ? type : want);
        if (!o) return;  // outside reference recorded, or an error set
        for (auto& c : o->components()) {
            // The first fitting component in the object's order wins. A type named by content must
            // match exactly, and `accepts` must agree as well, so content cannot put a component
            // of the wrong kind into the field.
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
                // A passed limit is set directly, because fail() would put this object and field
                // in front of it, and every enclosing template would add its own.
                if (!ctx_.session.limit_error.empty()) ctx_.error = ctx_.session.limit_error;
                else fail(n, ctx_.template_failure(name));
            }
        }
    }
    void visit(const char* n, ClipRef& v, int f) override {
        if (const json* j = take(n, f)) {
            // A clip may be given as a bare string or as an object. Only the name is stored;
            // whether such a clip exists is not checked here.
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
        // The name must be built before the new frame is pushed, since field_name reads the frame
        // the array itself sits in. A false return pushes nothing, so end_array may follow only a
        // true one.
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
                    // Called while the record's frame and name are still in place, so that the
                    // message gives the full name, such as "style.siez".
                    fail(it.key(), "unknown field");
                    break;
                }
        frames_.pop_back();
        names_.pop_back();
    }

private:
    // One JSON value being read. Arrays use `next`, the index of the element to hand out next;
    // objects use `consumed`, the keys already asked for.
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
        // take has already moved `next` past the current element, hence the minus one: after the
        // first element `next` is 1 and the name ends in "[0]". A record in the second element
        // gives names like "many[1].size".
        if (top.is_array) return names_.back() + "[" + std::to_string(top.next - 1) + "]";
        return names_.back() + "." + n;
    }

    /// The JSON value for this field, or nullptr when content does not set it.
    const json* take(const char* n, int flags) {
        // This one test stops the whole walk after a fault: each visit and begin call gets nullptr
        // and leaves its field alone.
        if (ctx_.failed()) return nullptr;
        Frame& fr = frames_.back();
        // Elements are handed out in order and the field name is ignored. Asking past the end
        // yields nothing.
        if (fr.is_array) {
            if (fr.next >= fr.value->size()) return nullptr;
            return &(*fr.value)[fr.next++];
        }
        auto it = fr.value->find(n);
        if (it == fr.value->end()) return nullptr;
        fr.consumed.insert(n);
        // The flags count only for the component's own fields, the bottom frame; inside a record
        // or an array they are not looked at.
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
            // The record below keeps only a field name, which could not tell one array element or
            // record member from another, so nested fields are refused.
            if (frames_.size() != 1) {
                fail(n, "references outside a template are only allowed in top-level fields");
                return {};
            }
            // Stored under the template root's id with the component, field, path and wanted type;
            // the type is empty for a plain object reference. The empty result returned next is
            // not an error.
            ctx_.world.add_outside_ref(ctx_.template_root.id(),
                                       {comp_.id(), n, path, comp_type});
            return {};
        }
        // Tested before the missing case, because an ambiguous path comes back empty too.
        if (ambiguous) fail(n, "reference \"" + path + "\" is ambiguous: duplicate sibling names");
        else if (!o) fail(n, "missing reference \"" + path + "\"");
        return o;
    }

    void wrong(const char* n, const char* expected, const json& got) {
        fail(n, std::string("expected ") + expected + ", got " + kind_of(got));
    }
    void fail(const std::string& n, const std::string& what) {
        // The first fault is kept, since later ones may only follow from it.
        if (ctx_.failed()) return;
        std::string field = field_name(n);
        // Gives a line such as "level.json: object Gun, component Light, field range: expected a
        // number, got a string".
        ctx_.error = ctx_.label + ": object " + path_ + ", component " + comp_.type_name() +
                     ", field " + field + ": " + what;
    }

    LoadContext& ctx_;
    Component& comp_;
    std::string path_;
    // Always one entry longer than names_, because the bottom frame, the component entry, has no
    // name. The begin and end calls push and pop both together.
    std::vector<Frame> frames_;
    std::vector<std::string> names_;
};

}  // namespace

bool read_component_fields(LoadContext& ctx, Component& c, const json& entry,
                           const std::string& object_path) {
    // The walk must come before check_unknown, which relies on the keys it consumed. On false,
    // fields read before the fault keep their new values, so the component may be partly filled. A
    // context that had already failed on entry also gives false, with no field set from the entry.
    LoadVisitor v(ctx, c, entry, object_path);
    c.fields(v);
    v.check_unknown();
    return !ctx.failed();
}

}  // namespace dg::loading
