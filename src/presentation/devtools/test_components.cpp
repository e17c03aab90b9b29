/*
 * Independent scene helpers that share no state with each other. Two of them work per frame on
 * their own transform: one eases between two sampled rotations, the other moves by input. The rest
 * act when called or when disabled, or only carry a type name. The registrations at the end list
 * the fields that reflection can see.
 */
#include "presentation/devtools/test_components.hpp"

#include <algorithm>

#include "core/frame_delay_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

void EditorSpawner::Unparent() {
    // References that no longer resolve are skipped. The list itself is not changed, so a second
    // call goes over the same objects.
    for (const auto& spawned : spawnedObjects)
        if (engine::GameObject* go = spawned.get()) go->transform().SetParent(nullptr, true);
}

void DisableTest::OnDisable() { engine::Debug::Log("Being Disabled"); }

// Each sample copies the current pose, so the object has to be turned to the wanted rotation
// before the call.
void LerpBetweenRotations::SampleRotation1() { rotation1 = transform().eulerAngles(); }
void LerpBetweenRotations::SampleRotation2() { rotation2 = transform().eulerAngles(); }

void LerpBetweenRotations::Update() {
    const float dt = engine::Time::deltaTime();
    timer_ += dt;
    if (timer_ >= maxTime) {
        // The timer restarts from zero, so time past maxTime is not carried over. The switch comes
        // before the target is chosen, so this frame already turns toward the new sample. A
        // maxTime of zero or less switches on each update.
        timer_ = 0;
        second_ = !second_;
    }
    const engine::Quaternion target = engine::Quaternion::Euler(second_ ? rotation2 : rotation1);
    // The factor applies to the remaining turn on each frame: with lerpSpeed 0.5 and a frame of
    // 0.02 seconds it is 0.52, leaving roughly 48% after one frame and 23% after two. The cap at 1
    // prevents overshooting the target; a lerpSpeed of 1 or more lands on it at once.
    transform().SetRotation(engine::Quaternion::Lerp(transform().rotation(), target, std::min(1.0f, lerpSpeed + dt)));
}

// TestMethod is static, so the delayed call needs no instance of this component.
void TestFrameDelay::TestFrame(int32_t Frames) { FrameDelayManager::DelayMethod(&TestFrameDelay::TestMethod, Frames); }

void TestFrameDelay::TestMethod() { engine::Debug::Log("Finished"); }

void SimpleMovementController::Update() {
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = transform();
    // The sum is not normalised: with both axes at 1 its length is about 1.41, so diagonal
    // movement is faster than movement along one axis. The axes are the object's own, so a pitched
    // object also moves up or down.
    const engine::Vector3 move = t.forward() * engine::Input::GetAxisRaw("Vertical") +
                                 t.right() * engine::Input::GetAxisRaw("Horizontal");
    t.SetPosition(t.position() + move * (speed * dt));
}

}  // namespace quelmark::presentation

using QmEditorSpawner = quelmark::presentation::EditorSpawner;
QM_REFLECT(QmEditorSpawner) {
    engine::reflect::Type<QmEditorSpawner>("EditorSpawner")
        .Base<engine::Component>()
        .Field("parents", &QmEditorSpawner::parents)
        .Field("spawnedObjects", &QmEditorSpawner::spawnedObjects);
}
using QmTestAIEntity = quelmark::presentation::TestAIEntity;
QM_REFLECT(QmTestAIEntity) { engine::reflect::Type<QmTestAIEntity>("TestAIEntity").Base<engine::Component>(); }
using QmFindFarObjects = quelmark::presentation::FindFarObjects;
QM_REFLECT(QmFindFarObjects) { engine::reflect::Type<QmFindFarObjects>("FindFarObjects").Base<engine::Component>(); }
using QmDisableTest = quelmark::presentation::DisableTest;
QM_REFLECT(QmDisableTest) { engine::reflect::Type<QmDisableTest>("DisableTest").Base<engine::Component>(); }
using QmLerpBetweenRotations = quelmark::presentation::LerpBetweenRotations;
QM_REFLECT(QmLerpBetweenRotations) {
    // The timer and the current direction are not registered; they start at zero and at the first
    // sample.
    engine::reflect::Type<QmLerpBetweenRotations>("LerpBetweenRotations")
        .Base<engine::Component>()
        .Field("rotation1", &QmLerpBetweenRotations::rotation1)
        .Field("rotation2", &QmLerpBetweenRotations::rotation2)
        .Field("lerpSpeed", &QmLerpBetweenRotations::lerpSpeed)
        .Field("maxTime", &QmLerpBetweenRotations::maxTime);
}
using QmTestFrameDelay = quelmark::presentation::TestFrameDelay;
QM_REFLECT(QmTestFrameDelay) { engine::reflect::Type<QmTestFrameDelay>("TestFrameDelay").Base<engine::Component>(); }
using QmSimpleMovementController = quelmark::presentation::SimpleMovementController;
QM_REFLECT(QmSimpleMovementController) {
    engine::reflect::Type<QmSimpleMovementController>("SimpleMovementController")
        .Base<engine::Component>()
        .Field("speed", &QmSimpleMovementController::speed);
}
