#pragma once
// The damageable parts of the player's controllables.
//
// HealthComponent is the operator's health. It turns the authority's records into what the
// player sees: healing and damage events for the HUD and the markers, the knocked-out state
// ("isKnockedOut", hook OnKnockoutStateChanged) with its knocked-out and revived events, the
// revive request a teammate sends, and on death the hand-off to the death camera and the
// tear-down of the body. Local decreases (the area hits every client replays) never change an
// operator's health: only the authority's records do.
//
// DroneHealthComponent is a drone's health (the base unchanged); ThrowableHealthComponent a
// thrown object's, which looks up the object's network component when enabled.

#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/services/hud_services.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/animator_sync.hpp"
#include "player/hitable.hpp"

namespace quelmark::player {

class PlayerEntity;

// Per-object events of the operator's health (no payload); authored data binds calls to them.
class OnKnockedOut : public EventManager<OnKnockedOut> {};
class OnRevived : public EventManager<OnRevived> {};
// The local player's health for the HUD (a bus event: the HUD listens globally).
class LocalHealthUpdate : public EventManager<LocalHealthUpdate, StatsPtr> {};

class HealthComponent : public Hitable, public IDisposableComponent {
public:
    static constexpr const char* kHealRpc = "AddHealthFromMahirGadget";
    static constexpr const char* kReviveRpc = "Revive";

    HealthComponent();

    // ---- fields (authored)
    // The operator on the same object; found at the first frame, and on spawn when missing.
    engine::Ref<PlayerEntity> entity;
    // The death camera's pool identity (authored by address in "deathCamID").
    IdentityPtr deathCamID;
    engine::AssetReference deathCamAsset;
    std::unique_ptr<LocalHealthUpdate> localHealthUpdate;
    // Plain members, so authored data binds calls to them (the operator template binds the
    // movement controller's knocked-out state).
    OnKnockedOut onKnockedOut;
    OnRevived onRevived;
    // The pain sound's event path.
    std::string painReference;
    std::unique_ptr<ScreenEffectsEvent> screenEffectsEvent;

    // ---- the synchronised knocked-out state
    bool isKnockedOut() const { return isKnockedOut_; }
    void SetIsKnockedOut(bool value) { isKnockedOut_ = value; }
    // Change hook of isKnockedOut: runs before the property takes the new value.
    void OnKnockoutStateChanged(bool oldValue, bool newValue);

    // ---- Hitable
    std::vector<std::string> GetTypesToAttach() override;
    // Both do nothing: only the authority's records change an operator's health.
    void AddHealth(float health) override;
    void DecreaseHealth(float baseDamage, TypeOfHit hitType) override;
    // Owner's client only: plus the amount, capped at the maximum, then healthAddedEvent.
    void AddHealth(const AddHealthEvent& e) override;
    // The base's networked decrease, then healthRemovedEvent on the owner while above 0.
    void DecreaseHealth(const DecreaseHealthEvent& e) override;
    // Health 0, the ragdoll's push point, then (outside the match's end) the death camera for
    // the local player and the view disabled. Raises no noHealthEvent.
    void HandleDeath(engine::Vector3 offenderPos) override;
    void OnHealthChanged(StatsPtr oldHealth, StatsPtr newHealth) override;

    // Remote call "AddHealthFromMahirGadget" (one float): the healing gadget's heal, on every
    // client that receives it. A non-finite amount is ignored with one warning.
    void AddHealthFromMahirGadget(float healthToAdd);
    // The pain sound once at the world origin (authored bindings call it).
    void PlayDamageSound();
    // The HUD's health: LocalHealthUpdate on the owner's client, the foreign-damage event
    // elsewhere. Without an argument: the current record.
    void UpdateHealthUI(const StatsPtr& newStats);
    void UpdateHealthUI();
    // Sends "Revive" to all through this operator's view (the reviving teammate's HUD calls it).
    void RevivePlayer();

    // ---- IDisposableComponent
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // The body tear-down when the view despawns the operator.
    void DisposeObject() override;

    // ---- life
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    const char* typeName() const override { return "HealthComponent"; }

private:
    PlayerEntity* FindEntity();
    // Adds isKnockedOut and the heal call to the object's view once.
    void BindHealthToView();

    bool isKnockedOut_ = false;
    bool healthBound_ = false;
};

// A drone's health: the damageable base unchanged (read by the drone's marker).
class DroneHealthComponent : public Hitable {
public:
    const char* typeName() const override { return "DroneHealthComponent"; }
};

// A thrown object's health: both decreases go to the base unchanged.
class ThrowableHealthComponent : public Hitable {
public:
    // The thrown object's view.
    engine::Ref<ThrowableNetwork> throwableNetwork;
    void OnEnable() override;
    const char* typeName() const override { return "ThrowableHealthComponent"; }
};

}  // namespace quelmark::player
