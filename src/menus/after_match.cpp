/*
 * Shows the outcome of a finished match: a container opens the pages and handles requeueing, a
 * summary page lists the score, and a progression page animates XP and missions. The pages read
 * the network's last match result, and the summary falls back on the locally cached match. XP bars
 * share one ticking routine that subclasses steer through overridden hooks. Mission rows slide
 * into place and, when complete, raise a global XP event that the enabled battle-pass bars add to
 * their running count. The container remembers that the progression page was shown, so a second
 * visit draws the final level state without the animation.
 */
#include "menus/after_match.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/login_boot.hpp"
#include "core/pooling.hpp"
#include "core/save_load_manager.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "frontend/localization_manager.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "net/replication/modifiers.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {

using frontend::LocalizationManager;

void SetText(const engine::Ref<engine::Text>& widget, const std::string& text) {
    if (engine::Text* t = widget.get()) t->text = text;
}
void Show(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}
// Appends the decimal form of n without a temporary string.
void AppendInt(std::string& out, int64_t n) {
    // The longest int64_t, the smallest negative one, takes 20 characters, so 24 bytes are enough
    // and the error code can be ignored.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    (void)ec;
    out.append(buffer, end);
}
// A float's shortest text (3 reads "3", 2.5 reads "2.5").
std::string FloatText(float v) {
    // to_chars gives the shortest text that reads back as the same float, which fits 32 bytes even
    // with a sign and an exponent.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    return std::string(buffer, end);
}
std::string Level(int32_t level) { return "lv. " + std::to_string(level); }
// lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Rounded(float v) { return static_cast<int32_t>(std::lround(v)); }

// Null both before a network instance exists and while it holds no result, so callers need one
// check for the two cases.
MatchResultPtr LastResult() {
    return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance()->lastMatchResult : nullptr;
}

// Time scale 1, the cursor free and shown.
void FreeTheCursor() {
    engine::Time::SetTimeScale(1.0f);
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
}

// Null when there is no page container or when the current one is of another kind; callers treat
// the container as optional.
AftermatchPageContainer* Container() {
    return dynamic_cast<AftermatchPageContainer*>(frontend::PageContainer::hasInstance() ? frontend::PageContainer::instance()
                                                                                        : nullptr);
}

// The minXP of the level-profile stage of that level; fallback when there is none.
int32_t StageMinXP(int32_t level, int32_t fallback) {
    // A missing database, profile or stage all give the fallback. The callers ask for the next
    // level and pass the present level's own minXP, so without a next stage the bar's range has
    // zero length.
    backend::ItemDatabase* db = backend::ItemDatabaseManager::hasInstance() ? backend::ItemDatabaseManager::instance()->GetDatabase() : nullptr;
    if (!db) return fallback;
    if (!db->levelProfile) return fallback;
    for (const auto& stage : db->levelProfile->levels)
        if (stage.level == level) return stage.minXP;
    return fallback;
}

engine::Vector3 MoveTowards(engine::Vector3 from, engine::Vector3 to, float step) {
    const engine::Vector3 d = to - from;
    const float length = d.magnitude();
    // Returns the target itself once it is within one step, so callers may compare positions with
    // != to see the end. From 0 to 10 with step 4 the results are 4, 8 and 10. The zero-length
    // test also keeps the division below from dividing by zero.
    if (length <= step || length == 0) return to;
    return from + d * (step / length);
}

}  // namespace

// ---------------------------------------------------------------- bars

void LevelProgressionEntity::Start() {
    Entity::Start();
    if (!expTickingFinishedEvent) expTickingFinishedEvent = std::make_unique<ExpTickingFinished>();
}

// A disabled bar stops where it is. Clearing the handles lets a later call start a fresh routine,
// and the scale is put back because a bounce cut short would leave the bar enlarged.
void LevelProgressionEntity::OnDisable() {
    Entity::OnDisable();
    StopRoutine(tickRoutine_);
    StopRoutine(bounceRoutine_);
    tickRoutine_ = {};
    bounceRoutine_ = {};
    transform().SetLocalScale({1, 1, 1});
}

// Applies the slider's range and starts the tick unless one is running. The result tells whether a
// routine was started; false lets FeedExp add its amount to the running one.
bool LevelProgressionEntity::ConvertGainedXPtoCurrent() {
    if (engine::Slider* s = progressSlider.get()) {
        // Set even when a tick is already running: on a level-up this call comes from inside the
        // tick, and the new range is all it needs.
        s->SetMinValue(minSliderExp);
        s->SetMaxValue(maxSliderExp);
    }
    if (tickRoutine_.running()) return false;
    // Created here as well as in Start, since a bar can be given XP before its Start has run.
    if (!expTickingFinishedEvent) expTickingFinishedEvent = std::make_unique<ExpTickingFinished>();
    tickRoutine_ = StartRoutine(ExpTick());
    return true;
}

int32_t LevelProgressionEntity::EXPTickRate() { return expTickAmountPerRate; }

// Called when the count passes the slider's maximum; the returned value replaces the running XP.
// Outside debug mode the base leaves the range as it is and starts again from 0.
int32_t LevelProgressionEntity::OnMaxExpReached() {
    if (debug) {
        maxSliderExp = static_cast<float>(engine::Random::Global().Range(10, 100));
        levelUpSound.PlayAudio();
        if (engine::Slider* s = progressSlider.get()) s->SetMaxValue(maxSliderExp);
    }
    return 0;
}

void LevelProgressionEntity::OnMilestoneReached(LayerThresholds&) {}

void LevelProgressionEntity::OnProcessFinish() {
    if (expTickingFinishedEvent) expTickingFinishedEvent->Invoke();
}

