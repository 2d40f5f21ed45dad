/*
 * Runs methods by name at a set game time and resumes coroutines when their waits end. A waiting
 * call lives in two places: queue_, ordered by due time and sequence number, and its component's
 * key list in by_target_, which lets calls be cancelled without walking the queue. Both must
 * change together. Removed map nodes go to spare lists and come back with new contents. Routine
 * handles in routines_ are owned and destroyed here; running_ marks the one executing, which may
 * only be flagged for removal.
 */
#include "platform/loop/scheduler.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/scene/scene.h"

namespace dg {

Scheduler::~Scheduler() {
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
}

// ---------------------------------------------------------------- calls by name

bool Scheduler::invoke(Component& c, std::string_view method, double now, float delay,
                       float interval, bool repeat) {
    const MethodTable* t = c.methods();
    const Method* m = t ? t->find(method) : nullptr;
    if (!m) return false;
    const double due = now + double(std::max(delay, 0.0f));
    std::vector<Key>& keys = keys_of(target_key(c.id()));
    // Only a one-shot call due in the future joins a waiting twin. With the clock held at 2.0,
    // asking twice for a delay of 0.5 gives due 2.5 both times, so one entry ends with count 2.
    if (!repeat && due > now) {
        for (const Key& k : keys) {
            Call& call = queue_.at(k);
            if (k.due == due && !call.repeat && method == call.method) {
                ++call.count;
                return true;
            }
        }
    }
    Key key{due, ++seq_};
    // Holds the method table's spelling of the name, since the caller's string_view may not
    // outlive this call.
    const Call call{c.id(), m->name, interval, repeat, 1};
    if (spare_calls_.empty()) {
        queue_.emplace(key, call);
    } else {
        Queue::node_type node = std::move(spare_calls_.back());
        spare_calls_.pop_back();
        node.key() = key;
        node.mapped() = call;
        queue_.insert(std::move(node));
    }
    keys.push_back(key);
    return true;
}

std::vector<Scheduler::Key>& Scheduler::keys_of(uint64_t target) {
    auto it = by_target_.find(target);
    if (it != by_target_.end()) return it->second;
    if (spare_targets_.empty()) return by_target_[target];
    Targets::node_type node = std::move(spare_targets_.back());
    spare_targets_.pop_back();
    node.key() = target;
    return by_target_.insert(std::move(node)).position->second;
}

void Scheduler::erase_call(Queue::iterator it) { spare_calls_.push_back(queue_.extract(it)); }

void Scheduler::erase_target(Targets::iterator it) {
    Targets::node_type node = by_target_.extract(it);
    node.mapped().clear();
    spare_targets_.push_back(std::move(node));
}

void Scheduler::forget(ComponentId target, const Key& key) {
    auto it = by_target_.find(target_key(target));
    if (it == by_target_.end()) return;
    auto& keys = it->second;
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (keys.empty()) erase_target(it);
}

void Scheduler::cancel(const Component& c, std::string_view method) {
    auto it = by_target_.find(target_key(c.id()));
    if (it == by_target_.end()) return;
    auto& keys = it->second;
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const Key& k) {
                                  // remove_if tests each key once, so the queue entry can be
                                  // erased here as its key leaves the list.
                                  auto q = queue_.find(k);
                                  DG_ASSERT(q != queue_.end(), "every listed call is queued");
                                  if (!method.empty() && q->second.method != method) return false;
                                  erase_call(q);
                                  return true;
                              }),
               keys.end());
    if (keys.empty()) erase_target(it);
}

bool Scheduler::is_invoking(const Component& c, std::string_view method) const {
    auto it = by_target_.find(target_key(c.id()));
    if (it == by_target_.end()) return false;
    // Lists left empty are erased, so finding one means a call is waiting.
    if (method.empty()) return true;
    for (const Key& k : it->second)
        if (queue_.at(k).method == method) return true;
    return false;
}

