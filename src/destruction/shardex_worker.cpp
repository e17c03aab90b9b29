/*
 * Turns the alive state of a cell's four corners into triangles by table. The corners add up to a
 * number from 0 to 15, the number picks one of the Create routines, and that routine hands index
 * triples to Append, the one place that writes the list. The target list and the current cell are
 * static, so two runs cannot be interleaved. SetTriangle has to come before the first cell, and
 * the shards' index fields must already be filled in, because they are copied as they stand.
 */
#include "destruction/shardex_worker.hpp"

namespace quelmark::destruction {

std::vector<int>* ShardexWorker::triangles_ = nullptr;
ShardTypeGroup ShardexWorker::shardGroup_;

void ShardexWorker::StructureShards(const ShardType& shardA, const ShardType& shardB, const ShardType& shardC,
                                    const ShardType& shardD, bool switchFace) {
    // Holds the addresses of the caller's shards, not copies, so the group is only good while
    // those shards live.
    shardGroup_ = ShardTypeGroup{&shardA, &shardB, &shardC, &shardD};
    const int shardType = (shardA.isDestroyed ? 0 : 1) + (shardB.isDestroyed ? 0 : 2) +
                          (shardC.isDestroyed ? 0 : 4) + (shardD.isDestroyed ? 0 : 8);
    switch (shardType) {
        case 1:
        case 2:
        case 4:
        case 6:
        case 8:
        case 9:
            CreateTriangle(switchFace, shardType, shardGroup_);
            break;
        case 3:
        case 5:
        case 10:
        case 12:
        case 15:
            CreateQuad(switchFace, shardType, shardGroup_);
            break;
        case 7:
        case 11:
        case 13:
        case 14:
            CreatePentagon(switchFace, shardType, shardGroup_);
            break;
        // Type 0, with all four corners broken, ends here and leaves the list unchanged.
        default:
            break;
    }
}

// Without a target list the triangle is dropped silently. Reversing the triple flips its winding,
// so the tables below must list every triple in back-face order: with only A alive, the back gets
// A, A.yEdge, A.xEdge and the front A.xEdge, A.yEdge, A.
void ShardexWorker::Append(bool switchFace, int i0, int i1, int i2) {
    if (!triangles_) return;
    if (switchFace) {
        triangles_->push_back(i0);
        triangles_->push_back(i1);
        triangles_->push_back(i2);
    } else {
        triangles_->push_back(i2);
        triangles_->push_back(i1);
        triangles_->push_back(i0);
    }
}

// A.xEdgeIndex lies on side A-B, A.yEdgeIndex on A-C, B.yEdgeIndex on B-D and C.xEdgeIndex on C-D.
// An alive corner keeps the triangle between itself and the edge points of its two sides. Types 6
// (B and C) and 9 (A and D) are diagonal pairs, so two flags are set and two unconnected triangles
// come out.
void ShardexWorker::CreateTriangle(bool switchFace, int shardType, const ShardTypeGroup& g) {
    const ShardType &A = *g.shardA, &B = *g.shardB, &C = *g.shardC, &D = *g.shardD;
    const bool a = shardType == 1 || shardType == 9;
    const bool b = shardType == 2 || shardType == 6;
    const bool c = shardType == 4 || shardType == 6;
    const bool d = shardType == 8 || shardType == 9;
    if (b) Append(switchFace, B.positionIndex, A.xEdgeIndex, B.yEdgeIndex);
    if (c) Append(switchFace, C.positionIndex, C.xEdgeIndex, A.yEdgeIndex);
    if (a) Append(switchFace, A.positionIndex, A.yEdgeIndex, A.xEdgeIndex);
    if (d) Append(switchFace, D.positionIndex, B.yEdgeIndex, C.xEdgeIndex);
}

// Two alive neighbours keep their half of the cell: type 3 (A and B) is bounded by A.yEdge and
// B.yEdge. Type 15 uses the corners alone, so no edge point shows inside an intact area.
void ShardexWorker::CreateQuad(bool switchFace, int shardType, const ShardTypeGroup& g) {
    const ShardType &A = *g.shardA, &B = *g.shardB, &C = *g.shardC, &D = *g.shardD;
    switch (shardType) {
        case 3:
            Append(switchFace, A.yEdgeIndex, B.yEdgeIndex, A.positionIndex);
            Append(switchFace, A.positionIndex, B.yEdgeIndex, B.positionIndex);
            break;
        case 5:
            Append(switchFace, C.positionIndex, C.xEdgeIndex, A.xEdgeIndex);
            Append(switchFace, A.xEdgeIndex, A.positionIndex, C.positionIndex);
            break;
        case 10:
            Append(switchFace, C.xEdgeIndex, B.positionIndex, A.xEdgeIndex);
            Append(switchFace, B.positionIndex, C.xEdgeIndex, D.positionIndex);
            break;
        case 12:
            Append(switchFace, C.positionIndex, B.yEdgeIndex, A.yEdgeIndex);
            Append(switchFace, B.yEdgeIndex, C.positionIndex, D.positionIndex);
            break;
        case 15:
            Append(switchFace, C.positionIndex, B.positionIndex, A.positionIndex);
            Append(switchFace, B.positionIndex, C.positionIndex, D.positionIndex);
            break;
        default:
            break;
    }
}

// Each case is a fan of four triangles from the corner opposite the broken one: type 7 lacks D and
// fans from A, type 14 lacks A and fans from D.
void ShardexWorker::CreatePentagon(bool switchFace, int shardType, const ShardTypeGroup& g) {
    const ShardType &A = *g.shardA, &B = *g.shardB, &C = *g.shardC, &D = *g.shardD;
    // The inner point is taken from A whichever corner is broken, even in type 14 where A itself
    // is.
    const int inner = A.yxEdgeIndex;
    switch (shardType) {
        case 7:
            Append(switchFace, A.positionIndex, B.yEdgeIndex, B.positionIndex);
            Append(switchFace, A.positionIndex, inner, B.yEdgeIndex);
            Append(switchFace, A.positionIndex, C.xEdgeIndex, inner);
            Append(switchFace, A.positionIndex, C.positionIndex, C.xEdgeIndex);
            break;
        case 11:
            Append(switchFace, B.positionIndex, C.xEdgeIndex, D.positionIndex);
            Append(switchFace, B.positionIndex, A.yEdgeIndex, inner);
            Append(switchFace, B.positionIndex, inner, C.xEdgeIndex);
            Append(switchFace, B.positionIndex, A.positionIndex, A.yEdgeIndex);
            break;
        case 13:
            Append(switchFace, C.positionIndex, D.positionIndex, B.yEdgeIndex);
            Append(switchFace, C.positionIndex, B.yEdgeIndex, inner);
            Append(switchFace, C.positionIndex, inner, A.xEdgeIndex);
            Append(switchFace, C.positionIndex, A.xEdgeIndex, A.positionIndex);
            break;
        case 14:
            Append(switchFace, D.positionIndex, A.yEdgeIndex, C.positionIndex);
            Append(switchFace, D.positionIndex, inner, A.yEdgeIndex);
            Append(switchFace, D.positionIndex, A.xEdgeIndex, inner);
            Append(switchFace, D.positionIndex, B.positionIndex, A.xEdgeIndex);
            break;
        default:
            break;
    }
}

void ShardexWorker::CreateHexagon(bool /*switchFace*/, int /*shardType*/,
                                  const ShardTypeGroup& /*shardGroup*/) {}

}  // namespace quelmark::destruction
