#include "platform/loop/world.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace dg {

namespace detail {
double routine_clock(World* w) { return w ? w->time_precise() : 0.0; }
uint64_t routine_frame(World* w) { return w ? w->frame_count() : 0; }
}  // namespace detail

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : entries_) out.push_back(k);
    return out;
}

World::World() = default;

World::~World() {
    clear_scene();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Templates go last; their components never woke, so no callbacks run.
    for (auto& slot : objects_) slot.obj.reset();
}

// ---------------------------------------------------------------- storage

ObjectId World::alloc_object(std::unique_ptr<SceneObject> o) {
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

ComponentId World::alloc_component(Component* c) {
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

SceneObject* World::object_at(ObjectId id) const {
    if (id.gen == 0 || id.index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[id.index];
    return s.gen == id.gen ? s.obj.get() : nullptr;
}

Component* World::component_at(ComponentId id) const {
    if (id.gen == 0 || id.index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[id.index];
    return s.gen == id.gen ? s.ptr : nullptr;
}

// ---------------------------------------------------------------- objects

ObjectRef World::create_object(std::string name, ObjectRef parent) {
    auto o = std::make_unique<SceneObject>();
    SceneObject* raw = o.get();
    raw->world_ = this;
    raw->name_ = std::move(name);
    raw->transform_.owner_ = raw;
    raw->id_ = alloc_object(std::move(o));
    SceneObject* p = parent.get();
    if (p) {
        raw->transform_.parent_ = p->id_;
        p->transform_.children_.push_back(raw->id_);
        raw->is_template_ = p->is_template_;
    } else {
        roots_.push_back(raw->id_);
    }
    if (!raw->is_template_) index_add(*raw);
    else --live_objects_;  // templates are not scene objects
    if (batch_depth_ > 0) to_wake_.push_back(raw->id_);
    touch_structure();
    return raw->ref();
}

ObjectRef World::create_template_root(const std::string& name) {
    auto o = std::make_unique<SceneObject>();
    SceneObject* raw = o.get();
    raw->world_ = this;
    raw->name_ = name;
    raw->is_template_ = true;
    raw->transform_.owner_ = raw;
    raw->id_ = alloc_object(std::move(o));
    --live_objects_;  // templates are not scene objects
    template_roots_.push_back(raw->id_);
    templates_by_name_[name] = raw->id_;
    return raw->ref();
}

TemplateRef World::template_ref(const std::string& name) const {
    auto it = templates_by_name_.find(name);
    if (it == templates_by_name_.end() && template_loader) {
        std::string err;
        auto* self = const_cast<World*>(this);
        template_error_.clear();
        if (!self->template_loader(*self, name, err)) template_error_ = err;
        it = templates_by_name_.find(name);
    }
    TemplateRef r;
    r.name = name;
    r.world = const_cast<World*>(this);
    if (it != templates_by_name_.end()) r.proto = it->second;
    return r;
}

void World::drop_template(const std::string& name) {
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

void World::add_outside_ref(ObjectId root, OutsideRef r) {
    outside_refs_[root.index].push_back(std::move(r));
}

// The name and tag indexes keep, for each name, the objects that carry it in no particular
// order (lookups pick the first in scene order); each object knows its slot, so removal is a
// swap with the last entry.
namespace {
using Index = std::unordered_map<std::string, std::vector<ObjectId>>;
}

void World::index_add(SceneObject& o) {
    auto& names = by_name_[o.name_];
    o.name_slot_ = uint32_t(names.size());
    names.push_back(o.id_);
    auto& tags = by_tag_[o.tag_];
    o.tag_slot_ = uint32_t(tags.size());
    tags.push_back(o.id_);
}

void World::index_erase(bool by_name, const std::string& key, SceneObject& o) {
    Index& index = by_name ? by_name_ : by_tag_;
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& v = it->second;
    uint32_t slot = by_name ? o.name_slot_ : o.tag_slot_;
    if (slot >= v.size() || v[slot] != o.id_) return;
    if (slot + 1 != v.size()) {
        v[slot] = v.back();
        if (SceneObject* moved = object_at(v[slot])) (by_name ? moved->name_slot_ : moved->tag_slot_) = slot;
    }
    v.pop_back();
    if (v.empty()) index.erase(it);
}

void World::index_remove(SceneObject& o) {
    index_erase(true, o.name_, o);
    index_erase(false, o.tag_, o);
}

void World::on_name_changed(SceneObject& o, const std::string& old_name) {
    if (o.is_template_) return;
    index_erase(true, old_name, o);
    auto& names = by_name_[o.name_];
    o.name_slot_ = uint32_t(names.size());
    names.push_back(o.id_);
}

void World::on_tag_changed(SceneObject& o, const std::string& old_tag) {
    if (o.is_template_) return;
    index_erase(false, old_tag, o);
    auto& tags = by_tag_[o.tag_];
    o.tag_slot_ = uint32_t(tags.size());
    tags.push_back(o.id_);
}

void World::reparent(SceneObject& o, ObjectId new_parent) {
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
        np->transform_.children_.push_back(o.id_);
    } else {
        o.transform_.parent_ = {};
        roots_.push_back(o.id_);
    }
    ++o.transform_.version_;
    touch_structure();
    order_dirty_ = true;
    ++hierarchy_version_;
}

void World::attach_component(SceneObject& o, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->world_ = this;
    raw->object_ = &o;
    raw->id_ = alloc_component(raw);
    by_type_[raw->type_name()].push_back(raw);
    ++type_versions_[raw->type_name()];
    o.components_.push_back(std::move(c));
    touch_structure();
    if (!o.is_template_ && !order_dirty_) {
        // A component on the newest top-level tree is last in scene order: it can join the
        // walk lists in place. Anywhere else the lists are rebuilt before the next walk.
        SceneObject* top = &o;
        while (SceneObject* p = object_at(top->transform_.parent_)) top = p;
        if (!roots_.empty() && roots_.back() == top->id_) order_insert(raw);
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

void World::walk_scene(const std::function<void(SceneObject&)>& fn) const {
    // Explicit stack, depth first, children in order.
    std::vector<ObjectId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        ObjectId id = stack.back();
        stack.pop_back();
        SceneObject* o = object_at(id);
        if (!o) continue;
        fn(*o);
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

std::vector<ObjectRef> World::roots() const {
    std::vector<ObjectRef> out;
    for (auto id : roots_) out.emplace_back(const_cast<World*>(this), id);
    return out;
}

void World::sibling_path(ObjectId id, std::vector<uint32_t>& out) const {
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

uint64_t World::type_version(std::string_view type_name) const {
    auto it = type_versions_.find(type_name);
    return hierarchy_version_ + (it == type_versions_.end() ? 0 : it->second);
}

void World::order_insert(Component* c) {
    // Joins the walk lists before the next walk, never in the middle of one.
    pending_inserts_.push_back(c);
}

void World::flush_order_inserts() {
    if (order_dirty_) {
        pending_inserts_.clear();
        rebuild_order();
        return;
    }
    std::vector<Component*> list = std::move(pending_inserts_);
    pending_inserts_.clear();
    for (Component* c : list) place_in_order(c);
}

void World::place_in_order(Component* c) {
    // New components are last in scene order: they go after the last entry of their
    // priority, found from the back where they nearly always belong.
    int prio = c->update_order();
    auto place = [&](std::vector<Component*>& list) {
        auto it = list.end();
        while (it != list.begin() && (*(it - 1))->update_order() > prio) --it;
        list.insert(it, c);
    };
    if (!(c->skip_ & Component::kSkipUpdate)) place(update_order_);
    if (!(c->skip_ & Component::kSkipLate)) place(late_order_);
    if (!(c->skip_ & Component::kSkipGui)) gui_order_.push_back(c);
}

void World::order_remove(Component* c) {
    // Removed components are mostly recent copies near the end: search from the back.
    for (auto* list : {&update_order_, &late_order_, &gui_order_, &pending_inserts_}) {
        auto it = std::find(list->rbegin(), list->rend(), c);
        if (it != list->rend()) list->erase(std::next(it).base());
    }
}

const std::vector<Component*>& World::components_of_type(std::string_view type_name) const {
    static const std::vector<Component*> none;
    auto it = by_type_.find(type_name);
    return it == by_type_.end() ? none : it->second;
}

bool World::scene_order_less(ObjectId a, ObjectId b) const {
    std::vector<uint32_t> pa, pb;
    sibling_path(a, pa);
    sibling_path(b, pb);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

ObjectRef World::first_in_scene_order(const std::vector<ObjectId>& cands) const {
    ObjectId best{};
    for (ObjectId id : cands) {
        SceneObject* o = object_at(id);
        if (!o || !o->active_in_hierarchy()) continue;
        if (best.is_none() || scene_order_less(id, best)) best = id;
    }
    if (best.is_none()) return {};
    return ObjectRef(const_cast<World*>(this), best);
}

ObjectRef World::find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    if (it == by_name_.end()) return {};
    return first_in_scene_order(it->second);
}

ObjectRef World::find_with_tag(std::string_view tag) const {
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return {};
    return first_in_scene_order(it->second);
}

std::vector<ObjectRef> World::find_all_with_tag(std::string_view tag) const {
    std::vector<ObjectRef> out;
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return out;
    std::vector<ObjectId> ids;
    for (ObjectId id : it->second) {
        SceneObject* o = object_at(id);
        if (o && o->active_in_hierarchy()) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end(),
              [this](ObjectId a, ObjectId b) { return scene_order_less(a, b); });
    for (ObjectId id : ids) out.emplace_back(const_cast<World*>(this), id);
    return out;
}

ObjectRef World::find_path(std::string_view path) const {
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

// ---------------------------------------------------------------- lifecycle

void World::enable_component(Component& c) {
    if (c.live_ || !c.enabled_ || !c.awoken_) return;
    c.live_ = true;
    c.on_enable();
    if (!c.started_) pending_start_.push_back(&c);
}

void World::disable_component(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    c.on_disable();
}

void World::wake_components(SceneObject& o) {
    // Index loop: a creation step may add components to its own object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
        enable_component(*c);
        if (!o.active_in_hierarchy()) return;  // the step switched its own object off
    }
}

void World::activate_tree(SceneObject& o) {
    if (o.is_template_ || o.pending_destroy_) return;
    wake_components(o);
    std::vector<ObjectId> children = o.transform_.children_;
    for (ObjectId id : children) {
        SceneObject* c = object_at(id);
        if (c && c->active_ && o.active_in_hierarchy()) activate_tree(*c);
    }
}

void World::deactivate_tree(SceneObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) disable_component(*o.components_[i]);
    std::vector<ObjectId> children = o.transform_.children_;
    for (ObjectId id : children) {
        SceneObject* c = object_at(id);
        if (c && c->active_) deactivate_tree(*c);
    }
}

void World::on_active_changed(SceneObject& o, bool was) {
    if (o.is_template_ || batch_depth_ > 0) return;
    bool now = o.active_in_hierarchy();
    if (!was && now) activate_tree(o);
    else if (was && !now) deactivate_tree(o);
}

void World::on_enabled_changed(Component& c) {
    if (batch_depth_ > 0 || c.object_->is_template_) return;
    if (c.enabled_) {
        if (c.object_->active_in_hierarchy()) enable_component(c);
    } else {
        disable_component(c);
    }
}

void World::end_batch() {
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    std::vector<ObjectId> queue = std::move(to_wake_);
    to_wake_.clear();
    for (ObjectId id : queue) {
        SceneObject* o = object_at(id);
        if (o && !o->is_template_ && !o->pending_destroy_ && o->active_in_hierarchy())
            wake_components(*o);
    }
}

void World::rebuild_order() {
    pending_inserts_.clear();
    std::vector<Component*> all;
    walk_scene([&](SceneObject& o) {
        for (auto& c : o.components_) all.push_back(c.get());
    });
    std::stable_sort(all.begin(), all.end(), [](Component* a, Component* b) {
        return a->update_order() < b->update_order();
    });
    update_order_.clear();
    late_order_.clear();
    gui_order_.clear();
    for (Component* c : all) {
        if (!(c->skip_ & Component::kSkipUpdate)) update_order_.push_back(c);
        if (!(c->skip_ & Component::kSkipLate)) late_order_.push_back(c);
    }
    walk_scene([&](SceneObject& o) {
        for (auto& c : o.components_)
            if (!(c->skip_ & Component::kSkipGui)) gui_order_.push_back(c.get());
    });
    order_dirty_ = false;
}

void World::run_starts() {
    for (int round = 0; round < 16 && !pending_start_.empty(); ++round) {
        std::vector<Component*> list = std::move(pending_start_);
        pending_start_.clear();
        for (Component* c : list) {
            if (c->live_ && !c->started_) {
                c->started_ = true;
                c->start();
            }
        }
    }
}

void World::run_gui_pass(const std::function<void(Component&)>& before_each) {
    flush_order_inserts();
    // Like the update walk: the list does not change during a walk (new components join
    // before the next one, removals wait for the end of the frame).
    for (size_t i = 0; i < gui_order_.size(); ++i) {
        Component* c = gui_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipGui)) {
            if (before_each) before_each(*c);
            c->on_gui();
        }
    }
}

// ---------------------------------------------------------------- calls by name

void World::invoke(Component& c, std::string_view method, float delay, float interval,
                   bool repeat) {
    const MethodTable* t = c.methods();
    if (!t || !t->find(method)) {
        log("cannot schedule " + std::string(method) + ": no such method on " + c.type_name());
        return;
    }
    invokes_.push_back({c.id_, std::string(method), clock_ + double(std::max(delay, 0.0f)),
                        interval, repeat, ++invoke_seq_});
}

void World::cancel_invoke(Component& c, std::string_view method) {
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [&](const PendingCall& p) {
                                      return p.target == c.id_ &&
                                             (method.empty() || p.method == method);
                                  }),
                   invokes_.end());
}

bool World::is_invoking(const Component& c, std::string_view method) const {
    for (auto& p : invokes_)
        if (p.target == c.id_ && (method.empty() || p.method == method)) return true;
    return false;
}

void World::run_invokes() {
    std::vector<std::pair<double, uint64_t>> due;
    for (auto& p : invokes_)
        if (p.due <= clock_) due.push_back({p.due, p.seq});
    std::sort(due.begin(), due.end());
    for (auto& [when, seq] : due) {
        auto it = std::find_if(invokes_.begin(), invokes_.end(),
                               [s = seq](const PendingCall& p) { return p.seq == s; });
        if (it == invokes_.end()) continue;  // cancelled by an earlier call
        Component* c = component_at(it->target);
        if (!c) {
            invokes_.erase(it);
            continue;
        }
        std::string method = it->method;
        if (it->repeat) {
            double step = std::max(double(it->interval), 1e-4);
            it->due += step;
            if (it->due <= clock_) it->due = clock_ + step;  // one call per frame at most
        } else {
            invokes_.erase(it);
        }
        c->call(method);
    }
}

void World::start_routine(Component& c, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    h.promise().world = this;
    routines_.push_back({c.id_, h});
    Routine::Handle prev = running_routine_;
    running_routine_ = h;
    h.resume();
    running_routine_ = prev;
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [h](const RoutineSlot& s) { return s.handle == h; });
    if (it != routines_.end() && (h.promise().done || it->kill)) {
        h.destroy();
        routines_.erase(it);
    }
}

void World::stop_routines(Component& c) {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->owner == c.id_) {
            if (it->handle == running_routine_) {
                it->kill = true;
                ++it;
            } else {
                it->handle.destroy();
                it = routines_.erase(it);
            }
        } else {
            ++it;
        }
    }
}

