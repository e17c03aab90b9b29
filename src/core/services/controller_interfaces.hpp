#pragma once
// The controllables (operators, drones, cameras, the scene and death cameras) as every layer
// sees them: `IController`, `INetworkedController`, the registration and HUD events that carry
// them, and the registry's service face for the layers below the player character
// (`IControllerHandler`). The player character implements them (`player/controller.hpp`,
// `player/controller_handler.hpp`).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/event.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace engine {
class Camera;
class Component;
class Transform;
}  // namespace engine

namespace platform {
class StudioListener;
}

namespace quelmark {

class MatchPlayer;  // a player of the current match (net)
class NetworkView;  // a networked object's view (net)
// Kind of a networked object; its members are the net layer's (net/protocol/stream_contract.hpp).
enum class StreamObjectType : int32_t;

// Something the local player can steer or watch through.
class IController {
public:
    virtual ~IController() = default;
    // The camera that renders this view (none when it has none).
    virtual engine::Camera* activeCamera() = 0;
    // The audio listener of this view.
    virtual platform::StudioListener* audioListener() = 0;
    // The transform that stands for the controllable in the world.
    virtual engine::Transform* transformRef() const = 0;
    virtual bool isCurrentlyUsed() const = 0;
    virtual StreamObjectType objectType() const = 0;
    // HUD buttons that stay visible while this controllable is spectated.
    virtual const std::vector<std::string>& buttonsToShowWhileSpectating() const = 0;
    virtual bool canBeControlledWhileSpectating() const = 0;
    // The local player watches it as a spectator rather than controlling it.
    virtual bool spectatingObject() const = 0;
    virtual void SetSpectatingObject(bool value) = 0;
    virtual bool disableMarker() const = 0;
    virtual void SetDisableMarker(bool value) = 0;
    virtual bool isMine() const = 0;
    // The registry may switch to it now.
    virtual bool isSelectable() const = 0;
    virtual engine::Routine Select(bool ignoreFade) = 0;
    virtual engine::Routine Deselect(bool ignoreFade) = 0;
    // Invoked when the view has been switched to / away from.
    virtual engine::SerializableEvent<>& controllerSelectedEvent() = 0;
    virtual engine::SerializableEvent<>& controllerUnselectedEvent() = 0;
};

// A controllable on a networked object.
class INetworkedController : public virtual IController {
public:
    // Other players watch it as spectators.
    virtual bool isForeignPlayerSpectating() const = 0;
    virtual bool isCurrentlyUsedAndMine() const = 0;
    virtual bool isServerManaged() const = 0;
    // The player controlling it, when there is one.
    virtual bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const = 0;
    // Network claim and release, run by the registry before a select and a deselect.
    virtual void PreClaim() = 0;
    virtual void PreUnclaim() = 0;
    virtual void SetCurrentlyActive(bool active) = 0;
    virtual NetworkView* view() const = 0;
};

// A networked controllable's synchronised state record.
class IControllerStateData {
public:
    virtual ~IControllerStateData() = default;
    // The HUD's player entry is to be refreshed from it.
    virtual bool requiresPlayerUpdate() const = 0;
};

// A weak handle to a controllable: reads as none once its object is destroyed.
class ControllerRef {
public:
    ControllerRef() = default;
    ControllerRef(std::nullptr_t) {}
    ControllerRef(IController* controller)
        : controller_(controller), object_(dynamic_cast<engine::Object*>(controller)) {}
    IController* get() const { return object_ ? controller_ : nullptr; }
    IController* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The object as stored, alive or not; only for identity comparisons.
    const void* identity() const { return controller_; }
    friend bool operator==(const ControllerRef& a, const ControllerRef& b) { return a.get() == b.get(); }
    friend bool operator==(const ControllerRef& a, const IController* b) { return a.get() == b; }

private:
    IController* controller_ = nullptr;
    engine::Ref<engine::Object> object_;
};

// ---- events
// Raised with a controllable when it starts (enabled, or spawned when networked) and ends.
class RegisterControllerEvent : public EventManager<RegisterControllerEvent, IController*> {};
class UnregisterControllerEvent : public EventManager<UnregisterControllerEvent, IController*> {};
// Raised by the registry with the new controllable when a switch is complete; the HUD shows
// its layout and answers with ControllerUICompletedEvent (hud_services.hpp).
class ChangeUIForController : public EventManager<ChangeUIForController, IController*> {};
// Raised when a networked controllable's state record changes: its player and the new record
// (valid during the call only).
class ControllerStateUpdateEvent
    : public EventManager<ControllerStateUpdateEvent, std::shared_ptr<MatchPlayer>, const IControllerStateData*> {};

// The registry as the layers below the player character reach it, registered as a service
// while it lives: engine::GetService<IControllerHandler>().
class IControllerHandler {
public:
    virtual ~IControllerHandler() = default;
    // The first registered networked controllable that passes the filter, or none; switches to
    // it only when forceSwitch.
    virtual INetworkedController* TryFindNetworkedController(const std::function<bool(INetworkedController&)>& filter,
                                                             bool forceSwitch, bool ignoreCooldown,
                                                             bool ignoreFade) = 0;
    // Runs a routine on the handler, so that it outlives its caller.
    virtual void RunRoutine(engine::Routine routine) = 0;
    // The controllable the local player now looks through, or none.
    virtual IController* currentControllable() const { return nullptr; }
};

}  // namespace quelmark
