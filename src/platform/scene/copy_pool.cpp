// Recycled copies: a removed copy of a template parked whole, made afresh, and taken by the
// next copy of that template (see scene.h). Hit effects, muzzle flashes and dropped troops
// come and go many times a second; recycling their storage keeps a running level from
// allocating for them, while every copy still starts exactly as a new one:
// - an object or component is destroyed and constructed again in its own storage (only
//   the storage of its name, child list and component list is kept, emptied; a component
//   type may keep its own lists' storage the same way, see ComponentRegistry::Remake);
// - slots, generations, creation numbers, indexes, type lists and walk lists are given out
//   by the same calls, in the same order, as for a new copy, so nothing downstream (scene
//   order, dumps, the replay's state check) can tell a recycled copy from a new one;
// - a parked copy is in no slot, index or list of the scene;
// - the pools outlive a scene load (the templates do), and the copies still in the scene
//   when it unloads are parked too, so a level started again makes its copies from the
//   first frame without allocating for them.
#include <typeinfo>

#include "platform/reflect/registry.h"
#include "platform/scene/scene.h"

namespace dg {

Scene::CopyPool* Scene::pool_of(ObjectId origin) {
    for (CopyPool& p : pools_)
        if (p.origin == origin) return &p;
    return nullptr;
}

bool Scene::same_shape(const SceneObject& copy, const SceneObject& proto,
                       const std::vector<ObjectId>* tree, size_t& k) const {
    if (tree && (k >= tree->size() || (*tree)[k] != copy.id_)) return false;
    ++k;
    const auto& cc = copy.components_;
    const auto& pc = proto.components_;
    const auto& ch = copy.transform_.children_;
    const auto& ph = proto.transform_.children_;
    if (cc.size() != pc.size() || ch.size() != ph.size()) return false;
    for (size_t i = 0; i < cc.size(); ++i)
        if (typeid(*cc[i]) != typeid(*pc[i])) return false;
    for (size_t i = 0; i < ch.size(); ++i) {
        const SceneObject* a = object_at(ch[i]);
        const SceneObject* b = object_at(ph[i]);
        if (!a || !b || !same_shape(*a, *b, tree, k)) return false;
    }
    return true;
}

Scene::CopyPool* Scene::parking_pool(const std::vector<ObjectId>& tree) {
    // Also while a whole scene goes: the templates stay, so the next scene (the level
    // started again, or the next one) makes its copies in this storage.
    if (tree.empty()) return nullptr;
    const SceneObject* top = object_at(tree.front());
    if (!top || top->pool_origin_.is_none()) return nullptr;
    const SceneObject* proto = object_at(top->pool_origin_);
    if (!proto || !proto->is_template_) return nullptr;
    size_t k = 0;
    if (!same_shape(*top, *proto, &tree, k) || k != tree.size()) return nullptr;
    CopyPool* pool = pool_of(top->pool_origin_);
    if (!pool) {
        pools_.push_back({top->pool_origin_, tree.size(), {}});
        pool = &pools_.back();
    }
    if (pool->tree_size != tree.size() ||
        pool->objects.size() >= kMaxParkedCopies * pool->tree_size)
        return nullptr;
    return pool;
}

void Scene::park(std::unique_ptr<SceneObject> o, CopyPool& pool) {
    // The storage kept, emptied; everything else is made afresh.
    std::string name = std::move(o->name_);
    std::vector<ObjectId> children = std::move(o->transform_.children_);
    std::vector<std::unique_ptr<Component>> components = std::move(o->components_);
    name.clear();
    children.clear();
    for (auto& c : components) {
        const ComponentRegistry::Entry* e = registry_.find(c->type_name());
        // Every component of a parked shape was made through the registry.
        Component* old = c.release();
        c.reset(e->remake(*old));
    }
    SceneObject* raw = o.release();
    std::destroy_at(raw);
    o.reset(std::construct_at(raw));
    o->name_ = std::move(name);
    o->transform_.children_ = std::move(children);
    o->components_ = std::move(components);
    pool.objects.push_back(std::move(o));
}

ObjectId Scene::begin_taking(const SceneObject& src) {
    const bool from_template = src.is_template_ && src.transform_.parent_.is_none();
    const ObjectId origin = from_template ? src.id_ : src.pool_origin_;
    if (origin.is_none()) return origin;
    CopyPool* pool = pool_of(origin);
    if (!pool || pool->objects.size() < pool->tree_size) return origin;
    if (!from_template) {
        // A copy of a copy: only while the original keeps its template's shape.
        const SceneObject* proto = object_at(origin);
        size_t k = 0;
        if (!proto || !same_shape(src, *proto, nullptr, k)) return {};
    }
    taking_ = pool;
    take_end_ = pool->objects.size();
    take_at_ = take_end_ - pool->tree_size;
    return origin;
}

void Scene::end_taking() {
    if (!taking_) return;
    taking_->objects.resize(take_end_ - taking_->tree_size);
    taking_ = nullptr;
}

bool Scene::make_parked_copy(const SceneObject& proto, std::vector<std::unique_ptr<SceneObject>>& out) {
    // Depth first, as copy_subtree() takes the objects; each object and component as new,
    // with the storage a copy of `proto` fills.
    auto o = std::make_unique<SceneObject>();
    o->name_.reserve(proto.name_.size() + 7);
    o->transform_.children_.reserve(proto.transform_.children_.size());
    o->components_.reserve(proto.components_.size());
    for (const auto& pc : proto.components_) {
        const ComponentRegistry::Entry* e = registry_.find(pc->type_name());
        if (!e) return false;  // copy_subtree() would leave it out: not this template's shape
        std::unique_ptr<Component> c = e->make();
        e->reserve_like(*c, *pc);
        o->components_.push_back(std::move(c));
    }
    out.push_back(std::move(o));
    for (ObjectId cid : proto.transform_.children_) {
        const SceneObject* child = object_at(cid);
        if (!child || !make_parked_copy(*child, out)) return false;
    }
    return true;
}

void Scene::park_ahead(size_t copies) {
    std::vector<std::unique_ptr<SceneObject>> run;
    for (ObjectId root : template_roots_) {
        const SceneObject* proto = object_at(root);
        if (!proto) continue;
        CopyPool* pool = pool_of(root);
        for (size_t parked = pool ? pool->objects.size() / pool->tree_size : 0; parked < copies;
             ++parked) {
            run.clear();
            if (!make_parked_copy(*proto, run)) break;
            if (!pool) {
                pools_.push_back({root, run.size(), {}});
                pool = &pools_.back();
            }
            if (pool->tree_size != run.size()) break;
            for (auto& o : run) pool->objects.push_back(std::move(o));
        }
    }
}

std::unique_ptr<SceneObject> Scene::blank_object() {
    if (taking_ && take_at_ < take_end_) return std::move(taking_->objects[take_at_++]);
    return std::make_unique<SceneObject>();
}

}  // namespace dg
