// The browser has no offscreen GL context besides the page's canvas: screenshots there
// come from the canvas itself (the page's own tools), so creating one reports why not.
#include "platform/render/gl_internal.h"
#include "platform/render/window.h"

namespace dg {

struct OffscreenContext::Impl {
    std::unique_ptr<GlRendererBase> renderer;
};

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& error) {
    error = "offscreen rendering unavailable in the browser";
    return nullptr;
}

OffscreenContext::OffscreenContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OffscreenContext::~OffscreenContext() = default;
RenderBackend& OffscreenContext::renderer() { return *impl_->renderer; }
void OffscreenContext::make_current() {}

}  // namespace dg
