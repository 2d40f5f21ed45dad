/*
 * Adds the menu, loading, settings and share components to a World's registry, then sets up the
 * browser, share, activity and quit services and adds the front end's pictures to its resources.
 */
#include "frontend/register_frontend.h"

#include "frontend/FrontendPictures.h"
#include "frontend/LoadingAds.h"
#include "frontend/LoadingSplash.h"
#include "frontend/Lock_Btn.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuProgress.h"
#include "frontend/SettingsPanel.h"
#include "frontend/MainMenuAds.h"
#include "frontend/Menu.h"
#include "frontend/Share.h"
#include "frontend/SplashScreen.h"
#include "platform/loop/world.h"
#include "platform/services/activity.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"
#include "platform/services/share.h"

namespace dg {

void register_frontend(World& w) {
    ComponentRegistry& r = w.registry();
    r.add<MainMenu>();
    r.add<SettingsPanel>();
    r.add<MenuProgress>();
    r.add<Lock_Btn>();
    r.add<Menu>();
    r.add<SplashScreen>();
    r.add<LoadingSplash>();
    r.add<LoadingAds>();
    r.add<MainMenuAds>();
    r.add<Share>();
    // The recording services; window runs switch the browser and the share bridge to the
    // desktop's own (use_system_browser, use_clipboard_share).
    register_browser(w);
    // Share::awake looks up its bridge class once, through share_system, and CallShare uses only
    // the handle held then, so the share service has to be in place before a scene with a Share
    // wakes.
    register_share(w);
    register_activity(w);
    register_quit(w);
    add_frontend_pictures(w.resources());
}

}  // namespace dg
