/*
 * Turns the local client's gameplay actions into messages sent through localMatchClient_. Most
 * methods take the same path: UsualGuard logs and stops the call when lobby or match is missing,
 * some then test the local player's side, and a request tag goes out with or without a payload.
 * Actions tied to a view travel under that view's player id hash, and requests of the local player
 * pass 0.
 */
#include "net/replication/gameplay_requests.hpp"

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/session/stormvale_network.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

namespace {

using RQ = GameServerClientRequestTags;

// The usual guard: connected to the lobby, then in a match.
bool UsualGuard(const StormvaleNetwork& net) {
    // The lobby is tested first, so with neither lobby nor match only the not-connected text is
    // logged.
    if (!net.isInLobby()) {
        engine::Debug::LogError(kNotConnectedText);
        return false;
    }
    if (!net.isInMatch()) {
        engine::Debug::LogError(kNotInMatchText);
        return false;
    }
    return true;
}

// A null view gives 0, the same value the local player's requests pass, so callers need no test of
// their own.
int32_t OwnerOf(const NetworkView* view) { return view ? view->currentPlayerIDHash() : 0; }

}  // namespace

QM_WIRE_FIELDS(PingRequest)

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kGameplayRequestRecords[] = {
    DescribeRecord<PingRequest>("PingRequest", "Quelmark.Net.PingRequest"),
};

void RegisterGameplayRequestClasses() {
    // The static local limits the derivation to the first call; C++ makes concurrent first callers
    // wait until it is done.
    static const bool once = [] {
        DeriveRecords(kGameplayRequestRecords);
        return true;
    }();
    (void)once;
}

void StormvaleNetwork::SelectionComplete(const SelectionResult& result) {
    // Tests the same two conditions as UsualGuard but returns without logging. Below, the local
    // player and the message each get a separately allocated copy of the result.
    if (!isInLobby() || !isInMatch()) return;
    if (MatchPlayerPtr local = localMatchPlayer()) local->SelectedLoadout(std::make_shared<SelectionResult>(result));
    localMatchClient_->SendMessage(RQ::SelectedLoadout, RecordPtr(std::make_shared<SelectionResult>(result)), true, 0);
}

void StormvaleNetwork::ClaimOperator(const std::string& operatorID) {
    // Only the match client is required here; without it the claim is dropped and nothing is
    // logged.
    if (!localMatchClient_) return;
    localMatchClient_->SendMessage(RQ::SelectOperator, std::make_shared<NetworkedValue>(operatorID), true, 0);
}

void StormvaleNetwork::ReadyForMatch() {
    // The guard and the send use the shared instance, and hasInstance() is asked first so that
    // instance() is not called when there is none.
    StormvaleNetwork* self = hasInstance() ? instance() : nullptr;
    if (!self) {
        engine::Debug::LogError(kNotConnectedText);
        return;
    }
    if (!UsualGuard(*self)) return;
    if (MatchPlayerPtr local = localMatchPlayer()) local->IsReadyForMatch(true);
    self->localMatchClient_->SendMessage(RQ::ToggleBeingReadyForTheMatch, true, 0);
}

void StormvaleNetwork::LoadedIntoScene() {
    if (!UsualGuard(*this)) return;
    // Set only once the guard has passed, so a refused call leaves the flag as it was.
    loadedIntoMatchScene = true;
    localMatchClient_->SendMessage(RQ::LoadedIntoScene, true, 0);
}

std::shared_ptr<HitObjectRequest> StormvaleNetwork::CreateHitObject(engine::Vector3 startPosition, engine::Vector3 position,
                                                                    engine::Vector3 normal, const std::string& weaponId,
                                                                    TypeOfHit typeOfHit, engine::Collider* hitCollider) {
    // The collider's own request is preferred because it carries the owner id and Guid. A null
    // collider, an object without INetworkedCollider, a collider without a view and a null request
    // all fall through to the scenery request, so callers do not get null.
    if (hitCollider) {
        auto* networked = hitCollider->gameObject().GetComponent<INetworkedCollider>();
        if (networked && networked->associatedView())
            if (auto request = networked->CreateHitRequest(startPosition, position, normal, weaponId, typeOfHit))
                return request;
    }
    // A hit on scenery: no owner and the empty Guid.
    return std::make_shared<HitObjectRequest>(startPosition, position, normal, weaponId, typeOfHit);
}

