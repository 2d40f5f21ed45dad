// Scheduler: delayed and repeating calls by method name, and resumable routines.
//
// Calls wait in a queue ordered by due time (then by the order in which they were asked
// for), so a frame looks only at the calls that came due: its cost does not grow with the
// number of calls still waiting. A call asked for in the frame's call phase with no delay
// runs in the next frame. A repeating call runs at most once a frame; after a stall its
// next call is one interval after the frame.
//
// One call asked for again for the same component, method and due time while it waits
// (a behaviour that asks every frame while the clock stands still) is one queue entry that
// runs as many times as it was asked for. Calls that are due already are never joined, so
// a call asked for with no delay from inside a due call still waits for the next frame.
// Within one due time, the calls of such an entry run one after another at the place of
// the first request.
//
// A running level asks for calls every frame; their queue entries and per-component lists
// are kept for reuse when they go, and a call holds its method's name as the component's
// method table spells it (tables are static), so asking allocates nothing once warm.
//
// Routines belong to the component that started them and end with it. The World owns the
// scheduler, gives it the clock, and tells it when components go (drop()).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/loop/routine.h"
#include "platform/scene/handle.h"

namespace dg {

class Scene;

class Scheduler {
public:
    /// `owner` is handed to routines (their clock); `scene` finds the components.
    Scheduler(World* owner, const Scene& scene) : owner_(owner), scene_(scene) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Queues a call of `method` on `c`, `delay` seconds of game time after `now`; false
    /// (nothing queued) when `c` has no method of that name.
    bool invoke(Component& c, std::string_view method, double now, float delay,
                float interval, bool repeat);
    /// Cancels the component's calls of that name (all of its calls when empty).
    void cancel(const Component& c, std::string_view method);
    bool is_invoking(const Component& c, std::string_view method) const;
    /// Runs the calls due by game clock `now`, in due order.
    void run_due(double now);
    /// Queue entries waiting (one per component, method and due time).
    size_t pending_count() const { return queue_.size(); }

    /// Runs the routine up to its first wait; it belongs to `c`.
    void start_routine(Component& c, Routine&& r);
    void stop_routines(const Component& c);
    /// Resumes the routines whose wait has ended by `frame` and `now`.
    void run_routines(uint64_t frame, double now);
    size_t routine_count() const { return routines_.size(); }

    /// The components of `ids` are going: their calls and routines end.
    void drop(const std::vector<ComponentId>& ids);

private:
    struct Key {
        double due;
        uint64_t seq;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
        bool operator==(const Key& o) const { return due == o.due && seq == o.seq; }
    };
    struct Call {
        ComponentId target;
        const char* method;  ///< the name in the component's (static) method table
        float interval;
        bool repeat;
        uint32_t count;  ///< times asked for (one-shot calls); a repeating call is 1
    };
    struct RoutineSlot {
        ComponentId owner;
        Routine::Handle handle;
        bool kill = false;
    };
    static uint64_t target_key(ComponentId id) { return (uint64_t(id.index) << 32) | id.gen; }
    void forget(ComponentId target, const Key& key);
    using Queue = std::map<Key, Call>;
    using Targets = std::unordered_map<uint64_t, std::vector<Key>>;
    /// The target's list of keys, made (from a spare entry when there is one) when missing.
    std::vector<Key>& keys_of(uint64_t target);
    /// Removes a queue entry, keeping its node for the next call.
    void erase_call(Queue::iterator it);
    /// Removes a target's entry, keeping its node (and its list's capacity).
    void erase_target(Targets::iterator it);
    void erase_killed_routines();

    World* owner_;
    const Scene& scene_;
    Queue queue_;
    Targets by_target_;
    std::vector<Queue::node_type> spare_calls_;
    std::vector<Targets::node_type> spare_targets_;
    std::vector<Key> due_;  ///< reused by run_due
    uint64_t seq_ = 0;
    std::vector<RoutineSlot> routines_;
    Routine::Handle running_;
};

}  // namespace dg
