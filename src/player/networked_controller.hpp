#pragma once
// Controllables that exist on every client of a match (operators, drones, security cameras):
// NetworkedController<T1,T2> joins a controllable to its object's network view: whether it is
// in use ("isCurrentlyUsed") and its state record T2 ("StateData") are synchronised values, the
// players watching it as spectators are counted ("SpectatePlayer"), a bot's navigation agent
// and behaviour tree follow its use, and a key press scans the aimed area.
// ClaimableNetworkedController<T1,T2> is taken over by whoever uses it: "claimedBy" holds the
// user's id and anybody may write it.
//
// The registry calls PreUnclaim on the controllable being left and PreClaim on the one being
// entered before it runs their deselect and select routines.
//
// The logic that does not depend on the type parameters is NetworkedControllerCore
// (networked_controller.cpp); the templates bind it to their SimpleController base.

#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/controller_interfaces.hpp"
#include "player/controller_handler.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_registry.hpp"
#include "player/controller.hpp"

namespace quelmark::player {

// Marks the security cameras, so that the registry and the game modes can ask for any of them.
class ICamController : public virtual IController {
public:
    virtual ~ICamController() = default;
};

// What the controllables ask of the running game mode. The game mode registers it while it
// lives; without one the mode is not the classic one and nothing picks a spectating target.
class IControllableGameMode {
public:
    virtual ~IControllableGameMode() = default;
    virtual bool isClassicMode() const = 0;
    // Picks something else for the spectating local player to watch.
    virtual bool HandleSpectating() = 0;
    // A bot uses one controllable at a time: every other in-use controllable on the player's
    // active bot views is put out of use.
    virtual void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer& player, const INetworkedController* keep) = 0;
};

// The parts of a networked controllable that do not depend on its input and record types.
class NetworkedControllerCore {
public:
    static constexpr const char* ScanTab = "Scan";

    bool forceSwitchControllerOnStart = true;
    engine::Ref<NetworkView> _cachedView;
    bool isSpectatingThisObject = false;
    // Ids of the other players watching this controllable as spectators.
    std::vector<std::string> playersSpectating;
    engine::Ref<engine::Component> navMeshAgent;
    engine::Ref<engine::Component> behaviorTree;
    bool useInputBasedScanning = true;
    engine::KeyCode inputForScanning = engine::KeyCode::U;
    float scanRadius = 5;
    uint32_t scanLayerMask = 0;
    uint32_t blockerMask = 0;
    engine::Ref<engine::Camera> scanCamera;
    float scanTimer = 2;
    engine::RoutineHandle scanRoutine;

    virtual ~NetworkedControllerCore() = default;

    // The controllable as a component and as the registry sees it.
    virtual engine::Component& host() = 0;
    virtual const engine::Component& host() const = 0;
    virtual ControllerBase& controller() = 0;
    virtual INetworkedController& networked() = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    virtual bool isCurrentlyUsedAndMine() const = 0;

    // The object's view, found on first use.
    NetworkView* netView() const;
    bool viewIsMine() const;
    // The view is a bot's and this client runs the bot.
    bool isMaintainingBot() const;

    // Sends a remote call of this controllable through its view (player id 0); false without one.
    bool RPC(const std::string& methodName, RPCTypes sendTo, const std::vector<std::any>& parameters = {});

    // Remote call "SpectatePlayer": with spectate, appends the id (again when already listed),
    // without it removes one occurrence. An id that is no player of the current match, or an
    // append beyond the match's player count, is logged and ignored.
    void SpectatePlayer(bool spectate, std::string playerID);

