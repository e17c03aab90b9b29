// The round-based server's rules about single objects: who carries the round's objective item
// and where it goes when dropped, how the objective and the defenders' spawn areas become
// detected, which hits may do damage, and the intel earned for destroying an object.
#include <string>

#include "backend/item_database_manager.hpp"
#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/offline_classic.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

namespace {

using RS = GameServerResponseTags;

constexpr const char* kCameraID = "cctv";
constexpr const char* kRhinoDroneID = "rhinoDrone";

// Both drone kinds get the same treatment in the damage and intel rules. An id that is not listed
// here falls through to the rules for ordinary objects.
bool IsDrone(const std::string& id) { return id == OfflineGamemodeBase::droneID || id == kRhinoDroneID; }

// The catalogue name of an item, or the id itself when the catalogue does not know it.
std::string ItemName(const std::string& id) {
    // An item the catalogue knows but holds without a name also falls back to its id, so a notice
    // built from a non-empty id is never blank.
    if (std::shared_ptr<ItemObject> item = backend::ItemDatabaseManager::GetItemFromIDSync(id))
        if (!item->itemName().empty()) return item->itemName();
    return id;
}

// Where the object stands now: its view's place while it has one, else where it was spawned.
engine::Vector3 CurrentPosition(const NetworkedObject& object) {
    if (engine::Component* view = object.associatedView.get()) return view->transform().position();
    return object.position;
}

// False for an object without the objective component, so a search may run this over objects of
// every kind.
bool IsMainObjective(const NetworkedObject& object) {
    auto* placeable = object.GetComponent<OfflineObjectivePlaceable>();
    return placeable && placeable->isMainObjective;
}

// Writes the player's carrier mark and synchronises his properties; false when the loopback went.
bool MarkCarrier(OfflineGamemodeBase& server, MatchPlayer& player, bool value) {
    // The value is written even with no loopback; only the synchronising is left out then. The
    // connection is tested last, so one lost while synchronising is reported too and the caller
    // stops before it sends or spawns more.
    player.customProperties->UpdateKeyValue("hasObjectiveUtility", value);
    if (OfflineUnityClient* loopback = server.client.get()) match::SynchronizeCustomProperties(player, *loopback);
    return server.connected();
}

}  // namespace

