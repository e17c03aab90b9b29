// The multiplayer page's tiles: the lock of a party member who is not the host, the chosen
// mode in the page-data cache and the search page opened, the custom-match tile's create and
// join, and the page spawning one tile every quarter second.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "frontend/page_container.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/session/stormvale_network.hpp"
#include "lobby_window_fixture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using frontend::WindowManager;

// The tests build tiles by hand or from authored identities and drive them through party state,
// clicks and frames. A tile's Choose writes the mode to PageContainer under kGameModeCacheKey and
// raises openNewPageEvent with the linked page, unless the tile is locked. The lock depends on the
// party in net, so a test sets the party up before it builds a tile, or tells the tile of a change
// afterwards. The cache outlives a single tile, and so it is cleared between cases and in
// TearDown. Timed checks count 60 frames to the second.
class MultiplayerTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        RegisterMultiplayerTypes();
        RegisterSignInWindowTypes();
        // Registered under its name for the test in which JoinMatch opens the room-code window.
        manager->windows["JoinRoomWindow"] = LoadAuthoredIdentity(
            engine::AssetReference{"identities/windows/JoinRoomWindow"}, "MultiplayerTest", "JoinRoomWindow");
        // Party lists and hosts in the tests are compared with this id, so "P-me" always stands
        // for the local player.
        StormvaleNetwork::localPlayer().playerID = "P-me";
    }
    void TearDown() override {
        // The cached mode is reached through a static call and isn't part of the fixture, so a
        // leftover entry could be read by the next test.
        frontend::PageContainer::RemoveCachedData(kGameModeCacheKey);
        LobbyWindowsTest::TearDown();
    }
    // The lock is wired while the tile is inactive, because activation is when the tile first
    // shows or hides it. Set the party before calling this if the lock is to be checked straight
    // away.
    template <class T>
    T* Tile() {
        engine::GameObject* go = engine::GameObject::Create("Tile");
        lock = engine::GameObject::Create("Lock");
        lock->transform().SetParent(&go->transform(), false);
        go->SetActive(false);
        T* tile = go->AddComponent<T>();
        tile->lockGo = engine::Ref<engine::GameObject>(lock);
        go->SetActive(true);
        return tile;
    }

    // Points at the lock of the tile built last; each call to Tile replaces it.
    engine::GameObject* lock = nullptr;
};

