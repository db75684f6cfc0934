#include "brush/grade_map5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(GradeMap5, LinearHalfFlatTable) {
    CGradeMapObj5 map(1024);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 500, 0});
    for (int i = 0; i <= 510; ++i) ASSERT_EQ(map.at(i), 255) << i;
    // Each level's run starts on the last entry of the previous one: the last flat entry takes the
    // first level that reaches past it, and that level's own last entry the next level.
    EXPECT_EQ(map.at(511), 254);
    EXPECT_EQ(map.at(512), 254);
    EXPECT_EQ(map.at(513), 253);
    EXPECT_EQ(map.at(1023), 2);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 0, 0});
    EXPECT_EQ(map.at(0), 254);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    EXPECT_EQ(map.at(1022), 255);
    EXPECT_EQ(map.at(1023), 2);  // every level lands on the last entry; the last one stays
}

// A ratio looks up the entry nearest to MaxIndex x ratio, halves going to the even entry. With
// 1025 entries every (k + fraction) / 1024 is exact, so each case lands where it means to.
TEST(GradeMap5, LookupTakesTheNearestEntryHalvesToEven) {
    CGradeMapObj5 map(1025);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 0, 0});
    ASSERT_EQ(map.MaxIndex(), 1024);
    int steps[2] = {0, 0};  // steps after an even and after an odd entry
    for (int k = 0; k < 1024; ++k) {
        if (map.at(k) == map.at(k + 1)) continue;  // only steps of the table tell the entries apart
        const float lo = float(k) / 1024.0f;
        EXPECT_EQ(map.getAlpha(lo + 0.25f / 1024.0f), map.at(k)) << k;
        EXPECT_EQ(map.getAlpha(lo + 0.75f / 1024.0f), map.at(k + 1)) << k;
        EXPECT_EQ(map.getAlpha(lo + 0.5f / 1024.0f), map.at(k % 2 == 0 ? k : k + 1)) << k;
        ++steps[k % 2];
    }
    EXPECT_GT(steps[0], 50);
    EXPECT_GT(steps[1], 50);
}

TEST(GradeMap5, TablesFallFromTheCentreAndHonourTheFloor) {
    for (uint8_t type = 0; type <= GMAP_MAX_NUM; ++type) {
        CGradeMapObj5 map(1024);
        map.setParam(SGradeMapParam{type, 0, 0});
        for (int i = 1; i < 1024; ++i) ASSERT_LE(map.at(i), map.at(i - 1)) << int(type) << " at " << i;
        EXPECT_EQ(map.at(1023), 2) << int(type);
        // Whatever the rates: the row dab relies on a falloff that never rises.
        for (int flat = 0; flat <= 1000; flat += 125)
            for (int add = 0; add <= 1000; add += 250) {
                map.setParam(SGradeMapParam{type, flat, add});
                for (int i = 1; i < 1024; ++i) ASSERT_LE(map.at(i), map.at(i - 1)) << int(type) << " " << flat << " " << add << " at " << i;
            }
        map.setParam(SGradeMapParam{type, 250, 1000});
        for (int i = 256; i < 1024; ++i) ASSERT_EQ(map.at(i), 254) << int(type);
    }
}

TEST(GradeMap5, RatesOutsideTheirRangeStayInsideTheTable) {
    CGradeMapObj5 map(1024);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 5000, -7});
    EXPECT_EQ(map.at(1022), 255);
    EXPECT_EQ(map.at(1023), 2);
    map.setParam(SGradeMapParam{200, -100, 3000});
    EXPECT_EQ(map.at(1023), 254);
    EXPECT_EQ(map.getAlpha(-1.0f), map.at(0));
    EXPECT_EQ(map.getAlpha(2.0f), map.at(1023));
    EXPECT_EQ(map.getAlpha(NAN), map.at(0));
}

TEST(GradeMap5, DistanceTableHoldsNormalisedDistances) {
    const float* t = DistanceTable();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[512], 1.0f);                        // [0][512]
    EXPECT_EQ(t[512 * kDistanceTableSide], 1.0f);   // [512][0]
    EXPECT_FLOAT_EQ(t[3 * kDistanceTableSide + 4], 5.0f / 512.0f);
}

// The strengths by distance indices follow the table: after a change of falloff, in a copy, and
// when several threads ask for rows at once.
TEST(GradeMap5, StrengthByDistanceIndicesFollowsTheTable) {
    const float* t = DistanceTable();
    auto expectRows = [&](const CGradeMapObj5& map, int step) {
        for (int j = 0; j < kDistanceTableSide; j += step) {
            const uint8_t* row = map.alphaByDistanceRow(j);
            for (int i = 0; i < kDistanceTableSide; ++i)
                ASSERT_EQ(row[i], map.getAlpha(std::min(t[j * kDistanceTableSide + i], 1.0f))) << j << "," << i;
        }
    };
    CGradeMapObj5 map(1024);
    map.setParam(SGradeMapParam{GMAP_ROUNDTOP, 200, 0});
    expectRows(map, 1);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 0, 500});
    expectRows(map, 1);
    const CGradeMapObj5 copy = map;
    expectRows(copy, 7);
    CGradeMapObj5 assigned(1024);
    assigned.alphaByDistanceRow(5);
    assigned = map;
    expectRows(assigned, 5);

    CGradeMapObj5 shared(1024);
    shared.setParam(SGradeMapParam{GMAP_CIRCLE, 300, 0});
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&shared, k] {
            for (int j = k; j < kDistanceTableSide; j += 2) shared.alphaByDistanceRow(j);
        });
    for (std::thread& th : threads) th.join();
    expectRows(shared, 1);
}

}  // namespace
