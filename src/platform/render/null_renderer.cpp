/*
 * Provides a renderer that only counts what a frame contains, plus the quality lookup and
 * screenshot writer that work with renderers.
 */
#include "platform/render/renderer.h"

namespace dg {

void NullRenderer::draw(const RenderFrame& frame) {
    // Saved first because the reset below clears the running total too.
    int64_t frames = stats_.frames + 1;
    stats_ = {};
    stats_.frames = frames;
    stats_.meshes = int(frame.meshes.size());
    stats_.particles = int(frame.particles.size());
    stats_.trails = int(frame.trails.size());
    stats_.commands_2d = int(frame.draw2d.size());
}

RenderQuality render_quality_from_name(const std::string& name) {
    if (name == "low") return RenderQuality::Low;
    if (name == "medium") return RenderQuality::Medium;
    // Any other name, even an empty or capitalised one, gives High.
    return RenderQuality::High;
}

bool save_screenshot(RenderBackend& renderer, const std::string& path, std::string& error) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer.read_pixels(rgba, w, h)) {
        error = "screenshot " + path + ": the " + renderer.name() + " renderer has no pixels";
        return false;
    }
    // Overwrites every alpha byte (3, 7, 11, ...) so blending leaves no see-through pixels in the
    // picture.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return save_png(path, w, h, rgba.data(), error);
}

}  // namespace dg
