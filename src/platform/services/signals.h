// Termination signals as a quit request.
//
// SIGINT (Ctrl-C), SIGTERM (kill, a session ending) and SIGHUP (the terminal closing) do not
// kill the game outright: the handler only notes the signal, and the runner, seeing it after
// the frame, saves the preferences, writes the report and exits with 128 + the signal number,
// as a shell expects of a process ended by that signal. The note is the one process-wide
// value here: a signal handler can reach nothing else.
#pragma once

namespace dg {

/// Installs the handlers (again, when a library replaced them). Safe to call repeatedly.
void catch_quit_signals();
/// The first quit signal caught since the program started, 0 when none.
int caught_quit_signal();
/// "SIGINT", "SIGTERM", "SIGHUP", or the number.
const char* quit_signal_name(int sig);

}  // namespace dg
