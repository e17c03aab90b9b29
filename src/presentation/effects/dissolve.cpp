/*
 * Runs each dissolve as one routine that shares the value, the copy and the stored callback with
 * the public methods. StartDissolve stops the previous routine without touching the copy or the
 * value, so a new effect takes over the existing copy and continues from the value reached. A
 * routine that reaches its end destroys the copy, then clears and calls the callback. OnDisable
 * cuts an effect short and shows the model again.
 */
#include "presentation/effects/dissolve.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

namespace {

// One step of at most maxDelta toward target, landing on it exactly.
float MoveTowards(float current, float target, float maxDelta) {
    // The exact landing lets the loops in Dissolve compare floats with !=: from 0.1 toward 0 with
    // a step of 0.2 this returns 0 instead of passing it.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

void GenericDissolveUtility::Awake() {
    FindRenderer();
    if (!dissolveMaterial && !dissolveMaterialAsset.empty())
        dissolveMaterial = engine::LoadAssetNow<engine::Material>(dissolveMaterialAsset.address);
}

// Dissolve calls this again, so a model that was missing in Awake can still be found; a renderer
// already set is kept.
void GenericDissolveUtility::FindRenderer() {
    if (originalSkelMesh) return;
    if (auto* skinned = GetComponentInChildren<engine::SkinnedMeshRenderer>(true))
        originalSkelMesh = engine::Ref<engine::Renderer>(skinned);
}

void GenericDissolveUtility::StartDissolve(std::function<void()> callback, bool dissolveOut, float speed) {
    StopRoutine(dissolveCoroutine);
    currentCallback = std::move(callback);
    dissolveCoroutine = StartRoutine(Dissolve(dissolveOut, speed));
}

void GenericDissolveUtility::StartDissolve(bool dissolveOut, float speed) {
    StopRoutine(dissolveCoroutine);
    dissolveCoroutine = StartRoutine(Dissolve(dissolveOut, speed));
}

void GenericDissolveUtility::StopDissolve() { StopAllRoutines(); }

void GenericDissolveUtility::SetValue(float newValue) {
    for (const auto& m : dissolveMatInstances)
        if (m) m->SetFloat(kDissolveProperty, newValue);
}

void GenericDissolveUtility::ResetUtility() {
    SetValue(0);
    DestroyCopy();
}

void GenericDissolveUtility::DestroyCopy() {
    if (engine::GameObject* copy = duplicateMesh.get()) {
        copy->SetActive(false);
        engine::Destroy(copy);
    }
    duplicateMesh = nullptr;
}

engine::Routine GenericDissolveUtility::Dissolve(bool dissolveOut, float speed) {
    FindRenderer();
    engine::Renderer* model = originalSkelMesh.get();
    if (!model) {
        engine::Debug::LogError("(GenericDissolveUtility) No model renderer to dissolve on " + gameObject().GetName());
        co_return;
    }
    float target = 0;
    // An effect restarted before its end still has its copy and reuses it together with its
    // materials.
    if (!duplicateMesh) {
        dissolveMatInstances.clear();
        engine::GameObject* copy = engine::Instantiate(&model->gameObject(), model->transform().parent());
        // The copy carries only the renderer's look: its own dissolve utilities would start
        // effects of their own.
        for (auto* nested : copy->GetComponentsInChildren<GenericDissolveUtility>(true)) engine::Destroy(nested);
        size_t slots = model->sharedMaterials.size();
        if (slots == 0) slots = 1;
        for (size_t i = 0; i < slots; ++i)
            dissolveMatInstances.push_back(dissolveMaterial ? std::make_shared<engine::Material>(*dissolveMaterial)
                                                            : std::make_shared<engine::Material>("Dissolve"));
        if (auto* copyRenderer = copy->GetComponent<engine::Renderer>()) copyRenderer->SetMaterials(dissolveMatInstances);
        duplicateMesh = engine::Ref<engine::GameObject>(copy);
    }
    engine::GameObject* copy = duplicateMesh.get();
    // The copy hangs under the model's parent, so the local pose can be taken over as it is. A
    // reused copy is placed again because the model may have moved.
    engine::Transform& from = model->transform();
    copy->transform().SetLocalPosition(from.localPosition());
    copy->transform().SetLocalRotation(from.localRotation());
    copy->transform().SetLocalScale(from.localScale());
    // An earlier disappearing effect may have left the model inactive, and its clone with it.
    copy->SetActive(true);
    if (dissolveOut) DissolveOut();
    else DissolveIn();
    model->gameObject().SetActive(dissolveOut);

    // From value 1, speed 2 gives about 0.5 s for each phase; a restart at 0.4 has only 0.4 left
    // to cover here. Speed must be above 0, or the value never reaches the target.
    while (value != target) {
        co_await engine::NextFrame{};
        value = MoveTowards(value, target, speed * engine::Time::deltaTime());
        SetValue(value);
    }
    // Looked up again, since the model may have been destroyed while the routine waited.
    if (engine::Renderer* still = originalSkelMesh.get()) still->gameObject().SetActive(!dissolveOut);
    target = 1;
    while (value != target) {
        co_await engine::NextFrame{};
        value = MoveTowards(value, target, speed * engine::Time::deltaTime());
        SetValue(value);
    }
    DestroyCopy();
    // The callback is taken out and the state cleared before the call, so a callback that starts
    // another dissolve does not get its new callback and handle overwritten.
    std::function<void()> callback = std::move(currentCallback);
    currentCallback = nullptr;
    dissolveCoroutine = {};
    value = 1;
    if (callback) callback();
}

// Shows the model even after a finished disappearance; the stored callback is neither run nor
// cleared.
void GenericDissolveUtility::OnDisable() {
    engine::Renderer* model = originalSkelMesh.get();
    if (!model) return;
    StopAllRoutines();
    dissolveCoroutine = {};
    model->gameObject().SetActive(true);
    value = 1;
    DestroyCopy();
}

void DissolveWithSpriteUtility::DissolveIn() {
    for (auto& s : spriteRenderers)
        if (engine::SpriteRenderer* r = s.get()) r->color.a = 1;
}

void DissolveWithSpriteUtility::DissolveOut() {
    for (auto& s : spriteRenderers)
        if (engine::SpriteRenderer* r = s.get()) r->color.a = 0;
}

}  // namespace quelmark::presentation

using QmGenericDissolveUtility = quelmark::presentation::GenericDissolveUtility;
// The registered name dissolveMaterial is bound to the asset reference, from which Awake loads the
// material itself.
QM_REFLECT(QmGenericDissolveUtility) {
    engine::reflect::Type<QmGenericDissolveUtility>("GenericDissolveUtility")
        .Base<engine::Component>()
        .Field("dissolveMaterial", &QmGenericDissolveUtility::dissolveMaterialAsset)
        .Field("originalSkelMesh", &QmGenericDissolveUtility::originalSkelMesh);
}
using QmDissolveWithSpriteUtility = quelmark::presentation::DissolveWithSpriteUtility;
QM_REFLECT(QmDissolveWithSpriteUtility) {
    engine::reflect::Type<QmDissolveWithSpriteUtility>("DissolveWithSpriteUtility")
        .Base<QmGenericDissolveUtility>()
        .Field("spriteRenderers", &QmDissolveWithSpriteUtility::spriteRenderers);
}
