// A held item's animator follows the first-person arms: while the arms drive (after a switch),
// the item plays the arms' current state of their first layer every frame. Every item
// controller the items and gadgets ship therefore has the arms' first layer (same name, same
// states), and keeps its own states on a layer of its own so that following never cuts them.
// A first-person layer weight reaches only the animators that have that layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

// The controllers the item and gadget prefabs name, without the arms' and bodies' own.
std::set<std::string> ItemControllers() {
    const std::set<std::string> notItems = {"animators/OperatorArms", "animators/TestArms", "animators/OperatorBody",
                                            "animators/OperatorShowcase"};
    const std::string named = "\"asset\": \"animators/";
    std::set<std::string> out;
    for (const char* folder : {"assets/prefabs/items", "assets/prefabs/gadgets"})
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (size_t at = s.find(named); at != std::string::npos; at = s.find(named, at + 1)) {
                const size_t from = at + named.size() - std::string("animators/").size();
                const std::string address = s.substr(from, s.find('"', from) - from);
                if (!notItems.count(address)) out.insert(address);
            }
        }
    return out;
}

class HeldItemAnimatorsTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        engine::AnimatorController::RegisterLoader();
    }

    // An AR-04 animator in the entity's hands, its held-item animator.
    static engine::Animator* HoldAr04(PlayerEntity& own) {
        auto* holder = engine::GameObject::Create("gun");
        holder->transform().SetParent(&own.transform());
        engine::Animator* gun = holder->AddComponent<engine::Animator>();
        gun->SetController(engine::LoadAssetNow<engine::AnimatorController>("animators/AR04"));
        own.SwitchAnimatorOverride(AnimatorType::WEAPON_ANIMATOR, gun);
        return gun;
    }
};

TEST_F(HeldItemAnimatorsTest, EveryShippedItemControllerHasEveryStateOfTheArmsFirstLayer) {
    const std::set<std::string> items = ItemControllers();
    EXPECT_GE(items.size(), 10u) << "guns, throwables, placeables and fortifications";
    for (const char* armsAddress : {"animators/OperatorArms", "animators/TestArms"}) {
        auto arms = engine::LoadAssetNow<engine::AnimatorController>(armsAddress);
        ASSERT_TRUE(arms && !arms->layers.empty()) << armsAddress << testing::PrintToString(log.messages());
        const engine::AnimatorControllerLayer& first = arms->layers[0];
        for (const std::string& address : items) {
            auto controller = engine::LoadAssetNow<engine::AnimatorController>(address);
            ASSERT_TRUE(controller) << address;
            auto* animator = engine::GameObject::Create("item")->AddComponent<engine::Animator>();
            animator->SetController(controller);
            for (const engine::AnimatorState& state : first.states)
                EXPECT_TRUE(animator->HasState(0, engine::Animator::StringToHash(first.name + "." + state.name)))
                    << address << " lacks " << first.name << "." << state.name << " of " << armsAddress;
        }
    }
}

TEST_F(HeldItemAnimatorsTest, TheHeldGunFollowsTheArmsWithoutAWarningAndItsReloadPlaysOn) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator* arms = own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    ASSERT_NE(arms, nullptr);
    engine::Animator* gun = HoldAr04(*own);
    own->SetTriggerAnimator("InSwitch", true, true, false, false);  // the arms drive from the switch on
    ASSERT_TRUE(own->enableAnimSync);
    const int warningsBefore = log.CountSubstring("could not be found");
    gun->SetTrigger("Reload");
    for (const char* state : {"Aim In", "Aim Out", "Idle"}) {
        arms->Play(state, 0, 0.0f);
        Frames(3);
        EXPECT_TRUE(gun->GetCurrentAnimatorStateInfo(0).IsName(std::string("AimDefault.") + state)) << state;
    }
    EXPECT_TRUE(gun->GetCurrentAnimatorStateInfo(1).IsName("Reload")) << "the gun's own layer is not cut";
    EXPECT_EQ(log.CountSubstring("could not be found"), warningsBefore) << testing::PrintToString(log.messages());
}

// The first-person layer weights (aim fire 6, vault 4, the death's 1 and 2) are set on every
// animator present; the arms, the held gun and the body have layer lists of their own, and an
// index one of them lacks changes nothing there (the animator warns of it).
TEST_F(HeldItemAnimatorsTest, ALayerWeightIsSetOnEveryAnimatorPresent) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator* arms = own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    ASSERT_NE(arms, nullptr);
    engine::Animator* gun = HoldAr04(*own);
    ASSERT_EQ(gun->layerCount(), 2);
    ASSERT_LT(arms->layerCount(), 7);
    for (const int layer : {6, 4, 2, -1}) own->SetFPLayerWeightAnimator(layer, 0.5f);
    own->SetFPLayerWeightAnimator(1, 0.25f);
    EXPECT_FLOAT_EQ(arms->GetLayerWeight(1), 0.25f);
    EXPECT_FLOAT_EQ(gun->GetLayerWeight(1), 0.25f);
}

}  // namespace
