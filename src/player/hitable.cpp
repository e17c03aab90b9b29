/*
 * Keeps one health record per object and changes it along two paths. Local hits obey the damage
 * flags and raise their events on whichever client runs them; networked records skip the flags and
 * raise events only where the view is owned. Awake builds the record and binds it to the view, and
 * OnEnable then fills it to the maximum. Replicated changes reach clients that do not own the view
 * through OnHealthChanged.
 */
#include "player/hitable.hpp"

#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/sync_values.hpp"

namespace quelmark::player {

// A record exists before Awake, and SetHealthStat drops null, so the getters can dereference it
// unchecked.
Hitable::Hitable() : _healthStat(std::make_shared<Stats>()) {}

void Hitable::SetHealthStat(StatsPtr stat) {
    if (stat) _healthStat = std::move(stat);
}

void Hitable::Awake() {
    // Replaces the constructor's record, so a pointer taken before Awake no longer follows this
    // object's health.
    _healthStat = std::make_shared<Stats>(healthSettings);
    if (!hitEvent) hitEvent = std::make_unique<HitEvent>();
    if (!healthAddedEvent) healthAddedEvent = std::make_unique<HealthAddedEvent>();
    if (!healthRemovedEvent) healthRemovedEvent = std::make_unique<HealthRemovedEvent>();
    if (!noHealthEvent) noHealthEvent = std::make_unique<NoHealthEvent>();
    if (!onLocalObjectReceivedDamage) onLocalObjectReceivedDamage = std::make_unique<OnLocalObjectReceivedDamage>();
    if (!view) view = GetComponent<NetworkView>();
    BindToView();
}

void Hitable::BindToView() {
    NetworkView* v = view.get();
    if (!v || bound_) return;
    // bound_ is set only once an entry was found. A call without a view or entry can therefore be
    // repeated later, while a second attach is prevented.
    if (auto entry = SyncValueAttribute::For(v, *this, "healthStat")) {
        v->syncValueInfos.Attach(*v, {entry});
        bound_ = true;
    }
}

// Each enable refills the health, so the authored current amount does not survive the first one.
void Hitable::OnEnable() { SetHealth(GetMaxHealth()); }

void Hitable::SetHealth(float health) {
    _healthStat->SetCurrentAmount(health);
    if (_healthStat->currentAmount() > _healthStat->maxAmount) _healthStat->SetCurrentAmount(_healthStat->maxAmount);
}

// Unlike SetHealth, this does not compare with maxAmount; any limit is left to SetCurrentAmount.
void Hitable::AddHealth(float health) { _healthStat->SetCurrentAmount(_healthStat->currentAmount() + health); }

void Hitable::AddHealth(const AddHealthEvent& e) { _healthStat->SetCurrentAmount(_healthStat->currentAmount() + e.amount); }

void Hitable::DecreaseHealth(float baseDamage, TypeOfHit /*hitType*/) {
    // Listeners get the full damage, not the health actually lost: 25 damage on 10 health raises
    // noHealthEvent first, then hitEvent with 25. A further hit at 0 health skips this block and
    // is reported only if allowHitEvent is set.
    if (allowDamage && _healthStat->currentAmount() > 0) {
        _healthStat->SetCurrentAmount(_healthStat->currentAmount() - baseDamage);
        if (_healthStat->currentAmount() <= 0) noHealthEvent->Invoke();
        hitEvent->Invoke(baseDamage);
        return;
    }
    if (allowHitEvent) hitEvent->Invoke(baseDamage);
}

void Hitable::DecreaseHealth(const DecreaseHealthEvent& e) {
    _healthStat->SetCurrentAmount(_healthStat->currentAmount() - e.damage);
    if (!ViewIsMine()) return;
    // There is no test for health above 0 beforehand, so each further record that arrives at 0
    // raises noHealthEvent again on the owner.
    if (_healthStat->currentAmount() <= 0) noHealthEvent->Invoke();
    onLocalObjectReceivedDamage->Invoke(OwnerID(), _healthStat);
}

void Hitable::HandleDeath(engine::Vector3 /*offenderPos*/) { noHealthEvent->Invoke(); }

void Hitable::OnHealthChanged(StatsPtr /*oldHealth*/, StatsPtr newHealth) {
    // Without a view the object counts as foreign, with an empty owner ID. The event gets
    // newHealth because the held record still has the old values at this point.
    if (ViewIsMine() || !onForeignObjectReceivedDamage) return;
    onForeignObjectReceivedDamage->Invoke(OwnerID(), newHealth);
}

std::vector<std::string> Hitable::GetTypesToAttach() { return {"OfflineHitable"}; }

bool Hitable::ViewIsMine() const {
    NetworkView* v = view.get();
    return v && v->isMine();
}

std::string Hitable::OwnerID() const {
    NetworkView* v = view.get();
    return v ? v->playerID : std::string();
}

}  // namespace quelmark::player

QM_REFLECT(QmHitable) {
    using T = quelmark::player::Hitable;
    // The name "healthStat" is used twice: the field loads the authored settings, the sync value
    // exposes the live record. BindToView looks up the latter by this name, so the strings must
    // stay in step.
    quelmark::Replicated<T>(engine::reflect::Type<T>("Hitable")
                                .Base<engine::Component>()
                                .Field("healthStat", &T::healthSettings)
                                .Field("material", &T::material)
                                .Field("isBreakable", &T::isBreakable)
                                .Field("view", &T::view)
                                .Field("allowDamage", &T::allowDamage)
                                .Field("allowHitEvent", &T::allowHitEvent)
                                .Field("allowMeleeMultiplier", &T::allowMeleeMultiplier)
                                .Field("meleeMultiplier", &T::meleeMultiplier))
        .Hook("OnHealthChanged", &T::OnHealthChanged)
        .SyncValue("healthStat", &T::healthStat, &T::SetHealthStat, "OnHealthChanged");
}