void World::run_routines() {
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineSlot& s = routines_[i];
        if (s.kill || !component_at(s.owner)) {
            s.kill = true;
            continue;
        }
        auto& p = s.handle.promise();
        if (p.done || frame_ < p.min_frame || clock_ < p.resume_at) continue;
        Routine::Handle h = s.handle;
        Routine::Handle prev = running_routine_;
        running_routine_ = h;
        h.resume();
        running_routine_ = prev;
    }
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->kill || it->handle.promise().done || !component_at(it->owner)) {
            it->handle.destroy();
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- destruction

void World::destroy(ObjectRef ref, float delay) {
    SceneObject* o = ref.get();
    if (!o || o->is_template_) return;
    if (delay <= 0) {
        if (!o->pending_destroy_) {
            o->pending_destroy_ = true;
            destroy_queue_.push_back(o->id_);
        }
        return;
    }
    double at = clock_ + double(delay);
    if (o->destroy_at_ < 0 || at < o->destroy_at_) {
        if (o->destroy_at_ < 0) timed_destroys_.push_back(o->id_);
        o->destroy_at_ = at;
    }
}

void World::collect_subtree(ObjectId id, std::vector<ObjectId>& out) const {
    SceneObject* o = object_at(id);
    if (!o) return;
    out.push_back(id);
    for (ObjectId c : o->transform_.children_) collect_subtree(c, out);
}

void World::remove_object(ObjectId id) {
    std::vector<ObjectId> tree;
    collect_subtree(id, tree);
    if (tree.empty()) return;
    // Callbacks first, while every object of the tree still exists.
    for (ObjectId oid : tree) {
        SceneObject* o = object_at(oid);
        if (!o) continue;
        o->pending_destroy_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            disable_component(*c);
        }
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->awoken_) c->on_destroy();
        }
        for (auto& s : systems_) s->object_destroyed(*this, *o);
    }
    // Detach the top from its parent or the root list.
    SceneObject* top = object_at(id);
    if (top) {
        SceneObject* p = object_at(top->transform_.parent_);
        if (p) {
            auto& ch = p->transform_.children_;
            ch.erase(std::remove(ch.begin(), ch.end(), id), ch.end());
        } else if (!clearing_) {
            roots_.erase(std::remove(roots_.begin(), roots_.end(), id), roots_.end());
        }
    }
    for (ObjectId oid : tree) free_object_storage(oid);
    touch_structure();
}

