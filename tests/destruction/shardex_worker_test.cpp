/*
 * Checks which triangle indexes ShardexWorker::StructureShards appends for one cell of four
 * corners, over all sixteen mixes of standing and destroyed corners. Cell turns a four-bit mask
 * into shards with recognisable vertex numbers, Cases holds the expected triples for the back, and
 * Reversed derives those for the front. The output list is shared static state, so a run sets it,
 * builds, and clears it again.
 */
#include "destruction/shardex_worker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace quelmark;
using namespace quelmark::destruction;

namespace {

// Vertex numbers chosen so every name of the cell reads apart: corner P has own vertex
// 10·(k+1), x edge +1, y edge +2, inner +3 (A 10, B 20, C 30, D 40).
struct Cell {
    std::array<ShardType, 4> s;
    Cell(int alive) {
        for (int k = 0; k < 4; ++k) {
            s[size_t(k)].positionIndex = 10 * (k + 1);
            s[size_t(k)].xEdgeIndex = 10 * (k + 1) + 1;
            s[size_t(k)].yEdgeIndex = 10 * (k + 1) + 2;
            s[size_t(k)].yxEdgeIndex = 10 * (k + 1) + 3;
            // Bit k set keeps corner k: alive 6 is binary 0110, so B and C stand while A and D are
            // destroyed.
            s[size_t(k)].isDestroyed = (alive & (1 << k)) == 0;
        }
    }
    std::vector<int> Run(bool back) {
        std::vector<int> out;
        ShardexWorker::SetTriangle(&out);
        ShardexWorker::StructureShards(s[0], s[1], s[2], s[3], back);
        // The list is a local of this method, so the worker must not keep its address after the
        // return.
        ShardexWorker::SetTriangle(nullptr);
        return out;
    }
};

// Names: A.p 10, A.x 11, A.y 12, A.yx 13; B.p 20, B.y 22; C.p 30, C.x 31; D.p 40.
constexpr int Ap = 10, Ax = 11, Ay = 12, Ayx = 13, Bp = 20, By = 22, Cp = 30, Cx = 31, Dp = 40;

struct Case {
    int alive;
    std::vector<int> listed;  // the triples in order, each as (i0, i1, i2)
};

// Keyed by the mask, not by position. Mask 3 (A and B standing) fills the strip between both
// corners and their y edges with two triangles; three standing corners need four, two of them
// using the inner vertex Ayx.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {0, {}},
        {1, {Ap, Ay, Ax}},
        {2, {Bp, Ax, By}},
        {4, {Cp, Cx, Ay}},
        {8, {Dp, By, Cx}},
        {6, {Bp, Ax, By, Cp, Cx, Ay}},
        {9, {Ap, Ay, Ax, Dp, By, Cx}},
        {3, {Ay, By, Ap, Ap, By, Bp}},
        {5, {Cp, Cx, Ax, Ax, Ap, Cp}},
        {10, {Cx, Bp, Ax, Bp, Cx, Dp}},
        {12, {Cp, By, Ay, By, Cp, Dp}},
        {15, {Cp, Bp, Ap, Bp, Cp, Dp}},
        {7, {Ap, By, Bp, Ap, Ayx, By, Ap, Cx, Ayx, Ap, Cp, Cx}},
        {11, {Bp, Cx, Dp, Bp, Ay, Ayx, Bp, Ayx, Cx, Bp, Ap, Ay}},
        {13, {Cp, Dp, By, Cp, By, Ayx, Cp, Ayx, Ax, Cp, Ax, Ap}},
        {14, {Dp, Ay, Cp, Dp, Ayx, Ay, Dp, Ax, Ayx, Dp, Bp, Ax}},
    };
    return cases;
}

// Swapping the first and last index flips a triangle's winding but keeps the triangle order: 10,
// 12, 11 becomes 11, 12, 10.
std::vector<int> Reversed(const std::vector<int>& listed) {
    std::vector<int> out;
    for (size_t t = 0; t + 2 < listed.size(); t += 3) {
        out.push_back(listed[t + 2]);
        out.push_back(listed[t + 1]);
        out.push_back(listed[t]);
    }
    return out;
}

}  // namespace

TEST(ShardexWorker, EveryCaseAppendsItsTrianglesBackAsListedFrontReversed) {
    ASSERT_EQ(Cases().size(), 16u);
    for (const Case& c : Cases()) {
        Cell cell(c.alive);
        EXPECT_EQ(cell.Run(true), c.listed) << "back, case " << c.alive;
        EXPECT_EQ(cell.Run(false), Reversed(c.listed)) << "front, case " << c.alive;
    }
}

TEST(ShardexWorker, SaddleOnTheFrontGivesTwoSeparateCornerTriangles) {
    Cell cell(6);
    EXPECT_EQ(cell.Run(false), (std::vector<int>{By, Ax, Bp, Ay, Cx, Cp}));
}

TEST(ShardexWorker, AppendsToWhatTheListHoldsAndNothingWithoutAList) {
    std::vector<int> out{1, 2, 3};
    Cell cell(15);
    ShardexWorker::SetTriangle(&out);
    ShardexWorker::StructureShards(cell.s[0], cell.s[1], cell.s[2], cell.s[3], true);
    // Three indexes were there already and mask 15 adds two triangles: 3 + 2 * 3 = 9.
    EXPECT_EQ(out.size(), 9u);
    EXPECT_EQ(ShardexWorker::GetTriangle(), &out);
    ShardexWorker::SetTriangle(nullptr);
    ShardexWorker::StructureShards(cell.s[0], cell.s[1], cell.s[2], cell.s[3], true);  // no list: nothing
    EXPECT_EQ(out.size(), 9u);
    // Nothing is asserted after this call; the check is that it returns with no list set.
    ShardexWorker::CreateHexagon(false, 15, ShardTypeGroup{&cell.s[0], &cell.s[1], &cell.s[2], &cell.s[3]});
}
