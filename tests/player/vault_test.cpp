// The vault on the traversal level: refusals and their feedback, the landing rules (a plain
// low wall, a wall with landing points, a penetrable wall, a mantle-able ledge), the timed
// movement, the cooldown after the end, and missing curves.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/services/hud_services.hpp"
#include "player/camera_bridge.hpp"
#include "player/mantle_component.hpp"
#include "player/vault_component.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "traversal_world.hpp"

namespace {

using namespace traversal_world;
using engine::Vector3;

constexpr const char* kDeny = "event:/GenericDeny";

class VaultTest : public TraversalWorldTest {
protected:
    void SetUp() override {
        TraversalWorldTest::SetUp();
        ui = recordingHud;
        ui->gameObject().SetActive(true);
    }
    int Played(const std::string& path) const {
        int n = 0;
        for (const auto& s : audio->oneShots()) n += s.eventPath == path;
        return n;
    }
    void PressVault() {
        InputInjector::KeyDown(KeyCode::Space);
        Frames(1);
        InputInjector::KeyUp(KeyCode::Space);
        Frames(1);
    }
    // The operator standing, idle, at `at` (the first call spawns it).
    MovementController* StandAt(Vector3 at) {
        if (!mc_) {
            mc_ = Local(at);
            bridge_ = mc_ ? mc_->cameraBridge : engine::Ref<CameraBridge>{};
            return mc_;
        }
        mc_->ResetController(false);
        mc_->cameraBridge = bridge_;
        mc_->SetStanceState(StanceState::Stand);
        mc_->InstantStanceTransition();
        mc_->onTopOfObject = false;
        mc_->transform().SetPosition(at);
        Frames(10);
        return mc_;
    }
    RecordingGameplayUIManager* ui = nullptr;
    std::vector<ModifyTransformState> states;
    MovementController* mc_ = nullptr;
    engine::Ref<CameraBridge> bridge_;
};

// Every refusal: what the player gets, and that the operator stays where it is.
TEST_F(VaultTest, RefusalsGiveTheirFeedbackAndLeaveTheOperatorInPlace) {
    struct Case {
        const char* name;
        Vector3 at;
        std::function<void(MovementController*)> arrange;
        int languageKey;  // -1: no popup
        bool pulse;
    };
    const std::vector<Case> cases = {
        {"crouched", {0, 0, 3.4f},
         [](MovementController* mc) {
             mc->SetStanceState(StanceState::Crouch);
             mc->InstantStanceTransition();
         },
         158, true},
        {"prone", {0, 0, 3.4f},
         [](MovementController* mc) {
             mc->SetStanceState(StanceState::Prone);
             mc->InstantStanceTransition();
         },
         159, true},
        {"on cooldown", {0, 0, 3.4f}, [](MovementController* mc) { mc->_vaultOnCooldown = true; }, -1, false},
        {"no camera", {0, 0, 3.4f}, [](MovementController* mc) { mc->cameraBridge = {}; }, -1, false},
        {"already vaulting", {0, 0, 3.4f}, [](MovementController* mc) { mc->isVaulting = true; }, -1, false},
        {"beyond reach", {0, 0, -0.5f}, [](MovementController*) {}, -1, false},
        {"ledge too high", {-6, 0, -6.6f}, [](MovementController*) {}, -1, true},
        {"blocked path", {6, 0, 3.2f},
         [this](MovementController*) { Object("VaultWall")->GetComponent<VaultComponent>()->blockerCheckSize = 1; }, -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementController* mc = StandAt(c.at);
        ASSERT_TRUE(mc);
        c.arrange(mc);
        const Vector3 startBefore = mc->_vaultTransitionStartPoint;
        symbols->Clear();
        audio->Clear();
        const size_t popups = ui->banners().size();
        mc->PerformVault({});
        EXPECT_EQ(Played(kDeny), 1);
        EXPECT_FALSE(mc->frozen);
        EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotVault), c.pulse ? 1 : 0);
        if (c.languageKey < 0) {
            EXPECT_EQ(ui->banners().size(), popups);
        } else {
            ASSERT_EQ(ui->banners().size(), popups + 1);
            EXPECT_EQ(ui->banners().back().languageKey, c.languageKey);
            EXPECT_EQ(ui->banners().back().duration, 0);
        }
        EXPECT_EQ(mc->_vaultTransitionStartPoint.z, startBefore.z) << "no vault started";
        if (std::string(c.name) != "already vaulting") {
            EXPECT_FALSE(mc->isVaulting);
        }
        Object("VaultWall")->GetComponent<VaultComponent>()->blockerCheckSize = 0.1f;
    }
}

