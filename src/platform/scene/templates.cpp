// Templates and copies: stored objects outside the scene, and copying a live object or a
// template into the scene with the references inside the copy pointing into the copy.
// Components are made afresh by their content name and get the designer fields of the
// original through the field list (reflect/copy.h); the enabled flag goes along.
//
// A template's reference to an object outside it is kept as a scene path (OutsideRef) and
// resolved each time the template is copied, by path first and then by name.
#include <algorithm>
#include <unordered_map>

#include "platform/reflect/copy.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene.h"

namespace dg {

ObjectRef Scene::create_template_root(const std::string& name) {
    SceneObject* raw = new_object(name);
    raw->is_template_ = true;
    --live_objects_;  // templates are not scene objects
    template_roots_.push_back(raw->id_);
    templates_by_name_[name] = raw->id_;
    return raw->ref();
}

ObjectId Scene::template_root(const std::string& name) const {
    auto it = templates_by_name_.find(name);
    return it == templates_by_name_.end() ? ObjectId{} : it->second;
}

void Scene::drop_template(const std::string& name) {
    auto it = templates_by_name_.find(name);
    if (it == templates_by_name_.end()) return;
    ObjectId root = it->second;
    templates_by_name_.erase(it);
    template_roots_.erase(std::remove(template_roots_.begin(), template_roots_.end(), root),
                          template_roots_.end());
    outside_refs_.erase(root.index);
    std::vector<ObjectId> tree;
    collect_subtree(root, tree);
    for (ObjectId id : tree) free_object_storage(id);
}

void Scene::add_outside_ref(ObjectId root, OutsideRef r) {
    outside_refs_[root.index].push_back(std::move(r));
}

namespace {
class RemapVisitor : public NullFieldVisitor {
public:
    const std::unordered_map<uint32_t, ObjectId>* objects;
    const std::unordered_map<uint32_t, ComponentId>* comps;
    Scene* scene;
    void visit(const char*, ObjectRef& r, int) override {
        auto it = objects->find(r.id().index);
        if (!r.id().is_none() && it != objects->end()) r = ObjectRef(scene, it->second);
    }
    void visit_component(const char*, ComponentRefBase& r, bool (*)(Component*), const char*,
                         int) override {
        auto it = comps->find(r.id().index);
        if (!r.id().is_none() && it != comps->end()) r.reset_to(scene, it->second);
    }
};

/// Sets the one named top-level field to a resolved object (outside references).
class SetRefVisitor : public NullFieldVisitor {
public:
    std::string field;
    ObjectRef target;
    void visit(const char* name, ObjectRef& r, int) override {
        if (depth == 0 && field == name) r = target;
    }
    void visit_component(const char* name, ComponentRefBase& r, bool (*accepts)(Component*),
                         const char*, int) override {
        if (depth != 0 || field != name || !target) return;
        for (auto& c : target->components())
            if (accepts(c.get())) {
                r.reset_to(&c->scene(), c->id());
                return;
            }
    }
    bool begin_array(const char*, size_t&, int) override {
        ++depth;
        return true;
    }
    void end_array() override { --depth; }
    bool begin_struct(const char*, int) override {
        ++depth;
        return true;
    }
    void end_struct() override { --depth; }
    int depth = 0;
};
}  // namespace

ObjectRef Scene::clone(SceneObject& src) {
    const bool from_template = src.is_template_ && src.transform_.parent_.is_none();
    std::unordered_map<uint32_t, ObjectId> omap;
    std::unordered_map<uint32_t, ComponentId> cmap;
    std::vector<Component*> made;
    std::function<ObjectRef(SceneObject&, ObjectRef, bool)> copy =
        [&](SceneObject& s, ObjectRef parent, bool root) -> ObjectRef {
        ObjectRef dst = create_object(root ? s.name_ + "(Clone)" : s.name_, parent);
        SceneObject& d = *dst;
        if (d.tag_ != s.tag_) d.set_tag(s.tag_);
        d.active_ = s.active_;
        d.transform_.local_pos_ = s.transform_.local_pos_;
        d.transform_.local_rot_ = s.transform_.local_rot_;
        d.transform_.local_scale_ = s.transform_.local_scale_;
        omap[s.id_.index] = d.id_;
        for (auto& c : s.components_) {
            const ComponentRegistry::Entry* e = registry_.find(c->type_name());
            if (!e) {
                host_.log(std::string("cannot copy component ") + c->type_name() +
                          ": unregistered");
                continue;
            }
            std::unique_ptr<Component> fresh = e->make();
            fresh->enabled_ = c->enabled_;
            Component* nc = d.attach(std::move(fresh));
            copier_.copy(*c, *nc);
            cmap[c->id_.index] = nc->id_;
            made.push_back(nc);
        }
        std::vector<ObjectId> children = s.transform_.children_;
        for (ObjectId cid : children)
            if (SceneObject* cs = object_at(cid)) copy(*cs, dst, false);
        return dst;
    };

    begin_batch();
    ObjectRef root = copy(src, {}, true);
    RemapVisitor remap;
    remap.objects = &omap;
    remap.comps = &cmap;
    remap.scene = this;
    for (Component* c : made) c->fields(remap);
    if (from_template) {
        auto it = outside_refs_.find(src.id_.index);
        if (it != outside_refs_.end()) {
            for (const OutsideRef& r : it->second) {
                auto ci = cmap.find(r.component.index);
                if (ci == cmap.end()) continue;
                Component* c = component_at(ci->second);
                if (!c) continue;
                SetRefVisitor set;
                set.field = r.field;
                set.target = find_path(r.path);
                if (!set.target) set.target = find(r.path);
                c->fields(set);
            }
        }
    }
    // Keep the batch open until the caller has placed the copy.
    return root;
}

}  // namespace dg
