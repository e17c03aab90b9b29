// The phone's touch controls as a player sees them on a 1560 x 720 overlay: the move stick
// with its knob pushed forward, the fire stick, the look pad's area, a gadget button half way
// through its cooldown (radial fill) and the ping wheel opened under a finger on Defend (120 degrees counter-clockwise from up).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/platform_handler.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/transform.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/selection_wheel.hpp"
#include "support/engine_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace quelmark::touch {
namespace {

constexpr int kWidth = 1560, kHeight = 720, kReferenceScale = 2;
const engine::Color kClear{0.12f, 0.14f, 0.12f, 1};

class TouchControlsRenderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string why = testing_support::OpenOffscreenCanvas(kWidth, kHeight, kClear, device, cam, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    void TearDown() override {
        device.reset();
        PlatformHandler::SetPlatformType(PlatformType::PC);
        EngineTest::TearDown();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
    }
    engine::GameObject* Box(const char* name, engine::Transform& parent, engine::Vector2 pos, engine::Vector2 size,
                            engine::Color colour, bool bottomLeft) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent, false);
        auto& rt = engine::EnsureRectTransform(*go);
        if (bottomLeft) rt.anchorMin = rt.anchorMax = {0, 0};
        rt.sizeDelta = size;
        rt.anchoredPosition = pos;
        rt.Apply();
        go->AddComponent<engine::Image>()->color = colour;
        return go;
    }
    template <class T>
    T* Control(const char* input, engine::Vector2 centre, engine::Vector2 size, engine::Color colour) {
        T* c = Box(input, canvas->transform(), centre, size, colour, true)->AddComponent<T>();
        c->buttonMode = ButtonMode::Play;
        c->buttonHUDMatchObject = std::make_shared<CustomHUDItem>();
        c->buttonHUDMatchObject->inputName = input;
        return c;
    }

    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
};

TEST_F(TouchControlsRenderTest, TheSticksThePadACooldownAndTheOpenedPingWheel) {
    Control<FixedTouchControl>("LookAround", {1100, 430}, {700, 420}, {1, 1, 1, 0.08f})->showDebugVisualization = false;
    auto* move = Control<CustomJoystick>("Movement", {220, 200}, {260, 260}, {1, 1, 1, 0.25f});
    move->stick = &engine::EnsureRectTransform(*Box("Knob", move->transform(), {0, 0}, {110, 110}, {1, 1, 1, 0.8f}, false));
    // Held, the stick and its knob take the active colour at the item's transparency.
    move->activeColor = {0.6f, 0.8f, 1, 1};
    move->buttonHUDMatchObject->transparencyValue = 0.45f;
    auto* fire = Control<CustomJoystickWithInput>("RightShoot", {1380, 170}, {220, 220}, {0.9f, 0.3f, 0.2f, 0.5f});
    fire->stick = &engine::EnsureRectTransform(*Box("Knob", fire->transform(), {0, 0}, {90, 90}, {1, 0.5f, 0.4f, 0.9f}, false));
    auto* gadget = Control<FixedOnScreenButton>("Gadget", {1180, 120}, {110, 110}, {0.3f, 0.5f, 0.9f, 0.8f});
    gadget->coolDownImage = Box("Cooldown", gadget->transform(), {0, 0}, {110, 110}, {0, 0, 0, 0.6f}, false)->GetComponent<engine::Image>();
    gadget->coolDownImage->type = engine::ImageType::Filled;
    auto* ping = Control<FixedSelectionWheelButton>("Ping", {560, 400}, {90, 90}, {1, 0.85f, 0.2f, 0.9f});
    ping->radiusInPixels = 360;
    ping->defaultWheelColor = {0, 0, 0, 0.45f};
    ping->defaultBorderColor = {1, 1, 1, 0.7f};
    for (WheelEntryType t : {WheelEntryType::DefaultPing, WheelEntryType::Danger, WheelEntryType::Defend,
                             WheelEntryType::Plant, WheelEntryType::Push, WheelEntryType::CheckHere})
        ping->entries.push_back({nullptr, {70, 70}, t, {}});
    Frames(1);
    // The saved device settings, read when the controls first load theirs, set the screen to
    // their own size: the drawn size is set again, so that window and screen pixels agree for
    // the touches below.
    engine::Screen::SetResolution(kWidth, kHeight, false);
    Frames(1);
    gadget->StartCooldown(2);
    // One finger pushes the move stick forward, one holds the wheel on Defend.
    engine::InputInjector::TouchBegin(0, {220, 200});
    engine::InputInjector::TouchBegin(1, {560, 400});
    Frames(1);
    engine::InputInjector::TouchMove(0, {240, 290});
    engine::InputInjector::TouchMove(1, {447, 335});
    Frames(60);
    ASSERT_EQ(ping->currentSessionSelection, WheelEntryType::Defend);
    ASSERT_TRUE(ping->wheel->activeSelf());
    ASSERT_NEAR(gadget->coolDownImage->fillAmount(), 0.5f, 0.02f);

    // The saved device settings, read when the controls first load theirs, set the screen to
    // their own size: the drawn size is set again and laid out.
    engine::Screen::SetResolution(kWidth, kHeight, false);
    Frames(1);
    auto shot = std::make_shared<engine::Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    ASSERT_EQ(shot->width, kWidth);
    ASSERT_EQ(engine::Screen::width(), kWidth) << "the canvas is laid out for the drawn size";
    const std::string reference = std::string(QM_HUD_TEST_SOURCE_DIR) + "/../data/reference_images/touch_controls.png";
    const auto r = testing_support::CompareWithReference(*testing_support::ReduceImage(*shot, kReferenceScale), reference,
                                                         "touch_controls");
    EXPECT_TRUE(r.passed) << r.message;
}

