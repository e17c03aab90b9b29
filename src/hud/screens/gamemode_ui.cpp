/*
 * Carries a match overlay from its creation to the request for the after-match level. The base
 * class turns match state changes into redraws, round results and the end screen, and the CQB
 * class adds two teams' scores, avatar strips and round banners. Scores come from the match's
 * custom properties and are compared with those stored after the previous round to find who won
 * it. The end screen is one routine made of awaited steps: scene camera, result effect, fade,
 * stage, then the level request. Listeners added in Awake are removed in OnDestroy, and
 * endScreenImage is shared by the round banner and the final effect.
 */
#include "hud/screens/gamemode_ui.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/audio/voice_lines.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/vfx_manager.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/player_properties.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/match_flow.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "presentation/audio/voice_line_manager.hpp"

namespace quelmark::hud {

namespace {

using CustomPropsListener = engine::Delegate<>;
using ReactListener = engine::Delegate<>;
using WaitingListener = engine::Delegate<NetworkHashtable>;

// Moves a fraction of the remaining distance per call, clamped to 0..1 so that a long frame can't
// overshoot. With k 8 and a 0.02 s frame the fraction is 0.16, so going from 0 to 2.5 gives 0.4 on
// the first step. Steps shrink near the target, so callers end by time or tolerance and not by
// equality.
float Approach(float from, float to, float k) {
    const float f = std::min(1.0f, std::max(0.0f, k * engine::Time::deltaTime()));
    return from + (to - from) * f;
}
engine::Vector3 Approach(engine::Vector3 from, engine::Vector3 to, float k) {
    return {Approach(from.x, to.x, k), Approach(from.y, to.y, k), Approach(from.z, to.z, k)};
}
engine::Vector2 Approach(engine::Vector2 from, engine::Vector2 to, float k) {
    return {Approach(from.x, to.x, k), Approach(from.y, to.y, k)};
}

// Assigns only a changed value, so repeated redraws leave an equal label untouched; an unset label
// is ignored.
void SetText(const engine::Ref<engine::Text>& label, const std::string& value) {
    if (label && label->text != value) label->text = value;
}

// Pads the digits and puts the sign in front afterwards: 7 gives "07", -3 gives "-03" and 123
// stays "123".
std::string TwoDigits(int32_t v) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// An identity already in the slot wins over the asset reference, so the asset is loaded only for
// an empty slot with a reference set.
IdentityPtr Authored(IdentityPtr& slot, const engine::AssetReference& ref, const char* what) {
    if (!slot && !ref.empty()) slot = LoadAuthoredIdentity(ref, "GamemodeUI", what);
    return slot;
}

const engine::AnimationCurve& FadeCurve() {
    static const engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
    return curve;
}

}  // namespace

// Gives null for a null component as well as for one that isn't an overlay.
IGamemodeOverlay* OverlayOf(engine::Component* entity) { return dynamic_cast<IGamemodeOverlay*>(entity); }

// ---------------------------------------------------------------- GamemodeUIBase

Match* GamemodeUIBase::currentMatch() {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    return StormvaleNetwork::instance()->currentMatch().get();
}

void GamemodeUIBase::Awake() {
    Entity::Awake();
    Authored(playerAvatarIdentity, playerAvatarIdentityAsset, "playerAvatarIdentity");
    Authored(wonMatchClipIdentity, wonMatchClipIdentityAsset, "wonMatchClipIdentity");
    Authored(lostMatchClipIdentity, lostMatchClipIdentityAsset, "lostMatchClipIdentity");
    if (!afterMatchScene && !afterMatchSceneAsset.empty()) {
        // A level that fails to load is logged and left unset; HandleEndScreen_Internal then falls
        // back to the game mode's level.
        try {
            afterMatchScene = engine::LoadAssetNow<PackagedLevel>(afterMatchSceneAsset.address);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("(GamemodeUI) The after-match level could not be loaded: ") + e.what());
        }
    }
    // The authored image and its banner are remembered here because PlayEndAnimation later points
    // endScreenImage at the effect's own image.
    ownImage_ = endScreenImage;
    if (endScreenImage && endScreenImage->transform().parent())
        ownBanner_ = engine::Ref<engine::GameObject>(&endScreenImage->transform().parent()->gameObject());
    listening_ = StormvaleNetwork::Listen(static_cast<IMatchMessageListener*>(this));
    // The end routine asks for the after-match level once the end screen is over.
    if (!takingOver_) match::AfterMatchLoader::EndScreenTakesOver();
    // The flag pairs EndScreenTakesOver with EndScreenGone in OnDestroy, so neither is called
    // twice in a row by this overlay.
    takingOver_ = true;
    uiManager = engine::Ref<MatchGameplayUIManager>(dynamic_cast<MatchGameplayUIManager*>(GameplayUIManager::Find()));
    // OnDestroy removes these listeners with the same Bind expressions, so a change to one has to
    // be made in both places.
    ReceivedNewCustomProperties::AddGlobalListener(CustomPropsListener::Bind<&GamemodeUIBase::RenderGamemodeUI>(this));
    ReactTimerTextEvent::AddGlobalListener(ReactListener::Bind<&GamemodeUIBase::BounceTimerText>(this));
}

