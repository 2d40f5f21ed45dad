#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/content/text_file.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In the browser the store's folder is IndexedDB mounted through IDBFS: after each write
// the page copies it to the database and tells the other open tabs (web/doorgunner.js).
EM_JS(void, dg_prefs_written, (const char* path), {
    if (Module.dgPrefsWritten) Module.dgPrefsWritten(UTF8ToString(path));
});
#endif

namespace dg {

namespace fs = std::filesystem;

namespace {

/// How long a write waits for another instance to let go of the lock.
constexpr auto kLockWait = std::chrono::seconds(2);

std::string errno_text(int e) { return std::strerror(e); }

/// Holds the advisory lock of one preference file for as long as it lives.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + path + ": " + errno_text(errno);
            return;
        }
        auto give_up = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = "cannot lock " + path + ": " + errno_text(errno);
                break;
            }
            if (std::chrono::steady_clock::now() >= give_up) {
                error_ = "another instance holds the lock " + path + " for too long";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!error_.empty()) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

/// Makes a write durable. In the browser the files live in memory and the page copies them
/// to IndexedDB after each write (dg_prefs_written); an fsync there would suspend the game
/// loop in the middle of a frame.
int sync_to_disk(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return 0;
#else
    return ::fsync(fd);
#endif
}

/// Writes `text` to `tmp` and syncs it; on failure removes `tmp` and says why.
bool write_synced(const std::string& tmp, const std::string& text, std::string& why) {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errno_text(errno);
        return false;
    }
    int err = 0;
    size_t off = 0;
    while (off < text.size() && !err) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno != EINTR) err = errno;
        else if (n > 0) off += size_t(n);
    }
    if (!err && sync_to_disk(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        why = errno_text(err);
        return false;
    }
    return true;
}

}  // namespace

bool Prefs::parse(const std::string& text, std::map<std::string, Value>& out,
                  std::string& error, std::vector<std::string>* dropped) {
    out.clear();
    nlohmann::json j;
    if (!parse_json_text(text, "preferences", j, error)) return false;
    if (!j.is_object()) {
        error = "top level is not an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        const char* why = nullptr;
        if (v.is_number_integer()) {
            auto n = v.get<int64_t>();
            if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) n = INT64_MAX;
            if (n < INT32_MIN || n > INT32_MAX) why = "out of range";
            else out[it.key()] = int(n);
        } else if (v.is_string()) {
            out[it.key()] = v.get<std::string>();
        } else {
            why = "neither an integer nor a string";
        }
        if (why && dropped) dropped->push_back("\"" + printable(it.key()) + "\" (" + why + ")");
    }
    return true;
}

std::string Prefs::serialize(const std::map<std::string, Value>& values) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        if (std::holds_alternative<int>(v)) j[k] = std::get<int>(v);
        else j[k] = std::get<std::string>(v);
    }
    // Keys and strings come from our own writes, but a key read back from a damaged file may
    // hold bytes that are not UTF-8: write those replaced, never throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void Prefs::open_in_memory() {
    uint64_t rev = revision_;
    *this = Prefs();
    revision_ = rev + 1;
}

bool Prefs::move_aside(const std::string& why, std::string& line) {
    // Keep the bad file for inspection under a name that does not clash with earlier ones.
    std::error_code ec;
    std::string stamp = std::to_string(std::time(nullptr));
    std::string aside = path_ + ".corrupt-" + stamp;
    for (int n = 1; fs::exists(aside, ec); ++n) aside = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        line = "preferences file " + path_ + " is corrupt (" + why + "); kept it as " + aside +
               " and started from defaults";
        load_problem_ = "Saved progress was reset: the damaged file is kept as " + aside;
        return true;
    }
    line = "preferences file " + path_ + " is corrupt (" + why + ") and could not be moved aside (" +
           errno_text(errno) + "); left it in place, started from defaults and this run saves nothing";
    load_problem_ = "Saved progress could not be read: " + path_ + " is left as it is";
    read_only_ = true;
    return false;
}

