#pragma once
// The spectating overlay's panels, one per kind of watched view. ControllerSpectateUI<> is
// their common base; ControllerSpectateUI<TState, TController> is the panel of one kind: its
// controller is the controller switch's current one when that is a TController; while enabled
// it takes every ControllerStateUpdateEvent and runs ReceivedControllerStateUpdate for a
// TState record of the networked controller's current player; when enabled it also runs it
// once with the controller's own record.

#include <memory>

#include "core/event_manager.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/gameobject.hpp"
#include "net/protocol/lobby_records.hpp"
#include "player/controller_handler.hpp"
#include "player/drone_controller.hpp"
#include "player/security_camera_controller.hpp"

namespace quelmark::hud {

template <class TState = void, class TController = void>
class ControllerSpectateUI;

// The base of every panel; nothing of its own.
template <>
class ControllerSpectateUI<void, void> : public engine::Component {
public:
    const char* typeName() const override { return "ControllerSpectateUI"; }
};

template <class TState, class TController>
class ControllerSpectateUI : public ControllerSpectateUI<> {
public:
    using StateDelegate = engine::Delegate<std::shared_ptr<MatchPlayer>, const IControllerStateData*>;

    // The current controller when it is a TController, else none.
    static TController* controller() {
        return dynamic_cast<TController*>(player::ControllerHandler::currentController());
    }
    virtual void ReceivedControllerStateUpdate(const TState& /*state*/) {}

    void OnEnable() override {
        ControllerSpectateUI<>::OnEnable();
        ControllerStateUpdateEvent::AddGlobalListener(StateDelegate::Bind<&ControllerSpectateUI::OnStateUpdate>(this));
        PanelEnabled();
        if (TController* c = controller())
            if (auto state = c->StateData()) ReceivedControllerStateUpdate(*state);
    }
    void OnDisable() override {
        ControllerStateUpdateEvent::RemoveGlobalListener(StateDelegate::Bind<&ControllerSpectateUI::OnStateUpdate>(this));
        ControllerSpectateUI<>::OnDisable();
    }
    // A state update: taken for the followed player's record of this kind only.
    void OnStateUpdate(std::shared_ptr<MatchPlayer> owner, const IControllerStateData* state) {
        TController* c = controller();
        auto* networked = dynamic_cast<INetworkedController*>(c);
        const auto* record = dynamic_cast<const TState*>(state);
        if (!networked || !record || !owner) return;
        std::shared_ptr<MatchPlayer> current;
        if (!networked->TryGetCurrentPlayer(current) || !current || current->playerID != owner->playerID) return;
        ReceivedControllerStateUpdate(*record);
    }

protected:
    // Runs when the panel is enabled, before its first update.
    virtual void PanelEnabled() {}
};

// A drone's and a security camera's panels: only their authored content.
class DroneSpectateUI : public ControllerSpectateUI<player::DroneStateData, player::DroneController> {
public:
    const char* typeName() const override { return "DroneSpectateUI"; }
};
class SecurityCameraSpectateUI : public ControllerSpectateUI<player::SecurityCamStateData, player::SecurityCameraController> {
public:
    const char* typeName() const override { return "SecurityCameraSpectateUI"; }
};

}  // namespace quelmark::hud
