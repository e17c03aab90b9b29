// What the player sees of the shipped mode overlays: the free-for-all overlay of a full match
// (ten players, five cards on each side of the clock) at 1280 x 720 and at the phone's
// 1560 x 720, and the bomb-defuse round banner of a won and of a lost round with its effect.
// Each is compared with its reference image (tests/data/reference_images/overlay_*.png); the
// cards' rectangles are checked too: every card on the screen, none over another, over the
// mode's title or over the clock, its kills label inside it. And two kill-feed entries of a mode
// scene's HUD, a kill and a fall, each showing its icons (tests/data/reference_images/kill_feed.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/effects/anim_vfx_entity.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "core/vfx_manager.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "engine/ui_layout.hpp"
#include "hud/screens/gamemode_ui.hpp"
#include "hud/screens/hud_feedback.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/mode_overlays.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "match/game_mode_events.hpp"
#include "net/net_types.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "support/item_database_holder.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace quelmark::hud {
namespace {

constexpr int kReferenceScale = 2;

struct Box {
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 - 0.5f && o.x0 < x1 - 0.5f && y0 < o.y1 - 0.5f && o.y0 < y1 - 0.5f; }
    bool Inside(const Box& o) const { return x0 >= o.x0 - 0.5f && x1 <= o.x1 + 0.5f && y0 >= o.y0 - 0.5f && y1 <= o.y1 + 0.5f; }
};

Box BoxOf(const engine::Component& c) {
    engine::Vector3 w[4];
    c.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(w);
    return {w[0].x, w[0].y, w[2].x, w[2].y};
}

// The first text of the overlay's children under an object of that name.
engine::Text* Named(engine::Component& root, const char* name) {
    for (engine::Text* t : root.GetComponentsInChildren<engine::Text>(true))
        if (t->gameObject().GetName() == name) return t;
    return nullptr;
}

class OverlayImageTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        RegisterHudScreenTypes();
        platform::UseRecordingAudio();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
        settings = std::make_shared<MatchSettings>();
        match->settings = settings;
    }
    void TearDown() override {
        device.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        WorldTest::TearDown();
    }
    bool Open(int width, int height) {
        why = testing_support::OpenOffscreenCanvas(width, height, {0.32f, 0.42f, 0.5f, 1}, device, cam, canvas);
        return device != nullptr;
    }
    GamemodeUIBase* Overlay(const char* mode) {
        IdentityPtr identity =
            LoadAuthoredIdentity(engine::AssetReference{std::string("identities/hud/overlays/") + mode}, "test", "overlay");
        Entity* entity =
            identity ? PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, &canvas->transform()) : nullptr;
        return entity ? dynamic_cast<GamemodeUIBase*>(OverlayOf(entity)) : nullptr;
    }
    std::shared_ptr<engine::Texture2D> Shot() {
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }
    void Compare(const engine::Texture2D& shot, const std::string& name) {
        const std::string reference = std::string(QM_HUD_TEST_SOURCE_DIR) + "/../data/reference_images/" + name + ".png";
        const auto r = testing_support::CompareWithReference(*testing_support::ReduceImage(shot, kReferenceScale), reference, name);
        EXPECT_TRUE(r.passed) << r.message;
    }

    std::string why;
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
    MatchSettingsPtr settings;
};

// A catalogue of one operator that has no portrait of its own.
void OperatorWithoutAPortrait(const char* id) {
    auto db = std::make_shared<backend::ItemDatabase>();
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId(id);
    db->operatorClientDatabase.push_back(op);
    db->cachedOperatorClientServerData.TryAdd(id, op);
    testing_support::HoldItemDatabase(db);
}

// The share of the shot's pixels inside the box that are (near) white.
float WhiteShare(const engine::Texture2D& shot, const Box& box) {
    int white = 0, all = 0;
    for (int y = int(box.y0) + 1; y < int(box.y1) - 1; ++y)
        for (int x = int(box.x0) + 1; x < int(box.x1) - 1; ++x) {
            const engine::Color c = shot.GetPixel(x, y);
            ++all;
            if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
        }
    return all ? float(white) / float(all) : 1.0f;
}

