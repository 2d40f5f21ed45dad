// The gameplay HUD's pictures and skin, drawn by code at start-up so that no image file has
// to be shipped. A PNG of the same name under content/textures/ (or a skin file under
// content/skins/) replaces any of them.
//
// Texture names (RGBA8, rows top to bottom):
//   "snipper"          scope overlay, 640 x 360: a lens circle with a faint green-blue tint
//                      and a vignette towards its rim, black surround, thin cross lines
//                      with range ticks; stretched over the whole screen
//   "texSnipper"       sniper button icon, 128 x 128: dark round plate with a scope reticle
//   "clockBG"          health bar frame, 256 x 32: a red-cross badge on the left, a clear
//                      slot (x 15 %..96 %, y 17 %..78 %) that the fill shows through
//   "clockFG"          health bar fill, 256 x 16: green with a lighter top edge
//   "hud1", "hud2"     header plates, 256 x 64: lightly smoked plates with a bright
//                      slanted frame (the score shows through); "hud2" mirrors "hud1"
//   "crosshair"        white cross-hair, 64 x 64 (the normal aim mark)
//   "crosshair_enemy"  red cross-hair (the aim ray has met an enemy)
//   "crosshair_metal"  yellow cross-hair (the aim ray has met a metal surface)
//   "crosshair_hc"     high-contrast cross-hair, 64 x 64: white ring and ticks, dark outline
//   "crosshair_hc_enemy"  the same on an enemy: a solid red-orange diamond, dark outline
//   "hud_hitmarker"    hit marker, 64 x 64: four white diagonal strokes, dark outline
//   "hud_damage"       damage flash, 256 x 144: clear middle, red edges (faded by tint)
//   "hud_marker"       direction marker, 32 x 32: white dot with a dark rim (tinted)
//   "hud_plain"        4 x 4 white, for tinted bars and panels
//   "hud_star", "hud_star_empty"  result stars, 64 x 64: gold, and grey for one not earned
// Skin name:
//   "gameplayHud"      custom style 0 (sniper button: no background), 1 (large white
//                      label), 2 (score labels: white, upper left); font sizes are set by the
//                      gunner controller at start from the screen height
#pragma once

#include "platform/content/resources.h"

namespace dg {

class World;

Texture make_scope_overlay();
Texture make_sniper_button();
Texture make_health_frame();
Texture make_health_fill();
/// The left plate; `mirrored` gives the right one.
Texture make_header_plate(bool mirrored);
Texture make_crosshair(Color c, const char* name);
Texture make_high_contrast_crosshair(bool on_enemy);
Texture make_hit_marker();
Texture make_damage_flash();
Texture make_marker();
Texture make_plain();
Texture make_star(bool earned);
GuiSkin make_hud_skin();

/// Adds the makers above to the World's resources under the names listed in this header.
void register_hud_resources(World& w);

}  // namespace dg
