#pragma once
// The controller registry: every controllable of the scene, the one the local player uses,
// and the switch between them (release, claim, fade and deselect the old one, select the new
// one, tell the HUD). A scene singleton; registered as the IControllerHandler service while it
// lives. The static requests work on the singleton and refuse when there is none.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/identity_type.hpp"
#include "core/services/controller_interfaces.hpp"
#include "hud/input/input_controls.hpp"
#include "core/singleton.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

namespace quelmark {
class MatchPlayer;
}

namespace quelmark::player {

enum class ControllerFindAlgorithm : int32_t { up = 0, down = 1 };

class ControllerHandler : public SingletonMonoBehaviour<ControllerHandler>, public IControllerHandler {
public:
    static constexpr const char* kTypeName = "Quelmark.Player.ControllerHandler";
    using Filter = std::function<bool(IController&)>;

    ControllerHandler() { destroyable = true; }

    // ---- fields
    // Every registered controllable, in registration order.
    std::vector<ControllerRef> controllersAvailable;
    // The last controllable switched to, per runtime class, in insertion order.
    std::vector<std::pair<std::type_index, ControllerRef>> cachedLatestControllers;
    std::shared_ptr<MatchPlayer> currentlySpectatedPlayer;
    ControllerRef _currentController;
    // The custom "Spectate" button (registered with the input registry).
    InputControlButton* toggleSpectateButton = nullptr;

private:
    // The "Spectate" button this handler made (the registry only refers to it).
    std::unique_ptr<InputControlButton> spectateButton_;

public:
    float cooldownForSwitchingInSeconds = 1;
    std::shared_ptr<ChangeUIForController> changeUIForController = std::make_shared<ChangeUIForController>();
    engine::RoutineHandle swapControllerInSpectatingRoutine;
    engine::RoutineHandle changeControllerRoutine;
    engine::RoutineHandle cooldownRoutine;
    bool isInCooldown = false;

    // ---- the controllable in use
    static IController* currentController();
    static void SetCurrentController(IController* controller);

    void RegisterController(IController* controller);
    void UnregisterController(IController* controller);
    // Lists a controllable whose registration event is being raised before this registry's
    // own listener has run (the event's listeners run newest first), so that the listeners
    // before it see the list as it will be; the registry's listener then takes it silently.
    void TakeRegistrationEarly(IController* controller);
    // Registers every scene camera controllable of the scene (inactive ones too) not yet listed.
    static void FindAndAddSceneController();
    // The same for any controllable class T.
    template <class T>
    static void FindAndAddSceneControllers();

    // ---- queries
    // Every registered controllable that is a T and passes the filter (all: no filter).
    template <class T>
    static std::vector<T*> GetControllers(const std::function<bool(T&)>& filter = nullptr);
    // Every registered controllable whose own class is controllerType or one of its base
    // classes (base classes as the type registry knows them) and passes the filter.
    static std::vector<IController*> GetControllers(std::type_index controllerType, const Filter& filter = nullptr);
    // The first registered T that passes the filter (no filter: that isSelectable); switches
    // to it when forceSwitch.
    template <class T>
    static T* TryFindController(const std::function<bool(T&)>& filter = nullptr, bool forceSwitch = false,
                                bool ignoreCooldown = false, bool ignoreFade = false);

    // ---- switch requests
    // To the given controllable; false when refused.
    static bool TrySwitchController(IController* controller, bool ignoreCooldown = false, bool ignoreFade = false);
    // To the last used, or else the first other selectable, controllable of class T.
    template <class T>
    static void TrySwitchController(bool ignoreCooldown = false, bool ignoreFade = false,
                                    std::function<void(T*)> cb = nullptr);
    // To the next (up) or previous (down) selectable T after controller.
    template <class T>
    static void TrySwitchController(T* controller, ControllerFindAlgorithm findAlgo, bool ignoreCooldown = false,
                                    bool ignoreFade = false, std::function<void(T*)> cb = nullptr);
    // To a controllable of that pool identity, taken from the pool and placed.
    template <class T>
    static void TrySwitchController(const std::shared_ptr<IdentityType>& controllerToSpawn, engine::Vector3 position,
                                    engine::Quaternion rotation, bool ignoreCooldown = false, bool ignoreFade = false,
                                    std::function<void(T*)> cb = nullptr);
    // Leaves the current controllable without selecting another, when it is the first
    // selectable T.
    template <class T>
    static bool ForceDisableController();

    template <class T>
    static bool UseLastController(T*& controller);
    static void CacheNewLatestController(IController* controller);
    static void PreClaimControllers(IController* controllerToDeselect, IController* controllerToSelect);

