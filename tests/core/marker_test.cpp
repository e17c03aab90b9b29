// World markers below the network: the marker's compass twin and fade, the maintainer's hover,
// detection, enable and removal rules, the HUD's marker display and compass, ping and capture
// markers, the distance rule and the health fill.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/markers.hpp"
#include "core/pooling.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/marker_manager.hpp"
#include "engine/services.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "support/controller_stubs.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

// The network as the tests set it: the local player's side, one view for every object.
class FakeMarkerNetwork : public IMarkerNetwork {
public:
    // Empty means that there is no local player, which is not the same as a player on kNoSide. It
    // is read on every call, so a test can change it between steps.
    std::optional<PlayerSide> local;
    MarkedView view;
    std::optional<PlayerSide> LocalPlayerSide() const override { return local; }
    MarkedView ViewOf(const engine::GameObject&) const override { return view; }
    std::optional<bool> SpawnFlag(const NetworkHashtable&, const std::string&) const override { return std::nullopt; }
    void Bind(MarkerMaintainer&) override {}
    void Unbind(MarkerMaintainer&) override {}
};

// The registry's face with a current controllable at a node.
class FakeRegistry : public IControllerHandler {
public:
    class At : public quelmark::testing::StubNetworkedController {
    public:
        // Also the switch for the whole fake: while it is null, the registry reports no current
        // controllable.
        engine::Transform* node = nullptr;
        engine::Transform* transformRef() const override { return node; }
    };
    At current;
    INetworkedController* TryFindNetworkedController(const std::function<bool(INetworkedController&)>&, bool, bool,
                                                     bool) override {
        return nullptr;
    }
    void RunRoutine(engine::Routine) override {}
    // The method is const but has to hand out a mutable pointer, hence the cast. The object behind
    // it is the non-const member current, so writing through the result is allowed as long as the
    // registry itself is not const.
    IController* currentControllable() const override { return current.node ? const_cast<At*>(&current) : nullptr; }
};

// Gives the tests a fake network, one marker identity, and helpers that build pooled markers and
// maintainers. The pool and the fade requests are global, so both are reset before and after a
// test; otherwise a marker left by one test could be handed out in the next.
class MarkerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PoolingManager::ResetForTests();
        FrontendFx::Reset();
        // The service is registered by address, so network has to stay alive until the token is
        // released in TearDown.
        token = engine::RegisterService<IMarkerNetwork>(&network);
        identity = std::make_shared<IdentityType>();
        identity->name = "markers/test";
        identity->addressablePath = "markers/test";
        // Runs after the name and the path are set, so that validation works on the finished
        // values.
        identity->OnValidate();
    }
    void TearDown() override {
        token.Release();
        PoolingManager::ResetForTests();
        FrontendFx::Reset();
        EngineTest::TearDown();
    }
    // A free marker of type T in the pool of the test identity, with a main image.
    template <class T = MarkerBase>
    T* Pooled(const char* name = "marker") {
        auto* go = engine::GameObject::Create(name);
        // Inactive before the components are added, so the marker is not enabled until something
        // displays it, when its image and identity are already in place.
        go->SetActive(false);
        auto* image = go->AddComponent<engine::Image>();
        T* m = go->AddComponent<T>();
        m->mainImage = engine::Ref<engine::Image>(image);
        m->identityType = identity;
        // The pool gives out a marker only while this flag is set. Tests clear it to make a marker
        // count as taken.
        m->SetAllowPooling(true);
        PoolingManager::AddToPool(identity, m, nullptr, false);
        return m;
    }
    // Comes back inactive, so a test can set its fields and listeners first and then choose the
    // moment of enabling.
    MarkerMaintainer* Maintainer(const char* name = "marked") {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* m = go->AddComponent<MarkerMaintainer>();
        m->markerIdentity = identity;
        return m;
    }

    FakeMarkerNetwork network;
    engine::ServiceToken token;
    IdentityPtr identity;
};

