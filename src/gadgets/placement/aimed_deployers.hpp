#pragma once
// Gadgets that put their object where the camera points, up to maxDistance, without a preview.
// The deploy: one ray from the camera bridge on validLayers, nothing of invalidLayers on the
// line to the hit, and the surface test (the hologram: no destructible mesh, or a floor one;
// the canister: the tag "Metal"); then the operator is frozen for deployTime while the object
// is taken from the pool normalMultiplier off the surface and published. A refusal shows
// "Cannot place here" and leaves the gadget ready.
// The hologram (NopPlaceable) fits its visible part to the free space around it: the left and
// right casts one frame each, then the up casts from verticalRayCount points across the fitted
// width, checksPerFrame units of work a frame; the scale (width, lowest ceiling, maxSize.z) is
// applied at the end. Every client fits its own copy.

#include <string>
#include <vector>

#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"

namespace quelmark::gadgets {

// An authored hook without arguments.
class InitAuxillaryCooldown : public EventManager<InitAuxillaryCooldown> {};

// Marks the operator's auxiliary gadget.
class IOperatorAuxillary {
public:
    virtual ~IOperatorAuxillary() = default;
};

// What the two deployers share.
class AimedDeployer : public GadgetOf<quelmark::Gadget>, public IOperatorAbility {
public:
    uint32_t validLayers = 0;
    uint32_t invalidLayers = 0;
    float deployTime = 0;
    float maxDistance = 50;
    float normalMultiplier = 1;
    IdentityPtr cartridgeID;
    engine::AssetReference cartridgeIDAsset;
    engine::RoutineHandle deployCoroutine;
    engine::RaycastHit hit;

    void Awake() override;
    void Fire() override;
    void Deinitialize() override;
    // Takes the object from the pool, poses it and publishes it.
    virtual void Place() = 0;

protected:
    virtual bool SurfaceAccepted(const engine::RaycastHit& aimed) const = 0;
    virtual const char* AcceptTrigger() const = 0;
    // After the wait: put away, or back to idle.
    virtual void AfterDeploy() = 0;
    // A new object from the pool at the pose, published; none when the pool has none.
    Entity* Publish(engine::Vector3 position, engine::Quaternion rotation);

private:
    static engine::Routine Deploy(engine::Ref<AimedDeployer> self);
};

// Projects a hologram upright at the holder's yaw, 1 m off the surface.
class NopGadget : public AimedDeployer, public IOperatorAuxillary {
public:
    std::vector<std::shared_ptr<engine::Material>> placeableMaterials;
    float unactivatedAlpha = 0.1f;
    int hologramTimer = 0;
    InitAuxillaryCooldown initAuxillaryCooldown;

    void Place() override;
    // Defenders see their own holograms at unactivatedAlpha, others opaque.
    void ToggleOpaque();
    void OnNopBinderInitialized() {}
    const char* typeName() const override { return "NopGadget"; }

protected:
    bool SurfaceAccepted(const engine::RaycastHit& aimed) const override;
    const char* AcceptTrigger() const override { return "Release"; }
    void AfterDeploy() override;
};

// Fixes a canister to a metal surface, facing along its normal.
class ReverseGadget : public AimedDeployer {
public:
    void Place() override;
    const char* typeName() const override { return "ReverseGadget"; }

protected:
    bool SurfaceAccepted(const engine::RaycastHit& aimed) const override;
    const char* AcceptTrigger() const override { return "Deploy"; }
    void AfterDeploy() override;
};

// The canister: every copy places itself.
class ReverseCanisterPlaceable : public Placeable {
public:
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    const char* typeName() const override { return "ReverseCanisterPlaceable"; }
};

// The hologram.
class NopPlaceable : public Placeable {
public:
    struct DebugHitInfo {
        engine::Vector3 hitPoint;
        engine::Vector3 normal;
        std::string hitObjectName;
    };

    engine::Ref<engine::Transform> scaledObject;
    engine::Ref<engine::Renderer> hologramRenderer;
    engine::Ref<engine::BoxCollider> gadgetCollider;
    engine::Vector3 maxSize{1, 2, 1};
    uint32_t blockingLayers = 0;
    int verticalRayCount = 6;
    int checksPerFrame = 4;
    bool showDebugVisuals = false;
    engine::Vector3 newScale{};
    engine::RoutineHandle boundCheckCoroutine;
    bool isCheckingBounds = false;
    std::vector<DebugHitInfo> horizontalHits;
    std::vector<DebugHitInfo> verticalHits;

    void Awake() override;
    void OnEnable() override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // Restarts the measurement.
    void SetBounds();
    // A remote call: raises onRemove and hands the object back to the pool.
    void Remove() override;
    const char* typeName() const override { return "NopPlaceable"; }

private:
    static engine::Routine CheckBoundsOverTime(engine::Ref<NopPlaceable> self);
    std::vector<engine::Vector3> checkPoints_;
};

}  // namespace quelmark::gadgets
