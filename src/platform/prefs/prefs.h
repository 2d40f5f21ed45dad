// The preference store: integers and strings by key in one durable JSON file.
//
// Writes go to a temporary file that is synced and renamed over the old one, so a crash
// leaves either the old or the new file, never a torn one. The World writes the store at
// the end of every frame in which a value changed, on flush(), and at quit. A corrupt or
// unreadable file is moved aside under a new name, reported once through `error()`, and
// the store starts from defaults; nothing is overwritten silently.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace dg {

class Prefs {
public:
    /// Opens the store at `path` (the file need not exist). Returns false when the old file
    /// was unreadable; `notice()` then holds the one line to log.
    bool open(const std::string& path);
    /// A store that lives in memory only (tests that do not care about files).
    void open_in_memory();

    int get_int(const std::string& key, int def = 0) const;
    std::string get_string(const std::string& key, const std::string& def = "") const;
    void set_int(const std::string& key, int v);
    void set_string(const std::string& key, const std::string& v);
    bool has_key(const std::string& key) const { return values_.count(key) != 0; }
    void delete_key(const std::string& key);
    void delete_all();

    /// Writes now if anything changed since the last write; false with error() on failure.
    bool flush();
    bool dirty() const { return dirty_; }
    /// Changes whenever a value is set, deleted or the store is (re)opened, so readers can
    /// cache what they derive from the values.
    uint64_t revision() const { return revision_; }
    const std::string& path() const { return path_; }
    /// One line describing the last problem (corrupt file kept aside, write failure).
    const std::string& notice() const { return notice_; }
    void clear_notice() { notice_.clear(); }

    using Value = std::variant<int, std::string>;
    const std::map<std::string, Value>& values() const { return values_; }

    /// Parses the file format; false with `error` on anything but a flat object of integers
    /// and strings. Exposed for the fuzzer and tests.
    static bool parse(const std::string& text, std::map<std::string, Value>& out,
                      std::string& error);
    static std::string serialize(const std::map<std::string, Value>& values);

private:
    std::map<std::string, Value> values_;
    std::string path_;
    std::string notice_;
    bool dirty_ = false;
    uint64_t revision_ = 0;
};

}  // namespace dg
