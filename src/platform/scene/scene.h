// Scene: where the objects of the running scene and the stored templates live.
//
// - Storage: objects and components sit in slots with generations; a handle (ObjectRef,
//   Ref<T>) names a slot and a generation, so a handle to something removed reads as none.
// - Indexes: objects by exact name and by tag (lookups pick the first active one in scene
//   order), components by content name.
// - Scene order: depth first over the top-level objects in creation order. The update, late
//   update and GUI walk lists follow it (updates by update_order() first); new components
//   join the lists before the next walk, never in the middle of one.
// - Lifecycle: activation wakes components (awake, on_enable), start steps wait for the
//   next run_starts(); between begin_batch and end_batch nothing wakes, so that a loader or
//   a copy has every reference in place before the first awake() runs.
// - Destruction: destroy() queues, end_of_frame() removes (timed ones when their clock
//   comes); remove_now() is for loaders undoing a refused file.
// - Templates (templates.cpp): stored objects outside the scene, copied into it with the
//   references inside the copy pointing into the copy.
// - Recycled copies (copy_pool.cpp): a removed copy of a template goes, whole, to that
//   template's pool instead of being freed, and the next copy of it is made in that
//   storage. It is made exactly as a fresh one: every object and component is constructed
//   afresh in place (only the capacity of names and lists is kept), then takes new slots,
//   creation numbers, index entries and fields in the same order as a new copy would. A
//   parked copy is not in the scene: nothing that walks, counts, finds or dumps objects sees
//   it. Only copies of the template's shape (the same objects and component types) are
//   parked; any change to a template's structure empties the pools. The pools outlive
//   clear() (the templates do), and the copies a clear() removes are parked as well.
//
// The Scene knows nothing of the frame loop. What it needs of its owner (the systems hear
// of removals, the scheduler keeps the components' calls by name and routines) goes through
// SceneHost, which the World implements. `owner` is only handed on to objects and
// components (their world()); the Scene never uses it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/math/math.h"
#include "platform/reflect/copy.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene_object.h"

namespace dg {

class ComponentRegistry;

/// What the Scene asks of the loop that owns it.
class SceneHost {
public:
    /// Before the object's removal at the end of a frame (systems release backend state).
    virtual void object_removing(SceneObject& obj) = 0;
    /// The object's components are about to be freed: their calls and routines end.
    virtual void components_removing(SceneObject& obj) = 0;
    virtual void scene_cleared() = 0;
    virtual void log(std::string line) = 0;

    // Calls by name and routines, asked for by components.
    virtual void invoke(Component& c, std::string_view method, float delay, float interval,
                        bool repeat) = 0;
    virtual void cancel_invoke(Component& c, std::string_view method) = 0;
    virtual bool is_invoking(const Component& c, std::string_view method) const = 0;
    virtual void start_routine(Component& c, Routine&& r) = 0;
    virtual void stop_routines(Component& c) = 0;

protected:
    ~SceneHost() = default;
};

class Scene {
public:
    Scene(World* owner, SceneHost& host, const ComponentRegistry& registry);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SceneHost& host() const { return host_; }
    World* owner() const { return owner_; }

    // ---- objects ----
    ObjectRef create_object(std::string name, ObjectRef parent = {});
    /// Destroys the object and its children at the end of this frame.
    void destroy(ObjectRef obj);
    /// Destroys the object and its children at the first end of frame at or after game
    /// clock `when` (an earlier request wins).
    void destroy_at(ObjectRef obj, double when);
    /// Removes the object and its children at once (see the header).
    void remove_now(ObjectRef obj) {
        if (obj) remove_object(obj.id());
    }
    /// Runs the destructions that came due by game clock `now`.
    void end_of_frame(double now);
    /// Unloads every object of the scene at once (templates stay).
    void clear();
    /// Frees every parked copy.
    void drop_pools() { pools_.clear(); }
    /// Parks new copies of every template until each has `copies` parked, sized for a copy
    /// of it (names, lists, the clip lists and particle storage of types that opt in, see
    /// ComponentRegistry::ReserveLike): a level's first copy of a template then allocates
    /// no more than a recycled one.
    void park_ahead(size_t copies);

    SceneObject* object_at(ObjectId id) const;
    Component* component_at(ComponentId id) const;
    /// Scene objects (not templates) are numbered in creation order from the latest clear():
    /// runs that make the same objects in the same order number them alike, whatever slots
    /// they sit in (the replay's desync check goes by it). Numbers given out so far, and the
    /// object that has one (null once it is gone). A number costs 4 bytes until the next
    /// clear().
    uint32_t serial_count() const { return uint32_t(slot_of_serial_.size()); }
    SceneObject* object_by_serial(uint32_t n) const {
        uint32_t slot = n < slot_of_serial_.size() ? slot_of_serial_[n] : kNoSlot;
        return slot == kNoSlot ? nullptr : objects_[slot].obj.get();
    }

