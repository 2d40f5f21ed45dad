// SharedState: the one game-wide object a World keeps for the game it runs.
//
// The engine does not know what the game keeps there; it only owns the object (it lives as
// long as the World and survives every scene load) and reads its field list, which the
// report writes under "statics" with each field's name as its key.
#pragma once

#include "platform/reflect/reflect.h"

namespace dg {

class SharedState {
public:
    virtual ~SharedState() = default;
    /// Every value, in declared order, named as the report lists it.
    virtual void fields(FieldVisitor&) = 0;
};

}  // namespace dg
