// Phase-aware world components on the traversal level: the vault area hides from a defending
// client while it prepares and shows for everybody in the game phase; a component with the
// phase rules off never changes; the base listens from creation to destruction.

#include <gtest/gtest.h>

#include <vector>

#include "player/world_components.hpp"
#include "traversal_world.hpp"

namespace {

using namespace traversal_world;

class WorldComponentsTest : public TraversalWorldTest {
protected:
    static void Preparation() { PreparationPhaseStarted{}.Invoke(NetworkHashtable{}); }
    static void Game() { GamePhaseStarted{}.Invoke(NetworkHashtable{}); }
};

TEST_F(WorldComponentsTest, AVaultAreaHidesFromADefenderWhilePreparingAndShowsForEveryoneInTheGamePhase) {
    struct Case {
        const char* name;
        PlayerSide localSide;
        bool rules;
        bool activeInPreparation;
    };
    const std::vector<Case> cases = {
        {"defender", PlayerSide::Defender, true, false},
        {"attacker", PlayerSide::Attacker, true, true},
        {"no side", PlayerSide::None, true, true},
        {"defender, rules off", PlayerSide::Defender, false, true},
    };
    engine::GameObject* area = Object("VaultArea");
    ASSERT_TRUE(area);
    auto* va = area->GetComponent<VaultArea>();
    ASSERT_TRUE(va);
    EXPECT_TRUE(va->changeInPhases) << "authored on";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->SetActive(true);
        va->changeInPhases = c.rules;
        match->players[0]->SetSide(c.localSide);
        Preparation();
        EXPECT_EQ(area->activeSelf(), c.activeInPreparation);
        Game();
        EXPECT_TRUE(area->activeSelf());
    }
    // Rules off: a hidden area stays hidden in the game phase too.
    va->changeInPhases = false;
    area->SetActive(false);
    Game();
    EXPECT_FALSE(area->activeSelf());
}

TEST_F(WorldComponentsTest, TheBaseListensFromCreationToDestructionAndDefaultsToThePhaseRules) {
    const int before = PreparationPhaseStarted::listenerCount();
    auto* go = engine::GameObject::Create("Area");
    auto* va = go->AddComponent<VaultArea>();
    EXPECT_TRUE(va->changeInPhases);
    EXPECT_EQ(PreparationPhaseStarted::listenerCount(), before + 1);
    EXPECT_EQ(GamePhaseStarted::listenerCount() > 0, true);
    engine::DestroyImmediate(go);
    EXPECT_EQ(PreparationPhaseStarted::listenerCount(), before);
    match->players[0]->SetSide(PlayerSide::Defender);
    Preparation();  // nothing left to reach the destroyed component
    Game();
}

}  // namespace