TEST_F(VaultTest, ALowWallIsCrossedInVaultInSpeedWhateverTheDistanceAndTheNextWaitsTheCooldownFromItsEnd) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_TRUE(mc);
    // The listener lives with the operator, past the test's body: it writes to the fixture.
    mc->onModifyTransform->AddListener([this](ModifyTransformState s) { states.push_back(s); });
    audio->Clear();
    PressVault();
    ASSERT_TRUE(mc->isVaulting);
    EXPECT_TRUE(mc->frozen);
    EXPECT_EQ(Played(kDeny), 0);
    const Vector3 end = mc->_vaultTransitionEndPoint;
    EXPECT_GT(end.z, 4.05f) << "beyond the wall";
    EXPECT_NEAR(end.y, 0, 1e-3f);
    ASSERT_EQ(states, std::vector<ModifyTransformState>{ModifyTransformState::Vault});

    // 2 s at 60 frames a second: the frame that reaches it ends the vault (a frame's rounding
    // either way).
    Frames(117);
    EXPECT_TRUE(mc->isVaulting);
    Frames(4);
    EXPECT_FALSE(mc->isVaulting);
    EXPECT_FALSE(mc->frozen);
    EXPECT_EQ(states.back(), ModifyTransformState::None);
    const Vector3 landed = mc->transform().position();
    EXPECT_NEAR(landed.x, end.x, 0.05f);
    // The point is 0.7 past the camera, within a capsule radius of the wall: the character
    // controller moves the operator out of the wall afterwards.
    EXPECT_NEAR(landed.z, end.z, mc->characterController->radius() + 0.01f);
    EXPECT_GT(landed.z, 4.05f + mc->characterController->radius() - 0.01f);

    // The cooldown counts from the end: refused 0.9 s later, allowed after 1 s.
    Seconds(0.9f);
    EXPECT_TRUE(mc->_vaultOnCooldown);
    mc->transform().SetPosition({0, 0, 3.4f});
    Frames(2);
    audio->Clear();
    PressVault();
    EXPECT_FALSE(mc->isVaulting);
    EXPECT_EQ(Played(kDeny), 1);
    Seconds(0.2f);
    EXPECT_FALSE(mc->_vaultOnCooldown);
    PressVault();
    EXPECT_TRUE(mc->isVaulting);

    // A farther start takes the same time.
    Seconds(3.5f);
    mc->transform().SetPosition({0, 0, 2.0f});
    Frames(2);
    PressVault();
    ASSERT_TRUE(mc->isVaulting);
    Frames(117);
    EXPECT_TRUE(mc->isVaulting);
    Frames(4);
    EXPECT_FALSE(mc->isVaulting);
}

// The arc lifts the feet over the 1 m wall's top by the capsule's radius, so the capsule does
// not pass through the wall.
TEST_F(VaultTest, TheArcClearsTheWallsTopByTheCapsulesRadius) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_TRUE(mc);
    PressVault();
    ASSERT_TRUE(mc->isVaulting);
    float highest = mc->transform().position().y;
    for (int i = 0; i < 150 && mc->isVaulting; ++i) {
        Frames(1);
        highest = std::max(highest, mc->transform().position().y);
    }
    EXPECT_FALSE(mc->isVaulting);
    EXPECT_GE(highest, 1.0f + mc->characterController->radius() - 0.02f);
    EXPECT_LT(highest, 1.0f + mc->characterController->radius() + 0.3f) << "not thrown far above it";
}