TEST_F(MultiplayerTest, ATileIsLockedForAPartyMemberWhoIsNotTheHostAndItsClickDoesNothing) {
    struct Case {
        std::vector<std::string> party;
        std::string host;
        bool locked;
    };
    // A tile locks only when the party has more than one member and someone else is host. A party
    // of just P-me stays unlocked even with P-other as host, and P-me hosting three is unlocked
    // too.
    const Case cases[] = {{{}, "", false},
                          {{"P-me"}, "P-other", false},
                          {{"P-me", "P-2", "P-3"}, "P-me", false},
                          {{"P-me", "P-2"}, "P-2", true}};
    for (const Case& c : cases) {
        // The party sizes 0, 1, 3 and 2 all differ, so the size alone tells which case failed.
        SCOPED_TRACE(c.party.size());
        if (c.party.empty())
            net->party = nullptr;
        else
            Party(c.party, c.host);
        auto* tile = Tile<SearchMatchButton>();
        EXPECT_EQ(lock->activeSelf(), c.locked);
        auto page = std::make_shared<IdentityType>();
        page->name = "SearchPage";
        tile->pageSearchMatchLink = page;
        tile->AssignMatchSearchInfo(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard"));
        std::vector<IdentityPtr> opened;
        tile->openNewPageEvent.AddListener(engine::Delegate<IdentityPtr>([&](const IdentityPtr& p) { opened.push_back(p); }));
        // The cases before the locked one each leave an entry. Without this removal the locked
        // case would find the old one and fail its check that nothing was cached.
        frontend::PageContainer::RemoveCachedData(kGameModeCacheKey);
        tile->Choose();
        std::optional<std::string> cached = frontend::PageContainer::GetRegisteredCachedData(kGameModeCacheKey);
        if (c.locked) {
            EXPECT_TRUE(opened.empty());
            EXPECT_FALSE(cached);
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        // Compares pointers: the event must hand over the very page that was linked, not one with
        // the same name.
        EXPECT_EQ(opened[0], page);
        ASSERT_TRUE(cached);
        GameModesItems read;
        // The cache holds a string, so reading it back checks that the mode survives being written
        // and parsed.
        ASSERT_TRUE(ReadGameModeCache(*cached, read));
        EXPECT_EQ(read.matchType, MatchType::UnRanked);
        EXPECT_EQ(read.mapName, "TestYard");
    }
    // The lock follows the party's messages.
    Party({"P-me", "P-2"}, "P-me");
    auto* tile = Tile<SearchMatchButton>();
    EXPECT_FALSE(lock->activeSelf());
    // The tile isn't rebuilt here. Changing the host and then passing on the message must be
    // enough to turn the lock on.
    net->party->UpdateHost("P-2");
    tile->PartyOwnershipChanged();
    EXPECT_TRUE(lock->activeSelf());
}

TEST_F(MultiplayerTest, ACustomTileStoresItsOwnModeWithoutAMap) {
    auto* tile = Tile<SearchMatchButton>();
    tile->isCustomMatch = true;
    tile->matchType = MatchType::Custom;
    tile->matchGameMode = MatchGameModeType::BombDefuse;
    // The assigned record differs from the tile's own fields in type, mode and map. A custom tile
    // keeps its own type and mode, and the map comes out empty instead of "Subway".
    tile->AssignMatchSearchInfo(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "Subway"));
    tile->Choose();
    GameModesItems read;
    ASSERT_TRUE(ReadGameModeCache(*frontend::PageContainer::GetRegisteredCachedData(kGameModeCacheKey), read));
    EXPECT_EQ(read.matchGameMode, MatchGameModeType::BombDefuse);
    EXPECT_EQ(read.matchType, MatchType::Custom);
    EXPECT_EQ(read.mapName, "");
}

TEST_F(MultiplayerTest, CreatingARoomWaitsEightSecondsForItAndJoiningOpensTheRoomCodeWindow) {
    auto* tile = Tile<CustomMatchPanel>();
    tile->CreateNewMatch();
    auto waiting = WindowManager::CachedWindows<WaitingWindowEntity>();
    ASSERT_EQ(waiting.size(), 1u);
    // At 60 frames a second eight seconds are 480 frames. 474 stops just short, and the 12 below
    // bring it to 486, just past the limit, when the failure text must be showing.
    Frames(474);  // 7.9 s
    EXPECT_TRUE(waiting[0]->gameObject().activeSelf());
    EXPECT_NE(waiting[0]->shownText(), "Couldn't connect to custom match");
    Frames(12);
    EXPECT_EQ(waiting[0]->shownText(), "Couldn't connect to custom match");
    // Two more seconds give the message time to be read and the window to close itself. The window
    // is hidden rather than destroyed, so the pointer taken earlier still serves.
    Frames(120);
    EXPECT_FALSE(waiting[0]->gameObject().activeSelf());
    tile->JoinMatch();
    auto joins = WindowManager::CachedWindows<JoinRoomWindow>();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_TRUE(joins[0]->gameObject().activeSelf());
    EXPECT_TRUE(joins[0]->listening());
    // Locked: neither does anything.
    joins[0]->Close(false);
    // The tile was built without this party and was unlocked then, so the refusal has to come from
    // the party as it now stands.
    Party({"P-me", "P-2"}, "P-2");
    tile->JoinMatch();
    EXPECT_FALSE(joins[0]->gameObject().activeSelf());
}

TEST_F(MultiplayerTest, ThePageClearsItsOldTilesAndSkipsRecordsWithoutATemplate) {
    engine::GameObject* go = engine::GameObject::Create("MultiplayerPage");
    auto* page = go->AddComponent<MultiplayerPageModule>();
    engine::GameObject* area = engine::GameObject::Create("Tiles");
    page->spawnGameModeTransform = engine::Ref<engine::RectTransform>(area->AddComponent<engine::RectTransform>());
    // A child left from before must be gone after Initialize, or old tiles would pile up beside
    // new ones.
    engine::GameObject::Create("Old")->transform().SetParent(&area->transform(), false);
    // The page is given no template for either record, so both must be passed over without adding
    // a null or half-made tile to gameModeUIObjects.
    page->gameModesList = {GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "Subway"),
                           GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard")};
    page->Initialize();
    Frames(1);
    EXPECT_TRUE(area->transform().children().empty()) << "the old tiles are destroyed";
    EXPECT_TRUE(page->gameModeUIObjects.empty());
}

}  // namespace menus_test