// Writes the total and, while XP is still to come, the rest in orange: 120 with 30 left reads "120
// +30". The widget's own string is refilled, because this runs on every tick.
void LevelProgressionEntity::WriteRunning(int32_t running, int32_t remaining) {
    engine::Text* t = currentXPText.get();
    if (!t) return;
    t->text.clear();
    AppendInt(t->text, running);
    if (remaining > 0) {
        t->text.append(" <b><color=orange>+");
        AppendInt(t->text, remaining);
        t->text.append("</color></b>");
    }
}

// Counts gained XP into the bar, one step per wait. The count lives in a local variable and
// currentExp is written only at the end, so a routine stopped halfway leaves currentExp and
// gainedExp as they were at the start. What is left lives in modifiedGainedExp, which FeedExp may
// raise between ticks.
engine::Routine LevelProgressionEntity::ExpTick() {
    int32_t running = currentExp;
    modifiedGainedExp = gainedExp;
    ticks_ = 0;
    if (modifiedGainedExp <= 0) {
        // Nothing to tick: the bar stays where it is (a tick would show XP nobody gained).
        if (engine::Slider* s = progressSlider.get()) s->SetValue(static_cast<float>(running));
        WriteRunning(running, 0);
        gainedExp = 0;
        OnProcessFinish();
        tickRoutine_ = {};
        currentMilestone = 0;
        co_return;
    }
    // Index of the one milestone being watched, or -1 for none. The thresholds therefore have to
    // be in rising order, as a later one is not looked at until the earlier one is passed.
    int32_t watched = currentMilestone < static_cast<int32_t>(bpMilestones.size()) ? currentMilestone : -1;
    while (true) {
        // One tick per wait: a wait ends at most once per frame.
        co_await engine::WaitSeconds{expTickRate};
        ++ticks_;
        // Read on each tick, so the step size can change while the bar is counting. A gain of 100
        // in steps of 5 takes 20 ticks.
        const int32_t step = EXPTickRate();
        running += step;
        modifiedGainedExp -= step;
        // Reaching the maximum exactly does not count as passing it: with a maximum of 200, 200
        // stays and 210 starts again from the hook's value. The hook may change maxSliderExp, and
        // the following ticks use the new one.
        if (maxSliderExp < static_cast<float>(running)) running = OnMaxExpReached();
        if (watched >= 0 && watched < static_cast<int32_t>(bpMilestones.size())) {
            LayerThresholds& m = bpMilestones[static_cast<size_t>(watched)];
            // A threshold of 0 or less counts as not set and is never announced. At most one
            // milestone is handled per tick, so if a step crosses two, the second waits for the
            // next tick.
            if (m.threshold > 0 && m.threshold < running) {
                OnMilestoneReached(m);
                ++watched;
                if (watched >= static_cast<int32_t>(bpMilestones.size())) watched = -1;
            }
        }
        if (engine::Slider* s = progressSlider.get()) s->SetValue(static_cast<float>(running));
        if (modifiedGainedExp <= 0) {
            currentExp = running;
            gainedExp = 0;
            WriteRunning(running, 0);
            // Listeners are called after currentExp and gainedExp hold their final values but
            // before the handle is cleared.
            OnProcessFinish();
            tickRoutine_ = {};
            // The watch start is valid for one run; a battle-pass bar works it out again from its
            // icons before the next.
            currentMilestone = 0;
            co_return;
        }
        WriteRunning(running, modifiedGainedExp);
    }
}

void LevelProgressionEntity::BounceEffect() {
    // A bounce already under way is replaced, so two routines never pull the scale in different
    // directions.
    StopRoutine(bounceRoutine_);
    bounceRoutine_ = StartRoutine(Bounce());
}

engine::Routine LevelProgressionEntity::Bounce() {
    const engine::Vector3 one{1, 1, 1};
    // Grows to maxBounceSize and then shrinks to 1. Exact comparison works here because
    // MoveTowards returns the target itself on the last step; bounceSpeed has to be above 0 for
    // the loops to end.
    while (transform().localScale() != maxBounceSize) {
        transform().SetLocalScale(MoveTowards(transform().localScale(), maxBounceSize, bounceSpeed * engine::Time::deltaTime()));
        co_await engine::NextFrame{};
    }
    while (transform().localScale() != one) {
        transform().SetLocalScale(MoveTowards(transform().localScale(), one, bounceSpeed * engine::Time::deltaTime()));
        co_await engine::NextFrame{};
    }
    bounceRoutine_ = {};
}

// ---- the player's level bar

void AftermatchPlayerProgressionEntity::WriteLevelTexts() {
    SetText(currentLevelText, Level(currentLevel));
    SetText(nextLevelText, Level(currentLevel + 1));
}

// Sets the bar up for one entry of levelInfos, counting XP from that level's start. If level 4
// starts at 300 and level 5 at 500, then 420 XP gives a range of 0 to 200 and a count of 120. It
// runs once to start the animation and again from OnMaxExpReached for each level passed.
bool AftermatchPlayerProgressionEntity::ConvertGainedXPtoCurrent() {
    // A newer result replaces the stored one; when the network has none, the stored one stays in
    // use.
    if (MatchResultPtr latest = LastResult()) progressionResponse = std::move(latest);
    if (!progressionResponse) return false;
    const LevelProgress& lp = progressionResponse->progression.levelProgress;
    if (lp.levelInfos.empty()) {
        engine::Debug::LogWarning("(AftermatchPlayerProgressionEntity) The match result carries no level information");
        return false;
    }
    // Keeps the index inside the list: a negative one reads the first entry and one past the end
    // reads the last.
    const size_t index = std::min(static_cast<size_t>(std::max(currentlLevelIndex, 0)), lp.levelInfos.size() - 1);
    if (!lp.levelInfos[index]) return false;
    const LevelInfo& info = *lp.levelInfos[index];
    const int32_t ceiling = StageMinXP(info.level + 1, info.minXP);
    minSliderExp = 0;
    maxSliderExp = static_cast<float>(ceiling - info.minXP);
    // Only the first entry loads the XP. On later entries the running tick carries the count and
    // what is left of the gain.
    if (currentlLevelIndex == 0) {
        currentExp = Rounded(lp.currentXP) - info.minXP;
        gainedExp = Rounded(lp.gainedXP);
    }
    // 0 means the level is not known yet. After a level-up it is already raised, so the entry's
    // level does not overwrite it.
    if (currentLevel == 0) currentLevel = info.level;
    if (index + 1 < lp.levelInfos.size()) currentlLevelIndex = static_cast<int32_t>(index + 1);
    WriteLevelTexts();
    return LevelProgressionEntity::ConvertGainedXPtoCurrent();
}

