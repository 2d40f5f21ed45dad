/*
 * Turns field lists, objects and whole scenes into a JSON tree. dump_scene calls dump_object for
 * each object it walks, and that runs a DumpVisitor over the field list of each component. The
 * visitor keeps a stack of the JSON containers now open, innermost on top, and put() adds each
 * value there. Flags are ignored, so private and static fields appear beside public ones.
 */
#include "platform/reflect/dump.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace dg {

using nlohmann::json;

namespace {

// Finite values stay JSON numbers, so a reader of the dump must accept either a number or text
// here.
json num(float f) {
    // JSON has no NaN or infinity; keep them visible as text.
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return f;
}
json vec(std::initializer_list<float> l) {
    json a = json::array();
    for (float f : l) a.push_back(num(f));
    return a;
}

class DumpVisitor : public FieldVisitor {
public:
    explicit DumpVisitor(json& root) { stack_.push_back(&root); }

    void visit(const char* n, bool& v, int) override { put(n, v); }
    // Enum fields also arrive here, as field() converts them to int, so they appear as numbers.
    void visit(const char* n, int& v, int) override { put(n, v); }
    void visit(const char* n, float& v, int) override { put(n, num(v)); }
    void visit(const char* n, std::string& v, int) override { put(n, v); }
    void visit(const char* n, char& v, int) override { put(n, std::string(1, v)); }
    void visit(const char* n, Vec2& v, int) override { put(n, vec({v.x, v.y})); }
    void visit(const char* n, Vec3& v, int) override { put(n, vec({v.x, v.y, v.z})); }
    void visit(const char* n, Quat& v, int) override {
        Vec3 e = v.euler_angles();
        put(n, vec({e.x, e.y, e.z}));
    }
    void visit(const char* n, Color& v, int) override { put(n, vec({v.r, v.g, v.b, v.a})); }
    void visit(const char* n, Rect& v, int) override {
        put(n, vec({v.x, v.y, v.width, v.height}));
    }
    void visit(const char* n, Mat4& v, int) override {
        json a = json::array();
        for (auto& c : v.m)
            for (float f : c) a.push_back(num(f));
        put(n, a);
    }
    void visit(const char* n, ObjectRef& v, int) override {
        SceneObject* o = v.get();
        put(n, o ? json(o->path()) : json(nullptr));
    }
    void visit_component(const char* n, ComponentRefBase& v, bool (*)(Component*), const char*,
                         int) override {
        Component* c = v.get_base();
        put(n, c ? json(c->object().path() + ":" + c->type_name()) : json(nullptr));
    }
    void visit(const char* n, TextureRef& v, int) override {
        put(n, v.tex ? json(v.tex->name) : json(nullptr));
    }
    void visit(const char* n, SoundRef& v, int) override {
        put(n, v.clip ? json(v.clip->name) : json(nullptr));
    }
    void visit(const char* n, SkinRef& v, int) override {
        put(n, v.skin ? json(v.skin->name) : json(nullptr));
    }
    void visit(const char* n, TemplateRef& v, int) override {
        // A template counts as set by its proto, not its name: a name without a proto is shown as
        // null.
        put(n, v ? json(v.name) : json(nullptr));
    }
    void visit(const char* n, ClipRef& v, int) override {
        put(n, v ? json(v.name) : json(nullptr));
    }
    bool begin_array(const char* n, size_t&, int) override {
        json* slot = put(n, json::array());
        stack_.push_back(slot);
        return true;
    }
    void end_array() override { stack_.pop_back(); }
    bool begin_struct(const char* n, int) override {
        json* slot = put(n, json::object());
        stack_.push_back(slot);
        return true;
    }
    void end_struct() override { stack_.pop_back(); }

private:
    // Adds a value to the innermost open container and returns its place in the tree, which
    // begin_array and begin_struct push. An array takes it without the name: a field "a" holding
    // {4, 7} first puts [] under "a", then appends 4 and 7. The pointer stays good while the
    // nested container is open, because nothing is added to the parent until the end call pops it.
    json* put(const char* n, json v) {
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        top[n] = std::move(v);
        return &top[n];
    }
    std::vector<json*> stack_;
};

}  // namespace

void dump_field_list(const std::function<void(FieldVisitor&)>& fields, json& out) {
    // Reset before the walk, since put() goes by the kind of JSON value it finds: an array left in
    // out would receive the values without their names.
    out = json::object();
    DumpVisitor v(out);
    fields(v);
}

void dump_object(SceneObject& o, json& out) {
    Transform& t = o.transform();
    Vec3 p = t.position();
    Vec3 e = t.euler_angles();
    out = json::object();
    out["path"] = o.path();
    out["tag"] = o.tag();
    out["active"] = o.active_in_hierarchy();
    out["position"] = vec({p.x, p.y, p.z});
    out["rotation"] = vec({e.x, e.y, e.z});
    json comps = json::array();
    for (auto& c : o.components()) {
        json cj;
        cj["type"] = c->type_name();
        cj["enabled"] = c->enabled();
        // The member starts as null and is made an object by the call, so a component that lists
        // nothing shows {}.
        dump_fields(*c, cj["fields"]);
        comps.push_back(std::move(cj));
    }
    out["components"] = std::move(comps);
}

void dump_scene(const Scene& s, json& out) {
    // Set before the walk so that a scene without objects gives [].
    out = json::array();
    s.walk([&](SceneObject& o) {
        json j;
        dump_object(o, j);
        out.push_back(std::move(j));
    });
}

}  // namespace dg