void StormvaleNetwork::HitObjects(NetworkView* viewRef, const std::vector<std::shared_ptr<HitObjectRequest>>& hitObjects) {
    if (!UsualGuard(*this)) return;
    // An empty list sends nothing; otherwise all hits of the call go out in one message.
    if (hitObjects.empty()) return;
    std::vector<RecordPtr> list = TakeRecordList();
    // Copies the pointers and not the records, so the payload shares its requests with the
    // caller's vector.
    list.assign(hitObjects.begin(), hitObjects.end());
    localMatchClient_->SendPayload(static_cast<uint16_t>(RQ::HitObject),
                                   OutgoingPayload(std::in_place_type<std::vector<RecordPtr>>, std::move(list)), false, true,
                                   OwnerOf(viewRef));
}

void StormvaleNetwork::Scan(const std::vector<Guid>& objectsSpotted, int32_t playerID) {
    if (!UsualGuard(*this)) return;
    // Unlike HitObjects, an empty list is still sent as a result.
    auto result = std::make_shared<ScanObjectsResult>(objectsSpotted);
    localMatchClient_->SendMessage(RQ::DetectedObjects, RecordPtr(result), true, playerID);
}

void StormvaleNetwork::DefuserDeployed(engine::Vector3 position, NetworkView* view) {
    if (!UsualGuard(*this)) return;
    std::shared_ptr<ItemObject> defuser = ItemCatalogue().GetItemFromIDSync(kDefuserItemId);
    if (!defuser) engine::Debug::LogError(std::string("The catalogue has no item ") + kDefuserItemId);
    // Spawned for the planting view's player: a bot's plant is the bot's spawn, which the
    // server accepts from its carrier only.
    else InstantiateObject(defuser, position, engine::Quaternion::identity(), nullptr, OwnerOf(view));
    // Follows the InstantiateObject call and uses the same player id, so spawn and plant are
    // attributed to one player.
    localMatchClient_->SendMessage(RQ::DefuserPlanted, true, OwnerOf(view));
}

void StormvaleNetwork::DefusedDefuser(NetworkView* view) {
    if (!UsualGuard(*this)) return;
    localMatchClient_->SendMessage(RQ::DefuserDefused, true, OwnerOf(view));
}

void StormvaleNetwork::PickupDefuser() {
    if (!UsualGuard(*this)) return;
    MatchPlayerPtr local = localMatchPlayer();
    // A missing player, an undecided side and a defender all end here without a log entry.
    if (!local || local->side == PlayerSide::None || local->side == PlayerSide::Defender) return;
    localMatchClient_->SendMessage(RQ::PickupDefuser, true, 0);
}

void StormvaleNetwork::DefenderMapStatusUpdate(bool isOutsideMap, int32_t playerID) {
    if (!UsualGuard(*this)) return;
    MatchPlayerPtr local = localMatchPlayer();
    // The side tested is the local player's, even when playerID names someone else, such as a bot.
    if (!local || local->side != PlayerSide::Defender) return;
    localMatchClient_->SendMessage(RQ::DefenderMapStatusUpdate, std::make_shared<NetworkedValue>(isOutsideMap), true,
                                   playerID);
}

void StormvaleNetwork::Ping(engine::Vector3 pingPos, engine::Vector3 normal, int32_t physicsLayer, PingType type) {
    if (!UsualGuard(*this)) return;
    localMatchClient_->SendMessage(RQ::PingPosition,
                                   RecordPtr(std::make_shared<PingRequest>(type, pingPos, normal, physicsLayer)), true, 0);
}

void StormvaleNetwork::Suicide() {
    if (!UsualGuard(*this)) return;
    localMatchClient_->SendMessage(RQ::Suicide, true, 0);
}

void StormvaleNetwork::RequestRespawn() {
    // Only the match is tested, so a missing lobby connection is not reported here.
    if (!isInMatch()) {
        engine::Debug::LogError(kNotInMatchText);
        return;
    }
    localMatchClient_->SendMessage(RQ::RequestRespawn, true, 0);
}

}  // namespace quelmark

// Reads the same table as RegisterGameplayRequestClasses, so a record added there reaches both.
QM_REFLECT(QmGameplayRequestsNames) { quelmark::ReflectRecords(quelmark::kGameplayRequestRecords); }
