// The preference store: integers and strings by key in one durable JSON file.
//
// Writing. Every write takes an advisory lock (flock on "<file>.lock", waited for at most
// two seconds), reads the file as it is now, lays this process's changes since its last
// write over it, writes a temporary file that is synced and renamed over the old one, and
// only then lets go of the lock. So several instances on one folder never lose each other's
// values: a key written by another process survives unless this process sets that key
// later, and a crash leaves the old or the new file, never a torn one. The World writes at
// the end of every frame in which a value changed, on flush(), and at quit.
//
// A failing write (disk full, folder read-only, the lock held too long) removes its
// temporary file, reports each kind of failure once through notice(), and is tried again
// at the next change (and once more at quit); unsaved() tells whether progress is still
// waiting to be written.
//
// Reading. A missing file is a first run. A file that reads but does not parse is corrupt:
// it is moved aside under a new name and the store starts from defaults. A file that cannot
// be read at all (permission denied, I/O error, not a regular file) is left exactly as it
// is, the store starts from defaults and this run writes nothing over it. A value of the
// wrong type among good ones is dropped alone and named in the notice. Whenever progress
// was reset or could not be read, load_problem() holds one line for the player naming the
// file that is kept.
//
// The folder is created 0700 and the file written 0600: saves are the player's own.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace dg {

class Prefs {
public:
    /// Opens the store at `path` (the file need not exist). Returns false when the old file
    /// was not used in full (unreadable, corrupt, or values dropped); `notice()` then holds
    /// the one line to log.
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

    /// Writes now if anything changed since the last write (also after a failed write);
    /// false on failure, with the failure in notice() the first time it happens.
    bool flush();
    /// A write is due: something changed and the last write did not fail since then.
    bool dirty() const { return has_changes() && !write_failed_ && !read_only_; }
    /// Changes that are not on disk (a write failed, or the file is not written this run).
    bool unsaved() const { return has_changes() && !path_.empty(); }
    /// Why progress is not on disk, for the line said at exit; empty when it is.
    std::string unsaved_reason() const;
    /// Changes whenever a value is set, deleted, merged in from another instance's write or
    /// the store is (re)opened, so readers can cache what they derive from the values.
    uint64_t revision() const { return revision_; }
    const std::string& path() const { return path_; }
    /// One line to log about the last problem (the file at open, a new kind of write
    /// failure, a damaged file found and moved aside by a write); empty when there is
    /// nothing new to say.
    const std::string& notice() const { return notice_; }
    void clear_notice() { notice_.clear(); }
    /// One line for the player when saved progress was reset or could not be read at open
    /// (it names the file that is kept); empty otherwise.
    const std::string& load_problem() const { return load_problem_; }

    using Value = std::variant<int, std::string>;
    const std::map<std::string, Value>& values() const { return values_; }

    /// Parses the file format: false with `error` unless it is a JSON object. Values that
    /// are neither 32-bit integers nor strings are left out and listed in `dropped` as
    /// "key (why)". Exposed for the fuzzer and tests.
    static bool parse(const std::string& text, std::map<std::string, Value>& out,
                      std::string& error, std::vector<std::string>* dropped = nullptr);
    static std::string serialize(const std::map<std::string, Value>& values);

private:
    bool has_changes() const { return !changed_.empty() || cleared_; }
    void mark(const std::string& key);
    /// Records a failed write: said once per kind, retried at the next change.
    bool write_failure(const std::string& kind, const std::string& line);
    /// Moves a corrupt file aside; the line says what happened, truthfully.
    bool move_aside(const std::string& why, std::string& line);

    std::map<std::string, Value> values_;
    std::set<std::string> changed_;  ///< keys set or deleted since the last write
    bool cleared_ = false;           ///< delete_all() since the last write
    std::string path_;
    std::string notice_;
    std::string load_problem_;
    std::string last_failure_;
    std::set<std::string> failures_said_;
    bool write_failed_ = false;
    bool read_only_ = false;  ///< the file could not be read: it is not written this run
    uint64_t revision_ = 0;
};

}  // namespace dg