    // The first-frame lookup of the bot's agent and tree.
    void FindBotParts();
    // Synchronises the in-use flag (owner or bot runner) and switches a maintained bot's agent
    // and tree. Calls setLocal with the value that holds on this client.
    void SetCurrentlyActive(bool active);
    // The selectable test of a controllable owned by another client.
    bool ForeignIsSelectable() const;
    // Whether the local match player is spectating; false without one.
    static bool LocalPlayerIsSpectating();
    static const std::string& LocalPlayerId();
    // The controllable's spawn: register, bot use, marker, owner switch.
    void Spawned();
    // Entering and leaving by the registry.
    void PreClaimNetworked();
    void PreUnclaimNetworked();
    void DisableSpectatingOfThisObject();
    // The hook of isCurrentlyUsed.
    void CurrentlyUsedChanged(bool oldState, bool newState);
    // Raises the state event with the view's player.
    void StateChanged(ControllerStateUpdateEvent& event, const IControllerStateData* newData);
    // Despawn of a networked controllable.
    void Disposed();

    // The scan: a press starts the timer and, after scanTimer unscaled seconds, reports the
    // networked objects around the aimed point.
    void ScanArea();
    void ScanAreaCanceled();
    engine::Routine PerformScan();
    // The ids a scan from origin along forward would report (one per object).
    std::vector<Guid> CollectScan(engine::Vector3 origin, engine::Vector3 forward) const;

    // Hooks for the concrete controllable.
    virtual void InvokeOnPlayerSpectateDeInitalize() = 0;
    virtual void WriteIsCurrentlyUsed(bool value) = 0;

    // The bound input listener of the scan key.
    void OnScanPressed() { ScanArea(); }

protected:
    // The value the last successful or refused synchronisation left on this client.
    void SetUsedLocally(bool value) { WriteIsCurrentlyUsed(value); }
    bool listeningToScan_ = false;
};

// Binds the synchronised values and remote calls of a networked controllable (and of a
// claimable one) into its view's tables and partner lists, once.
void BindNetworkedControllerToView(engine::Component& controller, NetworkView& view, bool claimable);

