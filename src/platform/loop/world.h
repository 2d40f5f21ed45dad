// World: the engine instance. It owns the scene's objects, the clock, the frame loop, calls
// by name, routines, and the services behaviours reach through it (input, preferences,
// log, random numbers, resources, engine systems), and the game's shared state.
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
//  12. render (systems)
//  13. end-of-frame destruction, then preferences written if a value changed
// Time: frame time = real frame time (capped at 1/3 s) x time scale; the game clock is the
// sum of frame times since the World was made and does not restart with a scene.
// Scene order is depth first over the top-level objects in creation order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/content/resources.h"
#include "platform/input/input.h"
#include "platform/loop/shared_state.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene_object.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace dg {

class World;

/// An engine service that hooks into the frame (physics, animation, GUI, render...).
class System {
public:
    virtual ~System() = default;
    virtual const char* name() const = 0;
    virtual void fixed_step(World&, float /*dt*/) {}
    virtual void ui_clicks(World&) {}
    virtual void animate(World&, float /*dt*/) {}
    virtual void gui(World&) {}
    virtual void render(World&) {}
    /// Before end-of-frame removal of `obj` (release backend state).
    virtual void object_destroyed(World&, SceneObject&) {}
    virtual void scene_unloaded(World&) {}
    /// Adds this system's section(s) to the report.
    virtual void report(World&, nlohmann::json&) {}
};

/// Content type registry: makes and copies components by their content name.
class ComponentRegistry {
public:
    using Make = std::unique_ptr<Component> (*)();
    using Clone = std::unique_ptr<Component> (*)(const Component&);
    struct Entry {
        Make make;
        Clone clone;
    };
    template <class T>
    void add() {
        entries_[T::kTypeName] = Entry{
            []() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
            [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            }};
    }
    const Entry* find(std::string_view name) const {
        auto it = entries_.find(std::string(name));
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const;

private:
    std::map<std::string, Entry> entries_;
};

/// Loads scene `index` into the world; false with `error` set (one line) on bad content.
using SceneLoader = std::function<bool(World&, int index, std::string& error)>;

class World {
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

    /// Runs one frame of `real_dt` seconds (see the frame order above).
    void step(float real_dt);
    /// Clears the per-frame input edges; backends then write this frame's input.
    void begin_input_frame() { input_.begin_frame(); }

    // ---- objects ----
    ObjectRef create_object(std::string name, ObjectRef parent = {});
    /// Destroys the object and its children at the end of this frame, or `delay` seconds
    /// of game time later.
    void destroy(ObjectRef obj, float delay = 0);
    /// Removes the object and its children at once. Only for loaders undoing a refused
    /// file; behaviours use destroy().
    void remove_now(ObjectRef obj) {
        if (obj) remove_object(obj.id());
    }
    /// Copies a live object or a template at a world position and rotation; the copy is
    /// named "<name>(Clone)" and references inside the copied subtree point into the copy.
    ObjectRef instantiate(ObjectRef original, Vec3 position, Quat rotation);
    ObjectRef instantiate(ObjectRef original);
    ObjectRef instantiate(const TemplateRef& t, Vec3 position, Quat rotation);

