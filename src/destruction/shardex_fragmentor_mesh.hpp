#pragma once
// The polygon fragmentor prototype: a destructible surface made of flat faces given by their
// outlines, with holes cut out of them. Holes come as noisy circles around developer clicks
// (FragmentGeneratorWorker, raised on RequestWallBuildEvent); a stored hole merges with the holes
// its outline crosses. A developer command rebuilds the faces: each face minus its holes is
// triangulated (constrained Delaunay), lifted back into 3D along its axis, and the mesh is made
// when the last face is done. Nothing in a match creates, finds or calls it.

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "destruction/fragmentor_geometry.hpp"
#include "destruction/polygon_clipping.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "platform/polygon_boolean.hpp"

namespace engine {
class Mesh;
class MeshCollider;
class MeshFilter;
}  // namespace engine

namespace quelmark::destruction {

class ShardexShaderOutline;

// The plane a face lies in, named by the axis it faces: axisY by (x, z), axisX by (y, z),
// axisZ by (x, y).
enum class AxisType { axisY = 0, axisX = 1, axisZ = 2 };
enum class BoundHullTypes { customDynamicBounds = 0, meshDynamicBounds = 1 };
enum class MeshFaceDirectionType { Front = 0, Back = 1, Both = 2 };

// The parameters of one hole.
struct FragmentConstructor {
    float intensity = 0;   // scale of the noise sampling
    float resolution = 0;  // angular step, radians
    float radius = 0;
    FragmentConstructor() = default;
    FragmentConstructor(float intensityIn, float resolutionIn, float radiusIn)
        : intensity(intensityIn), resolution(resolutionIn), radius(radiusIn) {}
};

// One hole.
struct FragmentBlock {
    int fragmentListIndex = 0;
    int fragmentListSisterIndex = 0;
    FragmentConstructor fragmentConstructor;
    engine::Vector3 fragmentSpawnAxis;                 // the hit normal the hole faces along
    std::vector<engine::Vector3> vectorCenterPoints;  // its hit point, then those merged into it
    std::vector<engine::Vector3> vectorLocalPoints;   // the outline in its own plane
    std::vector<engine::Vector3> vectorWorldPoints;   // the outline placed at the hit point
};

// Raised with a new hole for the fragmentors of the scene.
class RequestWallBuildEvent : public EventManager<RequestWallBuildEvent, FragmentBlock> {
public:
    RequestWallBuildEvent() = default;
};

// Projections of a vector into a face's plane and the lifts back at a coordinate c.
namespace axes {
engine::Vector2 Project(engine::Vector3 v, AxisType axis);
engine::Vector3 Lift(engine::Vector2 p, float c, AxisType axis);
}  // namespace axes

class CutMeshWorker {};

class FragmentGeneratorWorker {
public:
    // A new hole around the hit point, facing along the hit normal.
    static FragmentBlock GetFragmentBlock(engine::Vector3 vectorSpawnPosition, engine::Vector3 directionNormal,
                                          const FragmentConstructor& fragmentConstructor);
    // A noisy closed outline around the origin in the local (x, y) plane, one point per angular
    // step; a resolution at or below 0 is logged and taken as 1.
    static std::vector<engine::Vector3> GenerateFragment_Radius(const FragmentConstructor& fragmentConstructor);
    static std::vector<engine::Vector3> GenerateFragment_Rect(const FragmentConstructor&) { return {}; }
    static const PerlinNoise& Noise();
};

}  // namespace quelmark::destruction

// One face of the fragmentor (the mesh and plane objects keep faces of their own kind).
struct MeshFace {
    bool selectedFace = false;
    bool showAllLists = false;
    float distanceFromCenter = 0;  // where the face is lifted to along its axis
    engine::Vector3 faceDirection;  // the point of the face's plane nearest the origin
    quelmark::destruction::AxisType faceAxis = quelmark::destruction::AxisType::axisY;
    std::vector<engine::Vector3> vectorWorldSpace;
    std::vector<engine::Vector3> vectorLocalSpace;
    quelmark::destruction::Polygon2D myVectorList;  // the convex hull of the projected points
    std::vector<quelmark::destruction::FragmentBlock> fragmentList;
};

