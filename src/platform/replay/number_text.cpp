#include "platform/replay/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dg {

void append_shortest(std::string& out, float f) {
    char buf[32];
#if defined(__GLIBCXX__)
    // The shortest digits straight from the library, then the same "%g" text the search
    // below gives, also from the library (to_chars with a precision is printf's "%.*g",
    // without printf's cost): the recorder and playback write many floats.
    if (std::isfinite(f)) {
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
        int digits = 0;
        for (const char* p = buf; p < r.ptr && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9';
        r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, digits);
        out.append(buf, r.ptr);
        return;
    }
#endif
    for (int digits = 1; digits <= 9; ++digits) {  // 9 digits always read back a float
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    out += buf;
}

namespace {

template <class T, class Convert>
bool parse_whole(const std::string& s, T& out, Convert convert) {
    if (s.empty() || s[0] == '+' || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    if (s.find_first_of("xX") != std::string::npos) return false;  // no hexadecimal
    char* end = nullptr;
    errno = 0;
    out = convert(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    return !(errno == ERANGE && std::isinf(out));
}

}  // namespace

bool parse_number(const std::string& s, float& out) { return parse_whole(s, out, std::strtof); }
bool parse_number(const std::string& s, double& out) { return parse_whole(s, out, std::strtod); }

}  // namespace dg