void World::free_object_storage(ObjectId oid) {
    SceneObject* o = object_at(oid);
    if (!o) return;
    std::unordered_set<uint32_t> dead;
    for (auto& c : o->components_) dead.insert(c->id_.index);
    if (!dead.empty()) {
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                      [&](const PendingCall& p) {
                                          return dead.count(p.target.index) &&
                                                 component_at(p.target) != nullptr;
                                      }),
                       invokes_.end());
        for (auto& r : routines_)
            if (dead.count(r.owner.index) && component_at(r.owner)) r.kill = true;
        for (auto it = routines_.begin(); it != routines_.end();) {
            if (it->kill && it->handle != running_routine_) {
                it->handle.destroy();
                it = routines_.erase(it);
            } else {
                ++it;
            }
        }
        pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(),
                                            [&](Component* c) { return c->object_ == o; }),
                             pending_start_.end());
        for (auto& c : o->components_) {
            if (!order_dirty_) order_remove(c.get());
            ++type_versions_[c->type_name()];
            auto bt = by_type_.find(c->type_name());
            if (bt != by_type_.end()) {
                auto& v = bt->second;
                v.erase(std::remove(v.begin(), v.end(), c.get()), v.end());
            }
            ComponentSlot& cs = components_[c->id_.index];
            cs.ptr = nullptr;
            if (++cs.gen == 0) cs.gen = 1;
            free_components_.push_back(c->id_.index);
        }
    }
    if (!o->is_template_) index_remove(*o);
    if (!o->is_template_) --live_objects_;
    ObjectSlot& s = objects_[oid.index];
    s.obj.reset();
    if (++s.gen == 0) s.gen = 1;
    free_objects_.push_back(oid.index);
}