// The level is raised first because the call below writes the level texts. That call starts no
// second tick, since one is running; it only moves the bar to the next level's range. Returning 0
// then restarts the count at that level's start.
int32_t AftermatchPlayerProgressionEntity::OnMaxExpReached() {
    ++currentLevel;
    ConvertGainedXPtoCurrent();
    BounceEffect();
    return 0;
}

// Draws the end state at once. Unlike the animation it uses total XP, not XP within the level:
// with a last level from 500 to 800, 420 XP plus 100 gained puts the slider at 520.
void AftermatchPlayerProgressionEntity::ForceRenderLevelInfo() {
    if (MatchResultPtr latest = LastResult()) progressionResponse = std::move(latest);
    if (!progressionResponse) return;
    const LevelProgress& lp = progressionResponse->progression.levelProgress;
    if (lp.levelInfos.empty()) return;
    if (!lp.levelInfos.back()) return;
    currentExp = Rounded(lp.currentXP);
    const LevelInfo& last = *lp.levelInfos.back();
    minSliderExp = static_cast<float>(last.minXP);
    maxSliderExp = static_cast<float>(StageMinXP(last.level + 1, last.minXP));
    if (engine::Slider* s = progressSlider.get()) {
        s->SetMinValue(minSliderExp);
        s->SetMaxValue(maxSliderExp);
        s->SetValue(lp.gainedXP + lp.currentXP);
    }
    currentLevel = lp.newLevel;
    WriteLevelTexts();
}

// ---- battle-pass bars

namespace {
// Adding and removing both build the delegate here, so the removal names the same bar and method
// that were added.
engine::Delegate<int32_t> FeedListener(AftermatchBPProgressionEntity* bar) {
    return engine::Delegate<int32_t>::Bind<&AftermatchBPProgressionEntity::FeedExp>(bar);
}
}  // namespace

void AftermatchBPProgressionEntity::OnEnable() {
    LevelProgressionEntity::OnEnable();
    FeedExpEvent::AddGlobalListener(FeedListener(this));
}

// The bar stops listening before the base class stops its routines, so a disabled bar is not fed.
void AftermatchBPProgressionEntity::OnDisable() {
    FeedExpEvent::RemoveGlobalListener(FeedListener(this));
    LevelProgressionEntity::OnDisable();
}

void AftermatchBPProgressionEntity::FeedExp(int32_t amount) {
    gainedExp += amount;
    // A running tick has already copied gainedExp, so the new amount has to go into its remainder:
    // with 30 left, feeding 50 leaves 80. When a tick is started instead, it takes the sum from
    // gainedExp.
    if (!ConvertGainedXPtoCurrent()) modifiedGainedExp += amount;
    BounceEffect();
}

// Shows the current XP and tier at once, lights the milestones already reached and picks the one
// the tick should watch. Without milestones it reports an error and starts no tick.
bool AftermatchBPProgressionEntity::ConvertGainedXPtoCurrent() {
    if (engine::Text* t = currentXPText.get()) {
        t->text.clear();
        AppendInt(t->text, currentExp);
    }
    SetText(currentBattlePassTierText, currentTierName);
    if (bpMilestones.empty()) {
        engine::Debug::LogError("Milestones not setup on battlepass slider");
        return false;
    }
    for (size_t i = 0; i < bpMilestones.size(); ++i) {
        LayerThresholds& m = bpMilestones[i];
        if (m.threshold > currentExp) continue;
        engine::GameObject* icon = m.icon.get();
        // An icon that is already on belongs to a milestone shown earlier, so the watch starts
        // after it. With thresholds 10, 20 and 30 at 25 XP, the set-up call with no gain lights
        // the first two; the next feed finds both on, sets currentMilestone to 2 and watches for
        // 30.
        if (icon && icon->activeSelf() && currentMilestone <= static_cast<int32_t>(i))
            currentMilestone = static_cast<int32_t>(i) + 1;
        Show(icon, true);
    }
    return LevelProgressionEntity::ConvertGainedXPtoCurrent();
}

void AftermatchBPProgressionEntity::OnMilestoneReached(LayerThresholds& milestone) {
    levelUpSound.PlayAudio();
    Show(milestone.icon.get(), true);
}

// ---------------------------------------------------------------- mission rows

void MissionEntity::OnEnable() {
    Entity::OnEnable();
    if (!feedExpEvent) feedExpEvent = std::make_unique<FeedExpEvent>();
    // Moves only the visual child away from the row; Update then slides it back to the row's own
    // position.
    if (engine::Transform* p = uiParent.get()) p->SetLocalPosition(spawnOffset);
    if (debug) {
        missionLevelCap = static_cast<float>(engine::Random::Global().Range(1, 100));
        missionLevel = static_cast<float>(engine::Random::Global().Range(1, 100));
        SetText(currentNameText, "DESTROY " + std::to_string(static_cast<int>(missionLevelCap)) + " DIFFERENT ENEMY EQUIPMENT");
        if (engine::Slider* s = missionSlider.get()) {
            s->SetMaxValue(missionLevelCap);
            s->SetValue(missionLevel);
        }
    }
}

