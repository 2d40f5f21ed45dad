// The debug log: plain lines without level, time or prefix, kept for the report and
// optionally echoed to standard error.
//
// base/ is the ground floor of the platform: the log, the random source and DG_ASSERT
// include nothing of ours, so the Scene and the World are built on them, and the services
// above the World (adverts, share, browser, activity, quit), which are systems of the World,
// never form a loop with it.
#pragma once

#include <string>
#include <vector>

namespace dg {

class Log {
public:
    void write(std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    /// Echo every new line to stderr (window runs and --verbose).
    void set_echo(bool on) { echo_ = on; }
    bool contains(std::string_view line) const;
    size_t count(std::string_view line) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    bool echo_ = false;
};

}  // namespace dg
