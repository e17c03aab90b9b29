// Damage, knock-out and death: the damageable object, the operator's health and flags.

#include <algorithm>

#include "backend/item_damage.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/component_server.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

namespace {

// Gives null both when the catalogue has no such id and when the item is not a weapon. The damage
// methods test for that null and then take no health.
std::shared_ptr<backend::WeaponObject> WeaponOf(const std::string& id) {
    return std::dynamic_pointer_cast<backend::WeaponObject>(ItemCatalogue().GetItemFromIDSync(id));
}

engine::Vector3 Vec(const std::shared_ptr<Vector3Short>& v) { return v ? v->GetVector3() : engine::Vector3{}; }

// The distance runs from the request's root position to its hit position. When both are missing
// they read as the same default vector, so the distance is 0 and the weapon is rated at
// point-blank range.
float ShooterDistance(const HitObjectRequest& request) {
    return engine::Vector3::Distance(Vec(request.rootPosition), Vec(request.position));
}

constexpr uint16_t Tag(GameServerResponseTags t) { return static_cast<uint16_t>(t); }

// The position of the record's object now: its view's, else the recorded one.
engine::Vector3 CurrentPositionOf(const NetworkedObjectPtr& record) {
    if (!record) return {};
    if (engine::Component* v = record->associatedView.get()) return v->transform().position();
    return record->position;
}

// Any level other than LOW or HIGH falls to the default of 130, so a tier value added later gets
// medium health until it has its own case.
float TierHealth(Tier::Level level) {
    switch (level) {
        case Tier::Level::LOW: return 100.0f;
        case Tier::Level::HIGH: return 160.0f;
        default: return 130.0f;
    }
}

}  // namespace

// ---------------------------------------------------------------- OfflineHitable

void OfflineHitable::Awake() {
    OfflineComponent::Awake();
    hitable = GetComponent<player::Hitable>();
}

// Sets the health twice on purpose: health_ is the server's working copy, and the table gets a
// separate Stats object. Later hits change health_ without touching the published one;
// ApplyHealthToView carries changes to the view. With no Hitable found, health_ keeps the value it
// had, so it must already be set by then.
void OfflineHitable::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineComponent::InitializeOfflineServerObject(record);
    // Awake may not have found the component yet, so the lookup is tried again before the authored
    // stats are needed.
    if (!hitable) hitable = GetComponent<player::Hitable>();
    if (player::Hitable* h = hitable.get()) {
        // An object starts its life at full health (the damageable part fills itself when enabled).
        const player::Stats& authored = h->GetHealthStats();
        health_ = std::make_shared<player::Stats>(authored.minAmount, authored.maxAmount, authored.maxAmount);
    }
    if (!networkedObject) return;
    // The view takes its copy of the record from the table when it is enabled.
    auto published = std::make_shared<player::Stats>(health_->minAmount, health_->maxAmount, health_->currentAmount());
    networkedObject->instantiationData->Add("healthStat", RecordPtr(std::move(published)));
}

float OfflineHitable::RetrieveMaxHealth() const { return health_->maxAmount; }

// An unknown weapon gives 0 damage instead of stopping the hit. The caller then leaves health as
// it was but still records the offender and refreshes the view.
float OfflineHitable::GetDamage(const HitObjectRequest& request) const {
    std::shared_ptr<backend::WeaponObject> weapon = WeaponOf(request.weaponID);
    if (!weapon) return 0.0f;
    return backend::DamageOnObject(weapon.get(), request.typeOfHit, ShooterDistance(request));
}

// Call this after each change to health_ that the view should show. It copies into applied_, one
// object reused for all updates, so the view is handed that copy and not the server's own health_.
// Without a view nothing happens.
void OfflineHitable::ApplyHealthToView() {
    NetworkView* v = view.get();
    if (!v) return;
    applied_->minAmount = health_->minAmount;
    applied_->maxAmount = health_->maxAmount;
    applied_->SetCurrentAmount(health_->currentAmount());
    v->OnSyncValueChange("healthStat", std::any(RecordPtr(applied_)));
}

// The live view wins over the recorded position, since the object may have moved after the record
// was written. With neither, the result is a default vector.
engine::Vector3 OfflineHitable::PositionOf(const OfflineComponent& component) {
    if (component.view) return component.view->transform().position();
    return component.networkedObject ? component.networkedObject->position : engine::Vector3{};
}

