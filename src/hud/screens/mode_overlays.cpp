/*
 * Runs the match overlays that differ by game mode: a capture bar that trails an area's weight, a
 * kill ranking drawn onto player cards, and a scripted tutorial ending. The phase changes start
 * and stop the bar's coroutine, and the ranking code serves both the live cards and the end
 * screen. Both end screens written here keep one order: scene camera, text and clip, a wait on a
 * shared flag, the full-screen fade, then the stage or leaving the match. The last part describes
 * the overlay types and their fields to the reflection registry, and one registration function
 * runs those descriptions.
 */
#include "hud/screens/mode_overlays.hpp"

#include <memory>
#include <utility>

#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/player_properties.hpp"
#include "match/objective_entity.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio.hpp"

namespace quelmark::hud {

// ---------------------------------------------------------------- secure the area

void SecureTheAreaOverlay::Awake() {
    GamemodeCQBUIBase::Awake();
    AssignTeamColor();
}

// Runs on Awake and again in every PreparationPhase, so a side that was unknown at first, or has
// changed since, is picked up before the bar starts to fill. Without a local player or a bar it
// returns and leaves the colour alone.
void SecureTheAreaOverlay::AssignTeamColor() {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local || !progressBarForArea) return;
    if (local->side == PlayerSide::Defender) progressBarForArea->color = defenderColorForPogress;
    if (local->side == PlayerSide::Attacker) progressBarForArea->color = attackerColorForPogress;
}

void SecureTheAreaOverlay::OnMatchStateChanged(MatchState oldState, MatchState newState,
                                               const NetworkHashtable& stateData) {
    GamemodeCQBUIBase::OnMatchStateChanged(oldState, newState, stateData);
    switch (newState) {
        case MatchState::WaitingForPlayersToBeReadyInMatchPhase:
            if (progressBarForArea) progressBarForArea->SetFillAmount(0);
            break;
        case MatchState::PreparationPhase:
            AssignTeamColor();
            break;
        case MatchState::GamePhase:
            // Stop the earlier routine before starting another, or two coroutines would write the
            // same fill amount each frame.
            if (fillRoutine) StopRoutine(fillRoutine);
            fillRoutine = StartRoutine(FillProgressBar());
            break;
        case MatchState::RoundEndedPhase:
            // The bar keeps its last fill through the end of the round; only the wait for the next
            // round sets it to zero. The cleared handle makes the next GamePhase skip StopRoutine.
            if (fillRoutine) StopRoutine(fillRoutine);
            fillRoutine = {};
            break;
        default:
            break;
    }
}