// Rows come from a pool, so both flags are cleared. Otherwise a reused row would count as already
// arrived and never feed its XP.
void MissionEntity::OnDisable() {
    Entity::OnDisable();
    hasNotReachedPosition = false;
    setUp_ = false;
}

// Fills a row with one mission and marks it as ready, which lets Update count its arrival.
void MissionEntity::Setup(const PlayerMissionObject& mission, float newProgress) {
    setUp_ = true;
    missionLevel = newProgress;
    missionLevelCap = mission.missionProgressMax;
    std::string cap = FloatText(mission.missionProgressMax);
    // An id of 0 means there is no localized title and the plain mission name is shown. A
    // localized title receives the cap as its argument.
    if (mission.titleLocalizationID != 0) {
        const std::string args[] = {cap};
        SetText(currentNameText, LocalizationManager::QuickFetchFormatted(mission.titleLocalizationID, args));
    } else {
        SetText(currentNameText, mission.missionName);
    }
    // Progress 3 of a mission with a cap of 5 reads "3 / 5".
    SetText(currentLevelText, FloatText(missionLevel) + " / " + cap);
    if (engine::Slider* s = missionSlider.get()) {
        s->SetMaxValue(missionLevelCap);
        s->SetValue(missionLevel);
    }
}

void MissionEntity::Update() {
    engine::Transform* p = uiParent.get();
    if (!p) return;
    // Taken again each frame, because the row itself may move while others are added to the list.
    // Without a uiParent the method has already returned, so such a row feeds no XP.
    const engine::Vector3 home = transform().position();
    if (p->position() != home) p->SetPosition(MoveTowards(p->position(), home, lerpSpeed * engine::Time::deltaTime()));
    // A row counts its arrival only once it shows a mission (a pooled row may be in place
    // before its set-up).
    if (p->position() != home || hasNotReachedPosition || !(setUp_ || debug)) return;
    // Despite its name this flag is true once the arrival has been counted, so the XP and the
    // sound come once per enabling.
    hasNotReachedPosition = true;
    // Progress equal to the cap completes the mission: 5 of 5 feeds expProvided to the listening
    // battle-pass bars, 3 of 5 feeds nothing.
    if (missionLevelCap <= missionLevel) {
        if (feedExpEvent) feedExpEvent->Invoke(expProvided);
        OnCompleteSound.PlayAudio();
        Show(completedIcon.get(), true);
    }
}

// ---------------------------------------------------------------- container

void AftermatchPageContainer::Awake() {
    PageContainer::Awake();
    // A page set in code takes precedence over the authored reference.
    if (!progressionPageID && !progressionPageAsset.empty()) {
        auto owner = std::make_shared<frontend::BookContainerScriptableObject>();
        // The page is loaded against a temporary owner object, which moves into ownedLinks_ so
        // that it outlives this block. Using the book's own identity also matters to
        // SearchPageMenu, which compares pages by pointer and not by name.
        frontend::PagePtr loaded = frontend::LoadPageIdentity(progressionPageAsset.address, *owner);
        // The book's own identity of that page when it lists it (one page, one pool key).
        if (loaded && menuBook)
            for (const frontend::PagePtr& p : menuBook->ownedIdentities)
                if (p && p->name == loaded->name) loaded = p;
        progressionPageID = loaded;
        ownedLinks_ = std::move(owner);
    }
    // Menu messages arrive for as long as this handle is held; OnDestroy releases it.
    listening_ = StormvaleNetwork::Listen(static_cast<IMenuMessageListener*>(this));
}

void AftermatchPageContainer::OnDestroy() {
    PageContainer::OnDestroy();
    listening_.Release();
}

// Passes any page on to the listeners, a null one too. The return and requeue buttons appear with
// the progression page and are not hidden again here.
void AftermatchPageContainer::SearchPageMenu(const IdentityPtr& page) {
    openNewPageEvent.Invoke(page);
    if (page && progressionPageID && page == IdentityPtr(progressionPageID)) {
        Show(returnButton.get(), true);
        Show(requeueButton.get(), true);
    }
}

void AftermatchPageContainer::OpenProgressionPage() { SearchPageMenu(progressionPageID); }

void AftermatchPageContainer::GetBackToMenu() {
    // Loaded on the first request and then kept, so a second press does not load it again.
    if (!menuScene && !menuSceneAsset.empty()) {
        RegisterSceneLoadingTypes();
        try {
            menuScene = engine::LoadAssetNow<PackagedLevel>(menuSceneAsset.address);
        } catch (const std::exception& e) {
            // A failed load is only logged; the event below is still raised, with a null scene.
            engine::Debug::LogError(std::string("(AftermatchPageContainer) The menu package could not be loaded: ") + e.what());
        }
    }
    loadSceneEvent.Invoke(menuScene.get());
}

// Queues for the same match type and mode as the last result, or for a custom free-for-all when
// there is none.
void AftermatchPageContainer::Requeue() {
    MatchResultPtr last = LastResult();
    const MatchType type = last ? last->type : MatchType::Custom;
    const MatchGameModeType mode = last ? last->gamemode : MatchGameModeType::FreeForAll;
    // Pressing the button again replaces the earlier request, so two of them do not run side by
    // side.
    StopRoutine(requeueRoutine_);
    // The lobby connection outlives the match: no new connection sequence.
    requeueRoutine_ = StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(type, mode, false, "", ""));
}

void AftermatchPageContainer::SetHeaderText(const std::string& text) { SetText(HeaderText, text); }

void AftermatchPageContainer::RequestMatchLevel() {
    StartLoadingScenesEvent request;
    request.Invoke(StormvaleNetwork::frontend().mapsAndGamemodesPackages());
}

