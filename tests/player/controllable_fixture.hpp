/*
 * Builds stand-alone views that record what the registry does to them, and a fixture that gives
 * each test a live registry to drive. Views log select, deselect, claim and release into one
 * shared list, so a test can compare the order of steps across several views. What a view answers
 * about itself comes from plain fields that a test sets before or between requests. SetUp empties
 * the list, since it is static and would otherwise carry entries over from the test before.
 */
#pragma once
// Test controllables of a few classes on a live registry, in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/controller.hpp"
#include "player/controller_handler.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"

namespace controllable_test {

using namespace quelmark;
using namespace quelmark::player;

// Every step the registry takes on a controllable, in order, shared by all test views.
inline std::vector<std::string>& Trace() {
    // A local static in an inline function is one object for the whole program, so files that
    // include this header append to the same list.
    static std::vector<std::string> t;
    return t;
}

class TestInputs : public InputControlComponent {
public:
    // The pointers lead into this component, so they are good only as long as it lives.
    std::vector<InputControl*> GetInputControls() override { return {&fire, &aim}; }
    InputControlButton fire{"Fire", engine::KeyCode::F};
    InputControlButton aim{"Aim", engine::KeyCode::G};
    const char* typeName() const override { return "TestInputs"; }
};

class TestView : public SimpleController<TestInputs> {
public:
    bool selectable = true;
    bool mine = true;
    int listens = 0;
    int unlistens = 0;
    bool isSelectable() const override { return selectable; }
    bool isMine() const override { return mine; }
    engine::Routine Select(bool ignoreFade) override {
        // This is a plain function that hands on the base routine, so the entry is added when
        // Select is called, not when the routine first runs. The suffix shows the flag: view B
        // gives "select B" with a fade and "select B nofade" without.
        Trace().push_back("select " + gameObject().GetName() + (ignoreFade ? " nofade" : ""));
        return SimpleController<TestInputs>::Select(ignoreFade);
    }
    engine::Routine Deselect(bool ignoreFade) override {
        Trace().push_back("deselect " + gameObject().GetName() + (ignoreFade ? " nofade" : ""));
        return SimpleController<TestInputs>::Deselect(ignoreFade);
    }
    const char* typeName() const override { return "TestView"; }

protected:
    void ListenToInputs(TestInputs*) override { ++listens; }
    void UnlistenFromInputs(TestInputs*) override { ++unlistens; }
};

// Drone-like and camera-like classes; SubDrone derives from the drone.
class TestDrone : public TestView {};
class SubDrone : public TestDrone {};
class TestCamera : public TestView {};

// A networked view: records its claim and release.
class NetView : public TestView, public INetworkedController {
public:
    bool isForeignPlayerSpectating() const override { return false; }
    bool isCurrentlyUsedAndMine() const override { return isCurrentlyUsed() && mine; }
    bool isServerManaged() const override { return false; }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>&) const override { return false; }
    void PreClaim() override { Trace().push_back("claim " + gameObject().GetName()); }
    void PreUnclaim() override { Trace().push_back("release " + gameObject().GetName()); }
    void SetCurrentlyActive(bool) override {}
    NetworkView* view() const override { return nullptr; }
};

// A claimable camera owned by nobody here.
class ClaimableCamera : public TestCamera, public IClaimableNetworkedController {
public:
    bool isClaimedAndCurrentlyUsed() const override { return false; }
};

// Runs routines the test starts.
class Runner : public engine::Component {};

class ControllableTest : public testing_support::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        Trace().clear();
        // Bases are declared before the classes that derive from them; the chain runs SubDrone,
        // TestDrone, TestView, Component.
        engine::reflect::Type<TestView>("TestView").Base<engine::Component>();
        engine::reflect::Type<TestDrone>("TestDrone").Base<TestView>();
        engine::reflect::Type<SubDrone>("SubDrone").Base<TestDrone>();
        registry = ControllerHandler::instance();
        runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
    }

    // A registered view named name (active, so enabled and registered).
    template <class T>
    T* Make(const std::string& name, bool withInputs = false) {
        auto* go = engine::GameObject::Create(name);
        // The inputs go on before the view, so they are already on the object when the view wakes.
        if (withInputs) go->AddComponent<TestInputs>();
        return go->AddComponent<T>();
    }
    // The view's object made inactive first, so that fields can be authored before it wakes.
    template <class T>
    T* MakeAsleep(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        // The view stays out of the registry until the test activates this object.
        go->SetActive(false);
        return go->AddComponent<T>();
    }
    RecordingGameplayUIManager* MakeHud() { return engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>(); }
    testing_support::RecordingScreenFades* MakeFades() { return testing_support::RecordingScreenFades::instance(); }

    // A test that destroys the registry must set this again from instance(), since a raw pointer
    // is not cleared.
    ControllerHandler* registry = nullptr;
    Runner* runner = nullptr;
};

}  // namespace controllable_test
