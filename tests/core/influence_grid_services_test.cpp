/*
 * Adds the grid settings component to an object and checks its defaults, then asks for the loaded
 * map's grid to start and expects silence.
 */
#include "core/services/influence_grid_services.hpp"

#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

class MapInfluenceGridTest : public testing_support::EngineTest {};

TEST_F(MapInfluenceGridTest, WithoutTheBotsGridTheSettingsStayDataAndNothingStarts) {
    RegisterInfluenceGridServiceTypes();
    auto* go = engine::GameObject::Create("InfluenceGrid");
    auto* settings = go->AddComponent<MapInfluenceGrid>();
    EXPECT_EQ(settings->cellSize, 1.0f);
    EXPECT_EQ(settings->genBatchSize, 10);
    EXPECT_EQ(settings->defaultBlockingLayermask, 0u);
    EXPECT_EQ(go->GetComponents<engine::Component>().size(), 2u);  // its transform and the settings
    StartLoadedMapInfluenceGrid();
    // An empty log shows that starting without a bots' grid is accepted quietly, with no warning
    // or error.
    EXPECT_EQ(log.lines().size(), 0u);
}

}  // namespace