void World::end_of_frame() {
    if (!timed_destroys_.empty()) {
        std::vector<ObjectId> keep;
        for (ObjectId id : timed_destroys_) {
            SceneObject* o = object_at(id);
            if (!o) continue;
            if (o->destroy_at_ <= clock_) {
                if (!o->pending_destroy_) {
                    o->pending_destroy_ = true;
                    destroy_queue_.push_back(id);
                }
            } else {
                keep.push_back(id);
            }
        }
        timed_destroys_ = std::move(keep);
    }
    // on_destroy steps may ask for further removals: drain until quiet.
    for (int round = 0; round < 64 && !destroy_queue_.empty(); ++round) {
        std::vector<ObjectId> q = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (ObjectId id : q) remove_object(id);
    }
}

void World::clear_scene() {
    std::vector<ObjectId> roots = roots_;
    clearing_ = true;  // the root list is emptied once at the end, not object by object
    for (ObjectId id : roots) remove_object(id);
    clearing_ = false;
    roots_.clear();
    destroy_queue_.clear();
    timed_destroys_.clear();
    pending_start_.clear();
    to_wake_.clear();
    for (auto& s : systems_) s->scene_unloaded(*this);
    touch_structure();
    order_dirty_ = true;
}

// ---------------------------------------------------------------- copies

