#pragma once
// StormvaleNetwork: the client's one network manager. It owns the lobby connection
// (localClient) and the game-server connection (localMatchClient), the local player's lobby
// identity, party, queue and friend state, the current match and custom-match room, and the
// registry of message listeners. Every received message is decoded once; the manager updates
// its own state first and then calls the matching operation on every registered listener
// that implements the interface for that message (see network_listeners.hpp).
//
// Everything runs on the main thread: the connection component delivers messages through its
// dispatcher, the loopback client calls the handlers directly.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/event_manager.hpp"
#include "core/services/match_services.hpp"
#include "core/singleton.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "net/connection/network_settings.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/connection/unity_client.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/session/game_message.hpp"
#include "net/session/game_server_replication.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/session/lobby_session.hpp"
#include "net/session/match_session.hpp"
#include "net/session/match_frontend.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark {

class NetworkView;  // a networked view of the current match
class ObjectDirectory;  // the views of the current match by Guid (net/replication/object_directory.hpp)
class ViewSet;
class NetworkedObject;
class Entity;
class ItemObject;
class HitObjectRequest;
enum class TypeOfHit : int32_t;
class MatchResult;  // the result of a finished match

// Event-bus events of the manager.
class GameServerDisconnect : public EventManager<GameServerDisconnect, DisconnectionReason> {
public:
    GameServerDisconnect() = default;
};
class LobbyServerDisconnect : public EventManager<LobbyServerDisconnect, DisconnectionReason> {
public:
    LobbyServerDisconnect() = default;
};
class FailedToConnectToGameServerEvent : public EventManager<FailedToConnectToGameServerEvent, std::string> {
public:
    FailedToConnectToGameServerEvent() = default;
};
class MatchEndedEvent : public EventManager<MatchEndedEvent> {};
// A player's custom properties changed (or a player joined or left the match).
class ReceivedNewCustomProperties : public EventManager<ReceivedNewCustomProperties> {};
class OnLocalPlayerSpawned : public EventManager<OnLocalPlayerSpawned, engine::GameObject*> {
public:
    OnLocalPlayerSpawned() = default;
};

// A module of an in-process match server (the server's rules split by concern).
class IServerModule {
public:
    virtual ~IServerModule() = default;
};

// The in-process match server of one mode (implemented with the offline game modes).
class IMatchServer : public IServer {
public:
    // The server's match state; writing it runs the server's state hooks (nothing when the
    // state is unchanged).
    virtual MatchState matchState() const = 0;
    virtual void SetMatchState(MatchState state) = 0;
    // Marks the player ready, appends it, runs the join hook and announces it (response 5).
    virtual void AddPlayer(MatchPlayerPtr player) = 0;
    // No in-process server removes players: throws std::logic_error.
    virtual void RemovePlayer(MatchPlayerPtr player) = 0;
    // The surface damage of a returned hit at that distance.
    virtual float GetDamageForHitImpact(const HitObjectRequest& request, float distance) = 0;
    // The mode's rules for a death (objects: the offender's and the victim's).
    virtual void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                              const std::shared_ptr<NetworkedObject>& victim) = 0;
    // The modules in creation order.
    virtual const std::vector<std::shared_ptr<IServerModule>>& serverModules() const = 0;
    // The first module that is a T, or none.
    template <class T>
    std::shared_ptr<T> GetModule() const {
        for (const auto& m : serverModules())
            if (auto t = std::dynamic_pointer_cast<T>(m)) return t;
        return nullptr;
    }
    virtual std::shared_ptr<IGamemodeData> GetGamemodeData() const = 0;
    virtual std::shared_ptr<GamemodeSettings> GetGamemodeSettings() const = 0;
    // Records of another type than the server's are the caller's error (std::bad_cast).
    virtual void SetGamemodeData(std::shared_ptr<IGamemodeData> data) = 0;
    virtual void SetGamemodeSettings(std::shared_ptr<GamemodeSettings> settings) = 0;
    // Appends the players to the server's list.
    virtual void SetPlayers(std::vector<MatchPlayerPtr> players) = 0;
    virtual const std::vector<MatchPlayerPtr>& players() const = 0;
};