TEST_F(MarkerTest, EnableShowsTheMarkerOnlyToTheStartSide) {
    struct Case {
        const char* name;
        std::optional<PlayerSide> local;
        PlayerSide startSide;
        bool shown;
    };
    // Equal sides are not enough: the last row has kNoSide on both and still shows nothing, and
    // neither does a missing local player.
    const Case cases[] = {
        {"same side", kDefenderSide, kDefenderSide, true},
        {"other side", kAttackerSide, kDefenderSide, false},
        {"no local player", std::nullopt, kDefenderSide, false},
        {"side-less player, side-less start", kNoSide, kNoSide, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A free marker is added in every round, so a missing marker means that the side rule
        // refused it and not that the pool was empty.
        Pooled();
        network.local = c.local;
        MarkerMaintainer* m = Maintainer();
        m->showOnEnable = true;
        m->showForSideOnStart = c.startSide;
        // Enabling is what reads showOnEnable and the start side, so both must be set before this.
        m->gameObject().SetActive(true);
        EXPECT_EQ(m->marker() != nullptr, c.shown);
        // Takes this round's maintainer away at once, so it cannot hold a marker or react when the
        // next round changes the local side.
        engine::DestroyImmediate(&m->gameObject());
    }
}

TEST_F(MarkerTest, MarkerIsSetUpRegisteredAndItsRemovalUnregistersWhileStillHeld) {
    MarkerBase* pooled = Pooled();
    MarkerMaintainer* m = Maintainer();
    m->gameObject().SetActive(true);
    std::vector<std::string> order;
    // Both listeners look at the marker at the moment of the call. The text they record therefore
    // shows the state during the event, which a check afterwards could not.
    m->addToMarkerManager.AddListener(engine::Delegate<MarkerMaintainer*>([&](MarkerMaintainer* who) {
        order.push_back(who->marker() == pooled ? "add with marker" : "add without");
    }));
    m->removeFromMarkerManager.AddListener(engine::Delegate<MarkerMaintainer*>([&](MarkerMaintainer* who) {
        order.push_back(who->marker() == pooled ? "remove while held" : "remove after");
    }));

    m->InstantiateMarker();
    ASSERT_EQ(m->marker(), pooled);
    EXPECT_EQ(pooled->maintainer(), m);
    EXPECT_TRUE(pooled->gameObject().activeSelf());
    // No frame runs between the move and the check, so the marker's position is right as soon as
    // its maintainer has moved.
    m->transform().SetPosition({1, 2, 3});
    EXPECT_EQ(pooled->position(), (engine::Vector3{1, 2, 3}));

    // The removal event has to come before the marker is let go, since a listener finds the marker
    // to unregister through the maintainer. Reversed, the second entry would read "remove after".
    m->SetMarker(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"add with marker", "remove while held"}));
    EXPECT_EQ(m->marker(), nullptr);
    EXPECT_FALSE(pooled->gameObject().activeSelf());
}

TEST_F(MarkerTest, ASecondMarkerReplacesTheFirstWithAWarningAndAPoolMissLeavesNone) {
    MarkerBase* first = Pooled("first");
    MarkerBase* second = Pooled("second");
    MarkerMaintainer* m = Maintainer("crate");
    m->gameObject().SetActive(true);
    m->InstantiateMarker();
    ASSERT_EQ(m->marker(), first);
    // Drops what the first marker logged, so the count of one belongs to the replacement.
    log.Clear();
    m->InstantiateMarker();
    EXPECT_EQ(log.CountSubstring("This object crate already has a marker assigned, destroying old marker..."), 1);
    ASSERT_NE(m->marker(), nullptr);  // the old one went back first, so the pool may give it again
    EXPECT_TRUE(m->marker()->gameObject().activeSelf());

    // Both taken: the pool has none to give.
    m->SetMarker(nullptr);
    // Clearing the flag on both free markers leaves the pool with nothing to give, and the
    // maintainer then ends with a null marker.
    first->SetAllowPooling(false);
    second->SetAllowPooling(false);
    m->InstantiateMarker();
    EXPECT_EQ(m->marker(), nullptr);
}

