/*
 * Resolves handles to live objects, derives world placement from the parent chain, and passes
 * changes of name, tag, activity, parent and components on to the Scene. A transform stores local
 * values only, so world getters walk up through the parents, and world setters convert back into
 * the parent's space. Object and component setters store the new value first and then notify the
 * Scene, handing over the old state where it is needed. Calls by name and routines go through the
 * Scene's host, and the argument helpers at the end convert between the kinds of value an Arg can
 * hold.
 */
#include "platform/scene/scene_object.h"

#include <cstdlib>

#include "platform/base/assert.h"
#include "platform/scene/scene.h"

namespace dg {

void detail_dead_handle(const char* what) {
    const std::string message = std::string("a ") + what + " handle was used after its target was destroyed";
    assert_failed({"handle is live", message.c_str(), __FILE__, __LINE__});
    std::abort();  // an installed handler that returns cannot make the handle live
}

// ---- handles ----

SceneObject* ObjectRef::get() const { return scene_ ? scene_->object_at(id_) : nullptr; }

// Checked access: a handle that resolves to nothing ends the program here instead of yielding a
// null pointer. Test the handle or use get() where the target may be gone.
SceneObject* ObjectRef::operator->() const {
    SceneObject* o = get();
    if (!o) detail_dead_handle("scene object");
    return o;
}

Transform& ObjectRef::transform() const { return operator->()->transform(); }

Component* ComponentRefBase::get_base() const {
    return scene_ ? scene_->component_at(id_) : nullptr;
}

// ---- transform ----

namespace {
struct WorldTRS {
    Vec3 pos;
    Quat rot;
    Vec3 scale{1, 1, 1};
};

// Recurses to the top object, whose local values are its world values, then applies each parent's
// scale, rotation and position in that order. With an unrotated parent at x = 10 and scale 2, a
// child at local x = 1 lands at 10 + 2 * 1 = 12.
WorldTRS world_trs(const Transform& t) {
    const Transform* p = t.parent_transform();
    if (!p) return {t.local_position(), t.local_rotation(), t.local_scale()};
    WorldTRS pw = world_trs(*p);
    WorldTRS out;
    out.pos = pw.pos + pw.rot * scale(pw.scale, t.local_position());
    out.rot = pw.rot * t.local_rotation();
    out.scale = scale(pw.scale, t.local_scale());
    return out;
}

// Divides per axis, giving 0 where the divisor is practically zero, so a parent flattened on one
// axis puts no infinity or NaN into local values.
Vec3 safe_div(Vec3 a, Vec3 b) {
    auto d = [](float x, float y) { return std::fabs(y) > 1e-12f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

Vec3 Transform::position() const { return world_trs(*this).pos; }
Quat Transform::rotation() const { return world_trs(*this).rot; }
Vec3 Transform::lossy_scale() const { return world_trs(*this).scale; }

// Sums the change counters from here to the top: 3 here and 2 on the parent give 5, and moving
// either one gives 6. Every setter must therefore raise version_.
uint64_t Transform::chain_version() const {
    uint64_t v = 0;
    for (const Transform* t = this; t; t = t->parent_transform()) v += t->version_;
    return v;
}

// Undoes world_trs in reverse order: subtract the parent's position, turn back its rotation,
// divide by its scale. Under an unrotated parent at x = 10 with scale 2, world x = 12 becomes
// local (12 - 10) / 2 = 1.
void Transform::set_position(Vec3 p) {
    ++version_;
    ObjectRef par = parent();
    if (!par) {
        local_pos_ = p;
        return;
    }
    WorldTRS pw = world_trs(par->transform());
    local_pos_ = safe_div(pw.rot.inverse() * (p - pw.pos), pw.scale);
}

void Transform::set_rotation(Quat q) {
    ++version_;
    ObjectRef par = parent();
    if (!par) {
        local_rot_ = q.normalized();
        return;
    }
    local_rot_ = (par->transform().rotation().inverse() * q).normalized();
}

void Transform::rotate(Vec3 euler, bool world_space) {
    Quat r = Quat::euler(euler);
    if (!world_space) {
        local_rot_ = (local_rot_ * r).normalized();
        ++version_;
    } else {
        // The turn multiplies on the left to act about world axes. set_rotation() raises the
        // version itself.
        Quat w = rotation();
        set_rotation(r * w);
    }
}

void Transform::translate(Vec3 d, bool world_space) {
    if (world_space) set_position(position() + d);
    else set_position(position() + rotation() * d);
}

void Transform::look_at(Vec3 p, Vec3 up) {
    Vec3 dir = p - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
    // is.
    if (dir.length_squared() < 1e-12f) return;
    set_rotation(Quat::look_rotation(dir, up));
}

Mat4 Transform::local_to_world() const {
    WorldTRS w = world_trs(*this);
    return Mat4::trs(w.pos, w.rot, w.scale);
}

Vec3 Transform::transform_point(Vec3 local) const {
    WorldTRS w = world_trs(*this);
    return w.pos + w.rot * scale(w.scale, local);
}

Vec3 Transform::inverse_transform_point(Vec3 p) const {
    WorldTRS w = world_trs(*this);
    return safe_div(w.rot.inverse() * (p - w.pos), w.scale);
}

ObjectRef Transform::parent() const {
    if (parent_.is_none()) return {};
    return ObjectRef(&owner_->scene(), parent_);
}

void Transform::set_parent(ObjectRef parent, bool keep_world) {
    // The world pose must be read before re-parenting, as it is derived from the old chain. The
    // setters below then convert it against the new parent.
    WorldTRS w = world_trs(*this);
    owner_->scene().reparent(*owner_, parent ? parent.id() : ObjectId{});
    if (keep_world) {
        set_position(w.pos);
        set_rotation(w.rot);
        ObjectRef p = this->parent();
        // A world scale of 2 under a parent of world scale 4 becomes a local scale of 0.5.
        local_scale_ = p ? safe_div(w.scale, p->transform().lossy_scale()) : w.scale;
        ++version_;
    }
}

ObjectRef Transform::child(int i) const {
    if (i < 0 || i >= int(children_.size())) return {};
    return ObjectRef(&owner_->scene(), children_[size_t(i)]);
}

std::vector<ObjectRef> Transform::children() const {
    std::vector<ObjectRef> out;
    out.reserve(children_.size());
    for (auto id : children_) out.emplace_back(&owner_->scene(), id);
    return out;
}

void Transform::detach_children() {
    // Loops over the list of handles children() builds, because set_parent() changes children_
    // during the loop.
    for (auto& c : children())
        if (c) c->transform().set_parent({}, true);
}

ObjectRef Transform::find(std::string_view path) const {
    // Descends one name per round: "Gun/Muzzle" first picks the first child named Gun, then looks
    // for Muzzle among that child's children only. It doesn't go back to try a second Gun. An
    // empty path gives this object itself.
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        ObjectRef next;
        for (auto id : cur->children_) {
            SceneObject* c = owner_->scene().object_at(id);
            if (c && c->name() == part) {
                next = c->ref();
                break;
            }
        }
        if (!next) return {};
        cur = &next->transform();
        if (slash == std::string_view::npos) return next;
        path = path.substr(slash + 1);
    }
    return owner_->ref();
}

// ---- scene object ----

void SceneObject::set_name(std::string n) {
    // The old name is kept for the Scene, whose name index still files the object under it.
    std::string old = std::move(name_);
    name_ = std::move(n);
    scene_->on_name_changed(*this, old);
}

void SceneObject::set_tag(std::string t) {
    std::string old = std::move(tag_);
    tag_ = std::move(t);
    scene_->on_tag_changed(*this, old);
}

bool SceneObject::active_in_hierarchy() const {
    const SceneObject* o = this;
    for (; o; o = o->transform_.parent_obj_)
        if (!o->active_) return false;
    return true;
}

void SceneObject::set_active(bool on) {
    if (active_ == on) return;
    // Must be read before the flag changes, so that the Scene can tell a real switch from one
    // hidden by an inactive ancestor.
    bool was = active_in_hierarchy();
    active_ = on;
    scene_->on_active_changed(*this, was);
}

ObjectRef SceneObject::ref() const { return ObjectRef(scene_, id_); }

std::string SceneObject::path() const {
    std::string p = name_;
    ObjectRef par = transform_.parent();
    while (par) {
        p = par->name() + "/" + p;
        par = par->transform().parent();
    }
    return p;
}

Component* SceneObject::get_component_by_name(std::string_view type_name) const {
    for (auto& c : components_)
        if (type_name == c->type_name()) return c.get();
    return nullptr;
}

Component* SceneObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    scene_->attach_component(*this, std::move(c));
    return raw;
}

// ---- component conveniences ----

ObjectRef Component::object_ref() const { return object_->ref(); }
Transform& Component::transform() const { return object_->transform(); }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // A component not yet attached has no scene; only its flag is stored.
    if (scene_) scene_->on_enabled_changed(*this);
}

void Component::invoke(std::string_view method, float delay) {
    scene_->host().invoke(*this, method, delay, 0, false);
}
void Component::invoke_repeating(std::string_view method, float first, float interval) {
    scene_->host().invoke(*this, method, first, interval, true);
}
void Component::cancel_invoke(std::string_view method) {
    scene_->host().cancel_invoke(*this, method);
}
bool Component::is_invoking(std::string_view method) const {
    return scene_->host().is_invoking(*this, method);
}

// Runs a method from the component's method table. A type without a table and an unknown name end
// alike: a log line with the object's path, and false.
bool Component::call(std::string_view method, const Arg& arg) {
    const MethodTable* t = methods();
    const Method* m = t ? t->find(method) : nullptr;
    if (!m) {
        scene_->host().log("no method " + std::string(method) + " on " + type_name() + " of " +
                    object_->path());
        return false;
    }
    m->call(*this, arg);
    return true;
}

void Component::start_routine(Routine&& r) { scene_->host().start_routine(*this, std::move(r)); }
// Runs the method through call() and drops its result, so an unknown name shows up only in the
// log.
void Component::start_routine(std::string_view method) { call(method); }
void Component::stop_routines() { scene_->host().stop_routines(*this); }

namespace detail {
void start_routine_on(Component& c, Routine&& r) { c.start_routine(std::move(r)); }
}  // namespace detail

// ---- arguments ----

int arg_int(const Arg& a) {
    // Floats are cut toward zero (2.9 gives 2, -2.9 gives -2). Text is read up to the first
    // character that doesn't fit: "12abc" gives 12, "abc" gives 0.
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* f = std::get_if<float>(&a)) return int(*f);
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&a)) return std::atoi(s->c_str());
    return 0;
}
float arg_float(const Arg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return float(*i);
    if (auto* s = std::get_if<std::string>(&a)) return float(std::atof(s->c_str()));
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1.0f : 0.0f;
    return 0;
}
std::string arg_string(const Arg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
    // std::to_string writes six decimals, so 1.5f becomes "1.500000".
    if (auto* f = std::get_if<float>(&a)) return std::to_string(*f);
    if (auto* b = std::get_if<bool>(&a)) return *b ? "True" : "False";
    return {};
}
bool arg_bool(const Arg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    // Only these two spellings count as true; the text "1" reads as false.
    if (auto* s = std::get_if<std::string>(&a)) return *s == "true" || *s == "True";
    // Numbers go through arg_int(), so 0.5 is cut to 0 and reads as false.
    return arg_int(a) != 0;
}

}  // namespace dg
