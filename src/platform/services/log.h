// The debug log: plain lines without level, time or prefix, kept for the report and
// optionally echoed to standard error.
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