// The scoreboard is kept twice, as a component reference and as the interface pointer obtained
// from it by the cast. The pointer is null when no component is found or it isn't a scoreboard.
void GamemodeUIBase::Start() {
    engine::Component* board = FindScoreboardComponent();
    scoreboardComponent_ = engine::Ref<engine::Component>(board);
    scoreboard_ = dynamic_cast<IScoreboard*>(board);
    if (scoreboard_) scoreboard_->Initialize();
    PrepareResultEffects({wonMatchClipIdentity, lostMatchClipIdentity});
}

// Preloads effects ahead of their first use. Null entries are dropped, and identities are compared
// by value, since two different pointers can hold the same one: if the win and loss clips are
// equal, one is loaded.
void GamemodeUIBase::PrepareResultEffects(std::initializer_list<IdentityPtr> effects) {
    std::vector<IdentityPtr> wanted;
    for (const IdentityPtr& effect : effects)
        if (effect && std::none_of(wanted.begin(), wanted.end(), [&](const IdentityPtr& w) { return *w == *effect; }))
            wanted.push_back(effect);
    if (wanted.empty()) return;
    VFXManager* vfx = VFXManager::instance();
    if (!vfx) return;
    // Effects that already have an entry in the animator cache need no second load, and when that
    // leaves nothing no routine is started.
    std::erase_if(wanted, [vfx](const IdentityPtr& effect) {
        return std::any_of(vfx->cachedAnimators.begin(), vfx->cachedAnimators.end(),
                           [&](const auto& e) { return e.first && *e.first == *effect; });
    });
    // The routine is started on the effect manager and not on this overlay, so it belongs to the
    // object that owns the cache.
    if (!wanted.empty()) vfx->StartRoutine(vfx->PreloadAnimators(std::move(wanted)));
}

void GamemodeUIBase::OnDestroy() {
    listening_.Release();
    if (takingOver_) match::AfterMatchLoader::EndScreenGone();
    takingOver_ = false;
    ReceivedNewCustomProperties::RemoveGlobalListener(CustomPropsListener::Bind<&GamemodeUIBase::RenderGamemodeUI>(this));
    ReactTimerTextEvent::RemoveGlobalListener(ReactListener::Bind<&GamemodeUIBase::BounceTimerText>(this));
    // The scoreboard is looked up again instead of going through the stored interface pointer,
    // which is a plain pointer and wouldn't show that its object is gone.
    if (auto* board = dynamic_cast<IScoreboard*>(FindScoreboardComponent())) board->Deinitialize();
    scoreboardComponent_ = nullptr;
    scoreboard_ = nullptr;
}

// Stops at the first avatar bound to that player; an ID without an avatar is ignored.
void GamemodeUIBase::SpottedPlayer(const std::string& playerID) {
    for (const engine::Ref<PlayerAvatar>& avatar : cachedAvatars_) {
        if (!avatar) continue;
        MatchPlayerPtr p = avatar->associatedPlayer();
        if (p && p->playerID == playerID) {
            avatar->Spotted();
            return;
        }
    }
}

