/*
 * Cuts holes into flat faces and turns the result into one triangle mesh. GetFragmentBlock
 * produces a hole, the event raised with it reaches InsertFragments, and the merged outline waits
 * in fragmentList; storing a hole rebuilds nothing. A build enters through RefreshMesh or
 * GetOuterHull, which set maxTocomplet and pass each face to TestMeshCreation. BuildFace adds that
 * face's lifted triangles to triangles_3d, and MakeMesh runs once completed reaches maxTocomplet.
 * Both counters and the triangle set live across calls, so completed and triangles_3d have to be
 * reset before a build starts.
 */
#include "destruction/shardex_fragmentor_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "destruction/shardex_mesh_object.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

// ---------------------------------------------------------------- axes

namespace axes {

// Drops the coordinate the axis names and keeps the other two in order: (1, 2, 3) along axisX
// becomes (2, 3). Lift with the same axis and c = 1 gives (1, 2, 3) back, so the two switches must
// change together.
engine::Vector2 Project(engine::Vector3 v, AxisType axis) {
    switch (axis) {
        case AxisType::axisY: return {v.x, v.z};
        case AxisType::axisX: return {v.y, v.z};
        case AxisType::axisZ: break;
    }
    return {v.x, v.y};
}

engine::Vector3 Lift(engine::Vector2 p, float c, AxisType axis) {
    switch (axis) {
        case AxisType::axisY: return {p.x, c, p.y};
        case AxisType::axisX: return {c, p.x, p.y};
        case AxisType::axisZ: break;
    }
    return {p.x, p.y, c};
}

}  // namespace axes

// ---------------------------------------------------------------- holes

const PerlinNoise& FragmentGeneratorWorker::Noise() {
    // Built on the first call and shared by all holes. The seed is fixed, so the noise field is
    // the same in each run; holes differ through the random offsets drawn while sampling it.
    static const PerlinNoise noise(0x51a7d);
    return noise;
}

std::vector<engine::Vector3> FragmentGeneratorWorker::GenerateFragment_Radius(const FragmentConstructor& c) {
    float step = c.resolution;
    // Written as a negated test so that NaN is caught along with zero and negative steps; with any
    // of them the loop below could not advance to its end.
    if (!(step > 0)) {
        engine::Debug::LogError(fmt::format("A hole's resolution of {0} cannot step round it; 1 is used", step));
        step = 1;
    }
    constexpr double kTwoPi = 6.283185307179586;
    const float I = c.intensity, R = c.radius;
    std::vector<engine::Vector3> points;
    // One point per step from angle 0 up to, but not including, a full turn: a step of 1 gives
    // angles 0 to 6, seven points, and the reserve is int(6.28) + 1 = 7.
    points.reserve(size_t(kTwoPi / double(step)) + 1);
    engine::Random& random = engine::Random::Global();
    for (float b = 0; double(b) < kTwoPi; b += step) {
        // Fresh offsets for each point shift where the noise is read, not the angle of the point,
        // so the outline stays ordered by angle while its distance from the centre varies.
        const float u1 = random.Range(0.0f, 2.0f), u2 = random.Range(0.0f, 2.0f);
        const float cx = std::cos(b + u1), dy = std::sin(b + u2);
        // Cosine and sine plus 1 lie in 0 to 2; times I * 0.5 the sample coordinates lie between 0
        // and the intensity. A larger intensity therefore spreads the samples over more of the
        // noise field.
        const float n = Noise().Sample((cx + 1) * I * 0.5f, I * (dy + 1) * 0.5f);
        points.push_back({std::cos(b) * n * R, std::sin(b) * n * R, 0});
    }
    // The points were made by rising angle; callers receive them by falling angle, with the point
    // of angle 0 last.
    std::reverse(points.begin(), points.end());
    return points;
}

FragmentBlock FragmentGeneratorWorker::GetFragmentBlock(engine::Vector3 vectorSpawnPosition,
                                                        engine::Vector3 directionNormal,
                                                        const FragmentConstructor& fragmentConstructor) {
    FragmentBlock block;
    // The hit point has to be entry 0 before the outline is placed, since the world points are
    // offsets from vectorCenterPoints[0]. Later merges append further centres behind it.
    block.vectorCenterPoints.push_back(vectorSpawnPosition);
    block.fragmentSpawnAxis = directionNormal;
    block.vectorLocalPoints = GenerateFragment_Radius(fragmentConstructor);
    const engine::Quaternion look = engine::Quaternion::LookRotation(directionNormal);
    block.vectorWorldPoints.reserve(block.vectorLocalPoints.size());
    for (const engine::Vector3& p : block.vectorLocalPoints)
        block.vectorWorldPoints.push_back(block.vectorCenterPoints[0] + look * p);
    block.fragmentConstructor = fragmentConstructor;
    return block;
}

