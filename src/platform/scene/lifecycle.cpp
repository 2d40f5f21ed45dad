// Scene lifecycle: waking and enabling components as objects become active, the batches
// that hold waking back, start steps, and the update / late update / GUI walk lists.
#include <algorithm>
#include <typeinfo>

#include "platform/scene/scene.h"

namespace dg {

void Scene::enable_component(Component& c) {
    if (c.live_ || !c.enabled_ || !c.awoken_) return;
    c.live_ = true;
    c.on_enable();
    if (!c.started_) pending_start_.push_back(&c);
}

void Scene::disable_component(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    c.on_disable();
}

void Scene::wake_components(SceneObject& o) {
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

void Scene::activate_tree(SceneObject& o) {
    if (o.is_template_ || o.pending_destroy_) return;
    wake_components(o);
    std::vector<ObjectId> children = o.transform_.children_;
    for (ObjectId id : children) {
        SceneObject* c = object_at(id);
        if (c && c->active_ && o.active_in_hierarchy()) activate_tree(*c);
    }
}

void Scene::deactivate_tree(SceneObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) disable_component(*o.components_[i]);
    std::vector<ObjectId> children = o.transform_.children_;
    for (ObjectId id : children) {
        SceneObject* c = object_at(id);
        if (c && c->active_) deactivate_tree(*c);
    }
}

void Scene::on_active_changed(SceneObject& o, bool was) {
    ++find_epoch_;
    if (o.is_template_ || batch_depth_ > 0) return;
    bool now = o.active_in_hierarchy();
    if (!was && now) activate_tree(o);
    else if (was && !now) deactivate_tree(o);
}

void Scene::on_enabled_changed(Component& c) {
    if (batch_depth_ > 0 || c.object_->is_template_) return;
    if (c.enabled_) {
        if (c.object_->active_in_hierarchy()) enable_component(c);
    } else {
        disable_component(c);
    }
}

void Scene::end_batch() {
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    // The queue is walked while creation steps may open and close batches of their own, so
    // it moves out; to_wake_ takes the spare list's capacity, and the spare takes it back.
    std::vector<ObjectId> queue;
    queue.swap(to_wake_);
    to_wake_.swap(waking_);
    for (ObjectId id : queue) {
        SceneObject* o = object_at(id);
        if (o && !o->is_template_ && !o->pending_destroy_ && o->active_in_hierarchy())
            wake_components(*o);
    }
    queue.clear();
    waking_.swap(queue);
}

void Scene::abandon_batch() {
    batch_depth_ = 0;
    to_wake_.clear();
}

void Scene::run_starts() {
    for (int round = 0; round < 16 && !pending_start_.empty(); ++round) {
        starting_.swap(pending_start_);  // both keep their capacity
        pending_start_.clear();
        for (Component* c : starting_) {
            if (c->live_ && !c->started_) {
                c->started_ = true;
                c->start();
            }
        }
        starting_.clear();
    }
}

// ---------------------------------------------------------------- walk lists

// A component that does not override update / late_update / on_gui says so the first time
// the walk calls it (the base sets its skip bit). Such a finding holds for its whole C++
// type (not its content name, which a subclass may share), so it is remembered by type:
// later components of that type never join that walk, and the ones already listed are
// dropped before the next walk. The walks then visit only components with work to do,
// however many idle meshes, colliders and copies the scene has.

unsigned Scene::learned_skips(const Component& c) {
    // By the type's address first: every new copy's components ask, and comparing type
    // names against every idle type was a string compare each.
    const std::type_info& type = typeid(c);
    for (const auto& [t, bits] : skips_by_address_)
        if (t == &type) return bits;
    unsigned found = 0;
    for (const auto& [t, bits] : idle_types_)
        if (*t == type) found = bits;
    skips_by_address_.emplace_back(&type, found);
    return found;
}

void Scene::learn_idle(const Component& c, unsigned bit) {
    const std::type_info& type = typeid(c);
    for (auto& [t, bits] : skips_by_address_)
        if (*t == type) bits |= bit;
    for (auto& [t, bits] : idle_types_) {
        if (*t != type) continue;
        if (!(bits & bit)) {
            bits |= bit;
            idle_learned_ = true;
        }
        return;
    }
    idle_types_.emplace_back(&type, bit);
    idle_learned_ = true;
}

void Scene::drop_idle_from_walks() {
    idle_learned_ = false;
    auto drop = [&](std::vector<Component*>& list, unsigned bit) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](Component* c) {
                                      c->skip_ |= learned_skips(*c);
                                      return (c->skip_ & bit) != 0;
                                  }),
                   list.end());
    };
    drop(update_order_, Component::kSkipUpdate);
    drop(late_order_, Component::kSkipLate);
    drop(gui_order_, Component::kSkipGui);
}

void Scene::rebuild_order() {
    pending_inserts_.clear();
    std::vector<Component*> all;
    walk([&](SceneObject& o) {
        for (auto& c : o.components_) {
            c->skip_ |= learned_skips(*c);
            all.push_back(c.get());
        }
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
    walk([&](SceneObject& o) {
        for (auto& c : o.components_)
            if (!(c->skip_ & Component::kSkipGui)) gui_order_.push_back(c.get());
    });
    order_dirty_ = false;
}

void Scene::flush_order_inserts() {
    if (order_dirty_) {
        pending_inserts_.clear();
        rebuild_order();
        idle_learned_ = false;
        return;
    }
    if (idle_learned_) drop_idle_from_walks();
    if (pending_inserts_.empty()) return;
    inserting_.swap(pending_inserts_);  // both keep their capacity
    pending_inserts_.clear();
    for (Component* c : inserting_) place_in_order(c);
    inserting_.clear();
}

void Scene::place_in_order(Component* c) {
    c->skip_ |= learned_skips(*c);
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

void Scene::order_remove(Component* c) {
    // Removed components are mostly recent copies near the end: search from the back.
    for (auto* list : {&update_order_, &late_order_, &gui_order_, &pending_inserts_}) {
        auto it = std::find(list->rbegin(), list->rend(), c);
        if (it != list->rend()) list->erase(std::next(it).base());
    }
}

void Scene::forget_components(SceneObject& o) {
    pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(),
                                        [&](Component* c) { return c->object_ == &o; }),
                         pending_start_.end());
    if (!order_dirty_)
        for (auto& c : o.components_) order_remove(c.get());
}

// The walks: the lists do not change during a walk (new components join before the next
// one, removals wait for the end of the frame).

void Scene::run_updates() {
    flush_order_inserts();
    for (size_t i = 0; i < update_order_.size(); ++i) {
        Component* c = update_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipUpdate)) {
            c->update();
            if (c->skip_ & Component::kSkipUpdate) learn_idle(*c, Component::kSkipUpdate);
        }
    }
}

void Scene::run_late_updates() {
    flush_order_inserts();
    for (size_t i = 0; i < late_order_.size(); ++i) {
        Component* c = late_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipLate)) {
            c->late_update();
            if (c->skip_ & Component::kSkipLate) learn_idle(*c, Component::kSkipLate);
        }
    }
}

void Scene::run_gui_pass(const std::function<void(Component&)>& before_each, bool repaint) {
    flush_order_inserts();
    for (size_t i = 0; i < gui_order_.size(); ++i) {
        Component* c = gui_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipGui) &&
            (repaint || !c->gui_draws_only())) {
            if (before_each) before_each(*c);
            c->on_gui();
            if (c->skip_ & Component::kSkipGui) learn_idle(*c, Component::kSkipGui);
        }
    }
}

}  // namespace dg
