#include "platform/scene/scene.h"

#include <algorithm>

namespace dg {

Scene::Scene(World* owner, SceneHost& host, const ComponentRegistry& registry)
    : owner_(owner), host_(host), registry_(registry) {}

Scene::~Scene() {
    // Templates go last; their components never woke, so no callbacks run. Freed in slot
    // order, so no object keeps a pointer to a parent that may go first.
    for (auto& slot : objects_)
        if (slot.obj) slot.obj->transform_.parent_obj_ = nullptr;
    for (auto& slot : objects_) slot.obj.reset();
}

// ---------------------------------------------------------------- storage

ObjectId Scene::alloc_object(std::unique_ptr<SceneObject> o) {
    uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
    } else {
        index = uint32_t(objects_.size());
        objects_.push_back({});
    }
    ObjectSlot& s = objects_[index];
    s.obj = std::move(o);
    ++live_objects_;
    return {index, s.gen};
}

ComponentId Scene::alloc_component(Component* c) {
    uint32_t index;
    if (!free_components_.empty()) {
        index = free_components_.back();
        free_components_.pop_back();
    } else {
        index = uint32_t(components_.size());
        components_.push_back({});
    }
    components_[index].ptr = c;
    return {index, components_[index].gen};
}

SceneObject* Scene::object_at(ObjectId id) const {
    if (id.gen == 0 || id.index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[id.index];
    return s.gen == id.gen ? s.obj.get() : nullptr;
}

Component* Scene::component_at(ComponentId id) const {
    if (id.gen == 0 || id.index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[id.index];
    return s.gen == id.gen ? s.ptr : nullptr;
}

// ---------------------------------------------------------------- objects

SceneObject* Scene::new_object(std::unique_ptr<SceneObject> o) {
    SceneObject* raw = o.get();
    raw->world_ = owner_;
    raw->scene_ = this;
    raw->transform_.owner_ = raw;
    raw->id_ = alloc_object(std::move(o));
    return raw;
}

ObjectRef Scene::create_object(std::string name, ObjectRef parent) {
    SceneObject* raw = new_object(std::make_unique<SceneObject>());
    raw->name_ = std::move(name);
    return place_new_object(*raw, parent);
}

ObjectRef Scene::place_new_object(SceneObject& o, ObjectRef parent) {
    SceneObject* raw = &o;
    SceneObject* p = parent.get();
    if (p) {
        raw->transform_.parent_ = p->id_;
        raw->transform_.parent_obj_ = p;
        p->transform_.children_.push_back(raw->id_);
        raw->is_template_ = p->is_template_;
    } else {
        roots_.push_back(raw->id_);
    }
    if (!raw->is_template_) {
        index_add(*raw);
        raw->serial_ = uint32_t(slot_of_serial_.size());
        slot_of_serial_.push_back(raw->id_.index);
    } else {
        --live_objects_;  // templates are not scene objects
        drop_pools();     // a template's shape changes
    }
    if (batch_depth_ > 0) to_wake_.push_back(raw->id_);
    mark_structure_dirty();
    return raw->ref();
}

// The name and tag indexes keep, for each name, the objects that carry it in no particular
// order (lookups pick the first in scene order); each object knows its slot, so removal is a
// swap with the last entry.

namespace {
/// The entry of `key`, made when missing (found by view first: no key string for a known one).
template <class Index>
auto& entry_of(Index& index, const std::string& key) {
    auto it = index.find(std::string_view(key));
    if (it == index.end()) it = index.try_emplace(key).first;
    return it->second;
}
}  // namespace

void Scene::index_add(SceneObject& o) {
    auto& names = entry_of(by_name_, o.name_);
    o.name_slot_ = uint32_t(names.ids.size());
    names.ids.push_back(o.id_);
    ++names.version;
    auto& tags = entry_of(by_tag_, o.tag_);
    o.tag_slot_ = uint32_t(tags.ids.size());
    tags.ids.push_back(o.id_);
    ++tags.version;
}

void Scene::index_erase(bool by_name, const std::string& key, SceneObject& o) {
    Index& index = by_name ? by_name_ : by_tag_;
    auto it = index.find(std::string_view(key));
    if (it == index.end()) return;
    auto& v = it->second.ids;
    uint32_t slot = by_name ? o.name_slot_ : o.tag_slot_;
    if (slot >= v.size() || v[slot] != o.id_) return;
    if (slot + 1 != v.size()) {
        v[slot] = v.back();
        if (SceneObject* moved = object_at(v[slot])) (by_name ? moved->name_slot_ : moved->tag_slot_) = slot;
    }
    v.pop_back();
    ++it->second.version;
}

void Scene::index_remove(SceneObject& o) {
    index_erase(true, o.name_, o);
    index_erase(false, o.tag_, o);
}

void Scene::on_name_changed(SceneObject& o, const std::string& old_name) {
    if (o.is_template_) return;
    index_erase(true, old_name, o);
    auto& names = entry_of(by_name_, o.name_);
    o.name_slot_ = uint32_t(names.ids.size());
    names.ids.push_back(o.id_);
    ++names.version;
}

void Scene::on_tag_changed(SceneObject& o, const std::string& old_tag) {
    if (o.is_template_) return;
    index_erase(false, old_tag, o);
    auto& tags = entry_of(by_tag_, o.tag_);
    o.tag_slot_ = uint32_t(tags.ids.size());
    tags.ids.push_back(o.id_);
    ++tags.version;
}

void Scene::reparent(SceneObject& o, ObjectId new_parent) {
    SceneObject* np = object_at(new_parent);
    // Refuse cycles: the new parent may not sit below the object.
    for (SceneObject* a = np; a; a = object_at(a->transform_.parent_))
        if (a == &o) return;
    SceneObject* op = object_at(o.transform_.parent_);
    if (op) {
        auto& ch = op->transform_.children_;
        ch.erase(std::remove(ch.begin(), ch.end(), o.id_), ch.end());
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), o.id_), roots_.end());
    }
    if (np) {
        o.transform_.parent_ = np->id_;
        o.transform_.parent_obj_ = np;
        np->transform_.children_.push_back(o.id_);
    } else {
        o.transform_.parent_ = {};
        o.transform_.parent_obj_ = nullptr;
        roots_.push_back(o.id_);
    }
    ++o.transform_.version_;
    mark_structure_dirty();
    if (o.is_template_) drop_pools();
    order_dirty_ = true;
    ++hierarchy_version_;
    ++find_epoch_;
}

