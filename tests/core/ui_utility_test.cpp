// Interface utility components driven by injected pointer events and virtual time.

#include "support/word_lookup.hpp"
#include "core/core_types.hpp"
#include "core/platform_handler.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/ui_utility.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

// Gives each test a canvas and clean shared state. The fade requests and the word lookup are
// global, so they are reset on both sides of a test.
class UiUtilityTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        FrontendFx::Reset();
        testing_support::ResetWords();
        auto* go = engine::GameObject::Create("Canvas");
        canvas = go->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        FrontendFx::Reset();
        testing_support::ResetWords();
        EngineTest::TearDown();
    }
    // Creates a 100 by 40 element under the given parent, or directly under the canvas when there
    // is none. The position is relative to that parent.
    engine::GameObject* Widget(const std::string& name, engine::Vector2 pos, engine::GameObject* parent = nullptr) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(parent ? &parent->transform() : &canvas->transform());
        auto& rt = engine::EnsureRectTransform(*go);
        rt.SetSizeDelta({100, 40});
        rt.SetAnchoredPosition(pos);
        return go;
    }
    // The object must have a RectTransform, since the result of the lookup is dereferenced
    // unchecked. Objects made by Widget have one.
    engine::Vector2 CenterOf(engine::GameObject* go) { return engine::ScreenCenterOf(*go->GetComponent<engine::RectTransform>()); }
    engine::Canvas* canvas = nullptr;
};

TEST_F(UiUtilityTest, ButtonExtensionsActAsOneSelectionGroup) {
    std::vector<ButtonExtension*> group;
    std::vector<engine::Image*> extras;
    for (int i = 0; i < 3; ++i) {
        // The centres lie at x = -200, 0 and 200. With a width of 100 the buttons do not overlap,
        // so a click at a centre reaches one button only.
        auto* go = Widget("Button" + std::to_string(i), {float(i) * 200 - 200, 0});
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Button>();
        auto* highlight = Widget("Highlight", {0, 0}, go);
        auto* img = highlight->AddComponent<engine::Image>();
        // The highlight covers its button completely. As a raycast target it would catch the
        // pointer in the button's place.
        img->raycastTarget = false;
        img->SetEnabled(false);
        extras.push_back(img);
        auto* ext = go->AddComponent<ButtonExtension>();
        ext->resetOnSelect = true;
        ext->targetGraphicExtended = {highlight};
        group.push_back(ext);
    }
    Frames(1);
    auto& events = engine::EventSystem::current();
    events.Click(CenterOf(&group[0]->gameObject()));
    EXPECT_TRUE(group[0]->selected);
    EXPECT_TRUE(extras[0]->enabled());
    // This click also moves the pointer off the first button, so its extra has neither selection
    // nor hover left to keep it visible.
    events.Click(CenterOf(&group[1]->gameObject()));
    EXPECT_TRUE(group[1]->selected);
    EXPECT_TRUE(extras[1]->enabled());
    EXPECT_FALSE(group[0]->selected);
    EXPECT_FALSE(extras[0]->enabled());
    EXPECT_FALSE(group[2]->selected);
    EXPECT_FALSE(extras[2]->enabled());

    // Hover shows the extras of an unselected button and hides them again.
    events.PointerMove(CenterOf(&group[2]->gameObject()));
    EXPECT_TRUE(extras[2]->enabled());
    // A point away from the buttons ends the hover. The third button was never selected, so its
    // extra goes dark.
    events.PointerMove({5, 5});
    EXPECT_FALSE(extras[2]->enabled());

    // Compared with the count before, as the other two buttons are still listening.
    int listeners = ButtonTappedEvent::listenerCount();
    engine::DestroyImmediate(&group[2]->gameObject());
    EXPECT_EQ(ButtonTappedEvent::listenerCount(), listeners - 1);
    for (int i = 0; i < 2; ++i) engine::DestroyImmediate(&group[size_t(i)]->gameObject());
}

TEST_F(UiUtilityTest, SimplePointerButtonRaisesOnDown) {
    auto* go = Widget("Fire", {0, 0});
    go->AddComponent<engine::Image>();
    auto* b = go->AddComponent<SimpleIPointerButton>();
    int downs = 0;
    b->onPointerDown.AddListener(engine::Delegate<>([&] { ++downs; }));
    engine::EventSystem::current().PointerDown(CenterOf(go));
    EXPECT_EQ(downs, 1);
    // The release must not raise the event a second time.
    engine::EventSystem::current().PointerUp(CenterOf(go));
    EXPECT_EQ(downs, 1);
}

