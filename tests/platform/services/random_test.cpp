// The random source: the standard 64-bit Mersenne Twister's numbers, a state that reads back
// exactly, and a state hash that follows the state.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/services/random.h"

using dg::Mt64;

// The 1000 draws go well past one block of 312 state words, so the refill step is compared as well
// as the output step.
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
    // 500 draws end 188 words into the second block of 312, so the state that is copied has a
    // position in mid-block.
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
    // The last number in the text is the position. It may be at most 312, the count of state
    // words, so 313 must be refused.
    past_end = past_end.substr(0, past_end.rfind(' ')) + " 313";
    EXPECT_FALSE(b.read(past_end)) << "a position past the words";
}