void Scene::attach_component(SceneObject& o, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->world_ = owner_;
    raw->scene_ = this;
    raw->object_ = &o;
    raw->id_ = alloc_component(raw);
    const char* type = raw->type_name();
    auto bt = by_type_.find(type);  // found by view: no key string made for a known type
    if (bt == by_type_.end()) bt = by_type_.try_emplace(type).first;
    ComponentTypeEntry& entry = bt->second;
    raw->type_entry_ = &entry;
    raw->type_slot_ = uint32_t(entry.list.size());
    entry.list.push_back(raw);
    ++entry.version;
    o.components_.push_back(std::move(c));
    mark_structure_dirty();
    if (o.is_template_) drop_pools();
    if (!o.is_template_ && !order_dirty_) {
        // A component on the newest top-level tree is last in scene order: it can join the
        // walk lists in place. Anywhere else the lists are rebuilt before the next walk.
        SceneObject* top = &o;
        while (SceneObject* p = object_at(top->transform_.parent_)) top = p;
        if (!roots_.empty() && roots_.back() == top->id_) pending_inserts_.push_back(raw);
        else order_dirty_ = true;
    }
    if (batch_depth_ == 0 && !o.is_template_ && o.active_in_hierarchy()) {
        if (!raw->awoken_) {
            raw->awoken_ = true;
            raw->awake();
        }
        enable_component(*raw);
    }
}

// ---------------------------------------------------------------- scene order and search