// ---------------------------------------------------------------- triangle set

bool TriangleSet3D::Less::operator()(const Triangle& a, const Triangle& b) const {
    // Orders by corner, then by x, y and z, as the strict ordering std::set needs. Comparison is
    // exact and by corner position, so the same triangle starting from another corner counts as a
    // different one.
    for (size_t i = 0; i < 3; ++i) {
        const engine::Vector3 p = a[i], q = b[i];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
    }
    return false;
}

void TriangleSet3D::Add(const Triangle& t) {
    // The insert succeeds only for a triangle not yet held, so a repeat is dropped and the order
    // of first arrival is kept for MakeMesh.
    if (seen_.insert(t).second) ordered_.push_back(t);
}

// Both containers must empty together: triangles left in seen_ would be refused when the next
// build adds them again.
void TriangleSet3D::Clear() {
    ordered_.clear();
    seen_.clear();
}

// ---------------------------------------------------------------- component

void ShardexFragmentorMesh::Awake() {
    // References already set are kept; only the unset ones are looked up here.
    if (!referenceMesh && !referenceMeshPrimitive.empty())
        referenceMesh = AuthoredPrimitive(referenceMeshPrimitive, gameObject());
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
    if (!meshCollider) meshCollider = GetComponent<engine::MeshCollider>();
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
}

void ShardexFragmentorMesh::Start() {
    // The delegate is kept in a member because OnDestroy has to hand the same one back to
    // unregister it.
    listener_ = engine::Delegate<FragmentBlock>::Bind<&ShardexFragmentorMesh::InsertFragments>(this);
    RequestWallBuildEvent::AddGlobalListener(listener_);
}

void ShardexFragmentorMesh::OnDestroy() {
    // The listener is empty when Start never ran, and then there is nothing to remove.
    if (listener_) RequestWallBuildEvent::RemoveGlobalListener(listener_);
}

void ShardexFragmentorMesh::InsertFragments(const FragmentBlock& block) {
    // Works on a copy, since the block belongs to the event. A merge changes only its world
    // outline and centre list; the local points, spawn axis and parameters stay those of the new
    // hole.
    FragmentBlock newBlock = block;
    // Each stored hole is tested against the outline merged so far; those merged leave the list.
    std::vector<uint8_t> merged(fragmentList.size(), 0);
    for (size_t i = 0; i < fragmentList.size(); ++i) {
        // A reference into fragmentList, valid because the loop only marks entries in merged and
        // leaves removal until afterwards.
        const FragmentBlock& B = fragmentList[i];
        Polygon2D u = WeilerAtherton::ClipPolygons_Union(ConvertToMyVector2(B.vectorWorldPoints, AxisType::axisZ),
                                                         ConvertToMyVector2(newBlock.vectorWorldPoints, AxisType::axisZ));
        // An empty union is taken to mean that the outlines do not meet, and the stored hole stays
        // separate.
        if (u.empty()) continue;
        std::reverse(u.begin(), u.end());
        // The union replaces the outline rather than extending it, and the next stored hole is
        // tested against this larger shape. The union is made in (x, y), so the merged points come
        // back with z 0.
        newBlock.vectorWorldPoints.clear();
        for (const engine::Vector2& p : u) newBlock.vectorWorldPoints.push_back(axes::Lift(p, 0, AxisType::axisZ));
        newBlock.vectorCenterPoints.insert(newBlock.vectorCenterPoints.end(), B.vectorCenterPoints.begin(),
                                           B.vectorCenterPoints.end());
        merged[i] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < fragmentList.size(); ++i)
        if (!merged[i]) {
            // Closes the gaps in place, keeping the order. With three holes and the middle one
            // merged, hole 2 moves to slot 1, the list shrinks to 2 and the new hole becomes the
            // third. The index test avoids moving an entry onto itself.
            if (kept != i) fragmentList[kept] = std::move(fragmentList[i]);
            ++kept;
        }
    fragmentList.resize(kept);
    fragmentList.push_back(std::move(newBlock));
}