template <class T1, class T2>
class NetworkedController : public SimpleController<T1>,
                            public NetworkedControllerCore,
                            public INetworkedController,
                            public ISynchronizeView,
                            public IDisposableComponent,
                            public ISpectatedController {
public:
    std::unique_ptr<ControllerStateUpdateEvent> controllerUpdateState = std::make_unique<ControllerStateUpdateEvent>();
    std::shared_ptr<T2> StateData_ = std::make_shared<T2>();

    // ---- synchronised values
    std::shared_ptr<T2> StateData() const { return StateData_; }
    virtual void SetStateData(std::shared_ptr<T2> value) {
        if (value) StateData_ = std::move(value);
    }
    bool isCurrentlyUsedValue() const { return this->_currentlyUsed; }
    void SetIsCurrentlyUsedValue(bool value) { SetCurrentlyUsed(value); }

    // ---- IController / SimpleController
    bool isMine() const override { return viewIsMine(); }
    bool isSelectable() const override { return viewIsMine() || ForeignIsSelectable(); }
    StreamObjectType objectType() const override {
        NetworkView* v = netView();
        return v ? v->objectType : this->_objectType;
    }
    bool spectatingObject() const override { return isSpectatingThisObject; }
    void SetSpectatingObject(bool value) override { isSpectatingThisObject = value; }
    bool isCurrentlyUsed() const override { return this->_currentlyUsed; }
    // Stores a change; a bot's controllable put in use makes the bot leave its others.
    void SetCurrentlyUsed(bool value) override {
        if (value == this->_currentlyUsed) return;
        this->_currentlyUsed = value;
        NetworkView* v = netView();
        if (value && v && !v->isMine() && v->isBotView() && v->currentPlayer())
            if (auto* mode = engine::FindService<IControllableGameMode>())
                (*mode)->SetCurrentlyUsedStateOnAttachedObjects(*v->currentPlayer(), this);
    }
    engine::Routine Select(bool ignoreFade) override { return NetworkBaseSelect(ignoreFade); }
    engine::Routine Deselect(bool ignoreFade) override { return SimpleController<T1>::Deselect(ignoreFade); }

    // ---- INetworkedController
    bool isCurrentlyUsedAndMine() const override { return isCurrentlyUsed() && viewIsMine(); }
    bool isServerManaged() const override {
        NetworkView* v = netView();
        return v && v->isServerManaged();
    }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const override {
        NetworkView* v = netView();
        player = v ? v->currentPlayer() : nullptr;
        return player != nullptr;
    }
    void PreClaim() override { PreClaimNetworked(); }
    void PreUnclaim() override { PreUnclaimNetworked(); }
    void SetCurrentlyActive(bool active) override { NetworkedControllerCore::SetCurrentlyActive(active); }
    NetworkView* view() const override { return netView(); }
    bool isForeignPlayerSpectating() const override { return !playersSpectating.empty(); }

    // ---- ISpectatedController
    bool isSpectatedByForeignPlayer() const override { return !playersSpectating.empty(); }
    bool isSpectatedHere() const override { return isSpectatingThisObject; }

    // ---- life (a networked controllable registers at its spawn, not when enabled)
    void Awake() override {
        SimpleController<T1>::Awake();
        if (StateData_ == nullptr) StateData_ = std::make_shared<T2>();
        if (NetworkView* v = netView()) BindNetworkedControllerToView(*this, *v, isClaimable());
    }
    void OnEnable() override {}
    void OnDisable() override {}
    void Start() override { FindBotParts(); }
    void OnDestroy() override {
        SimpleController<T1>::OnDestroy();
        playersSpectating.clear();
    }

    // ---- IDisposableComponent
    void ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) override { Spawned(); }
    void DisposeObject() override { Disposed(); }

    // ---- hooks
    virtual void OnCurrentlyUsedChanged(bool oldState, bool newState) { CurrentlyUsedChanged(oldState, newState); }
    virtual void OnStateDataChanged(std::shared_ptr<T2> /*oldData*/, std::shared_ptr<T2> newData) {
        StateChanged(*controllerUpdateState, newData.get());
    }

    // ---- the concrete controllable's parts
    virtual engine::Routine OnPlayerSpectateInitialize() = 0;
    virtual void OnPlayerSpectateDeInitalize() = 0;

    // The scan key.
    void ListenToInputs(T1* input) override {
        engine::Component* c = input;
        auto* in = dynamic_cast<InputControlComponent*>(c);
        InputControlButton* button = nullptr;
        if (!useInputBasedScanning || !in || !in->TryGetInput(inputForScanning, button)) return;
        button->performed += engine::Delegate<>::template Bind<&NetworkedControllerCore::OnScanPressed>(
            static_cast<NetworkedControllerCore*>(this));
    }
    void UnlistenFromInputs(T1* input) override {
        engine::Component* c = input;
        auto* in = dynamic_cast<InputControlComponent*>(c);
        InputControlButton* button = nullptr;
        if (!in || !in->TryGetInput(inputForScanning, button)) return;
        button->performed -= engine::Delegate<>::template Bind<&NetworkedControllerCore::OnScanPressed>(
            static_cast<NetworkedControllerCore*>(this));
    }

    // ---- NetworkedControllerCore
    engine::Component& host() override { return *this; }
    const engine::Component& host() const override { return *this; }
    ControllerBase& controller() override { return *this; }
    INetworkedController& networked() override { return *this; }
    void SetInputEnabled(bool enabled) override {
        if (T1* in = this->input.get()) in->SetEnabled(enabled);
    }
    void InvokeOnPlayerSpectateDeInitalize() override { OnPlayerSpectateDeInitalize(); }
    void WriteIsCurrentlyUsed(bool value) override { SetCurrentlyUsed(value); }

