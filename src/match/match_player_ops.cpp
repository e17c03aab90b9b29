/*
 * Answers questions about the current match from two sources: the object records attached to a
 * player, each resolved to its view, and the views registered with the network manager. Lookups
 * give null, false or an empty list when nothing fits. The functions that act either hand messages
 * straight to the in-process client or switch bot controllers off.
 */
#include "match/match_player_ops.hpp"

#include "net/protocol/game_server_tags.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/object_directory.hpp"

namespace quelmark::match {

namespace {
// The network manager when there is one; never makes one.
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
}  // namespace

MatchPtr CurrentMatch() {
    StormvaleNetwork* net = Network();
    return net ? net->currentMatch() : nullptr;
}

bool IsMasterClient(const MatchPlayer& player) {
    // Without a current match the answer is false for every player.
    MatchPtr match = CurrentMatch();
    return match && match->masterClientID == player.playerID;
}

MatchPlayerPtr GetPlayer(const std::string& playerID) {
    MatchPtr match = CurrentMatch();
    if (!match) return nullptr;
    for (const MatchPlayerPtr& p : match->players)
        if (p && p->playerID == playerID) return p;
    return nullptr;
}

void SynchronizeCustomProperties(const MatchPlayer& player, OfflineUnityClient& client) {
    OfflineMessageReceivedEventsArgs message(
        static_cast<uint16_t>(GameServerResponseTags::PlayerCustomPropertiesChanged),
        RecordPtr(std::make_shared<UpdateCustomProperties>(player.playerID, player.customProperties)));
    client.InvokeMessageReceived(message);
}

std::string IntelFeedText(const std::string& infoText, int32_t score) {
    // A score of 25 with the text "Assist" gives "Assist_|_+25", and 0 gives "+0". For -5 no sign
    // is added, since to_string already writes the minus.
    return infoText + "_|_" + (score >= 0 ? "+" : "") + std::to_string(score);
}

void AddIntel(MatchPlayer& player, OfflineUnityClient* client, const std::string& infoText, int32_t score) {
    // The score is changed before the early return, so bots and calls without a client still get
    // it; only the feed message is left out.
    player.SetIntelScore(player.intelScore() + score);
    if (player.isBot() || !client) return;
    OfflineMessageReceivedEventsArgs message(static_cast<uint16_t>(GameServerResponseTags::ShowScoreFeed),
                                             std::any(IntelFeedText(infoText, score)));
    client->InvokeMessageReceived(message);
}

NetworkedObjectPtr OperatorObject(const OfflinePlayerData& data) {
    // A drone's view is an operator-type view too: the operator's own body comes first.
    NetworkedObjectPtr first;
    for (const NetworkedObjectPtr& o : data.attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!v || v->objectType != StreamObjectType::Operator) continue;
        // With a drone attached before the body, the drone is remembered in first, the loop goes
        // on, and the body is returned. The drone comes back only when no body is found.
        if (v->GetComponent<IPlayerEntity>()) return o;
        if (!first) first = o;
    }
    return first;
}

// The controller passed in is the one to spare and is not activated here. Passing null switches
// off every used controller on the active bot views; views that are not bots are left alone.
void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer& player, const INetworkedController* networkedController) {
    for (const NetworkedObjectPtr& o : player.attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!detail::ViewIsActive(v) || !detail::IsBotView(v)) continue;
        auto* controller = v->GetComponent<INetworkedController>();
        if (controller && controller->isCurrentlyUsed() && controller != networkedController)
            controller->SetCurrentlyActive(false);
    }
}

bool HasObjectOfType(StreamObjectType type) {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local) return false;
    for (const NetworkedObjectPtr& o : local->attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        // The order matters: v may be null, so ViewIsActive has to reject it before its members
        // are read.
        if (detail::ViewIsActive(v) && v->gameObject().activeInHierarchy() && v->isMine() && v->objectType == type)
            return true;
    }
    return false;
}

// The result holds plain pointers that do not own the views, so it should not be kept beyond their
// lifetime.
std::vector<NetworkView*> GetAllObjectsAssociatedToPlayer(const std::string& playerID) {
    std::vector<NetworkView*> out;
    for (NetworkView* v : RegisteredViews())
        if (v->playerID == playerID) out.push_back(v);
    return out;
}

NetworkView* GetObject(const Guid& gameobjectID) {
    StormvaleNetwork* net = Network();
    return net ? net->allNetworkedObjects().Find(gameobjectID) : nullptr;
}

NetworkView* GetObject(const std::string& playfabID, const Guid& gameobjectID) {
    StormvaleNetwork* net = Network();
    if (!net) return nullptr;
    // The predicate makes the owner part of the lookup: a view with this ID that belongs to
    // another player is not accepted.
    return net->allNetworkedObjects().FindIf(gameobjectID, [&](const NetworkView& v) { return v.playerID == playfabID; });
}

// Where a player has several views of the type, the one registered first wins; GetObjectsOfType
// returns them all.
NetworkView* GetObjectOfType(const std::string& playfabID, StreamObjectType type) {
    for (NetworkView* v : RegisteredViews())
        if (v->playerID == playfabID && v->objectType == type) return v;
    return nullptr;
}

std::vector<NetworkView*> GetObjectsOfType(const std::string& playfabID, StreamObjectType type) {
    std::vector<NetworkView*> out;
    for (NetworkView* v : RegisteredViews())
        if (v->playerID == playfabID && v->objectType == type) out.push_back(v);
    return out;
}

}  // namespace quelmark::match
