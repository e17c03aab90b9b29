#pragma once
// The limited-events page: the player's current event (the first the backend lists; the
// event cache in the preference store shows it at once while the fresh list is fetched), its
// date range, one item per reward tier in a row over a progress bar filled to the player's
// points (each tier owns an equal share of the bar), a check mark above each tier (out of
// reach, ready to claim, claimed), tier claims on the free then the premium track
// ("ClaimEventTier"), and the premium track's offer ("PurchaseEventPremium"). The backend
// decides every claim; the page shows the granted rewards and reloads the event.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/event_records.hpp"
#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "engine/curve.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_effects.hpp"
#include "engine/ui_layout.hpp"
#include "frontend/page_container.hpp"

namespace quelmark::menus {

class EventPageItemEntity;

// "{0:yyyy/MM/dd} - {1:yyyy/MM/dd}" for the Chinese languages (6, 40, 41), else
// "{0:MM/dd/yyyy} - {1:MM/dd/yyyy}".
std::string EventDateRangeText(const DateTime& start, const DateTime& end, engine::SystemLanguage language);

// Points to bar position: each of the n tiers owns 1/n of the bar and tier i sits at
// (i + 1) / n; 0 at or below 0 points and without tiers, 1 from the last tier's points on.
float EventProgressToBarPosition(const std::vector<backend::LimitedEventTier>& tiers, int32_t points);

class ClaimRequestedEvent : public EventManager<ClaimRequestedEvent, EventPageItemEntity*> {};

class EventCheckMarkEntity : public Entity {
public:
    engine::Ref<engine::GameObject> unreached, unclaimed, claimed;
    // Shows exactly the one of the three.
    void Show(bool isReached, bool isClaimed);
    const char* typeName() const override { return "EventCheckMarkEntity"; }
};

class EventPageItemEntity : public Entity {
public:
    ClaimRequestedEvent ClaimRequested;
    bool isPremium = false;
    engine::Ref<engine::Image> mainImage;
    engine::Ref<engine::GameObject> premiumOverlay;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<EventCheckMarkEntity> checkmarkEntity;
    engine::Ref<engine::UIGradient> gradient;
    float gradientSpeed = 5;
    std::optional<backend::LimitedEventTier> tierData;

    // Remembers the tier, names the object "EventItem_<tier name>", and the claim button
    // raises ClaimRequested.
    void Initialize(const backend::LimitedEventTier& tier);
    void OnClaimButtonClicked();
    void Update() override;
    const char* typeName() const override { return "EventPageItemEntity"; }
};

class EventPageModule : public frontend::PageModule {
public:
    static constexpr const char* kClaimTrackFree = "Free";
    static constexpr const char* kClaimTrackPremium = "Premium";
    static constexpr int32_t kWaitingWordKey = 134;

    engine::Ref<engine::Text> eventName, date;
    engine::Ref<engine::RectTransform> eventItemContainer;
    engine::Ref<engine::HorizontalLayoutGroup> eventItemLayoutGroup;
    engine::Ref<engine::Slider> expProgressBar;
    IdentityPtr checkmarkId, eventItemId;
    engine::AssetReference checkmarkIdAsset, eventItemIdAsset;
    engine::Ref<engine::Button> buyPremiumButton;
    float expAnimationSpeed = 1;
    float bounceAnimationDuration = 0.5f;
    engine::AnimationCurve bounceCurve = engine::AnimationCurve::EaseInOut(0, 1, 1, 1);

    std::optional<backend::LimitedEventPlayer> limitedEventPlayer;
    std::vector<engine::Ref<EventPageItemEntity>> eventItemEntities;
    std::vector<engine::Ref<engine::RectTransform>> eventItemRects;
    std::vector<float> itemCenterPositions;
    std::vector<engine::Ref<EventCheckMarkEntity>> eventCheckMarkEntities;

    void Awake() override;
    void Initialize() override;
    void Clear() override;

    void RefreshFromServer();
    // Shows the event (its tiers ordered by their points); a build replaces the one before it,
    // dropping that build's pending item spawns and running animations.
    void ConstructEventContents(const backend::LimitedEventPlayer& event);
    void PlaceEventItems();
    void OnEventItemSpawned(Entity* entity, backend::LimitedEventTier tier, uint64_t build);
    void InitializeEventItem(EventPageItemEntity* item, const backend::LimitedEventTier& tier);
    void OnAllEventItemsSpawned();
    void ContinueConstructingEvent();
    void AdjustEXPBar();
    void PlaceCheckmarks();
    void SetCheckmarkStates();
    engine::Routine AnimateEXPBar();
    engine::Routine BounceCheckmark(int index);
    float ConvertProgressToSliderPosition(int32_t points) const;
    static bool TierHasFreeRewards(const backend::LimitedEventTier* tier);
    static bool TierHasPremiumRewards(const backend::LimitedEventTier* tier);
    void SetClaimButtonState(EventPageItemEntity* item, const backend::LimitedEventTier& tier);
    void HandleClaimRequested(EventPageItemEntity* item);
    void ClaimTier(const std::string& tierId, const std::string& track);
    void SetupPremiumPurchaseButton();
    void PromptPurchasePremium();
    void PurchasePremium();
    void ClearEventItems();
    void ClearCheckmarks();

    // Operations for controls and tools.
    void RunEXPBar();
    void TestEXPAnimation();
    void StopEXPAnimation();
    void SetEXPBarInstant(int32_t points);
    void RefreshEventItems();
    void ClearAllEventUI();
    void SetCheckmarkVisibility(int index, bool visible);
    void SetAllCheckmarksVisibility(bool visible);
    EventCheckMarkEntity* GetCheckmark(int index) const;
    std::vector<float> GetItemCenterPositions() const { return itemCenterPositions; }
    float GetItemCenterPosition(int index) const;
    bool DeterminePremiumStatus(const backend::LimitedEventTier* tier) const { return TierHasPremiumRewards(tier); }
    float GetWidth() const;

    const char* typeName() const override { return "EventPageModule"; }

    // Whether the tier's check mark shows claimed: its free track decides, and for a tier
    // with only premium rewards the premium track does.
    bool TierClaimed(const backend::LimitedEventTier& tier) const;

private:
    void ShowEvents(const std::vector<backend::LimitedEventPlayer>& events, bool warnWhenEmpty);
    void StopBuildRoutines();
    uint64_t build_ = 0;
    std::vector<engine::RoutineHandle> routines_;
};

void RegisterEventPageTypes();

}  // namespace quelmark::menus
