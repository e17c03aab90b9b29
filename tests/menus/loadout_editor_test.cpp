// The loadout editor against a backend that answers from a table, with the test rifle and
// pistol and their attachments: the weapon list and its stats with every equipped attachment,
// the attachment state's stats from the previewed attachment alone, the earlier slot restored
// on the preview, equipping (also when refused) followed by the rebuilt attachment state and the
// equip sound, the perspective toggle, the animation button's lock, and a missing operator.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/ui_layout.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Add;
using menus_test::Ok;
using menus_test::Refused;

// Default and current value start equal, so a stat shows no difference until an attachment adds
// one. The maximum is 100 for every stat made here.
Stat MakeStat(StatType type, float base, const char* name) {
    Stat s;
    s.statType = type;
    s.statname = name;
    s.statDefaultValue = base;
    s.statValue = base;
    s.statMaxValue = 100;
    return s;
}

// Opens the editor on a small stock of two weapons and four attachments whose numbers are chosen
// so that each sum tells which attachments were counted. Tests act through Open, Tap and the
// page's buttons, let spawning finish with Settle, and read the result back as short strings from
// List, Stats and OnPoint. The backend is a table of replies, so a test changes what the player
// owns by changing a reply.
class LoadoutEditorTest : public menus_test::MenuPagesTest {
protected:
    void SetUp() override {
        MenuPagesTest::SetUp();
        player::RegisterPlayerTypes();
        gadgets::RegisterHeldGadgetTypes();
        backend::RegisterItemModel();
        RegisterItemDisplayTypes();
        RegisterStatDisplayTypes();
        RegisterLoadoutEditorTypes();
        audio = &platform::UseRecordingAudio();
        // The result is dropped: the call is there to have the manager in place before the page
        // reads its saved toggle.
        SaveLoadManager::instance();

        rifle = Item<backend::WeaponObject>("items/TestRifle");
        pistol = Item<backend::WeaponObject>("items/TestPistol");
        scope = Item<backend::Scope>("items/TestScope");
        grip = Item<backend::Grip>("items/TestGrip");
        silencer = Item<backend::Muzzle>("items/TestSilencer");
        // A second scope of the same model.
        scope2 = std::make_shared<backend::Scope>(*scope);
        // The copy was taken before any stats were assigned below, so the two scopes differ in id,
        // name and bonus while sharing a model.
        scope2->AttachmentId = "TestScope2";
        scope2->AttachementName = "Second scope";
        for (auto* w : {rifle.get(), pistol.get()}) {
            // The order here is the order of the stat rows the tests expect. The fall-off stat is
            // shown as a curve and so is left out of Stats.
            w->statData = {MakeStat(StatType::DamageFallOff, 0, "Range"), MakeStat(StatType::Damage, 30, "Damage"),
                           MakeStat(StatType::MagazineSize, 20, "Magazine")};
            for (AttachmentType t : {AttachmentType::Scope, AttachmentType::Grip, AttachmentType::Muzzle})
                w->attachmentPositionOffsets[t] = {};
        }
        // Only the pistol's type is set; the rifle keeps the one from its asset and is listed
        // under PRIMARY.
        pistol->itemType = ItemType::Secondary;
        // With bases of 30 and 20, the first scope gives Damage 35, the second 37, and the grip
        // gives Magazine 30. The different bonuses let a test tell which attachment was counted.
        scope->m_stats = {MakeStat(StatType::Damage, 5, "Damage")};
        scope2->m_stats = {MakeStat(StatType::Damage, 7, "Damage")};
        grip->m_stats = {MakeStat(StatType::MagazineSize, 10, "Magazine")};
        db->weaponClientDatabase = {rifle, pistol};
        db->attachmentClientDatabase = {scope, scope2, grip, silencer};
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId("OP10");
        op->SetItemName("Vantage");
        op->name = "OP10";
        db->operatorClientDatabase = {op};

        api->replies["GetPlayerInventory"] = Ok(R"({"operators":[
            {"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1}],"inventory":[],"tickets":[]})");
        // Has to come before LoadPlayerData, which reads the reply that this writes.
        SetEquipped({"TestScope"});
        api->replies["GetPlayerAttachmentsInfo"] = Ok(R"([
            {"attachmentID":"TestScope","typeOfAttachment":0},{"attachmentID":"TestScope2","typeOfAttachment":0},
            {"attachmentID":"TestGrip","typeOfAttachment":1},{"attachmentID":"TestSilencer","typeOfAttachment":2}])");
        LoadPlayerData();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its operator.
        ASSERT_TRUE(db->GetOperatorFromID("OP10"));
        BuildPage();
    }
    // Null comes back for a missing asset and for one of another type. EXPECT is used because the
    // ASSERT macros cannot appear in a function that returns a value.
    template <class T>
    static std::shared_ptr<T> Item(const char* address) {
        auto item = std::dynamic_pointer_cast<T>(backend::LoadItemAsset(address));
        EXPECT_NE(item, nullptr) << address;
        return item;
    }
    // The rifle's equipped attachments for OP10.
    void SetEquipped(const std::vector<std::string>& ids) {
        // The first id opens with a quote and later ones with a comma and a quote, so TestScope
        // and TestGrip become "TestScope","TestGrip", and no ids leave an empty JSON array.
        std::string list;
        for (const auto& id : ids) list += (list.empty() ? "\"" : ",\"") + id + "\"";
        // Replaces the whole weapon reply. The page sees the change only when the backend is asked
        // again. The pistol has nothing assigned whatever ids are passed.
        api->replies["GetPlayerWeaponInfo"] = Ok(R"([
            {"weaponID":"TestRifle","typeOfWeapon":0,"assignableOperators":["OP10"],
             "assignableAttachments":["TestScope","TestScope2","TestGrip","TestSilencer"],"assignedAttachments":{"OP10":[)" +
                                                 list + R"(]}},
            {"weaponID":"TestPistol","typeOfWeapon":1,"assignableOperators":["OP10"],"assignableAttachments":["TestGrip"],
             "assignedAttachments":{}}])");
    }
    // Separate from SetUp so that a test can destroy the page and build a second one against the
    // same saved data.
    void BuildPage() { page = menus_test::BuildLoadoutEditor(&container->spawnPageTransform->transform()); }
    // Registers the operator id before Initialize, which reads it. An id missing from the database
    // is allowed, and the last test uses one.
    void Open(const std::string& operatorId = "OP10") {
        OperatorEditorData data;
        data.operatorID = operatorId;
        frontend::PageContainer::RegisterCachedData(LoadoutEditorHandler::kEditorDataKey, data);
        page->Initialize();
        Settle();
    }
    // Waits for spawning to end, then gives three more frames for what follows from it. If nothing
    // has started spawning yet the wait ends at once, so work that begins later needs frames of
    // its own first.
    void Settle() {
        RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
        Frames(3);
    }
    // "HEADING: entry entry*" per category (* marks the selected one, + the equipped ones).
    std::vector<std::string> List() const {
        std::vector<std::string> out;
        engine::Transform& items = page->itemListParent->transform();
        for (engine::Transform* c : items.children()) {
            auto* heading = c->gameObject().GetComponent<ItemDisplayCategory>();
            // Inactive headings are passed over, as are children that are not headings, so the
            // result holds only what is on show.
            if (!heading || !c->gameObject().activeSelf()) continue;
            std::string line = heading->categoryName->text + ":";
            for (engine::Transform* e : heading->contentTransform->transform().children()) {
                auto* d = e->gameObject().GetComponent<ItemDisplay>();
                if (!d || !e->gameObject().activeSelf()) continue;
                // An entry holds either an item or an attachment; "?" marks one that holds
                // neither, which then shows up in the comparison instead of crashing.
                std::string id = d->GetItemObject() ? d->GetItemObject()->itemId()
                               : d->GetAttachmentObject() ? d->GetAttachmentObject()->itemId() : "?";
                // The equipped mark comes first, so an entry that is both reads "TestScope+*".
                line += " " + id + (d->equiped->activeSelf() ? "+" : "") + (d->selected->activeSelf() ? "*" : "");
            }
            out.push_back(line);
        }
        return out;
    }
    // Looks through the weapon list first and then the attachments, and gives null if the id is in
    // neither. The page owns the entry, so the pointer must not be kept across a rebuild of the
    // list.
    ItemDisplay* Entry(const std::string& id) const {
        for (auto* list : {&page->spawnedItemCategoryList})
            for (auto& [k, c] : *list)
                for (auto& e : c.spawnedItems)
                    if (e->GetItemObject() && e->GetItemObject()->itemId() == id) return e.get();
        for (auto& [k, c] : page->spawnedAttachmentCategoryList)
            for (auto& e : c.spawnedItems)
                if (e->GetAttachmentObject() && e->GetAttachmentObject()->itemId() == id) return e.get();
        return nullptr;
    }
    // A missing entry fails the test but only leaves this helper, so the caller's later checks
    // still run and may fail as well.
    void Tap(const std::string& id) {
        ItemDisplay* e = Entry(id);
        ASSERT_NE(e, nullptr) << id;
        e->itemButton->Press();
        Settle();
    }
    // The stat rows' values ("name value") in order.
    std::vector<std::string> Stats() const {
        std::vector<std::string> out;
        for (const auto& [stat, d] : page->spawnedStatDisplayList)
            if (stat.statType != StatType::DamageFallOff) out.push_back(stat.statname + " " + d->statValueText->text);
        return out;
    }
    // Found by the identity of the current weapon, so a weapon must be selected. The result is
    // null when no such preview is spawned.
    HeldItem* Preview() const { return frontend::PageContainer::GetUISpawnedObject<HeldItem>(page->currentWeaponObject->SelfIdentity()); }
    // Tells four cases apart: "(no preview)" without a weapon, an empty string for a slot that is
    // bare or whose attachment is inactive, "?" for an attachment without an identity, and
    // otherwise the identity's name. As that name belongs to the model, the two scopes read alike.
    std::string OnPoint(AttachmentType t) const {
        HeldItem* p = Preview();
        if (!p) return "(no preview)";
        auto it = p->weaponAttachments.find(t);
        if (it == p->weaponAttachments.end() || !it->second.attachment) return "";
        auto* e = it->second.attachment.get();
        auto item = std::dynamic_pointer_cast<ItemObjectBase>(e->identityType);
        return e->gameObject().activeSelf() ? (e->identityType ? e->identityType->name : "?") : "";
    }
    // Counts from the moment SetUp installed the recorder, so expected numbers are totals for the
    // whole test, not for the last step.
    size_t Sounds(const std::string& path) const {
        size_t n = 0;
        for (const auto& s : audio->oneShots())
            if (s.eventPath == path) ++n;
        return n;
    }

    LoadoutEditorHandler* page = nullptr;
    std::shared_ptr<backend::WeaponObject> rifle, pistol;
    std::shared_ptr<backend::Scope> scope, scope2;
    std::shared_ptr<backend::Grip> grip;
    std::shared_ptr<backend::Muzzle> silencer;
};

TEST_F(LoadoutEditorTest, TheWeaponStateListsTheCategoriesAndShowsTheFirstPrimaryWithEveryEquippedAttachment) {
    Open();
    EXPECT_EQ(page->operatorName->text, "Vantage");
    EXPECT_EQ(List(), (std::vector<std::string>{"PRIMARY: TestRifle*", "SECONDARY: TestPistol", "GADGET:", "GEAR:", "MELEE:"}));
    EXPECT_EQ(page->itemName->text, "TEST RIFLE");
    EXPECT_EQ(page->itemType->text, "PRIMARY");
    EXPECT_EQ(page->itemDescription->text, "NO DATA");
    // Only the scope is equipped: 30 + 5 gives 35 with its difference in green, while the magazine
    // stays at 20 and shows no difference.
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 35 <color=#00FF00>+5</color>", "Magazine 20"}));
    ASSERT_EQ(page->bonusStatsListParent->transform().childCount(), 1u) << "the fall-off stat is always a graph";
    EXPECT_NE(page->bonusStatsListParent->transform().GetChild(0)->gameObject().GetComponent<FallOffCurveStatDisplay>(), nullptr);
    EXPECT_EQ(page->statsListParent->transform().childCount(), 2u);
    EXPECT_EQ(OnPoint(AttachmentType::Scope), "TestScope") << "the equipped scope is on the preview";
    EXPECT_FALSE(page->equipAnimButton->interactable()) << "animations only for the ACR";
    EXPECT_TRUE(page->skinButtonLock->activeSelf());
    EXPECT_TRUE(page->weaponEditButton->gameObject().activeSelf());
    EXPECT_FALSE(page->backUpButton->gameObject().activeSelf());
    EXPECT_FALSE(page->equipAttachmentButton->gameObject().activeSelf());
}

TEST_F(LoadoutEditorTest, TheAttachmentStateShowsThePreviewedAttachmentsDifferenceAloneAndReentryShowsTheCurrentWeapon) {
    Open();
    page->weaponEditButton->Press();
    Settle();
    EXPECT_EQ(List(), (std::vector<std::string>{"SCOPE: TestScope+* TestScope2", "GRIP: TestGrip", "MUZZLE: TestSilencer"}))
        << "no skins category without skins; the equipped scope shown first";
    // The same figures as in the weapon state, because the attachment previewed on entry is the
    // equipped scope.
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 35 <color=#00FF00>+5</color>", "Magazine 20"}));
    Tap("TestGrip");
    EXPECT_EQ(page->itemName->text, "TEST GRIP");
    EXPECT_EQ(page->itemType->text, "GRIP");
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 30", "Magazine 30 <color=#00FF00>+10</color>"}))
        << "the grip's difference alone, not the equipped scope's";
    EXPECT_EQ(OnPoint(AttachmentType::Grip), "TestGrip");
    // A running total, which takes in opening the editor and entering this state as well as the
    // tap on the grip.
    EXPECT_EQ(Sounds(LoadoutEditorHandler::kSetAttachmentSound), 2u);

    page->backUpButton->Press();
    Settle();
    EXPECT_EQ(page->itemName->text, "TEST RIFLE");
    Tap("TestPistol");
    page->weaponEditButton->Press();
    Settle();
    // The pistol's only assignable attachment is the grip, and none is equipped, so the first
    // entry is selected without an equipped mark.
    EXPECT_EQ(List(), (std::vector<std::string>{"GRIP: TestGrip*"}));
    page->backUpButton->Press();
    Settle();
    EXPECT_EQ(page->itemName->text, "TEST PISTOL") << "the weapon state shows the current weapon again, not the first primary";
    // Index 1 is the second heading, SECONDARY, in the fixed order the first test checks.
    EXPECT_EQ(List()[1], "SECONDARY: TestPistol*");
}

TEST_F(LoadoutEditorTest, TappingAnotherSlotAfterPreviewingAnUnequippedAttachmentRestoresTheEarlierSlotsEquippedOne) {
    Open();
    page->SwitchToAttachmentState();
    Settle();
    Tap("TestScope2");
    EXPECT_EQ(OnPoint(AttachmentType::Scope), "TestScope");  // the same model under the second scope's record
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 37 <color=#00FF00>+7</color>", "Magazine 20"}));
    // The preview cannot show which scope was tapped, since both carry the same model name, so the
    // id is read from the page.
    EXPECT_EQ(page->currentAttachmentObject->itemId(), "TestScope2");
    testing_support::LogCapture log;
    Tap("TestSilencer");
    EXPECT_EQ(OnPoint(AttachmentType::Muzzle), "TestSilencer");
    EXPECT_EQ(OnPoint(AttachmentType::Scope), "TestScope") << "the equipped scope went back on";
    // The silencer brings no difference of its own, and the scope that went back on is not
    // counted, so both stats return to their bases of 30 and 20.
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 30", "Magazine 20"}));
}

TEST_F(LoadoutEditorTest, EquippingSavesThroughTheBackendThenTheRefreshShowsItEquippedOnThePreviewAndInTheStats) {
    Open();
    page->SwitchToAttachmentState();
    Settle();
    Tap("TestGrip");
    api->replies["SaveAttachment"] = Ok("{}");
    // Plays the backend's memory: when the save arrives, the weapon reply changes to include the
    // grip. Without this the refresh after the save would still show it as not equipped.
    api->handlers["SaveAttachment"] = [this](const menus_test::TableBackend::Call&) { SetEquipped({"TestScope", "TestGrip"}); };
    page->equipAttachmentButton->Press();
    // The save and the refresh take frames before new entries begin to spawn, and Settle alone
    // could return before that.
    Frames(30);
    Settle();
    ASSERT_EQ(api->CallsOf("SaveAttachment").size(), 1u);
    EXPECT_EQ(api->CallsOf("SaveAttachment")[0].parameter,
              R"({"operatorID":"OP10","weaponID":"TestRifle","attachmentID":"TestGrip"})");
    EXPECT_EQ(popups->calls().front(), "ShowWaitingWindow equipping attachment");
    // The selection has moved from the scope to the grip, while the scope keeps its equipped mark:
    // the two marks are independent.
    EXPECT_EQ(List(), (std::vector<std::string>{"SCOPE: TestScope+ TestScope2", "GRIP: TestGrip+*", "MUZZLE: TestSilencer"}));
    EXPECT_EQ(Sounds(LoadoutEditorHandler::kEquipSound), 1u);
    EXPECT_EQ(OnPoint(AttachmentType::Grip), "TestGrip");

    page->SwitchToWeaponState();
    Settle();
    // Here every equipped attachment is summed, 30 + 5 and 20 + 10, whereas the attachment state
    // counts only the one previewed.
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 35 <color=#00FF00>+5</color>", "Magazine 30 <color=#00FF00>+10</color>"}))
        << "both equipped attachments count in the weapon state";
}

TEST_F(LoadoutEditorTest, ARefusedEquipStillRebuildsTheAttachmentStateAndPlaysTheEquipSound) {
    Open();
    page->SwitchToAttachmentState();
    Settle();
    Tap("TestGrip");
    // No handler goes with this reply, so the weapon data stays as it was, with the scope alone
    // equipped.
    api->replies["SaveAttachment"] = Refused("Not yours");
    testing_support::LogCapture log;
    page->equipAttachmentButton->Press();
    Frames(60 * 4);
    Settle();
    EXPECT_EQ(ErrorWindows(), (std::vector<std::string>{"(SaveAttachment) Not yours"}));
    EXPECT_TRUE(log.ContainsSubstring("(NETWORK ERROR) (SaveAttachment) Not yours"));
    // The sound follows the attempt, not its success, so a refusal plays it once too.
    EXPECT_EQ(Sounds(LoadoutEditorHandler::kEquipSound), 1u);
    EXPECT_EQ(List(), (std::vector<std::string>{"SCOPE: TestScope+ TestScope2", "GRIP: TestGrip*", "MUZZLE: TestSilencer"}))
        << "rebuilt from what the backend returned: the grip is shown again, not equipped";
}

TEST_F(LoadoutEditorTest, ThePerspectiveToggleStartsOnAndKeepsWhatWasSaved) {
    Open();
    EXPECT_TRUE(page->inspectToggle->isOn()) << "on when nothing is saved";
    EXPECT_FALSE(page->inspectToggle->gameObject().activeSelf());
    // Changing the toggle is enough to save it; the next lines read the stored value without any
    // other call to the page.
    page->inspectToggle->SetIsOn(false);
    auto saved = SaveLoadManager::LoadStatic<TOGGLEPERSPECTIVE>(LoadoutEditorHandler::kPerspectiveKey);
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->state);
    page->Clear();
    // The old page is removed at once, so the second one can know the choice only from what was
    // saved.
    engine::DestroyImmediate(&page->gameObject());
    BuildPage();
    Open();
    EXPECT_FALSE(page->inspectToggle->isOn());
}

