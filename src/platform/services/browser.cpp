/*
 * Records each request to open a page and then passes the address to a backend, if one is set.
 * Callers go through open_web_page, which needs the system from register_browser, and the report
 * lists the records in the order they were made.
 */
#include "platform/loop/world.h"
#include "platform/services/browser.h"

#include <nlohmann/json.hpp>

namespace dg {

const char* web_page_name(WebPage p) { return p == WebPage::Store ? "store" : "developer_page"; }

void BrowserSystem::open(World& w, WebPage page) {
    const std::string& url = settings_.url(page);
    // Recorded before the backend is tried, so a refused open is still reported. The record copies
    // the address, so a later change of the settings does not alter it.
    opened_.push_back({page, url, w.time_precise(), w.frame_count()});
    if (!backend_) return;
    std::string error;
    if (!backend_->open(url, error)) w.log("browser: " + error);
}

void BrowserSystem::report(World&, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const OpenedUrl& o : opened_)
        list.push_back({{"page", web_page_name(o.page)},
                        {"url", o.url},
                        {"time", o.time},
                        {"frame", o.frame}});
    out["opened_urls"] = std::move(list);
}

void open_web_page(World& w, WebPage page) {
    if (BrowserSystem* b = w.system<BrowserSystem>()) b->open(w, page);
}

const std::vector<OpenedUrl>& opened_urls(World& w) {
    static const std::vector<OpenedUrl> none;
    BrowserSystem* b = w.system<BrowserSystem>();
    return b ? b->opened() : none;
}

void register_browser(World& w) {
    if (!w.system<BrowserSystem>()) w.add_system(std::make_unique<BrowserSystem>());
}

}  // namespace dg
