// LoadingAds: asks for an interstitial advert when its object first runs (the loading
// panel). It neither waits for the advert nor reads a result.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class LoadingAds : public Component {
    DG_COMPONENT(LoadingAds, "LoadingAds")
public:
    void start() override;
};

}  // namespace dg
