// World: the engine instance. It composes the Scene (objects, templates, lifecycle; see
// scene/scene.h), the Scheduler (calls by name, routines; see loop/scheduler.h) and the
// services behaviours reach through it (input, preferences, log, random numbers,
// resources, engine systems, the game's shared state), and keeps the clock and the frame
// loop.
//
// Frame order of step(), one thread:
//   1. input (written by the caller's backends before step(); see begin_input_frame)
//   2. pending scene load
//   3. start steps of components enabled since the last frame
//   4. fixed physics steps, 0.02 s of scaled time each, with contact callbacks (systems)
//   5. retained-UI clicks (systems)
//   6. per-frame updates, by update_order() then scene order
//   7. delayed and repeating calls that came due
//   8. routine resumptions
//   9. late updates
//  10. animation and value-animation advance (systems)
//  11. GUI passes: layout, input events, repaint (systems)
//  12. end-of-frame destruction, then preferences written if a value changed
// Drawing is not a step: after step() the caller turns the scene into a RenderFrame
// (render/scene_render.h) and hands it to a renderer.
// Time: frame time = real frame time (capped at 1/3 s) x time scale; the game clock is the
// sum of frame times since the World was made and does not restart with a scene.
// Scene order is depth first over the top-level objects in creation order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/content/resources.h"
#include "platform/input/input.h"
#include "platform/loop/profiler.h"
#include "platform/loop/scheduler.h"
#include "platform/loop/shared_state.h"
#include "platform/loop/system.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/reflect.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace dg {

class World;

/// Loads scene `index` into the world; false with `error` set (one line) on bad content.
using SceneLoader = std::function<bool(World&, int index, std::string& error)>;

class World final : private SceneHost {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- time ----
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
    /// Scaled seconds since the previous frame (0 while time is stopped).
    float delta_time() const { return delta_; }
    /// Unscaled seconds since the previous frame.
    float unscaled_delta_time() const { return unscaled_delta_; }
    /// Game clock: scaled seconds since start.
    float time() const { return float(clock_); }
    double time_precise() const { return clock_; }
    /// Real (unscaled) seconds since start.
    double real_time() const { return real_clock_; }
    /// Frames begun so far; the first frame is 1.
    uint64_t frame_count() const { return frame_; }
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    /// Copies of each template parked when a scene loads (Scene::park_ahead).
    static constexpr size_t kCopiesParkedAhead = 1;

    /// Everything the clock carries from frame to frame, for replays that resume a session.
    struct ClockState {
        double clock = 0, real_clock = 0, fixed_accum = 0;
        uint64_t frame = 0;
        float time_scale = 1;
    };
    ClockState clock_state() const {
        return {clock_, real_clock_, fixed_accum_, frame_, time_scale_};
    }
    void restore_clock(const ClockState& c) {
        clock_ = c.clock;
        real_clock_ = c.real_clock;
        fixed_accum_ = c.fixed_accum;
        frame_ = c.frame;
        time_scale_ = c.time_scale;
    }

    /// Runs one frame of `real_dt` seconds (see the frame order above).
    void step(float real_dt);
    /// Clears the per-frame input edges; backends then write this frame's input.
    void begin_input_frame() { input_.begin_frame(); }

    // ---- objects (the scene's, see scene/scene.h) ----
    Scene& scene() { return scene_; }
    const Scene& scene() const { return scene_; }
    ObjectRef create_object(std::string name, ObjectRef parent = {}) {
        return scene_.create_object(std::move(name), parent);
    }
    /// Destroys the object and its children at the end of this frame, or `delay` seconds
    /// of game time later.
    void destroy(ObjectRef obj, float delay = 0) {
        if (delay <= 0) scene_.destroy(obj);
        else scene_.destroy_at(obj, clock_ + double(delay));
    }
    /// Removes the object and its children at once. Only for loaders undoing a refused
    /// file; behaviours use destroy().
    void remove_now(ObjectRef obj) { scene_.remove_now(obj); }
    /// Copies a live object or a template at a world position and rotation; the copy is
    /// named "<name>(Clone)" and references inside the copied subtree point into the copy.
    ObjectRef instantiate(ObjectRef original, Vec3 position, Quat rotation);
    ObjectRef instantiate(ObjectRef original);
    ObjectRef instantiate(const TemplateRef& t, Vec3 position, Quat rotation);

