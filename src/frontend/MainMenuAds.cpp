/*
 * Asks the advert service for a smart banner, if there is one.
 */
#include "frontend/MainMenuAds.h"

#include "platform/services/adverts.h"

namespace dg {

void MainMenuAds::start() {
    if (AdService* ads = adverts(world())) ads->smart_banner();
}

}  // namespace dg
