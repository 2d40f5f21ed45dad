/*
 * Reads whole regular files under a size cap and turns JSON text into a document, reporting each
 * failure as a false return plus one line of error text. The reading half works on one open
 * descriptor from the type check to the last byte. The parsing half takes text rather than a path,
 * so its label argument names the source in errors. It scans bracket depth before the parser runs,
 * and parser messages pass through printable so that odd bytes cannot break the line.
 */
#include "platform/content/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace dg {

bool read_regular_file(const std::string& path, std::string& out, std::string& error,
                       int* err_no) {
    if (err_no) *err_no = 0;
    // Takes the errno by value and returns false, so a caller can save the code, close the
    // descriptor and return this result directly.
    auto sys_fail = [&](int e) {
        if (err_no) *err_no = e;
        error = path + ": cannot be read (" + std::strerror(e) + ")";
        return false;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return sys_fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may set errno itself.
        int e = errno;
        ::close(fd);
        return sys_fail(e);
    }
    // The check is on the open descriptor, not the path, so the file tested is the file read.
    // err_no stays 0 here.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": " + (S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file") +
                ", cannot be read";
        return false;
    }
    auto too_big = [&] {
        ::close(fd);
        error = path + ": larger than the limit of " + std::to_string(kMaxFileBytes >> 20) +
                " MiB, not read";
        return false;
    };
    // Checked before reserve, so a huge file costs no memory. A file of exactly 16 MiB is
    // accepted.
    if (size_t(st.st_size) > kMaxFileBytes) return too_big();
    // Up to here a failure leaves out as it was; a later one can leave part of the file in it.
    out.clear();
    out.reserve(size_t(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return sys_fail(e);
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
        if (out.size() > kMaxFileBytes) return too_big();  // it grew while being read
    }
    ::close(fd);
    return true;
}

namespace {

/// Deepest bracket nesting outside strings, and the byte where it first passes `limit`.
bool nesting_within(const std::string& text, int limit, size_t& where) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // A backslash skips the next byte, so an escaped quote does not end the string. In
            // ["\"["] the second bracket is text and the depth stays 1.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) {
                where = i;
                return false;
            }
        } else if (c == ']' || c == '}') {
            // Unbalanced text can take depth below zero; the parser then rejects it at the
            // unmatched bracket.
            --depth;
        }
    }
    return true;
}

std::string without_prefix(const char* what) {
    // nlohmann messages start with "[json.exception.<kind>.<id>] ".
    std::string s = what;
    size_t p = s.find("] ");
    return p == std::string::npos ? s : s.substr(p + 2);
}

}  // namespace

bool parse_json_text(const std::string& text, const std::string& label, nlohmann::json& out,
                     std::string& error) {
    size_t where = 0;
    if (!nesting_within(text, kMaxJsonDepth, where)) {
        error = label + ": JSON nested deeper than the limit of " + std::to_string(kMaxJsonDepth) +
                " levels (at byte " + std::to_string(where + 1) + ")";
        return false;
    }
    // Handlers run from the most derived type to the base, because only parse_error carries a byte
    // position. When parse throws, out keeps its old value.
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = label + ": invalid JSON at byte " + std::to_string(e.byte) + ": " +
                printable(without_prefix(e.what()), 200);
        return false;
    } catch (const nlohmann::json::exception& e) {
        error = label + ": invalid JSON: " + printable(without_prefix(e.what()), 200);
        return false;
    } catch (const std::exception& e) {
        error = label + ": cannot be parsed: " + e.what();
        return false;
    }
    return true;
}

std::string printable(const std::string& text, size_t max_chars) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The limit counts escaped output and is tested before each input byte, so the last escape
        // may overshoot: with max_chars 4, abc, byte 0x01 and z give abc\x01 and then the dots.
        if (out.size() >= max_chars) {
            out += "...";
            break;
        }
        // Unsigned, so bytes from 0x80 up give valid indexes into hex: 0xe9 becomes \xe9.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7f) out += char(c);
        else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool plain_file_name(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos && n.find('\0') == std::string::npos;
}

}  // namespace dg
