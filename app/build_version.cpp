#include "build_version.h"

#include "build_commit.h"  // generated on every build, rewritten only when the commit changes

#ifndef DG_VERSION
#define DG_VERSION "0"
#endif

namespace dg {

const char* build_version() { return DG_VERSION " " DG_BUILD_COMMIT; }

}  // namespace dg
