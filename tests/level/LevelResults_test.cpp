/*
 * Checks the star rule against a par of 53 seconds, then the par times of levels 1 and 4 from a
 * test world.
 */
#include "level/LevelResults.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

// Three stars need both health above 60 and par met.
TEST(LevelResults, StarRules) {
    struct Case {
        int health;
        double seconds;
        int stars;
    } cases[] = {
        {61, 53.0, 3}, {60, 53.0, 2}, {61, 53.1, 2}, {31, 99, 2},
        {30, 53.0, 2}, {30, 53.1, 1}, {0, 500, 1},   {100, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dg::stars_for(c.health, c.seconds, 53.0), c.stars)
            << c.health << "% after " << c.seconds << " s";
    dg::test::TestWorld t;
    EXPECT_EQ(dg::level_par(t.world(), 1), 53.0);
    EXPECT_EQ(dg::level_par(t.world(), 4), 79.0);
}
