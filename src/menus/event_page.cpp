/*
 * Shows the first limited-time event of the player's list, from the cache at once and then from
 * the server, as a row of tier items above a progress bar with check marks. ConstructEventContents
 * stores the event, sorts its tiers and asks the pool for one item per tier; the arrival that
 * completes the count starts the layout, the bar, the check marks and the fill animation, in that
 * order. Spawns carry the number of the build that asked for them, so late ones can be told apart.
 * Claims and purchases change nothing locally: when they succeed the events are fetched again and
 * the page is rebuilt.
 */
#include "menus/event_page.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "backend/network_api_manager.hpp"
#include "backend/record_fields.hpp"
#include "backend/result.hpp"
#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "menus/claim_windows.hpp"
#include "menus/loot_box.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using backend::ComplexList;
using backend::LimitedEventPlayer;
using backend::LimitedEventTier;
using backend::NetworkAPIManager;

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::chrono::year_month_day DateOf(const DateTime& d) {
    using namespace std::chrono;
    // The ticks are moved to the Unix epoch, and floor picks the day they fall in even for times
    // before that epoch. No time zone is applied, so the day is that of the stored ticks.
    const sys_time<DateTime::Ticks> t{DateTime::Ticks{d.ticks - DateTime::kUnixEpochTicks}};
    return year_month_day{floor<days>(t)};
}

}  // namespace

std::string EventDateRangeText(const DateTime& start, const DateTime& end, engine::SystemLanguage language) {
    const auto a = DateOf(start);
    const auto b = DateOf(end);
    const bool yearFirst = language == engine::SystemLanguage::Chinese ||
                           language == engine::SystemLanguage::ChineseSimplified ||
                           language == engine::SystemLanguage::ChineseTraditional;
    // Both forms are padded with zeros, so the two ends of the range have the same width.
    auto one = [yearFirst](const std::chrono::year_month_day& d) {
        const int y = int(d.year());
        const unsigned m = unsigned(d.month()), day = unsigned(d.day());
        return yearFirst ? fmt::format("{:04}/{:02}/{:02}", y, m, day) : fmt::format("{:02}/{:02}/{:04}", m, day, y);
    };
    return one(a) + " - " + one(b);
}

// Each tier gets an equal share of the bar, whatever its point span, and progress is linear inside
// a share. With tiers at 100, 300 and 1000, 200 points are halfway through the second share: (1 +
// 0.5) / 3 = 0.5. The tiers must be sorted by points, since the last one is taken as the highest
// and each one's span starts at the one before.
float EventProgressToBarPosition(const std::vector<LimitedEventTier>& tiers, int32_t points) {
    if (tiers.empty() || points <= 0) return 0;
    const int n = int(tiers.size());
    if (points >= tiers.back().pointsRequired) return 1;
    int32_t previous = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t r = tiers[size_t(i)].pointsRequired;
        // The upper end belongs to the share, so a player exactly on a requirement stands at the
        // end of that tier's share: 100 points in the example give (0 + 1) / 3, not the start of
        // the next share by another route.
        if (points <= r) {
            const float span = float(r - previous);
            const float inside = span > 0 ? float(points - previous) / span : 1.0f;
            return (float(i) + inside) / float(n);
        }
        previous = r;
    }
    return 1;
}

// ---------------------------------------------------------------- items and check marks

void EventCheckMarkEntity::Show(bool isReached, bool isClaimed) {
    // The three conditions exclude each other, so one picture is asked for in each case. A claim
    // outranks progress: a claimed tier shows as claimed even if it does not count as reached.
    if (engine::GameObject* g = unreached.get()) g->SetActive(!isReached && !isClaimed);
    if (engine::GameObject* g = unclaimed.get()) g->SetActive(isReached && !isClaimed);
    if (engine::GameObject* g = claimed.get()) g->SetActive(isClaimed);
}

void EventPageItemEntity::Initialize(const LimitedEventTier& tier) {
    tierData = tier;
    gameObject().SetName("EventItem_" + tier.name);
    if (engine::Button* b = claimButton.get()) {
        // An item from the pool may have been used before; without this its old handler would stay
        // and one click would raise ClaimRequested twice.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(engine::Delegate<>::Bind<&EventPageItemEntity::OnClaimButtonClicked>(this));
    }
}

// The item makes no decision of its own. It passes itself to the page, which checks progress and
// open rewards in HandleClaimRequested.
void EventPageItemEntity::OnClaimButtonClicked() {
    if (!tierData) return;
    engine::Debug::Log("EventPageItemEntity: Claim button clicked for tier " + tierData->name);
    ClaimRequested.Invoke(this);
}

void EventPageItemEntity::Update() {
    // Multiplying by the frame time makes gradientSpeed a rate per second, independent of the
    // frame rate.
    if (engine::UIGradient* g = gradient.get()) g->angle = StepGradientAngle(g->angle, gradientSpeed * engine::Time::deltaTime());
    // The page sets isPremium after the item has spawned, so the overlay follows the flag here;
    // the comparison avoids setting an unchanged state every frame.
    if (engine::GameObject* o = premiumOverlay.get(); o && o->activeSelf() != isPremium) o->SetActive(isPremium);
}