void AftermatchPageContainer::OnMatchServerFound(const MatchFoundResponse&) { engine::Debug::Log("Match server found"); }

// Tells the server the client is ready and starts loading if the match can be joined at once. If
// not, loading waits for OnMatchStateChanged to report a later phase.
void AftermatchPageContainer::OnFoundMatch() {
    Match* m = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance()->currentMatch().get() : nullptr;
    engine::Debug::Log("MATCH FOUND - min: " + std::to_string(m ? m->minPlayers() : 0) +
                       " current: " + std::to_string(m ? m->currentPlayerCount() : 0));
    StormvaleNetwork::ReadyForMatch();
    ILobbyFrontend& ui = StormvaleNetwork::frontend();
    ui.UpdateLoadingText("Found match...");
    if (!m || !m->canJoinImmediately()) return;
    StormvaleNetwork::ReadyForMatch();
    ui.UpdateLoadingText("Ready for match, loading in it...");
    ui.FadeOutNetworkUI();
    RequestMatchLevel();
}

void AftermatchPageContainer::OnMatchStateChanged(MatchState, MatchState newState, const NetworkHashtable&) {
    // Relies on the order of the enum's values: every phase up to and including
    // InitializingMatchPhase is ignored, and any later one requests the level.
    if (static_cast<int>(newState) <= static_cast<int>(MatchState::InitializingMatchPhase)) return;
    RequestMatchLevel();
    StormvaleNetwork::frontend().FadeOutNetworkUI();
}

// ---------------------------------------------------------------- summary

void SummaryAfterMatchPageSummary::Initialize() {
    // Fills the page from the network's result when there is one and from the cached match
    // otherwise. Team modes show both sides' points, other modes just the outcome.
    PageModule::Initialize();
    if (AftermatchPageContainer* c = Container()) c->SetHeaderText(LocalizationManager::QuickFetch(35));
    FreeTheCursor();
    if (!playerSlotStatsIdentity && !playerSlotStatsIdentityAsset.empty())
        playerSlotStatsIdentity = LoadAuthoredIdentity(playerSlotStatsIdentityAsset, "SummaryAfterMatchPageSummary", "row");
    lastMatchData = LastResult();
    if (lastMatchData) {
        MatchPlayerPtr local = lastMatchData->GetLocalPlayer();
        const PlayerTeam localTeam = local ? local->team : PlayerTeam::None;
        // Tells an absent winner from one of the wrong type. The value is a uint16_t team in team
        // modes and a string player id in the others.
        const bool winnerPresent = lastMatchData->customData.HasKey("winner");
        if (Modifiers::IsCQBGamemode(lastMatchData->gamemode)) {
            PlayerTeam winner = PlayerTeam::None;
            int32_t resistance = 0, lastOrder = 0;
            lastMatchData->GetCQBOrTeamBasedFeaturedScore(winner, resistance, lastOrder);
            // Used only to test the stored type; the winner itself comes from the call above.
            uint16_t probe = 0;
            if (winnerPresent && !lastMatchData->customData.TryGetValue("winner", probe))
                engine::Debug::LogError("(SummaryAfterMatchPageSummary) The result's winner is not a team; counted as absent");
            ShowCloseQuarters(localTeam, winner, resistance, lastOrder);
        } else {
            std::string winner;
            int32_t score = 0;
            lastMatchData->GetFeaturedScore(winner, score);
            std::string probe;
            if (winnerPresent && !lastMatchData->customData.TryGetValue("winner", probe))
                engine::Debug::LogError("(SummaryAfterMatchPageSummary) The result's winner is not a player id; counted as absent");
            // An empty winner id means nobody won, so it must not match a local player whose id is
            // empty too.
            ShowFeatured(local && !winner.empty() && winner == local->playerID);
        }
        AddRows(lastMatchData->players, localTeam);
        return;
    }
    // The locally cached last match.
    match::LocalMatchResult* cache = SaveLoadManager::hasInstance() ? SaveLoadManager::instance()->LoadMatchCache() : nullptr;
    // With neither source the page shows a defeat and no rows.
    if (!cache) {
        engine::Debug::LogError("(SummaryAfterMatchPageSummary) There is neither a match result nor a cached match");
        ShowFeatured(false);
        return;
    }
    const std::vector<MatchPlayerPtr>& players = cache->players();
    const PlayerTeam localTeam = cache->localPlayer ? cache->localPlayer->team : PlayerTeam::None;
    if (Modifiers::IsCQBGamemode(cache->gamemode)) {
        // The side with more points won (none on a tie): the cache's players are in join order.
        PlayerTeam winner = PlayerTeam::None;
        // Equal points set neither side, so a player who is on a team does not get the winner's
        // title.
        if (cache->resistanceScore > cache->lastOrderScore) winner = PlayerTeam::Resistance;
        if (cache->lastOrderScore > cache->resistanceScore) winner = PlayerTeam::LastOrder;
        ShowCloseQuarters(localTeam, winner, cache->resistanceScore, cache->lastOrderScore);
    } else {
        MatchPlayerPtr best;
        // Takes the highest score above 0; the strict comparison keeps the earlier player on a
        // tie. Scores of 0, 7 and 7 pick the second player, and all zeros pick nobody.
        for (const MatchPlayerPtr& p : players)
            if (p && p->score() > 0 && (!best || p->score() > best->score())) best = p;
        ShowFeatured(best && cache->localPlayer && best->playerID == cache->localPlayer->playerID);
    }
    AddRows(players, localTeam);
}