    // ---- spectating (controller_handler_spectating.cpp)
    // Makes the local player a spectator and watches the first candidate (a match player of the
    // local side who is not spectating; only the first is tried). True when the switch to its
    // watchable controllable was started; *playerSpectated (when given) is that player or none.
    static bool TrySpectating(std::shared_ptr<MatchPlayer>* playerSpectated);
    // Watches the given player; true when the switch to its watchable controllable was started.
    static bool TrySpectating(const std::shared_ptr<MatchPlayer>& player);
    // Follows the watched player away from oldController: a new hand-over wait replaces the
    // running one.
    static void TrySpectating(const std::shared_ptr<MatchPlayer>& player, INetworkedController* oldController);
    // The hand-over wait: up to 2 s of game time for the player to use another controllable
    // than oldController, then the switch to it; else the game mode picks again.
    engine::Routine AcceptNewControllerToSpectate(std::shared_ptr<MatchPlayer> playerToSpectate,
                                                  ControllerRef oldController);
    static constexpr float kSpectateHandOverSeconds = 2;
    // The "Spectate" button: from playing to spectating and back.
    void OnSpectateToggle();

    // ---- IControllerHandler
    INetworkedController* TryFindNetworkedController(const std::function<bool(INetworkedController&)>& filter,
                                                     bool forceSwitch, bool ignoreCooldown, bool ignoreFade) override;
    void RunRoutine(engine::Routine routine) override;
    IController* currentControllable() const override { return _currentController.get(); }

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnSingletonEnabled() override;

public:
    const char* typeName() const override { return "ControllerHandler"; }

private:
    // The registry when one lives (never creates one).
    static ControllerHandler* Live();
    void RestartCooldown();
    void StartSwitch(engine::Routine routine);
    engine::Routine SwitchCooldownRoutine();
    // The shared switch once the target is known; cb runs at its end (may be empty).
    engine::Routine Switch(ControllerRef target, bool ignoreFade, std::function<void(IController*)> cb);
    // Its halves: release, claim and deselect the old one; then select the target and tell the HUD.
    engine::Routine Leave(ControllerRef target, bool ignoreFade);
    engine::Routine Enter(ControllerRef target, bool ignoreFade, std::function<void(IController*)> cb);
    engine::Routine TrySwitchControllerRoutine(ControllerRef controller, bool ignoreFade);
    // The by-class and next/previous routines: the target picked when the routine starts
    // (none: cb with none), then the switch.
    engine::Routine PickAndSwitch(std::function<IController*()> pick, bool ignoreFade,
                                  std::function<void(IController*)> cb);
    // The first selectable entry walking cyclically from index (visited last).
    static IController* PickCyclic(const std::vector<ControllerRef>& list, int index, ControllerFindAlgorithm findAlgo);
    engine::Routine SpawnRoutine(std::shared_ptr<IdentityType> controllerToSpawn, engine::Vector3 position,
                                 engine::Quaternion rotation, bool ignoreFade,
                                 std::function<IController*(engine::GameObject&)> pick,
                                 std::function<void(IController*)> cb);
    // Deselects the current controllable without a fade and leaves none current.
    engine::Routine ForceDisableControllerRoutine();
    void StartSpawn(const std::shared_ptr<IdentityType>& controllerToSpawn, engine::Vector3 position,
                    engine::Quaternion rotation, bool ignoreFade, std::function<IController*(engine::GameObject&)> pick,
                    std::function<void(IController*)> cb);
    // Live controllables, skipping destroyed entries.
    std::vector<IController*> Available() const;
    IController* UseLastControllerExact(std::type_index type) const;
    template <class T>
    static std::vector<IController*> ControllersOf(ControllerHandler& h);
    template <class T>
    static IController* FirstSelectable(ControllerHandler& h);
    template <class T>
    static IController* LastUsed(ControllerHandler& h);
    IController* UseLastControllerAssignable(const std::function<bool(IController*)>& isT) const;