bool Prefs::open(const std::string& path) {
    open_in_memory();
    path_ = path;
    std::string text, error;
    int err = 0;
    if (!read_regular_file(path, text, error, &err)) {
        if (err == ENOENT) return true;  // first run
        notice_ = "preferences " + error + "; left it as it is, started from defaults and this " +
                  "run saves nothing";
        load_problem_ = "Saved progress could not be read: " + path + " is left as it is";
        read_only_ = true;
        return false;
    }
    std::vector<std::string> dropped;
    if (!parse(text, values_, error, &dropped)) {
        values_.clear();
        move_aside(error, notice_);
        return false;
    }
    if (dropped.empty()) return true;
    notice_ = "preferences file " + path + ": ignored";
    for (size_t i = 0; i < dropped.size(); ++i) notice_ += (i ? ", " : " ") + dropped[i];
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

void Prefs::mark(const std::string& key) {
    ++revision_;
    changed_.insert(key);
    write_failed_ = false;  // a new change: worth another try
}

void Prefs::set_int(const std::string& key, int v) {
    auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<int>(it->second) &&
        std::get<int>(it->second) == v)
        return;
    values_[key] = v;
    mark(key);
}

void Prefs::set_string(const std::string& key, const std::string& v) {
    auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<std::string>(it->second) &&
        std::get<std::string>(it->second) == v)
        return;
    values_[key] = v;
    mark(key);
}

void Prefs::delete_key(const std::string& key) {
    if (values_.erase(key)) mark(key);
}

void Prefs::delete_all() {
    ++revision_;
    values_.clear();
    changed_.clear();
    cleared_ = true;
    write_failed_ = false;
}

std::string Prefs::unsaved_reason() const {
    if (!unsaved()) return "";
    if (read_only_) return path_ + " could not be read at start and was left as it is";
    return last_failure_.empty() ? "it was not written" : last_failure_;
}

bool Prefs::write_failure(const std::string& kind, const std::string& line) {
    write_failed_ = true;
    last_failure_ = line;
    notice_ = failures_said_.insert(kind).second ? line : std::string();
    return false;
}

bool Prefs::flush() {
    if (!has_changes()) return true;
    if (path_.empty()) {
        changed_.clear();
        cleared_ = false;
        return true;
    }
    if (read_only_) return false;  // said at open; the file there is not ours to replace
    fs::path p(path_);
    if (p.has_parent_path()) {
        // Missing ancestors as usual; the folder of the saves itself private.
        const fs::path dir = p.parent_path();
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
            if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
                const std::string why = errno_text(errno);
                return write_failure("folder " + why, "cannot create the preferences folder " +
                                                          dir.string() + ": " + why);
            }
        }
    }
    FileLock lock(path_ + ".lock");
    if (!lock.error().empty())
        return write_failure("lock", "cannot save preferences: " + lock.error());

    // What is on disk now, with other instances' writes.
    std::map<std::string, Value> merged;
    std::string text, error;
    int err = 0;
    if (read_regular_file(path_, text, error, &err)) {
        std::string line;
        if (!parse(text, merged, error)) {
            merged.clear();
            move_aside(error, line);
            notice_ = line;
            if (read_only_) return write_failure("aside", line);
        }
    } else if (err != ENOENT) {
        return write_failure("read " + error, "cannot save preferences: " + error);
    }
    if (cleared_) merged.clear();
    for (const std::string& k : changed_) {
        auto it = values_.find(k);
        if (it != values_.end()) merged[k] = it->second;
        else merged.erase(k);
    }

    std::string tmp = path_ + ".tmp";
    std::string why;
    if (!write_synced(tmp, serialize(merged), why))
        return write_failure("write " + why, "cannot write preferences to " + tmp + ": " + why);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return write_failure("replace " + errno_text(e),
                             "cannot replace preferences file " + path_ + ": " + errno_text(e));
    }
    // Make the rename itself durable.
    if (p.has_parent_path()) {
        int dfd = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            sync_to_disk(dfd);
            ::close(dfd);
        }
    }
    if (merged != values_) ++revision_;  // another instance's values came in
    values_ = std::move(merged);
    changed_.clear();
    cleared_ = false;
    write_failed_ = false;
    last_failure_.clear();
#ifdef __EMSCRIPTEN__
    dg_prefs_written(path_.c_str());
#endif
    return true;
}

}  // namespace dg