// Routes each state to one handler and ignores the states not listed. Only the handlers for the
// loadout wait, round end and match end receive the state data.
void GamemodeUIBase::OnMatchStateChanged(MatchState, MatchState newState, const NetworkHashtable& stateData) {
    switch (newState) {
        case MatchState::MatchCinematicsPhase:
        case MatchState::PreparationPhase:
            RenderGamemodeUI();
            break;
        case MatchState::WaitingForPlayersToBeReadyInMatchPhase:
            WaitForPlayersToSelectLoadout(stateData);
            break;
        case MatchState::RoundEndedPhase:
            RoundEnded(stateData);
            break;
        case MatchState::MatchEndedPhase:
            RenderEndScreen(stateData);
            break;
        default:
            break;
    }
}

void GamemodeUIBase::WaitForPlayersToSelectLoadout(const NetworkHashtable&) {
    if (VFXManager::hasInstance()) VFXManager::instance()->ResetVFX();
}

// Avatars are put in cachedAvatars_ here, the list that spotting, redraws and death updates go
// through. Null means there is no avatar identity or the spawn failed.
PlayerAvatar* GamemodeUIBase::InstantiatePlayerAvatar(engine::Transform* parent) {
    if (!playerAvatarIdentity) return nullptr;
    PlayerAvatar* avatar = SpawnAvatar(parent);
    if (avatar) cachedAvatars_.emplace_back(avatar);
    return avatar;
}

// Skipped when the overlay isn't active in the hierarchy or the timer has no rectangle, which also
// lets MoveTimerText use both without checking first.
void GamemodeUIBase::BounceTimerText() {
    auto* rect = timerText ? timerText->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!rect || !gameObject().activeInHierarchy()) return;
    // The resting place has to be read before the routine starts, since its first step moves the
    // label away.
    timerAnchoredPos = rect->anchoredPosition;
    ++bounces_;
    StartRoutine(MoveTimerText());
}

// Moves the timer to y -250 at scale 0, grows it towards 2.5 for one second, settles it towards 2
// for another, holds it for three and then eases it back to its resting place and scale 1.
engine::Routine GamemodeUIBase::MoveTimerText() {
    engine::Ref<engine::RectTransform> rect(timerText->gameObject().GetComponent<engine::RectTransform>());
    const engine::Vector2 rest = timerAnchoredPos;
    rect->SetAnchoredPosition({0, -250});
    rect->transform().SetLocalScale({0, 0, 0});
    float t = 0;
    do {
        rect->transform().SetLocalScale(Approach(rect->transform().localScale(), engine::Vector3{2.5f, 2.5f, 2.5f}, 8));
        t += engine::Time::deltaTime();
        co_await engine::NextFrame{};
        // The label can be destroyed while the routine is suspended, so the reference is tested
        // after every wait before it is used again.
        if (!rect) co_return;
    } while (t < 1);
    t = 0;
    while (t < 1) {
        rect->transform().SetLocalScale(Approach(rect->transform().localScale(), engine::Vector3{2, 2, 2}, 3));
        t += engine::Time::deltaTime();
        co_await engine::NextFrame{};
        if (!rect) co_return;
    }
    co_await engine::WaitSeconds{3};
    if (!rect) co_return;
    // Back at rest once within half a unit of the resting height.
    constexpr float kRestTolerance = 0.5f;
    // The label rises from -250, so the test looks at height only. With a resting y of -40 the
    // loop ends at -40.5 or above; with a resting y of -249.5 or lower it doesn't run at all.
    while (rect->anchoredPosition.y < rest.y - kRestTolerance) {
        rect->SetAnchoredPosition(Approach(rect->anchoredPosition, rest, 5));
        rect->transform().SetLocalScale(Approach(rect->transform().localScale(), engine::Vector3{1, 1, 1}, 5));
        co_await engine::NextFrame{};
        if (!rect) co_return;
    }
    // Approach gets close without landing exactly, so the final scale and position are set
    // outright.
    rect->transform().SetLocalScale({1, 1, 1});
    rect->SetAnchoredPosition(rest);
}

// Hides the views of the players' attached objects and destroys nothing; a null match is accepted,
// as the end routine may pass one.
void GamemodeUIBase::CleanPlayers(Match* match) {
    if (!match) return;
    for (const MatchPlayerPtr& p : match->players) {
        if (!p) continue;
        for (const std::shared_ptr<NetworkedObject>& obj : p->attachedObjects)
            if (obj && obj->associatedView) obj->associatedView->gameObject().SetActive(false);
    }
}

