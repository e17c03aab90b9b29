#pragma once
// The in-process match server of offline play. It sits behind the loopback connection
// (OfflineUnityClient), answers the client's game-server requests with the same response tags
// and payload records as the real server, and runs the match itself: set-up and the per-map
// game data, the stage clock, the match stream every 0.5 s of real time, the player list, the
// modules, and the registry of the match's networked objects.
//
// OfflineGamemodeBase holds everything that does not depend on the mode's record types, so that
// modules and authority components reach one non-template class; OfflineGamemode<TSettings,
// TData> adds the typed settings and data. The concrete modes derive from the template.
//
// Determinism: every draw and new Guid of the server, its modules and the records it makes
// comes from the server's own generator, seeded from `seed` (set before Authenticate; default:
// from the device). While the server works its generator stands in for the process-wide one
// (ServerDraws), and every response is handed to the client outside that scope, so client code
// draws from the process-wide generator, which Authenticate resets to the same seed.
//
// Everything runs on the main thread; responses reach the client's handlers before the send
// returns. A handler may close the loopback, which removes the server: after every send the
// server asks `connected()` before it goes on.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/random.hpp"
#include "core/event_manager.hpp"
#include "core/json_manager.hpp"
#include "engine/routine.hpp"
#include "match/classic_spawn_point.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/match_timer.hpp"

namespace quelmark {
class SelectionResult;
class RPCEvent;
class ScanObjectsResult;
class VerifiedDetonationResult;
class SpawnPoint;
class ConstructFortification;
}  // namespace quelmark

namespace quelmark::offline_server {

class ModuleBase;  // offline_modules.hpp

// The authority components' notice that they destroyed an object (net/replication/network_view.hpp).
using OfflineObjectDestroyedEvent = ::quelmark::OfflineObjectDestroyedEvent;

// A map name that may become part of an asset address: letters, digits and underscores only.
bool IsPlainMapName(std::string_view name);

class OfflineGamemodeBase : public engine::Component, public IMatchServer, public IOfflineResponseSink {
public:
    // ---- item ids the servers use
    static constexpr const char* playerControllerID = "1998";
    static constexpr const char* droneID = "drone";
    static constexpr const char* droneUtilityID = "droneUtility";
    static constexpr const char* grappleGunID = "grappleGun";
    static constexpr const char* empBombID = "EMPBomb";
    static constexpr const char* empDefuserID = "EMPDefuser";
    static constexpr const char* windowBarricadeWeaponID = "windowBarricadeWeapon";
    static constexpr const char* doorBarricadeWeaponID = "doorBarricadeWeapon";
    static constexpr const char* wallBarricadeWeaponID = "wallBarricadeWep";
    static constexpr const char* hatchBarricadeID = "hatchBarricadeWep";
    static constexpr const char* bombObjectID = "bomb";
    static constexpr const char* defuserObjectID = "defuser";
    static constexpr const char* spawnPointID = "spawnpoint";
    static constexpr const char* dummyBotID = "dummy";
    static constexpr const char* rookieAttacker = "rookie_attacker";
    static constexpr const char* rookieDefender = "rookie_defender";
    static constexpr const char* laptopGadgetID = "laptopGadget";
    static constexpr const char* laptopObjectiveID = "laptopObjective";
    static constexpr const char* laptopPlaceable = "laptopPlaceable";
    static constexpr const char* areaToCaptureID = "areaToCapture";

    static constexpr float kStreamIntervalSeconds = 0.5f;
    // The per-map game data lives below this address.
    static constexpr const char* kMapsAddress = "Assets/QuelmarkFramework/GameData/Maps/";

    // ---- state
    // The loopback connection responses go to (taken at creation; none when the match
    // connection is not a loopback).
    engine::Ref<OfflineUnityClient> client;
    // Objects owned by the server itself.
    std::vector<std::shared_ptr<NetworkedObject>> serverNetworkedObjects;
    MatchPtr match;
    float timeLeft = 0;
    std::unique_ptr<MatchTimer> matchTimer;
    // The map's destructible surfaces and fortification places ("destructibles.json").
    match::MapData mapData;
    // Kept for the modes; the fortification module keeps the live tables.
    std::map<Fortifications, int32_t> fortificationsAllowed;
    std::vector<engine::AssetHandle<engine::TextAsset>> asyncOperationHandles;
    std::vector<std::shared_ptr<ModuleBase>> modules;
    std::string preferredMap;
    // The seed of the server's generator; set before Authenticate, else drawn from the device.
    std::optional<uint64_t> seed;

