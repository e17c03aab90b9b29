/*
 * Drives a bot's operator on both sides of replication. On the client that runs the bot,
 * SetCurrentUseable writes the weapon ids into the state record and synchronizes it; elsewhere
 * OnStateDataChanged turns those ids back into held items, or into a first-person weapon switch
 * while this object is spectated. BotSelect and OnPlayerSpectateDeInitalize start and end the view
 * through the bot's eyes, and Update keeps the arms aligned with the camera in between.
 */
#include "player/ai_operator_controller.hpp"

#include <algorithm>
#include <string>

#include "backend/item_model.hpp"
#include "core/item_object.hpp"
#include "weapons/weapon.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

engine::Routine AIOperatorController::Select(bool ignoreFade) { return BotSelect(ignoreFade); }

engine::Routine AIOperatorController::BotSelect(bool ignoreFade) {
    engine::Ref<PlayerEntity> entity(playerEntity.get());
    // The body comes from the pool: the view is revealed only once it exists.
    while (entity && !entity->playerModel) co_await engine::NextFrame{};
    if (PlayerEntity* e = entity.get()) {
        if (PlayerModelEntity* model = e->playerModelEntity.get()) model->ToggleMeshRenderers(false);
        if (engine::GameObject* body = e->playerModel.get()) body->SetLayer(kHiddenBodyLayer);
    }
    weapons::WeaponController* wc = weaponController.get();
    // The third-person weapon is switched separately from the body; without a weapon controller a
    // null weapon is passed.
    SwitchThirdPersonWeaponLayer(wc ? wc->currentThirdPersonWeapon() : nullptr, false);
    // Runs last, after the body and third-person weapon have been dealt with, so the networked
    // select does not start with the body still showing.
    co_await NetworkBaseSelect(ignoreFade);
}

void AIOperatorController::Update() {
    OperatorController::Update();
    PlayerEntity* e = playerEntity.get();
    engine::Transform* arms = e ? e->armsParent.get() : nullptr;
    // The camera is looked up only when there are arms to turn, so a non-null camera also proves
    // that `arms` is valid below.
    engine::Camera* camera = arms ? activeCamera() : nullptr;
    if (camera) arms->SetLocalRotation(camera->transform().localRotation());
}

void AIOperatorController::OnPlayerSpectateDeInitalize() {
    if (PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("SwitchOut", false, true, false, false);
    weapons::WeaponController* wc = weaponController.get();
    if (!wc) return;
    if (Useable* item = wc->currentUseable.get()) item->gameObject().SetActive(false);
    if (engine::Transform* back = wc->backAttach.get()) back->gameObject().SetActive(true);
    // The client that runs the bot still needs the weapon controller after the spectator leaves;
    // on other clients it is switched off.
    if (!isMaintainingBot()) wc->SetEnabled(false);
}

void AIOperatorController::SetCurrentUseable(Useable* prevWeapon, Useable* newWeapon) {
    // A null new weapon is logged with player and operator names, and nothing changes: the record
    // keeps its previous ids. Each name falls back to empty text when its source is missing.
    if (!newWeapon) {
        const NetworkView* v = netView();
        const MatchPlayerPtr& player = v ? v->currentPlayer() : MatchPlayerPtr();
        PlayerEntity* e = playerEntity.get();
        std::shared_ptr<OperatorObject> op = e ? e->operatorObject() : nullptr;
        engine::Debug::LogError("The next weapon to switch to was null for bot: " +
                                (player ? player->playerName : std::string()) +
                                " and operator: " + (op ? op->itemName() : std::string()));
        return;
    }
    const bool runHere = isMaintainingBot();
    // The third-person models are swapped only while the bot is not being used on this client: the
    // old weapon's layer goes off before the new one's goes on.
    if (runHere && !isCurrentlyUsed()) {
        if (prevWeapon) SwitchThirdPersonWeaponLayer(prevWeapon->linkedWeapon.get(), false);
        SwitchThirdPersonWeaponLayer(newWeapon->linkedWeapon.get(), true);
    }
    if (!runHere || !StateData_) return;
    weapons::WeaponController* wc = weaponController.get();
    StateData_->currentWeaponID = ItemIdOf(newWeapon);
    StateData_->currentOffHandWeaponID = ItemIdOf(wc ? wc->offHandUseable.get() : nullptr);
    // Comes after both ids are written, so the main and off-hand weapons are published together.
    StateData_->Synchronize();
}

void AIOperatorController::OnStateDataChanged(std::shared_ptr<OperatorStateData> oldData,
                                              std::shared_ptr<OperatorStateData> newData) {
    // The operator's own record step is replaced here: only the networked base hook runs.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    NetworkedController::OnStateDataChanged(oldData, newData);
    if (!newData) return;
    PlayerEntity* e = playerEntity.get();
    // The stored record is read from the entity's operatorNetwork, not from this object's own
    // StateData_. If it is missing or names no weapon, the new record is applied even when its ids
    // did not change.
    const OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    const OperatorStateData* stored = op ? op->StateData_.get() : nullptr;
    const bool empty = !stored || stored->currentWeaponID.empty();
    // Either id counts as a change: going from main "A" with no off-hand to main "A" with off-hand
    // "B" applies the record again. A missing old record counts as changed too.
    const bool changed = !oldData || oldData->currentWeaponID != newData->currentWeaponID ||
                         oldData->currentOffHandWeaponID != newData->currentOffHandWeaponID;
    // Tested before the isMaintainingBot check, so a spectating client takes the first-person
    // switch even if it also runs the bot.
    if (isSpectatingThisObject && (empty || changed)) {
        SwitchWeaponFP(&newData->currentWeaponID);
        return;
    }
    // The client that runs the bot stops here: it wrote these ids itself in SetCurrentUseable and
    // already holds the items.
    if (!(empty || changed) || isMaintainingBot()) return;
    if (e) e->SetTriggerAnimator("OutSwitch", false, true, false, false);
    weapons::WeaponController* wc = weaponController.get();
    if (!wc) return;
    wc->currentUseable = GetUsable(newData->currentWeaponID);
    // An empty off-hand id leaves the present off-hand item in place; it does not clear it.
    if (!newData->currentOffHandWeaponID.empty()) wc->offHandUseable = GetUsable(newData->currentOffHandWeaponID);
}

}  // namespace quelmark::player

QM_REFLECT(QmAIOperatorController) {
    using T = quelmark::player::AIOperatorController;
    quelmark::Replicated<T> replicated(engine::reflect::Type<T>("AIOperatorController")
                                           .Base<quelmark::player::OperatorController>()
                                           .Field("aiView", &T::aiView));
    // Registers the state record's type for this controller, the same OperatorStateData that
    // OnStateDataChanged receives.
    quelmark::player::RegisterNetworkedControllerValues<T, quelmark::player::OperatorStateData>(replicated);
    replicated.RemoteMethod("Revive", &T::Revive);
}