    /// First active object of that exact name in scene order; none if absent.
    ObjectRef find(std::string_view name) const { return scene_.find(name); }
    /// find(name) for a caller that asks every frame: answered from `memo` while nothing
    /// that could change the answer has happened (see Scene::find).
    ObjectRef find(std::string_view name, Scene::FindMemo& memo) { return scene_.find(name, memo); }
    /// Object at a path from the top ("Root/Child"); includes inactive objects.
    ObjectRef find_path(std::string_view path) const { return scene_.find_path(path); }
    ObjectRef find_with_tag(std::string_view tag) const { return scene_.find_with_tag(tag); }
    std::vector<ObjectRef> find_all_with_tag(std::string_view tag) const {
        return scene_.find_all_with_tag(tag);
    }
    /// Every component of type T on active objects, in scene order.
    template <class T>
    std::vector<T*> find_components() const {
        std::vector<T*> out;
        find_components(out);
        return out;
    }
    /// The same into `out` (emptied first), so that a caller asking every frame keeps the
    /// list's storage.
    template <class T>
    void find_components(std::vector<T*>& out) const {
        out.clear();
        walk_scene([&](SceneObject& o) {
            if (!o.active_in_hierarchy()) return;
            for (auto& c : o.components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        });
    }
    /// The first component of type T on the first active object in scene order that has
    /// one; null when none. Behaviours ask this every frame (is there a main menu, a level?),
    /// so a type that nothing derives from (final, with a content name) is answered from the
    /// scene's list of that type's components, not by a walk over every object.
    template <class T>
    T* find_component() const {
        if constexpr (requires { T::kTypeName; } && std::is_final_v<T>) {
            const SceneObject* first = nullptr;
            for (const Component* c : scene_.components_of_type(T::kTypeName)) {
                const SceneObject& o = c->object();
                if (&o == first || o.is_template() || !o.active_in_hierarchy()) continue;
                if (!first || scene_.before_in_scene_order(o.id(), first->id())) first = &o;
            }
            return first ? first->get_component<T>() : nullptr;
        } else {
            T* found = nullptr;
            walk_scene([&](SceneObject& o) {
                if (found || !o.active_in_hierarchy()) return;
                found = o.get_component<T>();
            });
            return found;
        }
    }
    /// Visits every scene object (not templates) depth first in scene order.
    void walk_scene(const std::function<void(SceneObject&)>& fn) const { scene_.walk(fn); }
    std::vector<ObjectRef> roots() const { return scene_.roots(); }
    size_t object_count() const { return scene_.object_count(); }

    SceneObject* object_at(ObjectId id) const { return scene_.object_at(id); }
    Component* component_at(ComponentId id) const { return scene_.component_at(id); }

    // ---- templates ----
    /// Makes an empty template root (the content loader fills it).
    ObjectRef create_template_root(const std::string& name) {
        return scene_.create_template_root(name);
    }
    /// The template of that name, loaded from content on first use (through
    /// template_loader); none when unknown or refused (last_template_error says why).
    TemplateRef template_ref(const std::string& name);
    /// A reference from inside a template to an object outside it, resolved by scene path
    /// each time the template is copied.
    using OutsideRef = Scene::OutsideRef;
    void add_outside_ref(ObjectId template_root, OutsideRef r) {
        scene_.add_outside_ref(template_root, std::move(r));
    }
    /// Forgets a template (one whose content failed to load).
    void drop_template(const std::string& name) { scene_.drop_template(name); }
    /// Why the last template load failed; empty after a success.
    const std::string& last_template_error() const { return template_error_; }
    /// Loads templates by name on demand (set by the content module).
    std::function<bool(World&, const std::string& name, std::string& error)> template_loader;

    // ---- scenes ----
    void set_scene_loader(SceneLoader l) { scene_loader_ = std::move(l); }
    /// Asks for scene `index`; it replaces the current scene at the start of the next frame.
    void load_scene(int index) { pending_scene_ = index; }
    /// The scene asked for by load_scene() that the next frame loads; -1 when none.
    int pending_scene() const { return pending_scene_; }
    int scene_index() const { return scene_index_; }
    int scene_count() const { return scene_count_; }
    void set_scene_count(int n) { scene_count_ = n; }
    /// Loads a scene now (start-up and tests). False with error on bad content.
    bool load_scene_now(int index, std::string& error);
    /// Unloads everything of the current scene at once.
    void clear_scene() { scene_.clear(); }
    /// Error of a scene load that failed during step(); the runner stops with it.
    const std::string& fatal_error() const { return fatal_error_; }
    void set_fatal_error(std::string e) { fatal_error_ = std::move(e); }
    /// Between begin_batch and end_batch, new objects and components are not woken; the
    /// outermost end_batch runs their creation and enable steps in scene order. Loaders and
    /// copying use it so that every reference is in place before any awake() runs.
    void begin_batch() { scene_.begin_batch(); }
    void end_batch() { scene_.end_batch(); }

    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // ---- calls by name and routines (see loop/scheduler.h) ----
    void invoke(Component& c, std::string_view method, float delay, float interval,
                bool repeat) override;
    void cancel_invoke(Component& c, std::string_view method) override {
        scheduler_.cancel(c, method);
    }
    bool is_invoking(const Component& c, std::string_view method) const override {
        return scheduler_.is_invoking(c, method);
    }
    void start_routine(Component& c, Routine&& r) override {
        scheduler_.start_routine(c, std::move(r));
    }
    void stop_routines(Component& c) override { scheduler_.stop_routines(c); }
    /// Pending call entries (see loop/scheduler.h).
    size_t pending_invoke_count() const { return scheduler_.pending_count(); }
    size_t routine_count() const { return scheduler_.routine_count(); }

    // ---- services ----
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }
    Prefs& prefs() { return prefs_; }
    Log& log() { return log_; }
    void log(std::string line) override { log_.write(std::move(line)); }
    Random& random() { return random_; }
    Resources& resources() { return resources_; }
    ComponentRegistry& registry() { return registry_; }

