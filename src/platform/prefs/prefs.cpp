#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dg {

namespace fs = std::filesystem;

bool Prefs::parse(const std::string& text, std::map<std::string, Value>& out,
                  std::string& error) {
    out.clear();
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "top level is not an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (v.is_number_integer()) {
            auto n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) {
                error = "value of \"" + it.key() + "\" is out of range";
                return false;
            }
            out[it.key()] = int(n);
        } else if (v.is_string()) {
            out[it.key()] = v.get<std::string>();
        } else {
            error = "value of \"" + it.key() + "\" is neither an integer nor a string";
            return false;
        }
    }
    return true;
}

std::string Prefs::serialize(const std::map<std::string, Value>& values) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        if (std::holds_alternative<int>(v)) j[k] = std::get<int>(v);
        else j[k] = std::get<std::string>(v);
    }
    return j.dump(2) + "\n";
}

void Prefs::open_in_memory() {
    values_.clear();
    path_.clear();
    dirty_ = false;
    ++revision_;
}

bool Prefs::open(const std::string& path) {
    values_.clear();
    path_ = path;
    dirty_ = false;
    ++revision_;
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    std::string error;
    bool ok = false;
    if (in) {
        ss << in.rdbuf();
        ok = parse(ss.str(), values_, error);
    } else {
        error = std::strerror(errno);
    }
    if (ok) return true;
    values_.clear();
    // Keep the bad file for inspection under a name that does not clash with earlier ones.
    std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = path + ".corrupt-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    notice_ = "preferences file " + path + " is unreadable (" + error + "); kept it as " +
              aside + " and started from defaults";
    return false;
}

int Prefs::get_int(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return def;
    return std::get<int>(it->second);
}

std::string Prefs::get_string(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return def;
    return std::get<std::string>(it->second);
}

void Prefs::set_int(const std::string& key, int v) {
    auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<int>(it->second) &&
        std::get<int>(it->second) == v)
        return;
    values_[key] = v;
    dirty_ = true;
    ++revision_;
}

void Prefs::set_string(const std::string& key, const std::string& v) {
    auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<std::string>(it->second) &&
        std::get<std::string>(it->second) == v)
        return;
    values_[key] = v;
    dirty_ = true;
    ++revision_;
}

void Prefs::delete_key(const std::string& key) {
    if (values_.erase(key)) {
        dirty_ = true;
        ++revision_;
    }
}

void Prefs::delete_all() {
    if (!values_.empty()) {
        dirty_ = true;
        ++revision_;
    }
    values_.clear();
}

bool Prefs::flush() {
    if (!dirty_) return true;
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    std::error_code ec;
    fs::path p(path_);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    std::string text = serialize(values_);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        notice_ = "cannot write preferences to " + tmp + ": " + std::strerror(errno);
        return false;
    }
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            notice_ = "cannot write preferences to " + tmp + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        off += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        notice_ = "cannot replace preferences file " + path_ + ": " + std::strerror(errno);
        return false;
    }
    // Make the rename itself durable.
    if (p.has_parent_path()) {
        int dfd = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    dirty_ = false;
    return true;
}

}  // namespace dg
