#pragma once
// The damageable base: health as a synchronised Stats record ("healthStat", hook
// OnHealthChanged), impact material and damage flags, local decreases (area hits replayed on
// every client) and networked ones (the authority's DecreaseHealth and AddHealth records),
// and the per-object hit and health events.

#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/networked_objects.hpp"
#include "player/stats.hpp"

namespace quelmark::player {

class HitEvent : public EventManager<HitEvent, float> {};
class HealthAddedEvent : public EventManager<HealthAddedEvent> {};
class NoHealthEvent : public EventManager<NoHealthEvent> {};
class OnForeignObjectReceivedDamage : public EventManager<OnForeignObjectReceivedDamage, std::string, StatsPtr> {};
class OnLocalObjectReceivedDamage : public EventManager<OnLocalObjectReceivedDamage, std::string, StatsPtr> {};

class Hitable : public engine::Component, public IHitable, public IAttachOfflineComponent {
public:
    // Authored range and current amount of the health.
    StatsSettings healthSettings;
    ImpactMaterial material = ImpactMaterial::CONCRETE;
    bool isBreakable = false;
    engine::Ref<NetworkView> view;
    bool allowDamage = true;
    bool allowHitEvent = false;
    // Kept with the component; nothing on the client reads them.
    bool allowMeleeMultiplier = false;
    float meleeMultiplier = 1;

    std::unique_ptr<HitEvent> hitEvent = std::make_unique<HitEvent>();
    std::unique_ptr<HealthAddedEvent> healthAddedEvent = std::make_unique<HealthAddedEvent>();
    std::unique_ptr<HealthRemovedEvent> healthRemovedEvent = std::make_unique<HealthRemovedEvent>();
    std::unique_ptr<NoHealthEvent> noHealthEvent = std::make_unique<NoHealthEvent>();
    std::unique_ptr<OnForeignObjectReceivedDamage> onForeignObjectReceivedDamage =
        std::make_unique<OnForeignObjectReceivedDamage>();
    std::unique_ptr<OnLocalObjectReceivedDamage> onLocalObjectReceivedDamage =
        std::make_unique<OnLocalObjectReceivedDamage>();

    Hitable();

    // The synchronised health record (updated in place by the network).
    StatsPtr healthStat() const { return _healthStat; }
    void SetHealthStat(StatsPtr stat);
    const Stats& GetHealthStats() const { return *_healthStat; }
    float GetHealth() const { return _healthStat->currentAmount(); }
    float GetMaxHealth() const { return _healthStat->maxAmount; }
    ImpactMaterial impactMaterial() const { return material; }

    // Writes the current amount (clamped), then lowers it to the maximum.
    void SetHealth(float health);
    virtual void AddHealth(float health);
    void AddHealth(const AddHealthEvent& e) override;
    // Local decrease: only while damage is allowed and health is above 0.
    void DecreaseHealth(float baseDamage, TypeOfHit hitType) override;
    // Networked decrease: always applied; the owner's events only on the owner's copy.
    void DecreaseHealth(const DecreaseHealthEvent& e) override;
    virtual void HandleDeath(engine::Vector3 offenderPos);
    // Change hook of healthStat: runs before the held record takes the arriving one.
    virtual void OnHealthChanged(StatsPtr oldHealth, StatsPtr newHealth);

    std::vector<std::string> GetTypesToAttach() override;

    void Awake() override;
    void OnEnable() override;
    const char* typeName() const override { return "Hitable"; }

protected:
    bool ViewIsMine() const;
    std::string OwnerID() const;
    // Adds healthStat to the object's view once.
    void BindToView();

    StatsPtr _healthStat;

private:
    bool bound_ = false;
};

}  // namespace quelmark::player