// Handles a weapon hit on an object that is not a player. Exactly 0 health counts as destroyed: 40
// health and a 40 damage hit leave 0, so the object goes. The offender fields are set only when
// the object survives.
void OfflineHitable::ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest& request) {
    if (gone()) return;
    health_->SetCurrentAmount(health_->currentAmount() - GetDamage(request));
    if (health_->currentAmount() <= 0) {
        // The intel call comes before Destroy because it needs networkedObject while the object
        // still stands.
        ServerIntelForDestroyed(server(), kDestroyedIntelText, offender, networkedObject);
        Destroy();
        return;
    }
    lastOffenderObject = offender;
    lastOffenderWeapon = request.weaponID;
    ApplyHealthToView();
}

// The blast version follows the same steps as a weapon hit, but the caller has already worked out
// the damage from the distance. The weapon id comes from ItemId, so a charge carried by a player
// is named by the charge and not by the carrier.
void OfflineHitable::ApplyDamage(OfflineDetonationComponent& offenderObject, float damage, engine::Vector3 /*hitPoint*/) {
    if (gone()) return;
    health_->SetCurrentAmount(health_->currentAmount() - damage);
    if (health_->currentAmount() <= 0) {
        ServerIntelForDestroyed(server(), kDestroyedIntelText, offenderObject.networkedObject, networkedObject);
        Destroy();
        return;
    }
    lastOffenderObject = offenderObject.networkedObject;
    lastOffenderWeapon = offenderObject.ItemId();
    ApplyHealthToView();
}

// Fills health to the maximum and tells the client how much was added, not the new total. With a
// maximum of 130 and 45 left, cur is 45, restored is 85 and health ends at 130. A negative current
// value counts as 0, so the whole maximum is restored.
void OfflineHitable::ResetHealth() {
    float max = health_->maxAmount;
    // The upper bound is raised to at least 0 because std::clamp needs a lower bound that is not
    // above the upper one; a negative maximum would otherwise break that.
    float cur = std::clamp(health_->currentAmount(), 0.0f, std::max(max, 0.0f));
    float restored = std::clamp(max - cur, 0.0f, std::max(max, 0.0f));
    health_->SetCurrentAmount(std::clamp(cur + restored, 0.0f, std::max(max, 0.0f)));
    auto added = std::make_shared<AddHealthEvent>();
    added->amount = restored;
    added->playerID = OwnerIdOf(networkedObject);
    added->gameobjectID = GuidOf(networkedObject);
    SendToClient(Tag(GameServerResponseTags::AddHealth), RecordPtr(std::move(added)));
}

// Common end of every death here. The server's handling runs first in both orders, while the
// object still exists; removeFirst then decides whether the object goes before or after the
// PlayerDied message. Weapon hits and bleed-out pass true, explosions pass false. The event must
// be complete on entry, since it is not filled in later.
void OfflineHitable::SendDeath(const NetworkedObjectPtr& offender, std::shared_ptr<PlayerDiedEvent> death, bool removeFirst) {
    NetworkedObjectPtr self = networkedObject;  // kept through the server's handling
    ServerPlayerDied(server(), offender, self);
    if (removeFirst) DestroySilent();
    SendToClient(Tag(GameServerResponseTags::PlayerDied), RecordPtr(std::move(death)));
    if (!removeFirst) DestroySilent();
}

// Kills without a new hit, as bleed-out does. With no offender the object counts as its own
// killer, and with no weapon its own objectID is named. The arguments are taken by value because
// they are overwritten here, and because callers pass members of this same object, which is torn
// down before the method returns.
void OfflineHitable::EmitDeathEvent(NetworkedObjectPtr offenderObj, std::string weaponID, bool headshot) {
    // A second death for the same object stops here, so a late timer cannot report it twice.
    if (gone() || !networkedObject) return;
    if (!offenderObj) offenderObj = networkedObject;
    if (weaponID.empty()) weaponID = networkedObject->objectID;
    auto death = std::make_shared<PlayerDiedEvent>(offenderObj->playerID, networkedObject->playerID, weaponID,
                                                   networkedObject->gameobjectID, offenderObj->gameobjectID,
                                                   offenderObj->position, headshot);
    SendDeath(offenderObj, std::move(death), true);
}

// ---------------------------------------------------------------- OfflinePlayerHitable

bool OfflinePlayerHitable::inSpawnProtection() const {
    // A missing record or key reads as unprotected.
    bool value = false;
    if (networkedObject) networkedObject->instantiationData->TryGetValue("inSpawnProtection", value);
    return value;
}