class StormvaleNetwork : public SingletonMonoBehaviour<StormvaleNetwork>, public ICurrentMatchSource {
public:
    static constexpr const char* kTypeName = "Quelmark.Net.StormvaleNetwork";
    static constexpr float MIN_RESYNC_REQUEST_INTERVAL_SECONDS = 1.0f;

    // ---- process-wide state ----
    static LobbyPlayer& localPlayer();
    static DisconnectionReason lobbyserverDisconnectReason;
    static DisconnectionReason gameserverDisconnectReason;
    static GameServerDisconnect& gameServerDisconnect();
    static LobbyServerDisconnect& lobbyServerDisconnect();
    static FailedToConnectToGameServerEvent& failedToConnectToGameServer();

    static const std::string& playerName() { return localPlayer().playerName; }
    static void SetPlayerName(const std::string& v) { localPlayer().playerName = v; }
    static const std::string& playfabId() { return localPlayer().playerID; }
    static void SetPlayfabId(const std::string& v) { localPlayer().playerID = v; }
    void SetPlayFabId(const std::string& id) { SetPlayfabId(id); }

    // The match listings of the last update; nothing before the first one.
    static const std::vector<LobbyMatchPtr>* matches();
    static std::optional<std::string> lastMatchUpdate();
    static bool isMasterClient();
    static MatchPlayerPtr localMatchPlayer();
    static DisconnectionReason lobbyserverDisconnectReasonValue() { return lobbyserverDisconnectReason; }

    // ---- instance state ----
    // The lobby and match state live in the session objects below; the names here are views
    // of them (the lists read-only: only the session's handling changes them).
private:
    LobbySession lobby_;
    MatchSession match_;

public:
    const LobbySession& lobbySession() const { return lobby_; }
    const MatchSession& matchSession() const { return match_; }

    const std::shared_ptr<MatchUpdate>& latestMatches = lobby_.latestMatches;
    bool& authenticated = lobby_.authenticated;
    PartyPtr& party = lobby_.party;
    const std::vector<SvlFriendInfoPtr>& friends = lobby_.friends;
    bool& loadedIntoMatchScene = match_.loadedIntoMatchScene;
    std::shared_ptr<MatchResult>& lastMatchResult = match_.lastMatchResult;
    std::shared_ptr<ICustomLobby>& currentCustomLobby = lobby_.currentCustomLobby;
    int maxReconnectAttempts = 5;
    float matchDelayForReconnectInSeconds = 1.0f;
    MatchGameModeType& lastSelectGamemode = lobby_.lastSelectGamemode;
    MatchType& lastSelectMatchType = lobby_.lastSelectMatchType;
    ReceivedNewCustomProperties receivedNewCustomProperties;
    OnLocalPlayerSpawned onLocalPlayerSpawned;
    const std::vector<LobbyPlayerPtr>& playersInQueue = lobby_.playersInQueue;
    bool& isInQueue = lobby_.isInQueue;
    bool& wasQueuedAndInMatch = match_.wasQueuedAndInMatch;
    bool& isRejoining = match_.isRejoining;
    std::shared_ptr<MatchFoundResponse>& gameServerDetails = match_.gameServerDetails;
    StartLoadingScenesEvent loadLoginSceneEvent;
    StartLoadingScenesWithActionsEvent loadSceneWithActions;
    const std::map<std::string, std::function<void(const std::string&)>>& customMatchCodeCallbacks =
        lobby_.customMatchCodeCallbacks;
    MatchEndedEvent matchEndedEvent;
    int64_t& timeOfGameServerDisconnect = match_.timeOfGameServerDisconnect;  // .NET ticks, local date and time
    engine::RoutineHandle connectToGameServer;
    double& timeOfAppPauseRealtime = match_.timeOfAppPauseRealtime;
    double& lastResyncRequestRealtime = match_.lastResyncRequestRealtime;