// ---------------------------------------------------------------- the page

void EventPageModule::Awake() {
    PageModule::Awake();
    // An identity that is already set wins over the authored asset key. Both identities are needed
    // before a build: without eventItemId no items are requested, and without checkmarkId no marks
    // are placed.
    if (!checkmarkId && !checkmarkIdAsset.empty()) checkmarkId = LoadAuthoredIdentity(checkmarkIdAsset, "EventPageModule", "checkmarkId");
    if (!eventItemId && !eventItemIdAsset.empty()) eventItemId = LoadAuthoredIdentity(eventItemIdAsset, "EventPageModule", "eventItemId");
}

void EventPageModule::Initialize() {
    PageModule::Initialize();
    std::vector<LimitedEventPlayer> cached;
    // The cached event fills the page while the request is still under way. The server's answer
    // then goes through the same build and replaces it completely.
    if (backend::LimitedEventCache::TryLoad(cached) && !cached.empty()) ConstructEventContents(cached.front());
    // The answer can come after the page is destroyed, so the callbacks in this class hold a Ref
    // and test it before they touch the page.
    engine::Ref<EventPageModule> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<ComplexList<LimitedEventPlayer>>(
        "GetEventsForPlayer",
        [self](const ComplexList<LimitedEventPlayer>& events) {
            if (EventPageModule* p = self.get()) p->ShowEvents(events, true);
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true,
        Localization::QuickFetch(kWaitingWordKey));
}

// Used after a claim or a purchase. It differs from the request in Initialize in that an empty
// answer passes without a warning.
void EventPageModule::RefreshFromServer() {
    engine::Ref<EventPageModule> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<ComplexList<LimitedEventPlayer>>(
        "GetEventsForPlayer",
        [self](const ComplexList<LimitedEventPlayer>& events) {
            if (EventPageModule* p = self.get()) p->ShowEvents(events, false);
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true,
        Localization::QuickFetch(kWaitingWordKey));
}

void EventPageModule::ShowEvents(const std::vector<LimitedEventPlayer>& events, bool warnWhenEmpty) {
    // An empty answer leaves both the page and the cache as they were, so an event already shown
    // stays visible.
    if (events.empty()) {
        if (warnWhenEmpty) engine::Debug::LogWarning("EventPageModule: No events found for player.");
        return;
    }
    // The whole list is cached although the page shows its first event only.
    backend::LimitedEventCache::Save(events);
    ConstructEventContents(events.front());
}

void EventPageModule::Clear() {
    // The routines stop before the check marks they look up and scale are destroyed.
    StopBuildRoutines();
    ClearAllEventUI();
}

void EventPageModule::StopBuildRoutines() {
    // Handles of routines that have ended stay in the list until this point, hence the test before
    // stopping.
    for (const engine::RoutineHandle& h : routines_)
        if (h.running()) StopRoutine(h);
    routines_.clear();
}

void EventPageModule::ConstructEventContents(const LimitedEventPlayer& event) {
    // Raised before any new spawn is requested, so an item still on its way for the previous event
    // no longer matches when it arrives.
    ++build_;
    StopBuildRoutines();
    limitedEventPlayer = event;
    // EventProgressToBarPosition, the first item's padding and the highest requirement all depend
    // on ascending points. The sort is stable, so tiers with equal requirements keep the order in
    // which they were received.
    std::stable_sort(limitedEventPlayer->tiers.begin(), limitedEventPlayer->tiers.end(),
                     [](const LimitedEventTier& a, const LimitedEventTier& b) { return a.pointsRequired < b.pointsRequired; });
    if (engine::Text* t = eventName.get()) t->text = event.name;
    if (engine::Text* t = date.get())
        t->text = EventDateRangeText(event.startDateTime(), event.endDateTime(), Localization::CurrentLanguage());
    SetupPremiumPurchaseButton();
    PlaceEventItems();
}

void EventPageModule::SetupPremiumPurchaseButton() {
    engine::Button* b = buyPremiumButton.get();
    if (!b || !limitedEventPlayer) return;
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(engine::Delegate<>::Bind<&EventPageModule::PromptPurchasePremium>(this));
    // The button can be pressed while the track is not owned and has a price: level 0 at 500
    // enables it, while level 1 or a price of 0 disables it.
    b->SetInteractable(limitedEventPlayer->eventPremiumLevel <= 0 && limitedEventPlayer->premiumPriceSG > 0);
}

// Items come from the pool and are switched off rather than destroyed. The page's listener has to
// come off too, or a reused item would report its click to the page twice.
void EventPageModule::ClearEventItems() {
    for (auto& ref : eventItemEntities)
        if (EventPageItemEntity* item = ref.get()) {
            item->ClaimRequested.RemoveListener(engine::Delegate<EventPageItemEntity*>::Bind<&EventPageModule::HandleClaimRequested>(this));
            item->gameObject().SetActive(false);
        }
    eventItemEntities.clear();
    eventItemRects.clear();
}

void EventPageModule::PlaceEventItems() {
    ClearEventItems();
    if (!eventItemId) {
        engine::Debug::LogError("EventPageModule: No event item template (eventItemId) assigned");
        return;
    }
    if (!limitedEventPlayer || limitedEventPlayer->tiers.empty()) {
        engine::Debug::LogError("EventPageModule: No event data available");
        return;
    }
    engine::Ref<EventPageModule> self(this);
    // Captured by value, so the callback still knows its own build after build_ has moved on.
    const uint64_t build = build_;
    engine::Transform* parent = eventItemContainer ? &eventItemContainer->transform() : nullptr;
    for (const LimitedEventTier& tier : limitedEventPlayer->tiers)
        PoolingManager::GetFromPoolAsync<LimitedEventTier>(
            [self, build](Entity* e, LimitedEventTier t) {
                // With the page gone nobody would take the spawned item, so it is switched off
                // instead of being left on screen.
                if (EventPageModule* p = self.get()) p->OnEventItemSpawned(e, std::move(t), build);
                else if (e) e->gameObject().SetActive(false);
            },
            tier, eventItemId, true, false, std::nullopt, false, parent);
}

void EventPageModule::OnEventItemSpawned(Entity* entity, LimitedEventTier tier, uint64_t build) {
    if (!entity) return;
    if (build != build_) {
        // A spawn of a build that a later one replaced.
        entity->gameObject().SetActive(false);
        return;
    }
    // The parent is set without keeping the world position, so the item takes its place from the
    // container.
    if (engine::RectTransform* c = eventItemContainer.get()) entity->transform().SetParent(&c->transform(), false);
    auto* item = dynamic_cast<EventPageItemEntity*>(entity);
    if (!item) {
        engine::Debug::LogError("EventPageModule: Spawned entity is not an EventPageItemEntity");
        return;
    }
    InitializeEventItem(item, tier);
    eventItemEntities.emplace_back(item);
    eventItemRects.emplace_back(item->GetComponent<engine::RectTransform>());
    engine::Debug::Log("EventPageModule: Spawned event item for tier " + tier.name);
    // Spawns finish separately, so the count of accepted items tells when the set is complete. A
    // spawn that brings no entity or one of another type is not counted, and the bar and check
    // marks then wait for a later build.
    if (limitedEventPlayer && eventItemEntities.size() == limitedEventPlayer->tiers.size()) OnAllEventItemsSpawned();
}

void EventPageModule::InitializeEventItem(EventPageItemEntity* item, const LimitedEventTier& tier) {
    item->Initialize(tier);
    item->ClaimRequested.AddListener(engine::Delegate<EventPageItemEntity*>::Bind<&EventPageModule::HandleClaimRequested>(this));
    item->isPremium = TierHasPremiumRewards(&tier);
    // The state is worked out once per build; a claim shows on the button after the refresh has
    // rebuilt the items.
    SetClaimButtonState(item, tier);
}

void EventPageModule::OnAllEventItemsSpawned() {
    engine::Debug::Logf("EventPageModule: All {} event items spawned successfully", eventItemEntities.size());
    // Items may arrive in any order; the bar and the check marks follow the tier order.
    std::vector<std::pair<size_t, size_t>> order;  // tier index, arrival index
    for (size_t i = 0; i < eventItemEntities.size(); ++i) {
        // An item whose tier is not found keeps its arrival position as its sort key.
        size_t tierIndex = i;
        if (EventPageItemEntity* item = eventItemEntities[i].get(); item && item->tierData)
            for (size_t t = 0; t < limitedEventPlayer->tiers.size(); ++t)
                if (limitedEventPlayer->tiers[t].id == item->tierData->id) tierIndex = t;
        order.emplace_back(tierIndex, i);
    }
    // Pairs compare by tier index first. Items arriving for tiers 2, 0, 1 give (2,0), (0,1),
    // (1,2), which sort to (0,1), (1,2), (2,0), so arrivals 1, 2, 0 are copied in that order.
    std::stable_sort(order.begin(), order.end());
    std::vector<engine::Ref<EventPageItemEntity>> items;
    std::vector<engine::Ref<engine::RectTransform>> rects;
    for (const auto& [tierIndex, arrival] : order) {
        // Items and rects are reordered together because later steps use the same index for both.
        items.push_back(eventItemEntities[arrival]);
        rects.push_back(eventItemRects[arrival]);
    }
    eventItemEntities = std::move(items);
    eventItemRects = std::move(rects);
    // The container lays its children out by sibling order, so this puts the tiers in sequence on
    // screen as well.
    for (size_t i = 0; i < eventItemEntities.size(); ++i)
        if (EventPageItemEntity* item = eventItemEntities[i].get()) item->transform().SetSiblingIndex(int(i));
    if (engine::RectTransform* c = eventItemContainer.get()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*c);
    ContinueConstructingEvent();
}

// The order matters: AdjustEXPBar measures the item centres, PlaceCheckmarks puts a mark at each
// centre and links it to its item, SetCheckmarkStates reads those links, and the animation bounces
// the placed marks.
void EventPageModule::ContinueConstructingEvent() {
    AdjustEXPBar();
    PlaceCheckmarks();
    SetCheckmarkStates();
    routines_.push_back(StartRoutine(AnimateEXPBar()));
}

float EventPageModule::ConvertProgressToSliderPosition(int32_t points) const {
    if (!limitedEventPlayer) return 0;
    return EventProgressToBarPosition(limitedEventPlayer->tiers, points);
}

// A tier without rewards gives false here and in TierHasPremiumRewards, so its claim button stays
// disabled.
bool EventPageModule::TierHasFreeRewards(const LimitedEventTier* tier) {
    if (!tier) return false;
    return std::any_of(tier->rewards.begin(), tier->rewards.end(), [](const RewardObject& r) { return !r.isPremiumReward; });
}

bool EventPageModule::TierHasPremiumRewards(const LimitedEventTier* tier) {
    if (!tier) return false;
    return std::any_of(tier->rewards.begin(), tier->rewards.end(), [](const RewardObject& r) { return r.isPremiumReward; });
}

bool EventPageModule::TierClaimed(const LimitedEventTier& tier) const {
    if (!limitedEventPlayer) return false;
    // A tier with premium rewards alone is looked up among the premium claims. Any other tier goes
    // by the free claims, so one with both kinds shows as claimed once its free part is taken,
    // even while the premium part is still open.
    if (!TierHasFreeRewards(&tier) && TierHasPremiumRewards(&tier))
        return Contains(limitedEventPlayer->claimedPremiumTiers, tier.id);
    return Contains(limitedEventPlayer->claimedTiers, tier.id);
}

void EventPageModule::SetClaimButtonState(EventPageItemEntity* item, const LimitedEventTier& tier) {
    engine::Button* b = item ? item->claimButton.get() : nullptr;
    if (!b || !limitedEventPlayer) return;
    const bool reached = limitedEventPlayer->progress >= tier.pointsRequired;
    const bool freeOpen = TierHasFreeRewards(&tier) && !Contains(limitedEventPlayer->claimedTiers, tier.id);
    // Whether the player owns the premium track is left out here: the button stays enabled, and
    // pressing it leads to the purchase prompt.
    const bool premiumOpen = TierHasPremiumRewards(&tier) && !Contains(limitedEventPlayer->claimedPremiumTiers, tier.id);
    b->SetInteractable(reached && (freeOpen || premiumOpen));
}

// One click handles one track, the free one first. A tier with both kinds therefore takes two
// clicks, with a refresh from the server in between that marks the free part as claimed.
void EventPageModule::HandleClaimRequested(EventPageItemEntity* item) {
    if (!limitedEventPlayer || !item || !item->tierData) return;
    const LimitedEventTier& tier = *item->tierData;
    // The progress is tested again here, so the rule does not rest on the button's state alone.
    if (limitedEventPlayer->progress < tier.pointsRequired) return;
    if (TierHasFreeRewards(&tier) && !Contains(limitedEventPlayer->claimedTiers, tier.id)) {
        ClaimTier(tier.id, kClaimTrackFree);
    } else if (TierHasPremiumRewards(&tier) && !Contains(limitedEventPlayer->claimedPremiumTiers, tier.id)) {
        if (limitedEventPlayer->eventPremiumLevel <= 0) PromptPurchasePremium();
        else ClaimTier(tier.id, kClaimTrackPremium);
    }
}

void EventPageModule::ClaimTier(const std::string& tierId, const std::string& track) {
    if (!limitedEventPlayer) return;
    engine::Ref<EventPageModule> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<ComplexList<RewardObject>>(
        "ClaimEventTier", backend::ClaimEventTierRequest{limitedEventPlayer->id, tierId, track},
        [self](const ComplexList<RewardObject>& rewards) {
            // An empty reward list opens no window, but the page is still refreshed. The window
            // does not depend on the page and opens even if the page has gone meanwhile.
            if (!rewards.empty()) {
                if (auto* w = frontend::WindowManager::SetupWindow<ProgressClaimItemWindow>(false, false)) {
                    w->InitializeRewards(rewards);
                    w->Show(false);
                } else {
                    engine::Debug::LogError(
                        "EventPageModule: could not open the ProgressClaimItemWindow; its template's asset address is "
                        "probably missing or invalid");
                }
            }
            if (EventPageModule* p = self.get()) p->RefreshFromServer();
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, "Claiming reward...");
}

void EventPageModule::PromptPurchasePremium() {
    // A player who already owns the track gets no prompt.
    if (!limitedEventPlayer || limitedEventPlayer->eventPremiumLevel > 0) return;
    auto* box = frontend::WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    if (!box) return;
    // Without a price the box only informs: no confirm action is attached, so nothing can be
    // bought from it.
    if (limitedEventPlayer->premiumPriceSG <= 0) {
        box->SetTitle("Premium Unavailable")->SetDescription("This event does not have a premium track available.");
    } else {
        engine::Ref<EventPageModule> self(this);
        box->SetTitle("Unlock Premium Track")
            ->SetDescription(fmt::format("Purchase the premium track for {} SG?", limitedEventPlayer->premiumPriceSG))
            ->SetConfirmButtonText("Buy")
            ->AddConfirmButtonAction([self] {
                if (EventPageModule* p = self.get()) p->PurchasePremium();
            });
    }
    box->Show(false);
}

void EventPageModule::PurchasePremium() {
    if (!limitedEventPlayer) return;
    engine::Ref<EventPageModule> self(this);
    // The request names the event and carries no price; the amount shown in the prompt is for the
    // player's information.
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "PurchaseEventPremium", limitedEventPlayer->id,
        [self](const backend::EmptyResponse&) {
            if (EventPageModule* p = self.get()) p->RefreshFromServer();
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, "Purchasing premium...");
}

void EventPageModule::AdjustEXPBar() {
    // Emptied before the checks, so that after an early return PlaceCheckmarks finds no centres
    // and stops instead of using those of an older layout.
    itemCenterPositions.clear();
    engine::Slider* bar = expProgressBar.get();
    if (!bar || eventItemRects.empty()) {
        engine::Debug::LogWarning("EventPageModule: Missing required components for AdjustEXPBar");
        return;
    }
    if (!limitedEventPlayer || limitedEventPlayer->tiers.empty()) {
        engine::Debug::LogWarning("EventPageModule: Missing tier data for positioning");
        return;
    }
    auto* barRect = bar->GetComponent<engine::RectTransform>();
    engine::RectTransform* parentRect = barRect ? barRect->parentRect() : nullptr;
    if (!parentRect && bar->transform().parent())
        parentRect = bar->transform().parent()->gameObject().GetComponent<engine::RectTransform>();
    if (!parentRect) {
        engine::Debug::LogWarning("EventPageModule: Slider parent is not a RectTransform");
        return;
    }
    if (!barRect) {
        engine::Debug::LogWarning("EventPageModule: Slider RectTransform not found");
        return;
    }
    const int32_t firstPoints = limitedEventPlayer->tiers.front().pointsRequired;
    // With a positive requirement this is the end of the first share, 1 / n for n tiers.
    const float first = ConvertProgressToSliderPosition(firstPoints);
    const float parentWidth = parentRect->rect().width;
    engine::RectTransform* firstItem = eventItemRects.front().get();
    const float halfItem = firstItem ? firstItem->rect().width * 0.5f : 0.0f;
    engine::HorizontalLayoutGroup* group = eventItemLayoutGroup.get();
    if (group) {
        // The padding puts the first item's centre at its tier's place on the bar. With four
        // tiers, a parent 1200 wide and items 200 wide: 0.25 * 1200 - 100 = 200, so the centre is
        // at 300. An item too wide for this gets a padding of 0 instead of a negative one.
        const float px = std::max(0.0f, first * parentWidth - halfItem);
        group->padding.left = int(std::nearbyint(px));
        engine::Debug::Logf(
            "EventPageModule: Dynamic padding - First tier at {} pts = {:.3f} normalized = {:.1f}px. Item half-width: "
            "{:.1f}px. Left padding set to: {:.1f}px",
            firstPoints, first, first * parentWidth, halfItem, float(group->padding.left));
    }
    // The padding has just changed, and the corners read below would still be the old ones without
    // an immediate layout.
    if (engine::RectTransform* c = eventItemContainer.get()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*c);
    // These values and the content width are used for the log; the bar's size comes from the
    // measured centres.
    const float left = group ? float(group->padding.left) : 0;
    const float right = group ? float(group->padding.right) : 0;
    const float spacing = group ? group->spacing : 0;
    float content = 0;
    for (size_t i = 0; i < eventItemRects.size(); ++i) {
        engine::RectTransform* r = eventItemRects[i].get();
        if (!r) continue;
        engine::Vector3 corners[4];
        r->GetWorldCorners(corners);
        // Corners 0 and 2 lie diagonally opposite, so their midpoint is the item's centre.
        const engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        engine::Vector2 local;
        // The centre is converted into the coordinates of the bar's parent, the space in which the
        // bar is sized below.
        if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parentRect, {centre.x, centre.y}, nullptr, local)) {
            itemCenterPositions.push_back(local.x);
            const int32_t pts = i < limitedEventPlayer->tiers.size() ? limitedEventPlayer->tiers[i].pointsRequired : 0;
            engine::Debug::Logf("EventPageModule: Item {} (Tier {} pts) center at {:.1f}px", i, pts, local.x);
        }
        content += r->rect().width;
        if (i + 1 < eventItemRects.size()) content += spacing;
    }
    engine::Debug::Logf("EventPageModule: Layout calculation - Items: {}", eventItemRects.size());
    engine::Debug::Logf("EventPageModule: Content Width: {:.1f}", content);
    engine::Debug::Logf("EventPageModule: Left Padding: {:.1f}, Right Padding: {:.1f}", left, right);
    engine::Debug::Logf("EventPageModule: Spacing: {:.1f}", spacing);
    engine::Debug::Logf("EventPageModule: Total Width: {:.1f}", left + content + right);
    if (!itemCenterPositions.empty()) {
        const float last = itemCenterPositions.back();
        // The bar starts at 0 and ends at the last item's centre, so a full bar stops at the last
        // tier. Its vertical position and height are left alone.
        barRect->anchoredPosition = engine::Vector2{0, barRect->anchoredPosition.y};
        barRect->sizeDelta = engine::Vector2{last, barRect->sizeDelta.y};
        engine::Debug::Logf("EventPageModule: Final slider - Start: 0, Width: {:.1f} (ends at LastItemCenter: {:.1f})", last, last);
    }
}

void EventPageModule::ClearCheckmarks() {
    // Unlike the items, the marks are destroyed at once, not switched off, so none are left under
    // the bar when new ones are placed.
    for (auto& ref : eventCheckMarkEntities)
        if (EventCheckMarkEntity* c = ref.get()) engine::DestroyImmediate(&c->gameObject());
    eventCheckMarkEntities.clear();
}

void EventPageModule::PlaceCheckmarks() {
    ClearCheckmarks();
    if (!checkmarkId) {
        engine::Debug::LogError("EventPageModule: No checkmark template (checkmarkId) assigned");
        return;
    }
    if (itemCenterPositions.empty()) {
        engine::Debug::LogError("EventPageModule: No item center positions available. Call AdjustEXPBar() first.");
        return;
    }
    engine::Slider* bar = expProgressBar.get();
    for (size_t i = 0; i < itemCenterPositions.size(); ++i) {
        // This call returns the mark directly, unlike the spawning of the items, so the marks are
        // in place when SetCheckmarkStates runs.
        auto* mark = PoolingManager::GetFromPool<EventCheckMarkEntity>(checkmarkId, true, false, false, nullptr);
        if (!mark) continue;
        if (bar) mark->transform().SetParent(&bar->transform(), false);
        // The measured x is set both as local position and, where there is a RectTransform, as
        // anchored position; the later one decides.
        mark->transform().SetLocalPosition(engine::Vector3{itemCenterPositions[i], 0, 0});
        if (auto* rect = mark->GetComponent<engine::RectTransform>())
            rect->anchoredPosition = engine::Vector2{itemCenterPositions[i], 0};
        mark->gameObject().SetName(fmt::format("Checkmark_{}", i));
        eventCheckMarkEntities.emplace_back(mark);
        mark->transform().SetAsLastSibling();
        // Both lists are in tier order by now, so the index pairs a mark with its item.
        // SetCheckmarkStates finds its marks through this link.
        if (i < eventItemEntities.size())
            if (EventPageItemEntity* item = eventItemEntities[i].get()) item->checkmarkEntity = engine::Ref<EventCheckMarkEntity>(mark);
        engine::Debug::Logf("EventPageModule: Placed checkmark {} at position {}", i, itemCenterPositions[i]);
    }
    engine::Debug::Logf("EventPageModule: Placed {} checkmarks total", eventCheckMarkEntities.size());
}

void EventPageModule::SetCheckmarkStates() {
    if (!limitedEventPlayer) return;
    for (auto& ref : eventItemEntities) {
        EventPageItemEntity* item = ref.get();
        if (!item || !item->tierData) continue;
        EventCheckMarkEntity* mark = item->checkmarkEntity.get();
        if (!mark) continue;
        // The real progress counts here, not the animated value: the marks show their final state
        // before the bar begins to fill.
        mark->Show(limitedEventPlayer->progress >= item->tierData->pointsRequired, TierClaimed(*item->tierData));
    }
}

engine::Routine EventPageModule::AnimateEXPBar() {
    engine::Slider* bar = expProgressBar.get();
    if (!bar) {
        engine::Debug::LogError("EventPageModule: EXP Progress Bar is null");
        co_return;
    }
    if (!limitedEventPlayer || limitedEventPlayer->tiers.empty()) co_return;
    bar->SetMinValue(0);
    bar->SetMaxValue(1);
    bar->SetValue(0);
    // A copy, because the routine runs over many frames and the page's event can be replaced in
    // between.
    const std::vector<LimitedEventTier> tiers = limitedEventPlayer->tiers;
    const int32_t max = tiers.back().pointsRequired;
    // Progress beyond the last tier is cut to its requirement, since the bar has nothing to show
    // past it.
    const int32_t target = std::min(limitedEventPlayer->progress, max);
    const int32_t start = 0;
    std::vector<int> reached;
    for (size_t i = 0; i < tiers.size(); ++i)
        if (target >= tiers[i].pointsRequired) reached.push_back(int(i));
    engine::Debug::Logf("EventPageModule: Animating EXP from 0 to {} (max: {}). Will hit {} checkmarks.", target, max,
                        reached.size());
    int lastBounced = -1;
    float elapsed = 0;
    // The speed is the share of the full point range covered per second: at 0.5, with a maximum of
    // 1000 and a target of 500, the fill takes 500 / (0.5 * 1000) = 1 s. A zero duration skips the
    // loop, and the bar goes straight to its final value.
    const float duration = max > 0 && expAnimationSpeed > 0 ? float(target) / (expAnimationSpeed * float(max)) : 0.0f;
    while (elapsed < duration) {
        elapsed += engine::Time::deltaTime();
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        // Points, not bar positions, grow evenly with time. As each tier has an equal share of the
        // bar, the bar moves faster through tiers that need few points.
        const int32_t current = int32_t(std::nearbyint(float(start) + float(target - start) * t));
        // The bar may be destroyed while the routine waits for a frame, so it is fetched again
        // before each use.
        if ((bar = expProgressBar.get()) == nullptr) co_return;
        bar->SetValue(ConvertProgressToSliderPosition(current));
        for (int index : reached)
            if (index > lastBounced && tiers[size_t(index)].pointsRequired <= current) {
                lastBounced = index;
                // The bounce runs beside the fill, and its handle is kept so that
                // StopBuildRoutines ends it too.
                routines_.push_back(StartRoutine(BounceCheckmark(index)));
                engine::Debug::Logf("EventPageModule: Hit checkmark {} at progress {} (visual pos: {:.3f})", index, current,
                                    ConvertProgressToSliderPosition(current));
                break;
            }
        co_await engine::NextFrame{};
    }
    if ((bar = expProgressBar.get()) == nullptr) co_return;
    const float final = ConvertProgressToSliderPosition(target);
    bar->SetValue(final);
    engine::Debug::Logf("EventPageModule: EXP animation complete. Final progress: {}, Final visual position: {:.3f}", target, final);
}

engine::Routine EventPageModule::BounceCheckmark(int index) {
    EventCheckMarkEntity* mark = GetCheckmark(index);
    if (!mark) {
        engine::Debug::LogWarning(fmt::format("EventPageModule: Cannot bounce checkmark {} - not found", index));
        co_return;
    }
    engine::Ref<EventCheckMarkEntity> ref(mark);
    // The scale at the start is the base of every step, so the factors do not build up from frame
    // to frame.
    const engine::Vector3 scale = mark->transform().localScale();
    float elapsed = 0;
    while (elapsed < bounceAnimationDuration) {
        elapsed += engine::Time::deltaTime();
        // A curve value of 1 enlarges the mark to 1.5 times its size, and 0 leaves it unchanged.
        const float factor = 1 + 0.5f * bounceCurve.Evaluate(elapsed / bounceAnimationDuration);
        if (EventCheckMarkEntity* m = ref.get()) m->transform().SetLocalScale(scale * factor);
        else co_return;
        co_await engine::NextFrame{};
    }
    // Restored explicitly, because the last step need not land on a curve value of 0.
    if (EventCheckMarkEntity* m = ref.get()) m->transform().SetLocalScale(scale);
    engine::Debug::Logf("EventPageModule: Bounce animation complete for checkmark {}", index);
}

// ---------------------------------------------------------------- tools

void EventPageModule::RunEXPBar() { routines_.push_back(StartRoutine(AnimateEXPBar())); }
// Replays the fill from zero without placing items or marks again. It does the same as RunEXPBar
// but is not among the reflected methods.
void EventPageModule::TestEXPAnimation() { routines_.push_back(StartRoutine(AnimateEXPBar())); }

// Stops every routine of this component, not just those in routines_. The bar stays at the value
// it had reached.
void EventPageModule::StopEXPAnimation() {
    StopAllRoutines();
    routines_.clear();
    engine::Debug::Log("EventPageModule: All EXP animations stopped");
}

// Changes the bar alone: the stored progress, the check marks and the claim buttons keep their
// state. A fill still running writes its own value again in its next frame.
void EventPageModule::SetEXPBarInstant(int32_t points) {
    const float v = ConvertProgressToSliderPosition(points);
    if (engine::Slider* bar = expProgressBar.get()) bar->SetValue(v);
    engine::Debug::Logf("EventPageModule: EXP bar set instantly to progress {} (visual position: {:.3f})", points, v);
}

// Spawns the items again from the stored event, without asking the server.
void EventPageModule::RefreshEventItems() {
    if (limitedEventPlayer) PlaceEventItems();
}

// The stored event is kept, so RefreshEventItems can build the page again afterwards.
void EventPageModule::ClearAllEventUI() {
    ClearCheckmarks();
    ClearEventItems();
}

void EventPageModule::SetCheckmarkVisibility(int index, bool visible) {
    EventCheckMarkEntity* mark = GetCheckmark(index);
    if (!mark) {
        engine::Debug::LogWarning(fmt::format("EventPageModule: Invalid checkmark index {} or checkmark is null", index));
        return;
    }
    // This hides the whole mark with its three pictures; which of them is on inside stays as Show
    // left it.
    mark->gameObject().SetActive(visible);
}

void EventPageModule::SetAllCheckmarksVisibility(bool visible) {
    for (auto& ref : eventCheckMarkEntities)
        if (EventCheckMarkEntity* m = ref.get()) m->gameObject().SetActive(visible);
}

// Gives null for an index out of range and also for a mark that has since been destroyed, so
// callers have to test the result.
EventCheckMarkEntity* EventPageModule::GetCheckmark(int index) const {
    if (index < 0 || size_t(index) >= eventCheckMarkEntities.size()) return nullptr;
    return eventCheckMarkEntities[size_t(index)].get();
}

// The position is an x in the coordinates of the bar's parent, as measured by the last
// AdjustEXPBar. An invalid index gives 0, which a real centre could also be; the warning tells
// them apart.
float EventPageModule::GetItemCenterPosition(int index) const {
    if (index < 0 || size_t(index) >= itemCenterPositions.size()) {
        engine::Debug::LogWarning(fmt::format("EventPageModule: Invalid item index {}. Valid range is 0-{}", index,
                                              int(itemCenterPositions.size()) - 1));
        return 0;
    }
    return itemCenterPositions[size_t(index)];
}

float EventPageModule::GetWidth() const {
    const engine::Slider* bar = expProgressBar.get();
    const auto* rect = bar ? bar->GetComponent<engine::RectTransform>() : nullptr;
    // This is the width AdjustEXPBar gave the bar, or 0 without a bar.
    const float w = rect ? rect->sizeDelta.x : 0;
    engine::Debug::Logf("{}", w);
    return w;
}

}  // namespace quelmark::menus

