// Lock_Btn: a companion of the level buttons that holds lock objects and does nothing
// with them (kept so that content placing it still loads).
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace dg {

class Lock_Btn : public Component {
    DG_COMPONENT(Lock_Btn, "Lock_Btn")
public:
    std::vector<ObjectRef> _lock;

    // Its start step and per-frame update are empty, so they are not overridden.
    void Currentlvl() {}

    void fields(FieldVisitor& v) override { DG_FIELD(v, _lock); }
    const MethodTable* methods() const override {
        static const MethodTable t{DG_METHOD(Lock_Btn, Currentlvl)};
        return &t;
    }
};

}  // namespace dg
