// What a returning player sees of the menu's pages in the whole client offline, drawn at the
// client's screen size and written as PNGs to the build's image folder: a container's tab
// bar with each tab as wide as its label (MenuTabs.png); the profile page with its tab row under
// the header bar, the card's banner and avatar drawn from the equipped cosmetics and the operator
// standing on the defenders' plinth beside the card (MenuProfile.png); the bundle preview under
// its own header with a thumbnail picture for each of its items (MenuBundlePreview.png); the
// loadout editor's weapon and attachment tiles in their categories' rows, with their pictures
// (MenuLoadoutWeapons.png, MenuLoadoutAttachments.png).

#include <algorithm>
#include <cmath>
#include <set>

#include "offline_client.hpp"

#include "engine/render/render_device.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/operator_page.hpp"
#include "menus/profile_page.hpp"
#include "menus/profile_window.hpp"
#include "menus/store_pages.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace quelmark;
using app_testing::PhoneClientTest;
using frontend::PageContainer;

struct Box {
    float x0, y0, x1, y1;
    float width() const { return x1 - x0; }
};

// The widget's rectangle in screen pixels (overlay canvases: world x and y are pixels).
Box BoxOf(const engine::Component& widget) {
    engine::Vector3 c[4];
    widget.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

class MenuVisuals : public PhoneClientTest {
protected:
    void TearDown() override {
        device_.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        PhoneClientTest::TearDown();
    }
    // An invisible window-sized device with the settings image checks compare under.
    bool OpenDevice() {
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        // At the client's screen size (the menu is laid out on it).
        engine::RenderDeviceOptions o;
        o.width = engine::Screen::width(), o.height = engine::Screen::height();
        o.visible = false;
        device_ = engine::RenderDevice::Create(o, &why_);
        if (!device_) return false;
        engine::RenderPipeline::SetRenderScale(1.0f);
        engine::RenderPipeline::SetMsaaSampleCount(1);
        engine::RenderPipeline::SetSupportsHDR(false);
        engine::RenderPipeline::SetPostProcessing(false);
        return true;
    }
    std::shared_ptr<engine::Texture2D> Capture(const std::string& name) {
        Frames(1, app_testing::kFrame);
        auto shot = std::make_shared<engine::Texture2D>();
        device_->CaptureNextFrame(shot);
        device_->RenderFrame();
        EXPECT_EQ(shot->width, engine::Screen::width());
        EXPECT_EQ(shot->height, engine::Screen::height());
        EXPECT_TRUE(testing_support::WritePng(*shot, testing_support::ReferenceOutputDir() + "/" + name + ".png"));
        return shot;
    }
    static frontend::PagePtr Page(const std::string& name) {
        for (const auto& p : PageContainer::instance()->menuBook->ownedIdentities)
            if (p->name == name) return p;
        return nullptr;
    }
    // Opens the page by its identity name, as a button does, and lets it settle.
    bool Open(const std::string& name, const std::string& shown = {}) {
        frontend::PagePtr page = Page(name);
        if (!page) return false;
        PageContainer::instance()->SearchMenuPage(page);
        const bool opened = RunUntil([&] {
            frontend::PageModule* p = PageContainer::instance()->currentPage.get();
            return p && p->linkedPageObject && p->linkedPageObject->name == (shown.empty() ? name : shown);
        }, 400);
        Frames(20, app_testing::kFrame);
        return opened;
    }
    static std::string Header() { return PageContainer::instance()->headerText->text; }
    // Pixels of the box that are near white.
    static int WhitePixels(const engine::Texture2D& t, const Box& b) {
        int n = 0;
        for (int y = std::max(0, int(b.y0)); y < std::min(t.height, int(b.y1)); ++y)
            for (int x = std::max(0, int(b.x0)); x < std::min(t.width, int(b.x1)); ++x) {
                const engine::Color32 p = t.pixels32()[size_t(y) * size_t(t.width) + size_t(x)];
                n += p.r > 240 && p.g > 240 && p.b > 240;
            }
        return n;
    }

    std::unique_ptr<engine::RenderDevice> device_;
    std::string why_;
};

TEST_F(MenuVisuals, TheTabsHeaderProfileCardShowcaseAndBundleThumbnailsAreDrawnAsAuthored) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && PageContainer::hasInstance() && PageContainer::instance()->currentPage; }))
        << Tail();
    Frames(40, app_testing::kFrame);
    if (!OpenDevice()) QM_SKIP_WITHOUT_GL(why_);
    PageContainer* c = PageContainer::instance();

    // ---- a container's tab bar, the first one the menu shows (its bar hidden until then):
    // every tab as wide as its label, side by side
    ASSERT_TRUE(Open("ArmoryPage")) << Tail();
    Capture("MenuTabs");
    std::vector<Box> tabs;
    for (size_t i = 0; i < c->spawnNavigationTransform->transform().childCount(); ++i) {
        auto* button = c->spawnNavigationTransform->transform().GetChild(i)->gameObject().GetComponent<frontend::NavigateButton>();
        ASSERT_NE(button, nullptr);
        tabs.push_back(BoxOf(*button));
        EXPECT_GE(tabs.back().width(), 100.0f) << button->navigationButtonText->text << " is squeezed";
    }
    EXPECT_EQ(tabs.size(), 2u) << "one tab button was handed out twice";
    if (tabs.size() == 2u) {
        EXPECT_LE(tabs[0].x1, tabs[1].x0) << "the tabs overlap";
    }

    // ---- the profile page
    ASSERT_TRUE(Open("ProfilePage")) << Tail();
    auto* profile = dynamic_cast<menus::ProfilePageModule*>(c->currentPage.get());
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(RunUntil([&] { return profile->operatorShowcaseEntity.get() != nullptr; }, 400)) << Tail();
    // The level's error window (offline, "GetPlayerLevel") closes after its 3 s.
    Frames(100, app_testing::kFrame);
    auto shot = Capture("MenuProfile");
    // The tab row lies under the header bar, not behind it.
    const Box header = BoxOf(*c->headerOnlyOverlay->GetComponent<engine::RectTransform>());
    const auto* tabsRow = profile->windowParent->transform().parent()->Find("Tabs");
    ASSERT_NE(tabsRow, nullptr);
    const Box row = BoxOf(*tabsRow->gameObject().GetComponent<engine::RectTransform>());
    EXPECT_LE(row.y1, header.y0 + 0.5f) << "the tab row is behind the header bar";
    // The card's banner and avatar show the equipped (default) cosmetics' pictures.
    auto* card = dynamic_cast<menus::ProfileWindowEntity*>(profile->currentWindow.get());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->bannerImage && card->avatarIcon);
    EXPECT_NE(card->bannerImage->sprite, nullptr) << "the banner has no picture";
    EXPECT_NE(card->avatarIcon->sprite, nullptr) << "the avatar has no picture";
    const Box banner = BoxOf(*card->bannerImage);
    const float bannerArea = banner.width() * (banner.y1 - banner.y0);
    EXPECT_LT(WhitePixels(*shot, banner), bannerArea / 4) << "the banner draws white";
    // The showcase stands on the defenders' plinth: its feet on the plinth's top, its middle
    // over the plinth.
    const engine::MeshRenderer* plinth = nullptr;
    for (const engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>())
        if (r->gameObject().GetName() == "DefenderPlinth") plinth = r;
    ASSERT_NE(plinth, nullptr);
    const engine::Bounds top = plinth->bounds();
    engine::Bounds body{};
    bool any = false;
    for (const engine::Renderer* r : profile->operatorShowcaseEntity->GetComponentsInChildren<engine::Renderer>(false)) {
        const engine::Bounds b = r->bounds();
        if (b.size().x <= 0) continue;
        if (!any) body = b;
        body.Encapsulate(b);
        any = true;
    }
    ASSERT_TRUE(any);
    EXPECT_NEAR(body.min().y, top.max().y, 0.08f) << "the feet are not on the plinth";
    EXPECT_NEAR(body.center.x, top.center.x, top.extents.x * 0.5f) << "the operator stands beside the plinth";
    EXPECT_NEAR(body.center.z, top.center.z, top.extents.z) << "the operator stands before or behind the plinth";

    // ---- the bundle preview of the featured bundle
    PageContainer::RegisterCachedData("BundleID", "BD0001");
    ASSERT_TRUE(Open("BundlePreviewPage")) << Tail();
    auto* preview = dynamic_cast<menus::StorePreviewWindow*>(c->currentPage.get());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(RunUntil([&] { return preview->spawnDone; }, 400)) << Tail();
    Frames(20, app_testing::kFrame);
    auto bundle = Capture("MenuBundlePreview");
    EXPECT_EQ(Header(), "BUNDLE");
    ASSERT_EQ(preview->storeItemPreviewEntities.size(), 2u);
    for (const auto& thumb : preview->storeItemPreviewEntities) {
        ASSERT_TRUE(thumb && thumb->itemImage);
        EXPECT_NE(thumb->itemImage->sprite, nullptr) << "a thumbnail without a picture";
        const Box b = BoxOf(*thumb->itemImage);
        EXPECT_LT(WhitePixels(*bundle, b), b.width() * (b.y1 - b.y0) / 2) << "a blank thumbnail";
    }
    EXPECT_EQ(preview->currentItemName->text, "AR-04");
}

