#pragma once
// A developer component that feeds the polygon fragmentor: in developer builds, when the first
// mouse button is let go, a ray through the pointer (100 units on layerMask, triggers ignored)
// makes a hole at the hit and raises it on its RequestWallBuildEvent.

#include "destruction/shardex_fragmentor_mesh.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"

namespace quelmark::destruction {

class TestComponentShootingWalls : public engine::Component {
public:
    static constexpr float kRayLength = 100;
    bool allowDebug = false;
    uint32_t layerMask = engine::Physics::DefaultRaycastLayers;
    float intensityDebug = 0.1f;   // 0 to 2
    float resolutionDebug = 0.1f;  // 0.1 to 1
    float radiousDebug = 0.1f;     // 0 to 1
    // The camera the pointer is seen through; the destruction manager's when unset.
    engine::Ref<engine::Camera> debugCamera;
    engine::RaycastHit rayHit;
    RequestWallBuildEvent requestWallBuildEvent;

    void Update() override;
    // The click: the ray, and on a hit the hole raised on the event; true when it hit.
    bool Shoot(engine::Vector2 pointer);

    const char* typeName() const override { return "TestComponentShootingWalls"; }
};

}  // namespace quelmark::destruction
