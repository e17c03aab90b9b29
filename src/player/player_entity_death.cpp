// The operator's death: what the entity does when health tears the operator down.

#include "engine/animator.hpp"
#include "engine/physics.hpp"
#include "net/replication/replication_registry.hpp"
#include "platform/audio.hpp"
#include "player/character_arms_entity.hpp"
#include "player/debuff_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

// The isMine() check splits the work in two. The alive flag, the body, the controller's shape and
// the cached parameters are handled for any copy of the operator; the headshot sound, highlights,
// arms, debuffs and routines below it are handled only for the one that is ours.
void PlayerEntity::OnDeath() {
    isAlive = false;
    PlayerModelEntity* model = playerModelEntity.get();
    IReplicationNetwork* net = ReplicationNetwork();
    const Match* match = net ? net->currentMatch() : nullptr;
    // With no network or no current match the pointer is null, and the body takes the ragdoll
    // branch.
    if (model) {
        // No ragdoll at the end of a round: the body goes.
        if (match && match->matchState == MatchState::RoundEndedPhase)
            model->gameObject().SetActive(false);
        else
            model->TogglePhysics(false);
    }
    if (MovementController* mc = movementController.get()) {
        if (engine::Transform* t = mc->parentControllerTransform.get()) t->SetLocalScale(engine::Vector3{1, 1, 1});
        if (engine::CharacterController* cc = mc->characterController.get()) {
            // Height 2 around a centre at y = 1 spans y 0 to 2, so the capsule's foot stays at the
            // controller's origin.
            cc->SetHeight(2);
            cc->SetCenter(engine::Vector3{0, 1, 0});
        }
    }
    cachedParameters.clear();

    weapons::WeaponController* wc = weaponController.get();
    if (!isMine()) {
        // A bot that is not ours gets its weapon's OnDeath here, because the return below keeps it
        // from the later call.
        if (isAI && wc) wc->OnDeath();
        return;
    }
    NetworkView* v = view.get();
    if (v && v->currentPlayer() && v->currentPlayer()->killedByHeadshot && !headshotDeathEvent.empty())
        platform::Audio().PlayOneShot(headshotDeathEvent);
    if (model) {
        model->ResetRendererLayer();
        model->ResetHighlight();
    }
    if (CharacterArmsEntity* arms = _characterArms.get()) arms->ResetHighlight();
    if (DebuffComponent* debuff = debuffComponent.get()) debuff->OnDeath();
    if (wc) wc->OnDeath();
    SetPlayerArmsEntity(nullptr);
    StopAllRoutines();
    // StopAllRoutines has ended the routine, so its handle is emptied too.
    backupControllerSwitch = engine::RoutineHandle();
    // Layers 1 and 2 of every animator at full weight (animators without them are left alone).
    for (auto& [type, ref] : playerAnimators)
        if (engine::Animator* a = ref.get())
            for (int layer : {1, 2})
                if (layer < a->layerCount()) a->SetLayerWeight(layer, 1);
}

}  // namespace quelmark::player