TEST_F(UiUtilityTest, CooldownButtonCountsDownInRealTime) {
    auto* go = Widget("Play", {0, 0});
    // Kept inactive while the fields are filled in, because the countdown begins with the first
    // enable.
    go->SetActive(false);
    auto* label = go->AddComponent<engine::Text>();
    label->text = "Play";
    auto* button = go->AddComponent<engine::Button>();
    auto* cd = go->AddComponent<CooldownButton>();
    cd->button = button;
    cd->text = label;
    // The fraction is cut off, not rounded: 2.7 shows as 2, and the button is usable after two
    // whole seconds.
    cd->cooldownTime = 2.7f;
    // Game time stands still from here on, so the label can change only if the countdown uses real
    // time.
    engine::Time::SetTimeScale(0);
    go->SetActive(true);
    EXPECT_EQ(label->text, "Play (2)");
    EXPECT_FALSE(button->interactable());
    // At 60 frames a second this is just past the first second; the next 60 frames pass the second
    // one.
    Frames(61);
    EXPECT_EQ(label->text, "Play (1)");
    Frames(60);
    EXPECT_EQ(label->text, "Play");
    EXPECT_TRUE(button->interactable());
    engine::Time::SetTimeScale(1);

    // A time below zero starts no countdown: the button stays usable and the label carries no
    // number.
    cd->cooldownTime = -1;
    cd->StartCooldown();
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(label->text, "Play");
}

TEST_F(UiUtilityTest, CooldownButtonDisabledMidwayIsUsableAgainWhenEnabled) {
    // Only key 7 has a word, so the label text below can come only from the textID lookup.
    testing_support::SetWords([](int32_t key) { return key == 7 ? std::string("Ready") : std::string(); });
    auto* go = Widget("Ready", {0, 0});
    go->SetActive(false);
    auto* label = go->AddComponent<engine::Text>();
    auto* button = go->AddComponent<engine::Button>();
    auto* cd = go->AddComponent<CooldownButton>();
    cd->button = button;
    cd->text = label;
    cd->textID = 7;
    cd->cooldownTime = 5;
    go->SetActive(true);
    EXPECT_EQ(cd->cachedText, "Ready");
    EXPECT_EQ(label->text, "Ready (5)");
    Frames(30);
    // Disabling in mid-countdown takes the number off the label at once.
    cd->SetEnabled(false);
    EXPECT_EQ(label->text, "Ready");
    // Without this the next enable would begin a new countdown and hide whether the interrupted
    // one had left the button locked.
    cd->startOnEnable = false;
    cd->SetEnabled(true);
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(cd->countingDown());
}

TEST_F(UiUtilityTest, ScrollToggledTwiceMovesBackFromWhereItWas) {
    auto* panel = Widget("Panel", {0, 0});
    auto& rt = *panel->GetComponent<engine::RectTransform>();
    rt.SetSizeDelta({100, 40});
    auto* s = panel->AddComponent<ScrollInOutElement>();
    s->modifiedRect = &rt;
    s->openWidth = 100;
    s->closedWidth = 0;
    s->lerpSpeed = 50;  // 1 per fixed step of 0.02 s
    auto* openArrow = Widget("Open", {0, 0}, panel);
    auto* closedArrow = Widget("Closed", {0, 0}, panel);
    s->openArrow = openArrow;
    s->closedArrow = closedArrow;
    s->ButtonToggle();  // closing
    EXPECT_FALSE(s->isOpen);
    // The arrows show the move that is possible next, so openArrow is visible while the panel is
    // closed or closing.
    EXPECT_TRUE(openArrow->activeSelf());
    EXPECT_FALSE(closedArrow->activeSelf());
    // 12 frames are 0.2 s, or ten steps of 0.02 s. At 1 unit per step the width falls from 100 to
    // about 90, well inside the limits below.
    Frames(12);  // about ten fixed steps
    float mid = rt.sizeDelta.x;
    EXPECT_LT(mid, 100);
    EXPECT_GT(mid, 80);
    s->ButtonToggle();  // opening from mid
    EXPECT_TRUE(s->isOpen);
    EXPECT_FALSE(openArrow->activeSelf());
    EXPECT_TRUE(closedArrow->activeSelf());
    // 3 frames give two or three steps. The width can exceed mid so soon only if the opening
    // starts from the current width and not from the closed one.
    Frames(3);
    EXPECT_GT(rt.sizeDelta.x, mid);
    // One second is about 50 steps, far more than the roughly ten units that are left.
    Frames(60);
    EXPECT_FLOAT_EQ(rt.sizeDelta.x, 100);
    EXPECT_TRUE(s->moving());  // it holds the open width until the next toggle
}

