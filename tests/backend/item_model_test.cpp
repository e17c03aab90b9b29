/*
 * Checks the behaviour of the item types themselves, from mounting on a gun to the damage they
 * deal. The mounting tests write small prefabs and a manifest, load them through the asset system
 * and follow the created entity from the gun's attachment point to its destruction. The equip
 * tests run a save against a scripted backend and recorded windows, so that the request, the
 * refresh and the closing of the window can be put in order. The stat and damage tests need no
 * scene and compare results with values worked out by hand. Pool, word lookup and manifest are
 * shared between tests, so the fixtures reset or reload them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/word_lookup.hpp"
#include "backend/item_damage.hpp"
#include "support/test_gun.hpp"
#include "backend/item_model.hpp"
#include "backend/network_api_manager.hpp"
#include "backend_fixture.hpp"
#include "core/frontend_services.hpp"
#include "core/pooling.hpp"
#include "support/recording_popup_windows.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::backend;

// An address is optional. When one is given, OnValidate runs after the path is set, so whatever it
// takes from the path sees the new value.
template <class T>
std::shared_ptr<T> Item(const std::string& id, const std::string& address = {}) {
    auto item = std::make_shared<T>();
    item->name = id;
    item->SetItemId(id);
    if (!address.empty()) {
        item->addressablePath = address;
        item->OnValidate();
    }
    return item;
}

// Sets the type and value alone. The remaining fields keep their defaults, which is enough for
// looking up a stat and for comparing two.
Stat MakeStat(StatType type, float value) {
    Stat s;
    s.statType = type;
    s.statValue = value;
    return s;
}

// ---------------------------------------------------------------- mounting

class MountingTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        // The pool is cleared here and again in TearDown, so entities made by one test are neither
        // found nor counted by the next.
        PoolingManager::ResetForTests();
        RegisterItemModel();
        // One prefab text serves both addresses: a single object carrying the AttachmentEntity
        // component that mounting returns. Two addresses are needed so that one attachment can
        // replace the other.
        const std::string prefab = R"({"objects":[{"id":1,"name":"Scope","components":[{"type":"AttachmentEntity"}]}]})";
        Put("prefabs/red.prefab.json", prefab);
        Put("prefabs/holo.prefab.json", prefab);
        Put("manifest.json", R"({"assets":{
            "att/red":  {"file":"prefabs/red.prefab.json","type":"prefab"},
            "att/holo": {"file":"prefabs/holo.prefab.json","type":"prefab"}}})");
        // This must come after the files are written, because the addresses att/red and att/holo
        // exist only in the manifest just put there.
        engine::Assets::ReloadManifest();

        gunObject = engine::GameObject::Create("Gun");
        gun = gunObject->AddComponent<quelmark::testing::TestGun>();
        auto* mount = engine::GameObject::Create("ScopeMount");
        mount->transform().SetParent(&gunObject->transform(), false);
        // The gun gets a point for Scope and for no other type, and the tests of refused mounting
        // depend on that.
        gun->weaponAttachments[AttachmentType::Scope].attachmentPosition = engine::Ref<engine::Transform>(&mount->transform());
        gunIdentity = Item<WeaponObject>("AR00", "weapons/AR00");
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        AssetFolderTest::TearDown();
    }
    // Gives a scope whose two identifiers differ, so a mounting path that used the wrong one would
    // be noticed.
    std::shared_ptr<Scope> MakeScope(const std::string& attachmentId, const std::string& address) {
        auto scope = Item<Scope>(attachmentId, address);
        scope->_itemId = "field-" + attachmentId;  // never used: attachments go by AttachmentId
        scope->AttachmentType = AttachmentType::Scope;
        return scope;
    }

    // The two raw pointers refer to objects of the engine's scene, and the fixture never deletes
    // them. The weapon asset is shared and stays alive as long as the fixture does.
    engine::GameObject* gunObject = nullptr;
    quelmark::testing::TestGun* gun = nullptr;
    std::shared_ptr<WeaponObject> gunIdentity;
};

TEST_F(MountingTest, MountingReplacesTheAttachmentAndPlacesItByTheWeaponsOffsets) {
    auto red = MakeScope("SC01", "att/red");
    auto holo = MakeScope("SC02", "att/holo");
    UniAttachmentOffsets offsets;
    offsets.attachmentOffset = {0.0f, 0.1f, 0.2f};
    offsets.rotationOffset = {0.0f, 90.0f, 0.0f};
    offsets.scaleOffset = {2.0f, 2.0f, 2.0f};
    // Offsets are stored on the attachment and keyed by the weapon's address, so the same scope
    // can sit differently on each weapon. The red scope gets none, which covers the other branch.
    holo->attachmentOffset[gunIdentity->address()] = offsets;

    AttachmentEntity* first = red->AssignAttachmentToWeapon(*gun, gunIdentity.get());
    ASSERT_NE(first, nullptr);
    // Mounting both returns the entity and records it at the gun's point. The record is what a
    // later mount or DestroyAttachment has to go by.
    EXPECT_EQ(gun->weaponAttachments[AttachmentType::Scope].attachment.get(), first);
    // No offsets for this weapon: the pool's placement under the mount stays.
    EXPECT_EQ(first->transform().parent(), gun->weaponAttachments[AttachmentType::Scope].attachmentPosition.get());
    EXPECT_EQ(first->transform().localScale(), (engine::Vector3{1.0f, 1.0f, 1.0f}));
    // The reference turns empty once the entity is destroyed. The raw pointer would dangle at that
    // moment and could not be asked.
    engine::Ref<AttachmentEntity> firstRef(first);

    AttachmentEntity* second = holo->AssignAttachmentToWeapon(*gun, gunIdentity.get());
    ASSERT_NE(second, nullptr);
    // Both pointers can be compared here because no frame has run since the replacement.
    EXPECT_NE(second, first);
    EXPECT_EQ(gun->weaponAttachments[AttachmentType::Scope].attachment.get(), second);
    EXPECT_EQ(second->transform().localPosition(), offsets.attachmentOffset);
    EXPECT_EQ(second->transform().localScale(), offsets.scaleOffset);
    // The angle is read back from the stored rotation, which brings rounding, so it is compared
    // within a tolerance while position and scale are compared exactly.
    EXPECT_NEAR(second->transform().localEulerAngles().y, 90.0f, 1e-3f);
    // The replaced entity disappears with the next frame, not inside the mounting call.
    Frames(1);
    EXPECT_FALSE(firstRef) << "the replaced attachment is destroyed";
    // The pool may have no list for the attachment, in which case the pointer is null. No list and
    // an empty list both count as zero entities left.
    EXPECT_EQ(PoolingManager::EntitiesOf(*red) ? PoolingManager::EntitiesOf(*red)->size() : 0u, 0u);

    // Destroying goes through the attachment asset and needs only the gun, since the entity is
    // found at the point for the asset's type.
    holo->DestroyAttachment(*gun);
    Frames(1);
    EXPECT_FALSE(gun->weaponAttachments[AttachmentType::Scope].attachment);
}

TEST_F(MountingTest, AssignabilityFollowsTheGunsPointsAndTheAssetsSlots) {
    auto scope = MakeScope("SC01", "att/red");
    auto grip = Item<Grip>("GR01");
    grip->AttachmentType = AttachmentType::Grip;
    // The check has two overloads with different sources. For a gun in the scene it looks at the
    // attachment points, for a weapon asset at the keys of its position offsets.
    EXPECT_TRUE(scope->IsAssignableForWeapon(*gun));
    EXPECT_FALSE(grip->IsAssignableForWeapon(*gun));
    // An entry with empty offsets is enough to open the slot. Gun and asset now disagree on
    // purpose: the gun takes a scope and no grip, the asset a grip and no scope.
    gunIdentity->attachmentPositionOffsets[AttachmentType::Grip] = {};
    EXPECT_FALSE(scope->IsAssignableForWeapon(*gunIdentity));
    EXPECT_TRUE(grip->IsAssignableForWeapon(*gunIdentity));
    // A gun without a point of the type mounts nothing.
    log.Clear();
    // Mounting without a matching point gives null and one logged error, so a caller that skips
    // the check must still expect null.
    EXPECT_EQ(grip->AssignAttachmentToWeapon(*gun, gunIdentity.get()), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(MountingTest, DefaultSkinRestoresTheGunAnyOtherIsAppliedAsItsCosmetic) {
    auto factory = Item<SkinObject>(kDefaultSkinId);
    auto tiger = Item<SkinObject>("SK014");
    EXPECT_EQ(factory->typeOfAttachment(), AttachmentType::Skins);
    // A skin needs no slot. The gun has a Scope point alone and the asset has no offsets, yet both
    // accept it.
    EXPECT_TRUE(tiger->IsAssignableForWeapon(*gun));
    EXPECT_TRUE(tiger->IsAssignableForWeapon(*gunIdentity));

    // Skins create no entity, so the null result is normal here and does not signal failure.
    // Success shows in what the gun was told to do.
    EXPECT_EQ(tiger->AssignAttachmentToWeapon(*gun, gunIdentity.get()), nullptr);
    EXPECT_EQ(gun->defaultSkinCalls, 0);
    ASSERT_EQ(gun->cosmeticsSet.size(), 1u);
    EXPECT_EQ(gun->cosmeticsSet[0], tiger);

    // The default skin is recognised by its identifier. It sends the gun back to its own look, so
    // the list of applied cosmetics stays at one.
    EXPECT_EQ(factory->AssignAttachmentToWeapon(*gun, gunIdentity.get()), nullptr);
    EXPECT_EQ(gun->defaultSkinCalls, 1);
    EXPECT_EQ(gun->cosmeticsSet.size(), 1u);
}

class OperatorTest : public testing_support::AssetFolderTest {
protected:
    void TearDown() override {
        // The word lookup set by a test stays in force until it is reset, so it would otherwise
        // leak into the next test.
        testing_support::ResetWords();
        PoolingManager::ResetForTests();
        AssetFolderTest::TearDown();
    }
};

// ---------------------------------------------------------------- cosmetics, equip state, stats

TEST_F(OperatorTest, PlainCosmeticsRefuseMountingAndSavingAndKeepValues) {
    auto charm = Item<CharmObject>("CH01");
    // A charm is no real attachment but still has to answer with a type, and that answer is Scope.
    // Code that sorts by this type alone would file charms under scopes.
    EXPECT_EQ(charm->typeOfAttachment(), AttachmentType::Scope);
    WeaponObject weapon;
    EXPECT_FALSE(charm->IsAssignableForWeapon(weapon));
    // The value comes back unchanged. This differs from an attachment without stats, for which the
    // same call on FireRate gives 0.
    EXPECT_FLOAT_EQ(charm->RetrieveStatModifiedValue(StatType::FireRate, 7.0f), 7.0f);
    quelmark::testing::TestGun* gun = engine::GameObject::Create("Gun")->AddComponent<quelmark::testing::TestGun>();
    // Refusal here is an exception, not a null result, so code that handles cosmetics generally
    // must not call these methods on a plain one.
    EXPECT_THROW(charm->AssignAttachmentToWeapon(*gun, nullptr), NotImplementedError);
    EXPECT_THROW(charm->DestroyAttachment(*gun), NotImplementedError);
    EXPECT_THROW(charm->SaveAttachment("OP10", "AR00", "CH01", {}), NotImplementedError);
    auto skin = Item<SkinObject>("SK014");
    // A skin can be mounted but not destroyed. Taking it off means applying another skin or the
    // default one.
    EXPECT_THROW(skin->DestroyAttachment(*gun), NotImplementedError);
}

TEST(ItemModel, EquippedMeansListedForTheOperatorByTheItemsOwnIdentifier) {
    WeaponInvData info;
    info.weaponID = "AR00";
    info.assignedAttachments["OP10"] = {"SC01", "SK014"};
    AttachmentObject scope;
    // The list contains SC01, and so does this field, but the attachment answers with
    // AttachmentId. With that at SC02 it does not count as equipped, and once it is SC01 it does.
    scope._itemId = "SC01";  // the field is not the attachment's identifier
    scope.AttachmentId = "SC02";
    EXPECT_FALSE(scope.IsEquipped(info, "OP10"));
    scope.AttachmentId = "SC01";
    EXPECT_TRUE(scope.IsEquipped(info, "OP10"));
    // An operator without an entry in the assignments gives false instead of an error.
    EXPECT_FALSE(scope.IsEquipped(info, "OP11"));
    EXPECT_EQ(scope.itemId(), "SC01");
    EXPECT_TRUE(scope.IDMatches("SC01"));

    SkinObject skin;
    skin.SetItemId("SK014");
    // A skin answers with the identifier set through SetItemId and is found in the same list as
    // the attachments.
    EXPECT_TRUE(skin.IsEquipped(info, "OP10"));
    EXPECT_FALSE(skin.IsEquipped(info, "rookie_attacker"));
}

TEST(ItemModel, StatModifiedValueByStatType) {
    AttachmentObject a;
    // FireRate appears twice to show that the first stat of a type wins and that the factors are
    // not combined: 600 times 1.5 gives 900, and the 9 is never applied.
    a.m_stats = {MakeStat(StatType::Damage, 5.0f), MakeStat(StatType::FireRate, 1.5f),
                 MakeStat(StatType::FireRate, 9.0f), MakeStat(StatType::DamageFallOff, 3.0f),
                 MakeStat(StatType::Weight, -2.0f)};
    struct Case {
        StatType type;
        float base;
        float expected;
    } cases[] = {
        {StatType::Damage, 30.0f, 35.0f},        // added
        {StatType::FireRate, 600.0f, 900.0f},    // multiplied, first stat of the type
        {StatType::DamageFallOff, 10.0f, 10.0f}, // kept
        {StatType::Weight, 4.0f, 2.0f},          // added
        {StatType::ReloadSpeed, 2.0f, 0.0f},     // no stat: multiplied by 0
        {StatType::MagazineSize, 30.0f, 30.0f},  // no stat: plus 0
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(a.RetrieveStatModifiedValue(c.type, c.base), c.expected) << static_cast<int>(c.type);

    // With no stats at all, the missing value counts as 0 for both rules. A multiplied type
    // collapses to 600 times 0, which is 0, while an added type stays at 30 plus 0. The caller has
    // to know which rule applies before asking for a type that may be absent.
    AttachmentObject empty;
    EXPECT_FLOAT_EQ(empty.RetrieveStatModifiedValue(StatType::FireRate, 600.0f), 0.0f);
    EXPECT_FLOAT_EQ(empty.RetrieveStatModifiedValue(StatType::Damage, 30.0f), 30.0f);
}

TEST(ItemModel, PopulateStatsAutomaticallyBuildsTheEightStatsInOrder) {
    AttachmentObject a;
    // The eight inputs are numbered 1 to 8, so the stat at index i must hold i + 1. Two fields
    // that were swapped would show up at once.
    a.DamageBonus = 1;
    a.fireRateModifier = 2;
    a.adsYRecoilModifier = 3;
    a.adsXRecoilModifier = 4;
    a.bulletSpreadModifier = 5;
    a.reloadSpeedModifier = 6;
    a.magazineSizeOffset = 7;
    a.adsSpeedOffset = 8;
    // This stat is there to be thrown away. Populating rebuilds the list, so the count below is 8
    // and not 9, and the weight of 99 is gone.
    a.m_stats = {MakeStat(StatType::Weight, 99.0f)};
    a.PopulateStatsAutomatically();
    const char* names[] = {"Damage",           "Fire Rate",    "Vertical Recoil", "Horizontal Recoil",
                           "Hip Fire Control", "Reload Speed", "Magazine Size",   "Weight"};
    ASSERT_EQ(a.m_stats.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Stat& s = a.m_stats[i];
        EXPECT_EQ(s.statname, names[i]);
        // The order of the list matches the numeric values of the stat types, from 0 to 7.
        EXPECT_EQ(static_cast<int>(s.statType), i);
        EXPECT_FLOAT_EQ(s.statValue, static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(s.statDefaultValue, static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(s.statMaxValue, 100.0f);
        // The raw flag is false while IsVisible() answers true for these eight types. The method
        // has to be asked, because the field alone misleads.
        EXPECT_FALSE(s.m_isVisible);
        EXPECT_TRUE(s.IsVisible());
    }
}

TEST(ItemModel, StatsCompareByTypeAndUnknownTypesKeepTheirVisibility) {
    Stat a = MakeStat(StatType::Damage, 1.0f);
    Stat b = MakeStat(StatType::Damage, 2.0f);
    // Two stats are equal when their types are equal, whatever their values, 1 and 2 here. The
    // hash follows the same rule, as hashed containers require, so a set could hold one stat per
    // type.
    EXPECT_EQ(a, b);
    EXPECT_EQ(StatHash()(a), StatHash()(b));
    Stat unknown;
    // The value 12 lies outside the eight types above. For such a type IsVisible() follows what
    // was set, starting from false.
    unknown.statType = static_cast<StatType>(12);
    EXPECT_FALSE(unknown.IsVisible());
    unknown.SetIsVisible(true);
    EXPECT_TRUE(unknown.IsVisible());
    // For Damage, asking for false leaves the raw field at true. The setter does not simply store
    // its argument for a known type, so writing the field directly is not the same as calling it.
    a.SetIsVisible(false);
    EXPECT_TRUE(a.m_isVisible);
}

TEST(ItemModel, PopulateOperationsTakeTheStoreRecords) {
    CosmeticObject cosmetic;
    CosmeticBase record;
    record.cosmeticName = "Tiger";
    record.cosmeticType = CosmeticType::Skins;
    cosmetic.PopulateCosmeticData(record);
    EXPECT_EQ(cosmetic.itemName(), "Tiger");
    // The name from the record is given out under two accessors, one for items and one for
    // attachments, and both have to change together.
    EXPECT_EQ(cosmetic.nameOfAttachment(), "Tiger");
    EXPECT_EQ(cosmetic.cosmeticType, CosmeticType::Skins);
    // The server record is kept beside the values taken from it, and it is absent until data has
    // been populated.
    ASSERT_TRUE(cosmetic.cosmeticServerObjectCache);

    BundleObject bundle;
    Bundle offer;
    offer.name = "Starter";
    // The first entry stays at its defaults and the second gets an identifier, so checking index 1
    // shows that both number and order of the contents are kept.
    offer.content.resize(2);
    offer.content[1].itemID = "OP10";
    bundle.PopulateBundleData(offer);
    EXPECT_EQ(bundle.itemName(), "Starter");
    ASSERT_EQ(bundle.bundleCosmetics.size(), 2u);
    EXPECT_EQ(bundle.bundleCosmetics[1].itemID, "OP10");
    ASSERT_TRUE(bundle.bundleServerObjectCache);
}

TEST_F(OperatorTest, DescriptionKeyZeroGivesTheEmptyText) {
    // The lookup would return a text for key 0, so the empty description below proves that 0 is
    // handled before the lookup is asked.
    testing_support::SetWords([](int32_t key) { return key == 0 ? std::string("never shown") : key == 4711 ? std::string("Scouts ahead.") : std::string(); });
    OperatorObject op;
    EXPECT_EQ(op.operatorDescription(), "");
    op.m_operatorDescriptionTranslation = 4711;
    EXPECT_EQ(op.operatorDescriptionTranslation(), 4711u);
    EXPECT_EQ(op.operatorDescription(), "Scouts ahead.");
}

TEST_F(OperatorTest, VoiceLinesArriveOnceAndAFailedLoadGivesNothing) {
    // The manifest stores lines under their names within a category. The check further down reads
    // the same line through an identifier built from the enum value, so it covers the translation
    // from name to identifier as well.
    Put("vo/op10.json", R"({"Categories":4,"OperatorStatusVoiceLines":{"OnIt":"event:/VOs/OP10/OnIt"}})");
    // The file behind vo/broken is never written, so its address resolves but the load fails.
    Put("manifest.json", R"({"assets":{"vo/OP10":{"file":"vo/op10.json","type":"json"},
                                        "vo/broken":{"file":"vo/missing.json","type":"json"}}})");
    engine::Assets::ReloadManifest();
    OperatorObject op;
    op.voiceLineManifestAddress = "vo/OP10";
    // Results are collected in a list instead of a single pointer, so a callback that came twice
    // or not at all would be seen.
    std::vector<std::shared_ptr<VoiceLineManifest>> got;
    op.RetrieveVoiceLineAsync([&](std::shared_ptr<VoiceLineManifest> m) { got.push_back(m); });
    OperatorObject broken;
    broken.voiceLineManifestAddress = "vo/broken";
    std::vector<std::shared_ptr<VoiceLineManifest>> failed;
    broken.RetrieveVoiceLineAsync([&](std::shared_ptr<VoiceLineManifest> m) { failed.push_back(m); });
    // Loading is spread over frames, and the callbacks are not expected until some have run.
    Frames(5);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->GetVoiceLineDictionary().at(VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::OnIt)),
              "event:/VOs/OP10/OnIt");
    // A failed load still calls back, once and with null. A caller can rely on being told but has
    // to check the pointer.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], nullptr);
}

TEST(ItemModel, MenuPlacementIsLookedUpInLowerCase) {
    testing_support::LogCapture log;
    ItemObject item;
    // The stored key is in lower case. The query turns its argument into lower case too, so
    // "Loadout" finds it, whereas a key stored with a capital could not be reached.
    item.displayUISpawnOffset["loadout"].positionOffset = {1.0f, 2.0f, 3.0f};
    const UISpawnerOffsetScriptableObject* found = item.GetUISpawnerOffset("Loadout");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->positionOffset, (engine::Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(item.GetUISpawnerOffset("Store"), nullptr);
    // The message repeats the key as the caller wrote it, not the lower-case form used in the
    // search.
    EXPECT_EQ(log.CountMessage("UISpawnerOffsetScriptableObject not found for key: Store"), 1);
}

TEST(ItemModel, ReadingTheObsoleteThirdPersonModelWarns) {
    testing_support::LogCapture log;
    ItemObject item;
    item.name = "AR00";
    item._thirdPersonPrefab.address = "old/ar00";
    // The old address is still returned. The accessor reports its use with the item's name but
    // does not refuse.
    EXPECT_EQ(item.thirdPersonPrefab().address, "old/ar00");
    EXPECT_EQ(log.CountMessage("Obsolete call to this identitytype from: AR00"), 1);
}

// ---------------------------------------------------------------- saving an equip choice

class SaveChoiceTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The recording windows are set up first, so the waiting window shown by a save goes to
        // the recorder, which the test can question.
        testing_support::RecordingPopupWindows::instance();
        RegisterItemModel();
        manager = NetworkAPIManager::instance();
        ASSERT_TRUE(manager);
        api = manager->Initialize<backend_testing::ScriptedAPI>({});
        ASSERT_TRUE(api);
        // Both saves are answered with this success reply after one frame. The delay leaves a time
        // in which the request is under way and the window is shown.
        api->next.text = R"({"success":{},"error":null})";
        api->next.frames = 1;
    }
    NetworkAPIManager* manager = nullptr;
    backend_testing::ScriptedAPI* api = nullptr;
};

TEST_F(SaveChoiceTest, AttachmentsAndSkinsSendTheirRequestAndRefreshBeforeTheWindowCloses) {
    AttachmentObject scope;
    scope.AttachmentId = "SC01";
    SkinObject skin;
    skin.SetItemId("SK014");
    int refreshes = 0;
    bool windowOpenAtRefresh = false;
    // The refresh is a coroutine that the save runs after its request. It notes whether the
    // waiting window is still up at that moment, since closing the window first would show the
    // player stale data.
    auto refresh = [&]() -> engine::Routine {
        ++refreshes;
        windowOpenAtRefresh = testing_support::RecordingPopupWindows::instance()->waitingShown();
        co_return;
    };
    scope.SaveAttachment("OP10", "AR00", "SC01", refresh);
    // The first save must finish before the second starts, otherwise the calls and window texts
    // could mix.
    Frames(4);
    skin.SaveAttachment("OP10", "AR00", "SK014", refresh);
    Frames(4);
    ASSERT_EQ(api->calls.size(), 2u);
    EXPECT_EQ(api->calls[0].FunctionName, "SaveAttachment");
    // The parameters are compared as text, so the order of the keys matters. A cosmetic is sent
    // with its identifier before the weapon's, an attachment with the weapon's first.
    EXPECT_EQ(api->calls[0].FunctionParameter.ToJson(),
              R"({"operatorID":"OP10","weaponID":"AR00","attachmentID":"SC01"})");
    EXPECT_EQ(api->calls[1].FunctionName, "SaveCosmetic");
    EXPECT_EQ(api->calls[1].FunctionParameter.ToJson(),
              R"({"operatorID":"OP10","cosmeticID":"SK014","weaponID":"AR00"})");
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(windowOpenAtRefresh);
    std::vector<std::string> texts;
    // The recorder puts the window text after the call's name. The number 18 is the length of that
    // prefix including its trailing space and has to change along with it.
    for (const std::string& call : testing_support::RecordingPopupWindows::instance()->calls())
        if (call.starts_with("ShowWaitingWindow ")) texts.push_back(call.substr(18));
    EXPECT_EQ(texts, (std::vector<std::string>{"equipping attachment", "equipping cosmetic"}));
}

// ---------------------------------------------------------------- damage formulas

std::shared_ptr<WeaponObject> Rifle() {
    auto w = std::make_shared<WeaponObject>();
    // The curve falls from 40 at distance 0 to 20 at distance 40, so a hit at 20 starts from 30.
    // The melee curve is a flat 50.
    w->damageCurve = engine::AnimationCurve::Linear(0.0f, 40.0f, 40.0f, 20.0f);
    w->meleeCurve = engine::AnimationCurve::Constant(0.0f, 3.0f, 50.0f);
    // Parts are left out on purpose: shots have no factor for Breakables and melee has none for
    // ArmsLegs. A missing part counts as 0, not as 1.
    w->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}, {BodyPartTypes::ArmsLegs, 0.5f}};
    w->meleeBodyPartDamage = {{BodyPartTypes::Body, 2.0f}, {BodyPartTypes::Breakables, 0.25f}};
    w->hitSphereRadius = {{TypeOfHit::Shot, 0.1f}, {TypeOfHit::Melee, 0.4f}};
    return w;
}

TEST(ItemDamage, FormulaTable) {
    auto rifle = Rifle();
    const WeaponObject* w = rifle.get();
    const engine::Vector3 o{0, 0, 0};
    // The points are 20 apart along one axis, which gives the distance that the player cases feed
    // into the curve.
    const engine::Vector3 at20{0, 20, 0};
    // Each result is the curve value times the part's factor. A limb hit at 20 gives 30 times 0.5,
    // which is 15, and melee on the body gives 50 times 2, which is 100. The head skips the curve
    // and takes the health passed in, 73. At distance 100 the curve holds its last value, so the
    // training target takes 20.
    struct Case {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"shot on the body at 20", DamageOnPlayer(w, TypeOfHit::Shot, BodyPartTypes::Body, o, at20, 80).damage, 30.0f},
        {"shotgun on a limb at 20", DamageOnPlayer(w, TypeOfHit::Shotgun, BodyPartTypes::ArmsLegs, o, at20, 80).damage,
         15.0f},
        {"melee on the body", DamageOnPlayer(w, TypeOfHit::Melee, BodyPartTypes::Body, o, {1, 0, 0}, 80).damage, 100.0f},
        {"knife deals nothing", DamageOnPlayer(w, TypeOfHit::Knife, BodyPartTypes::Body, o, at20, 80).damage, 0.0f},
        {"head takes all current health", DamageOnPlayer(w, TypeOfHit::Shot, BodyPartTypes::Head, o, at20, 73).damage,
         73.0f},
        {"no weapon, no damage", DamageOnPlayer(nullptr, TypeOfHit::Shot, BodyPartTypes::Head, o, at20, 73).damage,
         0.0f},
        {"missing part counts 0", CurveDamage(w, TypeOfHit::Shot, BodyPartTypes::Breakables, 0), 0.0f},
        {"object: body factor", DamageOnObject(w, TypeOfHit::Shot, 40), 20.0f},
        {"destructible: breakables factor (melee)", DamageOnDestructible(w, TypeOfHit::Melee, 1), 12.5f},
        {"destructible: missing breakables (shot)", DamageOnDestructible(w, TypeOfHit::Shot, 1), 0.0f},
        {"training target", DamageOnTrainingTarget(w, 100), 20.0f},
        {"hit sphere, shot", HitSphereRadius(w, TypeOfHit::Shot), 0.1f},
        {"hit sphere, missing entry", HitSphereRadius(w, TypeOfHit::Knife), 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
    // The flag depends on the part that was hit. The body shot differs from the head shot in
    // nothing else.
    EXPECT_TRUE(DamageOnPlayer(w, TypeOfHit::Shot, BodyPartTypes::Head, o, at20, 73).headShot);
    EXPECT_FALSE(DamageOnPlayer(w, TypeOfHit::Shot, BodyPartTypes::Body, o, at20, 73).headShot);
}

TEST(ItemDamage, ExplosionsUseTheirCurveRadiusAndMaximum) {
    ExplosiveObject charge;
    // Each key gives a distance and a share of the maximum, followed by two flat tangents. The
    // last key lies at 6, and its position is the radius of the explosion.
    charge.damageCurve = engine::AnimationCurve({{0.0f, 1.0f, 0, 0}, {2.0f, 0.5f, 0, 0}, {6.0f, 0.0f, 0, 0}});
    charge.maxDamage = 120.0f;
    charge.destructableDamageCurve = engine::AnimationCurve::Constant(0.0f, 6.0f, 0.5f);
    charge.destructableDamageMult = 0.25f;
    EXPECT_FLOAT_EQ(ExplosionRadius(charge), 6.0f);
    EXPECT_FLOAT_EQ(ExplosionDamage(charge, 0.0f), 120.0f);
    // The share at distance 2 is 0.5, so 120 times 0.5 gives 60.
    EXPECT_FLOAT_EQ(ExplosionDamage(charge, 2.0f), 60.0f);
    // The barricade value is the share from the second curve itself, 0.5, and is not multiplied by
    // maxDamage.
    EXPECT_FLOAT_EQ(ExplosionDamageOnWindowBarricade(charge, 2.0f), 0.5f);
    // Shards use the curve for destructible objects, not the one for players. Its constant 0.5
    // times 120 gives the upper bound of 60, and the multiplier of 0.25 brings the lower bound to
    // 15.
    ShardDamageRange shard = ExplosionShardDamage(charge, 1.0f);
    EXPECT_FLOAT_EQ(shard.max, 60.0f);
    EXPECT_FLOAT_EQ(shard.min, 15.0f);
    // A charge left at its defaults has no curve to read. Radius and damage are then 0, so missing
    // data gives a harmless explosion instead of a failure.
    ExplosiveObject dud;
    EXPECT_FLOAT_EQ(ExplosionRadius(dud), 0.0f);
    EXPECT_FLOAT_EQ(ExplosionDamage(dud, 1.0f), 0.0f);
}

}  // namespace
