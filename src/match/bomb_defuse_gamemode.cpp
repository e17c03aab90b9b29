/*
 * Turns server messages and round phases into local state, sound and HUD changes for a round with
 * a plantable defuser. The planted flag links the parts: a plant message or the match properties
 * at scene load set it and start the timer blink, the permission check and the pop-up rules read
 * it, and the round end clears it. Two restartable routines run beside the messages, one flipping
 * the timer colour and one looking for the defuser among the objectives. Where an override calls
 * its ClassicGamemode version, the place of that call in the body matters.
 */
#include "match/bomb_defuse_gamemode.hpp"

#include <string>

#include "core/services/controller_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmBombDefuseGamemode);

namespace quelmark::match {

namespace {
void PlayLine(VoiceLineID line, bool queue) { VoiceLineManager::PlayVoiceLine(line, queue, ""); }
}  // namespace

void ShowSideBanner(GameMode& mode, const SideBanner& banner) {
    MatchPlayerPtr local = mode.localPlayer();
    GameplayUIManager* ui = mode.uiManager();
    if (!local || !ui) return;
    if (local->side == PlayerSide::Defender) ui->OnShowCustomInfo(banner.defenderText, nullptr, 0, banner.defenderKey);
    else if (local->side == PlayerSide::Attacker)
        ui->OnShowCustomInfo(banner.attackerText, nullptr, 0, banner.attackerKey);
}

// ---------------------------------------------------------------- lifecycle

void BombDefuseGamemode::Awake() {
    ClassicGamemode::Awake();
    // The cast selects the IBombDefuseObjective base of this multiply inherited class, which can
    // have an address of its own. The token has to be kept, because the registration is tied to it
    // and OnDestroy ends it by clearing the member.
    objectiveService_ = engine::RegisterService<IBombDefuseObjective>(static_cast<IBombDefuseObjective*>(this));
}

void BombDefuseGamemode::OnDestroy() {
    // Cleared ahead of the base teardown, so the service is given up while the mode is still
    // whole.
    objectiveService_ = {};
    ClassicGamemode::OnDestroy();
}

engine::Routine BombDefuseGamemode::OnSceneLoad() {
    co_await ClassicGamemode::OnSceneLoad();
    // Recorded once the base load has finished, because OnRoundEnded writes this position back to
    // the overlay.
    if (GameplayUIManager* ui = uiManager()) timerAnchoredPos = ui->gamemodeOverlay.timerAnchoredPosition;
    if (!bombDetonatedAudioEvent) bombDetonatedAudioEvent = std::make_shared<BombDetonatedAudioEvent>();
    Match* m = match();
    NetworkHashtable* props = m ? m->matchCustomProperties() : nullptr;
    if (!props) co_return;
    // A client can enter the scene after the plant, so the state is taken from the match
    // properties as well as from the plant message. A missing or non-bool entry leaves
    // isDefuserPlanted as it was; a stored false is copied but starts no blink.
    if (std::optional<bool> planted = ReadFlag(*props, kPlantedKey, "BombDefuseGamemode")) {
        isDefuserPlanted = *planted;
        if (*planted) RestartBlink();
    }
}

// ---------------------------------------------------------------- the objective item

bool BombDefuseGamemode::MayActOnDefuser() const {
    MatchPlayerPtr local = localPlayer();
    if (!local) return false;
    // The planted flag swaps the side that may act. Before the plant an attacker with the
    // objective utility gets true and a defender false; after it the defender gets true and an
    // attacker false, with or without the utility.
    if (local->side == PlayerSide::Defender) return isDefuserPlanted;
    if (local->side == PlayerSide::Attacker) return local->hasObjectiveUtility() && !isDefuserPlanted;
    return false;
}

void BombDefuseGamemode::RequestDefusingBomb() {
    if (!isDefusing && MayActOnDefuser()) isDefusing = true;
}

void BombDefuseGamemode::CancelDefusingBomb() {
    if (isDefusing && MayActOnDefuser()) isDefusing = false;
}

// ---------------------------------------------------------------- server messages

void BombDefuseGamemode::OnDefuserPlanted() {
    engine::Debug::Log("Defuser planted");
    isDefuserPlanted = true;
    MatchPlayerPtr local = localPlayer();
    // Without a local player the side becomes None, so both sound branches are skipped while the
    // blink and the timer text event still run.
    PlayerSide side = local ? local->side : PlayerSide::None;
    if (side == PlayerSide::Defender) {
        if (defenderAudioEvent) defenderAudioEvent->Invoke();
        PlayLine(VoiceLineID::FromObjective(ObjectiveVoiceLine::BombPlanted), false);
        // Queued, unlike the line before it, so that it follows the plant announcement instead of
        // competing with it.
        PlayLine(VoiceLineID::FromMatch(MatchVoiceLine::SecureAndDisable), true);
    } else if (side == PlayerSide::Attacker) {
        if (attackerAudioEvent) attackerAudioEvent->Invoke();
        PlayLine(VoiceLineID::FromObjective(ObjectiveVoiceLine::BombPlanted), false);
    }
    RestartBlink();
    reactTimerTextEvent.Invoke();
}

void BombDefuseGamemode::OnDefuserHasBeenDropped() {
    MatchPlayerPtr local = localPlayer();
    if (local && local->side == PlayerSide::Attacker)
        PlayLine(VoiceLineID::FromObjective(ObjectiveVoiceLine::BombDropped), false);
    isDefuserDropped = true;
    // The drop is announced to everyone, so the dropped defuser (already spawned by the server
    // when the answer arrives) is known where it lies.
    if (DefuserObject* dropped = empBombDefuser.get()) dropped->SetIsDetected(true);
    RestartDefuserSearch();
}

void BombDefuseGamemode::OnDefuserHasBeenPickedUp(const MatchPlayerPtr& player) {
    // Cleared for every client, whoever took the defuser. The pop-up is closed just for the player
    // who picked it up, matched by playerID and not by pointer.
    isDefuserDropped = false;
    MatchPlayerPtr local = localPlayer();
    if (player && local && player->playerID == local->playerID)
        showDynamicPopupEvent.Invoke(nullptr, PopupType::Pickup, false);
}

void BombDefuseGamemode::OnDefuserDefused() {
    // The planted flag (and the blink) stay until the round ends.
    PlayLine(VoiceLineID::FromObjective(ObjectiveVoiceLine::BombDefused), true);
}

// ---------------------------------------------------------------- routines

void BombDefuseGamemode::RestartBlink() {
    // Stopping the old routine first keeps a single blinker when the plant is reported after
    // OnSceneLoad has already started one. Two routines flipping in the same second would turn
    // white to red and straight back to white.
    StopRoutine(blinkTimerRoutine_);
    blinkTimerRoutine_ = StartRoutine(BlinkTimer());
}

engine::Routine BombDefuseGamemode::BlinkTimer() {
    for (;;) {
        // Real time, so a changed time scale does not alter the blink rate. From white, the timer
        // is red after one second and white again after two.
        co_await engine::WaitSecondsRealtime{1.0f};
        GameplayUIManager* ui = uiManager();
        // A missing UI skips this flip but keeps the routine alive, so the blink resumes once a UI
        // exists.
        if (!ui) continue;
        engine::Color& colour = ui->gamemodeOverlay.timerColor;
        // Any colour other than white goes to white, so the blink falls into its two-colour cycle
        // from whatever it starts with.
        colour = colour == engine::Color::white() ? engine::Color::red() : engine::Color::white();
    }
}

void BombDefuseGamemode::RestartDefuserSearch() {
    StopRoutine(waitForDefuserDrop_);
    waitForDefuserDrop_ = StartRoutine(SearchDefuser());
}

engine::Routine BombDefuseGamemode::SearchDefuser() {
    // A reference that is already set ends the search at once. Otherwise the objectives are
    // scanned once per frame until a DefuserObject turns up, and the first one found is kept.
    while (!empBombDefuser) {
        for (const engine::Ref<Entity>& objective : objectives) {
            if (auto* defuser = dynamic_cast<DefuserObject*>(objective.get())) {
                empBombDefuser = defuser;
                break;
            }
        }
        // The wait stands outside the inner loop, so no iterator into objectives is held across
        // frames while the list may change.
        co_await engine::NextFrame{};
    }
    waitForDefuserDrop_ = {};
}

// ---------------------------------------------------------------- phase hooks

void BombDefuseGamemode::OnPreparationPhase() {
    ClassicGamemode::OnPreparationPhase();
    ShowSideBanner(*this, kBanner);
}

void BombDefuseGamemode::OnGamePhase() {
    MatchPlayerPtr local = localPlayer();
    GameplayUIManager* ui = uiManager();
    if (local && ui && local->hasObjectiveUtility()) ui->OnShowCustomInfo(kHaveDefuserText, nullptr, 0, kHaveDefuserKey);
    ClassicGamemode::OnGamePhase();
}

void BombDefuseGamemode::OnRoundEnded(const NetworkHashtable& stateData) {
    ClassicGamemode::OnRoundEnded(stateData);
    if (GameplayUIManager* ui = uiManager()) {
        ui->gamemodeOverlay.timerColor = engine::Color::white();
        ui->gamemodeOverlay.timerAnchoredPosition = timerAnchoredPos;
    }
    // Detonation follows the flag in the round's final state data, not the local isDefuserPlanted.
    // A missing or malformed flag counts as not planted, so nothing explodes.
    if (ReadFlag(stateData, kPlantedKey, "BombDefuseGamemode").value_or(false)) {
        if (DefuserObject* defuser = empBombDefuser.get()) defuser->Explode();
        if (bombDetonatedAudioEvent) bombDetonatedAudioEvent->Invoke();
    }
    // The routine loops forever and has to be stopped here; otherwise it would go on recolouring
    // the timer just reset to white.
    StopRoutine(blinkTimerRoutine_);
    blinkTimerRoutine_ = {};
    isDefuserPlanted = false;
    isDefuserDropped = false;
    isDefusing = false;
}

// ---------------------------------------------------------------- pop-ups

void BombDefuseGamemode::PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) {
    ClassicGamemode::PopupCondition(trigger, type, enable);
    if (!enable) {
        showDynamicPopupEvent.Invoke(trigger, type, false);
        return;
    }
    MatchPlayerPtr local = localPlayer();
    const bool defender = local && local->side == PlayerSide::Defender;
    const bool attacker = local && local->side == PlayerSide::Attacker;
    bool show = true;
    switch (type) {
        case PopupType::Pickup: {
            auto* grabbable = trigger ? trigger->GetComponentInParent<IGrabbable>() : nullptr;
            // Pickup is held back in one case: an attacker at a DefuserObject that is already
            // planted. Other grabbables, or a null trigger, make the cast yield null and leave the
            // pop-up on.
            show = !(dynamic_cast<DefuserObject*>(grabbable) && attacker && isDefuserPlanted);
            break;
        }
        case PopupType::DefuseDefuser:
            show = (defender && isDefuserPlanted) || (attacker && !isDefuserPlanted);
            break;
        case PopupType::DefuseBomb:
            // Stricter for attackers than DefuseDefuser: with nothing planted, an attacker without
            // the objective utility passes that case and fails this one. The test of attacker
            // comes first because it also proves local is not null.
            show = (attacker && local->hasObjectiveUtility() && !isDefuserPlanted) || (defender && isDefuserPlanted);
            break;
        default:
            break;
    }
    if (show) showDynamicPopupEvent.Invoke(trigger, type, true);
}

}  // namespace quelmark::match

using QmBombDefuse = quelmark::match::BombDefuseGamemode;
// Exposes the two durations and the defuser reference by name. The planted, dropped and defusing
// flags are left out; they are round state that the methods above set.
QM_REFLECT(QmBombDefuseGamemode) {
    using B = quelmark::match::BombDefuseGamemode;
    engine::reflect::Type<B>("BombDefuseGamemode")
        .Base<quelmark::match::ClassicGamemode>()
        .Field("timeToDefuseDefuser", &B::timeToDefuseDefuser)
        .Field("timeToPlantDefuser", &B::timeToPlantDefuser)
        .Field("empBombDefuser", &B::empBombDefuser);
}
