#pragma once
// The after-match package: its page container (AftermatchPageContainer: the return and requeue
// buttons, following a newly found match into its level), the summary page (victory or defeat,
// the points, one scoreboard row per player) and the progression page (the level bar ticking
// the match's XP with its level-ups, the rows of the missions the match advanced, the
// battle-pass bars the completed missions feed, and the rewards window).
//
// Every bar (LevelProgressionEntity) ticks its gained XP in one routine, one tick per
// `expTickRate` seconds and never more than one per frame; XP fed while it runs extends the
// same routine. The page shows the backend's reply as the match result carries it and never
// guesses: a result without level information shows the fallback view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/core_events.hpp"
#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/packaged_level.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/page_container.hpp"
#include "core/services/scoreboard_services.hpp"
#include "menus/rewards.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::menus {

// XP a completed mission row hands to the battle-pass bars.
class FeedExpEvent : public EventManager<FeedExpEvent, int32_t> {};
// A bar has ticked all its XP (nothing listens).
class ExpTickingFinished : public EventManager<ExpTickingFinished> {};

// One milestone of a bar: its XP, the mark shown once reached and its label.
struct LayerThresholds {
    int32_t threshold = 0;
    engine::Ref<engine::GameObject> icon;
    engine::Ref<engine::Text> text;
};

// The animated XP bar.
class LevelProgressionEntity : public Entity {
public:
    const char* typeName() const override { return "LevelProgressionEntity"; }

    engine::Ref<engine::Text> currentXPText;
    engine::Ref<engine::Slider> progressSlider;
    float maxSliderExp = 0;
    float minSliderExp = 0;
    int32_t currentExp = 0;
    int32_t gainedExp = 0;
    std::vector<LayerThresholds> bpMilestones;
    int32_t expTickAmountPerRate = 1;
    float expTickRate = 0.01f;
    engine::Vector3 maxBounceSize{1, 1, 1};
    float bounceSpeed = 5;
    GlobalFmodEvent levelUpSound;
    std::unique_ptr<ExpTickingFinished> expTickingFinishedEvent;
    bool debug = false;
    int32_t modifiedGainedExp = 0;
    int32_t currentMilestone = 0;

    void Start() override;
    void OnDisable() override;
    // Applies the bar's range and starts the tick routine unless one runs; true when it started one.
    virtual bool ConvertGainedXPtoCurrent();
    virtual int32_t EXPTickRate();
    // The running value after it passed the maximum.
    virtual int32_t OnMaxExpReached();
    virtual void OnMilestoneReached(LayerThresholds& milestone);
    virtual void OnProcessFinish();
    // Grows toward maxBounceSize and back; a new bounce replaces a running one.
    void BounceEffect();

    bool ticking() const { return tickRoutine_.running(); }
    // Ticks since the routine started (the tests count them against frames).
    int64_t ticks() const { return ticks_; }

protected:
    engine::Routine ExpTick();
    engine::Routine Bounce();
    // The two texts the routine writes, into the widget's own storage.
    void WriteRunning(int32_t running, int32_t remaining);

    engine::RoutineHandle tickRoutine_;
    engine::RoutineHandle bounceRoutine_;
    int64_t ticks_ = 0;
};

// The player's level bar over the match result's level progression.
class AftermatchPlayerProgressionEntity : public LevelProgressionEntity {
public:
    const char* typeName() const override { return "AftermatchPlayerProgressionEntity"; }

    int32_t currentLevel = 0;
    engine::Ref<engine::Text> currentLevelText;
    engine::Ref<engine::Text> nextLevelText;
    int32_t currentlLevelIndex = 0;
    MatchResultPtr progressionResponse;  // the result whose progression the bar shows

    // The level range of the current entry, the texts, then the base behaviour. False (and
    // nothing started) without a result or level information.
    bool ConvertGainedXPtoCurrent() override;
    int32_t EXPTickRate() override { return expTickAmountPerRate; }
    // One level up: the next level's range and texts, a bounce, the bar back at 0.
    int32_t OnMaxExpReached() override;
    // The final state at once, without ticking.
    void ForceRenderLevelInfo();

private:
    void WriteLevelTexts();
};

// A battle-pass bar, fed by completed missions.
class AftermatchBPProgressionEntity : public LevelProgressionEntity {
public:
    const char* typeName() const override { return "AftermatchBPProgressionEntity"; }

    engine::Ref<engine::Text> currentBattlePassTierText;
    std::string currentTierName;

    void OnEnable() override;
    void OnDisable() override;
    // Adds the XP: a new routine, or more for the running one; then a bounce.
    void FeedExp(int32_t amount);
    // "Milestones not setup on battlepass slider" and false without milestones.
    bool ConvertGainedXPtoCurrent() override;
    void OnMilestoneReached(LayerThresholds& milestone) override;
};

// One mission row of the progression page: slides in, and once in place a completed mission
// feeds the battle-pass bars.
class MissionEntity : public Entity {
public:
    const char* typeName() const override { return "MissionEntity"; }

