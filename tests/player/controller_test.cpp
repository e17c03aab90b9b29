/*
 * Drives controllable views through their life: activation, registration with the registry,
 * selection, deselection and the events they raise for switch buttons and the HUD. Views are
 * mostly built asleep, given their fields, then activated, because activation is when a view
 * registers and reads its setup. Select and Deselect are routines started on the fixture's runner,
 * and the returned handle tells whether they finished at once or are waiting for a fade. Recorders
 * for fades, logs and button events supply what the checks read. Several tests clear or create a
 * recorder late, so that only the step under test is counted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/entity.hpp"
#include "core/services/audio_services.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/time.hpp"
#include "platform/audio_components.hpp"
#include "player/controllable_fixture.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "support/recording_screen_fades.hpp"

using namespace controllable_test;

namespace {

// Adds to the shared fixture a log of button events, a maker for views that own a switch button,
// and a way to start select and deselect routines. The handle from Run stops running once the
// routine has reached its end, which can be before Run returns.
class ControllerTest : public ControllableTest {
protected:
    // Counts of the switch-button events seen globally, per name.
    struct ButtonEvents {
        // One entry per event in order of arrival: the button's name, and true for show or false
        // for hide.
        std::vector<std::pair<std::string, bool>> events;
        // Both delegates capture this, so a ButtonEvents has to stay where it was constructed for
        // as long as it is registered.
        engine::Delegate<std::string> show{[this](const std::string& n) { events.emplace_back(n, true); }};
        engine::Delegate<std::string> hide{[this](const std::string& n) { events.emplace_back(n, false); }};
        // Listening starts here, so events raised before construction are not in the log. Tests
        // use this to leave out the ones that activation causes.
        ButtonEvents() {
            EnableButtonEvent::AddGlobalListener(show);
            HideButtonEvent::AddGlobalListener(hide);
        }
        // The events are global and outlive the test body. Without the removal they would go on
        // calling delegates whose object is gone.
        ~ButtonEvents() {
            EnableButtonEvent::RemoveGlobalListener(show);
            HideButtonEvent::RemoveGlobalListener(hide);
        }
        // Adds the comparison's bool as 0 or 1. With one show and two hides logged, Count(true) is
        // 1 and Count(false) is 2.
        int Count(bool visible) const {
            int n = 0;
            for (auto& e : events) n += e.second == visible;
            return n;
        }
    };
    // The key and the ownership are set while the object is asleep, because activation registers
    // the view and already validates its buttons. Set afterwards, that first validation would run
    // without a key.
    template <class T>
    T* MakeWithSwitchButton(const std::string& name, bool mine = true) {
        T* v = MakeAsleep<T>(name);
        v->switchButtonKeys = {"SwitchToDrone"};
        v->mine = mine;
        v->gameObject().SetActive(true);
        return v;
    }
    // Runs a deselect on the runner; true when it has ended.
    engine::RoutineHandle Run(engine::Routine r) { return runner->StartRoutine(std::move(r)); }
};

// The leave button is added only when the authored list lacks it. An empty list becomes
// {"UnselectGame"}, while {"UnselectGame", "Scoreboard"} stays as it is: an entry already present
// is neither doubled nor moved to the end.
TEST_F(ControllerTest, TheSpectatorButtonListEndsWithOneLeaveButton) {
    struct Case {
        std::vector<std::string> authored;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, {"UnselectGame"}},
        {{"Scoreboard"}, {"Scoreboard", "UnselectGame"}},
        {{"UnselectGame", "Scoreboard"}, {"UnselectGame", "Scoreboard"}},
    };
    for (const Case& c : cases) {
        TestView* v = MakeAsleep<TestView>("view");
        // The authored list has to be in place before the activation below, which is when the view
        // completes it.
        v->m_buttonToShowWhileSpectating = c.authored;
        v->gameObject().SetActive(true);
        EXPECT_EQ(v->buttonsToShowWhileSpectating(), c.expected);
    }
}

// The view picks up its neighbours when the object becomes active, so all four components are
// added while it is inactive and the order of adding them does not matter.
TEST_F(ControllerTest, CreationTakesTheEntityHitableAndInputOfItsObject) {
    auto* go = engine::GameObject::Create("view");
    go->SetActive(false);
    auto* entity = go->AddComponent<Entity>();
    auto* hitable = go->AddComponent<Hitable>();
    auto* inputs = go->AddComponent<TestInputs>();
    TestView* v = go->AddComponent<TestView>();
    go->SetActive(true);
    EXPECT_EQ(v->entity.get(), entity);
    EXPECT_EQ(v->hitable.get(), hitable);
    EXPECT_EQ(v->input.get(), inputs);
}

TEST_F(ControllerTest, EnablingRegistersAndDisablingUnregisters) {
    TestView* v = Make<TestView>("view");
    // An assertion rather than an expectation, since the next line indexes the first element.
    ASSERT_EQ(registry->controllersAvailable.size(), 1u);
    // The registry holds interface pointers, so the view is converted to IController* before the
    // addresses are compared.
    EXPECT_EQ(registry->controllersAvailable[0].get(), static_cast<IController*>(v));
    v->SetEnabled(false);
    EXPECT_TRUE(registry->controllersAvailable.empty());
}

// Clearing the event before activation takes away the view's way to register. It must log one
// message carrying the object's name and carry on without appearing in the registry.
TEST_F(ControllerTest, AMissingRegistrationEventIsLoggedAndTheViewStaysUnregistered) {
    TestView* v = MakeAsleep<TestView>("Lonely");
    v->registerController = nullptr;
    v->gameObject().SetActive(true);
    EXPECT_EQ(log.CountMessage("Register Controller is null on Lonely"), 1);
    EXPECT_TRUE(registry->controllersAvailable.empty());
}

// A switch button is of use only when there is another view to switch to. One drone alone
// therefore hides it, a second one makes both show it, and losing the second hides it again.
TEST_F(ControllerTest, SwitchButtonsShowWithTwoOfAClassAndHideWithOne) {
    ButtonEvents buttons;
    TestDrone* a = MakeWithSwitchButton<TestDrone>("A");
    ASSERT_FALSE(buttons.events.empty());
    // Activating the only drone already validates, and with one of its class available the answer
    // is hide.
    EXPECT_EQ(buttons.events.back(), std::make_pair(std::string("SwitchToDrone"), false));
    buttons.events.clear();

    TestDrone* b = MakeWithSwitchButton<TestDrone>("B");
    // Both drones re-validate on the registration and show the button.
    EXPECT_EQ(buttons.Count(true), 2);
    EXPECT_EQ(buttons.Count(false), 0);
    buttons.events.clear();

    // Disabling takes B out of the registry. At least one hide is required rather than an exact
    // number, since more than one view may validate on that change.
    b->SetEnabled(false);
    EXPECT_EQ(buttons.Count(true), 0);
    EXPECT_GE(buttons.Count(false), 1);
    buttons.events.clear();
    // Asked directly, the remaining drone raises exactly one event, so the whole log can be
    // compared.
    a->ValidateSwitchButtons();
    EXPECT_EQ(buttons.events, (std::vector<std::pair<std::string, bool>>{{"SwitchToDrone", false}}));
}

// The second view varies while the first is always an own drone. It counts when it is owned and of
// the first view's class. A SubDrone does not count for a TestDrone, although the reverse holds,
// as ASubclassSeesItsBaseClassViews shows.
TEST_F(ControllerTest, OnlyOwnOrClaimableViewsOfTheSameOrABaseClassCount) {
    struct Case {
        const char* what;
        std::function<void(ControllableTest&)> makeSecond;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"own drone", [](ControllableTest& t) { t.Make<TestDrone>("B")->mine = true; }, true},
        {"foreign drone", [](ControllableTest& t) { t.Make<TestDrone>("B")->mine = false; }, false},
        // A subclass of the drone is not a drone's kind.
        {"own sub-drone", [](ControllableTest& t) { t.Make<SubDrone>("B"); }, false},
        {"own camera", [](ControllableTest& t) { t.Make<TestCamera>("B"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDrone* a = MakeWithSwitchButton<TestDrone>("A");
        c.makeSecond(*this);
        // Created after both views, so the log holds only the event from the explicit validation
        // below. That call is also the one that sees the second view's ownership, which some cases
        // set only after making it.
        ButtonEvents buttons;
        a->ValidateSwitchButtons();
        ASSERT_EQ(buttons.events.size(), 1u);
        EXPECT_EQ(buttons.events[0].second, c.shown);
        // Each case needs an empty registry. The own drone left over from the first case would
        // count in the second and make the foreign case show its button. Entries that are not
        // components give a null cast and are passed over.
        for (auto& r : registry->controllersAvailable)
            if (auto* comp = dynamic_cast<engine::Component*>(r.get())) engine::Destroy(&comp->gameObject());
        Frames(1);
    }
}

// Looking from subclass to base class, a TestDrone counts for a SubDrone.
TEST_F(ControllerTest, ASubclassSeesItsBaseClassViews) {
    ButtonEvents buttons;
    Make<TestDrone>("A")->mine = true;
    SubDrone* sub = MakeWithSwitchButton<SubDrone>("S");
    buttons.events.clear();
    sub->ValidateSwitchButtons();
    EXPECT_EQ(buttons.events, (std::vector<std::pair<std::string, bool>>{{"SwitchToDrone", true}}));
    // A claimable view of another owner counts too.
    ClaimableCamera* cam = MakeWithSwitchButton<ClaimableCamera>("C1", false);
    // Neither camera is owned, yet the button shows, so being claimable is enough. The event
    // carries "SwitchToDrone" because the helper gives that key to whatever type it makes; the
    // name does not come from the class.
    Make<ClaimableCamera>("C2")->mine = false;
    buttons.events.clear();
    cam->ValidateSwitchButtons();
    EXPECT_EQ(buttons.events, (std::vector<std::pair<std::string, bool>>{{"SwitchToDrone", true}}));
}

// With true passed, the routine never waits: by the time Run returns the parts are off, the event
// has been raised and the handle has stopped. The fade manager is present to prove that it is not
// asked for anything.
TEST_F(ControllerTest, DeselectWithoutFadeEndsInTheSameStep) {
    MakeFades();
    TestView* v = Make<TestView>("view");
    auto* part = engine::GameObject::Create("part")->AddComponent<Runner>();
    v->componentsToChange = {part};
    int unselected = 0;
    v->controllerUnselected.AddListener([&] { ++unselected; });
    engine::RoutineHandle h = Run(v->Deselect(true));
    EXPECT_FALSE(h.running());
    EXPECT_FALSE(part->enabled());
    EXPECT_EQ(unselected, 1);
    EXPECT_TRUE(testing_support::RecordingScreenFades::instance()->screenFades().empty());
}

// The parts must stay on while the screen is still darkening, or the player would see them vanish.
// Toggling and the unselected event therefore wait for full black.
TEST_F(ControllerTest, DeselectWithFadeEndsWhenTheScreenIsBlack) {
    testing_support::RecordingScreenFades* fades = MakeFades();
    TestView* v = Make<TestView>("view");
    // Rises from 0 to 1 over 0.5 s, so the 24 frames run below stop at 0.4 s, just short of black.
    v->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
    auto* partObject = engine::GameObject::Create("part");
    v->gameobjectsToChange = {partObject};
    int unselected = 0;
    v->controllerUnselected.AddListener([&] { ++unselected; });

    engine::RoutineHandle h = Run(v->Deselect(false));
    EXPECT_TRUE(h.running());
    EXPECT_TRUE(fades->blackScreenShown());
    Frames(24);  // 0.4 s
    EXPECT_TRUE(h.running());
    EXPECT_EQ(unselected, 0);
    EXPECT_TRUE(partObject->activeSelf());
    runtime().RunUntil([&] { return !fades->fading(); }, 60);
    // Notes the frame on which the fade finished. The routine may end on that frame or the next,
    // depending on which of the two is updated first.
    const int64_t blackFrame = engine::Time::frameCount();
    runtime().RunUntil([&] { return !h.running(); }, 60);
    EXPECT_LE(engine::Time::frameCount() - blackFrame, 1);
    EXPECT_EQ(unselected, 1);
    EXPECT_FALSE(partObject->activeSelf());
    ASSERT_EQ(fades->screenFades().size(), 1u);
    EXPECT_EQ(fades->screenFades()[0].cameraReference.get(), v->activeCamera());

    // Already black: at once.
    TestView* w = Make<TestView>("other");
    // The screen is still black from the first view, so there is nothing to wait for. A fade is
    // still requested, but marked immediate, and the routine ends in the same step.
    engine::RoutineHandle h2 = Run(w->Deselect(false));
    EXPECT_FALSE(h2.running());
    EXPECT_TRUE(fades->screenFades().back().immediate);
}

// No fade manager is made here. The fade is still announced in the log, but a missing manager must
// not leave the routine waiting for a black screen that never comes.
TEST_F(ControllerTest, DeselectWithoutTheFadeManagerEndsAtOnce) {
    TestView* v = Make<TestView>("view");
    int unselected = 0;
    v->controllerUnselected.AddListener([&] { ++unselected; });
    engine::RoutineHandle h = Run(v->Deselect(false));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(unselected, 1);
    EXPECT_TRUE(log.Contains("Fading in screen for controller"));
}

// Select splits into two parts. Parts, player mode and player state are set straight away behind
// the black screen; fading back and raising the selected event wait for
// ControllerUICompletedEvent.
TEST_F(ControllerTest, SelectWaitsForTheHudAndRevealsOncePerSelect) {
    testing_support::RecordingScreenFades* fades = MakeFades();
    TestView* v = Make<TestView>("view");
    auto* part = engine::GameObject::Create("part")->AddComponent<Runner>();
    part->SetEnabled(false);
    v->componentsToChange = {part};
    int selected = 0;
    v->controllerSelected.AddListener([&] { ++selected; });

    // The screen is black from an earlier deselect.
    fades->FadeIn(nullptr, nullptr, engine::AnimationCurve(), 1);
    engine::RoutineHandle h = Run(v->Select(false));
    EXPECT_TRUE(part->enabled());
    EXPECT_EQ(PlayerMode::CurrentPlayerMode, PlayerModes::Playing);
    EXPECT_EQ(PlayerState::CurrentPlayerState, PlayerStates::Default);
    // The routine itself ends here, leaving a listener behind. A finished handle therefore does
    // not mean that the view has been revealed.
    Frames(2);
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(log.Contains("Adding listener for controller fade"));
    // No HUD answer yet: still black, not revealed.
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(fades->blackScreenShown());

    // Stands in for the HUD, which this test does not create. Invoking it twice checks that the
    // listener serves one answer per select.
    ControllerUICompletedEvent answer;
    answer.Invoke(StreamObjectType::Drone);
    answer.Invoke(StreamObjectType::Drone);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(log.CountMessage("Fading out screen for controller"), 1);
    size_t fadeBacks = 0;
    // Counts the fades away from black, leaving out the earlier fades to black in the same record.
    for (auto& f : fades->screenFades()) fadeBacks += !f.toBlack;
    EXPECT_EQ(fadeBacks, 1u);

    // A second select reveals once more.
    Run(v->Select(false));
    // The frames let the routine get as far as adding its listener again before the answer comes.
    Frames(2);
    answer.Invoke(StreamObjectType::Drone);
    EXPECT_EQ(selected, 2);
}

// Both drones are selected, but only the owned one may react to the HUD's answer. The result is a
// hide, because the foreign drone does not count as a second one. Deselecting must drop the
// listener, or a view that was left would go on changing the buttons.
TEST_F(ControllerTest, TheHudAnswerRevalidatesTheButtonsOfTheSelectedOwnViewUntilItIsLeft) {
    TestDrone* own = MakeWithSwitchButton<TestDrone>("Own");
    TestDrone* foreign = MakeWithSwitchButton<TestDrone>("Foreign", false);
    Run(own->Select(true));
    Run(foreign->Select(true));
    Frames(2);
    ControllerUICompletedEvent answer;
    {
        // Scoped so that this log stops listening before the next one starts.
        ButtonEvents buttons;
        answer.Invoke(StreamObjectType::Drone);
        // Only the local view listens.
        EXPECT_EQ(buttons.events, (std::vector<std::pair<std::string, bool>>{{"SwitchToDrone", false}}));
    }
    Run(own->Deselect(true));
    ButtonEvents buttons;
    answer.Invoke(StreamObjectType::Drone);
    EXPECT_TRUE(buttons.events.empty());
}

// Objects named in a view's lists may be destroyed while the view lives on. Both lists hold a dead
// entry here, and toggling must pass over them and still reach the living one, in either
// direction.
TEST_F(ControllerTest, DestroyedToggleEntriesAreSkipped) {
    TestView* v = Make<TestView>("view");
    auto* gone = engine::GameObject::Create("gone");
    auto* kept = engine::GameObject::Create("kept");
    auto* goneComponent = engine::GameObject::Create("goneComponent")->AddComponent<Runner>();
    v->gameobjectsToChange = {gone, kept};
    v->componentsToChange = {goneComponent};
    engine::Destroy(gone);
    engine::Destroy(&goneComponent->gameObject());
    // Lets the destruction take effect, so the lists hold entries whose objects are gone.
    Frames(1);
    v->ToggleComponents(false);
    EXPECT_FALSE(kept->activeSelf());
    v->ToggleComponents(true);
    EXPECT_TRUE(kept->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

// With a real HUD the answer comes without help: switching asks for the layout of the view's
// _objectType, the HUD applies it and answers, and the view is revealed once. The HUD also takes
// the view's transform as its compass target.
TEST_F(ControllerTest, TheHudAnswersTheLayoutRequestAtOnce) {
    MakeHud();
    TestView* v = Make<TestView>("view");
    v->_objectType = StreamObjectType::CCTV;
    int selected = 0;
    v->controllerSelected.AddListener([&] { ++selected; });
    ASSERT_TRUE(ControllerHandler::TrySwitchController(v, false, false));
    Frames(3);
    EXPECT_EQ(ControllerHandler::currentController(), static_cast<IController*>(v));
    EXPECT_EQ(selected, 1);
    GameplayUIManager* hud = GameplayUIManager::Find();
    ASSERT_EQ(hud->controllerLayouts().size(), 1u);
    EXPECT_EQ(hud->controllerLayouts()[0], StreamObjectType::CCTV);
    EXPECT_EQ(hud->compassTarget.get(), v->transformRef());
}

// The actions are put in the map before activation, which is when they are attached to buttons.
// The three entries cover a key with a button, a key with none, and a key with a null delegate.
// Only the first may leave a listener, and none of them may log an error.
TEST_F(ControllerTest, KeyBoundActionsAreWiredWhileTheInputsAreMounted) {
    TestView* v = MakeAsleep<TestView>("view");
    auto* inputs = v->gameObject().AddComponent<TestInputs>();
    int fired = 0;
    v->actions[engine::KeyCode::F] = engine::Delegate<>([&] { ++fired; });
    v->actions[engine::KeyCode::K] = engine::Delegate<>([&] { ADD_FAILURE() << "no button on K"; });
    v->actions[engine::KeyCode::G] = nullptr;
    v->gameObject().SetActive(true);
    ASSERT_EQ(v->input.get(), inputs);
    EXPECT_TRUE(inputs->enabled());
    // Only a lower bound is checked, as mounting may call the hook more than once.
    EXPECT_GE(v->listens, 1);
    EXPECT_EQ(inputs->fire.performed.listenerCount(), 1);
    EXPECT_EQ(inputs->aim.performed.listenerCount(), 0);
    inputs->fire.SetPressed(true);
    EXPECT_EQ(fired, 1);
    // Releases the button so that the press after disabling is a new one. Without this, an
    // unchanged count would prove nothing.
    inputs->fire.SetPressed(false);

    v->SetEnabled(false);  // disables the input, which unmounts it
    EXPECT_FALSE(inputs->enabled());
    EXPECT_GE(v->unlistens, 1);
    EXPECT_EQ(inputs->fire.performed.listenerCount(), 0);
    inputs->fire.SetPressed(true);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// The search order is the camera's listener, then one on the view, then a new one. Whichever is
// found is switched off and stays so until the view is selected, so that two listeners are not on
// together.
TEST_F(ControllerTest, TheAudioListenerIsFoundOrMadeAndLeftOff) {
    // Nothing to find: one is made on the view's own object, disabled.
    TestView* bare = Make<TestView>("bare");
    platform::StudioListener* made = bare->audioListener();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->gameObject(), &bare->gameObject());
    EXPECT_FALSE(made->enabled());
    // A second call finds the listener made by the first instead of adding another.
    EXPECT_EQ(bare->audioListener(), made);

    // The camera's listener comes first.
    TestView* v = Make<TestView>("view");
    auto* camObject = engine::GameObject::Create("cam");
    camObject->transform().SetParent(&v->transform());
    auto* cam = camObject->AddComponent<engine::Camera>();
    auto* camListener = camObject->AddComponent<platform::StudioListener>();
    // A rival on the view's own object, present to show that the camera's listener is preferred.
    v->gameObject().AddComponent<platform::StudioListener>();
    EXPECT_EQ(v->activeCamera(), cam);
    EXPECT_EQ(v->audioListener(), camListener);
    EXPECT_FALSE(camListener->enabled());

    // Selecting hands it to the audio manager, which turns it on and the previous one off.
    testsupport::AudioRecorder().Reset();
    Run(bare->Select(true));
    EXPECT_TRUE(made->enabled());
    // Selecting the second view moves the single active listener: the camera's goes on and the one
    // used before goes off.
    Run(v->Select(true));
    EXPECT_TRUE(camListener->enabled());
    EXPECT_FALSE(made->enabled());
    EXPECT_EQ(AudioManager::activeListener(), camListener);
}

}  // namespace
