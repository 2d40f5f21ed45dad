#include "web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace dg {

#ifdef __EMSCRIPTEN__
namespace {
// The page talks to one game at a time; this is the one running now (or none).
PageHooks* g_page = nullptr;
}  // namespace
#endif

PageHooks::PageHooks(std::function<nlohmann::json()> r,
                     std::function<nlohmann::json(const std::string&)> snap,
                     std::function<void()> reload)
    : report(std::move(r)), snapshot(std::move(snap)), reload_prefs(std::move(reload)) {
#ifdef __EMSCRIPTEN__
    g_page = this;
#endif
}

bool download_file(const std::string& path, const std::string& name) {
#ifdef __EMSCRIPTEN__
    return EM_ASM_INT({
        const page = window.doorgunner;
        return page && page.download ? page.download(UTF8ToString($0), UTF8ToString($1)) : 0;
    }, path.c_str(), name.c_str()) != 0;
#else
    (void)path;
    (void)name;
    return false;
#endif
}

PageHooks::~PageHooks() {
#ifdef __EMSCRIPTEN__
    if (g_page == this) g_page = nullptr;
#endif
}

}  // namespace dg

#ifdef __EMSCRIPTEN__
extern "C" {

/// The live report as JSON text; "" when no game runs (the page then reads the --report
/// file the game wrote at its end). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* dg_page_report() {
    static std::string text;
    text = dg::g_page && dg::g_page->report ? dg::g_page->report().dump() : std::string();
    return text.c_str();
}

/// A state dump of the live game as JSON text; "" when no game runs.
EMSCRIPTEN_KEEPALIVE const char* dg_page_snapshot(const char* label) {
    static std::string text;
    text = dg::g_page && dg::g_page->snapshot ? dg::g_page->snapshot(label ? label : "").dump()
                                              : std::string();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void dg_page_reload_prefs() {
    if (dg::g_page && dg::g_page->reload_prefs) dg::g_page->reload_prefs();
}

}  // extern "C"
#endif
