#pragma once
// Networked objects: the network manager's local spawn and announce, remote spawn from the
// pools, destroy and removal, and lookup of spawn records by Guid (the StormvaleNetwork
// operations are defined in networked_objects.cpp), and the bridge through which the
// manager's message handling reaches this code (NetworkReplication).
//
// Records live with the match: the match's serverObjects and each player's attachedObjects.
// Views live in the manager's object directory (object_directory.hpp), each set without
// duplicates, until the match is left.

#include <functional>
#include <memory>
#include <string>

#include "core/entity.hpp"
#include "core/pooling.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/services.hpp"
#include "net/replication/marker_network.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/object_directory.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/session/game_server_replication.hpp"

namespace quelmark {

class StormvaleNetwork;

// The catalogue id of the operator body.
inline constexpr const char* kOperatorItemId = "1998";

// The game-side kinds the spawn and message code recognises on an object.
// An operator body (the player entity): it becomes its owner's currentOperator.
class IPlayerEntity {
public:
    virtual ~IPlayerEntity() = default;
};
// A fortification zone (IFortificationZone, core/services/gadget_services.hpp): its view is
// also filed in fortificationObjects.
enum class TypeOfHit : int32_t;

// What health messages (15, 16) reach on the local player's objects.
class IHitable {
public:
    virtual ~IHitable() = default;
    virtual void DecreaseHealth(const DecreaseHealthEvent& event) = 0;
    virtual void AddHealth(const AddHealthEvent& event) = 0;
    // A hit a networked collider of the object took locally (the damageable part's own rule).
    virtual void DecreaseHealth(float /*baseDamage*/, TypeOfHit /*typeOfHit*/) {}
};

// The running game mode's preload counts for a loadout (empty when no game mode runs).
using LoadoutPreloader = std::function<IdentityCounts(const SelectionResult& selection)>;
struct LoadoutPreloaderService {
    using ServiceValue = LoadoutPreloader;
};
// Makes the fresh operator state record InstantiateOperator puts under "StateData" (the
// operator code registers it; without one the entry is left out).
struct OperatorStateDataFactoryService {
    using ServiceValue = std::function<RecordPtr()>;
};

// Implements what replication needs of the manager (IReplicationNetwork, the stream and
// position-queue senders) and what the manager's message handling hands to replication
// (IReplicationHandler). The manager makes one at start-up and installs it while it lives.
class NetworkReplication : public IReplicationBridge,
                           public IReplicationNetwork,
                           public IReplicationHandler,
                           public IObjectStreamSender,
                           public IPositionQueueSender {
public:
    explicit NetworkReplication(StormvaleNetwork& network) : net_(network) {}

    void Install() override;
    void Uninstall() override;

    // IReplicationNetwork
    bool SendGameRecord(uint16_t tag, RecordPtr record, bool reliable, bool cacheForSilentReconnect,
                        int32_t ownerId) override;
    bool isOfflineMatch() const override;
    const Match* currentMatch() const override;
    MatchPlayerPtr localMatchPlayer() const override;

    // IObjectStreamSender
    bool SendObjectStream(std::shared_ptr<MessageWriter> writer, bool reliable, bool cacheForSilentReconnect,
                          int32_t ownerId) override;

    // IPositionQueueSender: SendPositionQueue (24), unreliable, written at once.
    bool SendPositionQueue(const ISerializable& response, int32_t ownerId) override;

    // IReplicationHandler
    void OnSpawnedNetworkedObject(GameMessagePayload& payload) override;
    void OnObjectDestroyed(GameMessagePayload& payload) override;
    void OnSyncCustomValues(GameMessagePayload& payload) override;
    void OnDecreaseHealth(GameMessagePayload& payload) override;
    void OnAddHealth(GameMessagePayload& payload) override;
    void OnRPC(GameMessagePayload& payload) override;
    void OnRequestPlayerQueue(GameMessagePayload& payload) override;
    void OnReceivedSyncValue(GameMessagePayload& payload) override;
    void ReadSpawnList(GameMessagePayload& payload, std::vector<std::function<void()>>& spawns) override;
    void ReadRemovalList(GameMessagePayload& payload, std::vector<std::function<void()>>& removals) override;
    std::optional<std::vector<std::shared_ptr<HitObjectReponse>>> ReadHitObjects(GameMessagePayload& payload) override;
    std::optional<PlayerDiedInfo> ReadPlayerDied(GameMessagePayload& payload) override;
    std::optional<PingPositionInfo> ReadPingPosition(GameMessagePayload& payload) override;
    void RemoveObjectsFromList(const std::string& playerID, const Guid& objectID, bool markOnly) override;
    void RemovePlayerObjects(const MatchPlayer& player) override;

    // The first view of the set with that object id (Active only when asked), or none.
    static NetworkView* FindView(const ViewSet& set, const Guid& id, bool activeOnly) { return set.Find(id, activeOnly); }

private:
    StormvaleNetwork& net_;
    // What the world markers ask of the network.
    NetworkMarkerFacts markerFacts_;
    // This bridge as the replication network, stream and queue senders and replication
    // handler, and the markers' facts.
    engine::ServiceToken services_[5];
};

}  // namespace quelmark