void Scene::walk(const std::function<void(SceneObject&)>& fn) const {
    // Explicit stack, depth first, children in order. The stack is the spare one, lent for
    // the walk (a walk from inside a walk makes its own).
    std::vector<ObjectId> stack;
    stack.swap(walk_scratch_);
    stack.assign(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        ObjectId id = stack.back();
        stack.pop_back();
        SceneObject* o = object_at(id);
        if (!o) continue;
        fn(*o);
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    if (stack.capacity() > walk_scratch_.capacity()) walk_scratch_.swap(stack);
}

std::vector<ObjectRef> Scene::roots() const {
    std::vector<ObjectRef> out;
    for (auto id : roots_) out.emplace_back(const_cast<Scene*>(this), id);
    return out;
}

void Scene::sibling_path(ObjectId id, std::vector<uint32_t>& out) const {
    out.clear();
    SceneObject* o = object_at(id);
    while (o) {
        SceneObject* p = object_at(o->transform_.parent_);
        const auto& list = p ? p->transform_.children_ : roots_;
        auto it = std::find(list.begin(), list.end(), o->id_);
        out.push_back(uint32_t(it - list.begin()));
        o = p;
    }
    std::reverse(out.begin(), out.end());
}

uint64_t Scene::type_version(std::string_view type_name) const {
    auto it = by_type_.find(type_name);
    return hierarchy_version_ + (it == by_type_.end() ? 0 : it->second.version);
}

const std::vector<Component*>& Scene::components_of_type(std::string_view type_name) const {
    static const std::vector<Component*> none;
    auto it = by_type_.find(type_name);
    return it == by_type_.end() ? none : it->second.list;
}

bool Scene::before_in_scene_order(ObjectId a, ObjectId b) const {
    std::vector<uint32_t>& pa = order_scratch_a_;
    std::vector<uint32_t>& pb = order_scratch_b_;
    sibling_path(a, pa);
    sibling_path(b, pb);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

ObjectRef Scene::first_in_scene_order(const std::vector<ObjectId>& cands) const {
    ObjectId best{};
    for (ObjectId id : cands) {
        SceneObject* o = object_at(id);
        if (!o || !o->active_in_hierarchy()) continue;
        if (best.is_none() || before_in_scene_order(id, best)) best = id;
    }
    if (best.is_none()) return {};
    return ObjectRef(const_cast<Scene*>(this), best);
}

ObjectRef Scene::find(std::string_view name) const {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return {};
    return first_in_scene_order(it->second.ids);
}

ObjectRef Scene::find(std::string_view name, FindMemo& memo) {
    if (memo.entry && memo.version == memo.entry->version && memo.epoch == find_epoch_)
        return memo.result;
    auto it = by_name_.find(name);
    if (it == by_name_.end()) it = by_name_.try_emplace(std::string(name)).first;
    memo.entry = &it->second;
    memo.version = it->second.version;
    memo.epoch = find_epoch_;
    memo.result = first_in_scene_order(it->second.ids);
    return memo.result;
}

ObjectRef Scene::find_with_tag(std::string_view tag) const {
    auto it = by_tag_.find(tag);
    if (it == by_tag_.end()) return {};
    return first_in_scene_order(it->second.ids);
}

std::vector<ObjectRef> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<ObjectRef> out;
    auto it = by_tag_.find(tag);
    if (it == by_tag_.end()) return out;
    std::vector<ObjectId> ids;
    for (ObjectId id : it->second.ids) {
        SceneObject* o = object_at(id);
        if (o && o->active_in_hierarchy()) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end(),
              [this](ObjectId a, ObjectId b) { return before_in_scene_order(a, b); });
    for (ObjectId id : ids) out.emplace_back(const_cast<Scene*>(this), id);
    return out;
}

ObjectRef Scene::find_path(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (ObjectId id : roots_) {
        SceneObject* o = object_at(id);
        if (!o || o->name_ != first) continue;
        if (slash == std::string_view::npos) return o->ref();
        ObjectRef r = o->transform_.find(path.substr(slash + 1));
        if (r) return r;
    }
    return {};
}

// ---------------------------------------------------------------- destruction

void Scene::destroy(ObjectRef ref) {
    SceneObject* o = ref.get();
    if (!o || o->is_template_ || o->pending_destroy_) return;
    o->pending_destroy_ = true;
    destroy_queue_.push_back(o->id_);
}

void Scene::destroy_at(ObjectRef ref, double at) {
    SceneObject* o = ref.get();
    if (!o || o->is_template_) return;
    if (o->destroy_at_ < 0 || at < o->destroy_at_) {
        if (o->destroy_at_ < 0) timed_destroys_.push_back(o->id_);
        o->destroy_at_ = at;
    }
}

void Scene::collect_subtree(ObjectId id, std::vector<ObjectId>& out) const {
    SceneObject* o = object_at(id);
    if (!o) return;
    out.push_back(id);
    for (ObjectId c : o->transform_.children_) collect_subtree(c, out);
}

void Scene::remove_object(ObjectId id) {
    // The subtree list is the spare one, lent for this call (and given back at the end).
    std::vector<ObjectId> tree;
    tree.swap(subtree_scratch_);
    tree.clear();
    collect_subtree(id, tree);
    if (tree.empty()) {
        subtree_scratch_.swap(tree);
        return;
    }
    // Callbacks first, while every object of the tree still exists.
    for (ObjectId oid : tree) {
        SceneObject* o = object_at(oid);
        if (!o) continue;
        o->pending_destroy_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) disable_component(*o->components_[i]);
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->awoken_) c->on_destroy();
        }
        host_.object_removing(*o);
    }
    // Detach the top from its parent or the root list.
    SceneObject* top = object_at(id);
    if (top) {
        SceneObject* p = object_at(top->transform_.parent_);
        if (p) {
            auto& ch = p->transform_.children_;
            ch.erase(std::remove(ch.begin(), ch.end(), id), ch.end());
        } else if (!clearing_) {
            // From the back: a loader undoing a refused file removes the newest roots first.
            auto it = std::find(roots_.rbegin(), roots_.rend(), id);
            if (it != roots_.rend()) roots_.erase(std::next(it).base());
        }
    }
    CopyPool* pool = parking_pool(tree);
    for (ObjectId oid : tree) free_object_storage(oid, pool);
    mark_structure_dirty();
    tree.clear();
    subtree_scratch_.swap(tree);
}

