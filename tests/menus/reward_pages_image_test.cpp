// What the player sees of the reward flows, drawn through the window renderer at the window's
// size (1280 x 720) and written as PNGs to the build's image folder: the loot-box reveal in the
// case's rarity colour behind the crate (LootBoxReveal.png), the events page with its three tiers
// (EventsPage.png), the mailbox with its three envelopes and the envelope window of the
// claimable mail (Mailbox.png, MailEnvelope.png), and the profile page with its operator and the
// inventory (ProfilePage.png, InventoryPage.png). Each is not one colour and has its key
// widgets drawn where they stand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/camera.hpp"
#include "engine/prefab.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "menus/inventory_page.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/profile_page.hpp"
#include "menus/profile_window.hpp"
#include "menus/reward_pages_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;

constexpr engine::Color32 kClear{13, 15, 20, 255};

class RewardPagesImageTest : public menus_test::RewardPagesTest {
protected:
    void SetUp() override {
        RewardPagesTest::SetUp();
        why = testing_support::OpenOffscreenCanvas(1280, 720, {0.05f, 0.06f, 0.08f, 1}, device, cam, offscreenCanvas);
        if (!device) return;
        cam->gameObject().SetTag("MainCamera");
        container->debugCamera = engine::Ref<engine::Camera>(cam);
        container->debugSpawnerOffset.zPosition = 4.5f;
        camera->SetEnabled(false);  // the fixture's own camera draws nothing here
        // The page and window canvases fill the window's new size, and the pages their canvas,
        // as the menu's page area does.
        auto* area = container->spawnPageTransform->gameObject().GetComponent<engine::RectTransform>();
        area->SetAnchorMin({0.5f, 0.5f});
        area->SetAnchorMax({0.5f, 0.5f});
        area->SetSizeDelta({1280, 720});
        area->SetAnchoredPosition({0, 0});
    }
    void TearDown() override {
        device.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        RewardPagesTest::TearDown();
    }
    // Draws the next frame and writes it; `varied`: more than a few colours on it.
    std::shared_ptr<engine::Texture2D> Capture(const std::string& name, bool varied = true) {
        Frames(1);
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        EXPECT_EQ(shot->width, 1280);
        EXPECT_EQ(shot->height, 720);
        if (varied) {
            EXPECT_GT(testing_support::MeasureImage(*shot, kClear).distinctColours, 8) << name << " is one colour";
        }
        EXPECT_TRUE(testing_support::WritePng(*shot, testing_support::ReferenceOutputDir() + "/" + name + ".png"));
        return shot;
    }
    // The widget's rectangle on the image (overlay canvases: world x and y are pixels).
    struct Box {
        int x0, y0, x1, y1;
        int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
    };
    static Box BoxOf(const engine::Component& widget) {
        engine::Vector3 c[4];
        widget.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        return {std::clamp(int(c[0].x), 0, 1280), std::clamp(int(c[0].y), 0, 720), std::clamp(int(c[2].x), 0, 1280),
                std::clamp(int(c[2].y), 0, 720)};
    }
    static engine::Color32 At(const engine::Texture2D& t, int x, int y) {
        return t.pixels32()[size_t(y) * size_t(t.width) + size_t(x)];
    }
    // Pixels inside the box that differ from the colour c by more than 8 in some channel.
    static int Differing(const engine::Texture2D& t, const Box& b, engine::Color32 c) {
        int n = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                const engine::Color32 p = At(t, x, y);
                n += std::abs(p.r - c.r) > 8 || std::abs(p.g - c.g) > 8 || std::abs(p.b - c.b) > 8;
            }
        return n;
    }
    // The box lies inside the screen and inside the outer box.
    static bool Inside(const Box& inner, const Box& outer) {
        return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
    }
    static constexpr Box kScreen{0, 0, 1280, 720};

    std::string why;
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* offscreenCanvas = nullptr;
};

