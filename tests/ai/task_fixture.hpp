#pragma once
// Bots for the task tests: fighters with health, in the directory's entity lists, facing a
// chosen yaw; one-node trees of a registered task whose hooks the tests call themselves; and
// the two-room world (a 16 x 16 m floor halved by a wall with one opening) with its grid.

#include <memory>
#include <string>

#include "ai/bot_fixture.hpp"
#include "ai/bt/task_factory.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "ai/navigation/procedural_influence_grid.hpp"
#include "engine/nav_helpers.hpp"
#include "engine/physics_layers.hpp"
#include "engine/runtime.hpp"
#include "player/stats.hpp"

namespace task_test {

using namespace bot_test;
using ai::bt::TaskStatus;

inline constexpr uint32_t kWalls = engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld);

class TaskTest : public BotTest {
protected:
    // A bot with full health, alive, listed by the directory, turned to `yaw` degrees.
    Bot Fighter(const std::string& name, MatchPlayerPtr player, Vector3 at, float yaw = 0) {
        Bot b = MakeBot(name, std::move(player), at);
        Enlist(b, yaw);
        return b;
    }
    void Enlist(Bot& b, float yaw) {
        b.go->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        b.entity->statReader.healthStat = std::make_shared<player::Stats>(0.0f, 100.0f, 100.0f);
        b.entity->isAlive = true;
        Directory()->allEntities.emplace_back(b.entity);
        Directory()->playerEntities.emplace_back(b.entity);
    }
    // The bot's head at its root (sight points level with the root).
    static void HeadAtRoot(Bot& b) { b.entity->headCamera->SetLocalPosition({0, 0, 0}); }
    static void Kill(Bot& b) {
        b.entity->statReader.healthStat = std::make_shared<player::Stats>(0.0f, 100.0f, 0.0f);
        b.entity->isAlive = false;
    }

    // A tree of one node of that type (fields as JSON text), for the tests to call its hooks;
    // its own object is `owner` when given.
    template <class T>
    T* Node(const std::string& type, const std::string& fields = "{}", engine::GameObject* owner = nullptr) {
        const std::string json = R"({"root": "n", "nodes": [{"id": "n", "type": ")" + type + R"(", "fields": )" +
                                 fields + "}]}";
        trees_.push_back(ai::bt::LoadTree(json, type));
        ai::bt::Tree* tree = trees_.back().get();
        EXPECT_NE(tree, nullptr) << json;
        if (!tree) return nullptr;
        tree->SetGameObject(owner);
        auto* task = dynamic_cast<T*>(tree->root());
        EXPECT_NE(task, nullptr);
        return task;
    }
    // The task's update, after advancing one frame of virtual time.
    template <class T>
    TaskStatus Step(T* task) {
        Frames(1);
        return task->OnUpdate();
    }

    // ---- the two-room world; a 1.5 m platform in the far corner of the second room gives the
    // lattice its height
    void TwoRooms() {
        nav_test::WallWithOpening();
        nav_test::Solid("platform", {5.5f, 0.75f, 5.5f}, {3, 1.5f, 3});
        nav_test::Surface();
        grid = engine::GameObject::Create("InfluenceGrid")->AddComponent<ai::ProceduralInfluenceGrid>();
        grid->genBatchSize = 50;
        grid->defaultBlockingLayermask = kWalls;
        grid->gridOffset = {0, -0.25f, 0};
        Directory()->influenceGrid = grid;
        grid->CreateGrid();
        for (int i = 0; i < 400 && !grid->gridIsGenerated; ++i) Frames(1);
        ASSERT_TRUE(grid->gridIsGenerated);
    }
    // A fighter that walks: agent and movement controller.
    Bot Walker(const std::string& name, MatchPlayerPtr player, Vector3 at, float yaw = 0) {
        Bot b = MakeBot(name, std::move(player), at);
        b.go->SetActive(false);
        auto* agent = b.go->AddComponent<engine::NavMeshAgent>();
        agent->height = 1.8f;
        agent->radius = 0.4f;
        agent->speed = 4;
        agent->stoppingDistance = 0.5f;
        auto* mover = b.go->AddComponent<ai::AIMovementController>();
        mover->playerEntity = b.entity;
        mover->StandHeight = 1.8f;
        mover->standRadius = 0.4f;
        mover->crouchHeight = 1.2f;
        mover->crouchRadius = 0.3f;
        mover->StandSpeed = mover->crouchSpeed = 4;
        b.entity->movementController = mover;
        b.entity->aiMovementController = mover;
        b.entity->SetAIAgent(agent);
        b.go->SetActive(true);
        Enlist(b, yaw);
        return b;
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        return engine::Runtime::Get().RunUntil(done, maxFrames);
    }

    ai::ProceduralInfluenceGrid* grid = nullptr;
    std::vector<std::unique_ptr<ai::bt::Tree>> trees_;
};

}  // namespace task_test