namespace qme = quelmark::menus;
using QmEventCheckMarkEntity = qme::EventCheckMarkEntity;
QM_REFLECT(QmEventCheckMarkEntity) {
    using T = QmEventCheckMarkEntity;
    engine::reflect::Type<T>("EventCheckMarkEntity").Base<quelmark::Entity>() QM_FIELD(T, unreached) QM_FIELD(T, unclaimed)
        QM_FIELD(T, claimed);
}
using QmEventPageItemEntity = qme::EventPageItemEntity;
QM_REFLECT(QmEventPageItemEntity) {
    using T = QmEventPageItemEntity;
    // The tier, the premium flag and the link to the check mark are not listed, as the page fills
    // them in for each build.
    engine::reflect::Type<T>("EventPageItemEntity")
        .Base<quelmark::Entity>() QM_FIELD(T, mainImage) QM_FIELD(T, premiumOverlay) QM_FIELD(T, claimButton)
        QM_FIELD(T, gradient) QM_FIELD(T, gradientSpeed);
}
using QmEventPageModule = qme::EventPageModule;
QM_REFLECT(QmEventPageModule) {
    using T = QmEventPageModule;
    // The names checkmarkId and eventItemId are bound to the asset key fields, not to the
    // identities of the same name; Awake loads the identities from those keys.
    engine::reflect::Type<T>("EventPageModule")
        .Base<quelmark::frontend::PageModule>() QM_FIELD(T, eventName) QM_FIELD(T, date) QM_FIELD(T, eventItemContainer)
        QM_FIELD(T, eventItemLayoutGroup) QM_FIELD(T, expProgressBar) .Field("checkmarkId", &T::checkmarkIdAsset)
        .Field("eventItemId", &T::eventItemIdAsset) QM_FIELD(T, buyPremiumButton) QM_FIELD(T, expAnimationSpeed)
        QM_FIELD(T, bounceAnimationDuration) QM_FIELD(T, bounceCurve)
        .Method("PromptPurchasePremium", &T::PromptPurchasePremium)
        .Method("RunEXPBar", &T::RunEXPBar)
        .Method("StopEXPAnimation", &T::StopEXPAnimation)
        .Method("RefreshEventItems", &T::RefreshEventItems)
        .Method("ClearAllEventUI", &T::ClearAllEventUI);
}

namespace quelmark::menus {
void RegisterEventPageTypes() {
    // The claim windows are registered along with the page, which opens one of them to show
    // claimed rewards.
    RegisterClaimWindowTypes();
    QmReflect_QmEventCheckMarkEntity();
    QmReflect_QmEventPageItemEntity();
    QmReflect_QmEventPageModule();
}
}  // namespace quelmark::menus