    OfflineGamemodeBase();
    ~OfflineGamemodeBase() override;

    const std::map<Fortifications, int32_t>& cachedFortificationsLeft() const { return cachedFortificationsLeft_; }
    void SetCachedFortificationsLeft(std::map<Fortifications, int32_t> v) { cachedFortificationsLeft_ = std::move(v); }

    // ---- IMatchServer
    MatchState matchState() const override { return m_matchState; }
    // Nothing when unchanged; otherwise stores it and runs OnMatchStateChanged, whose errors
    // are logged and do not undo the change.
    void SetMatchState(MatchState state) override;
    void AddPlayer(MatchPlayerPtr player) override;
    void RemovePlayer(MatchPlayerPtr player) override;
    float GetDamageForHitImpact(const HitObjectRequest& request, float distance) override;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;
    const std::vector<std::shared_ptr<IServerModule>>& serverModules() const override { return serverModules_; }
    std::shared_ptr<IGamemodeData> GetGamemodeData() const override { return gamemodeData_; }
    std::shared_ptr<GamemodeSettings> GetGamemodeSettings() const override { return gamemodeSettings_; }
    void SetPlayers(std::vector<MatchPlayerPtr> players) override;
    const std::vector<MatchPlayerPtr>& players() const override { return m_players; }

    // ---- IServer
    // The built-in request handling, then the mode's MessageReceived(sender, args).
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override;
    // Stores the map name, seeds the generators and starts the set-up routine.
    void Authenticate(const std::string& mapName) override;

    // ---- the mode's parts (overridable, in this order)
    // The maps this mode can be played on.
    virtual std::vector<std::string> maps() const = 0;
    // Extra request handling after the built-in dispatch.
    virtual void MessageReceived(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args);
    // Fills matchTimer's stage list.
    virtual void SetupMatchStageTimer() = 0;
    virtual void Initialized() {}
    // Item ids appended to every loadout.
    virtual std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                                    const SelectionResult& selection) = 0;
    // The map objects, sent as one list when the scene-loading state ends.
    virtual std::vector<std::shared_ptr<NetworkedObject>> GenerateMapObjects();
    virtual std::vector<std::shared_ptr<NetworkedObject>> SpawnSpawnPoints();
    virtual void HandleAssistsOnPlayerDeath(const std::shared_ptr<NetworkedObject>& victim,
                                            const std::shared_ptr<NetworkedObject>& offender);
    // A new match of the mode with GetMap().
    virtual MatchPtr CreateMatch() = 0;
    virtual void AddIntelGatherScore(const std::string& infoText, const std::shared_ptr<NetworkedObject>& offender,
                                     const std::shared_ptr<NetworkedObject>& victim);
    virtual void OnObjectDestroyed(const MatchPlayerPtr& /*player*/, const std::shared_ptr<NetworkedObject>& /*object*/) {}
    virtual void LoadedIntoScene(const MatchPlayerPtr& player);
    virtual void HandlePlayerSelectedLoadout(const MatchPlayerPtr& /*player*/) {}
    virtual void InstantiatedObjectFromClient(const MatchPlayerPtr& /*player*/,
                                              const std::shared_ptr<NetworkedObject>& /*object*/) {}
    virtual bool AllowApplyingDamage(const std::shared_ptr<NetworkedObject>& victim,
                                     const std::shared_ptr<NetworkedObject>& offender);
    // (GetDamageForHitImpact and OnPlayerDied: the IMatchServer slots above.)
    virtual void OnDestroyedObject(const std::shared_ptr<NetworkedObject>& /*object*/) {}
    virtual void OnPlayerJoined(const MatchPlayerPtr& /*player*/) {}
    // Base: leaving the scene-loading state sends the map objects (response 38).
    virtual void OnMatchStateChanged(MatchState oldState, MatchState newState);
    virtual void OnMatchEnded() {}
    // Fills the match result for a player.
    virtual void OnBuildMatchResult(const MatchPlayerPtr& /*player*/, MatchResult& /*result*/) {}