TEST_F(UiUtilityTest, FadeWorkers) {
    auto* parent = Widget("Parent", {0, 0});
    parent->SetActive(false);
    auto* mass = parent->AddComponent<MassFadeWorker>();
    parent->SetActive(true);
    Frames(3);
    EXPECT_TRUE(FrontendFx::fadeRequests().empty());  // no cached children: no fade

    auto* target = Widget("Target", {0, 0});
    auto* img = target->AddComponent<engine::Image>();
    // A value other than 1, so that the preparation of the fade out is visible in the check below.
    img->SetAlpha(0.3f);
    auto* holder = Widget("Holder", {0, 0});
    holder->SetActive(false);
    auto* single = holder->AddComponent<SingleFadeWorker>();
    single->objectToFade = &target->transform();
    single->fadeOut = true;
    single->delay = 0.5f;
    single->useCustomFadeout = true;
    holder->SetActive(true);
    // The delay of 0.5 s lasts 30 frames. After two of them the image is already set to full
    // alpha, but no fade has been requested.
    Frames(2);
    EXPECT_FLOAT_EQ(img->alpha(), 1.0f);  // prepared for a fade out
    EXPECT_TRUE(FrontendFx::fadeRequests().empty());
    // 32 frames have now passed, just over the delay.
    Frames(30);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 1u);
    const FadeRequest& r = FrontendFx::fadeRequests()[0];
    EXPECT_EQ(r.object.get(), target);
    EXPECT_FALSE(r.fadeIn);
    // The curve comes with useCustomFadeout; the speed was not set here and keeps its default.
    EXPECT_TRUE(r.hasCurve);
    EXPECT_FLOAT_EQ(r.speed, 1.0f);
    (void)mass;
}

TEST_F(UiUtilityTest, LocalizationImageFollowsTheLanguage) {
    auto english = std::make_shared<engine::Sprite>();
    auto french = std::make_shared<engine::Sprite>();
    engine::SystemLanguage lang = engine::SystemLanguage::French;
    // Holds lang by reference, so a later assignment changes the answer without a new call.
    testing_support::SetLanguage([&] { return lang; });
    auto* go = Widget("Logo", {0, 0});
    go->SetActive(false);
    auto* img = go->AddComponent<engine::Image>();
    auto* swap = go->AddComponent<LocalizationImageSwapping>();
    swap->languageSprites[engine::SystemLanguage::English] = english;
    swap->languageSprites[engine::SystemLanguage::French] = french;
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(img->sprite, french);
    // There is no sprite for German, so the swap falls back to the English one. The image follows
    // only when the event is raised, not when the variable changes.
    lang = engine::SystemLanguage::German;
    LanguageUpdateEvent ev;
    ev.Invoke();
    EXPECT_EQ(img->sprite, english);
    engine::DestroyImmediate(go);
    // The destroyed object must have removed its listener, or the next language change would call
    // into it.
    EXPECT_EQ(LanguageUpdateEvent::listenerCount(), 0);
}

TEST_F(UiUtilityTest, VirtualControlsOnlyOnMobile) {
    // The platform type has to be set before the component is added, since the component decides
    // on it right away.
    PlatformHandler::SetPlatformType(PlatformType::PC);
    auto* go = engine::GameObject::Create("Joystick");
    go->AddComponent<VirtualControlsDisabler>();
    EXPECT_FALSE(go->activeSelf());
    // Once it has switched its object off, the component no longer listens for platform changes.
    EXPECT_EQ(PlatformTypeChangedEvent::listenerCount(), 0);

    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    auto* touch = engine::GameObject::Create("Touch");
    touch->AddComponent<VirtualControlsDisabler>();
    EXPECT_TRUE(touch->activeSelf());
    // On mobile the object stayed active and kept listening, so this change reaches it, turns it
    // off and ends the listening.
    PlatformHandler::SetPlatformType(PlatformType::Console);
    EXPECT_FALSE(touch->activeSelf());
    EXPECT_EQ(PlatformTypeChangedEvent::listenerCount(), 0);
}

}  // namespace
