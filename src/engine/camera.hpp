#pragma once
// Cameras: lens, viewport, draw order and target, and the conversions between world,
// viewport and screen space. Headless: the renderer (when it lands) reads these objects.
//
// Spaces (left-handed, y up, as the rest of the engine):
//   camera space   the camera's own axes, +z looking forward; no scale.
//   clip space     what projectionMatrix() produces: x and y in [-w, w] (y up), z in [0, w]
//                  from the near to the far plane; w is the camera-space z for a perspective
//                  camera and 1 for an orthographic one.
//   viewport       (0, 0) bottom left to (1, 1) top right of the camera's rectangle; z is the
//                  distance in front of the camera (negative behind it).
//   screen         pixels of the target (the window or the target texture), origin bottom
//                  left as in the interface model; z as for the viewport.
// A camera whose rectangle or target has no pixels (a minimised window, a released render
// texture) still converts to finite values: screen and viewport points collapse to the
// rectangle's corner or centre, rays get a zero direction, and Render() does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class RenderTexture;

struct Ray {
    Vector3 origin;
    Vector3 direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Lens values shared by cameras and virtual cameras.
struct LensSettings {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float orthographicSize = 5.0f;  // half the view height in world units

    // Brings out-of-range values back into range: field of view into (0, 180), near before
    // far, a positive orthographic size, finite numbers. Returns a description of what was
    // changed, empty when nothing was.
    std::string Sanitize();
    static LensSettings Lerp(const LensSettings& a, const LensSettings& b, float t);
};

enum class CameraClearFlags : int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    Camera();

    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    // Normalised viewport rectangle of the target.
    Rect rect{0, 0, 1, 1};
    // Draw order: lower depth draws first.
    float depth = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    // Renders into this texture instead of the window when set.
    std::shared_ptr<RenderTexture> targetTexture;
    bool renderPostProcessing = false;

    // The first enabled camera on an active object tagged "MainCamera", in creation order;
    // nullptr when there is none (a destroyed main camera is never returned).
    static Camera* main();
    // Enabled cameras on active objects by depth, then creation order.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    // Copies every camera setting from other; the transform is left alone.
    void CopyFrom(const Camera& other);
    // Asks for one render into the target, also while the camera is disabled. A camera
    // without pixels does nothing and warns once.
    void Render();
    // Renders asked for so far (headless renders are only counted).
    int renderCount() const { return renderCount_; }
    // The renderer takes a pending Render() request once (true when there was one).
    bool TakeRenderRequest();

    // The target's size in pixels: the target texture's (0 when it is not created) or the
    // window's.
    Vector2 targetSize() const;
    // The viewport rectangle in target pixels.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of the pixel rectangle; 1 when it has no pixels.
    float aspect() const;

    LensSettings lens() const { return {fieldOfView, nearClipPlane, farClipPlane, orthographicSize}; }
    void SetLens(const LensSettings& l);

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    void Awake() override;
    const char* typeName() const override { return "Camera"; }

    uint64_t creationOrder() const { return creation_; }

private:
    // The lens in range; warns once per camera when the fields are out of range.
    LensSettings UsableLens() const;
    bool hasPixels() const;

    uint64_t creation_ = 0;
    int renderCount_ = 0;
    bool renderRequested_ = false;
    mutable bool lensWarned_ = false;
    bool emptyWarned_ = false;
};

// Occlusion culling switch of a camera. Data only: nothing is culled headless.
class OcclusionCulling : public Component {
public:
    const char* typeName() const override { return "OcclusionCulling"; }
};

// Registers the camera, virtual-camera, impulse and post-processing types with the
// type registry (scene files name them).
void RegisterCameraTypes();

}  // namespace engine
