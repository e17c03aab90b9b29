#pragma once
// What the game-server message handling hands to the replication code: spawning, removing,
// streaming, remote calls and synchronised values of networked objects, and the records of
// the hit, health and death messages, which belong to it. The network manager holds one
// IReplicationHandler; until the replication code installs its own, the default one logs
// each message it is handed and drops it.
//
// Online the handler gets a reader positioned behind the tag (it reads the rest); offline
// it gets the loopback message, whose payload is the object itself (or, for object streams,
// a writer to read with GetAsReader). A read failure propagates out of the handler call; the
// message handling logs it and goes on with the next message.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class StormvaleNetwork;
class HitObjectReponse;         // a hit verdict of the game server
enum class PingType : int32_t;  // kinds of map pings

// The payload of one game-server message as the handler is given it.
struct GameMessagePayload {
    MessageReader* reader = nullptr;                          // online
    const OfflineMessageReceivedEventsArgs* offline = nullptr;  // offline
    bool isOffline() const { return offline != nullptr; }
};

// Decoded death message (PlayerDied, 17).
struct PlayerDiedInfo {
    std::string playerWhoDiedID;
    std::string offenderID;
    std::string weaponID;
    engine::Vector3 position{};
    bool headshot = false;
    Guid gameobjectIDOfPlayerWhoDied;
};

// Decoded map ping (PingPosition, 26).
struct PingPositionInfo {
    std::string senderID;
    engine::Vector3 pingPosition{};
    PingType pingType{};
    engine::Vector3 normal{};
    int32_t physicsLayer = 0;
};

class IReplicationHandler {
public:
    virtual ~IReplicationHandler() = default;

    // SpawnedNetworkedObject (1): InstantiateObjectOther of the record.
    virtual void OnSpawnedNetworkedObject(GameMessagePayload& payload) = 0;
    // ObjectDestroyed (8): RemoveObjectsFromList(owner, object id, false).
    virtual void OnObjectDestroyed(GameMessagePayload& payload) = 0;
    // SyncCustomValues (10): SynchronizeStreamToObject.
    virtual void OnSyncCustomValues(GameMessagePayload& payload) = 0;
    // DecreaseHealth (15) and AddHealth (16): the event to the damageable part of the active
    // streamed view with the record's object id, owned here or elsewhere.
    virtual void OnDecreaseHealth(GameMessagePayload& payload) = 0;
    virtual void OnAddHealth(GameMessagePayload& payload) = 0;
    // RPC (20): the view's OnRPC.
    virtual void OnRPC(GameMessagePayload& payload) = 0;
    // RequestPlayerQueue (34): the view's interpolation answers with its queue.
    virtual void OnRequestPlayerQueue(GameMessagePayload& payload) = 0;
    // ReceivedSyncValue (36): SynchronizeSyncValuesToObject.
    virtual void OnReceivedSyncValue(GameMessagePayload& payload) = 0;

    // SpawnMultipleNetworkedObjects (38): appends one action per record read (its
    // InstantiateObjectOther); the caller spreads them over frames. On a read failure the
    // actions appended so far stay.
    virtual void ReadSpawnList(GameMessagePayload& payload, std::vector<std::function<void()>>& spawns) = 0;
    // DestroyMultipleNetworkedObjects (39): one action per record (RemoveObjectsFromList of
    // its owner and object id, false).
    virtual void ReadRemovalList(GameMessagePayload& payload, std::vector<std::function<void()>>& removals) = 0;

    // HitObject (14): the verdicts for the gameplay listeners; nothing drops the message.
    virtual std::optional<std::vector<std::shared_ptr<HitObjectReponse>>> ReadHitObjects(GameMessagePayload& payload) = 0;
    // PlayerDied (17): the decoded event; nothing drops the message.
    virtual std::optional<PlayerDiedInfo> ReadPlayerDied(GameMessagePayload& payload) = 0;
    // PingPosition (26): the decoded ping; nothing drops the message.
    virtual std::optional<PingPositionInfo> ReadPingPosition(GameMessagePayload& payload) = 0;

    // RemoveObjectsFromList: removes (or, with markOnly, only marks a not yet instantiated
    // record as destroyed) the object of that owner and id.
    virtual void RemoveObjectsFromList(const std::string& playerID, const Guid& objectID, bool markOnly) = 0;
    // OldPlayerLeft (6): removes each object the leaving player owns, the last first.
    virtual void RemovePlayerObjects(const MatchPlayer& player) = 0;
};

// The replication world of one network manager: while installed, its handler, senders and
// replication network serve as the process's services.
class IReplicationBridge {
public:
    virtual ~IReplicationBridge() = default;
    virtual void Install() = 0;
    // Ends this bridge's registrations (the ones before them are back).
    virtual void Uninstall() = 0;
};

// The bridge the network manager makes in its Awake; defined by the replication code
// (net/replication/networked_objects.cpp), which sits above the session.
std::shared_ptr<IReplicationBridge> MakeReplicationBridge(StormvaleNetwork& network);

// The stand-in until the replication code is installed: logs "<operation>: no replication
// handler, game-server message dropped" as a warning and drops the message unread.
class DroppingReplicationHandler : public IReplicationHandler {
public:
    void OnSpawnedNetworkedObject(GameMessagePayload&) override { Drop("SpawnedNetworkedObject"); }
    void OnObjectDestroyed(GameMessagePayload&) override { Drop("ObjectDestroyed"); }
    void OnSyncCustomValues(GameMessagePayload&) override { Drop("SyncCustomValues"); }
    void OnDecreaseHealth(GameMessagePayload&) override { Drop("DecreaseHealth"); }
    void OnAddHealth(GameMessagePayload&) override { Drop("AddHealth"); }
    void OnRPC(GameMessagePayload&) override { Drop("RPC"); }
    void OnRequestPlayerQueue(GameMessagePayload&) override { Drop("RequestPlayerQueue"); }
    void OnReceivedSyncValue(GameMessagePayload&) override { Drop("ReceivedSyncValue"); }
    void ReadSpawnList(GameMessagePayload&, std::vector<std::function<void()>>&) override {
        Drop("SpawnMultipleNetworkedObjects");
    }
    void ReadRemovalList(GameMessagePayload&, std::vector<std::function<void()>>&) override {
        Drop("DestroyMultipleNetworkedObjects");
    }
    std::optional<std::vector<std::shared_ptr<HitObjectReponse>>> ReadHitObjects(GameMessagePayload&) override {
        Drop("HitObject");
        return std::nullopt;
    }
    std::optional<PlayerDiedInfo> ReadPlayerDied(GameMessagePayload&) override {
        Drop("PlayerDied");
        return std::nullopt;
    }
    std::optional<PingPositionInfo> ReadPingPosition(GameMessagePayload&) override {
        Drop("PingPosition");
        return std::nullopt;
    }
    void RemoveObjectsFromList(const std::string&, const Guid&, bool) override {}
    void RemovePlayerObjects(const MatchPlayer&) override {}

    int dropped = 0;

private:
    void Drop(const char* operation);
};

}  // namespace quelmark
