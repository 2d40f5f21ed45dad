/*
 * Requests an interstitial on each enable, if adverts yields a service.
 */
#include "level/FailPauseComp.h"

#include "platform/services/adverts.h"

namespace dg {

void FailPauseComp::on_enable() {
    if (AdService* ads = adverts(world())) ads->interstitial_admob_first();
}

}  // namespace dg
