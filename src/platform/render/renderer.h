// The renderer: draws a RenderFrame (render_frame.h) and hands back its pixels.
//
// Backends: NullRenderer (headless runs without a GPU context; counts what it is given) and
// the OpenGL 3.3 core backend that Window and OffscreenContext (window.h) create. The GL
// backend draws, per camera by depth and leaving out meshes outside the view: opaque meshes
// batched by mesh, level of detail (RenderQuality) and material (one instanced call per
// batch), the ground shadows and the sky (render_frame.h: GroundShadows, Sky; Medium and
// High), transparent meshes far to near, all trails in one call, all
// particles in one call; then the 2D list over the whole screen, batched by texture and
// clip rectangle. Textures are uploaded on first use and cached by Texture pointer (the
// resource registry keeps textures alive for the whole process); call invalidate_texture
// after changing a texture's pixels in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/render_frame.h"

namespace dg {

/// How much detail the renderer spends: round shapes are drawn with fewer sides where the
/// difference stays under half a pixel (High), a pixel (Medium) or three pixels (Low).
enum class RenderQuality : uint8_t { Low, Medium, High };

/// "low", "medium", "high" (the preference's words); anything else is High.
RenderQuality render_quality_from_name(const std::string& name);

/// What the last draw() did.
struct RenderStats {
    int draw_calls = 0;   ///< GL draw calls issued (0 for the null backend)
    int meshes = 0;       ///< mesh draws submitted
    int mesh_batches = 0; ///< instanced batches the meshes were drawn in
    int particles = 0;
    int trails = 0;
    int commands_2d = 0;  ///< 2D commands submitted
    int triangles = 0;    ///< triangles drawn (0 for the null backend)
    int textures_uploaded = 0;  ///< textures uploaded to the GPU in the last frame
    int shadows = 0;      ///< shapes that cast a ground shadow (0 for the null backend)
    int64_t frames = 0;   ///< frames drawn since creation
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// Draws one frame into the backend's target (window back buffer or offscreen image).
    virtual void draw(const RenderFrame& frame) = 0;
    /// RGBA8 pixels of the last drawn frame, rows top to bottom; false when the backend
    /// has none (null backend, or nothing drawn yet).
    virtual bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    virtual RenderStats stats() const = 0;
    /// Drops the cached GPU copy of `tex`, so the next use uploads it again.
    virtual void invalidate_texture(const Texture* tex) { (void)tex; }
    /// Level of detail for the frames drawn from now on; default High.
    virtual void set_quality(RenderQuality quality) { (void)quality; }
    /// Blocks until the GPU has finished the frames drawn so far (benchmarks, timing).
    virtual void finish() {}
    /// "null" or "gl: <GL renderer string>".
    virtual std::string name() const = 0;
};

/// Draws nothing; counts what it is given.
class NullRenderer final : public RenderBackend {
public:
    void draw(const RenderFrame& frame) override;
    bool read_pixels(std::vector<uint8_t>&, int&, int&) override { return false; }
    RenderStats stats() const override { return stats_; }
    std::string name() const override { return "null"; }

private:
    RenderStats stats_;
};

/// Writes the last drawn frame as a PNG (alpha forced opaque). False with `error` set when
/// the renderer has no pixels or the file cannot be written.
bool save_screenshot(RenderBackend& renderer, const std::string& path, std::string& error);

}  // namespace dg
