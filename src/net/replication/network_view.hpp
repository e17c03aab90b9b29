#pragma once
// NetworkView: the component that makes an object networked. It holds the object's network
// identity (owner id text, 16-byte object id), tells whether the local client owns it, keeps
// the object's synchronisation partners (stream partners, disposable components, the
// in-process server's authority components, remote methods, synchronised properties),
// switches owner-only components on and off, and while the local client owns the object
// sends its stream every send interval of real time.
//
// The view does not register itself: the network manager's spawn code calls SetPlayerValues
// and EnableView and files it into the object directory (object_directory.hpp), which the
// view leaves when it goes.
//
// AINetworkView is the bot variant: never mine; the client named by its synchronised
// property currentOwner runs the bot, streams it and may change its values.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/object_directory.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"

namespace quelmark {

enum class ControlledBy : int32_t { Player = 0, Server = 1, Scene = 2 };
enum class ActiveState : int32_t { Inactive = 0, Active = 1 };

class OfflineUnityClient;
class IMatchServer;
class NetworkView;

// An in-process server that sends its responses itself (its own guards and generator state);
// the authority components hand theirs to it when their loopback's server is one.
class IOfflineResponseSink {
public:
    virtual ~IOfflineResponseSink() = default;
    // False when nothing was sent.
    virtual bool Send(uint16_t tag, std::any payload, int customPlayerId) = 0;
};

// The in-process server hears through it that an authority component's object is gone:
// the owner (none for a server object), the object's record, and whether the client is told
// some other way (silent).
class OfflineObjectDestroyedEvent
    : public EventManager<OfflineObjectDestroyedEvent, MatchPlayerPtr, NetworkedObjectPtr, bool> {};

// An authority component of the in-process match server on a networked object. It exists only
// in offline play: the view adds the types its object names (IAttachOfflineComponent) when it is
// enabled, initialises each with the server's record of the object and destroys them with
// itself. Everything it sends goes to the loopback client as payload objects.
class OfflineComponent : public engine::Component {
public:
    engine::Ref<OfflineUnityClient> client;  // the loopback client of the match
    MatchPtr match;                          // the current match
    engine::Ref<NetworkView> view;           // the object's view
    NetworkedObjectPtr networkedObject;      // the server's record; its table holds the synchronised values
    std::unique_ptr<OfflineObjectDestroyedEvent> offlineObjectDestroyedEvent;

    // The loopback client's server as a match server; none once the loopback has no server.
    IMatchServer* server() const;

    // The creation hook: takes the loopback client, its server, the current match and the view.
    void Awake() override;
    // The client's synchronised value for the object; true when taken (the base takes none).
    virtual bool OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value);
    // The client's remote call on the object; true when handled (the base handles none).
    virtual bool RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                             const std::vector<std::shared_ptr<NetworkedValue>>& arguments);
    // Stores the record (subclasses extend it).
    virtual void InitializeOfflineServerObject(const NetworkedObjectPtr& networkedObject);
    // Passes the call's name and arguments to RPCReceived.
    bool OnRPC(const MatchPlayerPtr& sender, const RPCEvent& rpcEvent);

    // Publishes a synchronised value: the object's table first (added or replaced), then
    // ReceivedSyncValue (36) with the owner id, the Guid, the name and the value.
    void UpdateSyncVar(const std::string& fieldName, bool value);
    void UpdateSyncVar(const std::string& fieldName, float value);
    void UpdateSyncVar(const std::string& fieldName, RecordPtr value);
    // ShowCustomPopupMessage (24) with the text, unless the object's owner is a bot.
    void SendNotification(const std::string& message);
    // Tells the server the object is gone and the client must hear of it (ObjectDestroyed).
    void Destroy();
    // The same when another message already tells the client (a death).
    void DestroySilent();
    // Destroy or DestroySilent ran: the object is told gone once, later calls do nothing.
    bool gone() const { return gone_; }

    // The match player who owns the object; none for a server object or without a record.
    MatchPlayerPtr Owner() const;
    // Hands a response to the server's sender, else to the loopback client (nothing without one).
    void SendToClient(uint16_t tag, std::any payload) const;

    const char* typeName() const override { return "OfflineComponent"; }

private:
    void Bind();
    void RaiseDestroyed(bool silent);
    void Publish(const std::string& fieldName, std::any value);
    bool gone_ = false;
};

// Components that want authority components added in offline matches (by type name):
// IAttachOfflineComponent, core/services/offline_attach.hpp.

// A held item's synchronised properties and remote methods, attached to its holder's view.
class IDynamicSynchronizer {
public:
    virtual ~IDynamicSynchronizer() = default;
    virtual const std::vector<SyncValueAttributePtr>& syncValues() = 0;
    virtual const std::vector<DRPCPtr>& rpcs() = 0;
    virtual void Attached(NetworkHashtable* instData) = 0;
};

