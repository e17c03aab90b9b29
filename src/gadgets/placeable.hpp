#pragma once
// Objects that operators deploy into the world. A placed object switches the physics layer of
// its parts to defaultLayer, checks its status-effect receiver in and starts its emitter, and
// raises onPlace; its removal (the remote call "Remove") puts the parts on layer 9, stops the
// emitter, raises onRemove and hands the object back to the pool. An explosion swaps the intact
// model for the debris burst (IIndestructibleHandling); the next enabling shows the model again.
// On the owner's client its gadget places it; the other clients place their copy when the
// networked object is set up there (ObjectInstantiated).

#include <memory>
#include <vector>

#include "core/services/disposable_component.hpp"
#include "core/services/detonation_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/pickups/pickups.hpp"
#include "gadgets/view_links.hpp"
#include "gadgets/status_effects.hpp"
#include "net/replication/network_view.hpp"
#include "net/wire/records.hpp"
#include "weapons/gadget_kinds.hpp"

namespace quelmark::gadgets {

// Raised when the object is placed / removed (the placeables' events).
class OnPlace : public EventManager<OnPlace> {};
class OnRemove : public EventManager<OnRemove> {};

enum class PreviewAllowance : int32_t { Valid = 0, Invalid = 1 };

// A thrown object sticking where it touched: its body (the authored one, else the object's
// own) stops moving and its up axis turns onto the normal.
void StickToSurface(engine::Component& self, engine::Rigidbody* authoredBody, engine::Vector3 normal);

// The debris version of an object that explosions may not break shard by shard: its pieces are
// thrown apart from the blast and hidden again after disableTimer seconds.
class IndestructibleExplosion : public engine::Component {
public:
    std::vector<engine::Ref<engine::Rigidbody>> rigidBodies;
    engine::Ref<engine::GameObject> disableObject;
    float explosionRange = 9999;
    float explosionUpwards = 1;
    float minExplosionForce = 10;
    float maxExplosionForce = 20;
    float disableTimer = 5;
    engine::Vector3 zeroCache{};
    engine::RoutineHandle timerCoroutine;

    // Every piece back at its local origin and active, pushed from the position with a strength
    // drawn in [minExplosionForce, maxExplosionForce]; the hide timer restarts.
    void Explode(engine::Vector3 position);
    // Fills rigidBodies with the bodies among the children (an authoring step).
    void CollectRigidBodies();
    const char* typeName() const override { return "IndestructibleExplosion"; }

private:
    engine::Routine HideLater();
};

class Placeable : public quelmark::Placeable,
                  public IDisposableComponent,
                  public IIndestructibleHandling,
                  public IGrabbable {
public:
    // The layer of a removed placeable's parts.
    static constexpr int kRemovedLayer = 9;

    engine::Ref<NetworkView> view;
    bool showPopupAlways = false;
    engine::Ref<ObjectStatusEffects> statusEffectOperator;
    engine::Ref<StatusEffectEmitter> statusEffectEmitter;
    engine::Ref<engine::GameObject> fbx;
    int defaultLayer = 0;
    engine::Ref<Grabbable> grabbable;
    OnPlace onPlace;
    OnRemove onRemove;
    bool exploded = false;
    std::vector<engine::Ref<engine::Transform>> layerChange;

    IndestructibleExplosion* indestructible() const { return indestructible_.get(); }
    void SetIndestructible(IndestructibleExplosion* value) { indestructible_ = engine::Ref<IndestructibleExplosion>(value); }

    void OnValidate() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { links_.Leave(); }

    virtual void Place();
    bool CanDisplayGrabPopup() override;
    virtual void LayerChangingObjects();
    // A remote call: removed on every client.
    void Remove() override;
    // A remote call that does nothing.
    virtual void GadgetEffect(const std::string& playerID);
    void IExplode(engine::Vector3 position) override;
    // A remote call: IExplode at the carried position.
    void IExplodeRPC(const Vector3Short& position) { IExplode(position.GetVector3()); }
    void ResetIndestructable();
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;

    std::shared_ptr<ItemObject> WepGadgetId() const override;
    void SetWepGadgetId(std::shared_ptr<ItemObject> item) override;
    IdentityPtr PlacingGadgetId() const override { return wepGadgetId_; }

    const char* typeName() const override { return "Placeable"; }

private:
    friend struct PlaceableFields;
    void SetPartsLayer(int layer);
    engine::Ref<IndestructibleExplosion> indestructible_;
    ViewLinks links_;
    // The catalogue entry of the gadget that placed it.
    IdentityPtr wepGadgetId_;
};

// The smoke grenade: on the owner's client, once it has rested for more than gracePeriod it
// asks every client to dispense its smoke ("DispenseSmoke"); the smoke lasts dispenseTime, then
// the effect is hidden and the grenade deactivated. Resting means a squared velocity below 1e-10:
// a sleeping physics body reports zero velocity, so a grenade that has settled counts as resting.
class SmokeGrenade : public engine::Component {
public:
    engine::Ref<NetworkView> view;
    engine::Ref<engine::Rigidbody> rb;
    float gracePeriod = 1;
    engine::Ref<engine::GameObject> smokeParticle;
    float dispenseTime = 10;
    engine::Vector3 zero{};
    bool dispensingSmoke = false;
    float velocityTime = 0;
    float smokeTime = 0;
    engine::RoutineHandle doSmokeRoutine;

    void OnValidate();
    void Awake() override;
    void OnDestroy() override { links_.Leave(); }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // A remote call any client may send.
    void DispenseSmoke();
    const char* typeName() const override { return "SmokeGrenade"; }

private:
    engine::Routine DoSmoke();
    ViewLinks links_;
};

// The amp grenade: a thrown placeable that sticks to the surfaces of collisionLayers and puts
// AMP on the local operator in reach and in sight, once a frame.
class AmpGrenadeGadget : public Placeable {
public:
    uint32_t collisionLayers = 0;
    uint32_t blockingLayers = 0;
    engine::Ref<engine::Rigidbody> rigidBody;
    float empDistance = 0;
    IdentityPtr metalImpact;
    GlobalFmodEvent staticDischargeAudio;
    platform::EventInstance dischargeEvent;
    engine::Vector3 cachedNormals{};

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Update() override;
    // The local player's operator, or none (no network manager or local player, spectating,
    // or the current controllable is no operator).
    virtual player::PlayerEntity* client() const;
    const char* typeName() const override { return "AmpGrenadeGadget"; }
};

}  // namespace quelmark::gadgets
