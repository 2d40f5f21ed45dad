/*
 * Holds appended text in a file by one of two ways, settled in open(): copies into a shared
 * mapping, or plain write() calls where the first stretch cannot be reserved and mapped. From then
 * on a non-null map_ selects the mapped way. There size_ is the end of the text and mapped_ the
 * longer, reserved length; grow() raises mapped_ before an append would pass it, and close() cuts
 * the file back to size_.
 */
#include "platform/replay/append_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define DG_APPEND_FILE_MAPPED 1
#endif

namespace dg {

namespace {

constexpr size_t kFirstStretch = 256u << 10;  ///< a few minutes of a typical session
constexpr size_t kLongestStretch = 16u << 20;

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace

bool AppendFile::open(const std::string& path, std::string& error) {
    close();
    path_ = path;
    size_ = 0;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return error = std::strerror(errno), false;
#ifdef DG_APPEND_FILE_MAPPED
    // A grow() that fails may already have lengthened the file, so it is emptied again before
    // plain writes start at offset 0.
    struct stat st;
    std::string ignored;
    // Anything that cannot be reserved and mapped is written plainly instead.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && !grow(kFirstStretch, ignored) &&
        ::ftruncate(fd_, 0) != 0) {
        error = std::strerror(errno);
        close();
        return false;
    }
#endif
    return true;
}

// Steps double the length until they reach 16 MiB: with 256 KiB mapped, a need of 700 KiB goes
// through 512 KiB to 1 MiB.
bool AppendFile::grow(size_t need, [[maybe_unused]] std::string& error) {
#ifdef DG_APPEND_FILE_MAPPED
    size_t len = mapped_ ? mapped_ : kFirstStretch;
    while (len < need) len += std::min(len, kLongestStretch);
    // Reserved blocks, so that a full disk shows here and not as a fault on a later copy.
    if (int e = ::posix_fallocate(fd_, off_t(mapped_), off_t(len - mapped_)); e != 0)
        return error = std::strerror(e), false;
    // The new mapping is made before the old one goes, so a failure leaves map_ and mapped_ intact
    // for close().
    void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return error = std::strerror(errno), false;
    unmap();
    map_ = static_cast<char*>(m);
    mapped_ = len;
    return true;
#else
    (void)need;
    return false;
#endif
}

// Needs mapped_ still at the old length, so callers change it only afterwards.
void AppendFile::unmap() {
#ifdef DG_APPEND_FILE_MAPPED
    if (map_) ::munmap(map_, mapped_);
#endif
    map_ = nullptr;
}

bool AppendFile::append(const char* p, size_t n, std::string& error) {
    if (fd_ < 0) return error = "the file is closed", false;
    if (!map_) {
        if (write_all(fd_, p, n)) {
            size_ += n;
            return true;
        }
        error = std::strerror(errno);
        close();
        return false;
    }
    if (size_ + n > mapped_ && !grow(size_ + n, error)) {
        close();
        return false;
    }
    // grow() can move the mapping, so map_ is read only after it.
    std::memcpy(map_ + size_, p, n);
    size_ += n;
    return true;
}

bool AppendFile::text(std::string& out, std::string& error) const {
    out.clear();
    if (map_) return out.assign(map_, size_), true;
    if (fd_ < 0) return error = "the file is closed", false;
    out.resize(size_);
    size_t got = 0;
    while (got < size_) {
        // pread() leaves the file offset alone, so the next write() still lands at the end.
        ssize_t k = ::pread(fd_, out.data() + got, size_ - got, off_t(got));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return error = k < 0 ? std::strerror(errno) : "it cannot be read back", false;
        got += size_t(k);
    }
    return true;
}

void AppendFile::close() {
    if (fd_ < 0) return;
    if (map_) {
        unmap();
        mapped_ = 0;
        // The reserved tail goes; should that fail, the text is still followed by zeros
        // only, which a reader takes for a cut-off last line.
        [[maybe_unused]] int cut = ::ftruncate(fd_, off_t(size_));
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace dg