namespace quelmark::destruction {

// A set of lifted triangles, held once each, walked in the order they were added.
class TriangleSet3D {
public:
    using Triangle = std::array<engine::Vector3, 3>;
    void Add(const Triangle& t);
    void Clear();
    const std::vector<Triangle>& ordered() const { return ordered_; }
    size_t size() const { return ordered_.size(); }

private:
    struct Less {
        bool operator()(const Triangle& a, const Triangle& b) const;
    };
    std::vector<Triangle> ordered_;
    std::set<Triangle, Less> seen_;
};

class ShardexFragmentorMesh : public engine::Component {
public:
    BoundHullTypes boundTypes = BoundHullTypes::customDynamicBounds;
    std::shared_ptr<engine::Mesh> generatedMesh;
    engine::Ref<engine::MeshFilter> meshFilter;
    engine::Ref<engine::MeshCollider> meshCollider;
    engine::Ref<ShardexShaderOutline> shardexShaderOutline;
    engine::Ref<engine::GameObject> spawnNugget;
    float distanceBetween = 0.1f;  // 0 to 1
    engine::Vector3 planeRotationOffset;
    platform::PolygonOperation booleanOperation = platform::PolygonOperation::Intersection;
    AxisType axisSideGenerating = AxisType::axisY;
    MeshFaceDirectionType meshDirectionType = MeshFaceDirectionType::Front;
    bool enableAllFaces = false;
    engine::Vector3 meshScaleOffset{1, 1, 1};
    std::shared_ptr<engine::Mesh> referenceMesh;
    // Authored scenes name the reference mesh as one of the engine's primitives ("Cube"), taken
    // when the component wakes without a mesh.
    std::string referenceMeshPrimitive;
    std::vector<engine::Vector3> customDynamicBound;
    std::vector<FragmentBlock> fragmentList;
    std::vector<Polygon2D> finalPolygon;
    std::vector<::MeshFace> meshFaceBounds;
    TriangleSet3D triangles_3d;
    std::vector<engine::Ref<engine::GameObject>> cacheSpawnNugget;
    bool showGeneratedMesh = false;
    bool updateBoundNodes = false, updateScale = false;
    float distanceBetweenOthers = 0.1f;  // -1 to 1
    float debugCircleScale = 0.1f;       // 0.01 to 1
    bool startedWorking = false;
    int completed = 0;
    int maxTocomplet = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Merges a new hole with every stored hole whose outline it crosses, then stores it.
    void InsertFragments(const FragmentBlock& newBlock);

    // ---- developer commands
    void RefreshMeshButton();
    void FixPreviewPosition();
    void Clear();
    void ResetVectorBounds();

    // ---- builds (run to completion on the calling thread)
    void RefreshMesh();
    void GetOuterHull();
    void TestMeshCreation(const Polygon2D& hullPoints_2d, const std::vector<Polygon2D>& allHolePoints_2d,
                          engine::Vector3 direction, float distance);
    std::vector<Polygon2D> GetAllFragmentHoles(const std::vector<FragmentBlock>& fragmentToConvert,
                                               AxisType axisIn) const;
    static Polygon2D ConvertToMyVector2(const std::vector<engine::Vector3>& pointsToConvert, AxisType axisIn);
    static std::vector<engine::Vector2> GenerateUV(const std::vector<engine::Vector3>& meshVertices,
                                                   engine::Vector2 offset);
    static std::vector<engine::Vector4> GenerateTangent(int maxVertCount);
    static engine::Vector3 MultiplyVectorsByScale(engine::Vector3 position, engine::Vector3 scale) {
        return {position.x * scale.x, position.y * scale.y, position.z * scale.z};
    }
    // The direction the custom-bounds face is lifted along: the axis it faces.
    static engine::Vector3 AxisDirection(AxisType axis);

    const char* typeName() const override { return "ShardexFragmentorMesh"; }

private:
    void BuildFace(const Polygon2D& hull, const std::vector<Polygon2D>& holes, engine::Vector3 direction,
                   float distance);
    void MakeMesh();
    engine::Delegate<FragmentBlock> listener_;
    ConstrainedDelaunay triangulator_;
    std::vector<Triangle2D> faceTriangles_;
};


}  // namespace quelmark::destruction
