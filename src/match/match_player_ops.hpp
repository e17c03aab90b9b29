#pragma once
// What a match player and the current match do with the networked objects of the scene and
// with the in-process server's connection: the owner, bot and controller searches over the
// registered views, the object lookups, the master-client test, and the in-process server's
// custom-property and intel messages. The records themselves are in net/protocol.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_lookup.hpp"

namespace quelmark::match {

// The network manager's current match, or none; never makes a network manager.
MatchPtr CurrentMatch();
// The network manager's registered views in registration order (none without a manager).
using player::RegisteredViews;

// There is a current match and its master client is this player.
bool IsMasterClient(const MatchPlayer& player);
// The current match's player with that id, or none (also without a match).
MatchPlayerPtr GetPlayer(const std::string& playerID);

// In-process server: sends the client PlayerCustomPropertiesChanged (12) with the player's id
// and the player's table itself.
void SynchronizeCustomProperties(const MatchPlayer& player, OfflineUnityClient& client);
// "<infoText>_|_<+ when score >= 0><score>".
std::string IntelFeedText(const std::string& infoText, int32_t score);
// Adds score to "IntelScore"; unless the player is a bot, also sends the client ShowScoreFeed
// (23) with IntelFeedText.
void AddIntel(MatchPlayer& player, OfflineUnityClient* client, const std::string& infoText, int32_t score);

// The view behind a spawn record, when it is a live NetworkView.
using player::ViewOf;
// The operator behind the private record: the first object whose view is an operator body
// (a player entity), else the first whose view is an operator-type view (a drone), or none.
NetworkedObjectPtr OperatorObject(const OfflinePlayerData& data);

// A player keeps at most one bot controller in use: every other used controller on the
// player's active bot views is set inactive.
void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer& player, const INetworkedController* networkedController);

// The local player has an attached object of that type whose view is active, whose object is
// active in the scene and that the local account owns.
bool HasObjectOfType(StreamObjectType type);

// ---- object lookups over the registered views
std::vector<NetworkView*> GetAllObjectsAssociatedToPlayer(const std::string& playerID);
NetworkView* GetObject(const Guid& gameobjectID);
NetworkView* GetObject(const std::string& playfabID, const Guid& gameobjectID);
NetworkView* GetObjectOfType(const std::string& playfabID, StreamObjectType type);
std::vector<NetworkView*> GetObjectsOfType(const std::string& playfabID, StreamObjectType type);

namespace detail {
using player::detail::IsBotView;
using player::detail::TypeNameOf;
using player::detail::Usable;
using player::detail::ViewIsActive;
}  // namespace detail

// A new list of the T of each of the local player's attached objects whose view has that type,
// is active and is the local account's; none (after the error "Local match player is null")
// without a local player.
template <class T>
std::optional<std::vector<T*>> GetObjectsOfType(StreamObjectType type) {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local) {
        engine::Debug::LogError("Local match player is null");
        return std::nullopt;
    }
    std::vector<T*> out;
    for (const NetworkedObjectPtr& o : local->attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!detail::ViewIsActive(v) || v->objectType != type || !v->isMine()) continue;
        if (T* t = v->template GetComponent<T>()) out.push_back(t);
    }
    return out;
}

// The first active registered view whose T reports, through TryGetCurrentPlayer, a player with
// this player's id and is in use (or any, with includeNotCurrentlyUsed); else none. And the
// same searching the player's own attached objects first (player/controller_lookup.hpp).
using player::FindControllerInAllControllers;
using player::GetController;

namespace detail {
template <class TComponent, class TController>
TComponent* ComponentOn(const TController* c) {
    engine::Transform* t = c ? c->transformRef() : nullptr;
    return t ? t->template GetComponent<TComponent>() : nullptr;
}
}  // namespace detail

// The TComponent on the transform of the player's TController, searched among all registered
// views; none when there is no such controller.
template <class TController, class TComponent>
TComponent* FindControllerComponentInAllControllers(const MatchPlayer& player, bool includeNotCurrentlyUsed) {
    return detail::ComponentOn<TComponent>(FindControllerInAllControllers<TController>(player, includeNotCurrentlyUsed));
}

// The same, searching the player's own attached objects first (bot views included).
template <class TController, class TComponent>
TComponent* GetComponentFromController(const MatchPlayer& player, bool includeNotCurrentlyUsed) {
    for (const NetworkedObjectPtr& o : player.attachedObjects) {
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!detail::ViewIsActive(v)) continue;
        if (TController* c = v->template GetComponent<TController>(); detail::Usable(c, includeNotCurrentlyUsed))
            return detail::ComponentOn<TComponent>(c);
    }
    engine::Debug::LogWarning("Wasn't able to find component of " + detail::TypeNameOf<TController>() +
                              " in user owned object list, searching through all controllers now");
    return FindControllerComponentInAllControllers<TController, TComponent>(player, includeNotCurrentlyUsed);
}

}  // namespace quelmark::match
