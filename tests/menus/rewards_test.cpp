// The reward tile (amount, icon, name, info texts, claimed look, the blanked tile for an
// unknown item) and the info mark's message box.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/item_object.hpp"
#include "menus/info_button.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "menus/rewards.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Add;
using menus_test::Widget;

// Both fixtures use this path: RewardsTest makes it the icon of item SG, and InfoButtonTest loads
// it directly. It has to load as a real sprite, or the non-null assertions in both stop their
// tests.
constexpr const char* kIcon = "textures/store/BD0001_cover_sprite";

// A reward tile made in code, with every optional widget.
struct Tile {
    // Plain pointers to the widgets that the tile itself holds through its references, so a test
    // can read a widget without going through the tile. They own nothing.
    RewardDisplay* tile = nullptr;
    engine::Text* count = nullptr;
    engine::Text* name = nullptr;
    engine::Image* icon = nullptr;
    engine::GameObject* border = nullptr;
    engine::GameObject* canvasGlow = nullptr;
    engine::GameObject* mask = nullptr;
    SimpleInfoNavigationButton* info = nullptr;

    // With withName false, the tile's rewardNameText stays unset and name stays null, so a test
    // using such a tile must not read name. The other widgets are built either way.
    explicit Tile(bool withName = true) {
        engine::GameObject* go = Widget("RewardTile", nullptr);
        tile = go->AddComponent<RewardDisplay>();
        engine::Transform* t = &go->transform();
        tile->rewardCountText = Add<engine::Text>("Count", t);
        count = tile->rewardCountText.get();
        tile->rewardIconImage = Add<engine::Image>("Icon", t);
        icon = tile->rewardIconImage.get();
        if (withName) {
            tile->rewardNameText = Add<engine::Text>("Name", t);
            name = tile->rewardNameText.get();
        }
        border = Widget("Border", t);
        canvasGlow = Widget("CanvasGlow", t);
        mask = Widget("Mask", t);
        tile->borderGlow = engine::Ref<engine::GameObject>(border);
        tile->fullSizedCanvasGlow = engine::Ref<engine::GameObject>(canvasGlow);
        tile->collectedMask = engine::Ref<engine::GameObject>(mask);
        tile->rewardDescription = Add<SimpleInfoNavigationButton>("Info", t);
        info = tile->rewardDescription.get();
    }
};

RewardObject Reward(std::string item, int32_t amount) {
    RewardObject r;
    r.itemID = std::move(item);
    r.amount = amount;
    r.rewardType = RewardType::Item;
    return r;
}

class RewardsTest : public menus_test::MenuPagesTest {
protected:
    // Registers one item with an icon (SG) and one without (PR0002). Filling the same tile with
    // one after the other shows whether the first item's picture is removed.
    void SetUp() override {
        MenuPagesTest::SetUp();
        RegisterRewardTypes();
        auto gold = std::make_shared<ItemObjectBase>();
        gold->SetItemId("SG");
        gold->SetItemName("Storm Gold");
        gold->SetItemIcon(engine::AssetReference{kIcon});
        db->globalClientDatabase.push_back(gold);
        auto avatar = std::make_shared<ItemObjectBase>();
        avatar->SetItemId("PR0002");
        avatar->SetItemName("Fox avatar");
        db->globalClientDatabase.push_back(avatar);
    }
};

TEST_F(RewardsTest, ATileShowsTheAmountTheItemsIconAndNameAndTheInfoTexts) {
    Tile t;
    // Descriptions are looked up by item ID, and this one is entered before the tile is filled
    // because the info text is expected right after the call. PR0002 gets no entry here, which is
    // what the second half of the test depends on.
    t.tile->tempDescriptionDic["SG"] = "The premium currency";
    t.tile->InitializeReward(Reward("SG", 1250), false, false);
    EXPECT_EQ(t.count->text, "1250");
    EXPECT_EQ(t.name->text, "Storm Gold");
    ASSERT_NE(t.icon->sprite, nullptr);
    EXPECT_EQ(t.info->debugTitle, "Storm Gold");
    EXPECT_EQ(t.info->debugDescription, "The premium currency");
    EXPECT_EQ(t.tile->rewardObjectCache.itemID, "SG");

    // An item without a description keeps the info text it had; a negative amount in decimal.
    t.tile->InitializeReward(Reward("PR0002", -3), false, false);
    EXPECT_EQ(t.count->text, "-3");
    EXPECT_EQ(t.info->debugTitle, "Fox avatar");
    EXPECT_EQ(t.info->debugDescription, "The premium currency");
    EXPECT_EQ(t.icon->sprite, nullptr) << "an item without an icon";
}