// The scene is searched at most once, even if nothing is found, so repeated calls stay cheap. A
// stage that appears after a failed search isn't picked up unless the field is set.
EndScreenHandler* GamemodeUIBase::FindEndScreenHandler() {
    if (!endScreenHandler && !endScreenHandlerSearched_) {
        endScreenHandlerSearched_ = true;
        endScreenHandler = engine::Ref<EndScreenHandler>(engine::FindObjectOfType<EndScreenHandler>(true));
    }
    return endScreenHandler.get();
}

void GamemodeUIBase::RenderEndScreen(const NetworkHashtable&) {
    engine::Time::SetTimeScale(1);
    if (MatchGameplayUIManager* hud = uiManager.get()) {
        if (hud->gameplayHUD) hud->gameplayHUD->SetActive(false);
        if (hud->markerManager && hud->markerManager->showMarkerCanvas)
            hud->markerManager->showMarkerCanvas->SetActive(false);
        // The selection screen is deinitialized before it goes back to the pool, and the reference
        // is cleared so that the manager doesn't keep pointing at a pooled object.
        if (match::SelectionUIManager* screen = hud->selectionScreen.get()) {
            screen->DeInitialize();
            if (auto* pooled = screen->gameObject().GetComponent<Entity>()) PoolingManager::DestroyPooledObject(pooled);
            hud->selectionScreen = nullptr;
        }
    }
    // The overlay may be hidden at this point, for example by the CQB loadout wait, so it is
    // switched on before the end routine starts on it.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    if (uiManager && uiManager->mobileHUDEntity) uiManager->mobileHUDEntity->SetActive(true);
    player::ControllerHandler::FindAndAddSceneController();
    StartRoutine(HandleEndScreen_Internal());
}

// Runs the mode's end screen to completion, waits the configured time and then asks for the level.
// The overlay's own level comes first and the game mode's second; if neither exists, the event
// still fires with null.
engine::Routine GamemodeUIBase::HandleEndScreen_Internal() {
    co_await HandleEndScreen(currentMatch());
    co_await engine::WaitSeconds{waitTimeUntilAfterMatchScene};
    PackagedLevel* level = afterMatchScene.get();
    if (!level)
        if (match::GameMode* mode = match::GameMode::instance()) level = mode->afterMatchScene.get();
    // Set before the event, so a listener that checks the flag already finds the request recorded.
    afterMatchRequested_ = true;
    startLoadingSceneEvent.Invoke(level);
}

// Plays a result effect inside the overlay's banner and sets done once it has finished. A null
// done means the caller doesn't wait, as with the round banner. A missing clip or effect manager
// still shows the banner, and the timed fallback sets done.
void GamemodeUIBase::PlayEndAnimation(const IdentityPtr& clip, float duration, std::shared_ptr<bool> done) {
    engine::Image* image = nullptr;
    bool calls = false;
    if (clip && VFXManager::hasInstance()) {
        VFXManager* vfx = VFXManager::instance();
        // Whether the animator was cached has to be found out before PlayAnimator is called, as
        // that call may change the cache. The completion callback is relied on only for an
        // animator that was cached with a live entity and returned an image.
        for (const auto& [id, animator] : vfx->cachedAnimators)
            if (id && *id == *clip && animator.entity) calls = true;
        image = vfx->PlayAnimator(*clip, duration, done ? std::function<void()>([done] { *done = true; }) : nullptr);
    }
    if (image) {
        // The effect plays behind the overlay's banner text; the one played before goes.
        if (endScreenImage && endScreenImage.get() != image && endScreenImage != ownImage_)
            endScreenImage->gameObject().SetActive(false);
        // With the effect under the overlay's own banner, code that goes through endScreenImage's
        // parent, such as DisableRoundEndedScreen, still reaches that banner.
        if (ownBanner_ && image->transform().parent() != &ownBanner_->transform()) {
            image->transform().SetParent(&ownBanner_->transform(), false);
            image->transform().SetAsFirstSibling();
        }
        endScreenImage = engine::Ref<engine::Image>(image);
    }
    // The banner (the image's parent) shows the result, with or without an effect.
    if (endScreenImage && endScreenImage->transform().parent())
        endScreenImage->transform().parent()->gameObject().SetActive(true);
    // With duration 6 the fallback sets the flag after 7 seconds.
    if (!done || (calls && image)) return;
    // An effect that never reports completion ends a second after its length.
    StartRoutine([](std::shared_ptr<bool> flag, float seconds) -> engine::Routine {
        // The flag and the seconds are parameters because a coroutine copies those into its frame;
        // captures would stay in the temporary lambda, which is gone by the time the wait is over.
        // Real time keeps the wait independent of the time scale.
        co_await engine::WaitSecondsRealtime{seconds};
        *flag = true;
    }(done, duration + 1));
}