void OfflinePlayerHitable::SetInSpawnProtection(bool value) { UpdateSyncVar("inSpawnProtection", value); }

// The one place that changes the knock-out flag, so the synced variable and the field stay equal.
void OfflinePlayerHitable::SetIsKnockedOut(bool value) {
    UpdateSyncVar("isKnockedOut", value);
    isKnockedOut_ = value;
    // Clearing the state also stops the bleed-out timer; otherwise it would run on, and could end
    // the life of a player knocked out again before it expired.
    if (!value && knockedOutCoroutine.running()) StopRoutine(knockedOutCoroutine);
}

// The base call comes first: it adds "healthStat" with the authored values, and the tier's health
// then replaces that entry. A HIGH tier operator thus ends with 160 as both maximum and current
// health. If the selection or the operator can't be found, an error is logged and the authored
// health stays.
void OfflinePlayerHitable::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineHitable::InitializeOfflineServerObject(record);
    if (inSpawnProtection()) EnableSpawnProtection();
    std::shared_ptr<SelectionResult> pick;
    // One test covers a missing record, a missing key and a null selection, which matters because
    // pick is dereferenced right after.
    if (!networkedObject || !networkedObject->instantiationData->TryGetValue("selection", pick) || !pick) {
        engine::Debug::LogError("Operator didnt have selection, couldnt set health");
        return;
    }
    auto op = std::dynamic_pointer_cast<backend::OperatorObject>(ItemCatalogue().GetItemFromIDSync(pick->selectedOperator));
    if (!op) {
        engine::Debug::LogError("Operator " + pick->selectedOperator + " of the selection isn't in the catalogue, couldnt set health");
        return;
    }
    float value = TierHealth(op->tier.healthTier);
    health_->maxAmount = value;
    health_->SetCurrentAmount(value);
    // The spawn data the view reads its copy from carries the tier's health too.
    networkedObject->instantiationData->UpdateKeyValue(
        "healthStat", RecordPtr(std::make_shared<player::Stats>(health_->minAmount, value, value)));
    ApplyHealthToView();
}

// Starts the protection time afresh. A timer still running is stopped first, or it would switch
// off the new protection at the old moment. Without gamemode data the wait is 0 seconds.
void OfflinePlayerHitable::EnableSpawnProtection() {
    if (spawnProtectionRoutine.running()) StopRoutine(spawnProtectionRoutine);
    std::shared_ptr<IGamemodeData> data = ServerGamemodeData(server());
    spawnProtectionRoutine = StartRoutine(SpawnProtection(data ? data->GetSpawnProtectionTime() : 0.0f));
}

engine::Routine OfflinePlayerHitable::SpawnProtection(float seconds) {
    SetInSpawnProtection(true);
    co_await engine::WaitSeconds{seconds};
    SetInSpawnProtection(false);
}

// Handles "Revive", and only while the player is down. It leaves health_ as it is, so the player
// gets up with what remains of the knock-out health.
bool OfflinePlayerHitable::RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                                       const std::vector<std::shared_ptr<NetworkedValue>>& /*arguments*/) {
    if (methodName != "Revive" || !isKnockedOut_) return false;
    MatchPlayerPtr owner = Owner();
    // Only a known player other than the knocked-out one revives.
    if (!owner || !sender || sender->playerID == owner->playerID) return false;
    SetIsKnockedOut(false);
    // Uses up the one knock-out of this life: the next hit that empties health goes straight to
    // death in ApplyDamage.
    wasKnockedOutAlready = true;
    return true;
}

