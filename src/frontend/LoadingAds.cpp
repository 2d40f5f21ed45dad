/*
 * Requests the advert only if the World has an advert service.
 */
#include "frontend/LoadingAds.h"

#include "platform/services/adverts.h"

namespace dg {

void LoadingAds::start() {
    if (AdService* ads = adverts(world())) ads->interstitial();
}

}  // namespace dg
