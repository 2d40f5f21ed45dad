// Runs the game as the command line asks: a window, or headless with fixed 1/60 s frames.
#pragma once

#include "options.h"

namespace dg {

/// Returns the process exit status: 0 on a normal end, 2 on bad input (command line,
/// content, script) or when no window can be made.
int run_game(const Options& o);

}  // namespace dg
