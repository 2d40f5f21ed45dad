// Component: the base of every behaviour and every engine component on a scene object.
//
// Lifecycle, driven by the Scene and the World (see loop/world.h for the frame order):
//   awake()       creation step: once, when the object is first active in the hierarchy
//                 (at scene load for active objects, even when the component is disabled)
//   on_enable()   each time the component becomes enabled on an active object
//   start()       once, before the first update, the first time it is enabled
//   update()      every frame while enabled and active (also while time is stopped)
//   late_update() after all updates and due calls of the frame
//   on_gui()      once per GUI event (layout, input, repaint) while enabled and active
//   on_collision  physics contact with another collider
//   on_disable()  when disabled, deactivated or destroyed
//   on_destroy()  when the object is removed at the end of the frame
// A component that does not override update/late_update/on_gui drops out of that walk
// after its first call, so idle components cost nothing per frame.
//
// Each concrete type declares its content name with DG_COMPONENT(Class, "content name").
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/handle.h"

namespace dg {

class InputState;
class Routine;
struct ComponentTypeEntry;

/// What a physics contact tells each of the two objects involved.
struct Collision {
    ObjectRef other;  ///< the object whose collider was touched
    Vec3 point;       ///< a contact point in world space
    Vec3 normal;      ///< contact normal pointing toward this object
};

class Component {
public:
    Component() = default;
    /// Components are never copied as C++ objects: a copy of a template or an object is
    /// made afresh and given the designer fields through the field list (reflect/copy.h).
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    /// The content name of the concrete type.
    virtual const char* type_name() const = 0;
    /// The field list, in declared order.
    virtual void fields(FieldVisitor&) {}
    /// Bytes of the concrete type (0: not known), so that a reader of the field list can
    /// tell the members it visits from values made on the way (replay/state.h).
    virtual size_t type_size() const { return 0; }
    /// Methods callable by name (delayed calls, repeating calls, button bindings).
    virtual const MethodTable* methods() const { return nullptr; }
    /// Lower runs earlier within a frame's update walk; equal values keep scene order.
    virtual int update_order() const { return 0; }

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() { skip_ |= kSkipUpdate; }
    virtual void late_update() { skip_ |= kSkipLate; }
    virtual void on_gui() { skip_ |= kSkipGui; }
    /// True for a behaviour whose on_gui only draws (labels and pictures: no controls, no
    /// state of its own or the game's changed): the GUI runs it for the repaint event
    /// alone, since layout and input events have nothing for it to do.
    virtual bool gui_draws_only() const { return false; }
    virtual void on_collision(const Collision&) {}
    virtual void on_destroy() {}

    bool enabled() const { return enabled_; }
    /// Enabling on an active object runs on_enable (and start next frame if never started).
    void set_enabled(bool on);
    /// Enabled and its object active in the hierarchy.
    bool is_active_and_enabled() const { return live_; }

    SceneObject& object() const { return *object_; }
    ObjectRef object_ref() const;
    Transform& transform() const;
    World& world() const { return *world_; }
    Scene& scene() const { return *scene_; }
    ComponentId id() const { return id_; }
    template <class T>
    Ref<T> ref_as() {
        Ref<T> r;
        r.reset_to(scene_, id_);
        return r;
    }

    // ---- calls by name and routines, owned by this component ----
    void invoke(std::string_view method, float delay);
    void invoke_repeating(std::string_view method, float first_delay, float interval);
    /// Cancels this component's pending calls of that name (all names when empty).
    void cancel_invoke(std::string_view method = {});
    bool is_invoking(std::string_view method) const;
    /// Calls a method of this component by name at once; false (with a log line) if the
    /// component has no such method.
    bool call(std::string_view method, const Arg& arg = {});
    void start_routine(Routine&& r);
    /// Starts the routine method of that name (from methods()).
    void start_routine(std::string_view method);
    void stop_routines();

    // ---- engine bookkeeping (Scene only) ----
    enum : unsigned { kSkipUpdate = 1, kSkipLate = 2, kSkipGui = 4 };
    unsigned skip_mask() const { return skip_; }

private:
    friend class Scene;
    World* world_ = nullptr;
    Scene* scene_ = nullptr;
    SceneObject* object_ = nullptr;
    ComponentId id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  ///< on_enable has run and on_disable has not
    unsigned skip_ = 0;
    uint32_t type_slot_ = 0;  ///< place in the Scene's list of its type
    ComponentTypeEntry* type_entry_ = nullptr;  ///< the Scene's entry of its type
};

/// The Scene's entry of one content type.
struct ComponentTypeEntry {
    std::vector<Component*> list;  ///< every component of the type, in no order
    uint64_t version = 0;          ///< grows with each attachment and removal
};

#define DG_COMPONENT(Class, ContentName)                                \
public:                                                                 \
    static constexpr const char* kTypeName = ContentName;               \
    const char* type_name() const override { return kTypeName; }       \
    size_t type_size() const override { return sizeof(Class); }

template <class T>
Ref<T>::Ref(T* c) {
    if (c) reset_to(&c->scene(), c->id());
}
template <class T>
T* Ref<T>::operator->() const {
    T* p = get();
    if (!p) detail_dead_handle("component");
    return p;
}
template <class T>
bool Ref<T>::accepts(Component* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

}  // namespace dg
