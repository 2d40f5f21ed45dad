// Opening a web page in the system browser.
//
// The game opens exactly two pages, the game's store page and the developer's page, so the
// call names a page, never an address: the addresses come from the settings held by the
// browser system (neutral placeholders by default), never from input or content text.
// Every open is recorded (page, address, game clock, frame) whatever the backend, and the
// report lists the records under "opened_urls": [{"page", "url", "time", "frame"}].
//
// Backends: the recording one (headless runs and tests) opens nothing; the window build
// swaps in the SDL one (use_system_browser), which hands the address to the desktop.
//
//   open_web_page(world(), WebPage::Store);
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/loop/system.h"

namespace dg {

/// The pages the game can open.
enum class WebPage { Store, DeveloperPage };

/// "store", "developer_page".
const char* web_page_name(WebPage p);

/// Where the two pages live.
struct BrowserSettings {
    /// The game's page in the app store (in English).
    std::string store_url = "https://example.com/doorgunner/store";
    /// The developer's page in the app store.
    std::string developer_url = "https://example.com/doorgunner/more-games";
    const std::string& url(WebPage p) const {
        return p == WebPage::Store ? store_url : developer_url;
    }
};

/// Hands an address to something that shows it.
class BrowserBackend {
public:
    virtual ~BrowserBackend() = default;
    /// Opens `url`; false with `error` set (one line) when the platform refused.
    virtual bool open(const std::string& url, std::string& error) = 0;
};

/// One page opened, as recorded.
struct OpenedUrl {
    WebPage page;
    std::string url;
    double time = 0;  ///< game clock
    uint64_t frame = 0;
};

/// Holds the World's browser backend, the addresses and the record of opened pages.
class BrowserSystem : public System {
public:
    const char* name() const override { return "browser"; }
    /// Replaces the backend; nullptr keeps recording only.
    void set_backend(std::unique_ptr<BrowserBackend> b) { backend_ = std::move(b); }
    BrowserSettings& settings() { return settings_; }

    /// Records the open and passes the page's address to the backend; a refusal is one
    /// log line ("browser: <error>"), never a failure of the caller.
    void open(World& w, WebPage page);
    const std::vector<OpenedUrl>& opened() const { return opened_; }
    /// Adds "opened_urls".
    void report(World& w, nlohmann::json& out) override;

private:
    BrowserSettings settings_;
    std::unique_ptr<BrowserBackend> backend_;
    std::vector<OpenedUrl> opened_;
};

/// Opens `page` through the World's browser system; does nothing without one.
void open_web_page(World& w, WebPage page);
/// The pages opened so far (empty without a browser system).
const std::vector<OpenedUrl>& opened_urls(World& w);

/// Adds the browser system (recording only) unless the World has one.
void register_browser(World& w);
/// Window runs: the system browser opens the pages (SDL). Adds the system when missing.
void use_system_browser(World& w);

}  // namespace dg
