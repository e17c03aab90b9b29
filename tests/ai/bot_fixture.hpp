/*
 * Builds bots whose behaviour tree does nothing but write down the events it receives, so tests
 * can compare plain strings with what reached which bot. BotTest::SetUp has to run first: it
 * registers the component types, seeds the random draws, empties the shared event list and gives
 * the first two match players opposite sides. MakeBot then assembles a bot and names its tree
 * after it, and that name starts each line the bot adds to Heard().
 */
#pragma once
// Bots in the loopback match world: a bot operator object (bot view, counting weapon
// controller, behaviour tree, bot entity with head camera and centre of mass) whose tree is
// one task recording the tree events it hears, and the scene's bot directory.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_types.hpp"
#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/stock_tasks.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "engine/random.hpp"
#include "match/mode_test_support.hpp"
#include "match/objective_entity.hpp"
#include "player/player_types.hpp"
#include "weapons/weapon_controller.hpp"

namespace bot_test {

using namespace quelmark;
using engine::Vector3;

// Every tree event heard, as "<tree asset name> <event> <values>".
inline std::vector<std::string>& Heard() {
    // One list for the whole process, so lines would carry over from test to test if
    // BotTest::SetUp did not clear it.
    static std::vector<std::string> heard;
    return heard;
}

inline std::string Num(float v) {
    char b[32];
    // %g drops trailing zeros, so 5.0f becomes "5" and 19.9f becomes "19.9", which lets expected
    // strings be written as "5,1,0".
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}
inline std::string Vec(Vector3 p) { return Num(p.x) + "," + Num(p.y) + "," + Num(p.z); }

class EventLog : public ai::bt::Action {
public:
    void OnAwake() override {
        tree()->RegisterEvent(ai::kImpactEvent, this, &EventLog::OnImpact);
        tree()->RegisterEvent(ai::kAllyDeathEvent, this, &EventLog::OnAllyDeath);
        tree()->RegisterEvent(ai::kCommandEvent, this, &EventLog::OnCommand);
        tree()->RegisterEvent(ai::kDirectEvent, this, &EventLog::OnDirect);
    }
    // Staying in Running keeps the task, and with it the tree, from finishing while a test sends
    // events.
    ai::bt::TaskStatus OnUpdate() override { return ai::bt::TaskStatus::Running; }
    void OnImpact(Vector3 p) { Heard().push_back(tree()->assetName() + " Impact " + Vec(p)); }
    void OnAllyDeath(Vector3 p) { Heard().push_back(tree()->assetName() + " AllyDeath " + Vec(p)); }
    void OnCommand(PingType type, Vector3 p) {
        Heard().push_back(tree()->assetName() + " Command " + std::to_string(static_cast<int>(type)) + " " + Vec(p));
    }
    void OnDirect(ai::PingCommand c) {
        Heard().push_back(tree()->assetName() + " Direct " + std::to_string(static_cast<int>(c.type)) + " " +
                          Vec(c.position) + " " + Vec(c.normal) + " " + std::to_string(c.physicsLayer));
    }
};

inline ai::bt::TaskFactory& Factory() {
    static ai::bt::TaskFactory f;
    // The initialiser of a local static runs once, so the tasks are registered a single time
    // however many bots ask for the factory.
    static const bool once = [] {
        ai::bt::RegisterStockTasks(f);
        f.Register<EventLog>("EventLog");
        return true;
    }();
    (void)once;
    return f;
}

// The node type must equal the name registered in Factory(). The default 7 lies outside the
// options 0 to 2 that a bot draws, so a test can tell an untouched variable from a drawn one.
inline constexpr const char* kEventTree = R"({"root": "root",
  "variables": [{"name": "SelfEntity", "type": "AIEntity"}, {"name": "Team", "type": "TeamAllegiance"},
                {"name": "MovementOption", "type": "Int", "default": 7}],
  "nodes": [{"id": "root", "type": "EventLog"}]})";

// Adds no rules of its own; tests use it for its objectives list.
class PlainMode : public match::GameMode {
public:
    bool HandleSpectating() override { return false; }
};

class CountingWeapons : public weapons::WeaponController {
public:
    int fires = 0;
    // Counts the call in place of a real shot, so tests read the bot's decision to fire directly.
    void Fire() override { ++fires; }
    const char* typeName() const override { return "CountingWeapons"; }
};

// Plain pointers into the scene that own nothing; they dangle once go is destroyed.
struct Bot {
    engine::GameObject* go = nullptr;
    ai::AIEntity* entity = nullptr;
    ai::BehaviorTree* tree = nullptr;
    AINetworkView* view = nullptr;
    CountingWeapons* weapons = nullptr;
};

class BotTest : public mode_test::ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        player::RegisterPlayerTypes();
        ai::RegisterAITypes();
        // A fixed seed makes the reaction delays and other random draws repeat from run to run.
        engine::Random::InitState(74);
        Heard().clear();
        match->players[0]->SetSide(PlayerSide::Attacker);
        match->players[1]->SetSide(PlayerSide::Defender);
    }
    ai::AIManager* Directory() {
        // Created on first use and then reused, so a test that does not ask for a directory runs
        // without one.
        if (!directory_) directory_ = engine::GameObject::Create("AIManager")->AddComponent<ai::AIManager>();
        return directory_;
    }
    // A bot named `name` standing at `at` facing +z, played by `player` (none: no match player).
    Bot MakeBot(const std::string& name, MatchPlayerPtr player, Vector3 at = {}) {
        Bot b;
        b.go = engine::GameObject::Create(name);
        // Kept inactive while components are added and wired, so that they wake with tree, head
        // camera and centre of mass in place.
        b.go->SetActive(false);
        b.go->transform().SetPosition(at);
        b.view = b.go->AddComponent<AINetworkView>();
        b.weapons = b.go->AddComponent<CountingWeapons>();
        b.tree = b.go->AddComponent<ai::BehaviorTree>();
        // The bot's name is passed as the tree's asset name, which is how lines in Heard() tell
        // bots apart.
        b.tree->SetTree(ai::bt::LoadTree(kEventTree, name, Factory()));
        b.entity = b.go->AddComponent<ai::AIEntity>();
        auto* head = engine::GameObject::Create(name + "Head");
        head->transform().SetParent(&b.go->transform(), false);
        head->transform().SetLocalPosition({0, 1.6f, 0});
        b.entity->headCamera = &head->transform();
        auto* center = engine::GameObject::Create(name + "Center");
        center->transform().SetParent(&b.go->transform(), false);
        center->transform().SetLocalPosition({0, 1, 0});
        b.entity->centerMass = center;
        b.entity->preloadVoiceManifest = std::make_shared<VoiceLineManifest>();
        b.go->SetActive(true);
        // Done after activation; skipping it leaves a bot that has no match player behind its
        // view.
        if (player) b.view->SetPlayerValues(player, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        return b;
    }
    MatchPlayerPtr AddPlayer(const std::string& id, PlayerSide side) {
        // The number is one more than the current player count, read before the list grows: with
        // two players present the next gets 3.
        auto p = Player(id, static_cast<int32_t>(match->players.size()) + 1);
        p->SetSide(side);
        match->players.push_back(p);
        return p;
    }
    ai::AIManager* directory_ = nullptr;
};

}  // namespace bot_test