// Ten players of a free-for-all, ranked by kills: the three best carry their badges, the local
// player's card its own colour.
TEST_F(OverlayImageTest, TheFreeForAllCardsStandApartBesideTheClockOnBothScreens) {
    struct Screen {
        int width;
        const char* reference;
    };
    for (const Screen& screen : {Screen{1280, "overlay_ffa_1280"}, Screen{1560, "overlay_ffa_1560"}}) {
        SCOPED_TRACE(screen.width);
        if (!Open(screen.width, 720)) QM_SKIP_WITHOUT_GL(why);
        match->gamemode = MatchGameModeType::FreeForAll;
        settings->maxPlayers = 10;
        match->players.clear();
        for (int i = 0; i < 10; ++i) {
            auto p = Player(i == 0 ? "me" : "p" + std::to_string(i), i + 1);
            p->playerName = "Player " + std::to_string(i);
            p->SetKills(i == 0 ? 7 : (i * 5) % 11);
            match->players.push_back(p);
        }
        net->SetCurrentMatch(nullptr);
        net->SetCurrentMatch(match);
        GamemodeUIBase* overlay = Overlay("FreeForAll");
        ASSERT_NE(overlay, nullptr);
        Frames(2);
        ASSERT_EQ(overlay->cachedAvatars().size(), 10u);
        const Box screenBox{0, 0, float(screen.width), 720};
        std::vector<Box> taken{BoxOf(*Named(*overlay, "ModeTitle")), BoxOf(*overlay->timerText)};
        int badges = 0;
        for (const auto& ref : overlay->cachedAvatars()) {
            auto* card = dynamic_cast<PlayerAvatarFFA*>(ref.get());
            ASSERT_NE(card, nullptr);
            const Box box = BoxOf(*card);
            EXPECT_TRUE(box.Inside(screenBox)) << "a card off the screen";
            for (const Box& other : taken) EXPECT_FALSE(box.Overlaps(other)) << "a card over another card, the title or the clock";
            taken.push_back(box);
            ASSERT_TRUE(card->statsText);
            EXPECT_TRUE(BoxOf(*card->statsText).Inside(box));
            EXPECT_GE(BoxOf(*card->statsText).x1 - BoxOf(*card->statsText).x0, 2.0f * card->statsText->fontSize)
                << "room for two digits";
            if (card->rankDisplayImage && card->rankDisplayImage->gameObject().activeInHierarchy()) {
                ++badges;
                EXPECT_TRUE(BoxOf(*card->rankDisplayImage).Inside(screenBox));
            }
        }
        EXPECT_EQ(badges, 3);
        const auto shot = Shot();
        ASSERT_EQ(shot->width, screen.width);
        Compare(*shot, screen.reference);
        engine::DestroyImmediate(&overlay->gameObject());
        device.reset();
    }
}

// A full bomb-defuse match, five a side, at 1280 x 720 and at the phone's 1560 x 720: every card
// on the screen, clear of the others, of the mode's title, the round, the scores and the clock;
// the own side's cards (an operator without a portrait of its own) and a spotted enemy's show
// the plain portrait, an unspotted enemy's the unknown sign, the seat of one who left the empty slot:
// none is a plain white square.
TEST_F(OverlayImageTest, TheTeamCardsStandClearOfTheTitleAndShowAPortraitOnBothScreens) {
    struct Screen {
        int width;
        const char* reference;
    };
    OperatorWithoutAPortrait("OP10");
    for (const Screen& screen : {Screen{1280, "overlay_team_1280"}, Screen{1560, "overlay_team_1560"}}) {
        SCOPED_TRACE(screen.width);
        if (!Open(screen.width, 720)) QM_SKIP_WITHOUT_GL(why);
        match->gamemode = MatchGameModeType::BombDefuse;
        settings->maxPlayers = 10;
        match->players.clear();
        for (int i = 0; i < 10; ++i) {
            auto p = Player(i == 0 ? "me" : "p" + std::to_string(i), i + 1);
            p->playerName = "Player " + std::to_string(i);
            const bool own = i % 2 == 0;
            p->team = own ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
            p->SetSide(own ? PlayerSide::Attacker : PlayerSide::Defender);
            auto pick = std::make_shared<SelectionResult>();
            pick->SetOperator("OP10");
            p->selectionResult = pick;
            if (i == 1) p->customProperties->UpdateBoxed("spotted", std::any(true));
            match->players.push_back(p);
        }
        net->SetCurrentMatch(nullptr);
        net->SetCurrentMatch(match);
        auto* overlay = dynamic_cast<GamemodeCQBUIBase*>(Overlay("BombDefuse"));
        ASSERT_NE(overlay, nullptr);
        Frames(2);
        // The last player of the other side leaves: his seat stays, empty.
        match->players.pop_back();
        overlay->OnMatchStateChanged(MatchState::WaitingForPlayersToBeReadyInMatchPhase, MatchState::PreparationPhase,
                                     NetworkHashtable{});
        Frames(2);
        ASSERT_EQ(overlay->cachedAvatars().size(), 10u);
        const Box screenBox{0, 0, float(screen.width), 720};
        std::vector<Box> taken{BoxOf(*Named(*overlay, "ModeTitle")), BoxOf(*overlay->roundText),
                               BoxOf(*overlay->resistanceScoreText), BoxOf(*overlay->lastOrderScoreText),
                               BoxOf(*overlay->timerText)};
        std::vector<Box> previews;
        int portraits = 0, empty = 0;
        for (const auto& ref : overlay->cachedAvatars()) {
            auto* card = dynamic_cast<PlayerAvatarBombDefuse*>(ref.get());
            ASSERT_NE(card, nullptr);
            const Box box = BoxOf(*card);
            EXPECT_TRUE(box.Inside(screenBox)) << "a card off the screen";
            for (const Box& other : taken)
                EXPECT_FALSE(box.Overlaps(other)) << "a card over another card, the title, the round, a score or the clock";
            taken.push_back(box);
            ASSERT_TRUE(card->operatorPreview);
            const auto& sprite = card->operatorPreview->sprite;
            ASSERT_TRUE(sprite) << "a preview without a picture draws white";
            if (sprite == card->unavailable) ++empty;
            if (sprite != card->unavailable && sprite != card->unknownOperator) ++portraits;
            previews.push_back(BoxOf(*card->operatorPreview));
        }
        EXPECT_EQ(portraits, 6) << "the own five and the spotted enemy";
        EXPECT_EQ(empty, 1);
        const auto shot = Shot();
        ASSERT_EQ(shot->width, screen.width);
        for (const Box& preview : previews) EXPECT_LT(WhiteShare(*shot, preview), 0.5f) << "a white square";
        Compare(*shot, screen.reference);
        engine::DestroyImmediate(&overlay->gameObject());
        device.reset();
    }
}

