// Ten bots on a two-room map (a 24 x 24 m floor halved by a wall with one opening) each run a
// perception-combat-roaming tree for one frame: a selector whose first branch is the target
// check (CheckForTargets, re-evaluated while the bot roams) followed by AttackPush, and whose
// second is DynamicPassiveSeeking; every cast goes through the engine's physics and the grid is
// the bots' influence grid. Beside it, in the same run, as many plain engine line casts as one
// target search of every bot makes (ten bots x ten entities). "ratio" is tree time over
// line-cast time (lower is faster), "us_per_bot" the tree time per bot and frame,
// "allocs_per_frame" the allocations of the ten tree updates once the bots are under way (a
// push that starts afresh takes a new path object, so the rare new target shows here);
// "bots_with_target" how many bots hold a target at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_types.hpp"
#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/procedural_influence_grid.hpp"
#include "alloc_counter.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/protocol/lobby_records.hpp"
#include "player/player_types.hpp"
#include "player/stats.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

using Clock = std::chrono::steady_clock;

long Allocs() { return benchsupport::allocations.load(std::memory_order_relaxed); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Solid(Vector3 centre, Vector3 size) {
    auto* go = engine::GameObject::Create("solid");
    go->transform().SetPosition(centre);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
}

constexpr const char* kTree = R"({
  "root": "root",
  "variables": [{"name": "SelfEntity", "type": "AIEntity"}, {"name": "Team", "type": "TeamAllegiance"},
                {"name": "target", "type": "Entity"}, {"name": "targetPosition", "type": "Vector3"},
                {"name": "inSight", "type": "Bool"}],
  "nodes": [
    {"id": "root", "type": "Selector", "abort": "None", "children": ["fight", "roam"]},
    {"id": "fight", "type": "Sequence", "abort": "Both", "children": ["look", "push"]},
    {"id": "look", "type": "CheckForTargets", "fields": {"targetLayerMask": ["Default"]},
     "bind": {"owner": "SelfEntity", "targetEntity": "target", "targetPosition": "targetPosition",
              "targetInLOS": "inSight"}},
    {"id": "push", "type": "AttackPush", "fields": {"enemyVisibilityBlockers": ["Default"], "searchRadius": 6},
     "bind": {"owner": "SelfEntity", "target": "target", "targetPosition": "targetPosition", "targetInLOS": "inSight"}},
    {"id": "roam", "type": "DynamicPassiveSeeking",
     "fields": {"sightBlockerMask": ["Default"], "defensivePositionLayers": ["Default"]},
     "bind": {"owner": "SelfEntity", "teamAllegiance": "Team"}}
  ]
})";

struct Bots {
    std::vector<std::unique_ptr<ai::bt::Tree>> trees;
    std::vector<MatchPlayerPtr> players;
};

