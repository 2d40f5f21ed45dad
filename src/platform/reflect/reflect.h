// Field lists and method tables: how a behaviour tells the engine what it holds.
//
// Every component lists its fields once, in declared order, in `fields(FieldVisitor&)`, and
// its named methods once in `methods()`. The same list drives the content loader (which
// sets designer fields), copying of components (reflect/copy.h), the state dump of the
// report, and delayed calls / button bindings by method name.
//
//   void fields(FieldVisitor& v) override {
//       DG_FIELD(v, prefebFE);                    // listed under its member's name
//       DG_FIELD(v, playerGunBurst, kPrivate);
//       v.field("velocity", velocity_, kPrivate);  // a name that differs from the member
//   }
//   const MethodTable* methods() const override {
//       static const MethodTable t{DG_METHOD(GameManager, BulletFire), ...};
//       return &t;
//   }
#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/content/resources.h"
#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace dg {

class Component;
class Routine;

/// Field flags. Public fields are designer-set (content may give them values); private
/// ones are shown in state dumps only; static ones are values shared beyond the component
/// (the game's shared state, fixed names) that it shows in its list; content never sets them.
enum FieldFlags : int { kPublic = 0, kPrivate = 1, kStatic = 2 };

/// A reference to a template (a stored object copied into the scene at run time).
struct TemplateRef {
    std::string name;
    ObjectId proto;  ///< root of the stored template inside the World
    World* world = nullptr;
    explicit operator bool() const { return !proto.is_none(); }
};

/// A named animation clip asset given to a field (`{"clip": "name"}`).
struct ClipRef {
    std::string name;
    /// Where the clip was last found in an animation player's clip list: a hint only,
    /// checked against the name on each use (not game state, never listed).
    mutable int found_at = -1;
    explicit operator bool() const { return !name.empty(); }
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void visit(const char* name, bool& v, int flags) = 0;
    virtual void visit(const char* name, int& v, int flags) = 0;
    virtual void visit(const char* name, float& v, int flags) = 0;
    virtual void visit(const char* name, std::string& v, int flags) = 0;
    virtual void visit(const char* name, char& v, int flags) = 0;
    virtual void visit(const char* name, Vec2& v, int flags) = 0;
    virtual void visit(const char* name, Vec3& v, int flags) = 0;
    virtual void visit(const char* name, Quat& v, int flags) = 0;
    virtual void visit(const char* name, Color& v, int flags) = 0;
    virtual void visit(const char* name, Rect& v, int flags) = 0;
    virtual void visit(const char* name, Mat4& v, int flags) = 0;
    virtual void visit(const char* name, ObjectRef& v, int flags) = 0;
    /// `accepts` tells whether a component may be held; `type` names the expected type.
    virtual void visit_component(const char* name, ComponentRefBase& v,
                                 bool (*accepts)(Component*), const char* type, int flags) = 0;
    virtual void visit(const char* name, TextureRef& v, int flags) = 0;
    virtual void visit(const char* name, SoundRef& v, int flags) = 0;
    virtual void visit(const char* name, SkinRef& v, int flags) = 0;
    virtual void visit(const char* name, TemplateRef& v, int flags) = 0;
    virtual void visit(const char* name, ClipRef& v, int flags) = 0;

    /// Arrays: the visitor may change `count` (the loader does); the caller resizes and
    /// visits each element with an empty name, then calls end_array. Returns false to skip.
    virtual bool begin_array(const char* name, size_t& count, int flags) = 0;
    virtual void end_array() = 0;
    /// Nested plain structs (a ray-hit record, a style): begin, visit members, end.
    virtual bool begin_struct(const char* name, int flags) = 0;
    virtual void end_struct() = 0;

