// The random source: the standard 64-bit Mersenne Twister's numbers, a state that reads back
// exactly, and a state hash that follows the state.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/base/random.h"

using dg::Mt64;

// The standard generator is the reference for both the draws and the text form of the state. A
// state is 312 words, so 1000 draws make the generator refill its block several times.
TEST(Random, SameNumbersAsTheStandardGeneratorAndItsStateText) {
    for (uint64_t seed : {uint64_t(1), uint64_t(5489), uint64_t(0xDEADBEEFCAFEull)}) {
        Mt64 ours(seed);
        std::mt19937_64 ref(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), ref()) << "seed " << seed << " draw " << i;
        std::ostringstream text;
        text << ref;
        EXPECT_EQ(ours.text(), text.str()) << "seed " << seed;
    }
}

TEST(Random, StateReadsBackAndItsHashFollowsIt) {
    Mt64 a(7);
    // 500 draws stop inside the second block of 312 words, so the text has to carry the position
    // as well as the words. The 700 paired draws below then cross two more refills, at draws 625
    // and 937.
    for (int i = 0; i < 500; ++i) a();
    Mt64 b(1);
    ASSERT_TRUE(b.read(a.text()));
    EXPECT_EQ(b.hash(), a.hash());
    for (int i = 0; i < 700; ++i) ASSERT_EQ(a(), b());
    uint64_t before = a.hash();
    a();
    EXPECT_NE(a.hash(), before) << "one draw changes the hash";

    for (const char* bad : {"", "1 2 3", "x", "0 0"}) EXPECT_FALSE(b.read(bad)) << bad;
    std::string past_end = a.text();
    // Swaps the last number of a good text, the position, for 313, one more than the 312 words
    // there are.
    past_end = past_end.substr(0, past_end.rfind(' ')) + " 313";
    EXPECT_FALSE(b.read(past_end)) << "a position past the words";
}

TEST(Random, RangesStayInsideAndCoverTheirSpan) {
    dg::Random r(3);
    int seen[7] = {};
    for (int i = 0; i < 7000; ++i) {
        int v = r.range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // The shift by 3 maps the values -3 to 3 onto the slots 0 to 6. The upper end 4 is
        // excluded, or it would land past the array. With 7000 draws a slot expects about 1000
        // hits, and the fixed seed makes the counts repeatable.
        ++seen[v + 3];
        float f = r.range(2.0f, 2.5f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LT(f, 2.5f);
    }
    for (int n : seen) EXPECT_GT(n, 800) << "every value comes up about a seventh of the time";
    // When both ends are equal the result is that value, although the upper end is otherwise left
    // out.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(dg::Random(9).range(0, 1000000), dg::Random(9).range(0, 1000000)) << "same seed, same draw";
}