    // The current match; setting nothing also clears the cached local match player.
    const MatchPtr& currentMatch() const { return match_.currentMatch; }
    void SetCurrentMatch(MatchPtr m);
    IUnityClient* localClient() const { return localClient_; }
    IUnityClient* localMatchClient() const { return localMatchClient_; }
    void SetLocalMatchClient(IUnityClient* c) { localMatchClient_ = c; }
    CachedSceneObjects& cachedBehaviours() { return cachedBehaviours_; }

    bool isInLobby() const;
    bool isInMatch() const;
    bool isInParty() const { return party != nullptr; }

    // The settings asset, loaded on first use and cached.
    const NetworkSettings& networkSettings();

    // The front-end services the lobby handling opens windows with: the registered
    // ILobbyFrontend service, else a stand-in.
    static ILobbyFrontend& frontend();
    // The item database as the lobby handling reads it: the registered ILobbyItemDatabase
    // service, else a stand-in.
    static ILobbyItemDatabase& itemDatabase();

    // ---- listener registry ----
    // Registers the listener until the token dies (an empty token when there is no manager).
    static ListenerToken Listen(INetworkMessageListener* listener);
    static ListenerToken Listen(ChatBase* listener);
    // Registration by hand: Remove takes out the first registration of the listener.
    static void AddNetworkListener(INetworkMessageListener* listener);
    static void AddNetworkListener(ChatBase* listener);
    static void RemoveNetworkListener(INetworkMessageListener* listener);
    static void RemoveNetworkListener(ChatBase* listener);
    const std::vector<INetworkMessageListener*>& GetMessageListeners() const { return cachedBehaviours_.staticBehaviours.items(); }
    const std::vector<ChatBase*>& GetChats() const { return cachedBehaviours_.chats.items(); }

    // Calls the callback for every listener registered when the call began that implements T
    // and is still registered when its turn comes, in registration order; each call guarded.
    template <class T>
    void ExecuteOnNetworkMessageListeners(const std::function<void(T&)>& callback);
    void ExecuteOnChats(const std::function<void(ChatBase&)>& callback);

    // ---- connections ----
    template <class T>
    T* InitializeLobbyClient();
    template <class T>
    T* CreateMatchClient();
    template <class T>
    T* InitializeMatchClient();

    // The in-process match server of a mode, added to the manager's object.
    IMatchServer* CreateOfflineServer(MatchGameModeType mode);
    // Starts an in-process match (data, settings and players may be nothing).
    void SetupOfflineClient(MatchGameModeType mode, const std::string& mapName, std::shared_ptr<IGamemodeData> data,
                            std::shared_ptr<GamemodeSettings> settings, std::optional<std::vector<MatchPlayerPtr>> players);
    // Factories of the in-process match servers by mode (filled by the offline game modes).
    using OfflineServerFactory = std::function<IMatchServer*(engine::GameObject& owner, MatchGameModeType mode)>;
    // The service key of that factory.
    struct OfflineServerFactoryService {
        using ServiceValue = OfflineServerFactory;
    };

    // Connects the game-server connection: first attempt at once, each further one after
    // matchDelayForReconnectInSeconds of real time; the callback gets "" or the failure text.
    void ConnectToGameServer(const std::string& ip, uint16_t tcp, uint16_t udp,
                             std::function<void(const std::string&)> callback, bool authenticate = true);
    // Connects the given connection again to the address and ports it holds, with up to
    // maxReconnectAttempts tries, in a routine (the main thread is never blocked). done gets
    // true when the connection ended Connected.
    engine::RoutineHandle ConnectToServerSync(IUnityClient* client, bool authenticate, std::function<void(bool)> done);
    void TrySendMatchResyncRequest();
    void CatchUpMatchTimerAfterResume();
    PlayerProfile GenerateProfile() const;