    engine::ServiceToken serviceToken_;
    // The billboards' camera: the current controllable's active camera, while the registry lives.
    engine::ServiceToken cameraProviderToken_;
    engine::ServiceToken playerStateToken_;
    engine::ServiceToken controllerSwitchToken_;
    std::vector<ControllerRef> takenEarly_;
};

// ---------------------------------------------------------------- template definitions
// T may be a controllable class, one of the controllable interfaces, or any class a
// controllable derives from; the walks keep each entry's IController beside its T.

template <class T>
std::vector<IController*> ControllerHandler::ControllersOf(ControllerHandler& h) {
    std::vector<IController*> out;
    for (IController* c : h.Available())
        if (dynamic_cast<T*>(c)) out.push_back(c);
    return out;
}

template <class T>
IController* ControllerHandler::FirstSelectable(ControllerHandler& h) {
    for (IController* c : ControllersOf<T>(h))
        if (c->isSelectable()) return c;
    return nullptr;
}

template <class T>
IController* ControllerHandler::LastUsed(ControllerHandler& h) {
    // Interfaces (marker interfaces declare nothing, so are not abstract) and abstract
    // classes: any remembered class that is a T; a concrete class: its own entry.
    if constexpr (std::is_abstract_v<T> || !std::is_base_of_v<engine::Component, T>)
        return h.UseLastControllerAssignable([](IController* c) { return dynamic_cast<T*>(c) != nullptr; });
    else
        return h.UseLastControllerExact(typeid(T));
}

template <class T>
std::vector<T*> ControllerHandler::GetControllers(const std::function<bool(T&)>& filter) {
    std::vector<T*> out;
    ControllerHandler* h = Live();
    if (!h) return out;
    for (IController* c : ControllersOf<T>(*h))
        if (T* t = dynamic_cast<T*>(c); !filter || filter(*t)) out.push_back(t);
    return out;
}

template <class T>
T* ControllerHandler::TryFindController(const std::function<bool(T&)>& filter, bool forceSwitch, bool ignoreCooldown,
                                        bool ignoreFade) {
    ControllerHandler* h = Live();
    if (!h) return nullptr;
    for (IController* c : ControllersOf<T>(*h)) {
        T* t = dynamic_cast<T*>(c);
        if (filter ? !filter(*t) : !c->isSelectable()) continue;
        if (forceSwitch) TrySwitchController(c, ignoreCooldown, ignoreFade);
        return t;
    }
    return nullptr;
}

template <class T>
bool ControllerHandler::UseLastController(T*& controller) {
    ControllerHandler* h = Live();
    controller = h ? dynamic_cast<T*>(LastUsed<T>(*h)) : nullptr;
    return controller != nullptr;
}

template <class T>
void ControllerHandler::TrySwitchController(bool ignoreCooldown, bool ignoreFade, std::function<void(T*)> cb) {
    ControllerHandler* h = Live();
    if (!h || (h->isInCooldown && !ignoreCooldown)) {
        if (cb) cb(nullptr);
        return;
    }
    h->RestartCooldown();
    auto pick = [h]() -> IController* {
        if (IController* last = LastUsed<T>(*h)) return last;
        IController* current = h->_currentController.get();
        for (IController* c : ControllersOf<T>(*h))
            if (c != current && c->isSelectable()) return c;
        return nullptr;
    };
    std::function<void(IController*)> done;
    if (cb) done = [cb](IController* c) { cb(dynamic_cast<T*>(c)); };
    h->StartSwitch(h->PickAndSwitch(std::move(pick), ignoreFade, std::move(done)));
}

template <class T>
void ControllerHandler::TrySwitchController(T* controller, ControllerFindAlgorithm findAlgo, bool ignoreCooldown,
                                            bool ignoreFade, std::function<void(T*)> cb) {
    ControllerHandler* h = Live();
    if (!h || (h->isInCooldown && !ignoreCooldown)) {
        if (cb) cb(nullptr);
        return;
    }
    if (!controller) return;
    h->RestartCooldown();
    std::vector<ControllerRef> list;
    int index = -1;
    for (IController* c : ControllersOf<T>(*h)) {
        if (dynamic_cast<T*>(c) == controller) index = static_cast<int>(list.size());
        list.emplace_back(c);
    }
    std::function<void(IController*)> done;
    if (cb) done = [cb](IController* c) { cb(dynamic_cast<T*>(c)); };
    h->StartSwitch(h->PickAndSwitch([list = std::move(list), index, findAlgo] { return PickCyclic(list, index, findAlgo); },
                                    ignoreFade, std::move(done)));
}

template <class T>
void ControllerHandler::TrySwitchController(const std::shared_ptr<IdentityType>& controllerToSpawn,
                                            engine::Vector3 position, engine::Quaternion rotation, bool ignoreCooldown,
                                            bool ignoreFade, std::function<void(T*)> cb) {
    ControllerHandler* h = Live();
    if (!h || (h->isInCooldown && !ignoreCooldown) || !controllerToSpawn) {
        if (cb) cb(nullptr);
        return;
    }
    std::function<void(IController*)> done;
    if (cb) done = [cb](IController* c) { cb(dynamic_cast<T*>(c)); };
    auto pick = [](engine::GameObject& go) -> IController* {
        for (IController* c : go.GetComponents<IController>())
            if (dynamic_cast<T*>(c)) return c;
        return nullptr;
    };
    h->StartSpawn(controllerToSpawn, position, rotation, ignoreFade, pick, std::move(done));
}

template <class T>
bool ControllerHandler::ForceDisableController() {
    ControllerHandler* h = Live();
    if (!h) return false;
    IController* c = FirstSelectable<T>(*h);
    if (!c || h->_currentController.get() != c) return false;
    h->changeControllerRoutine = h->StartRoutine(h->ForceDisableControllerRoutine());
    return true;
}

template <class T>
void ControllerHandler::FindAndAddSceneControllers() {
    ControllerHandler* h = Live();
    if (!h) return;
    for (T* t : engine::FindObjectsOfType<T>(true)) {
        IController* c = dynamic_cast<IController*>(t);
        if (!c) continue;
        bool listed = false;
        for (const ControllerRef& r : h->controllersAvailable) listed = listed || r.get() == c;
        if (!listed) h->controllersAvailable.emplace_back(c);
    }
}

}  // namespace quelmark::player
