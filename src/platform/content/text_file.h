// Reading files that come from outside the program (content, scripts, the preference file)
// without letting them hang, exhaust memory or crash the reader.
//
// - Only regular files are read: a device (/dev/zero), a FIFO, a socket or a directory is
//   refused at once (opened without blocking, checked before the first read).
// - A file larger than kMaxFileBytes is refused; the shipped content is a few hundred KB.
// - JSON is parsed only when it nests no deeper than kMaxJsonDepth, so no later walk of the
//   document (copy, dump, compare) can recurse past the stack; every parser exception (syntax,
//   a number past double range, ...) becomes an error line.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace dg {

/// A content name that stays inside its folder: not empty, not "." or "..", and without
/// '/', '\\' or a NUL byte.
bool plain_file_name(const std::string& n);

/// Largest file any reader accepts.
inline constexpr size_t kMaxFileBytes = size_t(16) << 20;  // 16 MiB
/// Deepest nesting of arrays and objects a JSON document may have.
inline constexpr int kMaxJsonDepth = 256;

/// Reads a whole regular file. False with a one-line `error` naming the path otherwise;
/// `err_no` (when given) receives the errno of a failed open or read, 0 for refusals.
bool read_regular_file(const std::string& path, std::string& out, std::string& error,
                       int* err_no = nullptr);

/// Parses JSON text; false with "`label`: ..." in `error` on any fault.
bool parse_json_text(const std::string& text, const std::string& label, nlohmann::json& out,
                     std::string& error);

/// Shows text from a file in a message: printable ASCII as it is, everything else escaped
/// (\n, \t, \xNN), cut after `max_chars` with "...".
std::string printable(const std::string& text, size_t max_chars = 80);

}  // namespace dg