TEST_F(LoadoutEditorTest, OnlyAWeaponNamedACRUnlocksTheAnimationButton) {
    // Renamed before opening, since the button's state is worked out when the weapon is shown.
    rifle->SetItemName("ACR");
    Open();
    EXPECT_TRUE(page->equipAnimButton->interactable());
    EXPECT_FALSE(page->skinButtonLock->activeSelf());
    // Moving to another weapon has to lock the button again, not just leave it as the rifle set
    // it.
    Tap("TestPistol");
    EXPECT_FALSE(page->equipAnimButton->interactable());
    EXPECT_TRUE(page->skinButtonLock->activeSelf());
    EXPECT_TRUE(page->weaponEditButton->interactable()) << "a secondary weapon has attachments";
}

// Without a preview weapon the tapped attachment still shows its texts and its stat difference,
// after one error; nothing is placed.
TEST_F(LoadoutEditorTest, WithoutAPreviewWeaponTheAttachmentStateShowsTextsAndStatsAndPlacesNothing) {
    Open();
    page->weaponEditButton->Press();
    Settle();
    // Kept so that the same lookup can be made before and after the preview is destroyed.
    const IdentityPtr previewIdentity = page->currentWeaponObject->SelfIdentity();
    HeldItem* shown = frontend::PageContainer::GetUISpawnedObject<HeldItem>(previewIdentity);
    ASSERT_NE(shown, nullptr);
    engine::Destroy(&shown->gameObject());  // the preview gone (its model failed to load)
    // Destroy takes effect at the end of the frame, so one frame must pass before the lookup can
    // come back empty.
    Frames(1);
    ASSERT_EQ(frontend::PageContainer::GetUISpawnedObject<HeldItem>(previewIdentity), nullptr);
    // Started after the preview is gone, so the single message counted below belongs to the tap.
    testing_support::LogCapture log;
    Tap("TestGrip");
    EXPECT_EQ(log.CountSubstring("ItemSpawnedEntity is null: "), 1);
    EXPECT_EQ(page->itemName->text, "TEST GRIP");
    EXPECT_EQ(page->itemType->text, "GRIP");
    // The figures come from the weapon's and the grip's data, so they match those seen with a
    // preview present.
    EXPECT_EQ(Stats(), (std::vector<std::string>{"Damage 30", "Magazine 30 <color=#00FF00>+10</color>"}));
    EXPECT_EQ(OnPoint(AttachmentType::Grip), "(no preview)");
}