void Scheduler::run_due(double now) {
    // The calls due as the phase begins; calls asked for while it runs wait for the next.
    due_.clear();
    for (auto it = queue_.begin(); it != queue_.end() && it->first.due <= now; ++it)
        due_.push_back(it->first);
    for (size_t i = 0; i < due_.size(); ++i) {
        for (;;) {
            // Looked up afresh on every turn, because a method just run may have cancelled this
            // call or others in due_.
            auto it = queue_.find(due_[i]);
            if (it == queue_.end()) break;  // cancelled, or all its calls ran
            Call& call = it->second;
            Component* c = scene_.component_at(call.target);
            if (!c) {
                forget(call.target, it->first);
                erase_call(it);
                break;
            }
            const char* method = call.method;
            bool again = false;
            if (call.repeat) {
                // The key keeps its sequence number and moves by one interval: due 1.0 with
                // interval 0.5 becomes 1.5, but at now 3.0 that is past, so it becomes 3.5. The
                // floor of 1e-4 keeps a zero interval moving forward.
                double step = std::max(double(call.interval), 1e-4);
                Key next{it->first.due + step, it->first.seq};
                if (next.due <= now) next.due = now + step;  // one call per frame at most
                // Requeued before the method runs, so the method can cancel its own repetition.
                auto node = queue_.extract(it);
                node.key() = next;
                queue_.insert(std::move(node));
                auto& keys = by_target_[target_key(call.target)];
                std::replace(keys.begin(), keys.end(), due_[i], next);
            } else if (--call.count > 0) {
                again = true;
            } else {
                forget(call.target, it->first);
                erase_call(it);
            }
            c->call(method);
            if (!again) break;
        }
    }
}

// ---------------------------------------------------------------- routines

void Scheduler::start_routine(Component& c, Routine&& r) {
    Routine::Handle h = r.release();
    if (!h) return;
    // Set before the first resume, because a wait reads the clock through the promise's world.
    h.promise().world = owner_;
    routines_.push_back({c.id(), h});
    Routine::Handle prev = running_;
    running_ = h;
    h.resume();
    running_ = prev;
    // Searched for again, since the code just run may have added or removed slots and moved this
    // one.
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [h](const RoutineSlot& s) { return s.handle == h; });
    if (it != routines_.end() && (h.promise().done || it->kill)) {
        h.destroy();
        routines_.erase(it);
    }
}

void Scheduler::stop_routines(const Component& c) {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->owner == c.id()) {
            if (it->handle == running_) {
                // Destroying a coroutine that is executing is undefined, so it is flagged and goes
                // once it has suspended.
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

void Scheduler::run_routines(uint64_t frame, double now) {
    // The count is taken first because the pass may start routines, which have already run to
    // their first wait; the second bound covers slots erased meanwhile.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineSlot& s = routines_[i];
        if (s.kill || !scene_.component_at(s.owner)) {
            s.kill = true;
            continue;
        }
        auto& p = s.handle.promise();
        // Both tests must pass: a wait of 0.5 s begun in frame 10 at clock 3.0 resumes in the
        // first frame from 11 on whose clock is at least 3.5.
        if (p.done || frame < p.min_frame || now < p.resume_at) continue;
        Routine::Handle h = s.handle;
        Routine::Handle prev = running_;
        running_ = h;
        h.resume();
        running_ = prev;
    }
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->kill || it->handle.promise().done || !scene_.component_at(it->owner)) {
            it->handle.destroy();
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
}

void Scheduler::erase_killed_routines() {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->kill && it->handle != running_) {
            it->handle.destroy();
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
}

void Scheduler::drop(const std::vector<ComponentId>& ids) {
    for (ComponentId id : ids) {
        auto it = by_target_.find(target_key(id));
        if (it == by_target_.end()) continue;
        for (const Key& k : it->second)
            if (auto q = queue_.find(k); q != queue_.end()) erase_call(q);
        erase_target(it);
    }
    if (routines_.empty()) return;
    // An object has a handful of components: a plain search beats a set (and allocates
    // nothing).
    for (auto& r : routines_) {
        uint64_t owner = target_key(r.owner);
        for (ComponentId id : ids)
            if (target_key(id) == owner) r.kill = true;
    }
    // A routine whose own component is going stays flagged while it runs; the sweep in
    // run_routines or the end of start_routine destroys it.
    erase_killed_routines();
}

}  // namespace dg
