/*
 * Advances the game one frame at a time and links the scene, the scheduler and the systems. step()
 * first updates the clocks, then runs its phases in a fixed order, so a delay asked for in a phase
 * counts from this frame's clock_. The scene calls back when objects or components go, which lets
 * systems release their state and the scheduler drop calls and routines. A failed scene load ends
 * the frame early and asks to quit.
 */
#include "platform/loop/world.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace dg {

namespace detail {
double routine_clock(World* w) { return w ? w->time_precise() : 0.0; }
uint64_t routine_frame(World* w) { return w ? w->frame_count() : 0; }
}  // namespace detail

World::World() : scene_(this, *this, registry_), scheduler_(this, scene_) {}

// The scheduler is declared after the scene and so destroyed first; clearing here lets removal
// callbacks still find it alive.
World::~World() { clear_scene(); }

// ---------------------------------------------------------------- what the scene asks

void World::object_removing(SceneObject& obj) {
    for (auto& s : systems_) s->object_destroyed(*this, obj);
}

void World::components_removing(SceneObject& obj) {
    removing_ids_.clear();
    for (auto& c : obj.components()) removing_ids_.push_back(c->id());
    scheduler_.drop(removing_ids_);
}

void World::scene_cleared() {
    for (auto& s : systems_) s->scene_unloaded(*this);
}

void World::invoke(Component& c, std::string_view method, float delay, float interval,
                   bool repeat) {
    if (!scheduler_.invoke(c, method, clock_, delay, interval, repeat))
        log("cannot schedule " + std::string(method) + ": no such method on " + c.type_name());
}

// ---------------------------------------------------------------- templates and copies

TemplateRef World::template_ref(const std::string& name) {
    ObjectId root = scene_.template_root(name);
    if (root.is_none() && template_loader) {
        std::string err;
        template_error_.clear();
        if (!template_loader(*this, name, err)) template_error_ = err;
        root = scene_.template_root(name);
    }
    TemplateRef r;
    r.name = name;
    r.world = this;
    r.proto = root;
    return r;
}

ObjectRef World::instantiate(ObjectRef original, Vec3 position, Quat rotation) {
    SceneObject* src = original.get();
    if (!src) return {};
    ObjectRef copy = scene_.clone(*src);
    // Placed before end_batch, whose outermost call runs the creation and enable steps, so awake()
    // sees the final position.
    copy->transform().set_position(position);
    copy->transform().set_rotation(rotation);
    scene_.end_batch();
    return copy;
}

ObjectRef World::instantiate(ObjectRef original) {
    SceneObject* src = original.get();
    if (!src) return {};
    return instantiate(original, src->transform().position(), src->transform().rotation());
}

ObjectRef World::instantiate(const TemplateRef& t, Vec3 position, Quat rotation) {
    if (!t) return {};
    return instantiate(ObjectRef(&scene_, t.proto), position, rotation);
}

// ---------------------------------------------------------------- scenes and frames

bool World::load_scene_now(int index, std::string& error) {
    // The old scene goes first, so a failed load leaves the world empty, not on the previous
    // scene.
    clear_scene();
    scene_index_ = index;
    if (!scene_loader_) {
        error = "no scene loader is installed";
        return false;
    }
    scene_.begin_batch();
    bool ok = scene_loader_(*this, index, error);
    if (!ok) {
        scene_.abandon_batch();
        clear_scene();
        return false;
    }
    scene_.end_batch();
    // Off the frames: each template's first copy of the level is made in parked storage.
    scene_.park_ahead(kCopiesParkedAhead);
    return true;
}

void World::step(float real_dt) {
    if (!(real_dt >= 0)) real_dt = 0;  // also catches NaN
    // A real frame of 2 s at time scale 0.5 gives a delta_ of 1/6 s, while real_clock_ still gains
    // the full 2 s.
    unscaled_delta_ = std::min(real_dt, kMaxFrameTime);
    delta_ = unscaled_delta_ * time_scale_;
    clock_ += delta_;
    real_clock_ += real_dt;
    ++frame_;

    // 2. pending scene load
    if (pending_scene_ >= 0) {
        DG_PROFILE_ZONE(profiler_, "scene load");
        int idx = pending_scene_;
        // Reset before loading, so a load_scene() made during the load is kept for the next frame.
        pending_scene_ = -1;
        std::string err;
        if (!load_scene_now(idx, err)) {
            fatal_error_ = err;
            quit_requested_ = true;
            return;
        }
    }
    // 3. start steps
    {
        DG_PROFILE_ZONE(profiler_, "start steps");
        scene_.run_starts();
    }
    // 4. fixed physics steps
    fixed_accum_ += delta_;
    // A delta of 0.05 s on an empty accumulator runs two steps and carries 0.01 s over; the 1e-7
    // lets a sum that rounding left just short of a step still count.
    for (int n = 0; fixed_accum_ >= kFixedStep - 1e-7 && n < 20; ++n) {
        for_each_system([&](System& s) { s.fixed_step(*this, kFixedStep); });
        fixed_accum_ -= kFixedStep;
    }
    // At time scale 3 a capped frame adds 1 s, or 50 steps; 20 run and the other 0.6 s is
    // discarded.
    if (fixed_accum_ > kFixedStep) fixed_accum_ = 0;  // dropped steps after a stall
    // 5. retained-UI clicks
    for_each_system([&](System& s) { s.ui_clicks(*this); });
    // 6. per-frame updates
    {
        DG_PROFILE_ZONE(profiler_, "updates");
        scene_.run_updates();
    }
    // 7. due calls, 8. routines
    {
        DG_PROFILE_ZONE(profiler_, "calls");
        // A call queued with no delay during the updates is due at clock_ exactly, so it runs here
        // in the same frame.
        scheduler_.run_due(clock_);
    }
    {
        DG_PROFILE_ZONE(profiler_, "routines");
        scheduler_.run_routines(frame_, clock_);
    }
    // 9. late updates
    {
        DG_PROFILE_ZONE(profiler_, "late updates");
        scene_.run_late_updates();
    }
    // 10. animation, 11. GUI
    for_each_system([&](System& s) { s.animate(*this, delta_); });
    for_each_system([&](System& s) { s.gui(*this); });
    // 12. end of frame
    DG_PROFILE_ZONE(profiler_, "end of frame");
    // Takes the same clock that destroy() adds its delay to.
    scene_.end_of_frame(clock_);
    // A failed write is said once per kind and waits for the next change (Prefs::dirty);
    // a write may also have news (another instance left a damaged file, moved aside).
    if (prefs_.dirty()) {
        prefs_.flush();
        if (!prefs_.notice().empty()) {
            log(prefs_.notice());
            prefs_.clear_notice();
        }
    }
}

}  // namespace dg
