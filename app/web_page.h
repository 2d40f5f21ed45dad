// What the web page asks of the running game (web/doorgunner.js):
//   window.doorgunner.report()   the same JSON as --report, taken from the live game
//   window.doorgunner.snapshot() a state dump of every object now, as the script's "dump"
//   another tab saved            the preference store re-reads its file, so this tab's next
//                                write carries the other tab's progress along
//   download_file(path, name)    the page offers the file at `path` (in the game's file
//                                system) to the player as a download named `name`
// The runner keeps one PageHooks alive while a game runs. On the desktop it does nothing.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace dg {

/// Hands a file to the page as a download; false where there is no page (the desktop).
bool download_file(const std::string& path, const std::string& name);

class PageHooks {
public:
    PageHooks(std::function<nlohmann::json()> report,
              std::function<nlohmann::json(const std::string& label)> snapshot,
              std::function<void()> reload_prefs);
    ~PageHooks();
    PageHooks(const PageHooks&) = delete;
    PageHooks& operator=(const PageHooks&) = delete;

    std::function<nlohmann::json()> report;
    std::function<nlohmann::json(const std::string& label)> snapshot;
    std::function<void()> reload_prefs;
};

}  // namespace dg
