// FailPauseComp: on the fail and pause panels; each showing of its panel asks the
// advertising service for an interstitial (AdMob first). The request comes as the game
// freezes, so every pause brings a new one.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class FailPauseComp : public Component {
    DG_COMPONENT(FailPauseComp, "FailPauseComp")
public:
    void on_enable() override;
};

}  // namespace dg
