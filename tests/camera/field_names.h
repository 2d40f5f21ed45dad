// Records the names a component lists in fields(), in order, with their flags.
#pragma once

#include <string>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg::test {

// Visitor that ignores the values and keeps just names and flags. Its overrides all end in add(),
// so the list follows the order in which fields() makes its calls.
class FieldNames : public FieldVisitor {
public:
    std::vector<std::string> names;  ///< private ones prefixed with "-"

// Stamps out one overload per field type; a new type in FieldVisitor needs an entry in the list
// below.
#define DG_RECORD(T) \
    void visit(const char* n, T&, int f) override { add(n, f); }
    DG_RECORD(bool) DG_RECORD(int) DG_RECORD(float) DG_RECORD(std::string) DG_RECORD(char)
    DG_RECORD(Vec2) DG_RECORD(Vec3) DG_RECORD(Quat) DG_RECORD(Color) DG_RECORD(Rect)
    DG_RECORD(Mat4) DG_RECORD(ObjectRef) DG_RECORD(TextureRef) DG_RECORD(SoundRef)
    DG_RECORD(SkinRef) DG_RECORD(TemplateRef) DG_RECORD(ClipRef)
#undef DG_RECORD
    void visit_component(const char* n, ComponentRefBase&, bool (*)(Component*), const char*,
                         int f) override {
        add(n, f);
    }
    // Records the container's own name and returns false, leaving the size as it was.
    bool begin_array(const char* n, size_t&, int f) override { add(n, f); return false; }
    void end_array() override {}
    bool begin_struct(const char* n, int f) override { add(n, f); return false; }
    void end_struct() override {}

    static std::vector<std::string> of(Component& c) {
        FieldNames v;
        c.fields(v);
        return v.names;
    }

private:
    // The std::string around `n` is what makes the + a concatenation, as both other operands are
    // plain character pointers.
    void add(const char* n, int f) { names.push_back(((f & kPrivate) ? "-" : "") + std::string(n)); }
};

}  // namespace dg::test