TEST_F(RewardPagesImageTest, TheEventsPageShowsItsThreeTiersOverItsBar) {
    if (!device) QM_SKIP_WITHOUT_GL(why);
    auto prefab = engine::LoadAssetNow<engine::Prefab>("prefabs/pages/EventsPage");
    ASSERT_NE(prefab, nullptr);
    auto* page = engine::Instantiate(*prefab, &container->spawnPageTransform->transform())->GetComponent<EventPageModule>();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    RunUntil([page] { return page->eventCheckMarkEntities.size() == 3; }, 600);
    Frames(120);
    ASSERT_EQ(page->eventItemEntities.size(), 3u);
    auto shot = Capture("EventsPage");
    // Every tier item and check mark is on the screen, drawn, and the items do not overlap.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Box item = BoxOf(*page->eventItemEntities[i]);
        EXPECT_GT(item.area(), 60 * 60) << "the tier item is too small to see";
        EXPECT_TRUE(Inside(item, kScreen)) << item.x0 << "," << item.y0 << " - " << item.x1 << "," << item.y1;
        EXPECT_GT(Differing(*shot, item, kClear), item.area() / 3) << "the tier item is not drawn";
        if (i > 0) {
            EXPECT_LE(BoxOf(*page->eventItemEntities[i - 1]).x1, item.x0);
        }
        const Box mark = BoxOf(*page->eventCheckMarkEntities[i]);
        EXPECT_TRUE(Inside(mark, kScreen));
        EXPECT_GT(Differing(*shot, mark, kClear), 0) << "the check mark is not drawn " << mark.x0 << "," << mark.y0 << " - " << mark.x1 << "," << mark.y1;
    }
    // The event's name and dates and the premium button stand on the screen.
    for (engine::Component* w : {static_cast<engine::Component*>(page->eventName.get()),
                                 static_cast<engine::Component*>(page->date.get()),
                                 static_cast<engine::Component*>(page->buyPremiumButton.get())}) {
        const Box b = BoxOf(*w);
        EXPECT_TRUE(Inside(b, kScreen)) << w->gameObject().GetName();
        EXPECT_GT(Differing(*shot, b, kClear), 20) << w->gameObject().GetName() << " is not drawn";
    }
    // The bar's filled part: 5/6 of the way to the last tier's centre.
    const Box bar = BoxOf(*page->expProgressBar);
    EXPECT_TRUE(Inside(bar, kScreen));
    EXPECT_GT(Differing(*shot, bar, kClear), bar.area() / 2) << "the bar is not drawn " << bar.x0 << "," << bar.y0 << " - " << bar.x1 << "," << bar.y1;
}

TEST_F(RewardPagesImageTest, TheMailboxShowsItsEnvelopesAndTheClaimableMailsWindow) {
    if (!device) QM_SKIP_WITHOUT_GL(why);
    auto prefab = engine::LoadAssetNow<engine::Prefab>("prefabs/pages/MailboxPage");
    ASSERT_NE(prefab, nullptr);
    auto* page = engine::Instantiate(*prefab, &container->spawnPageTransform->transform())->GetComponent<MailboxPageEntity>();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    RunUntil([page] { return page->cachedPlayerMails.size() == 3; }, 300);
    Frames(10);
    ASSERT_EQ(page->cachedPlayerMails.size(), 3u);
    auto shot = Capture("Mailbox");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Box envelope = BoxOf(*page->cachedPlayerMails[i]);
        EXPECT_GT(envelope.area(), 100 * 30) << "the envelope is too small to see";
        EXPECT_TRUE(Inside(envelope, kScreen));
        EXPECT_LE(envelope.y1, 720 - 100) << "the envelope is under the menu's header bar";
        EXPECT_GT(Differing(*shot, envelope, kClear), envelope.area() / 3) << "the envelope is not drawn " << envelope.x0 << "," << envelope.y0 << " - " << envelope.x1 << "," << envelope.y1;
        EXPECT_TRUE(Inside(BoxOf(*page->cachedPlayerMails[i]->mailPromptHeader), envelope)) << "the title leaves its envelope";
        if (i > 0) {
            EXPECT_LE(BoxOf(*page->cachedPlayerMails[i]).y1, BoxOf(*page->cachedPlayerMails[i - 1]).y0);
        }
    }
    // The unread and the archived envelopes look different.
    const Box unread = BoxOf(*page->cachedPlayerMails[0]), archived = BoxOf(*page->cachedPlayerMails[2]);
    const engine::Color32 a = At(*shot, unread.x0 + 20, (unread.y0 + unread.y1) / 2);
    const engine::Color32 b = At(*shot, archived.x0 + 20, (archived.y0 + archived.y1) / 2);
    EXPECT_FALSE(a.r == b.r && a.g == b.g && a.b == b.b) << "unread and archived look alike";

    // The claimable mail's envelope window over the page: title, body, two tiles, claim.
    page->cachedPlayerMails[1]->promptButton->onClick.Invoke();
    Frames(10);
    EnvelopeWindowEntity* w = Envelope();
    ASSERT_NE(w, nullptr);
    auto open = Capture("MailEnvelope");
    const Box window = BoxOf(*w);
    EXPECT_TRUE(Inside(window, kScreen));
    for (engine::Component* part : {static_cast<engine::Component*>(w->mailPromptHeader.get()),
                                    static_cast<engine::Component*>(w->mailPromptBody.get()),
                                    static_cast<engine::Component*>(w->claimButton.get()),
                                    static_cast<engine::Component*>(w->closeButton.get())}) {
        const Box b = BoxOf(*part);
        EXPECT_TRUE(Inside(b, window)) << part->gameObject().GetName() << " leaves the window";
        EXPECT_GT(Differing(*open, b, kClear), 20) << part->gameObject().GetName() << " is not drawn";
    }
    int tiles = 0;
    for (RewardDisplay* t : w->rewardContent->GetComponentsInChildren<RewardDisplay>()) {
        const Box b = BoxOf(*t);
        EXPECT_TRUE(Inside(b, window)) << "a reward tile leaves the window";
        EXPECT_GT(b.area(), 40 * 40);
        ++tiles;
    }
    EXPECT_EQ(tiles, 2);
}

