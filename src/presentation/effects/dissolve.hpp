#pragma once
// Dissolves that make a rendered model appear or disappear instead of popping. The utility lays
// a temporary copy of the model's renderer over it, drawn with one instance of the dissolve
// material per material slot, and moves the copy's "_Dissolve" (0 whole, 1 gone) in two phases:
// appearing, the model is hidden while the copy materialises (1 to 0), then shown under it
// while the copy fades away (0 to 1); disappearing, the model stays visible under the copy
// until the copy covers it, then is hidden as the copy fades. Each phase runs from the current
// value at `speed` units per second of frame time; at the end the copy is destroyed and the
// stored callback runs once. The sprite variant also shows or hides its flat sprites at the
// start of an effect.

#include <functional>
#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"

namespace quelmark::presentation {

class GenericDissolveUtility : public engine::Component {
public:
    static constexpr const char* kDissolveProperty = "_Dissolve";

    // The dissolve material copied per slot (its program reads "_Dissolve").
    std::shared_ptr<engine::Material> dissolveMaterial;
    engine::AssetReference dissolveMaterialAsset;
    // The model's renderer; the first skinned renderer below this object when unset.
    engine::Ref<engine::Renderer> originalSkelMesh;

    // Run time.
    engine::Ref<engine::GameObject> duplicateMesh;
    std::vector<std::shared_ptr<engine::Material>> dissolveMatInstances;
    engine::RoutineHandle dissolveCoroutine;
    std::function<void()> currentCallback;
    float value = 1;

    // Called at the start of an effect, after the copy is placed.
    virtual void DissolveIn() {}
    virtual void DissolveOut() {}

    // Stops the running effect, stores the callback and starts a new one.
    void StartDissolve(std::function<void()> callback, bool dissolveOut, float speed);
    // The same, keeping the stored callback (it runs when this effect ends).
    void StartDissolve(bool dissolveOut, float speed);
    // Stops every routine; the copy, the value and the callback stay as they are.
    void StopDissolve();
    // Writes the value to "_Dissolve" of every material instance of the copy.
    void SetValue(float newValue);
    // The editor's reset: value 0 on the copy, the copy destroyed.
    void ResetUtility();

    void Awake() override;
    void OnDisable() override;
    const char* typeName() const override { return "GenericDissolveUtility"; }

private:
    engine::Routine Dissolve(bool dissolveOut, float speed);
    void FindRenderer();
    void DestroyCopy();
};

class DissolveWithSpriteUtility : public GenericDissolveUtility {
public:
    std::vector<engine::Ref<engine::SpriteRenderer>> spriteRenderers;
    // Every sprite keeps its colour with alpha 1.
    void DissolveIn() override;
    // Every sprite keeps its colour with alpha 0.
    void DissolveOut() override;
    const char* typeName() const override { return "DissolveWithSpriteUtility"; }
};

}  // namespace quelmark::presentation
