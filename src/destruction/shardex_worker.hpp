#pragma once
// The marching-squares step: one cell of a shard grid (the 2 × 2 block of points A (x, y),
// B (x + 1, y), C (x, y + 1), D (x + 1, y + 1)) appends the triangles covering what of the
// cell still stands to a shared index list. The cut runs through the points' jittered edge
// points, so a broken border is jagged. One triangulation at a time, on the main thread.

#include <vector>

#include "destruction/shardex_object.hpp"

namespace quelmark::destruction {

struct ShardTypeGroup {
    const ShardType* shardA = nullptr;
    const ShardType* shardB = nullptr;
    const ShardType* shardC = nullptr;
    const ShardType* shardD = nullptr;
};

class ShardexWorker {
public:
    // Classifies the cell (1 per alive corner A, 2 B, 4 C, 8 D) and appends its triangles.
    // A back-face cell (switchFace) appends each triple as listed, a front-face cell reversed,
    // so front triangles face +z and back ones -z.
    static void StructureShards(const ShardType& shardA, const ShardType& shardB, const ShardType& shardC,
                                const ShardType& shardD, bool switchFace);

    static void CreateTriangle(bool switchFace, int shardType, const ShardTypeGroup& shardGroup);
    static void CreateQuad(bool switchFace, int shardType, const ShardTypeGroup& shardGroup);
    static void CreatePentagon(bool switchFace, int shardType, const ShardTypeGroup& shardGroup);
    // Appends nothing.
    static void CreateHexagon(bool switchFace, int shardType, const ShardTypeGroup& shardGroup);

    // The target list (not owned); the caller sets it before a run and reads it after.
    static void SetTriangle(std::vector<int>* newTriangles) { triangles_ = newTriangles; }
    static std::vector<int>* GetTriangle() { return triangles_; }

private:
    static void Append(bool switchFace, int i0, int i1, int i2);
    static std::vector<int>* triangles_;
    static ShardTypeGroup shardGroup_;
};

}  // namespace quelmark::destruction
