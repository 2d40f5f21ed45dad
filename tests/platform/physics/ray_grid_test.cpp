// The ray grid on its own: every box a segment enters is reported once, with its entry,
// whatever the crowd's layout, the segment's direction and the limit.
#include <gtest/gtest.h>

#include <map>

#include "platform/physics/ray_grid.h"

using namespace dg;

namespace {

struct Lcg {
    uint32_t seed = 11;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    }
};

/// Where the segment enters the box (0 inside), or 2 for a miss: the grid's own rule.
float entry(const float from[3], const float to[3], const GridBox& b) {
    float t_near = 0, t_far = 1;
    for (int i = 0; i < 3; ++i) {
        float d = to[i] - from[i];
        float inv = d == 0 ? 1e30f : 1 / d;
        float t1 = (b.lo[i] - from[i]) * inv, t2 = (b.hi[i] - from[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        t_near = std::max(t_near, t1);
        t_far = std::min(t_far, t2);
    }
    return t_near > t_far ? 2 : t_near;
}

GridBox box_at(float x, float y, float z, float hx, float hy, float hz) {
    return {{x - hx, y - hy, z - hz}, {x + hx, y + hy, z + hz}};
}

/// A camp: capsule-sized boxes on a grid, a few stragglers far out, big boxes (ground,
/// a station overhead, a long wall), one of no finite size, one flat plate.
std::vector<GridBox> camp(Lcg& rnd) {
    std::vector<GridBox> boxes;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            boxes.push_back(box_at(float(i) * 2 - 30 + rnd() * 0.5f, rnd() * 3, float(j) * 2 - 30,
                                   0.34f, 0.94f, 0.34f));
    for (int i = 0; i < 20; ++i)
        boxes.push_back(box_at(rnd() * 400 - 200, rnd() * 20, rnd() * 400 - 200, 0.5f, 1, 0.5f));
    boxes.push_back(box_at(0, -1, 0, 500, 0.5f, 500));
    boxes.push_back(box_at(0, 200, 0, 20, 2, 20));
    boxes.push_back(box_at(-40, 2, 0, 0.5f, 3, 60));
    const float inf = std::numeric_limits<float>::infinity();
    boxes.push_back({{-inf, 5, -1}, {inf, 6, 1}});
    boxes.push_back(box_at(3, 0.5f, 3, 0.3f, 0, 0.3f));
    return boxes;
}

}  // namespace

TEST(RayGrid, ReportsEachBoxTheSegmentEntersOnceWithItsEntry) {
    Lcg rnd;
    std::vector<GridBox> boxes = camp(rnd);
    RayGrid grid;
    grid.boxes() = boxes;
    grid.build();
    EXPECT_EQ(grid.box_count(), boxes.size());
    EXPECT_GE(grid.big_count(), 4u);  // ground, station, wall, the endless one
    EXPECT_LT(grid.big_count(), 40u);
    int reported = 0;
    for (int r = 0; r < 3000; ++r) {
        // From soldiers up to the station, level rays through the crowd, straight down and
        // straight along an axis, and from far outside.
        float from[3], to[3];
        const GridBox& s = boxes[size_t(rnd() * 899.99f)];
        for (int i = 0; i < 3; ++i) from[i] = (s.lo[i] + s.hi[i]) / 2;
        switch (r % 5) {
        case 0: to[0] = rnd() * 20 - 10, to[1] = 200, to[2] = rnd() * 20 - 10; break;
        case 1: to[0] = rnd() * 200 - 100, to[1] = from[1], to[2] = rnd() * 200 - 100; break;
        case 2: to[0] = from[0], to[1] = -50, to[2] = from[2]; break;
        case 3: to[0] = from[0] + 80, to[1] = from[1], to[2] = from[2]; break;
        default:
            from[0] = rnd() * 800 - 400, from[1] = rnd() * 60 - 10, from[2] = rnd() * 800 - 400;
            to[0] = rnd() * 60 - 30, to[1] = rnd() * 4, to[2] = rnd() * 60 - 30;
        }
        for (float limit : {5.0f, 0.3f}) {
            std::map<int, float> got;
            grid.walk(from, to, [&] { return limit; }, [&](int id, float t) {
                EXPECT_TRUE(got.emplace(id, t).second) << "box " << id << " twice, ray " << r;
            });
            for (size_t i = 0; i < boxes.size(); ++i) {
                float t = entry(from, to, boxes[i]);
                bool expected = t <= 1 && t <= limit;
                auto it = got.find(int(i));
                ASSERT_EQ(it != got.end(), expected) << "box " << i << " ray " << r << " limit " << limit;
                if (expected) EXPECT_NEAR(it->second, t, 1e-6f);
            }
            reported += int(got.size());
        }
    }
    EXPECT_GT(reported, 6000);
}

TEST(RayGrid, StopsOnceTheLimitShrinksBelowTheNextColumn) {
    // A row of boxes along x; the limit drops to the first box's entry once it is met.
    std::vector<GridBox> boxes;
    for (int i = 0; i < 50; ++i) boxes.push_back(box_at(float(i) * 2, 0, 0, 0.3f, 0.3f, 0.3f));
    RayGrid grid;
    grid.boxes() = boxes;
    grid.build();
    const float from[3] = {-5, 0, 0}, to[3] = {105, 0, 0};
    float limit = 1;
    std::vector<int> seen;
    grid.walk(from, to, [&] { return limit; }, [&](int id, float t) {
        seen.push_back(id);
        limit = std::min(limit, t);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_LE(seen.size(), 3u);  // no walk down the whole row
}

TEST(RayGrid, EmptyAndAllBigGridsStillReportTheirBoxes) {
    RayGrid grid;
    grid.build();
    const float from[3] = {0, 0, 0}, to[3] = {0, 0, 10};
    int n = 0;
    grid.walk(from, to, [] { return 1.0f; }, [&](int, float) { ++n; });
    EXPECT_EQ(n, 0);
    const float inf = std::numeric_limits<float>::infinity();
    grid.boxes() = {{{-inf, -1, -inf}, {inf, 1, inf}}, box_at(0, 0, 5, 1, 1, 1)};
    grid.build();
    grid.walk(from, to, [] { return 1.0f; }, [&](int, float) { ++n; });
    EXPECT_EQ(n, 2);
}
