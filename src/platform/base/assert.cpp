/*
 * Every failed check goes through one process-wide handler pointer, which is never null here
 * because installing nullptr brings back the default that prints and aborts.
 */
#include "platform/base/assert.h"

#include <cstdio>
#include <cstdlib>

namespace dg {

namespace {
void print_and_abort(const AssertInfo& info) {
    std::fprintf(stderr, "fatal: %s\n", assert_line(info).c_str());
    std::abort();
}

AssertHandler g_handler = &print_and_abort;
}  // namespace

AssertHandler set_assert_handler(AssertHandler h) {
    // Handing back the old handler lets ScopedAssertHandler restore it, so nested guards unwind in
    // order.
    AssertHandler previous = g_handler;
    g_handler = h ? h : &print_and_abort;
    return previous;
}

void assert_failed(const AssertInfo& info) { g_handler(info); }

std::string assert_line(const AssertInfo& info) {
    return std::string(info.file) + ":" + std::to_string(info.line) +
           ": check failed: " + info.expression + " (" + info.message + ")";
}

void throw_on_assert(const AssertInfo& info) { throw AssertFailed(info); }

}  // namespace dg
