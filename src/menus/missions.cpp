/*
 * Fills two kinds of mission page with pooled cards, and each card with reward tiles. A page
 * groups the database's missions when it is initialized, then asks the pool for one card per
 * mission of the group being shown. Cards arrive later through SpawnMissionCard, which parents and
 * fills them; a card asks for its reward tiles once its fade-in has called back. Since arrivals
 * are asynchronous, each page raises a display counter before it requests cards, and RequestCards
 * compares that number on arrival. The end of the file describes the types to the reflection
 * system by name.
 */
#include "menus/missions.hpp"

#include <algorithm>
#include <charconv>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/localization_manager.hpp"

namespace quelmark::menus {

namespace {

// A widget reference that is not set is skipped, so a layout may leave out labels.
void SetText(const engine::Ref<engine::Text>& widget, const std::string& text) {
    if (engine::Text* t = widget.get()) t->text = text;
}
std::string FloatText(float v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    return std::string(buffer, end);
}
// Returns a reference, not a copy: either the database's own list or a shared empty one when there
// is no manager or no database. Callers can loop over it without a null test, and must copy
// whatever they keep.
const std::vector<PlayerMissionObject>& DatabaseMissions() {
    static const std::vector<PlayerMissionObject> none;
    if (!backend::ItemDatabaseManager::hasInstance()) return none;
    backend::ItemDatabase* db = backend::ItemDatabaseManager::instance()->GetDatabase();
    return db ? db->playerMissionsListCache : none;
}
void DestroyChildren(engine::Transform* parent) {
    if (!parent) return;
    // Walks from the last child to the first, so removing one does not shift those still to be
    // visited. The test comes before the decrement: three children give 2, 1, 0, and none gives no
    // pass, without the unsigned index wrapping inside the loop.
    for (size_t i = parent->childCount(); i-- > 0;) engine::Destroy(&parent->GetChild(i)->gameObject());
}
// Loads through the reference, so the caller's field is filled in place. An identity that is
// already set wins over the asset, and an empty asset leaves the field null, which the spawning
// code tests for.
IdentityPtr Resolve(IdentityPtr& identity, const engine::AssetReference& asset, const char* owner, const char* what) {
    if (!identity && !asset.empty()) identity = LoadAuthoredIdentity(asset, owner, what);
    return identity;
}

// One card per mission from the pool; a card arriving for a display the page has since
// replaced goes back to the pool.
template <class Page>
void RequestCards(Page* page, const std::vector<PlayerMissionObject>& missions, const IdentityPtr& identity) {
    // The callback can run after the page is gone, so it holds a reference it can test instead of
    // a bare pointer.
    engine::Ref<Page> self(page);
    // Read once, at request time, so callers must raise their counter first. If cards are ordered
    // under display 3 and the user moves on to display 4, the late ones compare 3 with 4 and are
    // turned away.
    const uint64_t display = page->displayNumber();
    // The lambda captures the mission by value: the list it came from may be rebuilt before the
    // card arrives.
    for (const PlayerMissionObject& mission : missions)
        PoolingManager::GetFromPoolAsync(
            [self, mission, display](Entity* spawned) {
                Page* p = self.get();
                if (!p) return;
                if (display != p->displayNumber()) {
                    if (spawned) PoolingManager::DestroyPooledObject(spawned);
                    return;
                }
                p->SpawnMissionCard(spawned, mission);
            },
            identity, true, false, std::nullopt, false, nullptr);
}

}  // namespace

// Copies the text and wraps whole digit runs, so "Win 10" becomes "Win <color=#FFA500>10</color>".
// A decimal point ends a run: in "2.5" the 2 and the 5 are tagged separately and the point stays
// plain.
std::string ColourNumbers(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        // Plain range tests, not a locale-aware digit check. Bytes of multi-byte UTF-8 characters
        // fall outside '0' to '9' and are copied through unchanged.
        if (text[i] >= '0' && text[i] <= '9') {
            size_t j = i;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            out += "<color=#FFA500>";
            out.append(text, i, j - i);
            out += "</color>";
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// ---------------------------------------------------------------- card

void MissionCardObject::Awake() {
    Entity::Awake();
    Resolve(rewardIdentityType, rewardIdentityAsset, "MissionCardObject", "reward tile");
}

// Fills the card from a mission, then starts the fade that leads to SpawnRewards. Cards come from
// a pool, so each displayed part has to be set again here, including switching the premium outline
// off for an ordinary mission.
void MissionCardObject::InitializeCard(const PlayerMissionObject& mission) {
    // Kept as a copy because SpawnRewards reads the rewards from it after the fade, when the
    // caller's mission may no longer exist.
    playerMissionCache = mission;
    std::string description = mission.missionDescription;
    // An ID of 0 means no localized text, so the mission's own description is used. Otherwise the
    // goal is passed as the one format argument, for example "10" for a maximum of 10.
    if (mission.descriptionLocalizationID != 0) {
        const std::string args[] = {FloatText(mission.missionProgressMax)};
        description = frontend::LocalizationManager::QuickFetchFormatted(mission.descriptionLocalizationID, args);
    }
    SetText(missionDescriptionText, ColourNumbers(description));
    // Progress 3 of 10 reads "3 / 10".
    SetText(missionSliderNumberText, FloatText(mission.missionProgress) + " / " + FloatText(mission.missionProgressMax));
    // The maximum goes in before the value, so the value is set against this mission's range and
    // not the one left from the card's previous use.
    if (engine::Slider* s = missionProgressSlider.get()) {
        s->SetMaxValue(mission.missionProgressMax);
        s->SetValue(mission.missionProgress);
    }
    if (engine::GameObject* outline = missionPremiumOutline.get()) outline->SetActive(mission.premiumMission);
    // Starts the list empty for the new mission; SpawnReward adds to it as tiles arrive.
    rewardTiles_.clear();
    engine::Ref<MissionCardObject> self(this);
    frontend::GUIControllerManager::FadeInStatic(&gameObject(), [self] {
        if (MissionCardObject* card = self.get()) card->SpawnRewards();
    });
}

void MissionCardObject::SpawnRewards() {
    // Without a tile identity there is nothing to ask the pool for, and the card simply shows no
    // rewards.
    if (!rewardIdentityType) return;
    engine::Ref<MissionCardObject> self(this);
    // Each request carries its own copy of the reward, so its tile can be filled whatever order
    // the tiles arrive in.
    for (const RewardObject& reward : playerMissionCache.rewards)
        PoolingManager::GetFromPoolAsync(
            [self, reward](Entity* spawned) {
                if (MissionCardObject* card = self.get()) card->SpawnReward(spawned, reward);
            },
            rewardIdentityType, true, false, std::nullopt, false, nullptr);
}

void MissionCardObject::SpawnReward(Entity* entity, const RewardObject& reward) {
    // The cast gives null both for a missing entity and for one of another type, so the error
    // below covers both cases.
    auto* tile = dynamic_cast<RewardDisplay*>(entity);
    if (!tile) {
        engine::Debug::LogError("MissionCardObject: SpawnReward: Entity is null.");
        return;
    }
    tile->InitializeReward(reward, false, false);
    if (engine::Transform* parent = missionRewardContent.get()) tile->transform().SetParent(parent, false);
    // Resets the local values after parenting, because they are relative to the parent the tile
    // now has.
    tile->ResetAllLocals();
    rewardTiles_.emplace_back(tile);
}

// ---------------------------------------------------------------- paged page

void BattlePassMissionsPageModule::Awake() {
    PageModule::Awake();
    Resolve(missionIdentityType, missionIdentityAsset, "BattlePassMissionsPageModule", "mission card");
    Resolve(dotIdentityType, dotIdentityAsset, "BattlePassMissionsPageModule", "pager dot");
}

// Works out how many cards fit side by side, starting from the number of missions and dropping one
// until they fit. With a width of 1300 and 5 missions, 2000 and 1600 are too wide and 1200 fits,
// giving 3. The result is 0 without missions or without a content area. The product is 64-bit so a
// large count cannot overflow it.
void BattlePassMissionsPageModule::SetUpContentWindow() {
    const int32_t width = missionContent ? static_cast<int32_t>(missionContent->rect().width) : 0;
    int32_t count = static_cast<int32_t>(DatabaseMissions().size());
    while (count > 0 && static_cast<int64_t>(count) * kCardWidth > width) --count;
    splitIndexBy = count;
}

// Builds the pages, hooks up the arrows, creates one dot per page and shows the first page. The
// order matters: the split size must be known before the list is cut, and the dots must exist
// before DisplayMissions, which sets the arrows from their number. Clear undoes the listeners and
// dots made here.
void BattlePassMissionsPageModule::Initialize() {
    PageModule::Initialize();
    SetUpContentWindow();
    playerMissionsListCache.clear();
    // The pages below are copies of slices of this list, so turning a page does not go back to the
    // database. The min cuts the last slice short: 7 missions at 3 per page give 0-2, 3-5 and 6.
    const std::vector<PlayerMissionObject>& missions = DatabaseMissions();
    // No card fits (no missions, or an area narrower than a card): an empty page, no dots.
    if (splitIndexBy > 0)
        for (size_t i = 0; i < missions.size(); i += static_cast<size_t>(splitIndexBy))
            playerMissionsListCache.emplace_back(missions.begin() + static_cast<std::ptrdiff_t>(i),
                                                 missions.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                        missions.size(), i + static_cast<size_t>(splitIndexBy))));
    // The arrows are bound to this object; Clear removes the listeners by binding the same methods
    // again, so the two places must stay in step.
    if (engine::Button* b = arrowButtonRight.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&BattlePassMissionsPageModule::NextMissions>(this));
    if (engine::Button* b = arrowButtonLeft.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&BattlePassMissionsPageModule::PreviousMissions>(this));
    for (size_t page = 0; page < playerMissionsListCache.size(); ++page) {
        auto* dot = dotIdentityType ? PoolingManager::GetFromPool<DotEntity>(dotIdentityType, true, false, false,
                                                                              dotContent.get())
                                    : nullptr;
        if (!dot) return;
        dot->ResetLocals();
        dot->UnSelectDot();
        dotsList.emplace_back(dot);
    }
    currentDotIndex = 0;
    if (!dotsList.empty() && dotsList[0]) dotsList[0]->SelectDot();
    DisplayMissions();
}

// Redraws the current page from nothing. The counter goes up first so that cards still on their
// way for the previous page no longer match.
void BattlePassMissionsPageModule::DisplayMissions() {
    ++display_;
    if (missionContent) DestroyChildren(&missionContent->transform());
    missionsCacheList.clear();
    // The index may point at no page, as when the list is empty and it is 0. Then no cards are
    // requested, but the arrows are still updated.
    if (currentDotIndex >= 0 && static_cast<size_t>(currentDotIndex) < playerMissionsListCache.size() &&
        missionIdentityType) {
        RequestCards(this, playerMissionsListCache[static_cast<size_t>(currentDotIndex)], missionIdentityType);
    }
    AdjustTheArrowButtons();
}

// Arrival point for cards from RequestCards. Anything that is not a mission card is ignored, and
// the card is parented and reset before it is filled and its fade begins.
void BattlePassMissionsPageModule::SpawnMissionCard(Entity* entity, const PlayerMissionObject& mission) {
    auto* card = dynamic_cast<MissionCardObject*>(entity);
    if (!card) return;
    if (missionContent) card->transform().SetParent(&missionContent->transform(), false);
    card->ResetLocals();
    card->InitializeCard(mission);
    missionsCacheList.emplace_back(card);
}

void BattlePassMissionsPageModule::AdjustTheArrowButtons() {
    // Kept signed so that zero dots gives -1 in the test below and hides both arrows; an unsigned
    // size would wrap to a huge number. With 3 dots, index 0 shows only the right arrow, 1 shows
    // both and 2 only the left.
    const int32_t dots = static_cast<int32_t>(dotsList.size());
    leftShown_ = currentDotIndex > 0;
    rightShown_ = currentDotIndex < dots - 1;
    if (engine::Button* b = arrowButtonLeft.get()) {
        if (leftShown_)
            frontend::GUIControllerManager::FadeInStatic(&b->gameObject());
        else
            frontend::GUIControllerManager::FadeOutStatic(&b->gameObject());
    }
    if (engine::Button* b = arrowButtonRight.get()) {
        if (rightShown_)
            frontend::GUIControllerManager::FadeInStatic(&b->gameObject());
        else
            frontend::GUIControllerManager::FadeOutStatic(&b->gameObject());
    }
}

// Moves the selected dot by the given amount and redraws. The early return for zero dots also
// protects the clamp, whose upper bound would otherwise be -1, below its lower bound of 0.
void BattlePassMissionsPageModule::Step(int32_t by) {
    const int32_t dots = static_cast<int32_t>(dotsList.size());
    if (dots == 0) {
        // Nothing to page through: no dot to select.
        AdjustTheArrowButtons();
        return;
    }
    if (currentDotIndex >= 0 && currentDotIndex < dots && dotsList[static_cast<size_t>(currentDotIndex)])
        dotsList[static_cast<size_t>(currentDotIndex)]->UnSelectDot();
    // Stops at the ends without wrapping round: on the last of 3 pages, 2 + 1 is held at 2. The
    // page is then drawn again all the same.
    currentDotIndex = std::clamp(currentDotIndex + by, 0, dots - 1);
    if (dotsList[static_cast<size_t>(currentDotIndex)]) dotsList[static_cast<size_t>(currentDotIndex)]->SelectDot();
    DisplayMissions();
}

void BattlePassMissionsPageModule::NextMissions() { Step(1); }
void BattlePassMissionsPageModule::PreviousMissions() { Step(-1); }

// Closes the page: drops the cards and dots and unhooks the arrows.
void BattlePassMissionsPageModule::Clear() {
    PageModule::Clear();
    // Makes cards that are still on order out of date, so they go back to the pool and do not land
    // on a closed page.
    ++display_;
    missionsCacheList.clear();
    dotsList.clear();
    if (missionContent) DestroyChildren(&missionContent->transform());
    DestroyChildren(dotContent.get());
    if (engine::Button* b = arrowButtonRight.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&BattlePassMissionsPageModule::NextMissions>(this));
    if (engine::Button* b = arrowButtonLeft.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&BattlePassMissionsPageModule::PreviousMissions>(this));
}

// ---------------------------------------------------------------- tabbed page

void SimpleMissionsPageModule::Awake() {
    PageModule::Awake();
    Resolve(missionIdentityType, missionIdentityAsset, "SimpleMissionsPageModule", "mission card");
}

// Sorts the missions into tabs by length, leaving out those with no length, and opens the Daily
// tab. The groups must be filled before DisplayMissions looks one up.
void SimpleMissionsPageModule::Initialize() {
    PageModule::Initialize();
    playerMissionCache.clear();
    for (const PlayerMissionObject& m : DatabaseMissions())
        if (m.missionLength != MissionLength::None) playerMissionCache[m.missionLength].push_back(m);
    DisplayMissions(MissionLength::Daily);
    currentMissionLength = MissionLength::Daily;
}

// Turns a tab's name into its length. The comparison is exact, so "daily" is logged as an error
// and the current tab stays. "None" is accepted and leads to an empty tab, since Initialize stores
// no missions under it.
void SimpleMissionsPageModule::NewTab(const std::string& tabName) {
    static const std::pair<const char*, MissionLength> kNames[] = {{"None", MissionLength::None},
                                                                   {"Daily", MissionLength::Daily},
                                                                   {"Weekly", MissionLength::Weekly},
                                                                   {"Monthly", MissionLength::Monthly}};
    for (const auto& [name, length] : kNames)
        if (tabName == name) {
            DisplayMissions(length);
            return;
        }
    engine::Debug::LogError("(SimpleMissionsPageModule) No mission length is named '" + tabName + "'");
}

// Switches tabs by returning the shown cards to the pool and ordering those of the new tab.
// Choosing the tab already shown does nothing, so its cards are not rebuilt.
void SimpleMissionsPageModule::DisplayMissions(MissionLength tab) {
    if (tab == currentMissionLength) return;
    currentMissionLength = tab;
    ++display_;
    for (auto& card : missionsCacheList)
        if (card) PoolingManager::DestroyPooledObject(card.get());
    missionsCacheList.clear();
    auto it = playerMissionCache.find(tab);
    // A length without missions has no entry in the map. The old cards are already gone by now, so
    // the tab is left empty.
    if (it == playerMissionCache.end() || !missionIdentityType) return;
    RequestCards(this, it->second, missionIdentityType);
}

void SimpleMissionsPageModule::SpawnMissionCard(Entity* entity, const PlayerMissionObject& mission) {
    auto* card = dynamic_cast<MissionCardObject*>(entity);
    if (!card) return;
    if (engine::Transform* parent = missionContent.get()) card->transform().SetParent(parent, false);
    card->InitializeCard(mission);
    missionsCacheList.emplace_back(card);
}

}  // namespace quelmark::menus

