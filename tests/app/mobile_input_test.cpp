// On a phone the operator of the free-for-all test yard walks, looks and fires from named input
// updates queued as the on-screen controls queue them ("Move", "LookAround", "Shoot"), and
// from the on-screen controls themselves driven by touches.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "engine/input.hpp"
#include "engine/prefab.hpp"
#include "engine/ui.hpp"
#include "hud/input/input_controls.hpp"
#include "core/services/hud_services.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/selection_wheel.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;
using engine::InputInjector;

namespace {

constexpr const char* kMap = "TestYard";
constexpr float kVaultObstacleFace = -8.2f;

class MobileInput : public app_testing::OfflineClientTest {
protected:
    void SetUp() override {
        OfflineClientTest::SetUp();
        SetPlatformTypeOverride(PlatformType::Mobile);
    }
    void TearDown() override {
        SetPlatformTypeOverride(std::nullopt);
        PlatformHandler::SetPlatformType(PlatformType::PC);
        OfflineClientTest::TearDown();
    }
    static bool InControl() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !me->operatorNetwork->isCurrentlyUsedAndMine()) return false;
        if (player::PlayerMode::CurrentPlayerMode != player::PlayerModes::Playing) return false;
        Weapon* gun = Gun();
        return gun && me->weaponController && !me->weaponController->IsSwitching();
    }
    static engine::Vector3 At() {
        player::PlayerEntity* me = Me();
        return me ? me->transform().position() : engine::Vector3{};
    }
    // Boots to the menu and plays the test yard's free-for-all on a phone, in control.
    void EnterTheTestYard() {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_EQ(PlatformHandler::platformType(), PlatformType::Mobile);
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << Tail();
    ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase; })) << Tail();
    ConfirmLoadout("rookie_defender", {"AR04", "PS03"});
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 2000)) << Tail();
    }
    // The shipped control template hud/controls/<name> on the overlay, centred at centre (its
    // size as shipped unless one is given), in play and laid out for the input.
    template <class T>
    T* Control(engine::Canvas* canvas, const char* name, const char* input, engine::Vector2 centre,
               engine::Vector2 size = {}) {
        engine::GameObject* go = touch::SpawnControlTemplate(std::string("hud/controls/") + name, &canvas->transform());
        if (!go) return nullptr;
        auto& rt = engine::EnsureRectTransform(*go);
        rt.anchorMin = rt.anchorMax = {0, 0};
        if (size.x > 0) rt.sizeDelta = size;
        rt.anchoredPosition = centre;
        rt.Apply();
        T* c = go->GetComponent<T>();
        if (!c) return nullptr;
        c->buttonMode = touch::ButtonMode::Play;
        c->buttonHUDMatchObject = std::make_shared<touch::CustomHUDItem>();
        c->buttonHUDMatchObject->inputName = input;
        return c;
    }
    void Play(double seconds) {
        PlayUntil([] { return false; }, seconds);
    }
};

TEST_F(MobileInput, TheOperatorWalksLooksAndFiresFromQueuedNamedUpdates) {
    ASSERT_NO_FATAL_FAILURE(EnterTheTestYard());

    // ---- walk: the stick's vector, held until it is released
    const float startZ = At().z;
    GlobalInputManager::WriteInput("Move", engine::Vector2{0, 1});
    const bool walked = PlayUntil([&] { return At().z > kVaultObstacleFace - 2.6f; }, 10);
    GlobalInputManager::WriteInput("Move", engine::Vector2{0, 0});
    ASSERT_TRUE(walked) << "the operator did not walk: from z " << startZ << " to " << At().z << Tail();
    PlayUntil([] { return false; }, 0.5);
    const float restZ = At().z;
    PlayUntil([] { return false; }, 0.3);
    EXPECT_NEAR(At().z, restZ, 0.01f) << "the released stick stops the walk";

    // ---- look: the look pad's delta, written in every step
    player::PlayerEntity* me = Me();
    ASSERT_TRUE(me && me->movementController);
    const float yawBefore = me->transform().eulerAngles().y;
    auto pad = engine::Delegate<>([] { GlobalInputManager::WriteInput("LookAround", MouseDeltaUpdate({0.2f, 0}, 1)); });
    UpdateDeltaValue::AddGlobalListener(pad);
    PlayUntil([] { return false; }, 0.3);
    UpdateDeltaValue::RemoveGlobalListener(pad);
    const float yawAfter = me->transform().eulerAngles().y;
    EXPECT_GT(std::abs(yawAfter - yawBefore), 1.0f) << "the look pad did not turn the operator";

    // ---- fire: the shoot button held, then released
    Weapon* gun = Gun();
    ASSERT_TRUE(gun);
    const float magazine = gun->currentAmmoInClip();
    GlobalInputManager::WriteInput("Shoot", true);
    const bool fired = PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() <= magazine - 3; }, 5);
    GlobalInputManager::WriteInput("Shoot", false);
    ASSERT_TRUE(fired) << "no shots: " << (Gun() ? Gun()->currentAmmoInClip() : -1) << Tail();
    PlayUntil([] { return false; }, 0.5);
    const float left = Gun()->currentAmmoInClip();
    PlayUntil([] { return false; }, 0.5);
    EXPECT_EQ(Gun()->currentAmmoInClip(), left) << "the released button stops the fire";
}

