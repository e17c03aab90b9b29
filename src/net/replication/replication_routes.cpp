// The replication code's game-server tags: each hands its payload, unread, to the installed
// replication handler (StormvaleNetwork::replication()), which reads it itself.

#include "net/session/game_message.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

namespace {
using RS = GameServerResponseTags;

// The handler operation is a template argument, so each instantiation is a plain function that
// fits a route entry without any captured state. The handler is fetched when a message arrives,
// not when the routes are subscribed, and it gets the payload by mutable reference so that it can
// read from it.
template <void (IReplicationHandler::*Operation)(GameMessagePayload&)>
void ToReplication(StormvaleNetwork&, GameMessage& m) {
    (StormvaleNetwork::replication().*Operation)(m.payload);
}

// A replication tag needs a row here to reach its handler operation through this subscription.
constexpr GameMessageRouter::Route kReplicationRoutes[] = {
    {TagOf(RS::SpawnedNetworkedObject), ToReplication<&IReplicationHandler::OnSpawnedNetworkedObject>},
    {TagOf(RS::ObjectDestroyed), ToReplication<&IReplicationHandler::OnObjectDestroyed>},
    {TagOf(RS::SyncCustomValues), ToReplication<&IReplicationHandler::OnSyncCustomValues>},
    {TagOf(RS::DecreaseHealth), ToReplication<&IReplicationHandler::OnDecreaseHealth>},
    {TagOf(RS::AddHealth), ToReplication<&IReplicationHandler::OnAddHealth>},
    {TagOf(RS::RPC), ToReplication<&IReplicationHandler::OnRPC>},
    {TagOf(RS::RequestPlayerQueue), ToReplication<&IReplicationHandler::OnRequestPlayerQueue>},
    {TagOf(RS::ReceivedSyncValue), ToReplication<&IReplicationHandler::OnReceivedSyncValue>},
};
}  // namespace

// Registers the whole table in one call.
void SubscribeReplicationTags(GameMessageRouter& router) {
    router.Subscribe(kReplicationRoutes);
}

}  // namespace quelmark
