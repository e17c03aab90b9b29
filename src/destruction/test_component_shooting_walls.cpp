/*
 * Polls the mouse and turns a button release into a Shoot call; only the polling depends on the
 * developer build and allowDebug, as Shoot checks neither.
 */
#include "destruction/test_component_shooting_walls.hpp"

#include "core/developer_build.hpp"
#include "destruction/shardex_manager.hpp"
#include "engine/input.hpp"

namespace quelmark::destruction {

void TestComponentShootingWalls::Update() {
#if QM_DEVELOPER_BUILD
    if (allowDebug && engine::Input::GetMouseButtonUp(0)) Shoot(engine::Input::mousePosition());
#endif
}

bool TestComponentShootingWalls::Shoot(engine::Vector2 pointer) {
    // The component's own camera wins. With no camera from either source the call ends before the
    // ray, leaving rayHit as it was.
    engine::Camera* camera = debugCamera.get();
    if (!camera)
        if (ShardexManager::hasInstance()) camera = ShardexManager::instance()->debugCamera.get();
    if (!camera) return false;
    const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
    if (!engine::Physics::Raycast(ray.origin, ray.direction, rayHit, kRayLength, layerMask,
                                  engine::QueryTriggerInteraction::Ignore))
        return false;
    const FragmentConstructor constructor(intensityDebug, resolutionDebug, radiousDebug);
    requestWallBuildEvent.Invoke(FragmentGeneratorWorker::GetFragmentBlock(rayHit.point, rayHit.normal, constructor));
    return true;
}

}  // namespace quelmark::destruction