void ShardexFragmentorMesh::ResetVectorBounds() {
    // Makes a 4 by 4 square centred on the object, flat along the chosen axis, its corners listed
    // going round. At (5, 0, 5) facing axisY they are (7, 0, 3), (7, 0, 7), (3, 0, 7) and (3, 0,
    // 3).
    const engine::Vector3 o = transform().position();
    const float x = o.x, y = o.y, z = o.z;
    switch (axisSideGenerating) {
        case AxisType::axisY:
            customDynamicBound = {{x + 2, y, z - 2}, {x + 2, y, z + 2}, {x - 2, y, z + 2}, {x - 2, y, z - 2}};
            break;
        case AxisType::axisX:
            customDynamicBound = {{x, y + 2, z - 2}, {x, y + 2, z + 2}, {x, y - 2, z + 2}, {x, y - 2, z - 2}};
            break;
        case AxisType::axisZ:
            customDynamicBound = {{x - 2, y + 2, z}, {x + 2, y + 2, z}, {x + 2, y - 2, z}, {x - 2, y - 2, z}};
            break;
    }
}

void ShardexFragmentorMesh::RefreshMeshButton() {
    // RefreshMesh resets neither value itself. With an old count the mesh would be made before the
    // last face, and with old triangles it would still contain the previous build.
    completed = 0;
    triangles_3d.Clear();
    RefreshMesh();
}

void ShardexFragmentorMesh::FixPreviewPosition() {
    completed = 0;
    triangles_3d.Clear();
    finalPolygon.clear();
    GetOuterHull();
}

void ShardexFragmentorMesh::Clear() {
    // The holes go before the rebuild. FixPreviewPosition also discards the holes held by the
    // faces, because GetOuterHull makes the faces anew.
    fragmentList.clear();
    FixPreviewPosition();
    if (ShardexShaderOutline* outline = shardexShaderOutline.get()) outline->ResetShaderOutline();
}

engine::Vector3 ShardexFragmentorMesh::AxisDirection(AxisType axis) {
    switch (axis) {
        case AxisType::axisY: return {0, 1, 0};
        case AxisType::axisX: return {1, 0, 0};
        case AxisType::axisZ: break;
    }
    return {0, 0, 1};
}

void ShardexFragmentorMesh::RefreshMesh() {
    try {
        if (boundTypes == BoundHullTypes::customDynamicBounds) {
            // Set before the face is built, because TestMeshCreation compares against it right
            // after each face.
            maxTocomplet = 1;
            const Polygon2D hull = geometry2d::ConvexHull(ConvertToMyVector2(customDynamicBound, axisSideGenerating));
            // The face is lifted along the axis it faces (a zero direction would lift nothing).
            TestMeshCreation(hull, GetAllFragmentHoles(fragmentList, axisSideGenerating),
                             AxisDirection(axisSideGenerating), distanceBetween);
            return;
        }
        maxTocomplet = int(meshFaceBounds.size());
        // Uses the faces left by the last GetOuterHull, each with its own hole list; the
        // component's fragmentList serves the custom bounds only.
        for (const ::MeshFace& face : meshFaceBounds) {
            try {
                TestMeshCreation(face.myVectorList, GetAllFragmentHoles(face.fragmentList, face.faceAxis),
                                 face.faceDirection, face.distanceFromCenter);
            } catch (const std::exception&) {  // one face's failure ends that face only
            }
        }
    } catch (const std::exception&) {  // the build ends; nothing reads its outcome
    }
}