    // The running game mode and its HUD: the registered IMatchFrontend service, else a stand-in.
    static IMatchFrontend& matchFrontend();
    // Where object, view, remote-call and synchronised-value messages go: the registered
    // IReplicationHandler service, else a handler that logs and drops them.
    static IReplicationHandler& replication();

    // ---- game-server handling (game_server_handling.cpp) ----
    // Every message of the game server: tags 1 to 53 by the handling table, 65535 stores the
    // disconnection reason, anything else is ignored. A payload that cannot be read is
    // logged and the message skipped.
    void OnGameServerMessageReceived(IUnityClient& sender, MessageReceivedEventArgs& args);
    // The same for the in-process server (tags 1 to 52; payloads are the objects).
    void OnGameServerMessageReceived(IUnityClient& sender, OfflineMessageReceivedEventsArgs& args);
    // The game-server connection was lost (offline: the loopback client disconnected).
    void OnGameServerDisconnected(bool offline);
    // Applies a state change the match stream announced.
    void OnMatchStateChanged(MatchState newState, const NetworkHashtable& stateData);

    // The decoded values of one game-server message (net/session/game_message.hpp).
    using GameMessage = quelmark::GameMessage;
    // The game-server tags' subscriptions: the session's and the replication code's are made
    // with the manager; a later subsystem subscribes its own tags here.
    GameMessageRouter& gameRouter() { return gameRouter_; }
    const GameMessageRouter& gameRouter() const { return gameRouter_; }
    LobbyMessageRouter& lobbyRouter() { return lobbyRouter_; }

    // Replacement game-server handlers for tests and tools; an empty one leaves the
    // handling above in place.
    struct GameServerHandlers {
        std::function<void(IUnityClient&, MessageReceivedEventArgs&)> online;
        std::function<void(IUnityClient&, OfflineMessageReceivedEventsArgs&)> offline;
        std::function<void(bool offline)> disconnected;
    } gameServerHandlers;

    // ---- lobby handling (lobby_handling.cpp) ----
    void OnLobbyMessage(IUnityClient& sender, MessageReceivedEventArgs& args);
    void OnOfflineLobbyMessage(IUnityClient& sender, OfflineMessageReceivedEventsArgs& args);
    void OnLobbyDisconnected();
    void ReceivedNotification(const std::string& message);
    void HandleNotification(const std::string& message);
    void HandlePartyInvite(const quelmark::Invite& invite);
    // Builds the rank record from a match result's custom data and caches it with the item
    // database; false when there was nothing to cache.
    bool CacheRankUpdateFromMatchResult(const NetworkHashtable* customData);
    static int ReadInt(const NetworkHashtable& table, const std::string& key);
    static bool ReadBool(const NetworkHashtable& table, const std::string& key);
    static std::string ReadString(const NetworkHashtable& table, const std::string& key);

    // ---- lobby requests (lobby_requests.cpp) ----
    void SearchForMatch(MatchType matchType, MatchGameModeType mode, std::optional<std::string> preferredMap);
    static void CancelSearchForMatch();
    static void LeaveMatch(bool leaveLocally, bool resetGameServerDetails);
    void LeaveCustomMatch(bool leaveLocally);
    bool CreateMatch();
    bool JoinMatch(const std::string& roomID);
    bool RequestCustomMatchCode(const std::string& matchID, std::function<void(const std::string&)> onCodeReceived);
    void StartCustomMatch();
    void EditMapName(const std::string& mapName);
    void EditGamemode(MatchGameModeType mode);
    void EditGamemodeSettings(std::shared_ptr<GamemodeSettings> settings);
    void EditGamemodeData(std::shared_ptr<IGamemodeData> data);
    void KickFromCustomMatch(const MatchPlayer& player);
    void ChangeTeam(const MatchPlayer& player);
    void Invite(const std::string& receiverID);
    void JoinParty(const std::string& partyID, std::shared_ptr<NetworkHashtable> customProperties);
    void LeaveParty();
    void TransferPartyLeadership(const std::string& newOwner);
    void KickMember(const std::string& toBeKickedID);
    void SendChatMessage(const std::string& content, ChatType chatType, const std::string& receiverID);
    void RequestFriendList();
    void ChangeUsername(const std::string& username);