// The flag lives on the heap so that the callback can set it whenever it comes. The controller
// passed in isn't looked at, so a null answer ends the wait too.
engine::Routine GamemodeUIBase::SwitchToSceneCamera() {
    auto answered = std::make_shared<bool>(false);
    player::ControllerHandler::TrySwitchController<player::SceneCameraController>(
        true, false, [answered](player::SceneCameraController*) { *answered = true; });
    while (!*answered) co_await engine::NextFrame{};
}

namespace {
player::SceneCameraController* FirstSceneCamera() {
    auto cams = player::ControllerHandler::GetControllers<player::SceneCameraController>();
    return cams.empty() ? nullptr : cams.front();
}
}  // namespace

engine::Routine GamemodeUIBase::FadeInFullScreen() {
    IScreenFades* fades = ScreenFades();
    player::SceneCameraController* cam = FirstSceneCamera();
    engine::Camera* camera = cam ? cam->activeCamera() : nullptr;
    // Without a fade service or a camera the routine ends at once and the end screen goes on
    // without the fade.
    if (!fades || !camera) co_return;
    auto faded = std::make_shared<bool>(false);
    fades->FadeIn(camera, [faded] { *faded = true; }, FadeCurve(), 1);
    while (!*faded) co_await engine::NextFrame{};
}

// Called after FadeInFullScreen has finished and before the matching FadeOut, so the camera's jump
// to the stage falls between the two. Without a camera, a stage or a stage camera the pose stays
// as it is, while the banner still fades out.
void GamemodeUIBase::MoveToStage() {
    player::SceneCameraController* cam = FirstSceneCamera();
    EndScreenHandler* stage = FindEndScreenHandler();
    if (cam && stage && stage->screenCamera) {
        engine::Transform& from = stage->screenCamera->transform();
        cam->transform().SetPosition(from.position());
        cam->transform().SetRotation(from.rotation());
    }
    if (endScreenImage && endScreenImage->transform().parent())
        FrontendFx::FadeOut(&endScreenImage->gameObject(), nullptr, nullptr, 1);
    if (IScreenFades* fades = ScreenFades())
        if (engine::Camera* camera = cam ? cam->activeCamera() : nullptr)
            fades->FadeOut(camera, nullptr, FadeCurve(), false, 1);
}

// Used for round results, with both a sound and a voice line; the final screen plays just the
// sound itself.
void GamemodeUIBase::PlayResult(bool won) {
    platform::Audio().PlayOneShot(won ? kRoundWinSound : kRoundLoseSound, engine::Vector3{});
    VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(won ? MatchVoiceLine::Victorious : MatchVoiceLine::YouFailed),
                                    true, "");
}

// ---------------------------------------------------------------- GamemodeCQBUIBase

