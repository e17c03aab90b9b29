/*
 * Checks how a gun and its mounted attachments take on a skin and get their own materials back.
 * The fixture builds a fresh rifle, scope and grip for each test, then runs a frame so that the
 * default materials are cached before a skin can replace them. A test hands a cosmetic to the gun,
 * runs frames until the loaded material shows up, and compares material names slot by slot. Pool
 * and asset state is static and outlives a single test, so it is reset both before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/render_data.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"
#include "weapons/attachment_entity.hpp"
#include "weapons/weapon.hpp"

namespace {

using namespace quelmark;
using MaterialPtr = std::shared_ptr<engine::Material>;

// Each call makes a new material object, so the tests compare names and not pointers.
MaterialPtr Mat(const std::string& name) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    return m;
}

// Keeps slot order and duplicates. An empty slot turns into "<null>", so a missing material shows
// up as a readable mismatch instead of a crash.
std::vector<std::string> Names(const std::vector<MaterialPtr>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m ? m->name : "<null>");
    return out;
}

class WeaponSkinsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player::RegisterPlayerTypes();
        // A pool left behind by an earlier test would break RefusedCosmeticsChangeNothing, which
        // expects the pool list to be empty.
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        // The root has to be in place before the manifest is reloaded, so that the reload works on
        // the test folder.
        engine::Assets::SetRoot("tests/data/weapons");
        engine::Assets::ReloadManifest();

        // A gun with a body of three material slots and a one-slot magazine.
        gun = engine::GameObject::Create("rifle")->AddComponent<Weapon>();
        // The body is created before the magazine, and the first test relies on that order when it
        // reads the body's materials from defaultMaterials[0].
        body = Renderer(gun->gameObject(), "body", {Mat("steel"), Mat("wood"), Mat("rubber")});
        magazine = Renderer(gun->gameObject(), "magazine", {Mat("mag")});
        // The id is set before the first frame; the caching warning that the first test looks for
        // ends in this "AR00".
        gun->identityType = gunEntry = Entry<backend::WeaponObject>("AR00");
        // A scope and a grip mounted on their points.
        scope = Attachment<AcogAttachmentEntity>(AttachmentType::Scope, "scope", "SC01", "acog");
        grip = Attachment<AttachmentEntity>(AttachmentType::Grip, "grip", "GR01", "vertical");
        Frames(1);  // the gun's start hook caches its renderers
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }

    // Puts the renderer on a child object of its own, so each mesh is found by searching the
    // children of its parent. The material list is taken by value and moved into the renderer.
    static engine::SkinnedMeshRenderer* Renderer(engine::GameObject& parent, const std::string& name,
                                                 std::vector<MaterialPtr> materials) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent.transform(), false);
        auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
        r->SetSharedMaterials(std::move(materials));
        return r;
    }
    // Uses one id both as item id and as item name. An empty id is accepted here, which is how the
    // nameless skin of the refusal test is made.
    template <class T>
    static std::shared_ptr<T> Entry(const std::string& id) {
        auto e = std::make_shared<T>();
        e->_itemId = id;
        e->SetItemName(id);
        return e;
    }
    // Builds an attachment with one mesh whose single material is called "<name> default". The
    // object is not parented to the gun: the link is the gun's slot for this type, so the
    // attachment's mesh does not count among the gun's own child renderers.
    template <class T>
    T* Attachment(AttachmentType type, const std::string& name, const std::string& id, const std::string& attachmentId) {
        auto* go = engine::GameObject::Create(name);
        engine::SkinnedMeshRenderer* r = Renderer(*go, name + " mesh", {Mat(name + " default")});
        (void)r;
        auto entry = Entry<backend::AttachmentObject>(id);
        entry->AttachmentType = type;
        entry->AttachmentId = attachmentId;
        auto* a = go->AddComponent<T>();
        a->identityType = entry;
        gun->weaponAttachments[type].attachment = a;
        return a;
    }
    // The skin "tiger": main material mat/skin, a list for the scope only.
    static std::shared_ptr<backend::SkinObject> Tiger() {
        auto skin = Entry<backend::SkinObject>("SK100");
        skin->cosmeticType = backend::CosmeticType::Skins;
        skin->name = "mat/skin";
        skin->addressablePath = "mat/skin";
        // The key is matched with an attachment's AttachmentId, not its item id. The scope carries
        // "acog" and so has a list, while the grip carries "vertical" and has none.
        skin->materialsForAttachments = {{"acog", {"mat/skin_scope"}}};
        // Runs last, once the paths and the attachment lists are filled in.
        skin->OnValidate();
        return skin;
    }
    // Joins the material names of all renderers below the root into one flat list, so an
    // attachment with one single-slot mesh gives exactly one name.
    static std::vector<std::string> Shown(engine::GameObject& root) {
        std::vector<std::string> out;
        for (auto* r : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
            for (const auto& n : Names(r->materials())) out.push_back(n);
        return out;
    }

    Weapon* gun = nullptr;
    engine::SkinnedMeshRenderer* body = nullptr;
    engine::SkinnedMeshRenderer* magazine = nullptr;
    std::shared_ptr<backend::WeaponObject> gunEntry;
    AcogAttachmentEntity* scope = nullptr;
    AttachmentEntity* grip = nullptr;
};

TEST_F(WeaponSkinsTest, RenderersAndDefaultsAreCachedOnceAtStart) {
    // Body and magazine; the scope and the grip hang in slots and not below the gun, so they add
    // nothing here.
    ASSERT_EQ(gun->meshRenderers.size(), 2u);
    ASSERT_EQ(gun->defaultMaterials.size(), 2u);
    EXPECT_EQ(Names(gun->defaultMaterials[0].second), (std::vector<std::string>{"steel", "wood", "rubber"}));
    ASSERT_EQ(scope->defaultMaterials.size(), 1u);
    // A second pass keeps the first cache and warns about every renderer already cached.
    gun->InitializeRenderers();
    EXPECT_EQ(gun->defaultMaterials.size(), 2u);
    // One warning for the body and one for the magazine, while the cache stays at two entries.
    EXPECT_EQ(log.CountMessage("Couldn't cache default materials for weapon since it already exists on: AR00"), 2);
    scope->GetDefaultMaterials();
    EXPECT_EQ(scope->defaultMaterials.size(), 1u);
}

// A gun built of plain solids: the skin colours every solid of the gun, none of an attachment's,
// and the default skin puts their own materials back.
TEST_F(WeaponSkinsTest, TheGunsPlainSolidsTakeTheSkinAndTheDefaultSkinPutsThemBack) {
    auto* solid = engine::GameObject::Create("receiver");
    solid->transform().SetParent(&gun->transform(), false);
    auto* receiver = solid->AddComponent<engine::MeshRenderer>();
    receiver->SetSharedMaterials({Mat("metal"), Mat("polymer")});
    // A mounted muzzle built of solids too.
    auto* muzzle = engine::GameObject::Create("muzzle");
    // Unlike the scope and grip of the fixture, this muzzle is a real child of the gun. A plain
    // search of the children would find its solid, so the gun has to leave out what belongs to an
    // attachment.
    muzzle->transform().SetParent(&gun->transform(), false);
    muzzle->AddComponent<AttachmentEntity>();
    auto* sightSolid = engine::GameObject::Create("muzzle solid");
    sightSolid->transform().SetParent(&muzzle->transform(), false);
    auto* sight = sightSolid->AddComponent<engine::MeshRenderer>();
    sight->SetSharedMaterials({Mat("glass")});
    // The cache from SetUp was made before the receiver existed. Emptying it lets the next pass
    // record body and magazine afresh together with the receiver.
    gun->defaultMaterials.clear();
    gun->InitializeRenderers();
    ASSERT_EQ(gun->defaultMaterials.size(), 3u);  // body, magazine, receiver; not the muzzle's solid

    gun->SetCosmetic(Tiger());
    // An assertion, because the checks below mean nothing if the skin has not arrived within the
    // limit.
    ASSERT_TRUE(runtime().RunUntil([&] { return receiver->materials()[0]->name == "tiger"; }, 30));
    EXPECT_EQ(Names(receiver->materials()), (std::vector<std::string>{"tiger", "tiger"}));
    EXPECT_EQ(Names(sight->sharedMaterials), (std::vector<std::string>{"glass"}));

    // No frame runs between this call and the check, so the materials must be back by the time it
    // returns.
    gun->ChangeToDefaultSkin();
    EXPECT_EQ(Names(receiver->materials()), (std::vector<std::string>{"metal", "polymer"}));
}

TEST_F(WeaponSkinsTest, SkinFillsEverySlotAndOnlyAttachmentsWithAListChange) {
    gun->SetCosmetic(Tiger());
    // Waits for the first body slot alone. The checks below run no more frames, so magazine and
    // attachments must have changed by the same moment.
    ASSERT_TRUE(runtime().RunUntil([&] { return body->materials()[0]->name == "tiger"; }, 30));
    // All three slots of the body take the main material; the grip has no list and keeps its default.
    EXPECT_EQ(Names(body->materials()), (std::vector<std::string>{"tiger", "tiger", "tiger"}));
    EXPECT_EQ(Names(magazine->materials()), (std::vector<std::string>{"tiger"}));
    EXPECT_EQ(Shown(scope->gameObject()), (std::vector<std::string>{"tiger_scope"}));
    EXPECT_EQ(Shown(grip->gameObject()), (std::vector<std::string>{"grip default"}));

    // The default skin puts gun and attachments back.
    auto standard = Entry<backend::SkinObject>(backend::kDefaultSkinId);
    // The id marks this entry as the default skin. It is applied within the call, with no loading
    // to wait for.
    standard->cosmeticType = backend::CosmeticType::Skins;
    gun->SetCosmetic(standard);
    EXPECT_EQ(Names(body->materials()), (std::vector<std::string>{"steel", "wood", "rubber"}));
    EXPECT_EQ(Shown(scope->gameObject()), (std::vector<std::string>{"scope default"}));
}

TEST_F(WeaponSkinsTest, ALateSkinAnswerAfterTheDefaultSkinIsDropped) {
    gun->SetCosmetic(Tiger());
    auto standard = Entry<backend::SkinObject>(backend::kDefaultSkinId);
    standard->cosmeticType = backend::CosmeticType::Skins;
    gun->SetCosmetic(standard);
    // Gives the answer to the first request time to arrive. Without these frames the check could
    // pass before the tiger material had any chance to overwrite the defaults.
    Frames(30);
    EXPECT_EQ(Names(body->materials()), (std::vector<std::string>{"steel", "wood", "rubber"}));
}

TEST_F(WeaponSkinsTest, ClearingAttachmentsAndCosmeticsRestoresTheDefaultSkin) {
    gun->SetCosmetic(Tiger());
    ASSERT_TRUE(runtime().RunUntil([&] { return body->materials()[0]->name == "tiger"; }, 30));
    gun->ClearAttachmentsAndCosmetics();
    EXPECT_EQ(Names(body->materials()), (std::vector<std::string>{"steel", "wood", "rubber"}));
    // The slot can still be looked up after clearing; its attachment pointer is what becomes
    // empty.
    EXPECT_FALSE(gun->weaponAttachments[AttachmentType::Scope].attachment);
}

TEST_F(WeaponSkinsTest, RefusedCosmeticsChangeNothing) {
    struct Case {
        std::shared_ptr<ItemObjectBase> cosmetic;
        const char* message;
    };
    auto charm = Entry<backend::CharmObject>("CH01");
    charm->cosmeticType = backend::CosmeticType::Charm;
    // Has a supported type but an empty id, so it ends in the same message as a null cosmetic.
    auto nameless = Entry<backend::SkinObject>("");
    nameless->cosmeticType = backend::CosmeticType::Skins;
    const std::vector<Case> cases = {
        {charm, "Cosmetic (CH01) of type Charm aren't currently supported"},
        {nameless, "Couldnt set cosmetic since there was no ID found for it"},
        {nullptr, "Couldnt set cosmetic since there was no ID found for it"},
    };
    for (const Case& c : cases) {
        // The last two cases share one message, so the log is emptied each time to keep the count
        // of one tied to the current case.
        log.Clear();
        gun->SetCosmetic(c.cosmetic);
        Frames(5);
        EXPECT_EQ(log.CountMessage(c.message), 1) << c.message;
        EXPECT_EQ(Names(body->sharedMaterials), (std::vector<std::string>{"steel", "wood", "rubber"}));
        // An empty pool list shows that the refusal came before any material was pooled.
        EXPECT_TRUE(PoolingManager::pools().empty());
    }
}

TEST_F(WeaponSkinsTest, AttachmentPlacementAndScopeViews) {
    // The first triple is expected as local position and the third as local scale.
    AttachmentOffsets display{{1, 2, 3}, {0, 90, 0}, {2, 2, 2}};
    grip->SetAttachmentOffset(display);
    EXPECT_EQ(grip->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(grip->transform().localScale(), (engine::Vector3{2, 2, 2}));
    UniAttachmentOffsets perGun;
    // Differs from the attachment offset on purpose: the position expected below is (0, 0.1, 0),
    // so a mix-up with the arms offset would show.
    perGun.armsOffset = {9, 9, 9};
    perGun.attachmentOffset = {0, 0.1f, 0};
    perGun.scaleOffset = {1, 1, 1};
    grip->SetAttachmentOffset(perGun);
    EXPECT_EQ(grip->transform().localPosition(), (engine::Vector3{0, 0.1f, 0}));

    // Starts from a layer other than 0, so that the reset done by IsThirdPerson can be seen.
    grip->gameObject().SetLayer(17);
    grip->IsThirdPerson();
    for (auto* t : grip->GetComponentsInChildren<engine::Transform>(true)) EXPECT_EQ(t->gameObject().layer(), 0);

    for (const char* n : {"full", "ads", "shader", "plain"}) {
        auto* go = engine::GameObject::Create(n);
        // The first letter of each name picks the member it fills, so the four names must keep
        // different initials.
        if (n[0] == 'f') scope->fullScope = go;
        if (n[0] == 'a') scope->adsScope = go;
        if (n[0] == 's') scope->shaderObject = go;
        if (n[0] == 'p') scope->nonShaderObject = go;
    }
    scope->SetScope(true);
    EXPECT_TRUE(scope->adsScope->activeSelf());
    EXPECT_FALSE(scope->fullScope->activeSelf());
    scope->ToggleScope(false);
    EXPECT_FALSE(scope->shaderObject->activeSelf());
    EXPECT_TRUE(scope->nonShaderObject->activeSelf());
}

TEST_F(WeaponSkinsTest, AnAttachmentWithoutCacheIgnoresSkins) {
    auto* bare = engine::GameObject::Create("bare")->AddComponent<AttachmentEntity>();
    // This attachment has no renderer and has run no frame, so there is nothing to paint or to
    // restore. Both calls must get through that and leave the cache empty.
    bare->SetSkin({Mat("x")});
    bare->ChangeToDefaultSkin();
    EXPECT_TRUE(bare->defaultMaterials.empty());
}

}  // namespace