TEST_F(RewardsTest, TheClaimedLookSwitchesOnlyTheGlowOfTheTilesCanvasKind) {
    struct Case {
        bool claimed, fullCanvas;
        bool border, canvasGlow, mask;
    };
    // Both glows start switched off in these cases, so a true in the glow columns means the tile
    // switched it on. An unclaimed tile lights the glow of its canvas kind and hides the mask; a
    // claimed one shows the mask. The rows cannot tell a glow that was switched off from one left
    // alone, which is why another tile follows the loop.
    const Case cases[] = {
        {false, false, true, false, false},
        {true, false, false, false, true},
        {false, true, false, true, false},
        {true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "claimed " << c.claimed << " full canvas " << c.fullCanvas);
        // A new tile for each row, so no row inherits the active states left by the one before.
        Tile t;
        t.border->SetActive(false);  // the other glow keeps its state
        t.canvasGlow->SetActive(false);
        t.tile->InitializeReward(Reward("SG", 1), c.claimed, c.fullCanvas);
        EXPECT_EQ(t.tile->isInCanvas, c.fullCanvas);
        EXPECT_EQ(t.border->activeSelf(), c.border);
        EXPECT_EQ(t.canvasGlow->activeSelf(), c.canvasGlow);
        EXPECT_EQ(t.mask->activeSelf(), c.mask);
    }
    // Claimed in a full-sized canvas with the border glow showing: the border glow stays.
    Tile t;
    // No glow is switched off beforehand here, so both are showing when the claimed look is
    // applied. The full-sized canvas's glow goes out, while the border glow, which belongs to the
    // other canvas kind, is left on.
    t.tile->InitializeReward(Reward("SG", 1), true, true);
    EXPECT_TRUE(t.border->activeSelf());
    EXPECT_FALSE(t.canvasGlow->activeSelf());
    EXPECT_TRUE(t.mask->activeSelf());
    // The call takes no canvas kind, so the tile has to go by the one given to InitializeReward:
    // the canvas glow comes back and the mask goes.
    t.tile->RewardUnClaimed();
    EXPECT_TRUE(t.canvasGlow->activeSelf());
    EXPECT_FALSE(t.mask->activeSelf());
}

TEST_F(RewardsTest, AnUnknownItemBlanksAReusedTileBeforeTheError) {
    Tile t;
    // The tile is filled with a known item first. On a new tile, empty texts and a null sprite
    // would prove nothing about blanking.
    t.tile->InitializeReward(Reward("SG", 500), false, false);
    ASSERT_NE(t.icon->sprite, nullptr);
    // Capturing starts after the first fill, so the count of one below covers just the failed
    // call.
    testing_support::LogCapture log;
    t.tile->InitializeReward(Reward("XX404", 7), false, false);
    EXPECT_TRUE(log.Contains("RewardDisplay: InitializeReward: Item with ID XX404 not found in database."));
    EXPECT_EQ(log.CountSubstring("RewardDisplay:"), 1);
    EXPECT_EQ(t.count->text, "");
    EXPECT_EQ(t.name->text, "");
    EXPECT_EQ(t.icon->sprite, nullptr);
    // The cache takes the new reward even though its item is unknown; it does not keep SG from the
    // earlier fill.
    EXPECT_EQ(t.tile->rewardObjectCache.itemID, "XX404");

    // A tile without a name text is filled all the same.
    Tile bare(false);
    bare.tile->InitializeReward(Reward("SG", 2), false, false);
    EXPECT_EQ(bare.count->text, "2");
    EXPECT_EQ(bare.info->debugTitle, "") << "the info texts come with the name text";
}

// ---------------------------------------------------------------- info mark

class InfoButtonTest : public menus_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterRewardTypes();
    }
    // The cast gives null when there is no active window or it is of another type, so a test must
    // check the result before using it.
    SimpleModalWindow* Modal() const { return dynamic_cast<SimpleModalWindow*>(manager->activeWindow()); }
};

TEST_F(InfoButtonTest, TheIconWinsOverTheImagesSpriteAndWithNeitherThereIsPlainText) {
    // The two sprites are separate objects and the test compares pointers, so it can tell which
    // source the window took its picture from.
    auto iconSprite = engine::LoadAssetNow<engine::Sprite>(kIcon);
    ASSERT_NE(iconSprite, nullptr);
    auto other = std::make_shared<engine::Sprite>();
    struct Case {
        bool withIcon, withImage;
        // Null means that no picture is expected and the window must use its plain text layout.
        engine::Sprite* shown;
    };
    const Case cases[] = {{true, true, iconSprite.get()}, {false, true, other.get()}, {false, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon " << c.withIcon << " image " << c.withImage);
        auto* b = Add<SimpleInfoNavigationButton>("Info", nullptr).get();
        b->debugTitle = "Tip";
        b->debugDescription = "Read this";
        b->localizedTitleID = 5;  // fixed texts win while debugText is set
        if (c.withIcon) b->icon = iconSprite;
        if (c.withImage) {
            b->imageIcon = Add<engine::Image>("Picture", nullptr);
            b->imageIcon->sprite = other;
        }
        b->TriggerActionButton();
        SimpleModalWindow* w = Modal();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->titleText->text, "Tip");
        // The description goes to a different text widget in each layout: iconDescriptionText
        // beside a picture, descriptionText without one. The picture's object must also be
        // switched off in the plain layout.
        if (c.shown) {
            EXPECT_EQ(w->iconImage->sprite.get(), c.shown);
            EXPECT_EQ(w->iconDescriptionText->text, "Read this");
            EXPECT_TRUE(w->iconImage->gameObject().activeSelf());
        } else {
            EXPECT_EQ(w->descriptionText->text, "Read this");
            EXPECT_FALSE(w->iconImage->gameObject().activeSelf());
        }
        // Closed at the end of each round, so the next button press does not start with this
        // round's window still open.
        w->Close(true);
    }
}

}  // namespace