void GamemodeCQBUIBase::Awake() {
    // The base must run first: it loads the avatar identity, without which InstantiatePlayerAvatar
    // creates nothing.
    GamemodeUIBase::Awake();
    Authored(wonMatchClipIdentityFinalRound, wonMatchClipIdentityFinalRoundAsset, "wonMatchClipIdentityFinalRound");
    Authored(lostMatchClipIdentityFinalRound, lostMatchClipIdentityFinalRoundAsset, "lostMatchClipIdentityFinalRound");
    score = {{PlayerTeam::LastOrder, 0}, {PlayerTeam::Resistance, 0}};
    // One avatar is made per player: LastOrder goes to the left strip and any other team to the
    // right.
    if (Match* m = currentMatch())
        for (const MatchPlayerPtr& p : m->players)
            if (p)
                InstantiatePlayerAvatar(p->team == PlayerTeam::LastOrder ? playerAvatarContentLeft.get()
                                                                          : playerAvatarContentRight.get());
    match::WaitingForPlayersToBeReadyInMatch::AddGlobalListener(
        WaitingListener::Bind<&GamemodeCQBUIBase::DisableRoundEndedScreen>(this));
    GetScores(nullptr);
    // Stores the current scores as the starting point for the next comparison. An overlay created
    // at 2:1 thus treats 3:1 as one round won, not as a change from 0:0.
    SyncPlayersAndRounds(scoreResistance, scoreLastOrder);
    // The overlay stays hidden during the cinematics, and OnMatchStateChanged shows it again when
    // that phase is left.
    if (Match* m = currentMatch(); m && m->matchState == MatchState::MatchCinematicsPhase) gameObject().SetActive(false);
}

// The base prepares the round effects and this adds the final-round ones; effects already cached
// are filtered out there.
void GamemodeCQBUIBase::Start() {
    GamemodeUIBase::Start();
    PrepareResultEffects({wonMatchClipIdentityFinalRound, lostMatchClipIdentityFinalRound});
}

void GamemodeCQBUIBase::OnEnable() { engine::Debug::Log("Enable Gamemode CQB UI"); }

void GamemodeCQBUIBase::OnDisable() { engine::Debug::Log("Disable Gamemode CQB UI"); }

void GamemodeCQBUIBase::OnDestroy() {
    GamemodeUIBase::OnDestroy();
    match::WaitingForPlayersToBeReadyInMatch::RemoveGlobalListener(
        WaitingListener::Bind<&GamemodeCQBUIBase::DisableRoundEndedScreen>(this));
}

// The base handler runs first, so its redraws and screens are in place before this class changes
// the overlay's visibility.
void GamemodeCQBUIBase::OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) {
    GamemodeUIBase::OnMatchStateChanged(oldState, newState, stateData);
    if (newState == MatchState::MatchCinematicsPhase) gameObject().SetActive(false);
    if (newState == MatchState::GamePhase) RenderGamemodeUI();
    // Leaving the wait for players shows it too: nothing else brings the team overlay back
    // for the rounds after the first.
    if (oldState == MatchState::MatchCinematicsPhase || oldState == MatchState::WaitingForPlayersToBeReadyInMatchPhase)
        gameObject().SetActive(true);
}

void GamemodeCQBUIBase::WaitForPlayersToSelectLoadout(const NetworkHashtable& stateData) {
    GamemodeUIBase::WaitForPlayersToSelectLoadout(stateData);
    // Hidden while players choose their loadout; leaving that state switches the overlay back on
    // in OnMatchStateChanged.
    gameObject().SetActive(false);
}

// Reads the scores from the given table, or from the match's properties when it is null or empty.
// All three values must be present: they go into locals first, so a failed read leaves the fields
// and labels at their previous values.
bool GamemodeCQBUIBase::GetScores(const NetworkHashtable* stateData) {
    if (!stateData || stateData->keys.empty()) {
        Match* m = currentMatch();
        stateData = m ? m->matchCustomProperties() : nullptr;
    }
    int32_t resistance = 0, lastOrder = 0, round = 0;
    if (!stateData || !stateData->TryGetValue<int32_t>("Resistance", resistance) ||
        !stateData->TryGetValue<int32_t>("LastOrder", lastOrder) || !stateData->TryGetValue<int32_t>("Round", round)) {
        engine::Debug::LogError(kScoresFailed);
        return false;
    }
    scoreResistance = resistance;
    scoreLastOrder = lastOrder;
    currentRound = round;
    SetText(resistanceScoreText, TwoDigits(resistance));
    SetText(lastOrderScoreText, TwoDigits(lastOrder));
    SetText(roundText, "Round: " + std::to_string(round));
    // The end screen names the round before the current counter: with Round at 4 it shows "Round:
    // 3" while the overlay shows "Round: 4".
    SetText(endScreenRoundText, "Round: " + std::to_string(round - 1));
    return true;
}