void ShardexFragmentorMesh::GetOuterHull() {
    try {
        meshFaceBounds.clear();
        const int v = referenceMesh ? referenceMesh->vertexCount() : 0;
        // Four consecutive vertices make one face and a remainder is ignored: 24 vertices give 6
        // faces, 10 give 2. Below 4, no face is built and the current mesh stays in place.
        maxTocomplet = v / 4;
        if (v < 4) return;
        const std::vector<engine::Vector3>& vertices = referenceMesh->vertices();
        for (int k = 0; k < v / 4; ++k) {
            ::MeshFace& face = meshFaceBounds.emplace_back();
            for (int i = 0; i < 4; ++i) {
                const engine::Vector3 p = vertices[size_t(4) * size_t(k) + size_t(i)];
                face.vectorWorldSpace.push_back(MultiplyVectorsByScale(p, meshScaleOffset));
                face.vectorLocalSpace.push_back(p);
            }
            const engine::Vector3 a = face.vectorWorldSpace[0], b = face.vectorWorldSpace[1], c = face.vectorWorldSpace[2];
            const engine::Vector3 n = engine::Vector3::Cross(b - a, c - a).normalized();
            // The sign of n cancels out, so the direction points from the origin towards the face
            // whichever way its vertices wind: a face at y = 0.5 gives (0, 0.5, 0) for n up or
            // down. Only the first three vertices count.
            face.faceDirection = n * engine::Vector3::Dot(n, a);
            // The first non-zero part in the order y, z, x picks the axis. Half the scale is the
            // plane's distance for a reference mesh reaching from -0.5 to 0.5: with scale 3 along
            // y the face lies 1.5 from the centre.
            if (face.faceDirection.y != 0) {
                face.faceAxis = AxisType::axisY;
                face.distanceFromCenter = meshScaleOffset.y / 2;
            } else if (face.faceDirection.z != 0) {
                face.faceAxis = AxisType::axisZ;
                face.distanceFromCenter = meshScaleOffset.z / 2;
            } else {
                face.faceAxis = AxisType::axisX;
                face.distanceFromCenter = meshScaleOffset.x / 2;
            }
            face.myVectorList = geometry2d::ConvexHull(ConvertToMyVector2(face.vectorWorldSpace, face.faceAxis));
            try {
                // The face was created in this pass and its hole list is still empty, so it is
                // built whole.
                TestMeshCreation(face.myVectorList, GetAllFragmentHoles(face.fragmentList, face.faceAxis),
                                 face.faceDirection, face.distanceFromCenter);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

std::vector<Polygon2D> ShardexFragmentorMesh::GetAllFragmentHoles(const std::vector<FragmentBlock>& blocks,
                                                                  AxisType axisIn) const {
    std::vector<Polygon2D> holes;
    const engine::Vector3 here = transform().position();
    for (const FragmentBlock& block : blocks) {
        // Blocks without an outline are skipped, so the result can hold fewer polygons than there
        // are blocks.
        if (block.vectorWorldPoints.empty()) continue;
        const engine::Quaternion look = engine::Quaternion::LookRotation(block.fragmentSpawnAxis);
        Polygon2D& hole = holes.emplace_back();
        hole.reserve(block.vectorWorldPoints.size());
        for (const engine::Vector3& p : block.vectorWorldPoints) hole.push_back(axes::Project(here + look * p, axisIn));
    }
    return holes;
}

Polygon2D ShardexFragmentorMesh::ConvertToMyVector2(const std::vector<engine::Vector3>& points, AxisType axisIn) {
    Polygon2D out;
    out.reserve(points.size());
    for (const engine::Vector3& p : points) out.push_back(axes::Project(p, axisIn));
    return out;
}

void ShardexFragmentorMesh::TestMeshCreation(const Polygon2D& hull, const std::vector<Polygon2D>& holes,
                                             engine::Vector3 direction, float distance) {
    if (ShardexShaderOutline* outline = shardexShaderOutline.get()) outline->ResetShaderOutline();
    BuildFace(hull, holes, direction, distance);
    // A face whose triangulation fails still counts, as BuildFace just returns. One that throws
    // skips this line, and MakeMesh waits for the full count.
    ++completed;
    if (completed >= maxTocomplet) MakeMesh();
}

void ShardexFragmentorMesh::BuildFace(const Polygon2D& hull, const std::vector<Polygon2D>& holes,
                                      engine::Vector3 direction, float distance) {
    // Hull and holes are fitted together so that one transform serves them all; separate fits
    // would shift the holes against the outline.
    std::vector<const Polygon2D*> all{&hull};
    for (const Polygon2D& h : holes) all.push_back(&h);
    Normaliser normaliser;
    normaliser.Fit(all);
    const Polygon2D outline = normaliser.Normalise(hull);
    std::vector<Polygon2D> cut;
    for (const Polygon2D& h : holes) {
        Polygon2D hole = normaliser.Normalise(h);
        // The braces copy the hole, so it is still intact for the empty case below, where it is
        // used unclipped. Otherwise each returned piece becomes a hole of its own.
        std::vector<Polygon2D> clipped = platform::ClipPolygons({hole}, {outline}, booleanOperation);
        if (clipped.empty())
            cut.push_back(std::move(hole));
        else
            for (Polygon2D& c : clipped) cut.push_back(std::move(c));
    }
    if (!triangulator_.Triangulate(outline, cut, faceTriangles_)) return;
    // Back to the face's own units before lifting, since distance is given in those and not in
    // normalised ones.
    for (Triangle2D& t : faceTriangles_)
        for (engine::Vector2& p : t) p = normaliser.Denormalise(p);
    // Each axis the direction has a part along lifts the face onto its plane.
    struct Lift {
        float component;
        AxisType axis;
        float sign;  // the side the lifted plane lies on for a positive component
    };
    for (const Lift& lift : {Lift{direction.y, AxisType::axisY, -1}, Lift{direction.z, AxisType::axisZ, 1},
                             Lift{direction.x, AxisType::axisX, 1}}) {
        if (lift.component == 0) continue;
        const bool positive = lift.component > 0;
        // A positive z or x part puts the plane at +distance, a positive y part at -distance; a
        // negative part flips each. With distance 0.5, direction (0, 0, 2) gives z = 0.5 and (0,
        // 2, 0) gives y = -0.5: only the sign of the part matters, not its size.
        const float c = (positive ? lift.sign : -lift.sign) * distance;
        for (const Triangle2D& t : faceTriangles_) {
            const Triangle2D o = geometry2d::Oriented(t, positive);
            triangles_3d.Add({axes::Lift(o[0], c, lift.axis), axes::Lift(o[1], c, lift.axis), axes::Lift(o[2], c, lift.axis)});
        }
    }
}

void ShardexFragmentorMesh::MakeMesh() {
    std::vector<engine::Vector3> vertices;
    std::vector<int> indexes;
    vertices.reserve(triangles_3d.size() * 3);
    indexes.reserve(triangles_3d.size() * 3);
    // Triangles share no vertices, so two triangles give six vertices with indexes 0 to 5, and
    // each triangle keeps its own flat normal after the recalculation.
    for (const TriangleSet3D::Triangle& t : triangles_3d.ordered())
        for (const engine::Vector3& p : t) {
            indexes.push_back(int(vertices.size()));
            vertices.push_back(p);
        }
    // The indexes are finished with and can be moved; the vertices are still needed for the
    // texture coordinates and the tangent count.
    auto mesh = std::make_shared<engine::Mesh>(vertices, std::move(indexes));
    mesh->name = "FragmentorMesh";
    mesh->SetUVs(0, GenerateUV(vertices, {0, 0}));
    mesh->SetTangents(GenerateTangent(int(vertices.size())));
    mesh->RecalculateNormals();
    generatedMesh = mesh;
    if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = mesh;
    if (engine::MeshCollider* collider = meshCollider.get()) collider->SetSharedMesh(mesh);
}

std::vector<engine::Vector2> ShardexFragmentorMesh::GenerateUV(const std::vector<engine::Vector3>& meshVertices,
                                                               engine::Vector2 offset) {
    // Coordinates come from x and y alone, fitted to the whole mesh, so vertices that differ only
    // in z share one. The result has one entry per vertex in the same order, as the mesh upload
    // needs.
    const Polygon2D projected = ConvertToMyVector2(meshVertices, AxisType::axisZ);
    Normaliser normaliser;
    normaliser.Fit({&projected});
    std::vector<engine::Vector2> uv;
    uv.reserve(projected.size());
    for (const engine::Vector2& p : projected) {
        const engine::Vector2 n = normaliser.Normalise(p);
        uv.push_back({n.x + offset.x, n.y + offset.y});
    }
    return uv;
}

std::vector<engine::Vector4> ShardexFragmentorMesh::GenerateTangent(int maxVertCount) {
    // A negative count is raised to 0 first; cast to size_t it would ask for an enormous vector.
    // Each tangent runs along x, and the -1 in w sets the handedness of the bitangent.
    return std::vector<engine::Vector4>(size_t(std::max(maxVertCount, 0)), engine::Vector4{1, 0, 0, -1});
}

}  // namespace quelmark::destruction