// The shipped templates with their placeholder icons: the three buttons (one cooling down, one
// with a count), the look pad (a touch area that draws nothing), the three sticks (the move stick's knob pushed onto its
// run button) and the six-entry ping wheel opened on Defend.
TEST_F(TouchControlsRenderTest, TheShippedTemplates) {
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot("assets");
    RegisterTouchControlTypes();
    PlatformHandler::SetPlatformType(PlatformType::Console);
    auto place = [&](const char* name, engine::Vector2 centre) {
        engine::GameObject* go = SpawnControlTemplate(std::string("hud/controls/") + name, &canvas->transform());
        EXPECT_TRUE(go) << name;
        if (!go) return static_cast<FixedOnScreenButton*>(nullptr);
        auto& rt = engine::EnsureRectTransform(*go);
        rt.anchoredPosition = centre;
        rt.Apply();
        auto* control = go->GetComponent<FixedOnScreenButton>();
        control->buttonMode = ButtonMode::Play;
        control->buttonHUDMatchObject = std::make_shared<CustomHUDItem>();
        control->buttonHUDMatchObject->inputName = name;
        return control;
    };
    place("LookPad", {1170, 360});
    auto* move = place("MoveStick", {230, 200});
    place("FireStick", {1360, 180});
    place("AimStick", {1360, 500});
    auto* blank = place("ButtonBlank", {560, 90});
    auto* counter = place("ButtonWithCounter", {700, 90});
    place("ButtonNoBackground", {840, 90});
    auto* ping = dynamic_cast<FixedSelectionWheelButton*>(place("PingWheel", {780, 380}));
    ASSERT_TRUE(move && blank && counter && ping);
    if (counter->itemCountText) counter->itemCountText->SetText("12");
    if (counter->itemCountHolder) counter->itemCountHolder->SetActive(true);
    Frames(1);
    engine::Screen::SetResolution(kWidth, kHeight, false);  // as above: the saved settings resize it
    Frames(1);
    blank->ChangeButtonState(ButtonGlobalState::Cooldown, 2);
    engine::InputInjector::TouchBegin(0, {230, 200});
    engine::InputInjector::TouchBegin(1, {780, 380});
    Frames(2);
    engine::InputInjector::TouchMove(0, {240, 299});
    // Defend: 120 degrees counter-clockwise from up.
    engine::InputInjector::TouchMove(1, {780 - 150 * 0.866f, 380 - 150 * 0.5f});
    Frames(60);
    ASSERT_EQ(ping->currentSessionSelection, WheelEntryType::Defend);
    ASSERT_NEAR(blank->coolDownImage->fillAmount(), 0.5f, 0.02f);

    engine::Screen::SetResolution(kWidth, kHeight, false);
    Frames(1);
    auto shot = std::make_shared<engine::Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    ASSERT_EQ(shot->width, kWidth);
    const std::string reference =
        std::string(QM_HUD_TEST_SOURCE_DIR) + "/../data/reference_images/touch_control_templates.png";
    const auto r = testing_support::CompareWithReference(*testing_support::ReduceImage(*shot, kReferenceScale), reference,
                                                         "touch_control_templates");
    EXPECT_TRUE(r.passed) << r.message;
    engine::InputInjector::TouchEnd(0, {240, 299});
    engine::InputInjector::TouchEnd(1, {780, 230});
    Frames(1);
    engine::Assets::ResetForTests();
}

}  // namespace
}  // namespace quelmark::touch
