// The HUD's authored templates: the player cards the mode overlays spawn (team, bomb-defuse and
// free-for-all), the spectating overlay's strip entry and the symbol indicator load from the
// pool or their address with every part wired and no error.

#include <gtest/gtest.h>

#include "core/core_types.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "engine/scene_file.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/hud_symbol_indicator.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "hud/screens/player_spectation_avatar.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {
namespace {

// Loads shipped HUD prefabs through the real asset manifest and pool, then inspects the references
// wired into them. SetUp registers the component types, clears the static pool and asset state and
// reinstalls the scene loader, so that each test starts from the manifest on disk. FromPool turns
// an address into an identity and the identity into a pooled component, while the symbol indicator
// is instantiated directly from its prefab path. Both tests end by counting logged errors, so a
// prefab that loads but complains still fails.
class HudTemplatesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        player::RegisterPlayerTypes();
        RegisterHudScreenTypes();
        // The pool and the assets are reached through static calls and can outlive one fixture, so
        // they are emptied here as well as in TearDown; otherwise an instance left by an earlier
        // test could be handed out.
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    template <class T>
    T* FromPool(const char* identity) {
        // The address doubles as the last argument of the load. An identity that fails to load
        // gives null, which is why callers assert on the result before reading its fields.
        IdentityPtr id = LoadAuthoredIdentity(engine::AssetReference{identity}, "test", identity);
        return id ? PoolingManager::GetFromPool<T>(id) : nullptr;
    }
};

TEST_F(HudTemplatesTest, ThePlayerCardsComeFromThePoolWithTheirParts) {
    auto* team = FromPool<PlayerAvatarCQB>("identities/hud/avatars/TeamAvatar");
    ASSERT_NE(team, nullptr);
    auto* bomb = FromPool<PlayerAvatarBombDefuse>("identities/hud/avatars/BombDefuseAvatar");
    ASSERT_NE(bomb, nullptr);
    // The braced list needs a single element type, so the bomb card is cast up to the base card
    // and both go through the same checks.
    for (PlayerAvatarCQB* card : {team, static_cast<PlayerAvatarCQB*>(bomb)}) {
        EXPECT_TRUE(card->operatorPreview && card->healthFiller && card->borderImage);
        EXPECT_TRUE(card->unknownOperator && card->loading && card->eliminated && card->unavailable);
        EXPECT_TRUE(card->borderMe && card->borderOthers);
        // Disable has to swap the preview over to the card's own unavailable sprite, so it runs
        // after the wiring checks have shown that both references exist.
        card->Disable();
        EXPECT_EQ(card->operatorPreview->sprite, card->unavailable);
    }
    EXPECT_TRUE(bomb->hasDefuser);
    auto* ffa = FromPool<PlayerAvatarFFA>("identities/hud/avatars/FFAAvatar");
    ASSERT_NE(ffa, nullptr);
    EXPECT_TRUE(ffa->statsImage && ffa->statsText && ffa->rankDisplayImage);
    EXPECT_EQ(ffa->rankIcons.size(), 3u);
    // Three icons and no entry for None: a player outside the ranked states has no picture to look
    // up.
    EXPECT_FALSE(ffa->rankIcons.count(PlayerFFAState::None));
    auto* entry = FromPool<PlayerSpectationAvatar>("identities/hud/SpectationEntry");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->operatorImage && entry->crossedImage && entry->borderImage);
    EXPECT_TRUE(entry->borderSelectedSprite && entry->borderDefaultSprite);
    EXPECT_GT(entry->selectedSize, entry->defaultSize);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(HudTemplatesTest, TheSymbolIndicatorHasASymbolPerKind) {
    engine::GameObject* go = engine::Instantiate(std::string("prefabs/hud/SymbolIndicator"));
    ASSERT_NE(go, nullptr);
    auto* indicator = go->GetComponent<HudSymbolIndicatorEntity>();
    ASSERT_NE(indicator, nullptr);
    // The bound is written out, so a kind numbered above 4 is not checked until this loop is
    // extended.
    for (int kind = 0; kind <= 4; ++kind) {
        // Uses find because operator[] would insert an empty entry for a missing kind and hide the
        // gap.
        auto it = indicator->hudImageIndicators.find(static_cast<HudSymbolIndicatorType>(kind));
        ASSERT_NE(it, indicator->hudImageIndicators.end()) << kind;
        ASSERT_TRUE(it->second.icon);
        EXPECT_TRUE(it->second.icon->sprite);
        // Symbols are authored fully transparent, since nothing should show before the first pulse
        // raises the alpha.
        EXPECT_FLOAT_EQ(it->second.icon->color.a, 0);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
}  // namespace quelmark::hud
