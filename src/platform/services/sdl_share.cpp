// The window build's share: the message text goes on the desktop clipboard (SDL).
#include <SDL.h>

#include "platform/services/share.h"

namespace dg {

void use_clipboard_share(World& w) {
    register_share(w);
    auto* d = dynamic_cast<DesktopShareBridge*>(share_system(w)->bridge());
    if (!d) return;
    d->clipboard = [](const std::string& text, std::string& error) {
        if (SDL_SetClipboardText(text.c_str()) == 0) return true;
        error = std::string("could not put the text on the clipboard: ") + SDL_GetError();
        return false;
    };
}

}  // namespace dg
