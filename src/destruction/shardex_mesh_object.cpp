#include "destruction/shardex_mesh_object.hpp"

#include <fmt/format.h>

#include <cmath>

#include "destruction/shardex_worker.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

std::shared_ptr<engine::Mesh> AuthoredPrimitive(const std::string& name, const engine::GameObject& owner) {
    std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Primitive(name);
    if (!mesh) engine::Debug::LogError(fmt::format("{0} names the mesh \"{1}\", which is no primitive", owner.GetName(), name));
    return mesh;
}

void ShardexMeshObject::Awake() {
    ShardexObject::Awake();
    if (!originalMesh && !originalMeshPrimitive.empty()) originalMesh = AuthoredPrimitive(originalMeshPrimitive, gameObject());
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
}

void ShardexMeshObject::InitializeMesh() {
    CleanMeshCache();
    CloneMesh();
    GetAllObjectPoints();
}

void ShardexMeshObject::CleanMeshCache() {
    facesInMesh.clear();
    trianglesClone.clear();
    vertexClone.clear();
}

void ShardexMeshObject::CloneMesh() {
    if (!originalMesh) {
        engine::Debug::LogError(fmt::format("The mesh object {0} has no mesh to copy", gameObject().GetName()));
        return;
    }
    clonedMesh = std::make_shared<engine::Mesh>();
    clonedMesh->name = "CubeClonedMesh";
    vertexClone = originalMesh->vertices();
    trianglesClone = originalMesh->triangles();
    clonedMesh->SetIndexFormat(originalMesh->indexFormat());
    clonedMesh->SetVertices(originalMesh->vertices());
    clonedMesh->SetTriangles(originalMesh->triangles());
    clonedMesh->SetTangents(originalMesh->tangents());
    clonedMesh->SetNormals(originalMesh->normals());
    clonedMesh->SetUVs(0, originalMesh->uv());
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
    if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = clonedMesh;
}

void ShardexMeshObject::GetAllObjectPoints() {
    facesInMesh.clear();
    if (facesToCycle <= 0) return;
    engine::MeshFilter* filter = meshFilter.get();
    const engine::Mesh* shown = filter ? filter->sharedMesh.get() : nullptr;
    const int available = shown ? shown->vertexCount() / 4 : 0;
    if (facesToCycle > available) {
        engine::Debug::LogError(fmt::format("The mesh object {0} asks for {1} faces of a mesh that has {2}",
                                            gameObject().GetName(), facesToCycle, available));
        return;
    }
    const std::vector<engine::Vector3>& vertices = shown->vertices();
    float gradient = 0;
    for (int k = 0; k < facesToCycle; ++k) {
        MeshFace& face = facesInMesh.emplace_back();
        face.gradientValue = gradient;
        gradient += 1.0f / float(facesToCycle);
        for (int i = 0; i < 4; ++i) {
            const int v = 4 * k + i;
            face.vertexBase.push_back({v, vertices[size_t(v)]});
        }
        const engine::Vector3 q1 = face.vertexBase[1].vertexPoint, q2 = face.vertexBase[2].vertexPoint,
                              q3 = face.vertexBase[3].vertexPoint;
        const engine::Vector3 cross = engine::Vector3::Cross(q2 - q3, q1 - q3);
        face.faceDirection = cross.magnitude() > 1e-12f ? cross.normalized() * -1.0f : engine::Vector3{};
        face.faceDistance = face.faceDirection.magnitude();
        face.selectedFace = enableAllFaces;
    }
}

engine::Vector2 ShardexMeshObject::GridBounds() const {
    const engine::Vector3 s = transform().localScale();
    return {s.x, s.y};
}