// Every shipped overlay names its won and lost effects (the team overlays their match effects
// too), and each is a prepared effect with an animator.
TEST_F(OverlayImageTest, EveryShippedOverlayNamesItsResultEffects) {
    if (!Open(1280, 720)) QM_SKIP_WITHOUT_GL(why);
    match->players = {Player("me", 1)};
    settings->maxPlayers = 2;
    net->SetCurrentMatch(match);
    VFXManager* vfx = VFXManager::instance();
    ASSERT_NE(vfx, nullptr);
    for (const char* mode : {"BombDefuse", "IntelGather", "SecureTheArea", "FreeForAll", "Practice", "Tutorial"}) {
        SCOPED_TRACE(mode);
        GamemodeUIBase* overlay = Overlay(mode);
        ASSERT_NE(overlay, nullptr);
        std::vector<IdentityPtr> effects{overlay->wonMatchClipIdentity, overlay->lostMatchClipIdentity};
        if (auto* team = dynamic_cast<GamemodeCQBUIBase*>(overlay)) {
            effects.push_back(team->wonMatchClipIdentityFinalRound);
            effects.push_back(team->lostMatchClipIdentityFinalRound);
        }
        Frames(10);
        for (const IdentityPtr& effect : effects) {
            ASSERT_TRUE(effect);
            const auto it = std::find_if(vfx->cachedAnimators.begin(), vfx->cachedAnimators.end(),
                                         [&](const auto& e) { return e.first && *e.first == *effect; });
            ASSERT_NE(it, vfx->cachedAnimators.end()) << effect->name << " was not prepared";
            ASSERT_TRUE(it->second.entity);
            EXPECT_EQ(it->second.entity->animators.size(), 1u);
            EXPECT_NE(it->second.entity->GetComponent<engine::Image>(), nullptr);
        }
        engine::DestroyImmediate(&overlay->gameObject());
    }
    EXPECT_EQ(vfx->cachedAnimators.size(), 4u) << "four effects, each prepared once";
}

