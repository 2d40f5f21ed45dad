// money: writes the stored reward total ("money", 0 when absent; nothing in the game
// writes it) into a text of a result panel, once, when the panel first starts.
#pragma once

#include "platform/gui/ui.h"
#include "platform/scene/component.h"

namespace dg {

class money : public Component {
    DG_COMPONENT(money, "money")
public:
    /// The text that shows the reward total.
    Ref<Text> moneyReward;

    void start() override;
    void fields(FieldVisitor& v) override { DG_FIELD(v, moneyReward); }
};

}  // namespace dg