// Picks its area once, at the start: the first one whose object is active in the hierarchy. If
// several are active, the order of the search result decides, and later activations are not
// noticed until the next GamePhase starts a new routine.
engine::Routine SecureTheAreaOverlay::FillProgressBar() {
    engine::Ref<match::AreaToCapture> area;
    for (match::AreaToCapture* a : engine::FindObjectsOfType<match::AreaToCapture>())
        if (a->gameObject().activeInHierarchy()) {
            area = engine::Ref<match::AreaToCapture>(a);
            break;
        }
    if (!area) {
        engine::Debug::LogError(kNoArea);
        co_return;
    }
    if (!progressBarForArea) co_return;
    // Start from the current weight, so the bar shows the right value on its first frame instead
    // of sliding up from zero.
    float fill = area->currentWeight();
    progressBarForArea->SetFillAmount(fill);
    // Both references are tested again after each suspended frame, because the area or the bar may
    // have gone in the meantime.
    while (area && progressBarForArea) {
        Match* m = currentMatch();
        // The routine also ends by itself once the match leaves GamePhase, so it does not depend
        // on RoundEndedPhase being the next state.
        if (!m || m->matchState != MatchState::GamePhase) co_return;
        // Each frame closes a share of the remaining gap, scaled by frame time. With speed 3 and a
        // 0.02 s frame the share is 0.06, so a fill of 0.5 heading for 1.0 moves to 0.53, and the
        // steps shrink as the gap does.
        fill += (area->currentWeight() - fill) * (progressBarLerpSpeed * engine::Time::deltaTime());
        progressBarForArea->SetFillAmount(fill);
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- free for all

void FreeForAllUIOverlay::Awake() {
    GamemodeUIBase::Awake();
    Match* m = currentMatch();
    // Without a match no cards are made. The halves use integer division, so an odd count puts the
    // extra card on the right: for 5 players, cards 0 and 1 go left and 2 to 4 go right.
    const int n = m ? m->maxPlayers() : 0;
    for (int i = 0; i < n; ++i)
        InstantiatePlayerAvatar(i < n / 2 ? playerAvatarContentLeft.get() : playerAvatarContentRight.get());
    RenderGamemodeUI();
}

// Selection by repeated scan: each pass moves out the best remaining player, so players ends up
// empty. Results are appended to sorted, which is not cleared first, so callers pass an empty
// vector. The cost is quadratic, which suits lists of match size.
std::vector<MatchPlayerPtr>& FreeForAllUIOverlay::SortPlayers(std::vector<MatchPlayerPtr>& players,
                                                               std::vector<MatchPlayerPtr>& sorted) {
    // A player without "Kills" (or with a value of another type) ranks as 0 kills.
    const auto kills = [](const MatchPlayerPtr& p) { return p ? PlayerIntProperty(*p, "Kills").value_or(0) : 0; };
    while (!players.empty()) {
        size_t best = 0;
        // The strict comparison keeps the earliest of equal players. Kills of 2, 5, 5 give index 1
        // first, then the other 5, then the 2.
        for (size_t i = 1; i < players.size(); ++i)
            if (kills(players[i]) > kills(players[best])) best = i;
        sorted.push_back(std::move(players[best]));
        // Erasing closes the gap left by the moved pointer and keeps the others in match order,
        // which the tie rule relies on.
        players.erase(players.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return sorted;
}

void FreeForAllUIOverlay::RenderGamemodeUI() {
    Match* m = currentMatch();
    // Work on a copy, since SortPlayers empties its input and the match still needs its own list.
    std::vector<MatchPlayerPtr> players = m ? m->players : std::vector<MatchPlayerPtr>{};
    std::vector<MatchPlayerPtr> ranked;
    SortPlayers(players, ranked);
    size_t i = 0;
    for (const engine::Ref<PlayerAvatar>& a : cachedAvatars_) {
        auto* avatar = dynamic_cast<PlayerAvatarFFA*>(a.get());
        // A card of another type is passed over without using up a rank, so the next matching card
        // gets this player.
        if (!avatar) continue;
        if (i < ranked.size()) {
            // The rank index is cast straight to the enum, so the badge values must start at 0 and
            // follow rank order, and winners must not exceed their number. With winners at 3,
            // ranks 0 to 2 take values 0 to 2 and rank 3 gets None.
            avatar->SetState(static_cast<int>(i) < winners ? static_cast<PlayerFFAState>(i) : PlayerFFAState::None);
            avatar->Render(ranked[i]);
        } else {
            // Cards beyond the number of players are disabled, for example the last 3 of 8 when 5
            // players are present.
            avatar->Disable();
        }
        ++i;
    }
}

engine::Routine FreeForAllUIOverlay::HandleEndScreen(Match* match) {
    std::vector<MatchPlayerPtr> players = match ? match->players : std::vector<MatchPlayerPtr>{};
    std::vector<MatchPlayerPtr> ranked;
    // Rank before the first suspension, so the winner and the stage order come from the same
    // snapshot even if the match's list changes during the animation.
    SortPlayers(players, ranked);
    if (ranked.empty()) co_return;
    co_await SwitchToSceneCamera();
    CleanPlayers(match);
    // Only the first rank wins. When two players tie for most kills, the one earlier in the match
    // list sees the victory text and the other the defeat.
    const bool won = ranked.front() && ranked.front()->playerID == StormvaleNetwork::playfabId();
    if (endScreenText) endScreenText->text = won ? kVictory : kDefeat;
    // The flag is shared with the animation call, so it stays valid for whichever side lets go
    // last. The loop below resumes once a frame until it is set.
    auto done = std::make_shared<bool>(false);
    PlayEndAnimation(won ? wonMatchClipIdentity : lostMatchClipIdentity, 6, done);
    PlayResult(won);
    while (!*done) co_await engine::NextFrame{};
    co_await FadeInFullScreen();
    MoveToStage();
    // The ranking is not needed after this, so it is handed over by move. Without a stage handler
    // the routine simply ends here.
    if (EndScreenHandler* stage = FindEndScreenHandler()) co_await stage->ShowPlayers(std::move(ranked));
}

// ---------------------------------------------------------------- tutorial

void TutorialGamemodeUIOverlay::RenderEndScreen(const NetworkHashtable& stateData) {
    // Returns at once; the base end screen is only rendered later, from inside the routine.
    StartRoutine(RenderEndScreenOverride(stateData));
}

// Takes the state data by value, because the routine is still running after the caller's reference
// may have expired.
engine::Routine TutorialGamemodeUIOverlay::RenderEndScreenOverride(NetworkHashtable stateData) {
    playSubtitleEvent.Invoke(kClosingLineWordKey, kClosingLineSeconds);
    platform::Audio().PlayOneShot(kClosingLine, engine::Vector3{});
    co_await engine::WaitSeconds{3};
    MatchGameplayUIManager* hud = uiManager.get();
    if (hud && hud->subtitleParentHolder) {
        // The subtitle lasts 20 s and only 3 have passed, so it has about 17 left when the end
        // screen appears. Moving its holder under this overlay, as the last sibling, keeps it on
        // show with the end screen.
        hud->subtitleParentHolder->transform().SetParent(&transform(), false);
        hud->subtitleParentHolder->transform().SetAsLastSibling();
    }
    // The qualified call matters: a virtual call would come back to the override above and start
    // this routine again, without end.
    GamemodeUIBase::RenderEndScreen(stateData);
}

// The tutorial has no losing outcome, so the match argument is unused and the won clip always
// plays. Leaving the match must stay last, after the fade has finished.
engine::Routine TutorialGamemodeUIOverlay::HandleEndScreen(Match*) {
    co_await SwitchToSceneCamera();
    if (endScreenText) endScreenText->text = kComplete;
    auto done = std::make_shared<bool>(false);
    PlayEndAnimation(wonMatchClipIdentity, 6, done);
    platform::Audio().PlayOneShot(kRoundWinSound, engine::Vector3{});
    while (!*done) co_await engine::NextFrame{};
    co_await FadeInFullScreen();
    StormvaleNetwork::LeaveMatch(false, false);
}

}  // namespace quelmark::hud

// ---------------------------------------------------------------- type registry

using QmHudGamemodeUI = quelmark::hud::GamemodeUIBase;
// The alias gives the macro a plain identifier, because its name becomes part of the function
// called below as QmReflect_ plus the alias; a qualified name could not be pasted there.
QM_REFLECT(QmHudGamemodeUI) {
    using G = quelmark::hud::GamemodeUIBase;
    engine::reflect::Type<G>("GamemodeUIBase")
        .Base<quelmark::Entity>()
        .Field("timerText", &G::timerText)
        .Field("playerAvatarIdentity", &G::playerAvatarIdentityAsset)
        .Field("afterMatchScene", &G::afterMatchSceneAsset)
        .Field("playerAvatarContentLeft", &G::playerAvatarContentLeft)
        .Field("playerAvatarContentRight", &G::playerAvatarContentRight)
        .Field("endScreenText", &G::endScreenText)
        .Field("endScreenImage", &G::endScreenImage)
        .Field("wonMatchClipIdentity", &G::wonMatchClipIdentityAsset)
        .Field("lostMatchClipIdentity", &G::lostMatchClipIdentityAsset)
        .Field("waitTimeUntilAfterMatchScene", &G::waitTimeUntilAfterMatchScene);
}
using QmHudGamemodeCQBUI = quelmark::hud::GamemodeCQBUIBase;
QM_REFLECT(QmHudGamemodeCQBUI) {
    using G = quelmark::hud::GamemodeCQBUIBase;
    engine::reflect::Type<G>("GamemodeCQBUIBase")
        .Base<quelmark::hud::GamemodeUIBase>()
        .Field("resistanceScoreText", &G::resistanceScoreText)
        .Field("lastOrderScoreText", &G::lastOrderScoreText)
        .Field("roundText", &G::roundText)
        .Field("endScreenRoundText", &G::endScreenRoundText)
        .Field("playersLeftPopup", &G::playersLeftPopup)
        .Field("resistancePlayersLeftText", &G::resistancePlayersLeftText)
        .Field("lastOrderPlayersLeftText", &G::lastOrderPlayersLeftText)
        .Field("sidesIconLeftImage", &G::sidesIconLeftImage)
        .Field("sidesIconRightImage", &G::sidesIconRightImage)
        .Field("wonMatchClipIdentityFinalRound", &G::wonMatchClipIdentityFinalRoundAsset)
        .Field("lostMatchClipIdentityFinalRound", &G::lostMatchClipIdentityFinalRoundAsset)
        .Field("endScreenTextFinalRound", &G::endScreenTextFinalRound);
}
using QmHudBombOverlay = quelmark::hud::BombDefuseUIOverlay;
// This overlay adds no fields of its own, yet it still needs an entry for its name and its base.
QM_REFLECT(QmHudBombOverlay) {
    engine::reflect::Type<quelmark::hud::BombDefuseUIOverlay>("BombDefuseUIOverlay")
        .Base<quelmark::hud::GamemodeCQBUIBase>();
}
using QmHudIntelOverlay = quelmark::hud::IntelGatherUIOverlay;
QM_REFLECT(QmHudIntelOverlay) {
    engine::reflect::Type<quelmark::hud::IntelGatherUIOverlay>("IntelGatherUIOverlay")
        .Base<quelmark::hud::GamemodeCQBUIBase>();
}
using QmHudAreaOverlay = quelmark::hud::SecureTheAreaOverlay;
// The strings are the names by which the fields are known to the registry, so they are spelled
// exactly like the members. The routine handle is run-time state and is not listed.
QM_REFLECT(QmHudAreaOverlay) {
    using S = quelmark::hud::SecureTheAreaOverlay;
    engine::reflect::Type<S>("SecureTheAreaOverlay")
        .Base<quelmark::hud::GamemodeCQBUIBase>()
        .Field("defenderColorForPogress", &S::defenderColorForPogress)
        .Field("attackerColorForPogress", &S::attackerColorForPogress)
        .Field("progressBarForArea", &S::progressBarForArea)
        .Field("progressBarLerpSpeed", &S::progressBarLerpSpeed);
}
using QmHudFFAOverlay = quelmark::hud::FreeForAllUIOverlay;
QM_REFLECT(QmHudFFAOverlay) {
    using F = quelmark::hud::FreeForAllUIOverlay;
    engine::reflect::Type<F>("FreeForAllUIOverlay").Base<quelmark::hud::GamemodeUIBase>().Field("winners", &F::winners);
}
using QmHudTutorialOverlay = quelmark::hud::TutorialGamemodeUIOverlay;
QM_REFLECT(QmHudTutorialOverlay) {
    engine::reflect::Type<quelmark::hud::TutorialGamemodeUIOverlay>("TutorialGamemodeUIOverlay")
        .Base<quelmark::hud::GamemodeUIBase>();
}

namespace quelmark::hud {
// Bases come before the overlays that name them as Base; keep that order when adding a type. The
// end-screen types are registered here too, so callers need only this one call.
void RegisterModeOverlayTypes() {
    QmReflect_QmHudGamemodeUI();
    QmReflect_QmHudGamemodeCQBUI();
    QmReflect_QmHudBombOverlay();
    QmReflect_QmHudIntelOverlay();
    QmReflect_QmHudAreaOverlay();
    QmReflect_QmHudFFAOverlay();
    QmReflect_QmHudTutorialOverlay();
    RegisterEndScreenTypes();
}
}  // namespace quelmark::hud