// Makes these scores the base for the next round's comparison and disables all avatars until the
// next redraw.
void GamemodeCQBUIBase::SyncPlayersAndRounds(int32_t resistance, int32_t lastOrder) {
    score[PlayerTeam::Resistance] = resistance;
    score[PlayerTeam::LastOrder] = lastOrder;
    for (const engine::Ref<PlayerAvatar>& avatar : cachedAvatars_)
        if (avatar) avatar->Disable();
}

void GamemodeCQBUIBase::DisableRoundEndedScreen(NetworkHashtable) {
    if (endScreenImage && endScreenImage->transform().parent())
        endScreenImage->transform().parent()->gameObject().SetActive(false);
}

// Assigns the team's players to the avatars under its strip in order. With five avatars and three
// players, the first three are rendered and the other two disabled; players beyond the number of
// avatars aren't shown.
void GamemodeCQBUIBase::RenderTeam(PlayerTeam team) {
    // The team's players in match order, in a list kept between redraws (no allocation once grown).
    std::vector<MatchPlayerPtr>& players = teamScratch_;
    players.clear();
    if (Match* m = currentMatch())
        for (const MatchPlayerPtr& p : m->players)
            if (p && p->team == team) players.push_back(p);
    engine::Transform* strip = team == PlayerTeam::LastOrder ? playerAvatarContentLeft.get() : playerAvatarContentRight.get();
    size_t i = 0;
    for (const engine::Ref<PlayerAvatar>& avatar : cachedAvatars_) {
        if (!avatar || !strip || !avatar->transform().IsChildOf(strip)) continue;
        if (i < players.size())
            avatar->Render(players[i]);
        else
            avatar->Disable();
        ++i;
    }
    // Clearing keeps the list's capacity but drops the shared pointers, so the scratch list
    // doesn't keep players alive between redraws.
    players.clear();
}

void GamemodeCQBUIBase::RenderGamemodeUI() {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    const PlayerTeam team = local ? local->team : PlayerTeam::None;
    const bool attacking = local && local->side == PlayerSide::Attacker;
    // The left icon belongs to LastOrder. A viewer from any other team, or without a match player,
    // counts as the right side, and without a match player that side gets the defending icon.
    engine::Image* own = team == PlayerTeam::LastOrder ? sidesIconLeftImage.get() : sidesIconRightImage.get();
    engine::Image* other = team == PlayerTeam::LastOrder ? sidesIconRightImage.get() : sidesIconLeftImage.get();
    if (own) own->sprite = attacking ? sidesIconAttacking : sidesIconDefending;
    if (other) other->sprite = attacking ? sidesIconDefending : sidesIconAttacking;
    RenderTeam(PlayerTeam::LastOrder);
    RenderTeam(PlayerTeam::Resistance);
    for (const engine::Ref<PlayerAvatar>& avatar : cachedAvatars_)
        if (avatar) avatar->Render();
}

void GamemodeCQBUIBase::RoundEnded(const NetworkHashtable&) {
    if (uiManager) uiManager->ResetFX();
    if (presentation::VoiceLineManager::hasInstance()) presentation::VoiceLineManager::instance()->StopAudio();
    // Unreadable scores give no banner: the round's result is unknown.
    if (GetScores(nullptr)) {
        MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
        const PlayerTeam team = local ? local->team : PlayerTeam::None;
        // A round is won when the local player's team has more points than at the last sync. Going
        // from 2:1 to 3:1 for Resistance is a win for its players and a defeat for everyone else,
        // including a local player without a team.
        const bool won = (scoreResistance > score[PlayerTeam::Resistance] && team == PlayerTeam::Resistance) ||
                         (scoreLastOrder > score[PlayerTeam::LastOrder] && team == PlayerTeam::LastOrder);
        // Nothing waits for the round banner, so no flag is passed; DisableRoundEndedScreen hides
        // it once the wait for players is announced.
        PlayEndAnimation(won ? wonMatchClipIdentity : lostMatchClipIdentity, 0, nullptr);
        SetText(endScreenText, won ? kVictory : kDefeat);
        PlayResult(won);
        ++banners_;
    }
    // Must come after the comparison above, since it overwrites the old scores that the result is
    // derived from.
    SyncPlayersAndRounds(scoreResistance, scoreLastOrder);
}

