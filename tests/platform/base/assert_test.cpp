// DG_ASSERT reaches the installed handler, so that tests can catch a failed check.
#include "platform/base/assert.h"

#include <gtest/gtest.h>

#include "platform/loop/world.h"

namespace dg {
namespace {

// count_call receives nothing but the AssertInfo, so its tally has to live outside it. The test
// that reads the tally sets it to zero first.
int g_calls = 0;
void count_call(const AssertInfo&) { ++g_calls; }

TEST(Assert, AFailedCheckGoesToTheInstalledHandlerWithWhereAndWhat) {
    ScopedAssertHandler guard(throw_on_assert);
    int checked = 0;
    DG_ASSERT(++checked == 1, "holds");  // evaluated once, passes
    EXPECT_EQ(checked, 1);
    try {
        DG_ASSERT(checked == 2, "checked counts to two");
        // Reached when the handler returns instead of throwing. Without it the test would pass
        // with none of the message checks run.
        FAIL() << "no throw";
    } catch (const AssertFailed& e) {
        const std::string what = e.what();
        // The file name and its colon are matched but not the number after them, so moving code
        // around in this file does not break the test.
        EXPECT_NE(what.find("assert_test.cpp:"), std::string::npos) << what;
        EXPECT_NE(what.find("checked == 2"), std::string::npos) << what;
        EXPECT_NE(what.find("checked counts to two"), std::string::npos) << what;
    }
}

TEST(Assert, HandlersNestAndTheOuterOneComesBack) {
    g_calls = 0;
    {
        ScopedAssertHandler outer(count_call);
        {
            ScopedAssertHandler inner(throw_on_assert);
            EXPECT_THROW(DG_ASSERT(false, "inner"), AssertFailed);
        }
        DG_ASSERT(false, "outer");  // the counting handler returns: execution goes on
    }
    // The inner failure went to throw_on_assert and was not counted, so the single call is the
    // outer one.
    EXPECT_EQ(g_calls, 1);
}

TEST(Assert, ADeadHandleIsAFailedCheck) {
    ScopedAssertHandler guard(throw_on_assert);
    World w;
    ObjectRef o = w.create_object("gone");
    w.remove_now(o);
    EXPECT_THROW(o->name(), AssertFailed);
}

}  // namespace
}  // namespace dg