// Puts the local side's points in the ally text. Any team other than Resistance, None included, is
// treated as the other side: at 3 for Resistance and 5 for LastOrder, a Resistance player sees 3
// as ally and 5 as enemy points.
void SummaryAfterMatchPageSummary::ShowCloseQuarters(PlayerTeam localTeam, PlayerTeam winner, int32_t resistance,
                                                     int32_t lastOrder) {
    SetText(titleTextText, LocalizationManager::QuickFetch(winner == localTeam ? 188 : 221));
    const bool resistanceSide = localTeam == PlayerTeam::Resistance;
    SetText(allyPointsText, std::to_string(resistanceSide ? resistance : lastOrder));
    SetText(enemyPointsText, std::to_string(resistanceSide ? lastOrder : resistance));
    if (allyPointsText) Show(&allyPointsText->gameObject(), true);
    if (enemyPointsText) Show(&enemyPointsText->gameObject(), true);
}

// Modes without sides have no pair of totals, so both texts are hidden.
void SummaryAfterMatchPageSummary::ShowFeatured(bool localWon) {
    SetText(titleTextText, localWon ? "VICTORY" : "DEFEAT");
    if (allyPointsText) Show(&allyPointsText->gameObject(), false);
    if (enemyPointsText) Show(&enemyPointsText->gameObject(), false);
}

void SummaryAfterMatchPageSummary::AddRows(const std::vector<MatchPlayerPtr>& players, PlayerTeam localTeam) {
    // Earlier rows are dropped first, so initializing the page again does not add to the previous
    // list.
    rows_.clear();
    if (!playerSlotStatsIdentity) {
        engine::Debug::LogError("(SummaryAfterMatchPageSummary) No scoreboard row to show the players with");
        return;
    }
    for (const MatchPlayerPtr& p : players) {
        if (!p) continue;
        auto* row = PoolingManager::GetFromPool<IScoreboardEntry>(playerSlotStatsIdentity, true, false, false,
                                                                         scoreboardContent.get());
        // A row that cannot be had is skipped and the other players are still listed.
        if (!row) continue;
        // Without the None test, all players of a match without teams would equal the local team
        // and count as allies.
        const bool ally = p->team != PlayerTeam::None && p->team == localTeam;
        row->Render(p, ally ? std::string() : std::string("red"));
        rows_.emplace_back(row);
    }
}

// ---------------------------------------------------------------- progression

void ProgressionAfterMatchPageSummary::Initialize() {
    // Leaves the match, then fills the bars from its result. Without a result or without level
    // entries the fallback panel replaces the whole page and no bar or mission is set up.
    PageModule::Initialize();
    StormvaleNetwork::LeaveMatch(false, false);
    FreeTheCursor();
    if (!missionIdentity && !missionIdentityAsset.empty())
        missionIdentity = LoadAuthoredIdentity(missionIdentityAsset, "ProgressionAfterMatchPageSummary", "mission row");
    AftermatchPageContainer* container = Container();
    MatchResultPtr result = LastResult();
    // Kept apart from a missing result, because that is logged as an error and this as a warning.
    const bool noLevels = result && result->progression.levelProgress.levelInfos.empty();
    if (!result || noLevels) {
        if (!result)
            engine::Debug::LogError("(ProgressionAfterMatchPageSummary) The last match result is missing");
        else
            engine::Debug::LogWarning("(ProgressionAfterMatchPageSummary) The last match result carries no level progression");
        Show(progressionParent.get(), false);
        Show(fallbackParent.get(), true);
        return;
    }
    // Both panels are set each time, as an earlier showing may have left them the other way round.
    Show(fallbackParent.get(), false);
    Show(progressionParent.get(), true);
    // Kept in a member because the mission routine and the rewards window read it in later frames.
    playerProgressionData = result->progression;
    if (backend::ItemDatabaseManager::hasInstance())
        if (backend::ItemDatabase* db = backend::ItemDatabaseManager::instance()->GetDatabase())
            playerBattlePass = db->playerBattlePassCache;
    // The two battle-pass bars over the pass and its active stage, when the pass has one.
    if (const BattlepassPlayerStage* stage = playerBattlePass.HasActiveStage()) {
        std::vector<int32_t> stageThresholds, rewardThresholds;
        for (const BattlepassPlayerStage& s : playerBattlePass.stages) stageThresholds.push_back(s.threshold);
        for (const BattlePassPlayerStageReward& r : stage->rewardThresholds) rewardThresholds.push_back(r.threshold);
        // Both bars start with no gain, so they only draw their present state here. Their XP comes
        // later, from completed mission rows through FeedExp.
        SetupBattlePassSlider(battlepassMainStageSlider.get(), playerBattlePass.progress, 0, stageThresholds,
                              playerBattlePass.name);
        SetupBattlePassSlider(battlepassActiveStageSlider.get(), stage->progress, 0, rewardThresholds, stage->stageID);
    }
    AftermatchPlayerProgressionEntity* bar = levelProgressionSlider.get();
    // On a second visit the level bar jumps to its final state and the missions start at once. On
    // the first, or without a container, the level bar is animated and the mission list is not
    // started here.
    if (container && container->showedProgressionPage) {
        if (bar) bar->ForceRenderLevelInfo();
        InitializeMissionList();
    } else if (bar) {
        bar->ConvertGainedXPtoCurrent();
    }
    if (container) {
        container->SetHeaderText("Progression");
        // Set only after the test above; setting it earlier would skip the first animation.
        container->showedProgressionPage = true;
    }
}

void ProgressionAfterMatchPageSummary::InitializeMissionList() {
    // A second call while rows are still being added is ignored, as it would list each mission
    // twice.
    if (missionRoutine_.running()) return;
    missionRoutine_ = StartRoutine(SetupMissions());
}