void Scene::free_object_storage(ObjectId oid, CopyPool* pool) {
    SceneObject* o = object_at(oid);
    if (!o) return;
    if (!o->components_.empty()) {
        host_.components_removing(*o);
        forget_components(*o);
        for (auto& c : o->components_) {
            if (ComponentTypeEntry* entry = c->type_entry_) {
                ++entry->version;
                // The list is in no order: the last entry takes the freed place.
                auto& v = entry->list;
                Component* last = v.back();
                v[c->type_slot_] = last;
                last->type_slot_ = c->type_slot_;
                v.pop_back();
            }
            ComponentSlot& cs = components_[c->id_.index];
            cs.ptr = nullptr;
            if (++cs.gen == 0) cs.gen = 1;
            free_components_.push_back(c->id_.index);
        }
    }
    if (!o->is_template_) index_remove(*o);
    if (!o->is_template_) --live_objects_;
    // Its children go after it (the subtree is freed from the top): they no longer see it.
    for (ObjectId cid : o->transform_.children_)
        if (SceneObject* c = object_at(cid)) c->transform_.parent_obj_ = nullptr;
    if (!o->is_template_ && o->serial_ < slot_of_serial_.size()) slot_of_serial_[o->serial_] = kNoSlot;
    ObjectSlot& s = objects_[oid.index];
    if (pool) park(std::move(s.obj), *pool);
    else s.obj.reset();  // `o` is gone from here on
    if (++s.gen == 0) s.gen = 1;
    free_objects_.push_back(oid.index);
}

void Scene::end_of_frame(double now) {
    if (!timed_destroys_.empty()) {
        // Kept in place, in their order: the ones still waiting move up.
        size_t kept = 0;
        for (ObjectId id : timed_destroys_) {
            SceneObject* o = object_at(id);
            if (!o) continue;
            if (o->destroy_at_ <= now) {
                if (!o->pending_destroy_) {
                    o->pending_destroy_ = true;
                    destroy_queue_.push_back(id);
                }
            } else {
                timed_destroys_[kept++] = id;
            }
        }
        timed_destroys_.resize(kept);
    }
    // on_destroy steps may ask for further removals: drain until quiet (the two lists trade
    // places, so both keep their capacity).
    for (int round = 0; round < 64 && !destroy_queue_.empty(); ++round) {
        destroying_.swap(destroy_queue_);
        destroy_queue_.clear();
        for (ObjectId id : destroying_) remove_object(id);
        destroying_.clear();
    }
}

void Scene::clear() {
    std::vector<ObjectId> roots = roots_;
    clearing_ = true;  // the root list is emptied once at the end, not object by object
    // The walk lists are rebuilt before the next walk: dropped whole here, not searched
    // for each removed component (a camp of thousands took seconds to tear down).
    update_order_.clear();
    late_order_.clear();
    gui_order_.clear();
    pending_inserts_.clear();
    order_dirty_ = true;
    for (ObjectId id : roots) remove_object(id);
    clearing_ = false;
    roots_.clear();
    slot_of_serial_.clear();
    destroy_queue_.clear();
    timed_destroys_.clear();
    pending_start_.clear();
    to_wake_.clear();
    host_.scene_cleared();
    mark_structure_dirty();
    order_dirty_ = true;
}

}  // namespace dg
