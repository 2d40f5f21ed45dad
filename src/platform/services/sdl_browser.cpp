// The window build's browser: SDL hands the address to the desktop's default browser.
#include <SDL.h>

#include "platform/loop/world.h"
#include "platform/services/browser.h"

namespace dg {

namespace {
class SdlBrowser : public BrowserBackend {
public:
    bool open(const std::string& url, std::string& error) override {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        error = "could not open " + url + ": " + SDL_GetError();
        return false;
    }
};
}  // namespace

void use_system_browser(World& w) {
    register_browser(w);
    w.system<BrowserSystem>()->set_backend(std::make_unique<SdlBrowser>());
}

}  // namespace dg
