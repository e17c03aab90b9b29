/*
 * Adds the reward flows' setup to a menu-page suite passed as the template argument, so suites
 * with different scenes share one set of helpers. SetUp lets the base build its world, then
 * registers types, files the window templates, fills the client catalogue and scripts default
 * backend replies. A test overwrites single replies before it acts, then gets its page, window or
 * entry from a helper that builds it and, where needed, runs frames until the replies have
 * arrived. The base's members are named in using declarations because a template does not look up
 * plain names in a base that depends on its parameter.
 */
#pragma once
// What the loot-box, claim-window, event and mail tests stand on: the menu-page fixture, the
// windows of those flows over their authored templates, a small catalogue (two guns, a skin,
// a rifle for the skin and the case), recorded audio, and the event page and mailbox page built
// in code over their authored item, check-mark, envelope and reward-tile templates.

#include <string>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/frame_delay_manager.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/claim_windows.hpp"
#include "menus/event_page.hpp"
#include "menus/info_windows.hpp"
#include "menus/loot_box.hpp"
#include "menus/mail.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "menus/reward_replies.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"
#include "presentation/presentation_types.hpp"
#include "support/word_lookup.hpp"

namespace menus_test {

// Over any menu-page suite (MenuPagesTest, or one whose scene brings its own page container
// and that builds the menu's container later).
template <class Base>
class RewardPagesOn : public Base {
protected:
    using Base::api;
    using Base::audio;
    using Base::container;
    using Base::db;
    using Base::Frames;
    using Base::manager;
    using Base::pageCanvas;
    using Base::RunUntil;

    void SetUp() override {
        // The base comes first: manager, api and db are used below.
        Base::SetUp();
        using namespace quelmark;
        // The types are registered ahead of the loads further down, which expect concrete types
        // such as WeaponObject and CosmeticObject back.
        player::RegisterPlayerTypes();
        gadgets::RegisterHeldGadgetTypes();
        backend::RegisterItemModel();
        presentation::RegisterPresentationTypes();
        menus::RegisterLootBoxTypes();
        menus::RegisterClaimWindowTypes();
        menus::RegisterEventPageTypes();
        menus::RegisterMailTypes();
        // A base suite that already records audio keeps its recorder; only a missing one is set up
        // here.
        if (!audio) audio = &platform::UseRecordingAudio();
        frontend::GUIControllerManager::instance();
        FrameDelayManager::instance();
        // The cache is static and outlives a test, so it is cleared here and again in TearDown.
        // Otherwise a page could show the previous test's events.
        backend::LimitedEventCache::Clear();
        // Fixes the language, so expected texts do not depend on the machine. ResetWords undoes it
        // in TearDown.
        testing_support::SetLanguage([] { return engine::SystemLanguage::English; });
        for (const char* name : {"LootBoxWindow", "DailyRewardWindowEntity", "ClaimBlackMarketRewardEntity",
                                 "ProgressClaimItemWindow", "Simple3DWindowEntity", "EnvelopeWindowEntity", "MailingWindow"})
            FileAuthoredWindow(manager, name);
        // Weapons go into their own list and the global one, as the skin does below. The case goes
        // into the inventory list only.
        for (const char* id : {"AR00", "PS00", "TestRifle"}) {
            auto weapon = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset(std::string("items/") + id));
            // A failed ASSERT leaves SetUp at once, before the replies are scripted, and gtest
            // then skips the test's body.
            ASSERT_NE(weapon, nullptr) << id;
            db->weaponClientDatabase.push_back(weapon);
            db->globalClientDatabase.push_back(weapon);
        }
        auto skin = std::dynamic_pointer_cast<backend::CosmeticObject>(backend::LoadItemAsset("items/SK001"));
        ASSERT_NE(skin, nullptr);
        db->cosmeticClientDatabase.push_back(skin);
        db->globalClientDatabase.push_back(skin);
        caseItem = std::dynamic_pointer_cast<backend::InventoryItemObject>(backend::LoadItemAsset("items/CA001"));
        ASSERT_NE(caseItem, nullptr);
        db->inventoryClientDatabase.push_back(caseItem);
        // Defaults that let each flow run. A test replaces one by assigning to the same key before
        // the request goes out.
        api->replies["GetPlayerInventory"] = Ok(R"({"inventory":[]})");
        api->replies["GetEventsForPlayer"] = Ok(EventListJson());
        api->replies["FetchMails"] = Ok(MailsJson());
        api->replies["ReadMail"] = Ok("{}");
        api->replies["ClaimMail"] = Ok("{}");
        api->replies["PurchaseEventPremium"] = Ok("{}");
    }
    void TearDown() override {
        // This layer's state is undone before the base takes its own world down, the reverse of
        // SetUp.
        quelmark::backend::LimitedEventCache::Clear();
        testing_support::ResetWords();
        Base::TearDown();
    }

