// SceneObject and Transform: named, tagged objects with a place in a hierarchy.
//
// Objects live in the Scene's slots and are reached through ObjectRef handles. An object is
// active in the hierarchy when it and all its ancestors are active; only then do its
// components run. World values (position(), rotation()) are derived from the parent chain
// on request; re-parenting keeps the world values by default.
#pragma once

#include <memory>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace dg {

class Transform {
public:
    Vec3 local_position() const { return local_pos_; }
    Quat local_rotation() const { return local_rot_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p) { local_pos_ = p; ++version_; }
    void set_local_rotation(Quat q) { local_rot_ = q.normalized(); ++version_; }
    void set_local_scale(Vec3 s) { local_scale_ = s; ++version_; }
    Vec3 local_euler_angles() const { return local_rot_.euler_angles(); }
    void set_local_euler_angles(Vec3 e) { set_local_rotation(Quat::euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    /// Product of the scales up the chain (exact without rotated non-uniform scales).
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    /// Turns by Euler angles about the local axes (local rotation multiplied on the right)
    /// or, with `world_space`, about the world axes.
    void rotate(Vec3 euler, bool world_space = false);
    /// Moves by `d` in local axes (default) or world axes.
    void translate(Vec3 d, bool world_space = false);
    void look_at(Vec3 world_point, Vec3 up = Vec3::up());

    Mat4 local_to_world() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;

    ObjectRef parent() const;
    /// The parent's transform, or null at the top (a walk up the chain without look-ups).
    const Transform* parent_transform() const;
    /// Re-parents; with `keep_world` the world position, rotation and scale stay as they were.
    void set_parent(ObjectRef parent, bool keep_world = true);
    int child_count() const { return int(children_.size()); }
    ObjectRef child(int i) const;
    std::vector<ObjectRef> children() const;
    /// Makes every child a top-level object, keeping world values.
    void detach_children();
    /// Finds a descendant by a path of names ("Gun/Muzzle"); none if absent.
    ObjectRef find(std::string_view path) const;

    SceneObject& object() const { return *owner_; }

    /// Grows whenever this transform or one above it changes (placement or parent): code
    /// that caches a world pose (colliders that follow their objects) compares it.
    uint64_t chain_version() const;

private:
    friend class Scene;
    friend class SceneObject;
    uint32_t version_ = 0;
    SceneObject* owner_ = nullptr;
    Vec3 local_pos_;
    Quat local_rot_;
    Vec3 local_scale_ = Vec3::one();
    ObjectId parent_;
    /// The object parent_ names, kept with it by the Scene (a parent outlives its
    /// children), so that walks up the chain look nothing up.
    SceneObject* parent_obj_ = nullptr;
    std::vector<ObjectId> children_;
};

class SceneObject {
    /// Content names compare by text: the same literal may sit at different addresses in
    /// different parts of the program (the pointer test is only the fast path).
    static bool same_name(const char* a, const char* b) {
        return a == b || (a[0] == b[0] && std::string_view(a) == std::string_view(b));
    }

public:
    const std::string& name() const { return name_; }
    void set_name(std::string n);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t);
    bool compare_tag(std::string_view t) const { return tag_ == t; }

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    /// Activation runs awake/on_enable of the components that come alive; deactivation
    /// runs on_disable. Safe at any point of the frame.
    void set_active(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    ObjectRef ref() const;
    ObjectId id() const { return id_; }
    World& world() const { return *world_; }
    Scene& scene() const { return *scene_; }
    /// The object is a stored template (not part of the scene).
    bool is_template() const { return is_template_; }
    /// Its number in creation order since the scene was last cleared (Scene::serial_count).
    uint32_t serial() const { return serial_; }
    /// Destruction has been asked for; the object goes at the end of the frame.
    bool pending_destroy() const { return pending_destroy_; }
    /// "Root/Child/Object" from the top of the hierarchy.
    std::string path() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* get_component() const {
        // Concrete types are found by their content name first, much cheaper than a dynamic
        // cast; base types (Collider, Renderer) fall back to the cast.
        if constexpr (requires { T::kTypeName; }) {
            for (auto& c : components_)
                if (same_name(c->type_name(), T::kTypeName)) return static_cast<T*>(c.get());
            if constexpr (std::is_final_v<T>) return nullptr;  // nothing derives from it
        }
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        each_component<T>([&](T* t) { out.push_back(t); });
        return out;
    }
    /// Calls `f(T*)` for each component of type T, in order, without making a list.
    template <class T, class F>
    void each_component(F&& f) const {
        for (auto& c : components_) {
            if constexpr (std::is_final_v<T> && requires { T::kTypeName; }) {
                if (same_name(c->type_name(), T::kTypeName)) f(static_cast<T*>(c.get()));
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                f(t);
            }
        }
    }
    /// First component of that type on this object or its descendants (active ones unless
    /// `include_inactive`).
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    Component* get_component_by_name(std::string_view type_name) const;

    /// Adds a component at run time; it wakes at once when the object is active.
    template <class T, class... A>
    T* add_component(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> c);

private:
    friend class Scene;
    friend class Transform;
    World* world_ = nullptr;
    Scene* scene_ = nullptr;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool is_template_ = false;
    bool pending_destroy_ = false;
    uint32_t serial_ = ~0u;
    double destroy_at_ = -1;  ///< game clock of a timed destroy; < 0 none
    /// The template a copy root was made from, directly or as a copy of such a copy; none
    /// for everything else (the Scene recycles these copies, see scene.h).
    ObjectId pool_origin_;
    uint32_t name_slot_ = 0;  ///< position in the Scene's by-name index list
    uint32_t tag_slot_ = 0;   ///< position in the Scene's by-tag index list
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline const Transform* Transform::parent_transform() const {
    return parent_obj_ ? &parent_obj_->transform_ : nullptr;
}

template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    if (include_inactive || active_in_hierarchy())
        if (T* t = get_component<T>()) return t;
    for (int i = 0; i < transform_.child_count(); ++i) {
        ObjectRef c = transform_.child(i);
        if (!c) continue;
        if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

}  // namespace dg