// When an object carries one, it (not EnableView) starts and stops the view's stream.
class IClaimableNetworkedController {
public:
    virtual ~IClaimableNetworkedController() = default;
    virtual bool isClaimedAndCurrentlyUsed() const = 0;
};

// Sends one object stream (request SyncCustomValues, 5) on the game-server connection.
class IObjectStreamSender {
public:
    virtual ~IObjectStreamSender() = default;
    // False when there is no game-server connection (nothing was sent).
    virtual bool SendObjectStream(std::shared_ptr<MessageWriter> writer, bool reliable, bool cacheForSilentReconnect,
                                  int32_t ownerId) = 0;
};
// nullptr when none is installed. The caller keeps the sender alive while set.
IObjectStreamSender* ObjectStreamSender();

// The seconds of one stream tick from the network settings (1 / tickRate; 1/16 by default).
float DefaultSendRate();

// A sibling component of a view by one of its interfaces, held weakly: once the component is
// destroyed get() gives nullptr, so a sibling destroyed on its own leaves nothing stale in the
// view's lists (the view skips it). Compares equal to the pointer it was made from, alive or
// not. A partner that is not an engine object is held as it is (its owner keeps it alive).
template <class I>
class ViewSibling {
public:
    ViewSibling() = default;
    ViewSibling(std::nullptr_t) {}
    ViewSibling(I* p) : ptr_(p), life_(dynamic_cast<engine::Object*>(p)), tracked_(life_.alive()) {}
    I* get() const { return !tracked_ || life_.alive() ? ptr_ : nullptr; }
    friend bool operator==(const ViewSibling& a, const I* b) { return a.ptr_ == b; }
    friend bool operator==(const ViewSibling& a, const ViewSibling& b) { return a.ptr_ == b.ptr_; }

private:
    I* ptr_ = nullptr;
    engine::Ref<engine::Object> life_;
    bool tracked_ = false;
};

class NetworkView : public engine::Component, public IReplicatedView, public INetworkStreamView {
public:
    static constexpr uint16_t kSyncCustomValuesTag = 5;

    int32_t playerIDHash = 0;
    MatchPlayerPtr _currentPlayerCached;
    StreamObjectType objectType = StreamObjectType::Operator;
    std::string playerID;
    Guid objectID;
    ControlledBy controlledBy = ControlledBy::Player;
    float sendRate_ = 0;
    std::vector<engine::Ref<engine::Component>> componentsOnlyLocalClient;
    std::vector<engine::Ref<engine::Component>> componentsOnStart;
    std::shared_ptr<NetworkHashtable> instantiationData;
    ActiveState activeState = ActiveState::Active;
    bool isServerManaged_ = false;
    // The stream partners and the components told of the object's instantiation and disposal.
    std::vector<ViewSibling<ISynchronizeView>> toSynchronizeViews;
    std::vector<ViewSibling<IDisposableComponent>> toDisposeableObjects;
    std::vector<engine::Ref<OfflineComponent>> offlineComponents;
    RemoteMethodTable rpcs;
    SyncValueTable syncValueInfos;
    NetworkedObjectPtr networkedObjectReference;
    bool isBeingDisposed = false;
    engine::RoutineHandle cachedSyncRoutine;
    std::unique_ptr<engine::ResettableWait> waitForTick;

    // ---- properties ----
    const std::string& currentPlayerID() const override { return playerID; }
    Guid currentObjectID() const override { return objectID; }
    int32_t currentPlayerIDHash() const override { return playerIDHash; }
    void SetCurrentPlayerIDHash(int32_t v) { playerIDHash = v; }
    const MatchPlayerPtr& currentPlayer() const { return _currentPlayerCached; }
    StreamObjectType currentObjectType() const { return objectType; }
    float sendRate() const override { return sendRate_; }
    void SetSendRate(float v) { sendRate_ = v; }
    bool isServerManaged() const { return isServerManaged_; }
    void SetIsServerManaged(bool v) { isServerManaged_ = v; }
    float currentPlayerPing() const override { return _currentPlayerCached ? _currentPlayerCached->ping() : -1.0f; }

    // The owner's id equals the local player's backend id (ordinal).
    bool isMine() const override;
    bool usesStream() const { return !toSynchronizeViews.empty(); }
    bool usesRPCs() const { return !rpcs.empty(); }
    bool usesSyncValues() const { return !syncValueInfos.empty(); }

    // ---- life ----
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    virtual void OnValidate() {}

    void SetPlayerValues(const MatchPlayerPtr& player, const Guid& id, std::shared_ptr<NetworkHashtable> instData,
                         NetworkedObjectPtr networkedObject);
    virtual void EnableView();
    void PreloadForOffline();
    void ToggleComponents(bool enable);
    void ParseInstantiationData();