bool BuildWorld(Bots& bots) {
    engine::Runtime::Reset();
    player::RegisterPlayerTypes();
    ai::RegisterAITypes();
    engine::Random::InitState(75);
    Solid({0, -0.5f, 0}, {24, 1, 24});
    Solid({0, 1, -7}, {0.5f, 2, 10});
    Solid({0, 1, 7}, {0.5f, 2, 10});
    Solid({8, 0.75f, 8}, {3, 1.5f, 3});  // a platform: the lattice gets its height
    auto* surface = engine::GameObject::Create("nav")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.25f;
    surface->cellHeight = 0.1f;
    surface->tileSize = 64;
    surface->BuildNavMesh();
    auto* directory = engine::GameObject::Create("AIManager")->AddComponent<ai::AIManager>();
    auto* grid = engine::GameObject::Create("InfluenceGrid")->AddComponent<ai::ProceduralInfluenceGrid>();
    grid->gridOffset = {0, -0.25f, 0};
    grid->defaultBlockingLayermask = 1u;
    grid->genBatchSize = 50;
    directory->influenceGrid = grid;
    grid->CreateGrid();
    for (int i = 0; i < 600 && !grid->gridIsGenerated; ++i) engine::Runtime::Get().Step(1.0 / 60);
    if (!grid->gridIsGenerated) return false;
    for (int i = 0; i < 10; ++i) {
        auto player = std::make_shared<MatchPlayer>();
        player->playerID = "bot" + std::to_string(i);
        bots.players.push_back(player);
        auto* go = engine::GameObject::Create(player->playerID);
        go->SetActive(false);
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        go->transform().SetPosition({side * 8, 0, -8.0f + 3.5f * static_cast<float>(i >> 1)});
        go->transform().SetRotation(engine::Quaternion::Euler(0, side < 0 ? 90.0f : 270.0f, 0));
        auto* view = go->AddComponent<AINetworkView>();
        view->_currentPlayerCached = player;
        view->playerID = player->playerID;
        auto* agent = go->AddComponent<engine::NavMeshAgent>();
        agent->height = 1.8f;
        agent->radius = 0.4f;
        agent->stoppingDistance = 0.5f;
        auto* bot = go->AddComponent<ai::AIEntity>();
        auto* head = engine::GameObject::Create("head");
        head->transform().SetParent(&go->transform(), false);
        head->transform().SetLocalPosition({0, 1.6f, 0});
        bot->headCamera = &head->transform();
        bot->aiView = view;
        bot->SetAIAgent(agent);
        bot->isAlive = true;
        bot->statReader.healthStat = std::make_shared<player::Stats>(0.0f, 100.0f, 100.0f);
        bot->sightBlockingLayermask = 1u;
        go->SetActive(true);
        directory->allEntities.emplace_back(bot);
        directory->playerEntities.emplace_back(bot);
        bots.trees.push_back(ai::bt::LoadTree(kTree, "bench_tasks.tree.json"));
        ai::bt::Tree* tree = bots.trees.back().get();
        if (!tree) return false;
        tree->SetGameObject(go);
        tree->SetVariableValue(ai::kSelfEntityVariable, bot);
        tree->SetVariableValue(ai::kTeamVariable, PlayerSide::None);
    }
    return true;
}

void BM_BotTasksFrame(benchmark::State& state) {
    Bots bots;
    if (!BuildWorld(bots)) {
        state.SkipWithError("the bench world did not build");
        return;
    }
    auto frame = [&] {
        for (auto& t : bots.trees) t->Tick(engine::Time::time());
    };
    for (int i = 0; i < 120; ++i) {  // under way: paths, targets, scans
        frame();
        engine::Runtime::Get().Step(1.0 / 60);
    }
    std::vector<Vector3> heads;
    for (auto* directory = ai::AIManager::instance(); const auto& e : directory->allEntities)
        heads.push_back(e->transform().position() + Vector3{0, 1.6f, 0});
    double tree = 0, plain = 0;
    long allocs = 0;
    int sink = 0;
    while (state.KeepRunning()) {
        const long before = Allocs();
        const auto t0 = Clock::now();
        frame();
        tree += Seconds(Clock::now() - t0);
        allocs += Allocs() - before;
        const auto t1 = Clock::now();
        for (const Vector3& from : heads)
            for (const Vector3& to : heads) sink += engine::Physics::Linecast(from, to, 1u) ? 1 : 0;
        plain += Seconds(Clock::now() - t1);
        state.PauseTiming();
        engine::Runtime::Get().Step(1.0 / 60);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    const double iterations = double(state.iterations());
    state.counters["ratio"] = plain > 0 ? tree / plain : 0;
    state.counters["us_per_bot"] = iterations > 0 ? tree * 1e6 / iterations / 10 : 0;
    state.counters["allocs_per_frame"] = iterations > 0 ? double(allocs) / iterations : 0;
    int fighting = 0;
    for (const auto& e : ai::AIManager::instance()->allEntities)
        if (const auto* bot = dynamic_cast<const ai::AIEntity*>(e.get())) fighting += bot->currentTarget() ? 1 : 0;
    state.counters["bots_with_target"] = fighting;
}

}  // namespace

BENCHMARK(BM_BotTasksFrame)->Iterations(600);

BENCHMARK_MAIN();
