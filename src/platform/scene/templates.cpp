// Templates and copies: stored objects outside the scene, and copying a live object or a
// template into the scene with the references inside the copy pointing into the copy.
// Components are made afresh by their content name and get the designer fields of the
// original through the field list (reflect/copy.h); the enabled flag goes along.
//
// A template's reference to an object outside it is kept as a scene path (OutsideRef) and
// resolved each time the template is copied, by path first and then by name.
#include <algorithm>

#include "platform/reflect/copy.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene.h"

namespace dg {

ObjectRef Scene::create_template_root(const std::string& name) {
    SceneObject* raw = new_object(std::make_unique<SceneObject>());
    raw->name_ = name;
    raw->is_template_ = true;
    drop_pools();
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
    drop_pools();
    for (ObjectId id : tree) free_object_storage(id);
}

void Scene::add_outside_ref(ObjectId root, OutsideRef r) {
    outside_refs_[root.index].push_back(std::move(r));
}

namespace {
/// The copy of `from` in a list of (original index, copy id) pairs sorted by index; none
/// when the original is not part of the copied subtree.
template <class Id>
Id copy_of(const std::vector<std::pair<uint32_t, Id>>& map, uint32_t from) {
    auto it = std::lower_bound(map.begin(), map.end(), from,
                               [](const std::pair<uint32_t, Id>& e, uint32_t i) { return e.first < i; });
    return it != map.end() && it->first == from ? it->second : Id{};
}

class RemapVisitor : public NullFieldVisitor {
public:
    const std::vector<std::pair<uint32_t, ObjectId>>* objects;
    const std::vector<std::pair<uint32_t, ComponentId>>* comps;
    Scene* scene;
    void visit(const char*, ObjectRef& r, int) override {
        if (r.id().is_none()) return;
        ObjectId to = copy_of(*objects, r.id().index);
        if (!to.is_none()) r = ObjectRef(scene, to);
    }
    void visit_component(const char*, ComponentRefBase& r, bool (*)(Component*), const char*,
                         int) override {
        if (r.id().is_none()) return;
        ComponentId to = copy_of(*comps, r.id().index);
        if (!to.is_none()) r.reset_to(scene, to);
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

ObjectRef Scene::copy_subtree(SceneObject& s, ObjectRef parent, bool root) {
    SceneObject& d = *new_object(blank_object());
    d.name_.reserve(s.name_.size() + 7);
    d.name_ += s.name_;
    if (root) d.name_ += "(Clone)";
    ObjectRef dst = place_new_object(d, parent);
    if (d.tag_ != s.tag_) d.set_tag(s.tag_);
    d.active_ = s.active_;
    d.transform_.local_pos_ = s.transform_.local_pos_;
    d.transform_.local_rot_ = s.transform_.local_rot_;
    d.transform_.local_scale_ = s.transform_.local_scale_;
    d.transform_.children_.reserve(s.transform_.children_.size());
    // A recycled object brings its components, made afresh and in the original's order;
    // they join it one by one below, as new ones would.
    parked_components_.clear();
    for (auto& c : d.components_) parked_components_.push_back(std::move(c));
    d.components_.clear();
    size_t parked = 0;
    d.components_.reserve(s.components_.size());
    clone_objects_.emplace_back(s.id_.index, d.id_);
    for (auto& c : s.components_) {
        const ComponentRegistry::Entry* e = registry_.find(c->type_name());
        if (!e) {
            host_.log(std::string("cannot copy component ") + c->type_name() + ": unregistered");
            continue;
        }
        std::unique_ptr<Component> fresh = parked < parked_components_.size()
                                               ? std::move(parked_components_[parked++])
                                               : e->make();
        fresh->enabled_ = c->enabled_;
        Component* nc = d.attach(std::move(fresh));
        copier_.copy(*c, *nc);
        clone_components_.emplace_back(c->id_.index, nc->id_);
        clone_made_.push_back(nc);
    }
    // By index: the original's children do not change while its copy is made.
    for (size_t i = 0; i < s.transform_.children_.size(); ++i)
        if (SceneObject* cs = object_at(s.transform_.children_[i])) copy_subtree(*cs, dst, false);
    return dst;
}

ObjectRef Scene::clone(SceneObject& src) {
    const bool from_template = src.is_template_ && src.transform_.parent_.is_none();
    clone_objects_.clear();
    clone_components_.clear();
    clone_made_.clear();

    begin_batch();
    const ObjectId origin = begin_taking(src);
    ObjectRef root = copy_subtree(src, {}, true);
    end_taking();
    root->pool_origin_ = origin;
    auto by_index = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(clone_objects_.begin(), clone_objects_.end(), by_index);
    std::sort(clone_components_.begin(), clone_components_.end(), by_index);
    RemapVisitor remap;
    remap.objects = &clone_objects_;
    remap.comps = &clone_components_;
    remap.scene = this;
    for (Component* c : clone_made_) c->fields(remap);
    if (from_template) {
        auto it = outside_refs_.find(src.id_.index);
        if (it != outside_refs_.end()) {
            for (const OutsideRef& r : it->second) {
                Component* c = component_at(copy_of(clone_components_, r.component.index));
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
