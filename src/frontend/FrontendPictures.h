// Generated pictures of the front end, registered by name: the classic menu's named
// pictures, its quit buttons and the splash picture, each a flat plate with a darker
// border made on first use; and the classic menu's skin "ClassicMenuSkin" (custom style 0
// bare picture buttons, 3 and 4 the quit confirmation's no and yes, 5 the loading label).
// A file of the same name under the content folder replaces any of them.
#pragma once

namespace dg {

class Resources;

/// Adds the makers of the front end's pictures and skin.
void add_frontend_pictures(Resources& r);

}  // namespace dg
