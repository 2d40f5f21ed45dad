// Handles to scene objects and components.
//
// A handle is a slot index plus a generation. Once its target is destroyed (at the end of
// the frame in which destruction was asked for) the slot's generation moves on and the
// handle compares equal to none: `if (!enemy) return;` is the test for "gone".
#pragma once

#include <cstddef>
#include <cstdint>

namespace dg {

class World;
class Scene;
class SceneObject;
class Component;
class Transform;

/// Reports a dereferenced dead handle (a programmer error) as a failed DG_ASSERT, then
/// aborts if the installed handler returned.
[[noreturn]] void detail_dead_handle(const char* what);

struct ObjectId {
    uint32_t index = 0;
    uint32_t gen = 0;  ///< 0 is never a live generation
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool is_none() const { return gen == 0; }
};

struct ComponentId {
    uint32_t index = 0;
    uint32_t gen = 0;
    constexpr bool operator==(const ComponentId&) const = default;
    constexpr bool is_none() const { return gen == 0; }
};

/// Reference to a scene object; dereferences to nullptr once the object is gone.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(Scene* s, ObjectId id) : scene_(s), id_(id) {}

    SceneObject* get() const;
    /// Programmer error to call on a dead handle (asserts); test with `if (ref)` first.
    SceneObject* operator->() const;
    SceneObject& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Two handles are equal when they name the same live object, or both name none.
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    ObjectId id() const { return id_; }
    Scene* scene() const { return scene_; }
    /// Convenience: the object's transform (asserts on a dead handle).
    Transform& transform() const;

private:
    Scene* scene_ = nullptr;
    ObjectId id_;
};

/// Type-erased component handle; Ref<T> adds the type.
class ComponentRefBase {
public:
    ComponentRefBase() = default;
    ComponentRefBase(Scene* s, ComponentId id) : scene_(s), id_(id) {}
    Component* get_base() const;
    ComponentId id() const { return id_; }
    Scene* scene() const { return scene_; }
    void reset_to(Scene* s, ComponentId id) { scene_ = s; id_ = id; }

protected:
    Scene* scene_ = nullptr;
    ComponentId id_;
};

/// Reference to a component of type T; nullptr once the component or its object is gone.
/// Only ever pointed at components that are a T (checked where it is set).
template <class T>
class Ref : public ComponentRefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* c);  // defined in component.h
    T* get() const { return static_cast<T*>(get_base()); }
    T* operator->() const;
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    /// Whether `c` may be held by this kind of reference (used by the content loader).
    static bool accepts(Component* c);
};

}  // namespace dg