TEST_F(VaultTest, LandingRulesPickThePointForEachObstacle) {
    struct Case {
        const char* name;
        Vector3 at;
        Vector3 end;
        bool onTop;
    };
    const std::vector<Case> cases = {
        {"landing points, player behind", {6, 0, 3.2f}, {6, 0, 5.6f}, false},
        {"penetrable wall: behind it", {-6, 0, 3.0f}, {-6, 0, 4.7f}, false},
        {"mantle-able ledge: on its top", {0, 0, -6.6f}, {0, 1.5f, -5.9f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementController* mc = StandAt(c.at);
        ASSERT_TRUE(mc);
        ASSERT_TRUE(mc->CheckVault());
        EXPECT_NEAR(mc->_vaultTransitionEndPoint.x, c.end.x, 0.02f);
        EXPECT_NEAR(mc->_vaultTransitionEndPoint.y, c.end.y, 0.02f);
        EXPECT_NEAR(mc->_vaultTransitionEndPoint.z, c.end.z, 0.1f);
        EXPECT_EQ(mc->onTopOfObject, c.onTop);
        Seconds(2.2f);
        const Vector3 p = mc->transform().position();
        EXPECT_NEAR(p.y, c.end.y, 0.1f) << "landed";
        EXPECT_NEAR(p.z, c.end.z, 0.15f);
        Seconds(1.2f);  // the cooldown
    }
}

// Which of the two points is authored in front does not matter; a player on the plane is behind.
TEST_F(VaultTest, AVaultComponentAlwaysAnswersTheFarSide) {
    auto* go = engine::GameObject::Create("Wall");
    go->transform().SetPosition({0, 0, 10});
    go->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // forward is +x
    auto* vc = go->AddComponent<VaultComponent>();
    for (bool oneInFront : {true, false}) {
        SCOPED_TRACE(oneInFront);
        vc->posOne = {0, 1, oneInFront ? 1.0f : -1.0f};
        vc->posTwo = {0, 1, oneInFront ? -1.0f : 1.0f};
        vc->OnValidate();
        EXPECT_EQ(vc->posOneIsFront, oneInFront);
        const Vector3 front = vc->RetrievePosition({2, 0, 10});
        const Vector3 behind = vc->RetrievePosition({-2, 0, 10});
        const Vector3 onPlane = vc->RetrievePosition({0, 0, 12});
        EXPECT_NEAR(front.x, -1, 1e-4f);
        EXPECT_NEAR(behind.x, 1, 1e-4f);
        EXPECT_NEAR(onPlane.x, 1, 1e-4f) << "on the plane counts as behind";
        EXPECT_NEAR(front.y, 1, 1e-4f);
    }
    // The authoring step puts a point still at zero at the component's own local position.
    vc->posOne = {};
    vc->posTwo = {0, 0, 2};
    vc->OnValidate();
    EXPECT_EQ(vc->posOne.z, 10);
}

TEST_F(VaultTest, AStanceChangeMidVaultSwitchesToDirectPlacement) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_TRUE(mc);
    PressVault();
    ASSERT_TRUE(mc->isVaulting);
    Frames(20);
    const Vector3 start = mc->_vaultTransitionStartPoint, end = mc->_vaultTransitionEndPoint;
    auto onPath = [&](float timer) {
        const float c = engine::Mathf::Clamp01(mc->vaultTransitionCurve.Evaluate(timer / mc->vaultInSpeed));
        return start.z + (end.z - start.z) * c;
    };
    EXPECT_GT(std::abs(mc->transform().position().z - onPath(mc->_vaultTransitionTimer - 1.0f / 60)), 1e-3f)
        << "standing: smoothed toward the path";
    mc->m_stanceState = StanceState::Crouch;
    for (int i = 0; i < 5; ++i) {
        const float timer = mc->_vaultTransitionTimer;
        Frames(1);
        EXPECT_NEAR(mc->transform().position().z, onPath(timer), 1e-4f) << "crouched: on the path";
    }
}

TEST_F(VaultTest, AMissingCurveIsLoggedOnceAndEveryVaultIsRefused) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_TRUE(mc);
    log.Clear();
    mc->vaultTransitionCurve.keys.clear();
    mc->ValidateVaultData();
    EXPECT_EQ(log.CountSubstring("the vault transition curve is missing"), 1);
    audio->Clear();
    PressVault();
    PressVault();
    EXPECT_FALSE(mc->isVaulting);
    EXPECT_EQ(Played(kDeny), 2);
    EXPECT_EQ(log.CountSubstring("curve is missing"), 1) << "logged when loaded, not per request";
}

}  // namespace