    /// First active object of that exact name in scene order; none if absent.
    ObjectRef find(std::string_view name) const;
    /// Object at a path from the top ("Root/Child"); includes inactive objects.
    ObjectRef find_path(std::string_view path) const;
    ObjectRef find_with_tag(std::string_view tag) const;
    std::vector<ObjectRef> find_all_with_tag(std::string_view tag) const;
    /// Every component of type T on active objects, in scene order.
    template <class T>
    std::vector<T*> find_components() const {
        std::vector<T*> out;
        walk_scene([&](SceneObject& o) {
            if (!o.active_in_hierarchy()) return;
            for (auto& c : o.components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        });
        return out;
    }
    template <class T>
    T* find_component() const {
        T* found = nullptr;
        walk_scene([&](SceneObject& o) {
            if (found || !o.active_in_hierarchy()) return;
            found = o.get_component<T>();
        });
        return found;
    }
    /// Visits every scene object (not templates) depth first in scene order.
    void walk_scene(const std::function<void(SceneObject&)>& fn) const;
    std::vector<ObjectRef> roots() const;
    size_t object_count() const { return live_objects_; }

    SceneObject* object_at(ObjectId id) const;
    Component* component_at(ComponentId id) const;

    // ---- templates ----
    /// Makes an empty template root (the content loader fills it).
    ObjectRef create_template_root(const std::string& name);
    TemplateRef template_ref(const std::string& name) const;
    /// A reference from inside a template to an object outside it, resolved by scene path
    /// each time the template is copied.
    struct OutsideRef {
        ComponentId component;
        std::string field;
        std::string path;
        std::string component_type;  ///< empty: the field holds an object reference
    };
    void add_outside_ref(ObjectId template_root, OutsideRef r);
    /// Forgets a template (one whose content failed to load).
    void drop_template(const std::string& name);
    /// Why the last template load failed; empty after a success.
    const std::string& last_template_error() const { return template_error_; }
    /// Loads templates by name on demand (set by the content module).
    std::function<bool(World&, const std::string& name, std::string& error)> template_loader;

    // ---- scenes ----
    void set_scene_loader(SceneLoader l) { scene_loader_ = std::move(l); }
    /// Asks for scene `index`; it replaces the current scene at the start of the next frame.
    void load_scene(int index) { pending_scene_ = index; }
    int scene_index() const { return scene_index_; }
    int scene_count() const { return scene_count_; }
    void set_scene_count(int n) { scene_count_ = n; }
    /// Loads a scene now (start-up and tests). False with error on bad content.
    bool load_scene_now(int index, std::string& error);
    /// Unloads everything of the current scene at once.
    void clear_scene();
    /// Error of a scene load that failed during step(); the runner stops with it.
    const std::string& fatal_error() const { return fatal_error_; }
    void set_fatal_error(std::string e) { fatal_error_ = std::move(e); }
    /// Between begin_batch and end_batch, new objects and components are not woken; the
    /// outermost end_batch runs their creation and enable steps in scene order. Loaders and
    /// copying use it so that every reference is in place before any awake() runs.
    void begin_batch() { ++batch_depth_; }
    void end_batch();

    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // ---- calls by name and routines ----
    void invoke(Component& c, std::string_view method, float delay, float interval, bool repeat);
    void cancel_invoke(Component& c, std::string_view method);
    bool is_invoking(const Component& c, std::string_view method) const;
    void start_routine(Component& c, Routine r);
    void stop_routines(Component& c);
    size_t pending_invoke_count() const { return invokes_.size(); }
    size_t routine_count() const { return routines_.size(); }

    // ---- services ----
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }
    Prefs& prefs() { return prefs_; }
    Log& log() { return log_; }
    void log(std::string line) { log_.write(std::move(line)); }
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
        return raw;
    }
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    /// The game's own state that outlives scene loads (none until the game sets it).
    SharedState* shared_state() const { return shared_state_.get(); }
    void set_shared_state(std::unique_ptr<SharedState> s) { shared_state_ = std::move(s); }

    /// Calls on_gui of every started, enabled component on an active object, in scene
    /// order (the GUI system runs this once per GUI event). `before_each`, when given, runs
    /// just before each on_gui (the GUI resets its per-behaviour skin and tint there).
    void run_gui_pass(const std::function<void(Component&)>& before_each = nullptr);

