#pragma once
// A headless engine with the shipped assets and every type the match HUD's scenes and templates
// name registered; the pool and the asset cache are emptied before and after each test.

#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/scene_file.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"

namespace testing_support {

class ShippedHudTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::RegisterCoreTypes();
        quelmark::RegisterNetTypes();
        quelmark::player::RegisterPlayerTypes();
        quelmark::match::RegisterMatchTypes();
        quelmark::hud::RegisterHudScreenTypes();
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
    }
    void TearDown() override {
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

}  // namespace testing_support