protected:
    virtual bool isClaimable() const { return false; }
    engine::Routine NetworkBaseSelect(bool ignoreFade) {
        if (LocalPlayerIsSpectating()) co_await OnPlayerSpectateInitialize();
        co_await SimpleSelect(ignoreFade);
    }
    // The controllable framework's own select routine.
    engine::Routine SimpleSelect(bool ignoreFade) { return SimpleController<T1>::Select(ignoreFade); }
};

// The claim logic that does not depend on the type parameters.
class ClaimableCore {
public:
    std::string claimedBy;
    bool isClaimedByLocal() const { return !claimedBy.empty() && claimedBy == NetworkedControllerCore::LocalPlayerId(); }
    void PreClaimClaimable(NetworkedControllerCore& core, bool canBeControlledWhileSpectating);
    void PreUnclaimClaimable(NetworkedControllerCore& core);
    void ClaimStateChangedCore(NetworkedControllerCore& core, const std::string& oldID, const std::string& newID);
    bool TryGetClaimer(std::shared_ptr<MatchPlayer>& player) const;
    virtual ~ClaimableCore() = default;
};

template <class T1, class T2>
class ClaimableNetworkedController : public NetworkedController<T1, T2>,
                                     public ClaimableCore,
                                     public IClaimableNetworkedController {
public:
    const std::string& claimedByValue() const { return claimedBy; }
    void SetClaimedByValue(std::string value) { claimedBy = std::move(value); }

    bool isCurrentlyUsed() const override { return !claimedBy.empty(); }
    void SetCurrentlyUsed(bool /*value*/) override {}
    bool isMine() const override { return isClaimedByLocal(); }
    bool isSelectable() const override { return true; }
    bool isClaimedAndCurrentlyUsed() const override { return isClaimedByLocal(); }
    bool isCurrentlyUsedAndMine() const override { return isClaimedByLocal(); }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const override { return TryGetClaimer(player); }
    void PreClaim() override { PreClaimClaimable(*this, this->canBeControlledInSpectation); }
    void PreUnclaim() override { PreUnclaimClaimable(*this); }
    engine::Routine Select(bool ignoreFade) override { return ClaimableSelect(ignoreFade); }
    void OnCurrentlyUsedChanged(bool /*oldState*/, bool /*newState*/) override {}
    virtual void ClaimStateChanged(std::string oldID, std::string newID) { ClaimStateChangedCore(*this, oldID, newID); }
    void DisposeObject() override {
        claimedBy.clear();
        this->SetInputEnabled(false);
        NetworkedController<T1, T2>::DisposeObject();
    }

protected:
    bool isClaimable() const override { return true; }
    engine::Routine ClaimableSelect(bool ignoreFade) {
        co_await this->SimpleSelect(ignoreFade);
        if (this->isSpectatingThisObject || NetworkedControllerCore::LocalPlayerIsSpectating())
            co_await this->OnPlayerSpectateInitialize();
    }
};

// Registers the synchronised values and the remote call of a concrete networked controllable
// (with "claimedBy" for a claimable one) in its class's replication entry.
template <class T, class R>
void RegisterNetworkedControllerValues(Replicated<T>& replicated) {
    replicated.Hook("OnStateDataChanged", &T::OnStateDataChanged)
        .Hook("OnCurrentlyUsedChanged", &T::OnCurrentlyUsedChanged)
        .SyncValue("StateData", &T::StateData, &T::SetStateData, "OnStateDataChanged")
        .SyncValue("isCurrentlyUsed", &T::isCurrentlyUsedValue, &T::SetIsCurrentlyUsedValue, "OnCurrentlyUsedChanged")
        .RemoteMethod("SpectatePlayer", &T::SpectatePlayer);
    if constexpr (std::is_base_of_v<ClaimableCore, T>)
        replicated.Hook("ClaimStateChanged", &T::ClaimStateChanged)
            .SyncValue("claimedBy", &T::claimedByValue, &T::SetClaimedByValue, "ClaimStateChanged", false);
}

}  // namespace quelmark::player