    ObjectRef find(std::string_view name) const;
    struct IndexEntry;
    /// What find() answered for one name, kept by a caller that asks every frame.
    struct FindMemo {
        const IndexEntry* entry = nullptr;
        uint64_t version = 0;
        uint64_t epoch = 0;
        ObjectRef result;
    };
    /// find(name), answered from `memo` while nothing that could change the answer has
    /// happened since it was filled: no object of that name made, removed or renamed, and
    /// no object switched on or off or moved to another parent anywhere.
    ObjectRef find(std::string_view name, FindMemo& memo);
    ObjectRef find_path(std::string_view path) const;
    ObjectRef find_with_tag(std::string_view tag) const;
    std::vector<ObjectRef> find_all_with_tag(std::string_view tag) const;
    /// Visits every scene object (not templates) depth first in scene order.
    void walk(const std::function<void(SceneObject&)>& fn) const;
    std::vector<ObjectRef> roots() const;
    size_t object_count() const { return live_objects_; }
    bool before_in_scene_order(ObjectId a, ObjectId b) const;

    /// Changes whenever objects or components are added or removed, or objects re-parented.
    uint64_t structure_version() const { return structure_version_; }
    void mark_structure_dirty() { ++structure_version_; }
    /// Every component of that content name, scene and templates alike, in no order.
    const std::vector<Component*>& components_of_type(std::string_view type_name) const;
    /// Changes whenever a component of that content name is added or removed, or any object
    /// is re-parented.
    uint64_t type_version(std::string_view type_name) const;

    // ---- lifecycle ----
    void begin_batch() { ++batch_depth_; }
    void end_batch();
    /// Drops an unfinished batch at once (a refused load), waking nothing.
    void abandon_batch();
    /// Start steps of the components enabled since the last call.
    void run_starts();
    /// Per-frame updates in update order, then scene order.
    void run_updates();
    void run_late_updates();
    /// on_gui of every started, enabled component on an active object, in scene order;
    /// outside the repaint event without the ones that only draw (gui_draws_only).
    void run_gui_pass(const std::function<void(Component&)>& before_each, bool repaint = true);

    // ---- templates (templates.cpp) ----
    ObjectRef create_template_root(const std::string& name);
    /// The stored template of that name; none if there is none.
    ObjectId template_root(const std::string& name) const;
    struct OutsideRef {
        ComponentId component;
        std::string field;
        std::string path;
        std::string component_type;  ///< empty: the field holds an object reference
    };
    void add_outside_ref(ObjectId template_root, OutsideRef r);
    void drop_template(const std::string& name);
    /// Copies a live object or a template; the copy is named "<name>(Clone)" and references
    /// inside the copied subtree point into the copy. The copy is made inside a batch that
    /// the caller closes (end_batch) once it has placed the copy.
    ObjectRef clone(SceneObject& src);

    // ---- used by SceneObject / Component ----
    void on_active_changed(SceneObject& o, bool was_active_in_hierarchy);
    void on_enabled_changed(Component& c);
    void attach_component(SceneObject& o, std::unique_ptr<Component> c);
    void on_name_changed(SceneObject& o, const std::string& old_name);
    void on_tag_changed(SceneObject& o, const std::string& old_tag);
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
    /// Hash of names and tags that takes a view (lookups make no key string).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
public:
    /// The objects that carry one name or tag (in no order), and a count of its changes.
    /// An entry stays when its last object goes, so that copies coming and going do not
    /// make and drop it, and a memo's pointer to it stays good.
    struct IndexEntry {
        std::vector<ObjectId> ids;
        uint64_t version = 0;
    };
private:
    using Index = std::unordered_map<std::string, IndexEntry, NameHash, std::equal_to<>>;

    ObjectId alloc_object(std::unique_ptr<SceneObject> o);
    ComponentId alloc_component(Component* c);
    SceneObject* new_object(std::unique_ptr<SceneObject> blank);
    /// The slot, parent and indexes of an object new_object made (create_object's rest).
    ObjectRef place_new_object(SceneObject& raw, ObjectRef parent);
    struct CopyPool;
    /// Frees an object's storage, or with `pool` parks it there made afresh.
    void free_object_storage(ObjectId id, CopyPool* pool = nullptr);
    /// clone()'s copy of one object and its subtree under `parent`.
    ObjectRef copy_subtree(SceneObject& src, ObjectRef parent, bool root);
    void remove_object(ObjectId id);
    void collect_subtree(ObjectId id, std::vector<ObjectId>& out) const;
    void index_add(SceneObject& o);
    void index_remove(SceneObject& o);
    void index_erase(bool by_name, const std::string& key, SceneObject& o);
    ObjectRef first_in_scene_order(const std::vector<ObjectId>& candidates) const;
    void sibling_path(ObjectId id, std::vector<uint32_t>& out) const;
    // scratch of before_in_scene_order, kept so that comparing allocates nothing
    mutable std::vector<uint32_t> order_scratch_a_, order_scratch_b_;
    mutable std::vector<ObjectId> walk_scratch_;  ///< spare stack of walk()