// ---------------------------------------------------------------- the objective item

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnObjectiveClaimedByPlayer(const MatchPlayerPtr& player) {
    if (player && MarkCarrier(*this, *player, true))
        this->SendNotification(ItemName(objectivePlaceableId()) + " was picked up");
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnObjectiveUnclaimedByPlayer(const MatchPlayerPtr& player) {
    // The carrier mark is cleared before the item is put into the world, so he is not still marked
    // as carrying it when it appears.
    if (player && MarkCarrier(*this, *player, false)) DropObjectiveUtility(player);
}

// True means the item was put at the player's place, even if the connection went right after.
// False means this method placed nothing itself; for a player without a body the fallback may
// still have placed the item at the defenders' area.
template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::DropObjectiveUtility(const MatchPlayerPtr& player) {
    const std::string id = objectivePlaceableId();
    if (id.empty() || !player) return false;
    NetworkedObjectPtr body = match::OperatorObject(*player->offlinePlayerData);
    // Without a body there is no position to drop at, so the fallback takes the mark off the
    // players and uses the defenders' chosen area instead.
    if (!body) {
        OnForceDroppingObjectiveUtilityFailed();
        return false;
    }
    auto dropped = std::make_shared<NetworkedObject>(id, CurrentPosition(*body), engine::Vector3{},
                                                     engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    {
        typename OfflineGamemodeBase::ServerDraws draws(*this);
        this->InstantiateServerObject(dropped, true);
    }
    // The item exists from here on, so each exit below returns true whether or not the clients
    // could still be told.
    if (!this->connected()) return true;
    player->customProperties->RemoveKey(hasObjectiveUtilityKey);
    if (OfflineUnityClient* loopback = this->client.get()) match::SynchronizeCustomProperties(*player, *loopback);
    if (!this->connected() || !this->Send(RS::DefuserHasBeenDropped)) return true;
    this->SendNotification(ItemName(id) + " has been dropped");
    return true;
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnForceDroppingObjectiveUtilityFailed() {
    // Works on a copy of the list, so the loop stays valid if the synchronising inside it leads to
    // a change of the live one.
    const std::vector<MatchPlayerPtr> players = this->players();
    for (const MatchPlayerPtr& player : players) {
        SetObjectiveUtilityOnPlayer(player, false);
        if (!this->connected()) return;
    }
    const std::string id = objectivePlaceableId();
    std::shared_ptr<match::ClassicSpawnPointDefender> area;
    // The marks are already cleared at this point. With no item id or no chosen defender area, the
    // method ends without placing an item.
    if (id.empty() || !TryGetChosenSpawnPoint(area)) return;
    auto item = std::make_shared<NetworkedObject>(id, area->position.GetVector3(), area->rotation.GetVector3(),
                                                  engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    this->InstantiateServerObject(item, true);
}

// Acts only on a living, non-spectating player who has a body; for others the mark stays as it
// was. The carrier mark goes first, and the operator component follows only while the connection
// holds.
template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetObjectiveUtilityOnPlayer(const MatchPlayerPtr& player, bool value) {
    if (!player) return;
    const OfflinePlayerData& data = *player->offlinePlayerData;
    if (data.isSpectating || data.isDead) return;
    NetworkedObjectPtr body = match::OperatorObject(data);
    if (!body) return;
    if (!MarkCarrier(*this, *player, value)) return;
    if (auto* op = body->GetComponent<OfflineOperator>()) op->SetObjectiveState(value);
}

// ---------------------------------------------------------------- detection

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetIsMainObjectiveDetected(bool value) {
    // The flag is kept twice: the member answers IsObjectiveDetected, the settings entry belongs
    // to the match properties. Both are written before UpdateMatchSettings so that it works with
    // the new value. Missing settings do not stop the member from changing.
    isMainObjectiveDetected_ = value;
    if (std::shared_ptr<GamemodeSettings> settings = this->GetGamemodeSettings())
        settings->matchCustomProperties.UpdateKeyValue(kMainObjectiveDetectedKey, value);
    UpdateMatchSettings();
    // Runs for true only: setting the flag back to false leaves the markers of the defenders'
    // areas detected.
    if (value && this->connected()) OnObjectiveDetected();
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::OnObjectiveDetected() {
    match::IClassicGamemodeData* data = classicData();
    if (!data) return;
    // Marks each defender area that has an object with a marker, not just the one chosen for this
    // round.
    for (const auto& area : data->GetDefenderSpawns()) {
        if (!area || !area->spawnPointReference) continue;
        if (auto* marker = area->spawnPointReference->GetComponent<OfflineMarkerComponent>())
            marker->SetHasBeenDetected(true);
    }
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::ToggleObjectiveDetected(const NetworkedObjectPtr& placeable, bool value) {
    if (!placeable) return;
    auto* objective = placeable->GetComponent<OfflineObjectivePlaceable>();
    if (!objective) return;
    // The mode-wide flag follows main objectives only, while the state per object below is
    // recorded for every objective.
    if (objective->isMainObjective) SetIsMainObjectiveDetected(value);
    objectiveDetectedStates[placeable] = value;
}

template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::IsObjectiveDetected(const NetworkedObjectPtr& placeable) {
    if (!placeable) return false;
    auto it = objectiveDetectedStates.find(placeable);
    // A recorded state wins over the mode-wide flag. A main objective recorded as false stays
    // undetected here even while isMainObjectiveDetected_ is true; the flag decides only for
    // objects without an entry.
    if (it != objectiveDetectedStates.end()) return it->second;
    return isMainObjectiveDetected_ && IsMainObjective(*placeable);
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::SetObjectiveDetected(OfflineClassicSpawnPoint& spawn,
                                                                    const MatchPlayerPtr& player) {
    std::shared_ptr<match::ClassicSpawnPointDefender> chosen;
    // The order matters: chosen may be read only after TryGetChosenSpawnPoint has returned true.
    if (!spawn.networkedObject || !TryGetChosenSpawnPoint(chosen) || !chosen->spawnPointReference) return;
    // The area must be one of the mode data's, and the one the defenders play in this round.
    const Guid& guid = spawn.networkedObject->gameobjectID;
    if (chosen->spawnPointReference->gameobjectID != guid) return;
    NetworkedObjectPtr objective = this->FindObject([](const NetworkedObject& o) { return IsMainObjective(o); });
    auto* marker = objective ? objective->GetComponent<OfflineMarkerComponent>() : nullptr;
    if (!marker) return;
    // Detected takes the score as a variable; its value is not used afterwards, so this path adds
    // no intel itself.
    int32_t score = 0;
    marker->Detected(player, score, false);
}

// ---------------------------------------------------------------- damage and intel

template <class TSettings, class TData>
bool OfflineClassicGamemode<TSettings, TData>::AllowApplyingDamage(const NetworkedObjectPtr& victim,
                                                                   const NetworkedObjectPtr& offender) {
    if (!victim) return false;
    // Tested before friendly fire, so player hitables take no damage in the preparation phase even
    // when friendly fire is on.
    if (this->matchState() == MatchState::PreparationPhase && victim->GetComponent<OfflinePlayerHitable>()) return false;
    if (this->match && this->match->isFriendlyFire()) return true;
    MatchPlayerPtr victimOwner = this->GetPlayer(*victim);
    MatchPlayerPtr offenderOwner = offender ? this->GetPlayer(*offender) : nullptr;
    const bool serverObject = this->match && victim->isServerManaged(*this->match);
    // Reached when sides cannot simply be compared: the server manages the victim, or one of the
    // two has no owner. A camera then refuses damage from defenders only and a drone from
    // attackers only. A hit without an owner counts against both, and other objects take any hit.
    if (serverObject || !victimOwner || !offenderOwner) {
        if (victim->objectID == kCameraID) return !offenderOwner || offenderOwner->side != PlayerSide::Defender;
        if (IsDrone(victim->objectID)) return !(offenderOwner && offenderOwner->side == PlayerSide::Attacker);
        return true;
    }
    // With friendly fire off, a player's hit on his own object is refused as well, since both
    // owners are then on the same side.
    return victimOwner->side != offenderOwner->side;
}

template <class TSettings, class TData>
void OfflineClassicGamemode<TSettings, TData>::AddIntelGatherScore(const std::string& infoText,
                                                                   const NetworkedObjectPtr& offender,
                                                                   const NetworkedObjectPtr& victim) {
    if (!offender || !victim) return;
    std::shared_ptr<ItemObject> item = victim->itemObjectRef();
    int32_t amount = item ? item->scoreForDestroying : 0;
    // An object without a catalogue item, or one worth zero or less, brings neither gain nor loss.
    if (amount <= 0) return;
    MatchPlayerPtr offenderOwner = this->GetPlayer(*offender);
    if (!offenderOwner) return;
    // Destroying one's own object through another object earns nothing. The case where offender
    // and victim are the same object is let through.
    if (offender != victim && victim->playerID == offenderOwner->playerID) return;
    MatchPlayerPtr victimOwner = this->GetPlayer(*victim);
    const bool serverObject = this->match && victim->isServerManaged(*this->match);
    // For an ordinary object worth 50, an opponent's brings 50 and a teammate's costs 50.
    // Server-managed objects are left out of this test.
    if (!serverObject && victimOwner && victimOwner->side == offenderOwner->side) amount = -amount;
    if (victim->objectID == kCameraID && offenderOwner->side == PlayerSide::Defender) amount = -amount;
    if (IsDrone(victim->objectID) && offenderOwner->side == PlayerSide::Attacker) amount = -amount;
    OfflineUnityClient* loopback = this->client.get();
    match::AddIntel(*offenderOwner, loopback, infoText, amount);
    if (loopback && this->connected()) match::SynchronizeCustomProperties(*offenderOwner, *loopback);
}

// The members are defined in this source file, so other files can link only against the pairs
// instantiated here. A mode with another settings and data pair needs its own line.
template class OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData>;
template class OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData>;
template class OfflineClassicGamemode<IntelGatherGamemodeSettings, match::IntelGatherGamemodeData>;

}  // namespace quelmark::offline_server
