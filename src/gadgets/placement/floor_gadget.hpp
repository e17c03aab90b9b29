#pragma once
// The held gadget that sets an object down on the floor ahead of the operator. While held, a
// preview follows the floor under a point placementDistance ahead of the body, painted Valid
// or Invalid by the blocking box (areaCheckSize, triggers ignored); a gadget that may snap
// puts it into the opening of an unbuilt door barricade on layer 22 inside the snap box
// (triggers included), which wins over a blocked box. Firing walks the operator to the front of
// a snapped opening and turns the camera to look through it, levels the camera and plays
// "Deploy" under the "HorizontalProgressBar"; the object leaves the hand at its hide event,
// is put at the floor hit's height, published and counted off. Damage does not cancel it.

#include "core/animation_events.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "platform/audio.hpp"

namespace quelmark::gadgets {

class PlaceableFloorGadget : public GadgetOf<quelmark::Gadget> {
public:
    // The physics layer of door barricade zones a preview snaps to.
    static constexpr int kDoorZoneLayer = 22;

    float placementLength = 1;
    float raycastDistance = 1;
    float placementDistance = 1;
    float snapToMoveToSpeed = 10;
    float turnSpeed = 1;
    engine::Vector3 areaCheckSize{2, 2, 1};
    uint32_t validAreas = 0;
    uint32_t invalidAreas = 0;
    IdentityPtr spawn;
    engine::AssetReference spawnAsset;
    engine::Ref<Placeable> placeable;
    engine::Ref<engine::GameObject> placeablePreview;
    std::vector<engine::Ref<engine::Renderer>> previewRenderers;
    std::map<PreviewAllowance, std::shared_ptr<engine::Material>> previewMaterials;
    PreviewAllowance previewAllowance = PreviewAllowance::Invalid;
    engine::Vector3 invalidOffset{};
    engine::Vector3 validOffset{};
    float previewLerpSpeed = 1;
    bool allowFortificationSnapTo = false;
    uint32_t snapToLayers = 0;
    engine::Vector3 snapToCheckSize{2, 2, 1};
    bool isSnapped = false;
    engine::Vector3 previewSnappedPosition{};
    engine::Vector3 raycastStart{};
    engine::RaycastHit hit;
    engine::Vector3 hitposition{};
    platform::EventInstance useInstance;
    engine::RoutineHandle placedown;
    engine::Vector3 armsOriginalPosition{};
    bool isSwitching = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void Deinitialize() override;
    void Fire() override;
    void OnRelease() override;
    void SwitchingOutMethod() override;
    void SwitchedIn() override;
    void Cancel() override;
    // The listener of the held object's hide event.
    void Place();
    void SetPreviewMaterial(PreviewAllowance allowance);
    void AudioCue();
    void AudioCancel();
    // How many times the preview was painted (tests read it).
    int paintCount() const { return paints_; }
    const char* typeName() const override { return "PlaceableFloorGadget"; }

private:
    static engine::Routine PlaceGadget(engine::Ref<PlaceableFloorGadget> self);
    void UpdatePreview();
    engine::Vector3 RaycastStartPoint() const;
    bool FloorRay(engine::RaycastHit& out) const;
    bool AreaBlocked() const;
    // The unbuilt door zone collider in the snap box, or none.
    engine::Collider* SnapTarget() const;
    void ListenHide(bool on);
    engine::Ref<GadgetEvents> hideSource_;
    int paints_ = 0;
};

}  // namespace quelmark::gadgets