// ---------------------------------------------------------------- registration

using QmMissionCardObject = quelmark::menus::MissionCardObject;
// The alias gives the macro a name without "::", because that name becomes part of the function
// RegisterMissionTypes calls. The key "rewardIdentityType" is bound to the asset reference, not to
// the member of that name, which Awake fills from it.
QM_REFLECT(QmMissionCardObject) {
    using T = quelmark::menus::MissionCardObject;
    engine::reflect::Type<T>("MissionCardObject")
        .Base<quelmark::Entity>()
        .Field("missionDescriptionText", &T::missionDescriptionText)
        .Field("missionSliderNumberText", &T::missionSliderNumberText)
        .Field("missionProgressSlider", &T::missionProgressSlider)
        .Field("missionRewardContent", &T::missionRewardContent)
        .Field("missionPremiumOutline", &T::missionPremiumOutline)
        .Field("rewardIdentityType", &T::rewardIdentityAsset);
}
using QmBattlePassMissionsPageModule = quelmark::menus::BattlePassMissionsPageModule;
// Both identity keys bind to asset references that Awake resolves. The arrow handlers are also
// exposed by name, apart from the listeners Initialize adds.
QM_REFLECT(QmBattlePassMissionsPageModule) {
    using T = quelmark::menus::BattlePassMissionsPageModule;
    engine::reflect::Type<T>("BattlePassMissionsPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("missionIdentityType", &T::missionIdentityAsset)
        .Field("dotIdentityType", &T::dotIdentityAsset)
        .Field("arrowButtonRight", &T::arrowButtonRight)
        .Field("arrowButtonLeft", &T::arrowButtonLeft)
        .Field("missionContent", &T::missionContent)
        .Field("dotContent", &T::dotContent)
        .Method("NextMissions", &T::NextMissions)
        .Method("PreviousMissions", &T::PreviousMissions);
}
using QmSimpleMissionsPageModule = quelmark::menus::SimpleMissionsPageModule;
// The tab handlers are registered as three methods without arguments, each passing its own fixed
// name to NewTab.
QM_REFLECT(QmSimpleMissionsPageModule) {
    using T = quelmark::menus::SimpleMissionsPageModule;
    engine::reflect::Type<T>("SimpleMissionsPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("missionIdentityType", &T::missionIdentityAsset)
        .Field("missionContent", &T::missionContent)
        .Method("NewTabDaily", &T::NewTabDaily)
        .Method("NewTabWeekly", &T::NewTabWeekly)
        .Method("NewTabMonthly", &T::NewTabMonthly);
}
using QmRewardUI = quelmark::menus::RewardUI;
// The key "RewardObject" starts with a capital while the member does not, so renaming either one
// must not change the string.
QM_REFLECT(QmRewardUI) {
    using T = quelmark::menus::RewardUI;
    engine::reflect::Type<T>("RewardUI")
        .Field("rewardOption", &T::rewardOption)
        .Field("rewardDisplayImage", &T::rewardDisplayImage)
        .Field("rewardCollected", &T::rewardCollected)
        .Field("collectRewardObject", &T::collectRewardObject)
        .Field("RewardObject", &T::rewardObject);
}
using QmBattlePassSubStages = quelmark::menus::BattlePassSubStages;
QM_REFLECT(QmBattlePassSubStages) {
    using T = quelmark::menus::BattlePassSubStages;
    engine::reflect::Type<T>("BattlePassSubStages")
        .Field("stageSlider", &T::stageSlider)
        .Field("activeIndicator", &T::activeIndicator)
        .Field("activateButton", &T::activateButton)
        .Field("threshHoldRewardObject", &T::threshHoldRewardObject)
        .Field("rewardsList", &T::rewardsList);
}
using QmBattlePassPageModule = quelmark::menus::BattlePassPageModule;
QM_REFLECT(QmBattlePassPageModule) {
    using T = quelmark::menus::BattlePassPageModule;
    engine::reflect::Type<T>("BattlePassPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("mainStageSlider", &T::mainStageSlider)
        .Field("subStageSliders", &T::subStageSliders);
}

namespace quelmark::menus {
// Registration happens only when this is called. A type added to this file needs its own
// QM_REFLECT block and a call here.
void RegisterMissionTypes() {
    RegisterRewardTypes();
    RegisterWelcomePageTypes();
    QmReflect_QmMissionCardObject();
    QmReflect_QmBattlePassMissionsPageModule();
    QmReflect_QmSimpleMissionsPageModule();
    QmReflect_QmRewardUI();
    QmReflect_QmBattlePassSubStages();
    QmReflect_QmBattlePassPageModule();
}
}  // namespace quelmark::menus
