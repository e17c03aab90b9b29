// The shipped menu package, headless in virtual time: the scene loader brings up the menu scene
// with its page container; the player goes from the start page to a container page and back
// (a stale page spawn discarded, the back button re-targeted by the page's back target); a
// weapon preview is placed on the turntable and its stat rows show an attachment's gain.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/texture.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "frontend/loader_fixture.hpp"
#include "frontend/page_container.hpp"
#include "menus/mail.hpp"
#include "menus/stats_display.hpp"
#include "presentation/presentation_types.hpp"
#include "support/engine_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace quelmark;
using quelmark::frontend::PageContainer;

class MenuPackageTest : public loader_test::LoaderTestOn<testing_support::EngineTest> {
protected:
    void SetUp() override {
        LoaderTestOn::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        PoolingManager::ResetForTests();
        presentation::RegisterPresentationTypes();
        frontend::RegisterPageContainerTypes();
        menus::RegisterStatDisplayTypes();
        menus::RegisterMailTypes();  // the header's mail button
        engine::scene_file::Install();
    }
    void TearDown() override {
        engine::SceneManager::SetDefaultSceneBuilder(nullptr, nullptr);
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        LoaderTestOn::TearDown();
    }
    std::string PageName() const {
        PageContainer* c = PageContainer::instance();
        engine::Transform& area = c->spawnPageTransform->transform();
        if (area.childCount() != 1) return "(" + std::to_string(area.childCount()) + " pages)";
        auto* page = area.GetChild(0)->gameObject().GetComponent<frontend::PageModule>();
        return page && page->linkedPageObject ? page->linkedPageObject->name : "(none)";
    }
    frontend::PagePtr Page(const std::string& name) const {
        for (const auto& p : PageContainer::instance()->menuBook->ownedIdentities)
            if (p->name == name) return p;
        return nullptr;
    }
    void Open(const std::string& name) { PageContainer::instance()->SearchMenuPage(Page(name)); }
};

TEST_F(MenuPackageTest, TheMenuOpensItsStartPageNavigatesAndBackAndShowsAWeaponPreviewWithItsGain) {
    Start();
    auto menuPackage = engine::LoadAssetNow<PackagedLevel>("levels/Menu");
    ASSERT_NE(menuPackage, nullptr);
    Request(menuPackage);
    RunLoad();
    Frames(60);
    ASSERT_TRUE(PageContainer::hasInstance());
    PageContainer* c = PageContainer::instance();
    EXPECT_EQ(PageName(), "WelcomePage");
    EXPECT_EQ(c->headerText->text, "WELCOME");
    EXPECT_TRUE(c->headerOnlyOverlay->activeSelf());

    // Two requests in one frame: the play page's spawn belongs to the older change and is dropped.
    const uint64_t before = c->pageChangeNumber();
    Open("PlayPage");
    Open("ArmoryPage");
    Frames(60);
    EXPECT_EQ(c->pageChangeNumber(), before + 2);
    EXPECT_EQ(PageName(), "ArmoryPage");
    EXPECT_TRUE(c->footerOnlyOverlay->activeSelf()) << "a container page shows its tab bar";
    EXPECT_EQ(c->spawnNavigationTransform->transform().childCount(), 2u);
    // Back leads to the armory's back target, the play page.
    c->backButton->Press();
    Frames(60);
    EXPECT_EQ(PageName(), "PlayPage");
    EXPECT_EQ(c->headerText->text, "PLAY");

    // A weapon preview, found by its showcase identity, centred on the turntable.
    auto showcase = std::make_shared<IdentityType>();
    showcase->name = "Showcase_AR";
    showcase->addressableHashTableID = 77;
    auto weapon = std::make_shared<backend::WeaponObject>();
    weapon->name = "items/AR";
    weapon->addressableHashTableID = 76;
    weapon->showcaseID.Set(showcase);
    engine::GameObject* model = engine::GameObject::Create("WeaponModel");
    auto* entity = model->AddComponent<Entity>();
    entity->identityType = weapon;
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->transform().SetParent(&model->transform(), false);
    body->transform().SetLocalPosition({0.3f, 0, 0});
    body->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Primitive("Cube");
    body->AddComponent<engine::MeshRenderer>();
    PageContainer::PassObjectToSpawnerOffset(entity, nullptr, nullptr);
    EXPECT_EQ(PageContainer::GetUISpawnedObject<Entity>(showcase), entity);
    EXPECT_EQ(entity->transform().parent(), &c->spawnObjectRotParent->transform());
    const engine::Vector3 centre = body->GetComponent<engine::MeshRenderer>()->bounds().center;
    const engine::Vector3 table = c->spawnObjectRotParent->transform().position();
    EXPECT_NEAR(table.x, centre.x, 1e-3);
    EXPECT_NEAR(table.z, centre.z, 1e-3);

    // Its stat rows: a fire-rate attachment takes 600 shots a minute to 660.
    engine::GameObject* rowObject = engine::GameObject::Create("FireRateRow");
    auto* row = rowObject->AddComponent<menus::StatsDisplay>();
    auto* value = rowObject->AddComponent<engine::Text>();
    row->statValueText = engine::Ref<engine::Text>(value);
    Stat fireRate;
    fireRate.statType = StatType::FireRate;
    fireRate.statDefaultValue = 0.1f;
    fireRate.statValue = 0.1f;
    fireRate.statMaxValue = 1;
    row->InitializeStat(fireRate);
    row->cachedStatData.statValue = 1.0f / 11.0f;
    row->UpdateStats();
    EXPECT_EQ(value->text, "660 <color=#00FF00>+60</color>");
    PageContainer::ClearAllUISpawnerOffsets();
}

// What the player sees of the start page: the header bar with its back button and title over
// the menu's room, the welcome panel in the middle.
TEST_F(MenuPackageTest, TheStartPageMatchesItsReferenceImage) {
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
    const std::string why = testing_support::OpenOffscreenCanvas(640, 360, {0, 0, 0, 1}, device, cam, canvas);
    if (!device) QM_SKIP_WITHOUT_GL(why);
    Start();
    Request(engine::LoadAssetNow<PackagedLevel>("levels/Menu"));
    RunLoad();
    Frames(60);
    ASSERT_EQ(PageName(), "WelcomePage");
    Frames(1);
    auto shot = std::make_shared<engine::Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    EXPECT_EQ(testing_support::CheckSceneImage(*shot, {0, 0, 0, 255}), "");
    const auto r = testing_support::CompareWithReference(*shot, "tests/data/reference_images/Menu_start.png", "Menu_start");
    EXPECT_TRUE(r.passed) << r.message;
    device.reset();
    engine::QualitySettings::ResetForTests();
    engine::RenderSettings::ResetForTests();
}

}  // namespace