TEST_F(MarkerTest, HoverOfTheSameValueRaisesNothingAndDescendRemovesByTheRule) {
    Pooled();
    MarkerMaintainer* m = Maintainer();
    m->gameObject().SetActive(true);
    int hovered = 0, descended = 0;
    m->onHovered.AddListener(engine::Delegate<>([&] { ++hovered; }));
    m->onDescended.AddListener(engine::Delegate<>([&] { ++descended; }));

    // A new maintainer is not hovered, so this sets the value it already has and raises no event.
    m->SetIsHovered(false);
    EXPECT_EQ(descended, 0);
    m->SetIsHovered(true);
    // The repeated call is what holds the count at one: events come from changes and not from
    // calls.
    m->SetIsHovered(true);
    EXPECT_EQ(hovered, 1);
    EXPECT_NE(m->marker(), nullptr);  // made on hover

    // This flag decides what happens to the marker when the hover ends; the descend event is
    // raised whichever way it is set.
    m->forceDisableMarkerOnDescend = false;
    m->SetIsHovered(false);
    EXPECT_EQ(descended, 1);
    EXPECT_NE(m->marker(), nullptr);  // kept

    m->SetIsHovered(true);
    // Set while the hover is on, so the rule in force when the hover ends is the one that counts.
    m->forceDisableMarkerOnDescend = true;
    m->SetIsHovered(false);
    EXPECT_EQ(m->marker(), nullptr);
}

TEST_F(MarkerTest, DetectionMarksShowsAndTellsAndDisablingForgetsIt) {
    Pooled();
    MarkerMaintainer* m = Maintainer();
    m->gameObject().SetActive(true);
    int told = 0;
    m->onDetection.AddListener(engine::Delegate<>([&] { ++told; }));
    // Without this flag a detection still marks the object and tells the listeners; just the
    // marker is left out.
    m->showOnDetection = false;
    m->OnDetection();
    EXPECT_TRUE(m->isDetected);
    EXPECT_EQ(m->marker(), nullptr);
    m->showOnDetection = true;
    m->OnDetection();
    EXPECT_NE(m->marker(), nullptr);
    // Two detections give two calls although the object was already marked after the first, unlike
    // hovering, where a repeat is silent.
    EXPECT_EQ(told, 2);

    // Disabling clears the detection mark along with the marker, so an object that is enabled
    // again does not start out as detected.
    m->gameObject().SetActive(false);
    EXPECT_FALSE(m->isDetected);
    EXPECT_EQ(m->marker(), nullptr);
    EXPECT_FALSE(m->isHovered());
    EXPECT_EQ(m->GetTypesToAttach(), (std::vector<std::string>{"OfflineMarkerComponent"}));
}

TEST_F(MarkerTest, DisplayRegistersParentsAndInitsAndTheCompassHearsTheTwin) {
    auto* hud = engine::GameObject::Create("hud");
    auto* canvas = engine::GameObject::Create("canvas");
    // The manager and the compass are both in place before the marker is made, because they learn
    // of it through events at that moment.
    auto* manager = hud->AddComponent<MarkerManager>();
    manager->markerCanvas = engine::Ref<engine::Transform>(&canvas->transform());
    auto* compass = hud->AddComponent<Compass>();

    MarkerBase* pooled = Pooled();
    auto* twinObject = engine::GameObject::Create("twin");
    // The twin starts inactive, so finding it active later shows that displaying the marker
    // switched it on.
    twinObject->SetActive(false);
    auto* twin = twinObject->AddComponent<CompassMarker>();
    twin->markerImage = engine::Ref<engine::Image>(twinObject->AddComponent<engine::Image>());
    pooled->compassMarker = engine::Ref<CompassMarker>(twin);
    auto sprite = std::make_shared<engine::Sprite>();
    // Set before the display, since the twin takes its sprite from the main image when it is set
    // up.
    pooled->mainImage->sprite = sprite;

    MarkerMaintainer* m = Maintainer();
    m->gameObject().SetActive(true);
    m->InstantiateMarker();
    EXPECT_TRUE(manager->IsRegistered(pooled));
    // Registering also moves the marker under the canvas; it was made without a parent.
    EXPECT_EQ(pooled->transform().parent(), &canvas->transform());
    EXPECT_TRUE(twinObject->activeSelf());
    EXPECT_TRUE(twin->parentEnabled);
    EXPECT_EQ(twin->parentMarkerBase.get(), pooled);
    EXPECT_EQ(twin->markerImage->sprite, sprite);
    // One entry, the twin itself: the compass holds the twin and not the marker that it belongs
    // to.
    ASSERT_EQ(compass->markers().size(), 1u);
    EXPECT_EQ(compass->markers()[0].get(), twin);

    m->SetMarker(nullptr);
    EXPECT_FALSE(manager->IsRegistered(pooled));
    EXPECT_FALSE(twin->parentEnabled);  // the marker's disable took its twin down
    EXPECT_FALSE(twinObject->activeSelf());
}