    // ---- used by SceneObject / Component ----
    void on_active_changed(SceneObject& o, bool was_active_in_hierarchy);
    void on_enabled_changed(Component& c);
    void attach_component(SceneObject& o, std::unique_ptr<Component> c);
    void on_name_changed(SceneObject& o, const std::string& old_name);
    void on_tag_changed(SceneObject& o, const std::string& old_tag);
    void mark_structure_dirty() { touch_structure(); }
    /// Changes whenever objects or components are added or removed, or objects re-parented:
    /// systems cache scene walks against it.
    uint64_t structure_version() const { return structure_version_; }
    /// Every component whose content name is `type_name`, scene and templates alike, in no
    /// particular order (callers filter by activity and order by scene order as they need).
    const std::vector<Component*>& components_of_type(std::string_view type_name) const;
    /// Changes whenever a component of that content name is added or removed, or any object
    /// is re-parented (so caches of "these components in scene order" know when to rebuild).
    uint64_t type_version(std::string_view type_name) const;
    /// Whether object `a` comes before `b` in scene order.
    bool before_in_scene_order(ObjectId a, ObjectId b) const { return scene_order_less(a, b); }
    void reparent(SceneObject& o, ObjectId new_parent);

private:
    struct ObjectSlot {
        uint32_t gen = 1;
        std::unique_ptr<SceneObject> obj;
    };
    struct ComponentSlot {
        uint32_t gen = 1;
        Component* ptr = nullptr;
    };
    struct PendingCall {
        ComponentId target;
        std::string method;
        double due;
        float interval;
        bool repeat;
        uint64_t seq;
    };
    struct RoutineSlot {
        ComponentId owner;
        Routine::Handle handle;
        bool kill = false;
    };

    ObjectId alloc_object(std::unique_ptr<SceneObject> o);
    ComponentId alloc_component(Component* c);
    void wake_components(SceneObject& o);
    void free_object_storage(ObjectId id);
    void activate_tree(SceneObject& o);
    void deactivate_tree(SceneObject& o);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void rebuild_order();
    void run_starts();
    void run_invokes();
    void run_routines();
    void end_of_frame();
    void remove_object(ObjectId id);
    void collect_subtree(ObjectId id, std::vector<ObjectId>& out) const;
    ObjectRef clone_tree(SceneObject& src, bool is_template_source);
    void index_add(SceneObject& o);
    void index_remove(SceneObject& o);
    void index_erase(bool by_name, const std::string& key, SceneObject& o);
    ObjectRef first_in_scene_order(const std::vector<ObjectId>& candidates) const;
    bool scene_order_less(ObjectId a, ObjectId b) const;
    void sibling_path(ObjectId id, std::vector<uint32_t>& out) const;

    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> free_objects_;
    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> free_components_;
    std::vector<ObjectId> roots_;
    std::vector<ObjectId> template_roots_;
    std::map<std::string, ObjectId> templates_by_name_;
    std::map<uint32_t, std::vector<OutsideRef>> outside_refs_;  ///< by template root index
    std::unordered_map<std::string, std::vector<ObjectId>> by_name_;
    std::unordered_map<std::string, std::vector<ObjectId>> by_tag_;
    size_t live_objects_ = 0;

    void touch_structure() { ++structure_version_; }
    void order_insert(Component* c);
    void order_remove(Component* c);
    void flush_order_inserts();
    void place_in_order(Component* c);
    std::vector<Component*> pending_inserts_;
    bool order_dirty_ = true;
    uint64_t structure_version_ = 1;
    std::map<std::string, std::vector<Component*>, std::less<>> by_type_;
    std::map<std::string, uint64_t, std::less<>> type_versions_;
    uint64_t hierarchy_version_ = 0;
    std::vector<Component*> update_order_;
    std::vector<Component*> late_order_;
    std::vector<Component*> gui_order_;
    int batch_depth_ = 0;
    bool clearing_ = false;
    Routine::Handle running_routine_;
    std::vector<Component*> pending_start_;
    std::vector<ObjectId> to_wake_;
    std::vector<ObjectId> destroy_queue_;
    std::vector<ObjectId> timed_destroys_;

    std::vector<PendingCall> invokes_;
    uint64_t invoke_seq_ = 0;
    std::vector<RoutineSlot> routines_;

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
    mutable std::string template_error_;
    bool quit_requested_ = false;

    InputState input_;
    Prefs prefs_;
    Log log_;
    Random random_;
    Resources resources_;
    ComponentRegistry registry_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unique_ptr<SharedState> shared_state_;
    int screen_w_ = 1280;
    int screen_h_ = 720;
    Platform platform_ = Platform::Desktop;
};


}  // namespace dg
