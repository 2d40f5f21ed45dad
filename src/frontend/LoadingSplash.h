// LoadingSplash: a loading bar that fills at `speed` percent per second of game time and,
// once full, loads the scene after the current one (asked again each frame until the
// scene changes).
#pragma once

#include "platform/scene/component.h"

namespace dg {

class LoadingSplash : public Component {
    DG_COMPONENT(LoadingSplash, "LoadingSplash")
public:
    /// The object carrying the bar's fillable Image.
    ObjectRef loadingbar;
    /// Progress in percent, 0 to 100 (designer-set; 0 when the scene gives none).
    float currentamount = 0;
    /// Percent gained per second (designer-set; 0 when the scene gives none).
    float speed = 0;

    void update() override;

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, loadingbar);
        // Private in the game's design but set by the designer, so content may give them.
        DG_FIELD(v, currentamount);
        DG_FIELD(v, speed);
    }
};

}  // namespace dg