namespace menus_test {

TEST_F(MultiplayerTest, ATileSlidesOntoItsPlaceAtItsSpeedWhileItsContentFadesAndItsNameComesToFullOpacity) {
    engine::GameObject* go = engine::GameObject::Create("Tile");
    go->SetActive(false);
    // The tile's own position is the target. The content starts 30 right of it and 40 above, and
    // sqrt(30 * 30 + 40 * 40) = 50 units is the whole slide.
    go->transform().SetPosition({200, 100, 0});
    engine::GameObject* content = engine::GameObject::Create("Content");
    content->transform().SetParent(&go->transform(), false);
    content->transform().SetPosition({230, 140, 0});  // 50 away from the tile
    engine::GameObject* name = engine::GameObject::Create("Name");
    name->transform().SetParent(&content->transform(), false);
    auto* text = name->AddComponent<engine::Text>();
    // The name starts fully transparent, so any alpha seen later comes from the tile's own fade.
    text->SetCanvasRendererColor({1, 1, 1, 0});
    auto* tile = go->AddComponent<SearchMatchButton>();
    tile->contentObject = engine::Ref<engine::GameObject>(content);
    // This is the transform that slides; the tile itself stays put.
    tile->parentObject = engine::Ref<engine::Transform>(&content->transform());
    tile->lerpSpeed = 60;  // one unit a frame
    tile->gameModeNameText = engine::Ref<engine::Text>(text);
    tile->textAlphaLerpSpeed = 1;
    go->SetActive(true);
    EXPECT_TRUE(tile->slidingIn());
    Frames(10);
    // Ten frames cover 10 of the 50 units, a fifth of the way: 30 / 5 = 6 in x and 40 / 5 = 8 in
    // y.
    const engine::Vector3 p = content->transform().position();
    EXPECT_NEAR(p.x, 230 - 6, 1e-3f) << "10 units along the 3-4-5 line";
    EXPECT_NEAR(p.y, 140 - 8, 1e-3f);
    // At speed 1 the alpha gains 1/60 a frame, about 0.167 after ten. The tolerance of 0.03 allows
    // for nearly two frames either way.
    EXPECT_NEAR(text->canvasRendererColor().a, 10.0f / 60.0f, 0.03f);
    // That makes 49 frames, one unit short of the place, so the tile must still be sliding; two
    // more take it past 50.
    Frames(39);
    EXPECT_TRUE(tile->slidingIn());
    Frames(2);
    // Compared without a tolerance: the last step must stop on the target instead of overshooting
    // or leaving a rounding error.
    EXPECT_EQ(content->transform().position().x, 200.0f) << "lands exactly";
    EXPECT_EQ(content->transform().position().y, 100.0f);
    EXPECT_FALSE(tile->slidingIn());
    // The slide ended by frame 51, when the alpha was only about 0.85, so the fade has to go on by
    // itself. By frame 71 it is past its 60 frames and must be held at exactly 1.
    Frames(20);
    EXPECT_EQ(text->canvasRendererColor().a, 1.0f);
}

}  // namespace menus_test

namespace menus_test {

// The shipped tiles, spawned as the multiplayer page spawns them: each starts with its content
// below its place, slides it up onto the tile and lands exactly; the mode tile's name comes to
// full opacity.
TEST_F(MultiplayerTest, TheShippedTilesSlideTheirContentOntoTheirPlace) {
    engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* area = engine::GameObject::Create("Tiles");
    area->transform().SetParent(&canvas->transform(), false);
    area->AddComponent<engine::RectTransform>();
    for (const char* name : {"GameModeTile", "CustomMatchTile"}) {
        IdentityPtr identity = LoadAuthoredIdentity(engine::AssetReference{std::string("identities/menu/") + name},
                                                    "MultiplayerTest", name);
        ASSERT_TRUE(identity) << name;
        Entity* tile = PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, &area->transform());
        ASSERT_NE(tile, nullptr) << name;
        // Both tiles are fetched through their common base, which owns the slide; only the mode
        // tile is narrowed further below.
        auto* panel = tile->gameObject().GetComponent<MatchPanel>();
        ASSERT_NE(panel, nullptr) << name;
        ASSERT_TRUE(panel->contentObject) << name;
        ASSERT_TRUE(panel->parentObject) << name;
        EXPECT_EQ(panel->contentObject->GetName(), "Content") << name;
        // The sliding transform must belong to the content itself; otherwise the slide would move
        // something else and leave the picture where it started.
        EXPECT_EQ(&panel->parentObject->gameObject(), panel->contentObject.get()) << name << ": the content slides";
        // At zero speed the content would never reach its place.
        EXPECT_GT(panel->lerpSpeed, 0.0f) << name;
        // Both positions are taken before any frame runs, while the content is still at its
        // starting point.
        const engine::Vector3 place = tile->gameObject().transform().position();
        const engine::Vector3 start = panel->parentObject->position();
        EXPECT_LT(start.y, place.y - 1) << name << ": the content starts below its place";
        EXPECT_TRUE(panel->slidingIn()) << name;
        // One second has to be enough for the authored distance and speed, and for the mode tile's
        // name to fade in completely.
        Frames(60);
        EXPECT_FALSE(panel->slidingIn()) << name;
        EXPECT_NEAR(panel->parentObject->position().x, place.x, 1e-3f) << name << ": lands on its place";
        EXPECT_NEAR(panel->parentObject->position().y, place.y, 1e-3f) << name;
        // Only the mode tile has a fading name, so the custom-match tile skips these checks.
        if (auto* mode = dynamic_cast<SearchMatchButton*>(panel)) {
            ASSERT_TRUE(mode->gameModeNameText) << name;
            EXPECT_EQ(mode->gameModeNameText->canvasRendererColor().a, 1.0f) << name;
            // A click on the content reaches the tile (the content is the tile's picture).
            auto* picture = panel->contentObject->GetComponent<engine::Image>();
            ASSERT_NE(picture, nullptr) << name;
            EXPECT_TRUE(picture->raycastTarget) << name;
        }
    }
}

}  // namespace menus_test