    int screen_width() const { return screen_w_; }
    int screen_height() const { return screen_h_; }
    void set_screen_size(int w, int h) { screen_w_ = w; screen_h_ = h; }
    Platform platform() const { return platform_; }
    void set_platform(Platform p) { platform_ = p; }
    /// Windows player or editor: the mouse drives aiming and the right button zooms.
    bool is_desktop_platform() const { return platform_ != Platform::Mobile; }

    template <class T>
    T* add_system(std::unique_ptr<T> s) {
        T* raw = s.get();
        systems_.push_back(std::move(s));
        system_cache_.clear();
        return raw;
    }
    /// The first system that is a T, or null. Found by a cast search once per type, then
    /// remembered (until the next add_system), since game code asks for it every frame.
    template <class T>
    T* system() const {
        const std::type_info* type = &typeid(T);
        for (const auto& [t, found] : system_cache_)
            if (t == type) return static_cast<T*>(found);
        T* found = nullptr;
        for (auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        system_cache_.emplace_back(type, static_cast<void*>(found));
        return found;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    /// Milliseconds per frame phase and per system (see loop/profiler.h); off by default.
    Profiler& profiler() { return profiler_; }
    const Profiler& profiler() const { return profiler_; }

    /// The game's own state that outlives scene loads (none until the game sets it).
    SharedState* shared_state() const { return shared_state_.get(); }
    void set_shared_state(std::unique_ptr<SharedState> s) { shared_state_ = std::move(s); }

    /// Calls on_gui of every started, enabled component on an active object, in scene
    /// order (the GUI system runs this once per GUI event). `before_each`, when given, runs
    /// just before each on_gui (the GUI resets its per-behaviour skin and tint there).
    /// Outside the repaint event (`repaint` false) behaviours that only draw are left out.
    void run_gui_pass(const std::function<void(Component&)>& before_each = nullptr,
                      bool repaint = true) {
        scene_.run_gui_pass(before_each, repaint);
    }

    /// Changes whenever objects or components are added or removed, or objects re-parented:
    /// systems cache scene walks against it.
    uint64_t structure_version() const { return scene_.structure_version(); }
    void mark_structure_dirty() { scene_.mark_structure_dirty(); }
    /// Every component whose content name is `type_name`, scene and templates alike, in no
    /// particular order (callers filter by activity and order by scene order as they need).
    const std::vector<Component*>& components_of_type(std::string_view type_name) const {
        return scene_.components_of_type(type_name);
    }
    /// Changes whenever a component of that content name is added or removed, or any object
    /// is re-parented (so caches of "these components in scene order" know when to rebuild).
    uint64_t type_version(std::string_view type_name) const {
        return scene_.type_version(type_name);
    }
    /// Whether object `a` comes before `b` in scene order.
    bool before_in_scene_order(ObjectId a, ObjectId b) const {
        return scene_.before_in_scene_order(a, b);
    }

private:
    /// Runs `hook` on every system, each in its own profiling zone.
    template <class F>
    void for_each_system(const F& hook) {
        for (auto& s : systems_) {
            DG_PROFILE_ZONE(profiler_, s->name());
            hook(*s);
        }
    }

    // SceneHost
    void object_removing(SceneObject& obj) override;
    void components_removing(SceneObject& obj) override;
    void scene_cleared() override;

    // Declared first: the scene and the scheduler are made from them and go after them.
    ComponentRegistry registry_;
    InputState input_;
    Prefs prefs_;
    Log log_;
    Random random_;
    Resources resources_;
    std::vector<std::unique_ptr<System>> systems_;
    /// system<T>()'s answers by type.
    mutable std::vector<std::pair<const std::type_info*, void*>> system_cache_;
    std::unique_ptr<SharedState> shared_state_;
    Profiler profiler_;

    Scene scene_;
    Scheduler scheduler_;

    float time_scale_ = 1;
    float delta_ = 0;
    float unscaled_delta_ = 0;
    double clock_ = 0;
    double real_clock_ = 0;
    double fixed_accum_ = 0;
    uint64_t frame_ = 0;

    SceneLoader scene_loader_;
    int pending_scene_ = -1;
    int scene_index_ = -1;
    int scene_count_ = 0;
    std::string fatal_error_;
    std::string template_error_;
    bool quit_requested_ = false;
    std::vector<ComponentId> removing_ids_;  ///< scratch of components_removing

    int screen_w_ = 1280;
    int screen_h_ = 720;
    Platform platform_ = Platform::Desktop;
};

}  // namespace dg