engine::Routine ProgressionAfterMatchPageSummary::SetupMissions() {
    missionsDone_ = false;
    // Missions are copied before the first wait, so a change to the database's list while rows
    // appear does not disturb the loop. Only missions with a matching progress entry are shown, in
    // the order of the cached list.
    std::vector<std::pair<PlayerMissionObject, float>> missions;
    if (backend::ItemDatabaseManager::hasInstance())
        if (backend::ItemDatabase* db = backend::ItemDatabaseManager::instance()->GetDatabase())
            for (const PlayerMissionObject& m : db->playerMissionsListCache)
                for (const auto& progress : playerProgressionData.missionProgresses)
                    if (progress && progress->missionID == m.missionGUID) {
                        missions.emplace_back(m, progress->currentProgress);
                        break;
                    }
    engine::Ref<ProgressionAfterMatchPageSummary> self(this);
    for (const auto& [mission, progress] : missions) {
        // The row may arrive later than this call. The callback therefore holds its own copies of
        // the mission and progress, and reaches the page through a Ref that is null once the page
        // is destroyed.
        PoolingManager::GetFromPoolAsync(
            [self, mission = mission, progress = progress](Entity* spawned) {
                auto* row = dynamic_cast<MissionEntity*>(spawned);
                ProgressionAfterMatchPageSummary* page = self.get();
                if (!row || !page) return;
                if (engine::Transform* parent = page->missionContainer.get()) row->transform().SetParent(parent, false);
                // Done after parenting: the row's arrival counts only from Setup on, when it
                // already sits in the list.
                row->Setup(mission, progress);
                page->missionRows_.emplace_back(row);
            },
            missionIdentity, true, false, std::nullopt, false, nullptr);
        // The scroll position is set after the frame has ended, when the new row can be part of
        // the content; the next row follows after missionSpawnRate seconds.
        co_await engine::WaitEndOfFrame{};
        if (engine::ScrollRect* s = missionScrollRect.get()) s->SetVerticalNormalizedPosition(0);
        co_await engine::WaitSeconds{missionSpawnRate};
    }
    // Repeated for the last row, which may have been placed during the final wait. With no
    // missions the routine comes straight here.
    if (engine::ScrollRect* s = missionScrollRect.get()) s->SetVerticalNormalizedPosition(0);
    if (!playerProgressionData.rewards.empty()) OpenRewardsWindow();
    missionsDone_ = true;
}

void ProgressionAfterMatchPageSummary::OpenRewardsWindow() {
    auto* window = frontend::WindowManager::SetupWindowNamed<frontend::WindowEntityBase>("ProgressClaimItemWindow", false, false);
    // The cast gives null both for a window that could not be made and for one of another kind, so
    // one check covers both.
    auto* rewards = dynamic_cast<IProgressRewardsWindow*>(window);
    if (!rewards) {
        engine::Debug::LogError("(ProgressionAfterMatchPageSummary) The rewards window could not be set up");
        return;
    }
    // A null window means there is nothing to show; the sound below plays in either case.
    if (frontend::IWindow* shown = rewards->InitializeRewardsProgression(playerProgressionData.rewards)) shown->Show(false);
    GlobalFmodEvent sound;
    sound.eventPath = "event:/UIFX/NewObjective";
    sound.PlayAudio();
}

void ProgressionAfterMatchPageSummary::SetupBattlePassSlider(AftermatchBPProgressionEntity* bar, float currentXP,
                                                             float gainedXP, const std::vector<int32_t>& stageThresholds,
                                                             const std::string& tierName) {
    if (!bar) return;
    bar->currentTierName = tierName;
    bar->minSliderExp = 0;
    // The last threshold is the bar's full length, so the list has to be in rising order: 10, 20
    // and 30 give a range of 0 to 30. An empty list gives a range of zero.
    bar->maxSliderExp = stageThresholds.empty() ? 0.0f : static_cast<float>(stageThresholds.back());
    bar->currentExp = Rounded(currentXP);
    bar->gainedExp = Rounded(gainedXP);
    // Stops at the shorter list. Milestones beyond the given thresholds keep their authored
    // threshold and text, and labels count from 1.
    for (size_t i = 0; i < bar->bpMilestones.size() && i < stageThresholds.size(); ++i) {
        bar->bpMilestones[i].threshold = stageThresholds[i];
        SetText(bar->bpMilestones[i].text, std::to_string(i + 1));
    }
    // Comes last because it reads the range, XP, tier name and thresholds set above.
    bar->ConvertGainedXPtoCurrent();
}

}  // namespace quelmark::menus

// ---------------------------------------------------------------- registration