// Resolves a weapon hit in three ways: the player survives with less health, is knocked out, or
// dies. Protection, removal and a missing record are tested first, so those hits change nothing.
void OfflinePlayerHitable::ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest& request) {
    if (inSpawnProtection() || gone() || !networkedObject) return;
    // A request without a body part counts as a body hit, so it cannot be a head shot and can
    // still lead to a knock-out.
    const auto* bodyHit = dynamic_cast<const HitBodyPartRequest*>(&request);
    BodyPartTypes part = bodyHit ? bodyHit->bodyPart : BodyPartTypes::Body;
    lastBodyPartHit = part;
    MatchPlayerPtr offenderPlayer;
    if (offender && match)
        for (const MatchPlayerPtr& p : match->players)
            if (p && p->playerID == offender->playerID) offenderPlayer = p;

    std::shared_ptr<backend::WeaponObject> weapon = WeaponOf(request.weaponID);
    // Unlike the base class, an unknown weapon ends the hit here, before any health change or
    // message.
    if (!weapon) return;
    backend::PlayerHitDamage hit = backend::DamageOnPlayer(weapon.get(), request.typeOfHit, part, Vec(request.rootPosition),
                                                           Vec(request.position), health_->currentAmount());
    // In the tutorial a bot's hit takes a flat 1 health whatever the weapon, so 100 health lasts
    // through 99 such hits. A player counts as a bot if either of the two flags says so.
    if (match && match->gamemode == MatchGameModeType::Tutorial && offenderPlayer &&
        (offenderPlayer->isBot() || offenderPlayer->offlinePlayerData->isBot))
        hit.damage = 1.0f;
    health_->SetCurrentAmount(health_->currentAmount() - hit.damage);

    // The survivor's client gets the damage taken and the offender's present position, then the
    // view gets the new health.
    if (health_->currentAmount() > 0) {
        lastOffenderObject = offender;
        lastOffenderWeapon = request.weaponID;
        auto decrease = std::make_shared<DecreaseHealthEvent>(hit.damage, OwnerIdOf(offender), CurrentPositionOf(offender),
                                                              networkedObject->gameobjectID);
        SendToClient(Tag(GameServerResponseTags::DecreaseHealth), RecordPtr(std::move(decrease)));
        ApplyHealthToView();
        return;
    }
    std::shared_ptr<IGamemodeData> data = ServerGamemodeData(server());
    bool allowKnockOut = data && data->GetFromCustomData<bool>("AllowKnockedOut");
    // A knock-out needs all four: not down now, not revived before in this life, a gamemode that
    // allows it, and no head hit. With 20 health left, a 35 damage body hit can knock out, while
    // the same hit to the head kills. A hit that empties a player already down also kills.
    if (!isKnockedOut_ && !wasKnockedOutAlready && allowKnockOut && part != BodyPartTypes::Head) {
        // Health is set back above the emptied value before anything else, so the player can lie
        // down with health left instead of counting as dead.
        health_->SetCurrentAmount(kKnockedOutHealth);
        auto added = std::make_shared<AddHealthEvent>();
        added->amount = kKnockedOutHealth;
        added->playerID = networkedObject->playerID;
        added->gameobjectID = networkedObject->gameobjectID;
        SendToClient(Tag(GameServerResponseTags::AddHealth), RecordPtr(std::move(added)));
        ApplyHealthToView();
        HandleKnockOutOnHit();
        return;
    }
    // The victim is the object's owner as the server knows it, not the id the request names.
    auto death = std::make_shared<PlayerDiedEvent>(OwnerIdOf(offender), networkedObject->playerID, request.weaponID,
                                                   networkedObject->gameobjectID, GuidOf(offender),
                                                   Vec(request.rootPosition), hit.headShot);
    SendDeath(offender, std::move(death), true);
}

// Explosions have no knock-out branch: a blast that empties health kills outright, whatever the
// gamemode allows. The damage arrives ready-made from VerifiedObjectsInRange.
void OfflinePlayerHitable::ApplyDamage(OfflineDetonationComponent& offenderObject, float damage, engine::Vector3 /*hitPoint*/) {
    if (inSpawnProtection() || gone() || !networkedObject) return;
    health_->SetCurrentAmount(health_->currentAmount() - damage);
    const NetworkedObjectPtr& explosive = offenderObject.networkedObject;
    // The position is read once, so a surviving hit and a death both report where the charge was
    // when it went off.
    engine::Vector3 at = offenderObject.CurrentPosition();
    if (health_->currentAmount() > 0) {
        lastOffenderObject = explosive;
        lastOffenderWeapon = offenderObject.ItemId();
        auto decrease = std::make_shared<DecreaseHealthEvent>(damage, OwnerIdOf(explosive), at, networkedObject->gameobjectID);
        SendToClient(Tag(GameServerResponseTags::DecreaseHealth), RecordPtr(std::move(decrease)));
        ApplyHealthToView();
        return;
    }
    // The explosive is named as the offender object, so clients can tell which charge killed.
    auto death = std::make_shared<PlayerDiedEvent>(OwnerIdOf(explosive), networkedObject->playerID, offenderObject.ItemId(),
                                                   networkedObject->gameobjectID, GuidOf(explosive), at, false);
    SendDeath(explosive, std::move(death), false);
}