    // ---- networked objects (networked_objects.cpp) ----
    // The views of the match by use, found by Guid; emptied when the match is left.
    ObjectDirectory& objects();
    const ViewSet& streamableObjects() const;
    const ViewSet& rpcObjects() const;
    const ViewSet& fortificationObjects() const;
    const ViewSet& syncValueObjects() const;
    const ViewSet& allNetworkedObjects() const;
    // Local spawn of a catalogue item from the pool, announced to the server; playerIdHash 0
    // spawns for the local player, another value for the match player with that hash.
    engine::GameObject* InstantiateObject(const std::shared_ptr<ItemObject>& identity,
                                          std::optional<engine::Vector3> position,
                                          std::optional<engine::Quaternion> rotation,
                                          std::shared_ptr<NetworkHashtable> instData, int32_t playerIdHash = 0);
    // Announces an entity already in the scene, for the local player (playerIdHash 0) or the
    // match player with that hash (a bot this client runs).
    engine::GameObject* InstantiateObject(Entity* entity, const std::shared_ptr<ItemObject>& identity,
                                          std::shared_ptr<NetworkHashtable> instData, int32_t playerIdHash = 0);
    engine::GameObject* InstantiateOperator(const std::shared_ptr<ItemObject>& operatorID, const SelectionResult& selection,
                                            std::optional<engine::Vector3> position,
                                            std::optional<engine::Quaternion> rotation, int32_t playerIdHash = 0);
    engine::GameObject* SetupObject(Entity* entity, const std::shared_ptr<ItemObject>& identity, engine::Vector3 position,
                                    engine::Quaternion rotation, std::shared_ptr<NetworkHashtable> instData,
                                    int32_t playerIdHash);
    // Remote spawn of a record the server announced.
    void InstantiateObjectOther(std::shared_ptr<NetworkedObject> result);
    // Asks the server to remove a networked object.
    void Destroy(engine::GameObject* gameObject);
    void PutInNetworkedList(NetworkView* view);
    bool TryGetObjectByGuid(const Guid& id, std::shared_ptr<NetworkedObject>& networkedObject) const;
    void RemoveObjectsFromList(const std::string& playerID, const Guid& objectID, bool dontDestroyObject);
    void RemoveObjectFromPlayer(const std::string& playerID, const Guid& objectID);
    static Guid GenerateGuid() { return Guid::NewGuid(); }

    // ---- gameplay requests (gameplay_requests.cpp) ----
    void SelectionComplete(const SelectionResult& result);
    void ClaimOperator(const std::string& operatorID);
    static void ReadyForMatch();
    void LoadedIntoScene();
    static std::shared_ptr<HitObjectRequest> CreateHitObject(engine::Vector3 startPosition, engine::Vector3 position,
                                                             engine::Vector3 normal, const std::string& weaponId,
                                                             TypeOfHit typeOfHit, engine::Collider* hitCollider);
    void HitObjects(NetworkView* viewRef, const std::vector<std::shared_ptr<HitObjectRequest>>& hitObjects);
    void Scan(const std::vector<Guid>& objectsSpotted, int32_t playerID);
    void DefuserDeployed(engine::Vector3 position, NetworkView* view);
    void DefusedDefuser(NetworkView* view);
    void PickupDefuser();
    void DefenderMapStatusUpdate(bool isOutsideMap, int32_t playerID);
    void Ping(engine::Vector3 pingPos, engine::Vector3 normal, int32_t physicsLayer, PingType type);
    void Suicide();
    void RequestRespawn();

