// Runs the game as the command line asks: a window, or headless with fixed 1/60 s frames.
#pragma once

#include <memory>

#include "options.h"

namespace dg {

class World;
class Window;

/// What a run hands back instead of closing it, for a caller that ends the process right
/// after: the operating system closes the window with the process, which spares the
/// renderer's and the GL driver's teardown (some 10-20 ms with a software driver).
struct RunLeftovers {
    std::unique_ptr<Window> window;
    RunLeftovers();
    ~RunLeftovers();  // closes what is still held, in order
};

/// Plays the run in `w`, a World fresh from its constructor, and returns the process exit
/// status: 0 on a normal end, 2 on bad input (command line, content, script) or when no
/// window can be made. Everything a run keeps (progress, report, replay, screenshot) is
/// written before it returns; the window is then closed, or with `leftovers` handed over
/// there open. The World, with the sound device, is the caller's to end, or to leave to
/// the end of the process.
int run_game(const Options& o, World& w, RunLeftovers* leftovers = nullptr);

}  // namespace dg