TEST_F(RewardPagesImageTest, TheLootBoxRevealTakesTheCasesRarityColourOnceOpened) {
    if (!device) QM_SKIP_WITHOUT_GL(why);
    api->replies["OpenCase"] = Ok(R"({"itemId":"SK001","supportedItems":["TestRifle"]})");
    auto* w = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
    ASSERT_NE(w, nullptr);
    w->SetInventoryItemReference(Case(backend::Scarcity::Rare));
    w->Show(false);
    RunUntil([w] { return w->itemPrepared; }, 600);
    Frames(10);
    ASSERT_TRUE(w->itemPrepared);
    OpenLootBoxAnimController* vfx = w->openLootBoxVFX.get();
    ASSERT_NE(vfx, nullptr);
    EXPECT_FALSE(vfx->backgroundAnimator->gameObject().activeSelf()) << "the background shows before the tap";

    // Opened: the background's animation gives it the case's rarity colour.
    Tap(w);
    Frames(60);
    const engine::Color rare = vfx->rarityColors.at(backend::Scarcity::Rare);
    EXPECT_EQ(vfx->backgroundImage->color, rare) << "the background never took the rarity colour";
    // The crate stands before the background, filmed by the loot-box camera.
    auto after = Capture("LootBoxReveal", false);  // flat colours: the crate box is checked below
    const auto channel = [](float v) { return uint8_t(std::lround(v * 255.0f)); };
    const engine::Color32 rare32{channel(rare.r), channel(rare.g), channel(rare.b), 255};
    for (const Box& corner : {Box{20, 20, 200, 120}, Box{1080, 20, 1260, 120}}) {
        EXPECT_LT(Differing(*after, corner, rare32), corner.area() / 10) << "the corner is not the rarity colour";
    }
    ASSERT_NE(w->lootBoxCamGO.get(), nullptr);
    const auto* lootCam = w->lootBoxCamGO->GetComponent<engine::Camera>();
    ASSERT_NE(lootCam, nullptr);
    ASSERT_FALSE(w->pooledEntities.empty());
    Entity* crate = w->pooledEntities[0].get();
    ASSERT_NE(crate, nullptr);
    // The crate's box on the image: its renderers' bounds through the loot-box camera.
    Box crateBox{1280, 720, 0, 0};
    for (const engine::Renderer* r : crate->GetComponentsInChildren<engine::Renderer>(false)) {
        const engine::Bounds b = r->bounds();
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                                         i & 4 ? b.max().z : b.min().z};
            const engine::Vector3 p = lootCam->WorldToScreenPoint(corner);
            ASSERT_GT(p.z, 0.0f) << "the crate is behind the loot-box camera";
            crateBox.x0 = std::min(crateBox.x0, std::clamp(int(p.x), 0, 1280));
            crateBox.y0 = std::min(crateBox.y0, std::clamp(int(p.y), 0, 720));
            crateBox.x1 = std::max(crateBox.x1, std::clamp(int(p.x), 0, 1280));
            crateBox.y1 = std::max(crateBox.y1, std::clamp(int(p.y), 0, 720));
        }
    }
    ASSERT_GT(crateBox.area(), 40 * 40) << "the crate is off the screen or too small to see";
    EXPECT_GT(Differing(*after, crateBox, rare32), crateBox.area() / 4) << "the crate is not drawn over the background";
    // Skipped to its end, it keeps the colour.
    Tap(w);
    Tap(w);
    Frames(30);
    EXPECT_EQ(vfx->backgroundImage->color, rare);
    w->Close(false);
}

}  // namespace