    // lifecycle.cpp
    void wake_components(SceneObject& o);
    void activate_tree(SceneObject& o);
    void deactivate_tree(SceneObject& o);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void rebuild_order();
    void flush_order_inserts();
    void place_in_order(Component* c);
    void order_remove(Component* c);
    void forget_components(SceneObject& o);
    unsigned learned_skips(const Component& c);
    void learn_idle(const Component& c, unsigned bit);
    void drop_idle_from_walks();

    World* owner_;
    SceneHost& host_;
    const ComponentRegistry& registry_;

    std::vector<ObjectSlot> objects_;
    static constexpr uint32_t kNoSlot = ~0u;
    std::vector<uint32_t> slot_of_serial_;  ///< by serial, see serial_count()
    std::vector<uint32_t> free_objects_;
    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> free_components_;
    std::vector<ObjectId> roots_;
    Index by_name_;
    Index by_tag_;
    size_t live_objects_ = 0;
    uint64_t structure_version_ = 1;
    /// By content type: its components, in no order, and its count of attachments and
    /// removals (type_version). Entries are never removed, so each component keeps a pointer
    /// to its own (attach finds it once; removal looks nothing up).
    std::map<std::string, ComponentTypeEntry, std::less<>> by_type_;
    uint64_t hierarchy_version_ = 0;
    uint64_t find_epoch_ = 1;  ///< activity or parents changed somewhere (FindMemo)

    std::vector<ObjectId> template_roots_;
    std::map<std::string, ObjectId> templates_by_name_;
    std::map<uint32_t, std::vector<OutsideRef>> outside_refs_;  ///< by template root index
    FieldCopier copier_;
    // scratch of clone(), kept so that a copy makes no maps or lists of its own: the copied
    // objects and components by their originals' slot index, the components made
    std::vector<std::pair<uint32_t, ObjectId>> clone_objects_;
    std::vector<std::pair<uint32_t, ComponentId>> clone_components_;
    std::vector<Component*> clone_made_;

    // copy_pool.cpp
    struct CopyPool {
        ObjectId origin;        ///< the template its copies were made from
        size_t tree_size = 0;   ///< objects in one copy
        /// Parked copies, each a run of tree_size objects in scene order (depth first).
        std::vector<std::unique_ptr<SceneObject>> objects;
    };
    /// Copies parked per template at most; more are freed.
    static constexpr size_t kMaxParkedCopies = 128;
    CopyPool* pool_of(ObjectId origin);
    /// The pool the removed tree `tree` (from remove_object, topped by `top`) goes to whole;
    /// null when it is not a copy of a template's shape or the pool is full.
    CopyPool* parking_pool(const std::vector<ObjectId>& tree);
    /// Whether `copy` has the shape of `proto` (objects, components by type, children);
    /// with `tree`, also that its objects are tree[k...] in scene order.
    bool same_shape(const SceneObject& copy, const SceneObject& proto,
                    const std::vector<ObjectId>* tree, size_t& k) const;
    void park(std::unique_ptr<SceneObject> o, CopyPool& pool);
    /// Appends a parked copy of `proto`'s subtree to `out`; false when it has a component
    /// type the registry cannot make.
    bool make_parked_copy(const SceneObject& proto, std::vector<std::unique_ptr<SceneObject>>& out);
    /// Before clone() copies `src`: starts taking the objects of a parked copy when there is
    /// one of its template's shape. Returns its template (none when it copies nothing of it).
    ObjectId begin_taking(const SceneObject& src);
    void end_taking();
    /// The next object of the parked copy being taken, or a new one.
    std::unique_ptr<SceneObject> blank_object();
    std::vector<CopyPool> pools_;
    CopyPool* taking_ = nullptr;
    size_t take_at_ = 0, take_end_ = 0;
    /// A recycled object's components while its copy is made (copy_subtree).
    std::vector<std::unique_ptr<Component>> parked_components_;

    std::vector<Component*> update_order_;
    std::vector<Component*> late_order_;
    std::vector<Component*> gui_order_;
    std::vector<Component*> pending_inserts_;
    std::vector<Component*> inserting_;  ///< spare list of flush_order_inserts
    /// Walks a component type was found to have nothing for (its Component::kSkip* bits).
    std::vector<std::pair<const std::type_info*, unsigned>> idle_types_;
    /// What learned_skips() answered, by the address of each type asked about (idle or not).
    std::vector<std::pair<const std::type_info*, unsigned>> skips_by_address_;
    bool idle_learned_ = false;  ///< a finding that the walk lists do not reflect yet
    bool order_dirty_ = true;
    int batch_depth_ = 0;
    bool clearing_ = false;
    std::vector<Component*> pending_start_;
    std::vector<Component*> starting_;  ///< spare list of run_starts
    std::vector<ObjectId> to_wake_;
    std::vector<ObjectId> waking_;  ///< spare list of end_batch
    std::vector<ObjectId> destroy_queue_;
    std::vector<ObjectId> destroying_;       ///< spare list of end_of_frame
    std::vector<ObjectId> subtree_scratch_;  ///< spare list of remove_object
    std::vector<ObjectId> timed_destroys_;
};

}  // namespace dg