    // ---- set-up and lookups
    // preferredMap when set, else a map of maps() drawn at random (empty when there is none).
    std::string GetMap();
    // Response 24 with the text.
    void SendNotification(const std::string& message);
    // The player whose playerIDHash is the id; the local match player for 0 or no match.
    MatchPlayerPtr GetPlayer(int customPlayerId) const;
    // The match player that owns the object, or none.
    MatchPlayerPtr GetPlayer(const NetworkedObject& object) const;
    bool arePlayersReadyToInitalizeMatch() const;
    bool arePlayersInTheScene() const;
    bool arePlayersReady() const;
    std::vector<MatchPlayerPtr> spectators() const;

    // ---- objects and requests (offline_gamemode_requests.cpp)
    void InstantiateServerObject(const std::shared_ptr<NetworkedObject>& object, bool sendImmediately);
    void InstantiateObject(const MatchPlayerPtr& player, const std::shared_ptr<NetworkedObject>& object);
    void InstantiateObjectForPlayer(const MatchPlayerPtr& player, const std::shared_ptr<NetworkedObject>& object);
    std::string GetAiObjectFromItem(const MatchPlayerPtr& player, NetworkedObject& object);
    void Destroy(const NetworkedObject& object);
    void OnObjectDestroyedInternal(MatchPlayerPtr player, std::shared_ptr<NetworkedObject> object, bool isSilent);
    std::shared_ptr<SpawnPoint> GetSelectedSpawnPointFromPlayer(const MatchPlayerPtr& player);
    std::shared_ptr<NetworkedObject> FindObject(const Guid& guid) const;
    std::shared_ptr<NetworkedObject> FindObject(const std::function<bool(const NetworkedObject&)>& filter) const;
    std::vector<std::shared_ptr<NetworkedObject>> FindObjects(const std::vector<Guid>& guids) const;
    std::vector<std::shared_ptr<NetworkedObject>> FindAllObjectsByItemId(const std::string& itemId) const;
    // The first of the server's own objects standing at the position (squared distance below
    // 1e-10), or none.
    std::shared_ptr<NetworkedObject> ServerObjectAt(const engine::Vector3& position) const;
    void InitAllNetworkedObjects();
    void PlayerSelectedLoadout(const MatchPlayerPtr& sender, std::shared_ptr<SelectionResult> selection);
    void HitObject(const MatchPlayerPtr& sender, const std::vector<std::shared_ptr<HitObjectRequest>>& hits);
    void DetectedObjects(const MatchPlayerPtr& sender, const ScanObjectsResult& result);
    void VerifiedExplosive(const MatchPlayerPtr& sender, const VerifiedDetonationResult& result);
    void OnRPC(const MatchPlayerPtr& sender, const RPCEvent& event);
    void OnReceiveSyncValue(const MatchPlayerPtr& sender, MessageReader& reader);
    void RequestSelfDestruct(const MatchPlayerPtr& sender);
    void OnConstructFortification(const MatchPlayerPtr& sender, const ConstructFortification& request);
    // The built-in handling of one request (defined with the requests).
    void DispatchRequest(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args);

    // Appends a module to the module list (set-up makes the three; tests may add their own).
    void AddModule(std::shared_ptr<ModuleBase> module);

    // ---- sending and the generators
    // Hands a response to the client (outside the server's draws); false when the loopback
    // is gone, before or after the send.
    bool Send(uint16_t tag, std::any payload, int customPlayerId) override;
    bool Send(uint16_t tag) { return Send(tag, std::any(), 0); }
    template <class Tag>
    bool Send(Tag tag, std::any payload = {}, int customPlayerId = 0) {
        return Send(static_cast<uint16_t>(tag), std::move(payload), customPlayerId);
    }
    // True while this server is the loopback's server.
    bool connected() const;
    // The server's own generator and a Guid drawn from it.
    engine::Random& random();
    Guid NewGuid();
    // While one lives, the process-wide generator draws from the server's (nested scopes
    // share the outermost one).
    class ServerDraws {
    public:
        explicit ServerDraws(OfflineGamemodeBase& server);
        ~ServerDraws();
        ServerDraws(const ServerDraws&) = delete;
        ServerDraws& operator=(const ServerDraws&) = delete;

