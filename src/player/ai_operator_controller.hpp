#pragma once
// The operator controllable of a bot. Exactly one client runs a bot (the one its view names as
// `currentOwner`); there a weapon change is published through the state record, while every
// other client applies the record to its copy's held items. A spectating teammate may watch the
// bot through its eyes: the select waits for the body, hides it and runs the networked select.
// Entering as a spectator is the operator's; leaving keeps the weapon controller on where this
// client runs the bot.

#include <memory>

#include "engine/routine.hpp"
#include "net/replication/network_view.hpp"
#include "player/operator_controller.hpp"

namespace quelmark::player {

class AIOperatorController : public OperatorController {
public:
    static constexpr const char* kControllerTypeName = "AIOperatorController";
    // Layer of the watched bot's body root while a spectator looks through its eyes.
    static constexpr int kHiddenBodyLayer = 15;

    engine::Ref<AINetworkView> aiView;

    engine::Routine Select(bool ignoreFade) override;
    void Update() override;
    void OnPlayerSpectateDeInitalize() override;
    void OnStateDataChanged(std::shared_ptr<OperatorStateData> oldData, std::shared_ptr<OperatorStateData> newData) override;
    void SetCurrentUseable(Useable* prevWeapon, Useable* newWeapon) override;

    const char* typeName() const override { return "AIOperatorController"; }

private:
    engine::Routine BotSelect(bool ignoreFade);
};

}  // namespace quelmark::player