    // ICurrentMatchSource
    std::optional<CurrentMatchInfo> CurrentMatch() const override;


    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationFocus(bool focused) override;

private:
    void LoadNetworkSettings();
    void Resume();
    void HookOnlineLobby(UnityClient* client);
    void HookOfflineLobby(OfflineUnityClient* client);
    void HookMatchClient(IUnityClient* client);
    // Game-server handling helpers (game_server_handling.cpp).
    static GameMessageRouter MakeGameRouter();
    GameMessageRouter gameRouter_ = MakeGameRouter();
    void ApplyMatchStream(MessageReader& r);
    void ApplyAuthenticated(MatchPtr match, bool offline);
    void ApplyOldPlayerLeft(const std::string& playerId, bool offline);
    void ApplyPlayerDied(const PlayerDiedInfo& died, bool offline);
    // The HUD notice, then the menu with the "Disconnect" modal; without a HUD straight to
    // the menu and the modal.
    void ReturnToMenu(const std::string& notice, const std::string& modalText);
    // Clears the match after the server ended it (lost, result): always locally, telling the
    // lobby and closing the game-server connection as far as they are up.
    void EndMatchFromServer();
    // Decodes one lobby message whole, then its subscription applies it: state first, then
    // the listeners.
    void DispatchLobbyMessage(uint16_t tag, MessageReader* reader, const OfflineMessageReceivedEventsArgs* offline);
    static LobbyMessageRouter MakeLobbyRouter();
    LobbyMessageRouter lobbyRouter_ = MakeLobbyRouter();
    void OnDepartedPartyMember(const LobbyPlayerPtr& member);
    void ApplyProfileChange(const ProfileChangeEvent& change);
    void ClearViewLists();
    void DestroyConnection(IUnityClient*& slot);
    engine::Routine ConnectRoutine(std::string ip, uint16_t tcp, uint16_t udp,
                                   std::function<void(const std::string&)> callback);
    engine::Routine ConnectSyncRoutine(IUnityClient* client, std::function<void(bool)> done);

    std::shared_ptr<IReplicationBridge> replicationBridge_;
    std::shared_ptr<ObjectDirectory> objects_;  // made on first use (networked_objects.cpp)
    engine::ServiceToken currentMatchService_;  // this manager as the current-match source
    IUnityClient* localClient_ = nullptr;
    IUnityClient* localMatchClient_ = nullptr;
    int matchDisconnectHandlerId_ = 0;  // online game-server disconnect subscription
    CachedSceneObjects cachedBehaviours_;
    std::shared_ptr<NetworkSettings> cachedSettings_;
    static MatchPlayerPtr& localMatchPlayerCache();
};

// ---------------------------------------------------------------- templates

template <class T>
void StormvaleNetwork::ExecuteOnNetworkMessageListeners(const std::function<void(T&)>& callback) {
    cachedBehaviours_.staticBehaviours.template ForEachOf<T>([&](T& typed) {
        try {
            callback(typed);
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    });
}

template <class T>
T* StormvaleNetwork::InitializeLobbyClient() {
    DestroyConnection(localClient_);
    T* client = gameObject().AddComponent<T>();
    localClient_ = client;
    client->InitClient();
    if constexpr (std::is_same_v<T, UnityClient>) HookOnlineLobby(client);
    else if constexpr (std::is_same_v<T, OfflineUnityClient>) HookOfflineLobby(client);
    return client;
}

template <class T>
T* StormvaleNetwork::CreateMatchClient() {
    DestroyConnection(localMatchClient_);
    matchDisconnectHandlerId_ = 0;
    T* client = gameObject().AddComponent<T>();
    localMatchClient_ = client;
    client->InitClient();
    return client;
}

template <class T>
T* StormvaleNetwork::InitializeMatchClient() {
    T* client = CreateMatchClient<T>();
    if (client) HookMatchClient(client);
    return client;
}

}  // namespace quelmark
