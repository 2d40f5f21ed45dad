// Scene lifecycle: waking and enabling components as objects become active, the batches
// that hold waking back, start steps, and the update / late update / GUI walk lists.
#include <algorithm>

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
    std::vector<ObjectId> queue = std::move(to_wake_);
    to_wake_.clear();
    for (ObjectId id : queue) {
        SceneObject* o = object_at(id);
        if (o && !o->is_template_ && !o->pending_destroy_ && o->active_in_hierarchy())
            wake_components(*o);
    }
}

void Scene::abandon_batch() {
    batch_depth_ = 0;
    to_wake_.clear();
}

void Scene::run_starts() {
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

// ---------------------------------------------------------------- walk lists

void Scene::rebuild_order() {
    pending_inserts_.clear();
    std::vector<Component*> all;
    walk([&](SceneObject& o) {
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
        return;
    }
    std::vector<Component*> list = std::move(pending_inserts_);
    pending_inserts_.clear();
    for (Component* c : list) place_in_order(c);
}

void Scene::place_in_order(Component* c) {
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
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipUpdate)) c->update();
    }
}

void Scene::run_late_updates() {
    flush_order_inserts();
    for (size_t i = 0; i < late_order_.size(); ++i) {
        Component* c = late_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipLate)) c->late_update();
    }
}

void Scene::run_gui_pass(const std::function<void(Component&)>& before_each) {
    flush_order_inserts();
    for (size_t i = 0; i < gui_order_.size(); ++i) {
        Component* c = gui_order_[i];
        if (c->live_ && c->started_ && !(c->skip_ & Component::kSkipGui)) {
            if (before_each) before_each(*c);
            c->on_gui();
        }
    }
}

}  // namespace dg
