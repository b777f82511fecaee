// Projection arithmetic and the depth order, without an engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "vector/VectorParticles.hpp"

namespace {

// A quarter turn in radians, as the view angles take it.
constexpr double kQuarter = std::numbers::pi / 2;

// One projection: the model point, the view's turns about x, y and z, its distance and client
// size, and the panel position and depth the point must land on.
struct ProjectionCase {
    const char* name;
    TVectorPoint point;
    double ax, ay, az, distance;
    std::int32_t width, height;
    double x, y, z;
};

// The cases fit panel x = width / 2 + X / (distance + Z) * 512, and y likewise from height, with Z
// the turned depth. For example, 7 on x turned a quarter about z gives y = 240 + 7 / 35 * 512 =
// 342.4, and depth 15 gives 10 / 50 * 512 to the right.
TEST(ProjectPointTest, PerspectiveOntoThePanel) {
    const ProjectionCase cases[] = {
        {"x axis at rest", {10, 0, 0, 0}, 0, 0, 0, 35, 640, 480, 320 + 10.0 / 35 * 512, 240, 0},
        {"quarter turn about z carries +x down", {7, 0, 0, 0}, 0, 0, kQuarter, 35, 640, 480, 320, 342.4, 0},
        {"quarter turn about y brings +x nearer", {10, 0, 0, 0}, 0, kQuarter, 0, 35, 640, 480, 320, 240, -10},
        {"quarter turn about x carries +y away", {0, 10, 0, 0}, kQuarter, 0, 0, 35, 640, 480, 320, 240, 10},
        {"origin stays on the centre", {0, 0, 0, 0}, 1.3, -2.1, 8.0, 35, 640, 480, 320, 240, 0},
        {"odd client size drops the half pixel", {0, 0, 0, 0}, 0, 0, 0, 35, 713, 609, 356, 304, 0},
        {"positive y is drawn below the centre", {0, 5, 0, 0}, 0, 0, 0, 20, 100, 100, 50, 50 + 5.0 / 20 * 512, 0},
        {"farther points come nearer the centre",
         {10, 0, 15, 0},
         0,
         0,
         0,
         35,
         640,
         480,
         320 + 10.0 / 50 * 512,
         240,
         15},
        {"behind the viewer goes through the centre", {10, 0, -45, 0}, 0, 0, 0, 35, 640, 480, 320 - 512, 240, -45},
    };
    // Each case builds its own view, so nothing carries over between cases, and the case name
    // labels any failure.
    for (const ProjectionCase& c : cases) {
        const TVectorPoint p = ProjectPoint(c.point,
                                            MakeProjectionView(c.ax, c.ay, c.az, c.distance, c.width, c.height));
        EXPECT_NEAR(p.X, c.x, 1e-9) << c.name;
        EXPECT_NEAR(p.Y, c.y, 1e-9) << c.name;
        EXPECT_NEAR(p.Z, c.z, 1e-9) << c.name;
    }
}

TEST(ProjectPointTest, TurnsAboutXThenYThenZ) {
    // (1, 0, 0): a quarter turn about y makes it (0, 0, -1); then a quarter turn
    // about z leaves it on the z axis. Turned the other way round (z first, then y)
    // it would end at (0, 1, 0) below the centre.
    TVectorPoint p = ProjectPoint({1, 0, 0, 9}, MakeProjectionView(0, kQuarter, kQuarter, 10, 200, 200));
    // The view is 200 by 200, so its centre is (100, 100), and a point turned onto the z axis
    // projects there.
    EXPECT_NEAR(p.X, 100, 1e-9);
    EXPECT_NEAR(p.Y, 100, 1e-9);
    EXPECT_NEAR(p.Z, -1, 1e-12);
    // The tag passes through the projection unchanged.
    EXPECT_EQ(p.Tag, 9);
    // (0, 1, 0): a quarter turn about x makes it (0, 0, 1); then about y (0, 0, 1) → (1, 0, 0).
    p = ProjectPoint({0, 1, 0, 0}, MakeProjectionView(kQuarter, kQuarter, 0, 10, 200, 200));
    // 1 / (10 + 0) * 512 = 51.2 pixels right of the centre.
    EXPECT_NEAR(p.X, 100 + 1.0 / 10 * 512, 1e-9);
    EXPECT_NEAR(p.Y, 100, 1e-9);
    EXPECT_NEAR(p.Z, 0, 1e-12);
}

TEST(ProjectPointTest, ZeroDepthSumGivesNoTrap) {
    // Distance + depth = 0 divides by zero: an infinite or NaN position, never a crash.
    const TVectorPoint p = ProjectPoint({1, 0, -35, 0}, MakeProjectionView(0, 0, 0, 35, 640, 480));
    EXPECT_TRUE(std::isinf(p.X));
    EXPECT_TRUE(std::isnan(p.Y));  // 0 / 0
    EXPECT_EQ(p.Z, -35);
}

// ---- Depth order ----------------------------------------------------------

std::vector<std::int32_t> SortedOrder(const std::vector<double>& depths, std::vector<std::int32_t> order = {}) {
    // Only each point's depth matters to the sort, so X, Y and the tag stay zero.
    std::vector<TVectorPoint> projected;
    for (double d : depths) projected.push_back({0, 0, d, 0});
    // With no start order given the start is the identity 0..n-1. A given one lets a test chain
    // sorts or shuffle the start.
    if (order.empty()) {
        for (std::size_t i = 0; i < depths.size(); ++i) order.push_back(static_cast<std::int32_t>(i));
    }
    // Scratch room the caller sizes for SortIndicesByDepth: a pending-range stack of n / 2 + 1
    // entries and one key per index.
    std::vector<TSortRange> stack(order.size() / 2 + 1);
    std::vector<double> keys(order.size());
    // Sorts order in place by the depths it indexes, farthest first.
    SortIndicesByDepth(order, projected, keys, stack);
    return order;
}

// Ties are not kept in place. With {4, 4} the first partition swaps the two ends, giving {1, 0}.
// With three, the ends swap and then the middle swaps with itself, giving {2, 1, 0}.
TEST(SortByDepthTest, EqualDepthsMoveAsThePartitionsSwapThem) {
    EXPECT_EQ(SortedOrder({4, 4}), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(SortedOrder({4, 4, 4}), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(SortedOrder({4, 4, 4, 4}), (std::vector<std::int32_t>{2, 3, 0, 1}));
    // Sorting again starts from the order left behind.
    EXPECT_EQ(SortedOrder({4, 4}, {1, 0}), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(SortedOrder({4, 4, 4, 4}, {2, 3, 0, 1}), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// Larger Z comes first: depths {-1, 5, 2, 9, 0} give 3 (9), 1 (5), 2 (2), 4 (0), 0 (-1). One point
// or none come back as they went in.
TEST(SortByDepthTest, FarthestFirst) {
    EXPECT_EQ(SortedOrder({-1, 5, 2, 9, 0}), (std::vector<std::int32_t>{3, 1, 2, 4, 0}));
    EXPECT_EQ(SortedOrder({7}), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(SortedOrder({}), (std::vector<std::int32_t>{}));
}

// The partitions as the engine's quicksort defines them, written as plain recursion.
void RecursiveSort(std::vector<std::int32_t>& order, const std::vector<double>& depth, int L, int R) {
    int i = L, j = R;
    // The pivot depth is read once, because the swaps below can move the index it came from.
    const double p = depth[static_cast<std::size_t>(order[static_cast<std::size_t>((L + R) / 2)])];
    // The scans stop at depths not greater (left) or not smaller (right) than the pivot, so equal
    // depths are swapped across; that is what places ties.
    do {
        while (depth[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] > p) ++i;
        while (depth[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])] < p) --j;
        if (i <= j) {
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    // After the loop j < i, and only ranges of two or more are sorted further.
    if (L < j) RecursiveSort(order, depth, L, j);
    if (i < R) RecursiveSort(order, depth, i, R);
}

TEST(SortByDepthTest, SameOrderAsTheRecursionWithManyTies) {
    // A fixed seed keeps all 300 rounds reproducible.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = 2 + random() % 200;
        // One to six distinct depths over up to 201 points make ties the common case, where the
        // two sorts agree only if they partition alike.
        const int distinct = 1 + static_cast<int>(random() % 6);
        std::vector<double> depths(n);
        for (double& d : depths) d = static_cast<double>(random() % static_cast<unsigned>(distinct));
        std::vector<std::int32_t> start(n);
        for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<std::int32_t>(i);
        // Where ties end up depends on the start order, so the shuffled start is part of what is
        // compared.
        std::shuffle(start.begin(), start.end(), random);

        std::vector<std::int32_t> expected = start;
        RecursiveSort(expected, depths, 0, static_cast<int>(n) - 1);
        ASSERT_EQ(SortedOrder(depths, start), expected) << "round " << round;
    }
}

// Every comparison with NaN is false, so the scans stop at each NaN. Only a permutation is asked
// for, not an order.
TEST(SortByDepthTest, NotANumberDepthsStillGiveAPermutation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const std::vector<double>& depths :
         {std::vector<double>{nan, nan, nan, nan, nan}, std::vector<double>{1, nan, -inf, 3, nan, inf, 0, nan, 2},
          std::vector<double>(1000, nan)}) {
        std::vector<std::int32_t> order = SortedOrder(depths);
        // Once sorted, a permutation of 0..n-1 reads as the identity.
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], static_cast<std::int32_t>(i));
    }
}

TEST(SortByDepthTest, ReverseAndSortedInputsOfFullSize) {
    // The largest working size, in both directions and with every depth equal: the
    // pending-range stack of n / 2 + 1 entries is enough for each.
    constexpr int n = TVectorParticleEngine::MaxPoints;
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<double> depths(n);
        // Kind 0 is ascending, kind 1 descending and kind 2 all equal.
        for (int i = 0; i < n; ++i) depths[static_cast<std::size_t>(i)] = kind == 0 ? i : kind == 1 ? -i : 1.0;
        const std::vector<std::int32_t> order = SortedOrder(depths);
        // Each neighbouring pair must be non-increasing in depth.
        for (int k = 1; k < n; ++k) {
            ASSERT_GE(depths[static_cast<std::size_t>(order[static_cast<std::size_t>(k - 1)])],
                      depths[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
        }
    }
}

}  // namespace
