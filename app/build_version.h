#pragma once
// The program's build as one string, for replay headers and the report.

namespace dg {

/// The program's build, as replay headers name it: "<version> <commit>" (the commit HEAD
/// named when the program was built, "unknown" outside a git checkout).
const char* build_version();

}  // namespace dg
