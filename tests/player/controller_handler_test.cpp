/*
 * Drives the registry of controllable views through its requests and checks which view ends up
 * current, what was called on the views and in which order, and what the callback received. An
 * accepted request only starts a routine, so the tests call Settle or run frames before they look
 * at the outcome; where they look at once, the immediate answer is the point. The boolean
 * arguments of a switch request are, in order, ignore the cooldown and ignore the fade. Tests that
 * loop over cases share one registry, so each pass clears away its own views.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/transform.hpp"
#include "player/controllable_fixture.hpp"
#include "support/recording_screen_fades.hpp"

using namespace controllable_test;

namespace {

// A drone-like interface, for requests by an abstract class.
class IDroneLike {
public:
    virtual ~IDroneLike() = default;
};
class MarkedDrone : public TestDrone, public IDroneLike {};

class ControllerHandlerTest : public ControllableTest {
protected:
    // Runs frames until no switch runs (at most a second).
    void Settle() {
        // This waits for the switch routine only. The cooldown has its own clock and may still be
        // on when this returns.
        runtime().RunUntil([&] { return !registry->changeControllerRoutine.running(); }, 60);
    }
    IController* Current() { return ControllerHandler::currentController(); }
    // Turns a view pointer into an IController pointer, so that EXPECT_EQ compares two pointers of
    // one type after the base adjustment that multiple inheritance may need.
    static IController* C(IController* c) { return c; }
};

// A map scene's camera is enabled before the mode scene brings the registry: the registry
// takes it when it is made, and a by-class switch finds it.
TEST_F(ControllerHandlerTest, ARegistryMadeLaterTakesTheControllablesAlreadyEnabled) {
    // Destroy takes effect as the next frame runs, so a frame has to pass before the registry
    // counts as gone.
    engine::Destroy(&registry->gameObject());
    Frames(1);
    ASSERT_FALSE(ControllerHandler::hasInstance());
    TestView* early = Make<TestView>("early");
    TestView* asleep = MakeAsleep<TestView>("asleep");
    // instance() makes a new registry here. The fixture's pointer still led to the destroyed one,
    // so it has to be replaced.
    registry = ControllerHandler::instance();
    const auto& listed = registry->controllersAvailable;
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& r) { return r.get() == C(early); }), 1);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& r) { return r.get() == C(asleep); }), 0);
    TestView* found = nullptr;
    ControllerHandler::TrySwitchController<TestView>(true, true, [&](TestView* c) { found = c; });
    Settle();
    EXPECT_EQ(found, early);
}

TEST_F(ControllerHandlerTest, TheSwitchReleasesClaimsDeselectsSelectsThenTellsTheHud) {
    NetView* a = Make<NetView>("A");
    NetView* b = Make<NetView>("B");
    std::vector<std::string> hud;
    // The delegate refers to the local list and to b, so it is removed again below before they go
    // out of scope.
    engine::Delegate<IController*> onUI([&](IController* c) {
        hud.push_back(c == C(b) ? "ui B" : "ui ?");
        // The registry names the new view before it tells the HUD.
        EXPECT_EQ(ControllerHandler::currentController(), c);
    });
    ChangeUIForController::AddGlobalListener(onUI);
    // Sets the current view directly: no select or claim of A shows up in the trace, so the
    // expected list starts with its release.
    ControllerHandler::SetCurrentController(a);
    ASSERT_TRUE(ControllerHandler::TrySwitchController(b, false, false));
    Settle();
    ChangeUIForController::RemoveGlobalListener(onUI);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"release A", "claim B", "deselect A", "select B"}));
    EXPECT_EQ(hud, std::vector<std::string>{"ui B"});
    EXPECT_EQ(Current(), C(b));
}

TEST_F(ControllerHandlerTest, TheCooldownRefusesASecondPressUnlessIgnoredAndCountsFromTheLatest) {
    struct Case {
        const char* what;
        bool secondIgnoresCooldown;
        bool secondAccepted;
    };
    const std::vector<Case> cases = {{"plain second press", false, false}, {"second ignores the cooldown", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView* a = Make<TestView>("A");
        TestView* b = Make<TestView>("B");
        ASSERT_TRUE(ControllerHandler::TrySwitchController(a, false, true));
        EXPECT_TRUE(registry->isInCooldown);
        Frames(30);  // 0.5 s
        // In the plain case this press is refused at 0.5 s and must not restart the count: at 1.17
        // s the cooldown is over, which it would not be if it ran from here.
        EXPECT_EQ(ControllerHandler::TrySwitchController(b, c.secondIgnoresCooldown, true), c.secondAccepted);
        Settle();
        EXPECT_EQ(Current(), c.secondAccepted ? C(b) : C(a));
        Frames(40);  // 1.17 s after the first, 0.67 s after the second
        // Together the two cases bracket the length of the cooldown: still on 0.67 s after a
        // press, over 1.17 s after one, give or take the frames Settle runs. A duration outside
        // that range breaks this test.
        EXPECT_EQ(registry->isInCooldown, c.secondAccepted);
        Frames(30);
        EXPECT_FALSE(registry->isInCooldown);
        // The registry is shared by both passes, so the old A and B must be gone before the next
        // pair is made.
        engine::Destroy(&a->gameObject());
        engine::Destroy(&b->gameObject());
        Frames(1);
    }
}

TEST_F(ControllerHandlerTest, RefusedRequestsAnswerFalseAndStartNoCooldown) {
    TestView* v = Make<TestView>("V");
    v->selectable = false;
    EXPECT_FALSE(ControllerHandler::TrySwitchController(v, true, false));
    EXPECT_FALSE(ControllerHandler::TrySwitchController(nullptr, true, false));
    EXPECT_FALSE(registry->isInCooldown);
    EXPECT_EQ(Current(), nullptr);
    // By class with nothing selectable: the callback gets none, nothing is current.
    int calls = 0;
    // The cooldown starts even though nothing is found; the request further down relies on that to
    // be refused.
    ControllerHandler::TrySwitchController<TestView>(true, false, [&](TestView* t) {
        ++calls;
        EXPECT_EQ(t, nullptr);
    });
    Settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Current(), nullptr);
    // In the cooldown a by-class request that does not ignore it gets none at once.
    calls = 0;
    ControllerHandler::TrySwitchController<TestView>(false, false, [&](TestView* t) {
        ++calls;
        EXPECT_EQ(t, nullptr);
    });
    // No frame has run since the request, so the callback must have come from inside the call.
    EXPECT_EQ(calls, 1);
}

TEST_F(ControllerHandlerTest, ByClassReturnsToTheLastUsedDrone) {
    struct Case {
        const char* what;
        int leaveB;  // 0: B stays, 1: B deactivated, 2: B destroyed, 3: B not selectable
        const char* expected;
    };
    // A registers before B, so a plain search would find A first. Getting B shows that the
    // remembered view won, and getting A that the memory was passed over because B was no longer
    // usable.
    const std::vector<Case> cases = {{"B stays", 0, "B"},
                                     {"B deactivated", 1, "A"},
                                     {"B destroyed", 2, "A"},
                                     {"B not selectable", 3, "A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkedDrone* a = Make<MarkedDrone>("A");
        MarkedDrone* b = Make<MarkedDrone>("B");
        TestCamera* cam = Make<TestCamera>("Cam");
        // These references read as empty once their object is destroyed, which lets the clean-up
        // below skip B when the case has already destroyed it.
        std::vector<engine::Ref<engine::GameObject>> objects = {&a->gameObject(), &b->gameObject(),
                                                                &cam->gameObject()};
        ASSERT_TRUE(ControllerHandler::TrySwitchController(b, true, true));
        Settle();
        ASSERT_TRUE(ControllerHandler::TrySwitchController(cam, true, true));
        Settle();
        if (c.leaveB == 1) b->gameObject().SetActive(false);
        if (c.leaveB == 2) engine::Destroy(&b->gameObject());
        if (c.leaveB == 3) b->selectable = false;
        Frames(1);
        for (int form = 0; form < 2; ++form) {
            std::string got;
            auto cb = [&](IController* t) { got = t ? dynamic_cast<engine::Component*>(t)->gameObject().GetName() : "-"; };
            if (form == 0)
                ControllerHandler::TrySwitchController<MarkedDrone>(true, true, [&](MarkedDrone* t) { cb(t); });
            else  // by an abstract class: the cache is walked
                ControllerHandler::TrySwitchController<IDroneLike>(
                    true, true, [&](IDroneLike* t) { cb(dynamic_cast<IController*>(t)); });
            Settle();
            EXPECT_EQ(got, c.expected) << "form " << form;
            ASSERT_TRUE(ControllerHandler::TrySwitchController(cam, true, true));
            Settle();
        }
        for (auto& o : objects)
            if (o) engine::Destroy(o.get());
        // Starts the next case with no memory of this one's views.
        registry->cachedLatestControllers.clear();
        Frames(1);
    }
}

TEST_F(ControllerHandlerTest, OnlyOwnOrClaimableViewsAreRemembered) {
    TestDrone* foreign = Make<TestDrone>("F");
    foreign->mine = false;
    ControllerHandler::CacheNewLatestController(foreign);
    EXPECT_TRUE(registry->cachedLatestControllers.empty());
    ClaimableCamera* claimable = Make<ClaimableCamera>("C");
    claimable->mine = false;
    ControllerHandler::CacheNewLatestController(claimable);
    // C is remembered although it is not this player's own: being claimable is enough. F is
    // neither and was left out.
    ASSERT_EQ(registry->cachedLatestControllers.size(), 1u);
    TestDrone* own = Make<TestDrone>("O");
    TestDrone* own2 = Make<TestDrone>("O2");
    ControllerHandler::CacheNewLatestController(own);
    ControllerHandler::CacheNewLatestController(own2);  // replaces the entry of its class
    // O and O2 share a class and so one entry: C sits at index 0 and O2 at index 1, where O was.
    ASSERT_EQ(registry->cachedLatestControllers.size(), 2u);
    EXPECT_EQ(registry->cachedLatestControllers[1].second.get(), C(own2));
}

TEST_F(ControllerHandlerTest, NextAndPreviousWalkTheCamerasCyclically) {
    struct Case {
        const char* what;
        std::vector<bool> selectable;  // A, B, C
        ControllerFindAlgorithm algo;
        const char* expected;
    };
    // The start view is A throughout. Up steps A, B, C and wraps to A; down from A wraps straight
    // to C. With B and C unselectable the walk goes full circle and picks A itself, and with none
    // selectable it ends with none.
    const std::vector<Case> cases = {
        {"up from A", {true, true, true}, ControllerFindAlgorithm::up, "B"},
        {"down from A", {true, true, true}, ControllerFindAlgorithm::down, "C"},
        {"up past an unselectable B", {true, false, true}, ControllerFindAlgorithm::up, "C"},
        {"down with B unselectable", {true, false, true}, ControllerFindAlgorithm::down, "C"},
        {"up with only A selectable", {true, false, false}, ControllerFindAlgorithm::up, "A"},
        {"down with only A selectable", {true, false, false}, ControllerFindAlgorithm::down, "A"},
        {"none selectable", {false, false, false}, ControllerFindAlgorithm::up, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestCamera*> cams = {Make<TestCamera>("A"), Make<TestCamera>("B"), Make<TestCamera>("C")};
        // D is registered last, so a step down from A would meet it before C if the class were not
        // checked.
        Make<TestDrone>("D");  // another class: never visited
        for (size_t i = 0; i < cams.size(); ++i) cams[i]->selectable = c.selectable[i];
        std::string got;
        int calls = 0;
        Trace().clear();
        ControllerHandler::TrySwitchController<TestCamera>(cams[0], c.algo, true, true, [&](TestCamera* t) {
            ++calls;
            got = t ? t->gameObject().GetName() : "-";
        });
        Settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, c.expected);
        if (std::string(c.expected) != "-") {
            ASSERT_FALSE(Trace().empty());
            EXPECT_EQ(Trace().back(), std::string("select ") + c.expected + " nofade");
        }
        for (auto& r : registry->controllersAvailable)
            if (auto* comp = dynamic_cast<engine::Component*>(r.get())) engine::Destroy(&comp->gameObject());
        // No view is current when the next case begins, so the start argument alone decides where
        // the walk begins.
        ControllerHandler::SetCurrentController(nullptr);
        Frames(1);
    }
}

TEST_F(ControllerHandlerTest, NextWithoutAStartOrInTheCooldown) {
    TestCamera* a = Make<TestCamera>("A");
    Make<TestCamera>("B");
    int calls = 0;
    // No start: nothing happens and the callback is not called.
    ControllerHandler::TrySwitchController<TestCamera>(nullptr, ControllerFindAlgorithm::up, true, true,
                                                       [&](TestCamera*) { ++calls; });
    Settle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(registry->isInCooldown);
    ASSERT_TRUE(ControllerHandler::TrySwitchController(a, false, true));
    // "unset" tells a callback that never came apart from one that came with none.
    std::string got = "unset";
    ControllerHandler::TrySwitchController<TestCamera>(a, ControllerFindAlgorithm::up, false, true,
                                                       [&](TestCamera* t) { got = t ? "some" : "-"; });
    EXPECT_EQ(got, "-");
}

TEST_F(ControllerHandlerTest, ForceDisableLeavesTheCurrentViewWithoutAFade) {
    testing_support::RecordingScreenFades* fades = MakeFades();
    TestCamera* cam = Make<TestCamera>("Cam");
    TestDrone* drone = Make<TestDrone>("Drone");
    int unselected = 0;
    cam->controllerUnselected.AddListener([&] { ++unselected; });

    // Not current: false, nothing changes.
    ControllerHandler::SetCurrentController(drone);
    EXPECT_FALSE(ControllerHandler::ForceDisableController<TestCamera>());
    Frames(2);
    EXPECT_EQ(Current(), C(drone));
    EXPECT_TRUE(Trace().empty());

    ControllerHandler::SetCurrentController(cam);
    EXPECT_TRUE(ControllerHandler::ForceDisableController<TestCamera>());
    Frames(1);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(unselected, 1);
    EXPECT_EQ(Trace(), std::vector<std::string>{"deselect Cam nofade"});
    EXPECT_TRUE(fades->screenFades().empty());
    // Leaving this way starts no cooldown, so the next switch can follow at once.
    EXPECT_FALSE(registry->isInCooldown);
}

TEST_F(ControllerHandlerTest, ForceDisableDoesNotReleaseANetworkedView) {
    NetView* v = Make<NetView>("N");
    ControllerHandler::SetCurrentController(v);
    EXPECT_TRUE(ControllerHandler::ForceDisableController<NetView>());
    Frames(1);
    // An ordinary switch away would put "release N" first, as the switch between A and B above
    // shows.
    EXPECT_EQ(Trace(), std::vector<std::string>{"deselect N nofade"});
}

TEST_F(ControllerHandlerTest, ADuplicateRegistrationIsLoggedOnceAndKeepsOneEntry) {
    TestView* v = Make<TestView>("Twice");
    registry->RegisterController(v);
    EXPECT_EQ(log.CountMessage("Controller Twice already exists in the available controllers!"), 1);
    EXPECT_EQ(registry->controllersAvailable.size(), 1u);
    registry->UnregisterController(v);
    registry->UnregisterController(v);
    EXPECT_TRUE(registry->controllersAvailable.empty());
}

TEST_F(ControllerHandlerTest, QueriesFilterByClassAndInterface) {
    TestDrone* d = Make<TestDrone>("D");
    SubDrone* s = Make<SubDrone>("S");
    TestCamera* c = Make<TestCamera>("C");
    EXPECT_EQ(ControllerHandler::GetControllers<TestDrone>().size(), 2u);  // the sub-drone is a drone
    EXPECT_EQ(ControllerHandler::GetControllers<IController>().size(), 3u);
    // The template form returns the asked class and those derived from it. This form goes the
    // other way: it returns views whose class is the asked one or a base of it, so asking for
    // SubDrone also gives D.
    auto own = ControllerHandler::GetControllers(typeid(TestDrone));
    EXPECT_EQ(own, std::vector<IController*>{d});  // but not of the drone's own class
    auto sub = ControllerHandler::GetControllers(typeid(SubDrone));
    EXPECT_EQ(sub, (std::vector<IController*>{d, s}));
    d->selectable = false;
    EXPECT_EQ(ControllerHandler::TryFindController<TestDrone>(), s);
    // A predicate takes the place of the selectable check: D is returned although it cannot be
    // selected.
    EXPECT_EQ(ControllerHandler::TryFindController<TestDrone>([](TestDrone& t) { return !t.selectable; }), d);
    // With all three flags set the find also switches: it returns C at once, and C is current once
    // the frames have run.
    EXPECT_EQ(ControllerHandler::TryFindController<TestCamera>(nullptr, true, true, true), c);
    Settle();
    EXPECT_EQ(Current(), C(c));
}

TEST_F(ControllerHandlerTest, WithoutARegistryQueriesAreEmptyAndRequestsRefused) {
    engine::Destroy(&registry->gameObject());
    Frames(1);
    ASSERT_FALSE(ControllerHandler::hasInstance());
    // Queries must not bring a registry into being as instance() would, which the last check of
    // this test confirms.
    EXPECT_TRUE(ControllerHandler::GetControllers<IController>().empty());
    EXPECT_TRUE(ControllerHandler::GetControllers(typeid(TestView)).empty());
    EXPECT_FALSE(ControllerHandler::ForceDisableController<TestView>());
    int calls = 0;
    ControllerHandler::TrySwitchController<TestView>(false, false, [&](TestView* t) { calls += t == nullptr; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ControllerHandler::hasInstance());
}

TEST_F(ControllerHandlerTest, TheSpectateButtonLivesWithTheRegistry) {
    ASSERT_NE(registry->toggleSpectateButton, nullptr);
    EXPECT_EQ(registry->toggleSpectateButton->inputName, "Spectate");
    EXPECT_EQ(registry->toggleSpectateButton->keyCode, engine::KeyCode::Y);
    auto& custom = GlobalInputManager::instance()->controllerInputManager;
    // Counts by name over the whole list, where a lookup would hide a duplicate.
    auto registered = [&] {
        int n = 0;
        for (InputControl* c : custom.GetInputList()) n += c->inputName == "Spectate" ? 1 : 0;
        return n;
    };
    ASSERT_EQ(registered(), 1);
    EXPECT_EQ(custom.GetInput("Spectate"), registry->toggleSpectateButton);
    registry->toggleSpectateButton->SetPressed(true);  // without a match it does nothing
    engine::Destroy(&registry->gameObject());
    Frames(1);
    // The input manager outlives the registry, so the button must leave the list when the registry
    // goes.
    EXPECT_EQ(registered(), 0);
}

TEST_F(ControllerHandlerTest, TheRegistryIsTheHandlerServiceOfTheLowerLayers) {
    NetView* n = Make<NetView>("N");
    Make<TestView>("V");
    auto* service = engine::GetService<IControllerHandler>();
    ASSERT_EQ(service, static_cast<IControllerHandler*>(registry));
    // The predicate accepts whatever it is given; V can never reach it, because it has no
    // networked interface.
    EXPECT_EQ(service->TryFindNetworkedController([](INetworkedController&) { return true; }, false, false, false),
              static_cast<INetworkedController*>(n));
}

TEST_F(ControllerHandlerTest, ASpawnWhosePoolGivesNothingEndsWithNone) {
    auto identity = std::make_shared<IdentityType>();
    identity->name = "NoSuchDrone";
    int calls = 0;
    ControllerHandler::TrySwitchController<TestDrone>(identity, {1, 2, 3}, engine::Quaternion::identity(), true,
                                                      true, [&](TestDrone* t) { calls += t == nullptr; });
    // Waits on the callback, for up to 120 frames or 2 s, because a spawn has to go through the
    // pool before the request can end.
    runtime().RunUntil([&] { return calls > 0; }, 120);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Current(), nullptr);
    // The failed spawn still starts the cooldown, even though the request itself ignored it.
    EXPECT_TRUE(registry->isInCooldown);
    // Refused at once without an identity.
    calls = 0;
    ControllerHandler::TrySwitchController<TestDrone>(nullptr, {}, engine::Quaternion::identity(), true, true,
                                                      [&](TestDrone* t) { calls += t == nullptr; });
    EXPECT_EQ(calls, 1);
}

class SpawnSwitchTest : public ControllerHandlerTest {
protected:
    void SetUp() override {
        ControllerHandlerTest::SetUp();
        // Pool and assets are global, so they are reset before and after each test. The manifest
        // is reloaded last because it has to be read from the root just set.
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot("tests/data/controllables");
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        ControllerHandlerTest::TearDown();
    }
    static std::shared_ptr<IdentityType> Identity(const std::string& address) {
        auto id = std::make_shared<IdentityType>();
        id->name = address;
        id->addressablePath = address;
        id->OnValidate();
        return id;
    }
};

TEST_F(SpawnSwitchTest, ThePooledViewIsPlacedActivatedAndSelected) {
    TestCamera* cam = Make<TestCamera>("Cam");
    ControllerHandler::SetCurrentController(cam);
    TestDrone* got = nullptr;
    int calls = 0;
    const engine::Vector3 at{1, 2, 3};
    ControllerHandler::TrySwitchController<TestDrone>(Identity("ctl/drone"), at, engine::Quaternion::identity(), true,
                                                      true, [&](TestDrone* t) {
                                                          ++calls;
                                                          got = t;
                                                      });
    runtime().RunUntil([&] { return calls > 0; }, 120);
    ASSERT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Current(), C(got));
    EXPECT_TRUE(got->gameObject().activeInHierarchy());
    EXPECT_LT(engine::Vector3::Distance(got->transform().position(), at), 1e-5f);
    // The object's name carries the (Clone) suffix of an instantiated prefab. Neither view is
    // networked, so there are no claim or release entries.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"deselect Cam nofade", "select Drone(Clone) nofade"}));
    // Cam stays registered after being deselected, and the spawned view has been added to it: 1 +
    // 1.
    EXPECT_EQ(registry->controllersAvailable.size(), 2u);
}

TEST_F(SpawnSwitchTest, AnEntityWithoutTheViewEndsWithOneErrorAndNone) {
    int calls = 0;
    ControllerHandler::TrySwitchController<TestDrone>(Identity("ctl/crate"), {}, engine::Quaternion::identity(), true,
                                                      true, [&](TestDrone* t) { calls += t == nullptr; });
    runtime().RunUntil([&] { return calls > 0; }, 120);
    // The callback still comes, with none, so a caller waiting for it is not left hanging.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.CountMessage("The pool gave no controllable for ctl/crate"), 1);
    EXPECT_EQ(Current(), nullptr);
}

}  // namespace