void GamemodeCQBUIBase::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr&, const std::string&,
                                     engine::Vector3) {
    Match* m = currentMatch();
    if (!m) return;
    int lastOrder = 0, resistance = 0;
    for (const MatchPlayerPtr& p : m->players) {
        // Spectating players are left out, so the two numbers are the players still taking part on
        // each side.
        if (!p || p->spectating) continue;
        if (p->team == PlayerTeam::LastOrder) ++lastOrder;
        if (p->team == PlayerTeam::Resistance) ++resistance;
    }
    SetText(lastOrderPlayersLeftText, std::to_string(lastOrder));
    SetText(resistancePlayersLeftText, std::to_string(resistance));
    // The popup appears only while both teams have someone left, so the death that empties a team
    // doesn't trigger it.
    if (lastOrder > 0 && resistance > 0 && playersLeftPopup) {
        // The callback holds its own reference and tests it, because the popup may be destroyed
        // before the fade-in completes.
        engine::Ref<engine::GameObject> popup = playersLeftPopup;
        FrontendFx::FadeIn(popup.get(), [popup] {
            if (popup) FrontendFx::FadeOut(popup.get(), nullptr, nullptr, 1);
        }, nullptr, 1);
    }
    // A null victim still refreshes the counters and the popup; only the avatar update needs to
    // know who died.
    if (!victim) return;
    for (const engine::Ref<PlayerAvatar>& avatar : cachedAvatars_) {
        if (!avatar) continue;
        MatchPlayerPtr p = avatar->associatedPlayer();
        if (p && p->playerID == victim->playerID) {
            avatar->UpdatePlayerAvatar();
            return;
        }
    }
}

// Plays the final result and then hands the winning team to the stage, one awaited step after
// another. A null match gives empty player lists, which makes the result a defeat but still runs
// the whole sequence.
engine::Routine GamemodeCQBUIBase::HandleEndScreen(Match* match) {
    // The return value is ignored, so unreadable scores leave the last ones read to decide the
    // winner.
    GetScores(nullptr);
    if (SaveLoadManager::hasInstance()) SaveLoadManager::instance()->SaveCQBScores(scoreResistance, scoreLastOrder);
    // A tie goes to Resistance.
    const PlayerTeam winning = scoreLastOrder > scoreResistance ? PlayerTeam::LastOrder : PlayerTeam::Resistance;
    // The list is copied before the first wait, so players who leave the match during the camera
    // switch don't change the result.
    std::vector<MatchPlayerPtr> players = match ? match->players : std::vector<MatchPlayerPtr>{};
    std::vector<MatchPlayerPtr> winners;
    for (const MatchPlayerPtr& p : players)
        if (p && p->team == winning) winners.push_back(p);
    std::stable_sort(winners.begin(), winners.end(),
                     [](const MatchPlayerPtr& a, const MatchPlayerPtr& b) {
                         return PlayerIntProperty(*a, "Score").value_or(-1) < PlayerIntProperty(*b, "Score").value_or(-1);
                     });
    co_await SwitchToSceneCamera();
    CleanPlayers(match);
    bool won = false;
    for (const MatchPlayerPtr& p : players)
        if (p && p->playerID == StormvaleNetwork::playfabId()) won = p->team == winning;
    SetText(endScreenTextFinalRound, won ? kVictory : kDefeat);
    platform::Audio().PlayOneShot(won ? kRoundWinSound : kRoundLoseSound, engine::Vector3{});
    // The flag is shared with the effect's callback and the timed fallback, so the loop below ends
    // even if the clip can't be played.
    auto done = std::make_shared<bool>(false);
    PlayEndAnimation(won ? wonMatchClipIdentityFinalRound : lostMatchClipIdentityFinalRound, 6, done);
    while (!*done) co_await engine::NextFrame{};
    co_await FadeInFullScreen();
    MoveToStage();
    // The stage comes last, after the camera has moved. Without one the routine simply ends and
    // the after-match wait begins.
    if (EndScreenHandler* stage = FindEndScreenHandler()) co_await stage->ShowPlayers(std::move(winners));
}

}  // namespace quelmark::hud