TEST_F(MarkerTest, HoverRequestsFollowTheRayAndTheMaintainersPermission) {
    auto* manager = engine::GameObject::Create("hud")->AddComponent<MarkerManager>();
    Pooled("a marker");
    Pooled("b marker");
    MarkerMaintainer* a = Maintainer("a");
    MarkerMaintainer* b = Maintainer("b");
    a->gameObject().SetActive(true);
    b->gameObject().SetActive(true);
    a->showOnHover = true;

    // showOnHover is left at its default on b, and the manager drops the request without touching
    // b.
    manager->HoverRequest(b, nullptr);  // b does not allow hovering
    EXPECT_FALSE(b->isHovered());
    manager->HoverRequest(a, nullptr);
    EXPECT_TRUE(a->isHovered());
    EXPECT_TRUE(manager->IsRegistered(a->marker()));
    // A null target means that nothing is looked at any more. The manager has to remember a from
    // the call before to end its hover, and the marker goes with it.
    manager->HoverRequest(nullptr, nullptr);  // looked away
    EXPECT_FALSE(a->isHovered());
    EXPECT_EQ(a->marker(), nullptr);
}

TEST_F(MarkerTest, PingMarkersShowTheirKindsSpriteOrKeepTheDefaultAndAMissIsLogged) {
    auto* manager = engine::GameObject::Create("hud")->AddComponent<MarkerManager>();
    auto danger = std::make_shared<engine::Sprite>();
    auto fallback = std::make_shared<engine::Sprite>();
    // Two markers are needed because the first stays in use while the second request is made. Both
    // know a sprite for kind 1 alone, so kind 6 has to keep the fallback.
    for (const char* name : {"ping 1", "ping 2"}) {
        PingInfoMarker* p = Pooled<PingInfoMarker>(name);
        p->mainImage->sprite = fallback;
        p->pings[static_cast<PingType>(1)] = danger;  // Danger
    }
    MarkerBase* shown = manager->DisplayCustomMarkerFromEntity(identity, {4, 0, 2}, static_cast<PingType>(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mainImage->sprite, danger);
    EXPECT_EQ(shown->position(), (engine::Vector3{4, 0, 2}));
    EXPECT_TRUE(manager->IsRegistered(shown));
    MarkerBase* plain = manager->DisplayCustomMarkerFromEntity(identity, {0, 0, 0}, static_cast<PingType>(6));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mainImage->sprite, fallback);  // RallyOnMe has no sprite

    log.Clear();
    // By now both pooled markers are out, and the third request gives null and one log line in
    // place of a marker.
    EXPECT_EQ(manager->DisplayCustomMarkerFromEntity(identity, {0, 0, 0}, kDefaultPing), nullptr);
    EXPECT_EQ(log.CountSubstring("No MarkerBase associated to this marker"), 1);

    // A ping marker's disable only makes it poolable again.
    shown->SetAllowPooling(false);
    // The flag was cleared just before, so finding it set afterwards shows that the disable did
    // it.
    shown->gameObject().SetActive(false);
    EXPECT_TRUE(shown->allowPooling());
}

TEST_F(MarkerTest, ASelfFadingMarkerFadesOutAfterItsTimeAndBecomesPoolable) {
    MarkerBase* m = Pooled();
    m->fadeAfterTime = true;
    m->timeToStayBeforeFade = 2;
    // Fainter than its target, so enabling asks for a fade in; this is the first of the two
    // requests counted below.
    m->mainImage->SetAlpha(0.25f);
    // Cleared here so that the check at the end proves that the finished fade made the marker
    // poolable.
    m->SetAllowPooling(false);
    m->gameObject().SetActive(true);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 1u);  // fainter than its target: faded in
    EXPECT_TRUE(FrontendFx::fadeRequests()[0].fadeIn);
    // 90 frames of 1/60 s are 1.5 s, short of the 2 s to stay. fading() is already true, so it
    // covers the wait as well as the fade.
    Frames(90, 1.0f / 60);
    EXPECT_TRUE(m->fading());
    // 40 frames more make 130, about 2.17 s, which is past the limit, so the fade out has been
    // asked for.
    Frames(40, 1.0f / 60);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 2u);
    EXPECT_FALSE(FrontendFx::fadeRequests()[1].fadeIn);
    EXPECT_TRUE(m->allowPooling());
    EXPECT_FALSE(m->fading());
}

