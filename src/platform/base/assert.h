// DG_ASSERT(condition, "what must hold"): checks an invariant of the program itself (never
// bad input, which gets a clear message at the boundary instead).
//
// A failed check goes to the installed handler with the expression, the message, the file
// and the line. The default handler prints one line to stderr and aborts. Tests install a
// handler that throws AssertFailed, so that a check can be caught and examined:
//
//   ScopedAssertHandler guard(throw_on_assert);
//   EXPECT_THROW(use_of_a_dead_handle(), AssertFailed);
//
// When the installed handler returns, execution goes on after the check. The handler is
// process-wide, like the terminate handler it resembles; it is the one thing the engine
// keeps outside a World, and only tests change it.
#pragma once

#include <stdexcept>
#include <string>

namespace dg {

struct AssertInfo {
    const char* expression;
    const char* message;
    const char* file;
    int line;
};

using AssertHandler = void (*)(const AssertInfo&);

/// Installs `h` (nullptr: the default); returns the handler it replaces.
AssertHandler set_assert_handler(AssertHandler h);

/// Reports a failed check to the installed handler.
void assert_failed(const AssertInfo& info);

/// "file:line: check failed: expression (message)"
std::string assert_line(const AssertInfo& info);

/// What throw_on_assert throws.
struct AssertFailed : std::logic_error {
    explicit AssertFailed(const AssertInfo& info) : std::logic_error(assert_line(info)) {}
};

/// A handler for tests: throws AssertFailed.
[[noreturn]] void throw_on_assert(const AssertInfo& info);

/// Installs a handler for its lifetime.
class ScopedAssertHandler {
public:
    explicit ScopedAssertHandler(AssertHandler h) : previous_(set_assert_handler(h)) {}
    ~ScopedAssertHandler() { set_assert_handler(previous_); }
    ScopedAssertHandler(const ScopedAssertHandler&) = delete;
    ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

private:
    AssertHandler previous_;
};

}  // namespace dg

#define DG_ASSERT(condition, message)                                              \
    do {                                                                           \
        if (!(condition)) ::dg::assert_failed({#condition, message, __FILE__, __LINE__}); \
    } while (0)
