// Runs the game as the command line asks: a window, or headless with fixed 1/60 s frames.
#pragma once

#include "options.h"

namespace dg {

class World;

/// Plays the run in `w`, a World fresh from its constructor, and returns the process exit
/// status: 0 on a normal end, 2 on bad input (command line, content, script) or when no
/// window can be made. Everything a run keeps (progress, report, replay, screenshot) is
/// written before it returns and the window is closed; the World, with the sound device,
/// is the caller's to end, or to leave to the end of the process.
int run_game(const Options& o, World& w);

}  // namespace dg
