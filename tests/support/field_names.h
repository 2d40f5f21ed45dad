// Records the names a component lists in fields(), in order, with their flags.
#pragma once

#include <string>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg::test {

// A component's fields() calls one overload for each field it lists. Every overload ignores the
// value reference and hands the name and flags to add(), so the component is left unchanged and
// names keeps the order of the calls.
class FieldNames : public FieldVisitor {
public:
    std::vector<std::string> names;  ///< private ones prefixed with "-"

    void visit(const char* n, bool&, int f) override { add(n, f); }
    void visit(const char* n, int&, int f) override { add(n, f); }
    void visit(const char* n, float&, int f) override { add(n, f); }
    void visit(const char* n, std::string&, int f) override { add(n, f); }
    void visit(const char* n, char&, int f) override { add(n, f); }
    void visit(const char* n, Vec2&, int f) override { add(n, f); }
    void visit(const char* n, Vec3&, int f) override { add(n, f); }
    void visit(const char* n, Quat&, int f) override { add(n, f); }
    void visit(const char* n, Color&, int f) override { add(n, f); }
    void visit(const char* n, Rect&, int f) override { add(n, f); }
    void visit(const char* n, Mat4&, int f) override { add(n, f); }
    void visit(const char* n, ObjectRef&, int f) override { add(n, f); }
    void visit(const char* n, TextureRef&, int f) override { add(n, f); }
    void visit(const char* n, SoundRef&, int f) override { add(n, f); }
    void visit(const char* n, SkinRef&, int f) override { add(n, f); }
    void visit(const char* n, TemplateRef&, int f) override { add(n, f); }
    void visit(const char* n, ClipRef&, int f) override { add(n, f); }
    void visit_component(const char* n, ComponentRefBase&, bool (*)(Component*), const char*,
                         int f) override {
        add(n, f);
    }
    // Records the array under its own name, leaves the size as it was and returns false.
    bool begin_array(const char* n, size_t&, int f) override {
        add(n, f);
        return false;
    }
    void end_array() override {}
    bool begin_struct(const char* n, int f) override {
        add(n, f);
        return false;
    }
    void end_struct() override {}

    // Uses a new visitor for each call, so names from one component never mix with those of
    // another.
    static std::vector<std::string> of(Component& c) {
        FieldNames v;
        c.fields(v);
        return v.names;
    }

private:
    void add(const char* n, int f) {
        // Tests the kPrivate bit alone, so other flags may be set with it and leave no trace in
        // the list. A private field "speed" is stored as "-speed", a public one as "speed". The
        // name is copied into the string, so the pointer need not outlive the call.
        names.push_back(((f & kPrivate) ? "-" : "") + std::string(n));
    }
};

}  // namespace dg::test
