// Footsteps: the cadence by stance, the stop step, the surface by tag, the crawl loop, and the
// round-robin clip selector.

#include <gtest/gtest.h>

#include <cmath>

#include "core/services/hit_services.hpp"
#include "engine/hash.hpp"
#include "engine/transform.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "player/local_footstep_component.hpp"
#include "presentation/audio/world_audio_players.hpp"
#include "presentation/audio_world.hpp"
#include "support/recording_hitable.hpp"

namespace {

using quelmark::player::LocalFootstepComponent;

// Moves a bare operator over a tagged floor and reads its footsteps back from the parameter values
// sent to the recorded audio events. SetUp wires the player, the movement controller and the
// footstep component by hand; the tests then set stance, direction, movement and position
// directly, and Frames lets the component react. One Volume value stands for one audible step,
// which is how steps are counted. The last test covers the clip selectors alone and needs no
// world.
class FootstepTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        quelmark::presentation::AudioManager::instance()->ResetImpactMaterials();
        op = engine::GameObject::Create("operator");
        op->transform().SetPosition({0, 1, 0});
        body = op->AddComponent<quelmark::player::PlayerEntity>();
        mc = op->AddComponent<quelmark::player::MovementController>();
        // Disabled so that the controller's own per-frame update cannot overwrite the stance,
        // direction and movement that the tests set.
        mc->SetEnabled(false);
        mc->playerEntity = body;
        body->movementController = mc;
        steps = op->AddComponent<LocalFootstepComponent>();
        steps->movementController = mc;
        steps->eventReference.eventPath = "event:/OneShot";
        steps->eventReference.parameters = {"Material", "Unused", "Volume", "Room"};
        steps->proneReference.eventPath = "event:/Loop";
        // The box is 1 thick and centred at -0.5, so its top lies at y 0, 1 m below the operator's
        // origin.
        floor = Wall({0, -0.5f, 0}, {100, 1, 100});
        engine::Physics::SyncTransforms();
        Frames(1);
    }
    // Walks the distance along x in steps of `pace` per frame, then stops for a frame.
    void Walk(float metres, float pace = 0.05f) {
        mc->SetIsMoving(true);
        // The small subtraction keeps a quotient that rounding leaves just above a whole number
        // from adding a pace: 2.5 m at 0.05 gives 49.998, so 50 paces.
        const int paces = static_cast<int>(std::ceil((metres - 1e-4f) / pace));
        for (int i = 0; i < paces; ++i) {
            op->transform().SetPosition(op->transform().position() + engine::Vector3{pace, 0, 0});
            Frames(1);
        }
        mc->SetIsMoving(false);
        // The step on stopping comes in this frame, after the moving flag has gone down.
        Frames(1);
    }
    // Calls are recorded under the hash of the parameter's name, so the name is hashed the same
    // way to find its values, in sending order.
    std::vector<float> Sent(const char* name) const {
        std::vector<float> out;
        for (const auto& c : audio->callsOf("SetParameterByID"))
            if (c.id == engine::StableHash32(name)) out.push_back(c.value);
        return out;
    }
    engine::GameObject* op = nullptr;
    quelmark::player::PlayerEntity* body = nullptr;
    quelmark::player::MovementController* mc = nullptr;
    LocalFootstepComponent* steps = nullptr;
    engine::BoxCollider* floor = nullptr;
};

// Steps fall at 1 m and 2 m, and stopping at 2.5 m gives the third.
TEST_F(FootstepTest, WalkingGivesAStepEveryMetreAndOneOnStopping) {
    Walk(2.5f);
    EXPECT_EQ(Sent("Volume"), (std::vector<float>{0.8f, 0.8f, 0.8f}));
    EXPECT_TRUE(Sent("Material").empty()) << "an untagged floor sends no material";
    EXPECT_EQ(Sent("Room"), (std::vector<float>{4, 4, 4}));
}

TEST_F(FootstepTest, CrouchingStepsEveryHalfMetre) {
    mc->m_stanceState = quelmark::StanceState::Crouch;
    Walk(1.2f);
    EXPECT_EQ(Sent("Volume"), (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

// A tag in the table sends its material, an unknown one the CONCRETE value 0. Breakable takes the
// material from the RecordingHitable, here WOOD as 6; without one the step is silent, unlike on
// the untagged floor, where Volume is still sent.
TEST_F(FootstepTest, TheFloorsTagPicksTheMaterial) {
    struct Case {
        const char* tag;
        bool destructible;
        std::vector<float> material;
    } cases[] = {{"METAL", false, {2}}, {"Grass", false, {0}}, {"Breakable", true, {6}}, {"Breakable", false, {}}};
    for (const Case& c : cases) {
        audio->Clear();
        floor->gameObject().SetTag(c.tag);
        if (c.destructible && !floor->gameObject().GetComponent<testing_support::RecordingHitable>())
            floor->gameObject().AddComponent<testing_support::RecordingHitable>()->material = quelmark::ImpactMaterial::WOOD;
        // The last case reuses the floor that the case before gave a hitable, so that component
        // has to be gone at once, before PlayFootstep runs.
        if (!c.destructible)
            if (auto* d = floor->gameObject().GetComponent<testing_support::RecordingHitable>()) engine::DestroyImmediate(d);
        const engine::Vector3 before = op->transform().position();
        steps->PlayFootstep(1);
        EXPECT_EQ(Sent("Material"), c.material) << c.tag;
        EXPECT_EQ(Sent("Volume").size(), c.material.size()) << c.tag << ": a silent step sends nothing";
        EXPECT_EQ(steps->lastStepPosition, before) << "the step distance restarts";
    }
}

TEST_F(FootstepTest, ACrawlLoopStartsOnce) {
    mc->m_stanceState = quelmark::StanceState::Prone;
    mc->direction = {1, 0, 0};
    Frames(5);
    EXPECT_EQ(StartCount("event:/Loop"), 1u);
    mc->direction = {0, 0, 0};
    Frames(1);
    EXPECT_EQ(audio->callsOf("Stop").size(), 1u);
}

// Before InitSelector there is no clip to return; afterwards the three come back as 0, 1, 2 and
// wrap to 0.
TEST(ClipSelectors, RoundRobinPlaysEachInTurn) {
    quelmark::presentation::Selector_RoundRobin selector;
    EXPECT_EQ(selector.EvaluateSelector(), nullptr);
    std::vector<std::shared_ptr<engine::AudioClip>> clips{std::make_shared<engine::AudioClip>(),
                                                          std::make_shared<engine::AudioClip>(),
                                                          std::make_shared<engine::AudioClip>()};
    ASSERT_TRUE(selector.InitSelector(clips));
    for (size_t expected : {0u, 1u, 2u, 0u}) EXPECT_EQ(selector.EvaluateSelector(), clips[expected]);
    quelmark::presentation::Selector_Single single;
    single.InitSelector(clips);
    EXPECT_EQ(single.EvaluateSelector(), clips[0]);
}

}  // namespace