// The loadout editor of a returning player's operator, in its weapon state and then in its
// attachment state: every category's tiles stand side by side inside the category (none left on
// another's spot or at the category's corner), and each tile of an item with a picture shows it,
// the skins' too, not a blank white square (MenuLoadoutWeapons.png, MenuLoadoutAttachments.png).
TEST_F(MenuVisuals, TheLoadoutEditorsTilesShowTheirPicturesSideBySideInTheirCategories) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && PageContainer::hasInstance() && PageContainer::instance()->currentPage; }))
        << Tail();
    Frames(40, app_testing::kFrame);
    if (!OpenDevice()) QM_SKIP_WITHOUT_GL(why_);
    PageContainer* c = PageContainer::instance();

    menus::OperatorEditorData data;
    data.operatorID = "OP10";
    PageContainer::RegisterCachedData(menus::LoadoutEditorHandler::kEditorDataKey, data);
    ASSERT_TRUE(Open("LoadoutEditorPage")) << Tail();
    auto* editor = dynamic_cast<menus::LoadoutEditorHandler*>(c->currentPage.get());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(RunUntil([] { return !PageContainer::IsSpawningObject(); }, 400)) << Tail();
    Frames(5, app_testing::kFrame);

    // Each listed tile: its picture drawn, inside its category's box, left of the next one.
    auto checkTiles = [&](const auto& categories, const engine::Texture2D& shot, bool attachments) {
        int shown = 0, pictures = 0;
        for (const auto& [type, category] : categories) {
            menus::ItemDisplayCategory* heading = category.categoryDisplay.get();
            ASSERT_NE(heading, nullptr);
            SCOPED_TRACE(heading->categoryName->text);
            const Box row = BoxOf(*heading);
            std::vector<Box> tiles;
            for (const auto& entry : category.spawnedItems) {
                menus::ItemDisplay* tile = entry.get();
                ASSERT_TRUE(tile && tile->itemImage);
                SCOPED_TRACE(attachments ? tile->GetAttachmentObject()->itemId() : tile->GetItemObject()->itemId());
                // (The catalogue's gadgets and gear name no picture yet; their tiles stay plain.)
                const bool pictured = attachments || !tile->GetItemObject()->itemIcon().empty();
                if (pictured) {
                    EXPECT_NE(tile->itemImage->sprite, nullptr) << "a tile without a picture";
                    const Box picture = BoxOf(*tile->itemImage);
                    EXPECT_LT(WhitePixels(shot, picture), picture.width() * (picture.y1 - picture.y0) / 4)
                        << "a blank white tile";
                    pictures += 1;
                }
                const Box b = BoxOf(*tile);
                EXPECT_GE(b.x0, row.x0 - 0.5f) << "a tile left of its category";
                EXPECT_LE(b.x1, row.x1 + 0.5f) << "a tile right of its category";
                EXPECT_GE(b.y0, row.y0 - 0.5f) << "a tile below its category";
                EXPECT_LE(b.y1, row.y1 + 0.5f) << "a tile above its category";
                if (!tiles.empty()) {
                    EXPECT_LE(tiles.back().x1, b.x0 + 0.5f) << "a tile on the one before it";
                }
                tiles.push_back(b);
                ++shown;
            }
        }
        EXPECT_GE(shown, attachments ? 4 : 2);
        EXPECT_GE(pictures, attachments ? 4 : 2);
    };

    auto weapons = Capture("MenuLoadoutWeapons");
    ASSERT_FALSE(editor->spawnedItemCategoryList.empty());
    checkTiles(editor->spawnedItemCategoryList, *weapons, false);

    editor->SwitchToAttachmentState();
    ASSERT_TRUE(RunUntil([] { return !PageContainer::IsSpawningObject(); }, 400)) << Tail();
    Frames(20, app_testing::kFrame);
    auto shot = Capture("MenuLoadoutAttachments");
    std::set<AttachmentType> slots;
    for (const auto& [type, category] : editor->spawnedAttachmentCategoryList) slots.insert(type);
    EXPECT_EQ(slots, (std::set<AttachmentType>{AttachmentType::Scope, AttachmentType::Grip, AttachmentType::Muzzle,
                                                AttachmentType::Skins}));
    checkTiles(editor->spawnedAttachmentCategoryList, *shot, true);
}

}  // namespace
