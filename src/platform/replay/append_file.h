// A file that only grows at its end, where everything appended survives the program being
// killed at any moment, without a system call per append (the replay recorder's file).
//
// Where the system allows it (a regular file on Linux or Android) the file is mapped shared
// into memory and an append is a copy into the mapping: the pages belong to the kernel's
// file cache, so a crash or a SIGKILL loses nothing that was appended. The file is made
// longer a stretch at a time, its blocks reserved up front (a full disk is an error from
// append(), never a fault on a write into the mapping); so while it is open, and after a
// kill, the text is followed by zero bytes up to the stretch's end. close() cuts the file to
// the text. Elsewhere (a pipe, the browser's in-memory files) each append is one write().
//
//   AppendFile f;
//   if (!f.open(path, err)) ...;
//   if (!f.append(text.data(), text.size(), err)) ...;   // stop appending after an error
//   f.text();                                             // what was appended so far
//   f.close();
#pragma once

#include <cstddef>
#include <string>

namespace dg {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    /// Creates (or empties) `path`. False with the reason in the system's words.
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    /// Whether appends are copies into a mapping (else one write() each).
    bool mapped() const { return map_ != nullptr; }
    /// Appends `n` bytes; false with the reason when the file cannot take them (the file is
    /// closed then, holding what was appended before).
    bool append(const char* p, size_t n, std::string& error);
    /// Bytes appended so far.
    size_t size() const { return size_; }
    /// Everything appended so far into `out` (read back from the file when it is not
    /// mapped); false with the reason when it cannot be read back (a pipe).
    bool text(std::string& out, std::string& error) const;
    /// Cuts the file to what was appended and closes it.
    void close();

private:
    /// Reserves and maps room for at least `need` bytes; false with the reason.
    bool grow(size_t need, std::string& error);
    void unmap();

    std::string path_;
    int fd_ = -1;
    size_t size_ = 0;
    char* map_ = nullptr;  ///< the mapping (nullptr: plain writes)
    size_t mapped_ = 0;    ///< bytes of the file reserved and mapped
};

}  // namespace dg
