/*
 * Loads small scenes from JSON text and checks that item links inside components are resolved
 * while the scene loads, not on first access. The fixture writes a manifest and three identity
 * files; each test then writes a scene file, loads it by name, runs one frame and searches the
 * active scene's root objects for the component. The log shows whether a load failed and how
 * often.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/entity.hpp"
#include "core/item_object.hpp"
#include "engine/hash.hpp"
#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "support/asset_fixture.hpp"

namespace {

// A scene component that names identities by address, alone and in a list.
class LinkHolder : public engine::Component {
public:
    quelmark::ItemLink<quelmark::IdentityType> target;
    std::vector<quelmark::ItemLink<quelmark::IdentityType>> more;
};

}  // namespace

using QmTestLinkHolder = LinkHolder;
QM_REFLECT(QmTestLinkHolder) {
    // Scene text selects the component by this string and fills its members by the field names
    // below, so the JSON in the tests must spell all three exactly alike.
    engine::reflect::Type<LinkHolder>("TestLinkHolder")
        .Base<engine::Component>()
        .Field("target", &LinkHolder::target)
        .Field("more", &LinkHolder::more);
}

namespace {

class ItemLinkSceneTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        engine::scene_file::Install();
        Put("manifest.json", R"({"assets": {
            "identities/alpha": {"file": "identities/alpha.json", "type": "json"},
            "identities/beta": {"file": "identities/beta.json", "type": "json"},
            "identities/gamma": {"file": "identities/gamma.json", "type": "json"}}})");
        // The manifest must be on disk before this call. The identity files can follow, since they
        // are read only when a link to them loads.
        engine::Assets::ReloadManifest();
        Put("identities/alpha.json", R"({"name": "Alpha"})");
        Put("identities/beta.json", R"({"name": "Beta"})");
        // Only gamma carries an addressablePath. The entity test expects its key to be the hash of
        // "prefabs/gamma", not of the asset address "identities/gamma".
        Put("identities/gamma.json", R"({"name": "Gamma", "addressablePath": "prefabs/gamma"})");
    }
    // Returns the first match among the root objects without walking their children, or null if
    // there is none, so callers assert on the result before using it.
    LinkHolder* Holder() {
        for (engine::GameObject* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects())
            if (auto* h = root->GetComponent<LinkHolder>()) return h;
        return nullptr;
    }
    // The identity files go, so that a load after this point fails with an error.
    void RemoveIdentityFiles() { std::filesystem::remove_all(dataDir() / "identities"); }
};

// Alpha is linked twice, once alone and once as the second list item, so the test also covers two
// links to one address and the order of the list.
constexpr const char* kScene = R"({"objects": [
  {"id": 1, "name": "Holder", "components": [{"type": "TestLinkHolder", "fields": {
     "target": {"asset": "identities/alpha"},
     "more": [{"asset": "identities/beta"}, {"asset": "identities/alpha"}]}}]}]})";

TEST_F(ItemLinkSceneTest, TheLinksOfASceneLoadWithTheScene) {
    Put("scenes/Linked.scene.json", kScene);
    engine::SceneManager::LoadScene("Linked");
    Frames(1);
    LinkHolder* holder = Holder();
    ASSERT_NE(holder, nullptr);
    // Nothing is loaded on first use in a frame of play: the targets are there with the scene.
    RemoveIdentityFiles();
    ASSERT_TRUE(holder->target.get());
    EXPECT_EQ(holder->target.get()->name, "Alpha");
    ASSERT_EQ(holder->more.size(), 2u);
    ASSERT_TRUE(holder->more[0].get());
    EXPECT_EQ(holder->more[0].get()->name, "Beta");
    ASSERT_TRUE(holder->more[1].get());
    EXPECT_EQ(holder->more[1].get()->name, "Alpha");
    // A load put off until get() would have met the deleted files and logged an error, so a count
    // of zero shows that none was attempted.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(ItemLinkSceneTest, ALinkThatDoesNotLoadIsReportedWithTheSceneOnce) {
    Put("scenes/Broken.scene.json", R"({"objects": [
      {"id": 1, "name": "Holder", "components": [{"type": "TestLinkHolder", "fields": {
         "target": {"asset": "identities/missing"}}}]}]})");
    engine::SceneManager::LoadScene("Broken");
    Frames(1);
    LinkHolder* holder = Holder();
    ASSERT_NE(holder, nullptr);
    // Counted before the first get(), which pins the error to the scene load. The address has
    // neither a manifest entry nor a file.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_FALSE(holder->target.get());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);  // not tried again
}

TEST_F(ItemLinkSceneTest, AnEntityLinkedToAnIdentityFilesUnderTheKeyItsAddressHashesTo) {
    Put("scenes/Entity.scene.json", R"({"objects": [
      {"id": 1, "name": "Pooled", "components": [{"type": "Entity", "fields": {
         "identityType": {"asset": "identities/gamma"}}}]}]})");
    engine::SceneManager::LoadScene("Entity");
    Frames(1);
    quelmark::Entity* entity = nullptr;
    // The loop keeps the last match; this scene holds a single Entity, so the order of the roots
    // does not matter.
    for (engine::GameObject* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects())
        if (auto* e = root->GetComponent<quelmark::Entity>()) entity = e;
    ASSERT_NE(entity, nullptr);
    ASSERT_TRUE(entity->identityType);
    EXPECT_EQ(entity->identityType->name, "Gamma");
    // The identity file writes no key: the one the pools file its spawns under is the address's.
    EXPECT_EQ(entity->identityType->addressableHashTableID, engine::StringToHash("prefabs/gamma"));
    EXPECT_FALSE(log.ContainsSubstring("has no IdentityType"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace
