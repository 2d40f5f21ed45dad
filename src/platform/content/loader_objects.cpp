/*
 * Turns JSON object entries into live objects of the world, for a whole scene or one template.
 * build() walks an entry top down, checking it, creating and placing the object and attaching its
 * components; an entry that names a template goes to place_template(), which copies a prototype
 * instead. Attached components are noted in pending_, and apply_fields() must run after the last
 * build() to work through those notes. The steps share the LoadContext: an error set there stops
 * the remaining work, and its session holds the running object count.
 */
#include "platform/content/loader_objects.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "platform/content/loader.h"
#include "platform/content/loader_fields.h"

namespace dg::loading {

namespace {

/// Height and size of the subtree under `root`, walked without recursion.
void subtree_stats(ObjectRef root, size_t& count, int& height) {
    // The root is level 1, so a lone object gives count 1 and height 1, and an empty ref gives 0
    // and 0. A root with two children, one of which has a child of its own, gives 4 and 3.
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

// Owns neither pointer: the component belongs to the object it was attached to, and the entry lies
// inside the JSON given to build(). Both must stay in place until apply_fields() has run.
struct PendingComponent {
    Component* component;
    const json* entry;
    std::string object_path;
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
        // Tested before the empty-name check because a copy may go unnamed and then takes the
        // template's name. A template's own root skips this branch, so a "template" key there is
        // refused as unknown below; its children are built as ordinary entries and may be copies.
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
        // Listed before the steps below can fail, so the caller can still find a half-built tree.
        // Children are not listed, since they hang under their parent; a template root is.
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
                // The unique_ptr holds the component until attach() takes it, so the early return
                // below frees it. The enabled flag is set first, so the component joins the object
                // with that state decided.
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

    // Goes in the order of attaching, an object's own components before those of its children, and
    // stops at the first failure.
    bool apply_fields() {
        for (auto& p : pending_)
            if (!read_component_fields(ctx_, *p.component, *p.entry, p.object_path)) return false;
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
        // Depth is tested first, so an object past both limits gets the depth message. The count
        // is added only on success: with the session two objects short of the limit, a count of 2
        // passes, while 3 is refused and leaves the total as it was.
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
        // Kept in the session so that place_template(), when it gets no template, can pass on the
        // limit message itself instead of wrapping it in another.
        ctx_.session.limit_error = ctx_.error;
        return false;
    }

    // An absent key leaves the object's value alone, which lets a template copy keep what it
    // already has unless its entry says otherwise.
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
        // Worked out before the type check because that error needs a path too, hence the
        // is_string() test here. An unnamed copy of "lamp" under "Yard" shows as "Yard/lamp".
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
        // The whole copy is charged at once, before it is made. Its root sits at `depth` and is
        // also counted in the height, hence the minus one: a prototype 3 levels high placed at
        // depth 2 reaches level 2 + 3 - 1 = 4.
        if (!within_limits(label_path, depth + height - 1, count)) return {};
        ObjectRef o = ctx_.world.instantiate(t, {}, {});
        if (!o) return obj_error(label_path, "template \"" + tname + "\" could not be copied");
        o->set_name(name.empty() ? tname : name);
        if (parent) o->transform().set_parent(parent, false);
        else ctx_.tops.push_back(o);
        // Position and rotation start from their defaults, so an entry without those keys does not
        // inherit the prototype's. Scale is not reset here and changes only through a "scale" key.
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

bool build_scene_objects(LoadContext& ctx, const json& objects) {
    ObjectBuilder b(ctx);
    // One builder serves all the entries, so no field is read until the last entry is built. An
    // empty array succeeds with nothing made.
    for (const json& o : objects) {
        b.build(o, {}, "", false, 1);
        if (ctx.failed()) return false;
    }
    return b.apply_fields();
}

bool build_template_object(LoadContext& ctx, const json& object) {
    ObjectBuilder b(ctx);
    b.build(object, {}, "", true, 1);
    return !ctx.failed() && b.apply_fields();
}

}  // namespace dg::loading