namespace {

// The profile page as the player sees it (ProfilePage.png): the card on the left of the page,
// the operator showcase standing on its right, both drawn; then the inventory with its one case
// (InventoryPage.png).
TEST_F(RewardPagesImageTest, TheProfilePageShowsTheCardBesideTheOperatorAndTheInventoryItsCase) {
    if (!device) QM_SKIP_WITHOUT_GL(why);
    RegisterPlayPageTypes();
    container->menuBook = std::make_shared<frontend::BookContainerScriptableObject>();
    menus_test::FileAuthoredWindow(manager, "ProfileWindowEntity");
    api->replies["GetPlayerLevel"] = Ok(R"({"level":1,"minXP":0,"currentXP":40})");
    const auto open = [this](const char* name) {
        frontend::PagePtr page = frontend::LoadPageIdentity(std::string("identities/pages/") + name, *container->menuBook);
        container->OpenPage(page);
        RunUntil([this, name] {
            return container->currentPage && container->currentPage->linkedPageObject &&
                   container->currentPage->linkedPageObject->name == name;
        }, 120);
        return container->currentPage.get();
    };
    auto* page = dynamic_cast<ProfilePageModule*>(open("ProfilePage"));
    ASSERT_NE(page, nullptr);
    RunUntil([page] { return page->operatorShowcaseEntity.get() != nullptr; }, 300);
    OperatorShowcaseEntity* showcase = page->operatorShowcaseEntity.get();
    ASSERT_NE(showcase, nullptr);
    Frames(30);
    auto shot = Capture("ProfilePage");
    auto* card = dynamic_cast<ProfileWindowEntity*>(page->currentWindow.get());
    ASSERT_NE(card, nullptr);
    const Box name = BoxOf(*card->Username);
    EXPECT_GT(name.area(), 0);
    EXPECT_LT(name.x1, 900) << "the card stands on the left";
    Box body{1280, 720, 0, 0};
    for (const engine::Renderer* r : showcase->GetComponentsInChildren<engine::Renderer>(false)) {
        const engine::Bounds b = r->bounds();
        if (b.size().x <= 0) continue;
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                                         i & 4 ? b.max().z : b.min().z};
            const engine::Vector3 p = cam->WorldToScreenPoint(corner);
            ASSERT_GT(p.z, 0.0f) << "the showcase is behind the camera";
            body.x0 = std::min(body.x0, std::clamp(int(p.x), 0, 1280));
            body.y0 = std::min(body.y0, std::clamp(int(p.y), 0, 720));
            body.x1 = std::max(body.x1, std::clamp(int(p.x), 0, 1280));
            body.y1 = std::max(body.y1, std::clamp(int(p.y), 0, 720));
        }
    }
    ASSERT_GT(body.area(), 60 * 200) << "the operator is off the screen or too small to see";
    EXPECT_GE(body.x0, BoxOf(*card).x1) << "the operator stands right of the card";
    EXPECT_GT(Differing(*shot, body, kClear), body.area() / 6) << "the operator is not drawn";

    db->playerInventoryData = backend::PlayerInvData{};
    db->playerInventoryData->inventory = {Case()};
    ASSERT_NE(open("InventoryPage"), nullptr);
    Frames(5);
    auto* inventory = dynamic_cast<InventoryPageModule*>(container->currentPage.get());
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->inventoryEntities.size(), 1u);
    auto inv = Capture("InventoryPage");
    const Box entry = BoxOf(*inventory->inventoryEntities[0]->itemPreview);
    EXPECT_GT(Differing(*inv, entry, kClear), entry.area() / 3) << "the case's entry is not drawn";
}

}  // namespace
