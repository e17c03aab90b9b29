#pragma once
// The item holder of a bot's operator. Bots have no input component: their behaviour-tree tasks
// call Fire, Reload, Prepare, SwitchUseable, SwitchToGadget, AIPickup and the rest directly.
// One client runs a bot (its view's currentOwner); there the holder switches and fires, and the
// first-person items stay hidden logic objects unless somebody watches through the bot's eyes.
// Every other client shows the bot through its third-person body. The trigger is released a few
// frame updates after the last shot (audioFireFrames).

#include <cstdint>

#include "core/services/hit_services.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark {
class AINetworkView;
}

namespace quelmark::weapons {

class AIWeaponController : public WeaponController, public IBotRunnerListener {
public:
    static constexpr const char* kNoDefuserGadget = "Trying to pick up the defuser when we haven't been given the gadget.";

    // The bot's view and bot entity; taken from the same object when unset.
    engine::Ref<AINetworkView> aiView;
    // The bot's operator entity (its AIEntity face).
    engine::Ref<engine::Component> aiEntity;
    // Frame updates after the last shot before the trigger is released.
    float audioFireFrames = 3;
    engine::RoutineHandle aiAudioLoopCoroutine;
    // A shot was fired and the trigger is not released yet; updates since the last shot.
    bool firedThisFrame = false;
    int32_t _audioFrameIterator = 0;

    // In use by the bot and run by this client.
    bool isCurrentlyUsedAndMine() override;
    // This client runs the bot.
    bool MaintainedHere() const;

    void OnValidate() override;
    void Update() override;
    // The items' reloads, fire and melee cooldowns and the switch run on this holder and stop
    // with it: they are ended first, so a bot handed away and back can fire and switch again.
    void OnDisable() override;

    // IBotRunnerListener: enabled where the bot runs or is watched, off elsewhere.
    void OnAgentOwnerChanged() override;

    void Fire() override;
    // The held item's third-person twin lets go of the trigger.
    void Release() override;
    void OnDeath() override;
    // On the running client: records the loadout and draws the first primary (nothing else
    // announces the mounting: no controller switch, no animator registration).
    void FinishedSetup(bool equipImmediate) override;
    // An empty gadget is refused without a notice.
    bool CanSwitchToGadget(Useable* next) override;
    void SwitchToGadget() override;
    engine::Routine SwitchCooldown(float cooldown, engine::Ref<Useable> next, bool skipSwapAnim) override;
    // The bot's pick-up task: the defuser objective goes back to the gadget that carries it.
    // Objectives other than the defuser (without a gadget item of their own) are passed over.
    void AIPickup(Entity* objective);

    const char* typeName() const override { return "AIWeaponController"; }

protected:
    bool SwitchesRunHere() override { return MaintainedHere(); }

private:
    bool KnockedOut();
};

void RegisterAIWeaponControllerType();

}  // namespace quelmark::weapons
