// The camp's surface textures, drawn by code when a scene first names them (no image file is
// shipped; a PNG of the same name under content/textures/ replaces one, and is then stretched
// over each face like any loaded picture). Each repeats seamlessly and is laid out by the renderer at a
// fixed size in the world (Texture::tile), multiplied by the surface's own colour: the
// pictures are light greys and tints around 0.85 so the colours content gives stay close to
// how they read without a texture. The renderer makes their mip-maps and filters them
// (trilinear), and holds a picture that is a grey grain under one tint (all but the
// camouflage and the rusty metal) as that one channel, the tint joining the surface colour;
// RenderQuality::Low draws those surfaces in their plain colour.
//
// Deterministic: every picture comes from fixed seeds through an integer hash, so a build
// draws the same pixels on every machine and run.
//
// Texture names (RGBA8, rows top to bottom), size in pixels and repeat in scene units:
//   "camp_sand"      256 x 256, 8 m: fine grain, wind ripples, scattered pebbles
//   "camp_tracks"    128 x 256, 6 m: sand with two tyre tracks and their tread running along v
//   "camp_sandbag"   128 x 128, 1.2 m: staggered courses of filled cloth bags, woven
//   "camp_canvas"    128 x 128, 2 m: woven canvas with seams and weather stains
//   "camp_wood"      128 x 128, 1 m: vertical planks with grain and knots
//   "camp_metal"     128 x 128, 1 m: corrugated sheet, vertical ribs, a little rust
//   "camp_concrete"  128 x 128, 3 m: cast concrete with shuttering lines and stains
//   "camp_camo"      128 x 128, 3 m: three-tone camouflage blotches
#pragma once

#include <string>

#include "platform/content/resources.h"

namespace dg {

/// The texture of `name` (one of the list above); an empty texture for any other name.
Texture make_camp_texture(const std::string& name);

/// Registers every camp texture's maker.
void register_camp_textures(Resources& r);

}  // namespace dg