    // ---- typed front-end used by behaviours ----
    template <class T>
    void field(const char* name, T& v, int flags = kPublic) {
        if constexpr (std::is_enum_v<T>) {
            int i = static_cast<int>(v);
            visit(name, i, flags);
            v = static_cast<T>(i);
        } else if constexpr (requires { v.visit(*this); }) {
            if (begin_struct(name, flags)) {
                v.visit(*this);
                end_struct();
            }
        } else {
            visit(name, v, flags);
        }
    }
    template <class T>
    void field(const char* name, Ref<T>& v, int flags = kPublic) {
        visit_component(name, v, &Ref<T>::accepts, T::kTypeName, flags);
    }
    template <class T>
    void field(const char* name, std::vector<T>& v, int flags = kPublic) {
        size_t n = v.size();
        if (!begin_array(name, n, flags)) return;
        v.resize(n);
        for (auto& e : v) field("", e, flags);
        end_array();
    }
    template <class T, size_t N>
    void field(const char* name, T (&v)[N], int flags = kPublic) {
        size_t n = N;
        if (!begin_array(name, n, flags)) return;
        for (size_t i = 0; i < N && i < n; ++i) field("", v[i], flags);
        end_array();
    }
};

/// Lists a field under the name of its member: DG_FIELD(v, speed) or
/// DG_FIELD(v, speed, kPrivate).
#define DG_FIELD(visitor, member, ...) (visitor).field(#member, member __VA_OPT__(, ) __VA_ARGS__)

/// A visitor that ignores everything; derive and override what you need.
class NullFieldVisitor : public FieldVisitor {
public:
    void visit(const char*, bool&, int) override {}
    void visit(const char*, int&, int) override {}
    void visit(const char*, float&, int) override {}
    void visit(const char*, std::string&, int) override {}
    void visit(const char*, char&, int) override {}
    void visit(const char*, Vec2&, int) override {}
    void visit(const char*, Vec3&, int) override {}
    void visit(const char*, Quat&, int) override {}
    void visit(const char*, Color&, int) override {}
    void visit(const char*, Rect&, int) override {}
    void visit(const char*, Mat4&, int) override {}
    void visit(const char*, ObjectRef&, int) override {}
    void visit_component(const char*, ComponentRefBase&, bool (*)(Component*), const char*,
                         int) override {}
    void visit(const char*, TextureRef&, int) override {}
    void visit(const char*, SoundRef&, int) override {}
    void visit(const char*, SkinRef&, int) override {}
    void visit(const char*, TemplateRef&, int) override {}
    void visit(const char*, ClipRef&, int) override {}
    bool begin_array(const char*, size_t&, int) override { return true; }
    void end_array() override {}
    bool begin_struct(const char*, int) override { return true; }
    void end_struct() override {}
};

/// Optional argument of a call by name (button bindings may carry one).
using Arg = std::variant<std::monostate, int, float, std::string, bool>;

int arg_int(const Arg& a);
float arg_float(const Arg& a);
std::string arg_string(const Arg& a);
bool arg_bool(const Arg& a);

struct Method {
    const char* name;
    void (*call)(Component& self, const Arg& arg);
};

class MethodTable {
public:
    MethodTable(std::initializer_list<Method> m) : methods_(m) {}
    const Method* find(std::string_view name) const {
        for (const auto& m : methods_)
            if (name == m.name) return &m;
        return nullptr;
    }
    const std::vector<Method>& all() const { return methods_; }

private:
    std::vector<Method> methods_;
};

namespace detail {
template <class P>
P arg_as(const Arg& a) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, int>) return arg_int(a);
    else if constexpr (std::is_same_v<D, float>) return arg_float(a);
    else if constexpr (std::is_same_v<D, bool>) return arg_bool(a);
    else return arg_string(a);
}
void start_routine_on(Component& c, Routine&& r);
template <class C, class R>
void call_member(R (C::*m)(), Component& c, const Arg&) {
    if constexpr (std::is_same_v<R, Routine>) start_routine_on(c, (static_cast<C&>(c).*m)());
    else (static_cast<C&>(c).*m)();
}
template <class C, class R, class P>
void call_member(R (C::*m)(P), Component& c, const Arg& a) {
    if constexpr (std::is_same_v<R, Routine>)
        start_routine_on(c, (static_cast<C&>(c).*m)(arg_as<P>(a)));
    else (static_cast<C&>(c).*m)(arg_as<P>(a));
}
}  // namespace detail

/// One entry of a MethodTable: the method is found by its own name.
#define DG_METHOD(Class, Name)                                       \
    ::dg::Method {                                                   \
        #Name, [](::dg::Component& c, const ::dg::Arg& a) {          \
            ::dg::detail::call_member(&Class::Name, c, a);           \
        }                                                            \
    }

}  // namespace dg
