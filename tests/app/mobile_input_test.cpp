// On a phone the operator of the free-for-all test yard walks, looks and fires from named input
// updates queued as the on-screen controls queue them ("Move", "LookAround", "Shoot"), and
// from the on-screen controls themselves driven by touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/prefab.hpp"
#include "engine/ui.hpp"
#include "hud/input/input_controls.hpp"
#include "core/services/hud_services.hpp"
#include "hud/touch/hud_layout.hpp"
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

class MobileInput : public app_testing::PhoneClientTest {
protected:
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
    void EnterTheTestYard(const std::function<void()>& atTheMenu = {}) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_EQ(PlatformHandler::platformType(), PlatformType::Mobile);
    if (atTheMenu) atTheMenu();
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << Tail();
    ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase; })) << Tail();
    ConfirmLoadout("rookie_defender", {"AR04", "PS03"});
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 2000)) << Tail();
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

// The same from the phone HUD's own controls, laid out from the shipped profile with the saved
// layout file's positions for the sticks, the look pad and the ping wheel (one control per
// frame once the operator is in use) and driven by injected touches where they stand: one thumb
// on the move stick and one on the look pad at the same time, then the fire stick (the fire
// button's count follows the rifle's ammunition, the gadget button's the gadget's charges), then
// the ping wheel's Defend choice.
TEST_F(MobileInput, TheOperatorWalksTurnsFiresAndPingsFromTheOnScreenControls) {
    // Where the player moved them in the layout editor (the other controls keep their defaults).
    struct Saved {
        const char* key;
        float x, y, scale;
    };
    const Saved saved[] = {{"Move", 0.2f, 0.3f, 0.7f}, {"LookAround", 0.62f, 0.55f, 1.0f},
                           {"RightShoot", 0.88f, 0.22f, 0.55f}, {"Ping", 0.5f, 0.8f, 0.25f}};
    ASSERT_NO_FATAL_FAILURE(EnterTheTestYard([&] {
        engine::Screen::SetResolution(1560, 720, false);
        const std::string text =
            R"(Move~{"xPosition":0.2,"yPosition":0.3,"scale":0.7,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":3})"
            "\n"
            R"(LookAround~{"xPosition":0.62,"yPosition":0.55,"scale":1,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":3})"
            "\n"
            R"(RightShoot~{"xPosition":0.88,"yPosition":0.22,"scale":0.55,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":3})"
            "\n"
            R"(Ping~{"xPosition":0.5,"yPosition":0.8,"scale":0.25,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":3})"
            "\n";
        std::string error;
        ASSERT_TRUE(engine::files::ReplaceAtomically(touch::CustomHUDProfileScriptableObject::GetProfilePath(), text,
                                                     error))
            << error;
    }));

    ASSERT_EQ(engine::Screen::width(), 1560);
    ASSERT_EQ(engine::Screen::height(), 720);
    auto huds = engine::FindObjectsOfType<touch::MobileHUDHandle>(true);
    ASSERT_EQ(huds.size(), 1u);
    touch::MobileHUDHandle* hud = huds[0];
    ASSERT_TRUE(RunUntil([&] { return !hud->building() && !hud->cachedHUDButtons.empty(); }, 600)) << Tail();
    // The operator taken in use again rebuilds its controls, never more than one in a frame.
    player::PlayerEntity* me = Me();
    ASSERT_TRUE(me && me->operatorNetwork);
    {
        ChangeUIForController change;
        change.Invoke(me->operatorNetwork.get());
    }
    size_t before = hud->cachedHUDObjects.size(), mostInAFrame = 0, frames = 0;
    ASSERT_TRUE(RunUntil([&] { return !hud->building() && !hud->cachedHUDButtons.empty(); }, 600, [&] {
        const size_t now = hud->cachedHUDObjects.size();
        if (now > before) mostInAFrame = std::max(mostInAFrame, now - before);
        before = now;
        ++frames;
    })) << Tail();
    EXPECT_EQ(mostInAFrame, 1u);
    EXPECT_GE(frames, hud->cachedHUDObjects.size());
    auto hudControl = [&](const char* name) -> touch::FixedHUDBase* {
        for (const auto& b : hud->cachedHUDButtons)
            if (b && b->effectiveInputName() == name) return b.get();
        return nullptr;
    };
    std::string laidOut;
    for (const auto& b : hud->cachedHUDButtons)
        if (b) laidOut += b->effectiveInputName() + " ";
    auto* move = dynamic_cast<touch::CustomJoystick*>(hudControl("Move"));
    auto* pad = dynamic_cast<touch::FixedTouchControl*>(hudControl("LookAround"));
    auto* fireStick = dynamic_cast<touch::CustomJoystickWithInput*>(hudControl("RightShoot"));
    auto* wheel = dynamic_cast<touch::FixedSelectionWheelButton*>(hudControl("Ping"));
    ASSERT_TRUE(move && pad && fireStick && wheel) << "laid out: " << laidOut << Tail();
    EXPECT_EQ(move->movementRange, 100);
    EXPECT_FALSE(pad->showDebugVisualization);
    ASSERT_EQ(wheel->entries.size(), 6u);
    // Each stands where the file put it, sized (max - min) x scale.
    auto centreOf = [](const touch::FixedHUDBase& c) {
        const engine::Vector3 p = c.transform().position();
        return engine::Vector2{p.x, p.y};
    };
    const touch::FixedHUDBase* controls[] = {move, pad, fireStick, wheel};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(saved[i].key);
        EXPECT_NEAR(centreOf(*controls[i]).x, saved[i].x * 1560, 0.01f);
        EXPECT_NEAR(centreOf(*controls[i]).y, saved[i].y * 720, 0.01f);
        EXPECT_NEAR(controls[i]->thisComp().sizeDelta.x, 425 * saved[i].scale, 0.01f);
    }
    const engine::Vector2 moveAt = centreOf(*move), padAt = centreOf(*pad), fireAt = centreOf(*fireStick),
                          pingAt = centreOf(*wheel);
    auto* fireButton = dynamic_cast<touch::FixedOnScreenButton*>(hudControl("Shoot"));
    auto* gadgetButton = dynamic_cast<touch::FixedOnScreenButton*>(hudControl("Gadget"));
    ASSERT_TRUE(fireButton && gadgetButton && fireButton->itemCountText && gadgetButton->itemCountText)
        << "laid out: " << laidOut << Tail();
    // The rebuild told the binders once it was set up.
    ASSERT_TRUE(Gun());
    EXPECT_EQ(fireButton->itemCountText->text, std::to_string(int(Gun()->currentAmmo()))) << "shown once bound";
    Play(0.1);

    // ---- walk and turn: two thumbs at once
    const engine::Vector3 start = At();
    const float yawBefore = me->transform().eulerAngles().y;
    const engine::Vector2 forward{moveAt.x, moveAt.y + 85};  // 0.85 of the range: below the run button's rim
    const engine::Vector2 padStart{padAt.x - 110, padAt.y};
    InputInjector::TouchBegin(0, moveAt);
    InputInjector::TouchBegin(1, padStart);
    Play(0.05);
    InputInjector::TouchMove(0, forward);
    for (int i = 1; i <= 80; ++i) {
        InputInjector::TouchMove(1, {padStart.x + 3.0f * float(i), padStart.y});
        Play(0.03);
    }
    const engine::Vector3 walked = At();
    const float yawAfter = me->transform().eulerAngles().y;
    InputInjector::TouchEnd(0, forward);
    InputInjector::TouchEnd(1, {padStart.x + 240, padStart.y});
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
    InputInjector::TouchBegin(2, fireAt);
    const bool fired = PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() <= magazine - 3; }, 5);
    InputInjector::TouchEnd(2, fireAt);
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
    InputInjector::TouchBegin(3, pingAt);
    Play(0.05);
    const engine::Vector2 defend{pingAt.x - 0.866f * 130, pingAt.y - 0.5f * 130};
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
