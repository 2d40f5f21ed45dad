// Objective_Pnl: an objective panel that content shows for three seconds
// (true_objective); the hiding routine runs on scaled time, so a pause holds the panel.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class Objective_Pnl : public Component {
    DG_COMPONENT(Objective_Pnl, "Objective_Pnl")
public:
    /// The panel.
    ObjectRef Pnl;
    /// The objective content shown with it.
    ObjectRef Obj_Pnl;

    /// Shows both and hides them 3 s of scaled time later.
    void true_objective();
    /// The hiding routine, started by its name.
    Routine pnl_off();

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, Pnl);
        DG_FIELD(v, Obj_Pnl);
    }
    const MethodTable* methods() const override;
};

}  // namespace dg