// The same from the shipped on-screen control templates, the sticks, pad and wheel placed on a
// 1560 x 720 overlay and driven by injected touches: one thumb on the move stick and one on the
// look pad at the same time, then the fire stick (the phone HUD's fire button's count follows the
// rifle's ammunition, its gadget button's the gadget's charges), then the ping wheel's Defend
// choice.
TEST_F(MobileInput, TheOperatorWalksTurnsFiresAndPingsFromTheOnScreenControls) {
    ASSERT_NO_FATAL_FAILURE(EnterTheTestYard());

    engine::Screen::SetResolution(1560, 720, false);
    auto* canvas = engine::GameObject::Create("TouchHUD")->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 1000;
    auto* move = Control<touch::CustomJoystick>(canvas, "MoveStick", "Move", {250, 200}, {300, 300});
    ASSERT_TRUE(move);
    EXPECT_EQ(move->movementRange, 100);
    auto* pad = Control<touch::FixedTouchControl>(canvas, "LookPad", "LookAround", {1000, 470}, {700, 400});
    ASSERT_TRUE(pad);
    EXPECT_FALSE(pad->showDebugVisualization);
    ASSERT_TRUE(Control<touch::CustomJoystickWithInput>(canvas, "FireStick", "RightShoot", {1380, 160}, {240, 240}));
    auto* wheel = Control<touch::FixedSelectionWheelButton>(canvas, "PingWheel", "Ping", {780, 120}, {90, 90});
    ASSERT_TRUE(wheel);
    ASSERT_EQ(wheel->entries.size(), 6u);
    // The fire and gadget buttons with their counts: those the scene's phone HUD laid out for
    // the operator from the shipped profile (it told the binders once they were set up).
    auto huds = engine::FindObjectsOfType<touch::MobileHUDHandle>(true);
    ASSERT_EQ(huds.size(), 1u);
    // It builds one control per frame once the operator is in use.
    ASSERT_TRUE(RunUntil([&] { return !huds[0]->building() && !huds[0]->cachedHUDButtons.empty(); }, 600)) << Tail();
    auto hudButton = [&](const char* name) -> touch::FixedOnScreenButton* {
        for (const auto& b : huds[0]->cachedHUDButtons)
            if (b && b->effectiveInputName() == name) return dynamic_cast<touch::FixedOnScreenButton*>(b.get());
        return nullptr;
    };
    auto* fireButton = hudButton("Shoot");
    auto* gadgetButton = hudButton("Gadget");
    std::string laidOut;
    for (const auto& b : huds[0]->cachedHUDButtons)
        if (b) laidOut += b->effectiveInputName() + " ";
    ASSERT_TRUE(fireButton && gadgetButton && fireButton->itemCountText && gadgetButton->itemCountText)
        << "laid out: " << laidOut << " category " << int(huds[0]->currentHUD) << " profile "
        << bool(huds[0]->loadedHUDProfile) << " '" << huds[0]->loadedHUDProfileAddress << "' active "
        << huds[0]->gameObject().activeInHierarchy() << Tail();
    ASSERT_TRUE(Gun());
    EXPECT_EQ(fireButton->itemCountText->text, std::to_string(int(Gun()->currentAmmo()))) << "shown once bound";
    Play(0.1);

    // ---- walk and turn: two thumbs at once
    player::PlayerEntity* me = Me();
    ASSERT_TRUE(me);
    const engine::Vector3 start = At();
    const float yawBefore = me->transform().eulerAngles().y;
    InputInjector::TouchBegin(0, {250, 200});
    InputInjector::TouchBegin(1, {900, 470});
    Play(0.05);
    InputInjector::TouchMove(0, {250, 285});  // forward 0.85: below the run button's rim
    for (int i = 1; i <= 80; ++i) {
        InputInjector::TouchMove(1, {900 + 3.0f * float(i), 470});
        Play(0.03);
    }
    const engine::Vector3 walked = At();
    const float yawAfter = me->transform().eulerAngles().y;
    InputInjector::TouchEnd(0, {250, 285});
    InputInjector::TouchEnd(1, {1140, 470});
    Play(0.6);
    const float travelled = std::hypot(walked.x - start.x, walked.z - start.z);
    EXPECT_GT(travelled, 0.5f) << "the move stick did not walk the operator: " << travelled << Tail();
    float turned = std::fabs(yawAfter - yawBefore);
    if (turned > 180) turned = 360 - turned;
    EXPECT_GT(turned, 1.0f) << "the look pad did not turn the operator";
    const engine::Vector3 rest = At();
    Play(0.3);
    EXPECT_NEAR(At().x, rest.x, 0.02f) << "the released stick stops the walk";
    EXPECT_NEAR(At().z, rest.z, 0.02f);

    // ---- fire: the fire stick held, then released
    Weapon* gun = Gun();
    ASSERT_TRUE(gun);
    const float magazine = gun->currentAmmoInClip();
    InputInjector::TouchBegin(2, {1380, 160});
    const bool fired = PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() <= magazine - 3; }, 5);
    InputInjector::TouchEnd(2, {1380, 160});
    ASSERT_TRUE(fired) << "no shots: " << (Gun() ? Gun()->currentAmmoInClip() : -1) << Tail();
    Play(0.5);
    const float left = Gun()->currentAmmoInClip();
    Play(0.5);
    EXPECT_EQ(Gun()->currentAmmoInClip(), left) << "the released stick stops the fire";
    // The rifle's ammunition update reached the fire button's count.
    EXPECT_EQ(fireButton->itemCountText->text, std::to_string(int(Gun()->currentAmmo())));
    EXPECT_TRUE(fireButton->itemCountHolder && fireButton->itemCountHolder->activeSelf());

    // ---- the gadget's charges on its button, and a cooldown's radial fill
    // The shipped placed-charge gadget in the operator's hands: placing it spends a charge.
    engine::GameObject* gadgetGo = engine::Instantiate("prefabs/items/BreachGadgetTest", &me->transform());
    ASSERT_TRUE(gadgetGo);
    auto* gadget = gadgetGo->GetComponent<quelmark::Gadget>();
    ASSERT_TRUE(gadget);
    gadget->playerEntity = me;
    ASSERT_TRUE(touch::BindItemCounter(*gadget));
    EXPECT_EQ(gadgetButton->itemCountText->text, "2") << "shown when bound";
    gadget->SetCurrentAmmo(gadget->currentAmmo() - 1);
    EXPECT_EQ(gadgetButton->itemCountText->text, "1");
    gadget->SetCurrentAmmo(0);
    EXPECT_EQ(gadgetButton->itemCountText->text, "0");
    EXPECT_FALSE(gadgetButton->itemCountHolder->activeSelf()) << "no charges: the count is hidden";
    fireButton->ChangeButtonState(ButtonGlobalState::Cooldown, 2);
    Play(0.5);
    ASSERT_TRUE(fireButton->coolDownImage && fireButton->cooldownCounterText);
    EXPECT_TRUE(fireButton->coolDownImage->gameObject().activeInHierarchy());
    const float fill = fireButton->coolDownImage->fillAmount();
    EXPECT_NEAR(fill, 0.75f, 0.05f);
    const engine::Rect box = fireButton->coolDownImage->rectTransform().rect();
    EXPECT_NEAR(fireButton->coolDownImage->geometry().TriangleArea(), fill * box.width * box.height, 1.0f)
        << "the radial image's built triangles cover that share of the button";
    EXPECT_NEAR(std::stof(fireButton->cooldownCounterText->text), 2.0f * fill, 0.1f);

    // ---- ping: the shipped wheel's Defend choice (its third of six sectors, 120 degrees
    // counter-clockwise from up)
    auto* ping = dynamic_cast<InputControlButton*>(GlobalInputManager::input()->GetInput("Ping"));
    ASSERT_TRUE(ping);
    std::vector<int> kinds;
    int releases = 0;
    auto onPress = InputControlButtonEvent::Listener([&](InputEventData d) {
        kinds.push_back(d && d->CustomData.has_value() ? std::any_cast<int>(d->CustomData) : -99);
    });
    auto onRelease = InputControlButtonEvent::PlainListener([&] { ++releases; });
    ping->performed += onPress;
    ping->canceled += onRelease;
    InputInjector::TouchBegin(3, {780, 120});
    Play(0.05);
    const engine::Vector2 defend{780 - 0.866f * 130, 120 - 0.5f * 130};
    InputInjector::TouchMove(3, defend);
    Play(0.05);
    EXPECT_EQ(wheel->currentSessionSelection, touch::WheelEntryType::Defend);
    InputInjector::TouchEnd(3, defend);
    Play(0.1);
    ping->performed -= onPress;
    ping->canceled -= onRelease;
    EXPECT_EQ(kinds, (std::vector<int>{2}));
    EXPECT_EQ(releases, 1);
}

}  // namespace
