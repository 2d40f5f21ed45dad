#include "platform/services/signals.h"

#include <csignal>
#include <initializer_list>

namespace dg {

namespace {

volatile std::sig_atomic_t g_caught = 0;

extern "C" void note_quit_signal(int sig) {
    if (g_caught == 0) g_caught = sig;
}

}  // namespace

void catch_quit_signals() {
    struct sigaction sa {};
    sa.sa_handler = note_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a read or write under way finishes; the loop sees the note
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int caught_quit_signal() { return g_caught; }

const char* quit_signal_name(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace dg
