// Exact numbers as text for the replay files, with what every C++ library the game builds
// with has (the web build's has no floating-point to_chars/from_chars): the shortest decimal
// text that reads back to the same float, and strict reading of a whole string.
#pragma once

#include <string>

namespace dg {

/// Appends the fewest significant digits that read back to exactly `f` ("0.1", "1e+20",
/// "nan", "-inf").
void append_shortest(std::string& out, float f);

/// The whole of `s` as a number: no leading space or sign "+", nothing after it, not out of
/// range. False otherwise, `out` then unspecified.
bool parse_number(const std::string& s, float& out);
bool parse_number(const std::string& s, double& out);

}  // namespace dg
