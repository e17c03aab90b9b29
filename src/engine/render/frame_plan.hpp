#pragma once
// The device-free half of drawing a frame: which cameras draw and in which order, and for each
// camera the visible renderers as a sorted list of draws. The GL renderer submits these lists;
// the benchmark and the tests run them without a device.
//
// Order of cameras: enabled cameras and cameras with a pending Render() request, by depth,
// then creation order. Draws of a camera: renderers on the camera's culling mask, visible,
// chosen by their level-of-detail group and inside the view frustum; opaque draws (render queue
// below 3000) grouped by program then material, then transparent draws back to front.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class Camera;
class DecalProjector;
class GameObject;
class ParticleSystemRenderer;
class WorldText;
class Light;
class Material;
class Mesh;
class Renderer;
}  // namespace engine

namespace engine::render {

inline constexpr int kTransparentQueue = 3000;
inline constexpr int kMaxObjectLights = 8;

// Our programs. A material picks one by its shader name.
enum class ProgramKind : uint8_t { Lit, Unlit, Transparent, Dissolve, DamageOutline, Highlight, Error };
// "Lit", "Unlit", "Transparent", "Dissolve", "DamageOutline" and "Error" (the fallback
// material's magenta) (and the same names after a
// last '/', so "Quelmark/Unlit" works); anything else draws lit, with one warning per name.
ProgramKind ProgramForShader(std::string_view shader);

struct DrawRecord {
    Renderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    int subMesh = 0;
    int materialIndex = 0;
    ProgramKind program = ProgramKind::Lit;
    bool transparent = false;
    float distance = 0.0f;  // squared, from the camera to the bounds' centre
    uint32_t order = 0;     // place in the gathered list (ties keep it)
    Matrix4x4 model;
    // Point and spot lights reaching this object, nearest first (indexes into FramePlanner::lights()).
    uint8_t lightCount = 0;
    uint8_t lights[kMaxObjectLights] = {};
};

// The six planes of a view-projection matrix (clip z in [0, w]); normals point inwards.
struct Frustum {
    Vector4 planes[6];
    static Frustum FromViewProjection(const Matrix4x4& vp);
    bool Intersects(const Bounds& b) const;
};

class FramePlanner {
public:
    // Gathers the frame's renderers and lights once; call before Cameras() and Build().
    void BeginFrame();
    // The cameras to draw this frame in order; takes their pending Render() requests.
    const std::vector<Camera*>& Cameras();
    // The camera's sorted draws (valid until the next Build).
    const std::vector<DrawRecord>& Build(Camera& camera);
    // The frame's renderers (visible or not) and its lights on active objects.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Light*>& lights() const { return lights_; }
    // The frame's effects on active objects: particle renderers, world texts and decals.
    const std::vector<ParticleSystemRenderer*>& particleRenderers() const { return particles_; }
    const std::vector<WorldText*>& worldTexts() const { return texts_; }
    const std::vector<DecalProjector*>& decals() const { return decals_; }
    // The directional light that casts the main shadows: the sun when set, else the brightest
    // enabled directional light; nothing when there is none.
    Light* mainLight() const { return mainLight_; }
    // Renderers on any of the layers in mask that are visible (for the highlight passes).
    void CollectOnLayers(uint32_t mask, std::vector<DrawRecord>& out) const;
    // Shadow casters of the frame (the main light's pass).
    void CollectShadowCasters(std::vector<DrawRecord>& out) const;

private:
    void AddDraws(Renderer* r, const Vector3& eye, std::vector<DrawRecord>& out, bool withLights) const;
    std::vector<GameObject*> roots_;
    std::vector<Renderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<ParticleSystemRenderer*> particles_;
    std::vector<WorldText*> texts_;
    std::vector<DecalProjector*> decals_;
    std::vector<Camera*> cameras_;
    std::vector<DrawRecord> draws_;
    Light* mainLight_ = nullptr;
};

}  // namespace engine::render