    private:
        OfflineGamemodeBase& server_;
    };

    // True once the match result (response 40) went out; nothing is sent afterwards.
    bool resultSent() const { return resultSent_; }
    // True when set-up failed and the loopback was closed.
    bool setupFailed() const { return setupFailed_; }

protected:
    void Awake() override;
    void OnDestroy() override;

    // Checks and stores a record of the mode's type (std::bad_cast for another type).
    void StoreGamemodeData(std::shared_ptr<IGamemodeData> data);
    void StoreGamemodeSettings(std::shared_ptr<GamemodeSettings> settings);
    virtual bool IsSettingsType(const GamemodeSettings& settings) const = 0;
    // The mode's settings record read from a "settings.json" text.
    virtual std::shared_ptr<GamemodeSettings> ReadSettingsText(std::string_view text) const = 0;
    virtual bool IsDataType(const IGamemodeData& data) const = 0;

    std::shared_ptr<GamemodeSettings> gamemodeSettings_;
    std::shared_ptr<IGamemodeData> gamemodeData_;
    std::vector<MatchPlayerPtr> m_players;
    MatchState m_matchState = MatchState::WaitingForMorePlayersInLobbyPhase;

private:
    engine::Routine SetupRoutine();
    engine::Routine GameDataRoutine(bool& ok);
    engine::Routine MatchStreamRoutine();
    // Logs the failure and closes the loopback (the client sees the game server go).
    void FailSetup(const std::string& error);
    void CreateModules();
    void SendMatchStream();
    void SendMatchResult();
    // Send without the after-result guard (the result itself). With handBack, the payload's
    // box comes back there after the client has read it.
    bool SendAfterResult(uint16_t tag, std::any payload, int customPlayerId = 0, std::any* handBack = nullptr);
    void OnSceneLoaded();
    void OnObjectDestroyedEvent(const MatchPlayerPtr& player, const std::shared_ptr<NetworkedObject>& object,
                                const bool& isSilent);

    std::map<Fortifications, int32_t> cachedFortificationsLeft_;
    std::vector<std::shared_ptr<IServerModule>> serverModules_;
    engine::Random random_;
    int drawDepth_ = 0;
    bool resultSent_ = false;
    bool setupFailed_ = false;
    bool endedStreamSeen_ = false;
    std::string missing_;
    // The match stream's writer, in the box it travels in (handed back after each send).
    std::any streamBox_;
    engine::RoutineHandle setupRoutine_;
    engine::RoutineHandle streamRoutine_;
    bool listening_ = false;
};

template <class TSettings, class TData>
class OfflineGamemode : public OfflineGamemodeBase {
public:
    std::shared_ptr<TSettings> gamemodeSettings() const { return std::dynamic_pointer_cast<TSettings>(gamemodeSettings_); }
    std::shared_ptr<TData> gamemodeData() const { return std::dynamic_pointer_cast<TData>(gamemodeData_); }

    void SetGamemodeData(std::shared_ptr<IGamemodeData> data) override { StoreGamemodeData(std::move(data)); }
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings> settings) override {
        StoreGamemodeSettings(std::move(settings));
    }

protected:
    bool IsSettingsType(const GamemodeSettings& settings) const override {
        if constexpr (std::is_same_v<TSettings, GamemodeSettings>) {
            return true;
        } else {
            return dynamic_cast<const TSettings*>(&settings) != nullptr;
        }
    }
    bool IsDataType(const IGamemodeData& data) const override { return dynamic_cast<const TData*>(&data) != nullptr; }
    std::shared_ptr<GamemodeSettings> ReadSettingsText(std::string_view text) const override {
        RegisterGamemodeSettings();
        return std::make_shared<TSettings>(JsonManager::Deserialize<TSettings>(text));
    }
};

}  // namespace quelmark::offline_server
