// FieldCopier: copies a component's designer fields into another of the same type through
// their field list, the way a template or a live object is copied.
//
// Only public fields are copied. Private fields (runtime state: ids, slots, velocities,
// what is playing) and static ones start afresh in the copy, and so does every member that
// is not in the list: nothing of a component's run can be carried over by accident.
// References are copied as they stand; the caller points those inside a copied subtree
// into the copy afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "platform/reflect/reflect.h"

namespace dg {

class Component;

class FieldCopier {
public:
    /// Copies the public fields of `from` into `to`, a component of the same type. `to`
    /// must be attached to its object when its field list reads the World.
    void copy(Component& from, Component& to);

private:
    /// A string field's value: the index of its copy in strings_.
    struct StringSlot {
        size_t index;
    };
    using Value = std::variant<bool, int, float, StringSlot, char, Vec2, Vec3, Quat, Color, Rect,
                               Mat4, ObjectRef, ComponentRefBase, TextureRef, SoundRef, SkinRef,
                               TemplateRef, ClipRef, size_t>;
    using Tape = std::vector<Value>;

    /// Visits one field list, writing each public value (and each array's length) on the tape.
    class Reader;
    /// Visits the other, taking the values off the tape in the same order.
    class Writer;

    Tape tape_;  ///< reused from copy to copy
    /// The string values of the copy under way, in their order on the tape. Kept from copy
    /// to copy with their storage, so copying strings the length of earlier ones (the same
    /// template's clip and track names) makes no allocation for them on the way.
    std::vector<std::string> strings_;
};

}  // namespace dg
