// Generated pictures of the front end, registered by name: the classic menu's named
// pictures and the splash picture. Each is a flat plate with a darker border, made on
// first use; a file of the same name under the content folder replaces it.
#pragma once

namespace dg {

class Resources;

/// Adds the makers of the front end's pictures.
void add_frontend_pictures(Resources& r);

}  // namespace dg
