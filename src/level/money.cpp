/*
 * Writes the stored money total into its label once, at start; an unset balance shows the default.
 */
#include "level/money.h"

#include <string>

#include "core/PrefKeys.h"
#include "platform/loop/world.h"

namespace dg {

void money::start() {
    const int total = world().prefs().get_int(prefkeys::money, prefkeys::kDefaultMoney);
    if (Text* t = moneyReward.get()) t->text = std::to_string(total);
}

}  // namespace dg
