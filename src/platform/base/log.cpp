#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>

namespace dg {

void Log::write(std::string line) {
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    // A runaway loop of log lines must not eat the memory of a long soak run.
    if (lines_.size() >= 100000) lines_.erase(lines_.begin(), lines_.begin() + 50000);
    lines_.push_back(std::move(line));
}

bool Log::contains(std::string_view line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

size_t Log::count(std::string_view line) const {
    return size_t(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace dg