// A won round and then a lost one in a bomb-defuse match: each plays its own effect, a band
// sweeping open behind the banner's "VICTORY" or "DEFEAT" (the one before hidden), and the wait
// for the next round hides the banner.
TEST_F(OverlayImageTest, AWonAndALostRoundPlayTheirEffectsBehindTheBanner) {
    if (!Open(1280, 720)) QM_SKIP_WITHOUT_GL(why);
    match->gamemode = MatchGameModeType::BombDefuse;
    settings->maxPlayers = 4;
    match->players.clear();
    for (int i = 0; i < 4; ++i) {
        auto p = Player(i == 0 ? "me" : "p" + std::to_string(i), i + 1);
        p->playerName = "Player " + std::to_string(i);
        p->team = i % 2 == 0 ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
        p->SetSide(i % 2 == 0 ? PlayerSide::Attacker : PlayerSide::Defender);
        match->players.push_back(p);
    }
    auto scores = [&](int resistance, int lastOrder, int round) {
        NetworkHashtable& t = settings->matchCustomProperties;
        for (const char* key : {"Resistance", "LastOrder", "Round"}) t.RemoveKey(key);
        t.Add("Resistance", resistance);
        t.Add("LastOrder", lastOrder);
        t.Add("Round", round);
    };
    scores(0, 0, 1);
    net->SetCurrentMatch(match);
    auto* overlay = dynamic_cast<GamemodeCQBUIBase*>(Overlay("BombDefuse"));
    ASSERT_NE(overlay, nullptr);
    Frames(3);
    struct Round {
        int resistance, lastOrder;
        const char* effect;
        const char* text;
        const char* reference;
    };
    engine::Image* before = nullptr;
    for (const Round& round : {Round{1, 0, "RoundWonEffect", "VICTORY", "overlay_round_won"},
                               Round{1, 1, "RoundLostEffect", "DEFEAT", "overlay_round_lost"}}) {
        SCOPED_TRACE(round.text);
        scores(round.resistance, round.lastOrder, round.resistance + round.lastOrder + 1);
        match->matchState = MatchState::RoundEndedPhase;
        overlay->OnMatchStateChanged(MatchState::GamePhase, MatchState::RoundEndedPhase, NetworkHashtable{});
        ASSERT_TRUE(overlay->endScreenImage);
        engine::Image* image = overlay->endScreenImage.get();
        auto* effect = image->GetComponent<AnimVFXEntity>();
        ASSERT_NE(effect, nullptr) << "the round played no prepared effect";
        EXPECT_EQ(effect->identityType ? effect->identityType->name : "", round.effect);
        EXPECT_TRUE(image->gameObject().activeInHierarchy());
        EXPECT_EQ(overlay->endScreenText->text, round.text);
        EXPECT_TRUE(overlay->endScreenText->gameObject().activeInHierarchy());
        if (before) {
            EXPECT_FALSE(before->gameObject().activeSelf()) << "the earlier effect stays up";
        }
        Frames(2);
        EXPECT_TRUE(effect->animators[0]->GetCurrentAnimatorStateInfo(0).IsName("Sweep"));
        Frames(60);
        const auto shot = Shot();
        for (const auto& card : overlay->cachedAvatars()) {
            auto* team = dynamic_cast<PlayerAvatarCQB*>(card.get());
            ASSERT_TRUE(team && team->operatorPreview);
            EXPECT_LT(WhiteShare(*shot, BoxOf(*team->operatorPreview)), 0.5f) << "a white square";
        }
        Compare(*shot, round.reference);
        match->matchState = MatchState::WaitingForPlayersToBeReadyInMatchPhase;
        match::WaitingForPlayersToBeReadyInMatch().Invoke(NetworkHashtable{});
        EXPECT_FALSE(image->gameObject().activeInHierarchy()) << "the banner stays after the round";
        overlay->gameObject().SetActive(true);
        before = image;
    }
}

}  // namespace
// The kill-feed entry template of a mode scene's HUD, two copies in a column as narrow as the
// phone's: a kill (the killer's name over the weapon's place, the skull and the victim's name)
// and a fall (the fell-down arrow and the victim's name). Neither icon is a plain square.
TEST_F(OverlayImageTest, AKillAndAFallInTheKillFeedShowTheirIcons) {
    if (!Open(200, 112)) QM_SKIP_WITHOUT_GL(why);
    net->SetCurrentMatch(match);
    engine::SceneManager::LoadScene("Subway_BombDefuse", engine::LoadSceneMode::Additive);
    Frames(1);
    auto managers = engine::FindObjectsOfType<MatchGameplayUIManager>(true);
    ASSERT_EQ(managers.size(), 1u);
    ASSERT_TRUE(managers[0]->killFeedEntryPrefab);
    auto* column = engine::GameObject::Create("Column");
    auto* rt = column->AddComponent<engine::RectTransform>();
    column->transform().SetParent(&canvas->transform(), false);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({-40, -16});
    auto* layout = column->AddComponent<engine::VerticalLayoutGroup>();
    layout->spacing = 4;
    layout->childControlHeight = false;
    layout->childForceExpandHeight = false;
    for (const bool fall : {false, true}) {
        engine::GameObject* entry = engine::Instantiate(managers[0]->killFeedEntryPrefab.get(), &column->transform());
        ASSERT_NE(entry, nullptr);
        entry->SetActive(true);
        auto* parts = entry->GetComponent<KillFeedEntryManager>();
        ASSERT_NE(parts, nullptr);
        KillFeed::Entry shown;
        shown.offenderText = fall ? "" : "ALICE";
        shown.victimText = "BOB";
        shown.fellDown = fall;
        parts->Render(shown);
        engine::Image* icon = (fall ? parts->fellDownImage : parts->basicKillImage).get();
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->gameObject().activeInHierarchy());
        EXPECT_TRUE(icon->sprite) << "a plain square";
    }
    engine::SceneManager::UnloadSceneAsync("Subway_BombDefuse");
    Frames(2);
    Compare(*Shot(), "kill_feed");
}

}  // namespace quelmark::hud