TEST_F(MarkerTest, CaptureMarkerStartsEmptyInTheLocalSidesColourAndFollowsTheWeight) {
    struct Case {
        std::optional<PlayerSide> local;
        engine::Color colour;
    };
    const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    // Attackers get red. Defenders and a missing local player both get blue, so the defenders'
    // colour is also the fallback.
    for (const Case& c : {Case{kAttackerSide, red}, Case{kDefenderSide, blue}, Case{std::nullopt, blue}}) {
        network.local = c.local;
        auto* go = engine::GameObject::Create("area marker");
        // Inactive while the colours and the image are set, because enabling picks the colour;
        // enabled earlier, it would use the defaults.
        go->SetActive(false);
        auto* marker = go->AddComponent<AreaToCaptureMarker>();
        marker->colorForAttackers = red;
        marker->colorForDefenders = blue;
        marker->statusOfCircleImg = engine::Ref<engine::Image>(go->AddComponent<engine::Image>());
        go->SetActive(true);
        EXPECT_EQ(marker->status(), 0.0f);
        EXPECT_EQ(marker->statusOfCircleImg->color, c.colour);
        marker->UpdateStatus(0.4f);
        EXPECT_FLOAT_EQ(marker->status(), 0.4f);
        log.Clear();
        // A value that is not a number is refused: the status stays at 0.4 and one line is logged.
        marker->UpdateStatus(std::numeric_limits<float>::quiet_NaN());
        EXPECT_FLOAT_EQ(marker->status(), 0.4f);
        EXPECT_EQ(log.CountSubstring("not a number"), 1);
    }
}

TEST_F(MarkerTest, DistanceRuleShowsTheMarkerNearTheCurrentViewOnly) {
    FakeRegistry registry;
    // Declared after registry, so the token is destroyed first and the registry is still alive at
    // that point.
    auto registryToken = engine::RegisterService<IControllerHandler>(&registry);
    auto* viewer = engine::GameObject::Create("viewer");
    registry.current.node = &viewer->transform();
    Pooled();
    // This object is active from the start, so the maintainer is enabled before it has an
    // identity. That works because the marker is made during a frame, by which time the identity
    // is set.
    auto* go = engine::GameObject::Create("near thing");
    auto* m = go->AddComponent<DistanceBasedMarkerMaintainer>();
    m->markerIdentity = identity;
    // The viewer stays where it was created. A distance of 4 shows the marker and 6 removes it, so
    // the default limit lies between the two.
    go->transform().SetPosition({0, 0, 4});
    Frames(1, 1.0f / 60);
    EXPECT_NE(m->marker(), nullptr);
    go->transform().SetPosition({0, 0, 6});
    Frames(1, 1.0f / 60);
    EXPECT_EQ(m->marker(), nullptr);
    registry.current.node = nullptr;  // no current view: left as it is
    // At a distance of 1 the marker would be shown if there were a view. Without one the rule
    // makes no decision, so the marker stays away.
    go->transform().SetPosition({0, 0, 1});
    Frames(1, 1.0f / 60);
    EXPECT_EQ(m->marker(), nullptr);
}

// Traced: 50 of 100 gives 0.5, and 150 of 100 is held at 1. A maximum of zero gives 0, where a
// plain division would give NaN for 0/0 and infinity for 10/0. A current value of NaN also ends as
// 0, so the fill can always be drawn.
TEST(MarkerFillTest, FillIsTheShareOfTheMaximumAndZeroForAMaximumOfZero) {
    EXPECT_FLOAT_EQ(MarkerFill(50, 100), 0.5f);
    EXPECT_FLOAT_EQ(MarkerFill(150, 100), 1.0f);
    EXPECT_EQ(MarkerFill(0, 0), 0.0f);
    EXPECT_EQ(MarkerFill(10, 0), 0.0f);
    EXPECT_EQ(MarkerFill(std::numeric_limits<float>::quiet_NaN(), 100), 0.0f);
}

}  // namespace
