#pragma once
// Gadgets thrown from the hand. Pressing the fire control pulls the pin (player sound 8) and
// starts aiming: every frame the predicted arc (stepSize + 1 steps of the fixed time step under
// the physics gravity, one line cast each, ending at the first hit) is drawn on the holder's
// gadget line. Letting go throws once the arms are ready (the global ReadyToThrow event; a
// release before it is remembered and carried out there): the object throwableID is spawned as
// a networked object at the throwing hand with the gadget's spawn table, given an impulse of
// the hand's forward x throwStrength (or DoThrow along the drawn arc at throwStrength x 0.3 for
// a body-less drone), one count is spent and the throw sound (player sound 4) plays. A failed
// spawn spends nothing. The charge (C4Gadget) previews where it would stick instead of drawing
// the arc and sends the surface normal ("normals"); the cooking grenade
// (ThrowableExplodeInHandGadget) sends the seconds left on its fuse ("remainingTime") and goes
// off in the hand when the "Detonation" bar runs out.

#include <memory>
#include <vector>

#include "core/services/audio_services.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "net/wire/records.hpp"

namespace quelmark::gadgets {

class ThrowableGadget : public GadgetOf<quelmark::ThrowableGadget> {
public:
    // Player sound codes sent to all with the throw.
    static constexpr int32_t kPinPullSound = 8;
    static constexpr int32_t kThrowSound = 4;

    IdentityPtr throwableID;
    engine::AssetReference throwableIDAsset;
    GlobalFmodEvent releaseReference;
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<engine::Rigidbody> rigidBody;
    bool saveGadget = false;
    float fixedGravity = 0;
    float throwStrength = 10;
    int stepSize = 5;
    uint32_t layerMask = 0;
    bool isReadyToThrow = false;
    bool isHolding = false;
    bool hasReleasedBeforeReadyState = false;
    float segmentStepModulo = 10;  // not read

    // What RenderPath hands the arc's last point to (none: nothing).
    using HitPointAction = void (ThrowableGadget::*)(engine::Vector3);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void Initialize() override;
    void Deinitialize() override;
    void Fire() override;
    void Reload() override;
    void Prepare() override {}
    void Unprepare() override;
    // The throw (the holder calls it when the fire control comes up).
    void OnRelease() override;
    // The arms reached the point where a throw may leave the hand.
    virtual void ReadyToThrowEvent();
    // The spawn table of a throw (empty here).
    virtual std::shared_ptr<NetworkHashtable> CreateCustomProperties();
    // Computes the arc; the action gets its last point; the line gets every point.
    virtual void RenderPath(HitPointAction hitPointAction);
    // Bound to the end of the throw animation: the next one is drawn, or the holder switches
    // away when none is left.
    void Reloaded();

    // Fills the arc of that many steps from the throwing hand; the count of points.
    int CalculateLineArray(int steps);
    const std::vector<engine::Vector3>& arcPoints() const { return points_; }
    const char* typeName() const override { return "ThrowableGadget"; }

protected:
    engine::Transform* ThrowingTransform() const;
    void HideLine();
    void SwitchAwayToNothing();
    void CancelAds();
    void ClearFlags();
    bool listening_ = false;
    void Listen(bool on);

private:
    std::vector<engine::Vector3> points_;
};

// A thrown charge: previews where the arc points on a 25-unit ray and sends the surface
// normal it found ("normals").
class C4Gadget : public ThrowableGadget {
public:
    static constexpr float kPreviewReach = 25;

    engine::Ref<engine::GameObject> placePreview;
    engine::Vector3 cachedLatestNormals{};
    engine::Quaternion startPreviewRotation = engine::Quaternion::identity();

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    void OnRelease() override;
    void ReadyToThrowEvent() override;
    std::shared_ptr<NetworkHashtable> CreateCustomProperties() override;
    // Computes the arc and hands its last point to the action; draws nothing.
    void RenderPath(HitPointAction hitPointAction) override;
    void OnHitObject(engine::Vector3 point);
    void ResetPreview();
    const char* typeName() const override { return "C4Gadget"; }
};

// A grenade that cooks in the hand from the ready point: the "Detonation" bar runs for timer
// seconds and the grenade goes off in the hand when it ends.
class ThrowableExplodeInHandGadget : public ThrowableGadget {
public:
    float timer = 3;
    float remainingTime = 0;
    engine::RoutineHandle cachedDetonationTimer;
    engine::Ref<DetonationComponent> detonationComponent;

    void Awake() override;
    void Initialize() override;
    void Deinitialize() override;
    void OnRelease() override;
    void ReadyToThrowEvent() override;
    std::shared_ptr<NetworkHashtable> CreateCustomProperties() override;
    // The bar ran out with the grenade in hand: evaluated at the holder's position on this
    // client with the reach of the gadget's catalogue damage curve; nothing is spent.
    void Detonate();
    const char* typeName() const override { return "ThrowableExplodeInHandGadget"; }

private:
    engine::Routine Countdown();
    void StopCountdown();
};

// The drone thrown from the hand: with an empty clip the holder switches away at once.
class DroneUtility : public ThrowableGadget, public IDroneUtility {
public:
    void OnEnable() override;
    const char* typeName() const override { return "DroneUtility"; }
};

class RhinoGadget : public ThrowableGadget {
public:
    const char* typeName() const override { return "RhinoGadget"; }
};

class AmpGadget : public C4Gadget {
public:
    const char* typeName() const override { return "AmpGadget"; }
};

// Throws the sticky scanner; its reload plays "Inspect".
class DevilGadget : public C4Gadget {
public:
    void Reload() override;
    const char* typeName() const override { return "DevilGadget"; }
};

// The placed part of a thrown charge.
class C4Placeable : public Placeable {
public:
    const char* typeName() const override { return "C4Placeable"; }
};

// Moves its line's first point toward the second by at most lerpSpeed x frame time a frame.
class MoveLineRendererPoint : public engine::Component {
public:
    engine::Ref<engine::LineRenderer> lineRenderer;
    float lerpSpeed = 10;
    void Update() override;
    const char* typeName() const override { return "MoveLineRendererPoint"; }
};

// Declares the throwables to the type registry.
void RegisterThrowableTypes();

}  // namespace quelmark::gadgets