    engine::Ref<engine::Slider> missionSlider;
    engine::Ref<engine::Text> currentNameText;
    engine::Ref<engine::Text> currentLevelText;
    float missionLevelCap = 0;
    float missionLevel = 0;
    int32_t expProvided = 15;
    engine::Ref<engine::GameObject> completedIcon;
    engine::Ref<engine::Transform> uiParent;
    float lerpSpeed = 2000;
    engine::Vector3 spawnOffset{0, 0, 0};
    GlobalFmodEvent OnCompleteSound;
    GlobalFmodEvent OnSpawnSound;
    std::unique_ptr<FeedExpEvent> feedExpEvent;
    bool debug = false;
    bool hasNotReachedPosition = false;  // the arrival was handled

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Setup(const PlayerMissionObject& mission, float newProgress);

private:
    bool setUp_ = false;
};

class ProgressionAfterMatchPageSummary;

class AftermatchPageContainer : public frontend::PageContainer,
                                public virtual IMenuMessageListener,
                                public virtual IMatchMessageListener {
public:
    const char* typeName() const override { return "AftermatchPageContainer"; }

    engine::Ref<engine::GameObject> returnButton;
    engine::Ref<engine::GameObject> requeueButton;
    // The scene's button that leads on from the summary (a button passes no page).
    engine::Ref<engine::GameObject> continueButton;
    frontend::PagePtr progressionPageID;
    engine::AssetReference progressionPageAsset;
    engine::Ref<engine::Text> HeaderText;
    std::shared_ptr<PackagedLevel> menuScene;
    engine::AssetReference menuSceneAsset;
    StartLoadingScenesEvent loadSceneEvent;
    match::OpenNewPageEvent openNewPageEvent;
    bool showedProgressionPage = false;

    void Awake() override;
    void OnDestroy() override;
    // Opens the page; the progression page also brings the return and requeue buttons.
    void SearchPageMenu(const IdentityPtr& page);
    // SearchPageMenu of the progression page (the continue button's call).
    void OpenProgressionPage();
    // Loads the menu.
    void GetBackToMenu();
    // Searches again for the finished match's type and mode.
    void Requeue();

    void OnMatchServerFound(const MatchFoundResponse& response) override;
    void OnFoundMatch() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& data) override;

    // The container's header (when it has one).
    void SetHeaderText(const std::string& text);

private:
    void RequestMatchLevel();
    std::shared_ptr<frontend::BookContainerScriptableObject> ownedLinks_;
    ListenerToken listening_;
    engine::RoutineHandle requeueRoutine_;
};

class SummaryAfterMatchPageSummary : public frontend::PageModule {
public:
    const char* typeName() const override { return "SummaryAfterMatchPageSummary"; }

    engine::Ref<engine::Text> titleTextText;
    engine::Ref<engine::Text> allyPointsText;
    engine::Ref<engine::Text> enemyPointsText;
    MatchResultPtr lastMatchData;
    IdentityPtr playerSlotStatsIdentity;
    engine::AssetReference playerSlotStatsIdentityAsset;
    engine::Ref<engine::Transform> scoreboardContent;

    void Initialize() override;
    // The rows made, in player order.
    const std::vector<engine::Ref<IScoreboardEntry>>& rows() const { return rows_; }

private:
    void ShowCloseQuarters(PlayerTeam localTeam, PlayerTeam winner, int32_t resistance, int32_t lastOrder);
    void ShowFeatured(bool localWon);
    void AddRows(const std::vector<MatchPlayerPtr>& players, PlayerTeam localTeam);
    std::vector<engine::Ref<IScoreboardEntry>> rows_;
};

class ProgressionAfterMatchPageSummary : public frontend::PageModule {
public:
    const char* typeName() const override { return "ProgressionAfterMatchPageSummary"; }

    engine::Ref<engine::Transform> missionContainer;
    engine::Ref<engine::ScrollRect> missionScrollRect;
    IdentityPtr missionIdentity;
    engine::AssetReference missionIdentityAsset;
    float missionSpawnRate = 0.1f;
    engine::Ref<AftermatchPlayerProgressionEntity> levelProgressionSlider;
    engine::Ref<AftermatchBPProgressionEntity> battlepassMainStageSlider;
    engine::Ref<AftermatchBPProgressionEntity> battlepassActiveStageSlider;
    engine::Ref<engine::GameObject> progressionParent;
    engine::Ref<engine::GameObject> fallbackParent;
    engine::Ref<engine::Text> fallbackText;
    PlayerProgressionResponse playerProgressionData;
    BattlePassPlayerObject playerBattlePass;

    void Initialize() override;
    // Starts the mission rows (bound to the page's animation or a control).
    void InitializeMissionList();
    static void SetupBattlePassSlider(AftermatchBPProgressionEntity* bar, float currentXP, float gainedXP,
                                      const std::vector<int32_t>& stageThresholds, const std::string& tierName);

    // The rows made so far, in arrival order.
    const std::vector<engine::Ref<MissionEntity>>& missionRows() const { return missionRows_; }
    bool missionsDone() const { return missionsDone_; }

private:
    engine::Routine SetupMissions();
    void OpenRewardsWindow();
    std::vector<engine::Ref<MissionEntity>> missionRows_;
    engine::RoutineHandle missionRoutine_;
    bool missionsDone_ = false;
};

void RegisterAfterMatchTypes();

}  // namespace quelmark::menus
