#pragma once
// The mission pages: the mission card (description with orange numbers, progress, premium
// outline, reward tiles once it has faded in), the paged page (as many cards per page as fit
// at 400 units each, pager dots, arrows faded by page) and the tabbed page (one tab per
// mission length, starting on Daily). Both read the item database's mission list once, when
// they open. The battle-pass page and its stage records are authored only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/page_container.hpp"
#include "menus/rewards.hpp"
#include "menus/welcome_page.hpp"

namespace quelmark::menus {

// Every run of decimal digits wrapped in the orange colour tag.
std::string ColourNumbers(const std::string& text);

class MissionCardObject : public Entity {
public:
    const char* typeName() const override { return "MissionCardObject"; }

    engine::Ref<engine::Text> missionDescriptionText;
    engine::Ref<engine::Text> missionSliderNumberText;
    engine::Ref<engine::Slider> missionProgressSlider;
    engine::Ref<engine::Transform> missionRewardContent;
    engine::Ref<engine::GameObject> missionPremiumOutline;
    IdentityPtr rewardIdentityType;
    engine::AssetReference rewardIdentityAsset;
    PlayerMissionObject playerMissionCache;

    void Awake() override;
    void InitializeCard(const PlayerMissionObject& mission);
    // Arrival of one reward tile (the asynchronous pool's callback).
    void SpawnReward(Entity* entity, const RewardObject& reward);
    // The tiles that arrived (tests).
    const std::vector<engine::Ref<RewardDisplay>>& rewardTiles() const { return rewardTiles_; }

private:
    void SpawnRewards();
    std::vector<engine::Ref<RewardDisplay>> rewardTiles_;
};

class BattlePassMissionsPageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "BattlePassMissionsPageModule"; }
    static constexpr int32_t kCardWidth = 400;

    IdentityPtr missionIdentityType;
    engine::AssetReference missionIdentityAsset;
    IdentityPtr dotIdentityType;
    engine::AssetReference dotIdentityAsset;
    engine::Ref<engine::Button> arrowButtonRight;
    engine::Ref<engine::Button> arrowButtonLeft;
    engine::Ref<engine::RectTransform> missionContent;
    engine::Ref<engine::Transform> dotContent;
    std::vector<engine::Ref<MissionCardObject>> missionsCacheList;
    std::vector<engine::Ref<DotEntity>> dotsList;
    int32_t splitIndexBy = 0;
    int32_t currentDotIndex = 0;
    std::vector<std::vector<PlayerMissionObject>> playerMissionsListCache;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void SetUpContentWindow();
    void DisplayMissions();
    void AdjustTheArrowButtons();
    void NextMissions();
    void PreviousMissions();
    void SpawnMissionCard(Entity* entity, const PlayerMissionObject& mission);

    // Whether each arrow was last faded in (tests).
    bool leftArrowShown() const { return leftShown_; }
    bool rightArrowShown() const { return rightShown_; }
    // The number of the display shown (each DisplayMissions and Clear starts a new one).
    uint64_t displayNumber() const { return display_; }

private:
    void Step(int32_t by);
    bool leftShown_ = false;
    bool rightShown_ = false;
    uint64_t display_ = 0;  // the current display; cards of an older one are dropped
};

class SimpleMissionsPageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "SimpleMissionsPageModule"; }

    IdentityPtr missionIdentityType;
    engine::AssetReference missionIdentityAsset;
    engine::Ref<engine::Transform> missionContent;
    std::vector<engine::Ref<MissionCardObject>> missionsCacheList;
    std::map<MissionLength, std::vector<PlayerMissionObject>> playerMissionCache;
    MissionLength currentMissionLength = MissionLength::None;

    void Awake() override;
    void Initialize() override;
    void DisplayMissions(MissionLength tab);
    // The tab buttons pass their length's member name ("Daily", "Weekly", "Monthly").
    void NewTab(const std::string& tabName);
    void NewTabDaily() { NewTab("Daily"); }
    void NewTabWeekly() { NewTab("Weekly"); }
    void NewTabMonthly() { NewTab("Monthly"); }
    void SpawnMissionCard(Entity* entity, const PlayerMissionObject& mission);
    uint64_t displayNumber() const { return display_; }

private:
    uint64_t display_ = 0;
};

// Authored records of the battle-pass page; nothing reads them at run time.
struct RewardUI {
    engine::Ref<engine::GameObject> rewardOption;
    engine::Ref<engine::Image> rewardDisplayImage;
    engine::Ref<engine::GameObject> rewardCollected;
    engine::Ref<engine::Button> collectRewardObject;
    RewardObject rewardObject;
};
struct BattlePassSubStages {
    engine::Ref<engine::Slider> stageSlider;
    engine::Ref<engine::GameObject> activeIndicator;
    engine::Ref<engine::Button> activateButton;
    RewardObject threshHoldRewardObject;
    std::vector<RewardUI> rewardsList;
};
class BattlePassPageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "BattlePassPageModule"; }
    engine::Ref<engine::Slider> mainStageSlider;
    std::map<int32_t, BattlePassSubStages> subStageSliders;
};

void RegisterMissionTypes();

}  // namespace quelmark::menus