    // The case as the inventory holds it.
    static quelmark::backend::InventoryItemData Case(quelmark::backend::Scarcity scarcity = quelmark::backend::Scarcity::Rare) {
        quelmark::backend::InventoryItemData item;
        item.itemId = "CA001";
        item.itemName = "Field Case";
        item.amount = 2;
        item.scarcity = scarcity;
        return item;
    }
    // A case entry of the inventory page from the case's template, filled with the case.
    quelmark::menus::CaseInventoryEntity* CaseEntry() {
        // The entry comes from the pool under the case's own identity, so it has the case's
        // template. If the pool gives none, null is returned and nothing is initialised; callers
        // check for it.
        auto* entry = quelmark::PoolingManager::GetFromPool<quelmark::menus::CaseInventoryEntity>(caseItem->SelfIdentity(),
                                                                                                 &pageCanvas->transform());
        if (entry) entry->Initialize(Case(), caseItem);
        return entry;
    }
    static void Tap(quelmark::menus::LootBoxWindow* w) {
        // Calls the click handler directly with a default event, so no pointer position or hit
        // test is involved.
        engine::PointerEventData e;
        w->OnPointerClick(e);
    }

    // The event page with its widgets made in code, not yet initialised.
    quelmark::menus::EventPageModule* EventPage() {
        using namespace quelmark::menus;
        engine::GameObject* go = Widget("EventPage", &container->spawnPageTransform->transform());
        // The page stays inactive while its references are filled in and is activated only when
        // they are all set, so it does not come to life half wired.
        go->SetActive(false);
        auto* page = go->AddComponent<EventPageModule>();
        engine::Transform* t = &go->transform();
        page->eventName = Add<engine::Text>("Name", t);
        page->date = Add<engine::Text>("Date", t);
        auto row = Add<engine::RectTransform>("Tiers", t);
        row->sizeDelta = {800, 170};
        auto* group = row->gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        group->spacing = 20;
        // The layout neither sizes nor stretches its children, so the tier items keep their
        // template's size and are only set side by side, 20 apart.
        group->childControlWidth = group->childControlHeight = false;
        group->childForceExpandWidth = group->childForceExpandHeight = false;
        page->eventItemContainer = row;
        page->eventItemLayoutGroup = engine::Ref<engine::HorizontalLayoutGroup>(group);
        auto barParent = Add<engine::RectTransform>("BarArea", t);
        barParent->sizeDelta = {800, 20};
        page->expProgressBar = Add<engine::Slider>("Bar", &barParent->transform());
        page->buyPremiumButton = Add<engine::Button>("BuyPremium", t);
        page->eventItemId = quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/EventPageItem"}, "RewardPagesTest", "item");
        page->checkmarkId = quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/EventCheckMark"}, "RewardPagesTest", "mark");
        go->SetActive(true);
        return page;
    }
    // The event page initialised, its tiers placed and its bar animated.
    quelmark::menus::EventPageModule* BuiltEventPage() {
        quelmark::menus::EventPageModule* page = EventPage();
        page->Initialize();
        // limitedEventPlayer is tested first because the last comparison dereferences it. The
        // check for an empty list keeps 0 marks for 0 tiers from counting as built.
        RunUntil([page] {
            return page->limitedEventPlayer && !page->eventCheckMarkEntities.empty() &&
                   page->eventCheckMarkEntities.size() == page->limitedEventPlayer->tiers.size();
        }, 600);
        Frames(120);
        return page;
    }
    void TapTier(quelmark::menus::EventPageModule* page, int tier) {
        // The index is not checked, so the page must be built and tier must be below the number of
        // items; 0 is the first.
        quelmark::menus::EventPageItemEntity* item = page->eventItemEntities[size_t(tier)].get();
        // In a helper, ASSERT leaves only the helper. The calling test records the failure and
        // goes on.
        ASSERT_NE(item, nullptr);
        item->claimButton->onClick.Invoke();
        Frames(1);
    }

    // The mailbox page initialised, with its three envelopes.
    quelmark::menus::MailboxPageEntity* Mailbox() {
        using namespace quelmark::menus;
        engine::GameObject* go = Widget("Mailbox", &container->spawnPageTransform->transform());
        // Inactive until wired, like the event page. Unlike EventPage, this helper also
        // initialises the page.
        go->SetActive(false);
        auto* page = go->AddComponent<MailboxPageEntity>();
        page->mailContent = engine::Ref<engine::Transform>(&Widget("Mails", &go->transform())->transform());
        page->NoMailText = engine::Ref<engine::GameObject>(Widget("NoMail", &go->transform()));
        page->mailEnvelopeIdentity = quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/MailEnvelope"}, "RewardPagesTest", "envelope");
        page->rewardIdentity = quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/RewardDisplay"}, "RewardPagesTest", "tile");
        go->SetActive(true);
        page->Initialize();
        // Waits for the first mail only, so a reply without mails would use up the whole limit and
        // still return the page.
        RunUntil([page] { return !page->cachedPlayerMails.empty(); }, 300);
        Frames(2);
        return page;
    }
    quelmark::menus::EnvelopeWindowEntity* Envelope() const {
        // Null both when no window is active and when the active one is of another type.
        return dynamic_cast<quelmark::menus::EnvelopeWindowEntity*>(manager->activeWindow());
    }

    // The same object that SetUp puts into the catalogue, so a change made here shows there too.
    std::shared_ptr<quelmark::backend::InventoryItemObject> caseItem;
};

class RewardPagesTest : public RewardPagesOn<MenuPagesTest> {};

}  // namespace menus_test
