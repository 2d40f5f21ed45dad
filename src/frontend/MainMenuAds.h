// MainMenuAds: asks for a smart banner when its object first runs (the menu's main panel).
#pragma once

#include "platform/scene/component.h"

namespace dg {

class MainMenuAds : public Component {
    DG_COMPONENT(MainMenuAds, "MainMenuAds")
public:
    void start() override;
};

}  // namespace dg