    // ---- streams ----
    void StartSyncRoutine();
    void DisableSyncRoutine();
    bool streaming() const { return cachedSyncRoutine.running(); }
    virtual engine::Routine SynchronizeStreamRoutine();
    // Builds and sends one stream; false when nothing was sent.
    virtual bool SynchronizeObjectStream();
    // Applies a received stream; the reader stands behind the stream's header.
    void OnSyncCustomValues(MessageReader& reader);

    // ---- permissions, items ----
    bool AllowChangingSyncValues() const override;
    void Attach(IDynamicSynchronizer& synchronizer);
    void Detach(IDynamicSynchronizer& synchronizer);

    // ---- offline authority components ----
    template <class T>
    T* GetOfflineComponent() const {
        for (const auto& c : offlineComponents)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<engine::Ref<OfflineComponent>>& GetOfflineComponents() const { return offlineComponents; }
    void AddToOfflineComponents(OfflineComponent* c);
    void RemoveOfflineComponents(OfflineComponent* c);

    // ---- removal ----
    virtual void DisableObject();
    void ForceDisableObject();

    // ---- remote calls and synchronised values ----
    bool RPC(const std::string& methodName, RPCTypes sendTo, const std::vector<std::any>& parameters = {},
             int32_t ownerId = 0) {
        return rpcs.RPC(*this, methodName, sendTo, parameters, ownerId);
    }
    void OnRPC(const RPCEvent& rpcEvent, bool fromServer) { rpcs.OnRPC(*this, rpcEvent, fromServer); }
    bool SyncValue(const std::string& propertyName) { return syncValueInfos.SyncValue(*this, propertyName); }
    bool SyncValue(const std::string& propertyName, const std::any& value) {
        return syncValueInfos.SyncValue(*this, propertyName, value);
    }
    void OnSyncValueChange(MessageReader& reader) { syncValueInfos.OnSyncValueChange(*this, reader); }
    void OnSyncValueChange(const SyncVar& syncVar) { syncValueInfos.OnSyncValueChange(*this, syncVar); }
    void OnSyncValueChange(const std::string& nameOfVal, const std::any& value) {
        syncValueInfos.OnSyncValueChange(*this, nameOfVal, value);
    }
    void InjectSnycValues(const std::vector<SyncValueAttributePtr>& entries) {
        syncValueInfos.InjectSnycValues(*this, entries);
    }

    // ---- IReplicatedView ----
    engine::Object& viewObject() override { return *this; }
    std::string viewObjectName() const override { return gameObject().GetName(); }
    NetworkHashtable* viewInstantiationData() override { return instantiationData.get(); }
    RemoteMethodTable& remoteMethods() override { return rpcs; }
    SyncValueTable& syncValues() override { return syncValueInfos; }


protected:
    friend class ObjectDirectory;
    // The creation steps shared with the bot view: send rate and binding of the lists.
    void BindLists();
    // One send of the stream layout with the given owner id.
    bool SendStream(int32_t ownerId);

private:
    DirectoryFiling directoryFiling_;  // where the view is filed; ends with the view
    // The writer of the last send, written again by the next one once no sender still holds
    // it (its buffer keeps its size, so a steady stream allocates nothing).
    std::shared_ptr<MessageWriter> streamWriter_;
};

class AIClaimedByPlayerEvent : public EventManager<AIClaimedByPlayerEvent, class AINetworkView*> {
public:
    AIClaimedByPlayerEvent() = default;
};
class AIUnclaimedByPlayerEvent : public EventManager<AIUnclaimedByPlayerEvent, class AINetworkView*> {
public:
    AIUnclaimedByPlayerEvent() = default;
};

class AINetworkView : public NetworkView, public IDisposableComponent {
public:
    std::string currentOwner;
    std::unique_ptr<AIClaimedByPlayerEvent> aiClaimedByPlayer = std::make_unique<AIClaimedByPlayerEvent>();
    std::unique_ptr<AIUnclaimedByPlayerEvent> aiUnclaimedByPlayer = std::make_unique<AIUnclaimedByPlayerEvent>();

    bool isMine() const override { return false; }
    bool isBotView() const override { return true; }
    bool isLocalClientMaintaining() const override;

    void Awake() override;
    void OnValidate() override;
    void EnableView() override;
    bool SynchronizeObjectStream() override;
    bool AllowChangingSyncValues() const override;

    // The change hook of currentOwner (runs before the property takes the value).
    void OnOwnerChanged(const std::string& oldOwner, const std::string& newOwner);
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;


private:
    void Claimed(bool byLocal);
};

// The scene object's own view, or none.
NetworkView* GetNetworkView(const engine::GameObject* go);

// Declares the views to the type registry (and currentOwner to the replication registry).
void RegisterNetworkViewTypes();

}  // namespace quelmark