// The background canvas leaves the page when the editor opens and is destroyed in Clear, so
// each visit makes at most one.
TEST_F(LoadoutEditorTest, TheBackgroundCanvasLeavesThePageOnOpeningAndGoesInClear) {
    engine::GameObject* background = engine::GameObject::Create("BackgroundCanvas");
    background->transform().SetParent(&page->transform(), false);
    // Set before Open, because opening the editor is what moves the canvas out of the page.
    page->backgroundCanvasRender = engine::Ref<engine::Canvas>(background->AddComponent<engine::Canvas>());
    Open();
    ASSERT_TRUE(page->backgroundCanvasRender.get());
    // With no parent the canvas no longer goes when the page does, which is why Clear has to
    // destroy it.
    EXPECT_EQ(background->transform().parent(), nullptr);
    EXPECT_EQ(page->backgroundCanvasRender->renderMode, engine::RenderMode::ScreenSpaceCamera);
    auto* scaler = background->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->referenceResolution, (engine::Vector2{1920, 1080}));
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
    page->Clear();
    Frames(1);
    // The Ref reads null once its object is destroyed. The plain `background` pointer cannot tell,
    // so it is not used after Clear.
    EXPECT_EQ(page->backgroundCanvasRender.get(), nullptr);
}

TEST_F(LoadoutEditorTest, WithoutAnOperatorTheEditorLogsOneErrorAndGoesBack) {
    int backs = 0;
    engine::Button* back = Add<engine::Button>("BackButton", &pageCanvas->transform()).get();
    back->onClick.AddListener(engine::Delegate<>([&backs] { ++backs; }));
    // Takes the place of the container's back button, so that going back is seen as one more press
    // in `backs`.
    container->backButton = engine::Ref<engine::Button>(back);
    testing_support::LogCapture log;
    Open("OP99");
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // An empty list shows that the editor stopped before building its categories, rather than
    // building them and then leaving.
    EXPECT_TRUE(page->spawnedItemCategoryList.empty());
}

}  // namespace