void ShardexMeshObject::GenerateShardPoints() {
    if (vertexClone.empty()) {
        engine::Debug::LogError(
            fmt::format("The mesh object {0} lays no grid before its mesh is copied", gameObject().GetName()));
        return;
    }
    globalIndex = int(vertexClone.size());
    const int X = internalScaleX, Y = internalScaleY;
    const engine::Vector2 bounds = GridBounds();
    for (MeshFace& face : facesInMesh) {
        if (!face.selectedFace) continue;
        face.cachedShards.assign(size_t(X) * size_t(Y), ShardType{});
        for (int y = 0; y < Y; ++y) {
            for (int x = 0; x < X; ++x) {
                const int i = y * X + x;
                ShardType shard;
                shard.positionIndex = globalIndex + i;
                CreateShardNodes(shard, x, y, GridZ(face), bounds.x, bounds.y, face.faceDirection);
                face.cachedShards[size_t(i)] = shard;
            }
            _yPrevious = _yOffset;
        }
        globalIndex += X * Y;
    }
}

void ShardexMeshObject::CreateShardNodes(ShardType& newShard, int xAxis, int yAxis, float zAxis, float boundScaleX,
                                         float boundScaleY, engine::Vector3 shardRotation) {
    const int X = internalScaleX, Y = internalScaleY;
    const float sx = boundScaleX / float(X - 1), sy = boundScaleY / float(Y - 1);
    const float cx = xAxis == 0 ? -boundScaleX / 2 : xAxis == X - 1 ? boundScaleX / 2 : 0.0f;
    const float cy = yAxis == 0 ? -boundScaleY / 2 : yAxis == Y - 1 ? boundScaleY / 2 : 0.0f;
    const float x = cx != 0 ? cx : _xPrevious + sx;
    const float y = cy != 0 ? cy : _yPrevious + sy;
    _yOffset = y;
    newShard.isDestroyed = false;
    newShard.isCorner = cx != 0 && cy != 0;
    newShard.isEdge = cx != 0 || cy != 0;
    newShard.shardLocalPosition = {x, y, zAxis};
    newShard.shardWorldPosition = transform().position() +
                                  engine::Quaternion::Inverse(engine::Quaternion::LookRotation(shardRotation)) *
                                      newShard.shardLocalPosition;
    engine::Random& random = engine::Random::Global();
    newShard.xEdgePosition = newShard.shardLocalPosition;
    newShard.yEdgePosition = newShard.shardLocalPosition;
    newShard.xEdgePosition.x += random.Range(sx / 4, sx) / 2;
    newShard.yEdgePosition.y += random.Range(sy / 4, sy) / 2;
    _xPrevious = x;
}

void ShardexMeshObject::GeneratePlane() {
    const int X = internalScaleX;
    std::vector<int>* previous = ShardexWorker::GetTriangle();
    int unlaid = 0;
    for (MeshFace& face : facesInMesh) {
        if (!face.selectedFace) continue;
        const int n = int(face.cachedShards.size());
        if (n == 0) {
            ++unlaid;
            continue;
        }
        face.vertexShards.assign(size_t(3) * size_t(n), engine::Vector3{});
        for (int i = 0; i < n; ++i) {
            ShardType& s = face.cachedShards[size_t(i)];
            face.vertexShards[size_t(i)] = s.shardLocalPosition;
            const int e = n + 2 * i;
            face.vertexShards[size_t(e)] = s.xEdgePosition;
            face.vertexShards[size_t(e) + 1] = s.yEdgePosition;
            s.xEdgeIndex = n + 2 * i;
            s.yEdgeIndex = n + 2 * i + 1;
        }
        face.triangles.clear();
        ShardexWorker::SetTriangle(&face.triangles);
        const bool swap = swapsCornersCD();
        for (int i = 0; i + X + 1 < n; ++i) {
            if (i % X >= X - 1) continue;
            const auto& s = face.cachedShards;
            const int c = swap ? i + X + 1 : i + X, d = swap ? i + X : i + X + 1;
            ShardexWorker::StructureShards(s[size_t(i)], s[size_t(i) + 1], s[size_t(c)], s[size_t(d)], false);
        }
    }
    ShardexWorker::SetTriangle(previous);
    if (unlaid > 0)
        engine::Debug::LogError(fmt::format("The mesh object {0} builds no face of the {1} selected before their grids",
                                            gameObject().GetName(), unlaid));
}

}  // namespace quelmark::destruction