// Looks for someone who could still revive the owner. The owner, spectators and the other side are
// passed over, and a teammate without an operator object or health component does not count.
bool OfflinePlayerHitable::HasStandingTeammate(const MatchPlayer& owner) const {
    for (const MatchPlayerPtr& p : ServerPlayers(server())) {
        if (!p || p->playerID == owner.playerID || p->spectating || p->offlinePlayerData->isSpectating) continue;
        if (p->side != owner.side) continue;
        NetworkedObjectPtr body = match::OperatorObject(*p->offlinePlayerData);
        auto* health = body ? body->GetComponent<OfflinePlayerHitable>() : nullptr;
        if (health && !health->isKnockedOut()) return true;
    }
    return false;
}

// With no teammate left standing nobody could revive the player, so death follows at once instead
// of a bleed-out.
void OfflinePlayerHitable::HandleKnockOutOnHit() {
    if (isKnockedOut_) return;
    MatchPlayerPtr owner = Owner();
    if (!owner) return;
    if (!HasStandingTeammate(*owner)) {
        EmitDeathEvent(lastOffenderObject, lastOffenderWeapon, false);
        // Raised after the death, so listeners see it as done. The owner was fetched beforehand
        // and keeps its side available though the object is gone.
        validateKnockedOutPlayersEvent->Invoke(owner->side);
        return;
    }
    // The flag goes up before the timer starts, because BleedOut tests it when the wait ends.
    SetIsKnockedOut(true);
    knockedOutCoroutine = StartRoutine(BleedOut());
}

engine::Routine OfflinePlayerHitable::BleedOut() {
    co_await engine::WaitSeconds{kBleedOutSeconds};
    // The flag is tested again after the wait, since a revive may have happened in the meantime.
    if (isKnockedOut_) EmitDeathEvent(lastOffenderObject, lastOffenderWeapon, false);
}

// ---------------------------------------------------------------- OfflineOperator

bool OfflineOperator::inSpawnProtection() const {
    bool value = false;
    if (networkedObject) networkedObject->instantiationData->TryGetValue("inSpawnProtection", value);
    return value;
}

void OfflineOperator::SetInSpawnProtection(bool value) { UpdateSyncVar("inSpawnProtection", value); }

void OfflineOperator::SetHasObjective(bool value) {
    hasObjective_ = value;
    UpdateSyncVar("hasObjective", value);
}

// A claim raises its event before the flag is set, so listeners still see the old hasObjective_
// value. Passing false only clears the flag and raises no event.
void OfflineOperator::SetObjectiveState(bool value) {
    if (value) {
        // The player now controlling the view goes before the owner, as the two can differ.
        MatchPlayerPtr controlling = view ? view->currentPlayer() : nullptr;
        if (!controlling) controlling = Owner();
        onObjectiveClaimedByPlayerEvent->Invoke(controlling);
    }
    SetHasObjective(value);
}

// Takes over "hasObjective" and passes other names to the base class. It returns true even for a
// report it refuses, which marks the value as dealt with.
bool OfflineOperator::OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value) {
    if (name != "hasObjective") return OfflineComponent::OnSyncValue(sender, name, value);
    bool carried = true;
    if (!value.TryGetValue(carried)) {
        engine::Debug::LogError("The objective state reported for " + gameObject().GetName() + " is no boolean (" +
                                value.NameOfType + "); ignored");
        return true;
    }
    MatchPlayerPtr controlling = view ? view->currentPlayer() : nullptr;
    if (!controlling) controlling = Owner();
    // Only the carrier himself lets it go; a claim comes from the server alone.
    if (carried || !hasObjective_ || !sender || !controlling || sender->playerID != controlling->playerID) return true;
    // Here the flag is cleared before the event, the reverse of a claim, so listeners find the
    // objective already free.
    SetHasObjective(false);
    onObjectiveUnclaimedByPlayerEvent->Invoke(controlling);
    return true;
}

void OfflineOperator::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineComponent::InitializeOfflineServerObject(record);
    if (inSpawnProtection()) spawnProtectionCoroutine = StartRoutine(SpawnProtectionTimeout());
}

// The timer is stopped first so that it does not clear the flag a second time later.
void OfflineOperator::EndSpawnProtection() {
    if (spawnProtectionCoroutine.running()) StopRoutine(spawnProtectionCoroutine);
    SetInSpawnProtection(false);
}

// Waits a fixed span of real time, unlike OfflinePlayerHitable, whose timer takes its length from
// the gamemode data.
engine::Routine OfflineOperator::SpawnProtectionTimeout() {
    co_await engine::WaitSecondsRealtime{kSpawnProtectionRealSeconds};
    SetInSpawnProtection(false);
}

}  // namespace quelmark::offline_server