using QmLayerThresholds = quelmark::menus::LayerThresholds;
QM_REFLECT(QmLayerThresholds) {
    using T = quelmark::menus::LayerThresholds;
    engine::reflect::Type<T>("LayerThresholds").Field("threshold", &T::threshold).Field("icon", &T::icon).Field("text", &T::text);
}
using QmLevelProgressionEntity = quelmark::menus::LevelProgressionEntity;
// Covers the settings both kinds of bar share; counters of a running tick, such as
// modifiedGainedExp, are not registered.
QM_REFLECT(QmLevelProgressionEntity) {
    using T = quelmark::menus::LevelProgressionEntity;
    engine::reflect::Type<T>("LevelProgressionEntity")
        .Base<quelmark::Entity>()
        .Field("currentXPText", &T::currentXPText)
        .Field("progressSlider", &T::progressSlider)
        .Field("maxSliderExp", &T::maxSliderExp)
        .Field("minSliderExp", &T::minSliderExp)
        .Field("currentExp", &T::currentExp)
        .Field("gainedExp", &T::gainedExp)
        .Field("bpMilestones", &T::bpMilestones)
        .Field("expTickAmountPerRate", &T::expTickAmountPerRate)
        .Field("expTickRate", &T::expTickRate)
        .Field("maxBounceSize", &T::maxBounceSize)
        .Field("bounceSpeed", &T::bounceSpeed)
        .Field("levelUpSound", &T::levelUpSound)
        .Field("debug", &T::debug);
}
using QmAftermatchPlayerProgressionEntity = quelmark::menus::AftermatchPlayerProgressionEntity;
QM_REFLECT(QmAftermatchPlayerProgressionEntity) {
    using T = quelmark::menus::AftermatchPlayerProgressionEntity;
    engine::reflect::Type<T>("AftermatchPlayerProgressionEntity")
        .Base<quelmark::menus::LevelProgressionEntity>()
        .Field("currentLevelText", &T::currentLevelText)
        .Field("nextLevelText", &T::nextLevelText);
}
using QmAftermatchBPProgressionEntity = quelmark::menus::AftermatchBPProgressionEntity;
QM_REFLECT(QmAftermatchBPProgressionEntity) {
    using T = quelmark::menus::AftermatchBPProgressionEntity;
    engine::reflect::Type<T>("AftermatchBPProgressionEntity")
        .Base<quelmark::menus::LevelProgressionEntity>()
        .Field("currentBattlePassTierText", &T::currentBattlePassTierText)
        .Field("currentTierName", &T::currentTierName);
}
using QmMissionEntity = quelmark::menus::MissionEntity;
QM_REFLECT(QmMissionEntity) {
    using T = quelmark::menus::MissionEntity;
    engine::reflect::Type<T>("MissionEntity")
        .Base<quelmark::Entity>()
        .Field("missionSlider", &T::missionSlider)
        .Field("currentNameText", &T::currentNameText)
        .Field("currentLevelText", &T::currentLevelText)
        .Field("expProvided", &T::expProvided)
        .Field("completedIcon", &T::completedIcon)
        .Field("uiParent", &T::uiParent)
        .Field("lerpSpeed", &T::lerpSpeed)
        .Field("spawnOffset", &T::spawnOffset)
        .Field("OnCompleteSound", &T::OnCompleteSound)
        .Field("OnSpawnSound", &T::OnSpawnSound)
        .Field("debug", &T::debug);
}
using QmAftermatchPageContainer = quelmark::menus::AftermatchPageContainer;
// Two names differ from the members behind them: progressionPageID and menuScene are bound to the
// asset references, and the loaded objects are filled in at run time by Awake and GetBackToMenu.
QM_REFLECT(QmAftermatchPageContainer) {
    using T = quelmark::menus::AftermatchPageContainer;
    engine::reflect::Type<T>("AftermatchPageContainer")
        .Base<quelmark::frontend::PageContainer>()
        .Field("returnButton", &T::returnButton)
        .Field("requeueButton", &T::requeueButton)
        .Field("continueButton", &T::continueButton)
        .Field("progressionPageID", &T::progressionPageAsset)
        .Field("HeaderText", &T::HeaderText)
        .Field("menuScene", &T::menuSceneAsset)
        .Method("SearchPageMenu", &T::SearchPageMenu)
        .Method("OpenProgressionPage", &T::OpenProgressionPage)
        .Method("GetBackToMenu", &T::GetBackToMenu)
        .Method("Requeue", &T::Requeue);
}
using QmSummaryAfterMatchPageSummary = quelmark::menus::SummaryAfterMatchPageSummary;
// Here too the row's name is bound to its asset reference, which Initialize turns into the
// identity.
QM_REFLECT(QmSummaryAfterMatchPageSummary) {
    using T = quelmark::menus::SummaryAfterMatchPageSummary;
    engine::reflect::Type<T>("SummaryAfterMatchPageSummary")
        .Base<quelmark::frontend::PageModule>()
        .Field("titleTextText", &T::titleTextText)
        .Field("allyPointsText", &T::allyPointsText)
        .Field("enemyPointsText", &T::enemyPointsText)
        .Field("playerSlotStatsIdentity", &T::playerSlotStatsIdentityAsset)
        .Field("scoreboardContent", &T::scoreboardContent);
}
using QmProgressionAfterMatchPageSummary = quelmark::menus::ProgressionAfterMatchPageSummary;
// InitializeMissionList is registered by name along with the fields, so it can be started from
// outside Initialize; its running check makes repeated calls harmless.
QM_REFLECT(QmProgressionAfterMatchPageSummary) {
    using T = quelmark::menus::ProgressionAfterMatchPageSummary;
    engine::reflect::Type<T>("ProgressionAfterMatchPageSummary")
        .Base<quelmark::frontend::PageModule>()
        .Field("missionContainer", &T::missionContainer)
        .Field("missionScrollRect", &T::missionScrollRect)
        .Field("missionIdentity", &T::missionIdentityAsset)
        .Field("missionSpawnRate", &T::missionSpawnRate)
        .Field("levelProgressionSlider", &T::levelProgressionSlider)
        .Field("battlepassMainStageSlider", &T::battlepassMainStageSlider)
        .Field("battlepassActiveStageSlider", &T::battlepassActiveStageSlider)
        .Field("progressionParent", &T::progressionParent)
        .Field("fallbackParent", &T::fallbackParent)
        .Field("fallbackText", &T::fallbackText)
        .Method("InitializeMissionList", &T::InitializeMissionList);
}

namespace quelmark::menus {
// Base types are registered ahead of the types that name them as a base, and LayerThresholds ahead
// of the bar that holds a list of them.
void RegisterAfterMatchTypes() {
    RegisterRewardTypes();
    QmReflect_QmLayerThresholds();
    QmReflect_QmLevelProgressionEntity();
    QmReflect_QmAftermatchPlayerProgressionEntity();
    QmReflect_QmAftermatchBPProgressionEntity();
    QmReflect_QmMissionEntity();
    QmReflect_QmAftermatchPageContainer();
    QmReflect_QmSummaryAfterMatchPageSummary();
    QmReflect_QmProgressionAfterMatchPageSummary();
}
}  // namespace quelmark::menus