namespace {
class RemapVisitor : public NullFieldVisitor {
public:
    const std::unordered_map<uint32_t, ObjectId>* objects;
    const std::unordered_map<uint32_t, ComponentId>* comps;
    World* world;
    void visit(const char*, ObjectRef& r, int) override {
        auto it = objects->find(r.id().index);
        if (!r.id().is_none() && it != objects->end()) r = ObjectRef(world, it->second);
    }
    void visit_component(const char*, ComponentRefBase& r, bool (*)(Component*), const char*,
                         int) override {
        auto it = comps->find(r.id().index);
        if (!r.id().is_none() && it != comps->end()) r.reset_to(world, it->second);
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
                r.reset_to(&c->world(), c->id());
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

ObjectRef World::clone_tree(SceneObject& src, bool from_template) {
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
                log(std::string("cannot copy component ") + c->type_name() + ": unregistered");
                continue;
            }
            Component* nc = d.attach(e->clone(*c));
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
    remap.world = this;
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

ObjectRef World::instantiate(ObjectRef original, Vec3 position, Quat rotation) {
    SceneObject* src = original.get();
    if (!src) return {};
    ObjectRef copy = clone_tree(*src, src->is_template_ && src->transform_.parent_.is_none());
    copy->transform().set_position(position);
    copy->transform().set_rotation(rotation);
    end_batch();
    return copy;
}

ObjectRef World::instantiate(ObjectRef original) {
    SceneObject* src = original.get();
    if (!src) return {};
    return instantiate(original, src->transform_.position(), src->transform_.rotation());
}

ObjectRef World::instantiate(const TemplateRef& t, Vec3 position, Quat rotation) {
    if (!t) return {};
    return instantiate(ObjectRef(this, t.proto), position, rotation);
}

// ---------------------------------------------------------------- scenes and frames

bool World::load_scene_now(int index, std::string& error) {
    clear_scene();
    scene_index_ = index;
    if (!scene_loader_) {
        error = "no scene loader is installed";
        return false;
    }
    begin_batch();
    bool ok = scene_loader_(*this, index, error);
    if (!ok) {
        batch_depth_ = 0;
        to_wake_.clear();
        clear_scene();
        return false;
    }
    end_batch();
    return true;
}

void World::step(float real_dt) {
    if (!(real_dt >= 0)) real_dt = 0;  // also catches NaN
    unscaled_delta_ = std::min(real_dt, kMaxFrameTime);
    delta_ = unscaled_delta_ * time_scale_;
    clock_ += delta_;
    real_clock_ += real_dt;
    ++frame_;

    // 2. pending scene load
    if (pending_scene_ >= 0) {
        int idx = pending_scene_;
        pending_scene_ = -1;
        std::string err;
        if (!load_scene_now(idx, err)) {
            fatal_error_ = err;
            quit_requested_ = true;
            return;
        }
    }
    // 3. start steps
    run_starts();
    // 4. fixed physics steps
    fixed_accum_ += delta_;
    for (int n = 0; fixed_accum_ >= kFixedStep - 1e-7 && n < 20; ++n) {
        for (auto& s : systems_) s->fixed_step(*this, kFixedStep);
        fixed_accum_ -= kFixedStep;
    }
    if (fixed_accum_ > kFixedStep) fixed_accum_ = 0;  // dropped steps after a stall
    // 5. retained-UI clicks
    for (auto& s : systems_) s->ui_clicks(*this);
    // 6. per-frame updates
    flush_order_inserts();
    for (size_t i = 0; i < update_order_.size(); ++i) {
        Component* c = update_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipUpdate)) c->update();
    }
    // 7. due calls, 8. routines
    run_invokes();
    run_routines();
    // 9. late updates
    flush_order_inserts();
    for (size_t i = 0; i < late_order_.size(); ++i) {
        Component* c = late_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipLate)) c->late_update();
    }
    // 10. animation, 11. GUI, 12. render
    for (auto& s : systems_) s->animate(*this, delta_);
    for (auto& s : systems_) s->gui(*this);
    for (auto& s : systems_) s->render(*this);
    // 13. end of frame
    end_of_frame();
    if (prefs_.dirty() && !prefs_.flush()) {
        log(prefs_.notice());
        prefs_.clear_notice();
    }
}

}  // namespace dg
