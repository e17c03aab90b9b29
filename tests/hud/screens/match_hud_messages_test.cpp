// The match HUD manager's message handling in virtual time: the custom-info popup, the score
// feed, pings, the cut of over-long message texts and the blood screen.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/effects/screen_fx.hpp"
#include "core/platform_handler.hpp"
#include "core/pooling.hpp"
#include "core/services/controller_interfaces.hpp"
#include "support/controller_stubs.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"
#include "player/health_component.hpp"
#include "player/player_entity.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {
namespace {

// Fades that complete only when the test says so: every fade asked for is kept with its end.
struct HeldFades {
    // The object, the direction and the end callback of one requested fade, stored in the order of
    // the requests, so a test can name a fade by its index.
    struct Fade {
        engine::GameObject* object = nullptr;
        bool in = true;
        std::function<void()> done;
    };
    std::vector<Fade> fades;
    void Install() {
        // The first function given is the fade-in and the second the fade-out; the flag records
        // which of them was called. Both hold a pointer to this object, so they must be taken out
        // again before it is destroyed.
        FrontendFx::SetFades(
            [this](engine::GameObject* o, std::function<void()> d, const engine::AnimationCurve*, float) {
                fades.push_back({o, true, std::move(d)});
            },
            [this](engine::GameObject* o, std::function<void()> d, const engine::AnimationCurve*, float) {
                fades.push_back({o, false, std::move(d)});
            });
    }
    // Ends the fade at index i.
    void End(size_t i) {
        // The callback is moved out before it runs, because it may ask for the next fade. That
        // adds to the vector and can move its storage, which would pull the running function away.
        // A fade without a callback just ends.
        auto done = std::move(fades.at(i).done);
        if (done) done();
    }
};

// Sets up a manager with a popup and takes over the fades, so a popup moves from one stage to the
// next when the test ends a fade, not when some fade time has passed.
class MatchHudMessagesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FrontendFx::Reset();
        fades.Install();
        hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
        popup = engine::GameObject::Create("popup");
        // The label is a child of the popup and is never given to the manager, which has to find
        // it through the popup.
        label = Child("label", popup)->AddComponent<engine::Text>();
        hud->customInfoPopup = engine::Ref<engine::GameObject>(popup);
    }
    void TearDown() override {
        // The installed fade functions point into this fixture, so they are dropped before its
        // members are destroyed.
        FrontendFx::Reset();
        EngineTest::TearDown();
    }
    static engine::GameObject* Child(const char* name, engine::GameObject* parent) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        return go;
    }
    MatchGameplayUIManager* hud = nullptr;
    engine::GameObject* popup = nullptr;
    engine::Text* label = nullptr;
    HeldFades fades;
};

TEST_F(MatchHudMessagesTest, PopupWithDurationZeroFadesOutAsSoonAsItIsIn) {
    int completed = 0;
    // The number 0 is the time the popup stays up, and -1 means that the text is shown as given,
    // with no language key.
    hud->OnShowCustomInfo("Hello", [&] { ++completed; }, 0, -1);
    ASSERT_EQ(fades.fades.size(), 1u);
    EXPECT_TRUE(fades.fades[0].in);
    EXPECT_EQ(fades.fades[0].object, popup);
    EXPECT_EQ(label->text, "Hello");
    fades.End(0);
    // No frame has run since the fade-in ended, so a wait of 0 starts the fade-out from inside the
    // fade-in's own callback.
    ASSERT_EQ(fades.fades.size(), 2u);
    EXPECT_FALSE(fades.fades[1].in);
    // The completion belongs to the end of the fade-out; reporting it now would be too early, with
    // the popup still on the screen.
    EXPECT_EQ(completed, 0);
    fades.End(1);
    EXPECT_EQ(completed, 1);
}

TEST_F(MatchHudMessagesTest, SecondPopupReplacesTheTextAndRestartsTheWaitWithoutTheFirstsCompletion) {
    std::vector<std::string> completed;
    hud->OnShowCustomInfo("first", [&] { completed.push_back("first"); }, 3, -1);
    fades.End(0);
    Frames(60);  // 1 s of the first wait
    hud->OnShowCustomInfo("second", [&] { completed.push_back("second"); }, 3, -1);
    EXPECT_EQ(label->text, "second");
    fades.End(1);
    // The first wait was 60 frames into its 180, so it would have run out 120 frames from here.
    // After 150 frames there is still no third fade, which shows that the old wait was dropped and
    // not left running beside the new one.
    Frames(150);  // 2.5 s: the first wait would have ended, the second has not
    ASSERT_EQ(fades.fades.size(), 2u);
    // This brings the second wait to 181 frames, just past its 3 s, so the fade-out is due.
    Frames(31);
    ASSERT_EQ(fades.fades.size(), 3u);
    EXPECT_FALSE(fades.fades[2].in);
    fades.End(2);
    // The replaced popup's callback is dropped for good: it is called neither at the replacement
    // nor at the end of the second popup.
    EXPECT_EQ(completed, (std::vector<std::string>{"second"}));
}

TEST_F(MatchHudMessagesTest, PopupWaitsInRealTime) {
    hud->OnShowCustomInfo("paused", nullptr, 1, -1);
    fades.End(0);
    // With the time scale at 0, scaled time stands still, so a wait counted in it would never end.
    // The 61 frames are just over 1 s of real time, which is enough for this popup.
    engine::Time::SetTimeScale(0);
    Frames(61);
    // The scale is shared by the whole engine and is put back before the assertion, which would
    // leave the test at once if it failed.
    engine::Time::SetTimeScale(1);
    ASSERT_EQ(fades.fades.size(), 2u);
    EXPECT_FALSE(fades.fades[1].in);
}

TEST_F(MatchHudMessagesTest, PopupLanguageKeyZeroIsTheEmptyWordMinusOneTheGivenText) {
    struct Case {
        int key;
        const char* shown;
    };
    for (const Case& c : {Case{0, ""}, Case{-1, "given"}}) {
        // The old text makes an empty result tell something: without it, a label that was never
        // written would pass for key 0.
        label->text = "old";
        hud->OnShowCustomInfo("given", nullptr, 0, c.key);
        EXPECT_EQ(label->text, c.shown) << c.key;
    }
}

TEST_F(MatchHudMessagesTest, ScoreFeedEntryFirstChildPiecesInOrderExtraTextKeptThenDestroyed) {
    auto* parent = engine::GameObject::Create("feed");
    // An entry already in the feed shows that the new one goes in front of it, at child 0, and
    // that clearing the new one away leaves it alone.
    Child("older", parent);
    auto* prefab = engine::GameObject::Create("entry");
    // Three text fields face a message of two pieces. The pieces fill the fields in child order,
    // and the third keeps the prefab's own text.
    for (const char* name : {"a", "b", "c"})
        Child(name, prefab)->AddComponent<engine::Text>()->text = "keep";
    hud->scoreFeedEntryPrefab = engine::Ref<engine::GameObject>(prefab);
    hud->scoreFeedParent = engine::Ref<engine::Transform>(&parent->transform());

    hud->OnDisplayScoreFeedEntry("Intel secured_|_+10");
    ASSERT_EQ(parent->transform().childCount(), 2u);
    engine::GameObject& entry = parent->transform().GetChild(0)->gameObject();
    EXPECT_EQ(entry.GetComponentsInChildren<engine::Text>(true).size(), 3u);  // not the older one
    const std::vector<engine::Text*> texts = entry.GetComponentsInChildren<engine::Text>(true);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, "Intel secured");
    EXPECT_EQ(texts[1]->text, "+10");
    EXPECT_EQ(texts[2]->text, "keep");
    ASSERT_EQ(fades.fades.size(), 1u);
    EXPECT_TRUE(fades.fades[0].in);
    // The fade is asked for on the entry as a whole, not on its separate texts.
    EXPECT_EQ(fades.fades[0].object, &entry);
    fades.End(0);
    ASSERT_EQ(fades.fades.size(), 2u);
    EXPECT_FALSE(fades.fades[1].in);
    fades.End(1);
    // The entry is destroyed once its fade-out has ended, but it leaves the parent's child list
    // with the next frame, so one has to run before the count.
    Frames(1);
    EXPECT_EQ(parent->transform().childCount(), 1u);
}

TEST(ScoreFeedTextTest, SplitAtEverySeparatorEmptyPiecesKept) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // One vector serves all the cases, so the function must clear it first: "a_|_b" has to give
    // two pieces although "plain" left one behind.
    std::vector<std::string> pieces;
    // A text with n separators gives n + 1 pieces, empty ones included. "_|_x_|_" has two and so
    // gives "", "x" and "", and an empty text gives one empty piece. Dropping the empty ones would
    // shift later pieces into the wrong text fields.
    for (const Case& c : {Case{"plain", {"plain"}}, Case{"a_|_b", {"a", "b"}}, Case{"_|_x_|_", {"", "x", ""}},
                          Case{"", {""}}}) {
        SplitScoreFeedText(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST_F(MatchHudMessagesTest, PingTypeFromTheInputDataDefaultWithoutDataBadTypeLogged) {
    struct Case {
        InputEventData data;
        PingType type;
        int errors;
    };
    // Having no data at all is normal and gives the default quietly, while data that holds no
    // usable kind gives the default with one error. An integer is taken by its value, so 2 is
    // Defend, but a name held in a string is not looked up.
    const Case cases[] = {
        {std::nullopt, PingType::DefaultPing, 0},
        {EventData{true, 0, std::any(PingType::Danger)}, PingType::Danger, 0},
        {EventData{true, 0, std::any()}, PingType::DefaultPing, 1},
        // The ping wheel's kind, an integer; one beyond the kinds is refused.
        {EventData{true, 0, std::any(3)}, PingType::Plant, 0},
        {EventData{true, 0, std::any(2)}, PingType::Defend, 0},
        {EventData{true, 0, std::any(99)}, PingType::DefaultPing, 1},
        {EventData{true, 0, std::any(std::string("Defend"))}, PingType::DefaultPing, 1},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so the count covers that case's errors alone.
        log.Clear();
        EXPECT_EQ(PingTypeOf(c.data), c.type);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
    }
}

TEST_F(MatchHudMessagesTest, OthersPingRaisesTheGlobalPingNonFiniteShowsNothing) {
    std::vector<std::string> heard;
    engine::Delegate<PingType, engine::Vector3, std::string> onPing(
        [&](const PingType& type, const engine::Vector3& at, const std::string& from) {
            // Sender, kind and x go into one string, so the ping from p2 at x = 4 with Defend,
            // whose value is 2, reads "p2:2@4".
            heard.push_back(from + ":" + std::to_string(static_cast<int>(type)) + "@" + std::to_string(int(at.x)));
        });
    GlobalUIPingEvent::AddGlobalListener(onPing);
    hud->OnPingPosition("p2", {4, 0, 0}, PingType::Defend, {0, 1, 0}, 0);
    // A position with a NaN in it is refused with one error and must not reach the listeners,
    // which would otherwise have to place a marker at no real point.
    hud->OnPingPosition("p3", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, PingType::Defend, {0, 1, 0}, 0);
    // The delegate refers to locals of this test and the event is global, so it has to be taken
    // off before the test returns.
    GlobalUIPingEvent::RemoveGlobalListener(onPing);
    EXPECT_EQ(heard, (std::vector<std::string>{"p2:2@4"}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(MatchHudMessagesTest, PingWithoutAControllableShowsSendsAndRaisesNothing) {
    int raised = 0;
    engine::Delegate<PingType> onPing([&](const PingType&) { ++raised; });
    player::UIPingEvent::AddGlobalListener(onPing);
    hud->PingPosition(std::nullopt);
    // The weapons' ping (the wheel's kind) takes the same way.
    const std::any defend(2);
    hud->PingPosition(&defend);
    // The cast selects the overload that takes a pointer. A null one is accepted and, like the two
    // calls before it, raises nothing.
    hud->PingPosition(static_cast<const std::any*>(nullptr));
    player::UIPingEvent::RemoveGlobalListener(onPing);
    EXPECT_EQ(raised, 0);
}

TEST(MessageTextCutTest, LongerThanOneKibibyteCutAtACharacterBoundary) {
    struct Case {
        std::string text;
        size_t size;
        bool cut;
    };
    const std::string twoByte = "\xC3\xA9";  // one character, two bytes
    // The limit is 1024 bytes, and a text of exactly that size is left whole. In the third case,
    // 1023 letters and a two-byte character make 1025 bytes; a cut at 1024 would leave half a
    // character, so it moves back to 1023.
    const Case cases[] = {
        {std::string(1024, 'a'), 1024, false},
        {std::string(1025, 'a'), 1024, true},
        {std::string(1023, 'a') + twoByte, 1023, true},  // the character across the limit goes whole
        {"", 0, false},
    };
    for (const Case& c : cases) {
        // The text is shortened in place and the return value tells whether anything was taken
        // off, so each case works on a copy.
        std::string text = c.text;
        EXPECT_EQ(CutMessageText(text), c.cut);
        EXPECT_EQ(text.size(), c.size);
    }
}

TEST(BloodScreenTest, OpacityFromHealthBelowTheStartLimitedByTheMaximum) {
    // This test has no engine fixture, so it captures the log itself and destroys its object at
    // the end.
    testing_support::LogCapture log;
    struct Case {
        float health;
        float opacity;
    };
    auto* go = engine::GameObject::Create("blood");
    auto* image = go->AddComponent<engine::Image>();
    auto* blood = go->AddComponent<BloodScreenFX>();
    blood->image = engine::Ref<engine::Image>(image);
    blood->fadeInStartAmount = 50;
    blood->maxOpacity = 0.6f;
    blood->control = 1;
    // The opacity is the share of the start amount that has been lost: (50 - 40) / 50 = 0.2. At 10
    // health that would be 0.8, which the maximum holds to 0.6. At 50 nothing is lost, and at 80
    // the negative result is held at 0.
    for (const Case& c : {Case{40, 0.2f}, Case{10, 0.6f}, Case{50, 0}, Case{80, 0}}) {
        blood->UpdateOpacity(c.health);
        EXPECT_NEAR(image->color.a, c.opacity, 1e-6f) << c.health;
    }
    engine::DestroyImmediate(go);
}

// Adds nothing to the world fixture; it gives these tests a suite of their own with its network
// and log.
class MatchHudNetworkTest : public replication_world::WorldTest {};

TEST_F(MatchHudNetworkTest, ServerPopupTextOverOneKibibyteCutWithOneWarningAndADisabledManagerHearsNoMore) {
    auto* hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
    auto* popup = engine::GameObject::Create("popup");
    auto* labelObject = engine::GameObject::Create("label");
    labelObject->transform().SetParent(&popup->transform(), false);
    auto* label = labelObject->AddComponent<engine::Text>();
    hud->customInfoPopup = engine::Ref<engine::GameObject>(popup);
    const std::string text(3000, 'x');
    // The message goes out through the network's listeners and not straight to the manager, so
    // this also shows that the manager has signed itself up. The text is cut on the way, from 3000
    // bytes to the limit.
    net->ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(
        [&](IGameplayMessageListener& l) { l.OnShowCustomInfo(text, nullptr, 2.0f, -1); });
    EXPECT_EQ(label->text.size(), kMaxMessageText);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);

    hud->gameObject().SetActive(false);  // no longer listening, not even once enabled again
    hud->gameObject().SetActive(true);
    net->ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(
        [&](IGameplayMessageListener& l) { l.OnShowCustomInfo("short", nullptr, 2.0f, -1); });
    // Had the manager heard the second message, the label would now be 5 characters long.
    EXPECT_EQ(label->text.size(), kMaxMessageText);
    int deaths = 0;
    // The feed gets a prefab so that an empty feed cannot be put down to a missing one; the death
    // has to go unheard because the manager was disabled.
    hud->killFeedEntryPrefab = engine::Ref<engine::GameObject>(engine::GameObject::Create("entry"));
    match::OnPlayerDiedEvent().Invoke(Player("p2", 2), nullptr, "", engine::Vector3{});
    deaths += static_cast<int>(hud->killFeed.entries().size());
    EXPECT_EQ(deaths, 0);
}

TEST_F(MatchHudNetworkTest, TheServersCopyOfTheLocalPlayersOwnPingIsNotShownAgainOthersAre) {
    engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
    const std::string before = StormvaleNetwork::playfabId();
    StormvaleNetwork::SetPlayfabId("me");
    std::vector<std::string> heard;
    engine::Delegate<PingType, engine::Vector3, std::string> onPing(
        [&](const PingType&, const engine::Vector3&, const std::string& from) { heard.push_back(from); });
    GlobalUIPingEvent::AddGlobalListener(onPing);
    // The same ping is sent once in the local player's name and once in another's, so the sender's
    // id is the one thing that can decide which of them is raised.
    for (const char* from : {"me", "p2"})
        net->ExecuteOnNetworkMessageListeners<IGameplayMessageListener>([&](IGameplayMessageListener& l) {
            l.OnPingPosition(from, {1, 0, 0}, PingType::Defend, {0, 1, 0}, 0);
        });
    GlobalUIPingEvent::RemoveGlobalListener(onPing);
    // The id is static and outlives the test, so the value found at the start is put back.
    StormvaleNetwork::SetPlayfabId(before);
    EXPECT_EQ(heard, (std::vector<std::string>{"p2"}));
}

TEST_F(MatchHudMessagesTest, LocalHealthToTheBloodScreenAtZeroFullOnceMoreAndTheHitPointerHidden) {
    auto* go = engine::GameObject::Create("blood");
    auto* image = go->AddComponent<engine::Image>();
    auto* blood = go->AddComponent<BloodScreenFX>();
    blood->image = engine::Ref<engine::Image>(image);
    blood->fadeInStartAmount = 50;
    blood->maxOpacity = 0.6f;
    hud->bloodScreenFX = engine::Ref<BloodScreenFX>(blood);
    auto* pointer = engine::GameObject::Create("pointer");
    hud->hitPointerHolder = engine::Ref<engine::RectTransform>(&engine::EnsureRectTransform(*pointer));

    // Health 40 against a start of 50 gives (50 - 40) / 50 = 0.2. The pointer stays on, which
    // shows that it is health 0 that hides it and not just any update.
    player::LocalHealthUpdate().Invoke(std::make_shared<player::Stats>(0, 100, 40));
    EXPECT_NEAR(image->color.a, 0.2f, 1e-6f);
    EXPECT_TRUE(pointer->activeSelf());
    player::LocalHealthUpdate().Invoke(std::make_shared<player::Stats>(0, 100, 0));
    EXPECT_NEAR(image->color.a, 0, 1e-6f);  // 0.6 at 0 health, then the call with 100
    EXPECT_FALSE(pointer->activeSelf());
    // The step before left the overlay clear, so it is made visible by hand; otherwise a reset
    // that did nothing would pass.
    image->color.a = 0.5f;
    hud->ResetFX();
    EXPECT_FLOAT_EQ(image->color.a, 0);
}

TEST_F(MatchHudMessagesTest, CinematicHidesTheHudRootMobileHudGameplayHudAndOverlayItsEndShowsThem) {
    std::vector<engine::GameObject*> shown;
    for (const char* name : {"root", "mobile", "gameplay", "overlay"}) shown.push_back(engine::GameObject::Create(name));
    hud->hudPanel = engine::Ref<engine::GameObject>(shown[0]);
    hud->mobileHUDEntity = engine::Ref<engine::GameObject>(shown[1]);
    hud->gameplayHUD = engine::Ref<engine::GameObject>(shown[2]);
    hud->gameUICanvas = engine::Ref<engine::GameObject>(shown[3]);
    struct Case {
        int state;
        bool active;
    };
    // State 0 hides the four objects and state 1 shows them. State 7 is neither and must change
    // nothing, so it is tried once while they are hidden and once while they are shown.
    for (const Case& c : {Case{0, false}, Case{7, false}, Case{1, true}, Case{7, true}}) {
        match::CinematicsStateChanged().Invoke(static_cast<match::CinematicState>(c.state));
        for (engine::GameObject* go : shown) EXPECT_EQ(go->activeSelf(), c.active) << c.state;
    }
}

TEST_F(MatchHudMessagesTest, RoundEndHidesEveryControllerLayer) {
    auto* drone = engine::GameObject::Create("drone");
    auto* op = engine::GameObject::Create("operator");
    hud->controllerOverlays = {{StreamObjectType::NotBuildIn, engine::Ref<engine::GameObject>(op)},
                               {static_cast<StreamObjectType>(2), engine::Ref<engine::GameObject>(drone)}};
    // The event's table is empty, so hiding the layers must not depend on any data from the round.
    // The NotBuildIn layer goes too, although it is listed like the others.
    match::RoundEndedPhase().Invoke(NetworkHashtable{});
    EXPECT_FALSE(drone->activeSelf());
    EXPECT_FALSE(op->activeSelf());
}

// A selection screen in the scene (no stage lists).
match::SelectionUIManager* SelectionScreen() {
    auto* go = engine::GameObject::Create("selection");
    // The manager is not told of this screen. A caller either lets it find the screen in the scene
    // or assigns it.
    go->SetActive(false);
    auto* screen = go->AddComponent<match::SelectionUIManager>();
    screen->stageListsAsset = {};
    go->SetActive(true);
    return screen;
}

// A controllable of a kind, standing at a transform.
class KindController : public quelmark::testing::StubNetworkedController {
public:
    // Keeps the transform as a plain pointer and does not own it, so the object it belongs to has
    // to outlive the controller.
    KindController(StreamObjectType kind, engine::Transform* at) : kind_(kind), at_(at) {}
    engine::Transform* transformRef() const override { return at_; }
    StreamObjectType objectType() const override { return kind_; }

private:
    StreamObjectType kind_;
    engine::Transform* at_;
};

TEST_F(MatchHudMessagesTest, AControllerChangeShowsItsKindsLayerAimsTheCompassAndCompletesOffPhones) {
    auto* op = engine::GameObject::Create("operatorLayer");
    auto* drone = engine::GameObject::Create("droneLayer");
    // Two kinds have a layer, so a change to kind 2 must switch that one on and kind 1 off; a
    // manager that just showed the new layer would leave both up.
    hud->controllerOverlays = {{static_cast<StreamObjectType>(1), engine::Ref<engine::GameObject>(op)},
                               {static_cast<StreamObjectType>(2), engine::Ref<engine::GameObject>(drone)}};
    hud->hudCompass = engine::Ref<HUDCompass>(engine::GameObject::Create("compass")->AddComponent<HUDCompass>());
    auto* body = engine::GameObject::Create("drone");
    KindController controller(static_cast<StreamObjectType>(2), &body->transform());
    std::vector<StreamObjectType> completed;
    engine::Delegate<StreamObjectType> onDone([&](const StreamObjectType& t) { completed.push_back(t); });
    hud->controllerUICompletedEvent.AddListener(onDone);
    const PlatformType before = PlatformHandler::platformType();
    for (PlatformType platform : {PlatformType::PC, PlatformType::Mobile}) {
        SCOPED_TRACE(static_cast<int>(platform));
        PlatformHandler::SetPlatformType(platform);
        completed.clear();
        log.Clear();
        ChangeUIForController().Invoke(&controller);
        EXPECT_FALSE(op->activeSelf());
        EXPECT_TRUE(drone->activeSelf());
        // The compass has to take its bearing from the new controllable's own transform, not from
        // the HUD's or the last one's.
        EXPECT_EQ(hud->hudCompass->controllerTransform.get(), &body->transform());
        // Off phones the change is reported complete straight away. On a phone the event is not
        // raised here, and one log line is written in its place.
        const bool phone = platform == PlatformType::Mobile;
        EXPECT_EQ(completed.size(), phone ? 0u : 1u);
        EXPECT_EQ(log.CountMessage(MatchGameplayUIManager::kMobileControllerLine), phone ? 1 : 0);
    }
    // The platform type is shared static state, so the value from before the loop is restored for
    // the tests that follow.
    PlatformHandler::SetPlatformType(before);
    hud->controllerUICompletedEvent.RemoveListener(onDone);
}

TEST_F(MatchHudMessagesTest, TheRoundsEndAndTheLocalPlayersDeathRebuildTheMobileHudForPlay) {
    auto* mobile = engine::GameObject::Create("mobile");
    auto* handle = mobile->AddComponent<MobileHUDHandle>();
    hud->mobileHUDEntity = engine::Ref<engine::GameObject>(mobile);
    StormvaleNetwork::SetPlayfabId("me");
    auto player = [](const char* id) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerName = id;
        return p;
    };
    // The local player is the killer here and not the victim. The rebuild depends on whose death
    // it is, so this one must leave the mobile HUD alone.
    match::OnPlayerDiedEvent().Invoke(player("other"), player("me"), "rifle", engine::Vector3{});  // not mine
    EXPECT_TRUE(handle->rebuilds().empty());
    match::OnPlayerDiedEvent().Invoke(player("me"), nullptr, "", engine::Vector3{});
    match::RoundEndedPhase().Invoke(NetworkHashtable{});
    // One rebuild comes from the local player's death and one from the round's end. Both ask for
    // the same neutral layout: no controller, no side and the Play buttons.
    ASSERT_EQ(handle->rebuilds().size(), 2u);
    for (const MobileHUDHandle::Rebuild& r : handle->rebuilds()) {
        EXPECT_EQ(r.category, StreamObjectType::NotBuildIn);
        EXPECT_EQ(r.side, PlayerSide::None);
        EXPECT_EQ(r.mode, HudButtonMode::Play);
        EXPECT_EQ(r.controller, nullptr);
    }
    StormvaleNetwork::SetPlayfabId("");
}

TEST_F(MatchHudMessagesTest, ScreenEffectsFlashOrFadeTheirOverlays) {
    auto overlay = [](const char* name) {
        auto* image = engine::GameObject::Create(name)->AddComponent<engine::Image>();
        // The overlay starts fully clear, so any alpha above 0 later on comes from an effect.
        image->color.a = 0;
        return engine::Ref<engine::Image>(image);
    };
    auto flash = [&](const char* name) {
        auto* fx = engine::GameObject::Create(name)->AddComponent<ScreenFX>();
        fx->image = overlay(name);
        return engine::Ref<ScreenFX>(fx);
    };
    auto fade = [&](const char* name) {
        auto* fx = engine::GameObject::Create(name)->AddComponent<quelmark::ScreenFXTrigger>();
        fx->image = overlay(name);
        // The instant fade-in brings the overlay up without its usual ramp, so the two frames run
        // for each case are enough to see it.
        fx->fadeInInstant = true;
        return engine::Ref<quelmark::ScreenFXTrigger>(fx);
    };
    hud->dustScreenFX = flash("dust");
    hud->nearHitScreenFX = flash("nearHit");
    hud->ElectricScreenFX = fade("electric");
    hud->HealingScreenFX = fade("healing");
    struct Case {
        ScreenEffects effect;
        bool modifier;
        engine::Image* lit;
    };
    // Each effect lights one overlay, and None lights none even with the modifier set. Dust is lit
    // with the modifier off, so the flash does not wait for it.
    const Case cases[] = {
        {ScreenEffects::None, true, nullptr},
        {ScreenEffects::DustEffect, false, hud->dustScreenFX->image.get()},
        {ScreenEffects::NearHitEffect, true, hud->nearHitScreenFX->image.get()},
        {ScreenEffects::ElectricEffect, true, hud->ElectricScreenFX->image.get()},
        {ScreenEffects::Healing, true, hud->HealingScreenFX->image.get()},
    };
    engine::Image* all[] = {hud->dustScreenFX->image.get(), hud->nearHitScreenFX->image.get(),
                            hud->ElectricScreenFX->image.get(), hud->HealingScreenFX->image.get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        // An overlay may still be lit from the case before, so all are cleared; otherwise the
        // check that the others stay dark would fail.
        for (engine::Image* i : all) i->color.a = 0;
        ScreenEffectsEvent().Invoke(c.effect, c.modifier);
        Frames(2);
        // Each overlay must be lit exactly when it is the expected one. For None that pointer is
        // null and matches no overlay, so all four have to be dark.
        for (engine::Image* i : all) EXPECT_EQ(i->color.a > 0, i == c.lit);
    }
}

TEST_F(MatchHudMessagesTest, TheSelectionSwapsTheGameplayHudAndOverlayOutAndTheMobileHudHidesWhileOpen) {
    auto* gameplay = engine::GameObject::Create("gameplayHUD");
    auto* overlay = engine::GameObject::Create("overlay");
    auto* mobile = engine::GameObject::Create("mobile");
    hud->gameplayHUD = engine::Ref<engine::GameObject>(gameplay);
    hud->gameUICanvas = engine::Ref<engine::GameObject>(overlay);
    hud->mobileHUDEntity = engine::Ref<engine::GameObject>(mobile);
    // With no screen to put in its place, hiding the HUD would leave the player with nothing on
    // show, so the call must leave it alone.
    hud->InitializeSelectionUI(true);  // no screen in the scenes: the HUD stays
    EXPECT_TRUE(gameplay->activeSelf());
    EXPECT_TRUE(mobile->activeSelf());
    hud->InitializeSelectionUI(false);
    // The screen enters the scene after the failed opening, so the manager has to look for it
    // again at the next one and not remember that there was none.
    SelectionScreen();
    hud->InitializeSelectionUI(true);
    EXPECT_TRUE(hud->selectionOpen());
    EXPECT_FALSE(gameplay->activeSelf());
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(mobile->activeSelf());
    hud->InitializeSelectionUI(false);
    EXPECT_TRUE(gameplay->activeSelf());
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(mobile->activeSelf());
    EXPECT_FALSE(hud->selectionOpen());
}

class MatchHudOverlayTest : public replication_world::WorldTest {
protected:
    // Puts a ready-made, inactive overlay entity into the pool under its identity. The manager's
    // load is then served from the pool, and the identity's name tells which overlay it took.
    IdentityPtr Overlay(const char* name) {
        auto identity = std::make_shared<IdentityType>();
        identity->name = name;
        identity->addressablePath = name;
        identity->OnValidate();
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* e = go->AddComponent<Entity>();
        e->identityType = identity;
        e->SetAllowPooling(true);
        PoolingManager::AddToPool(identity, e, nullptr, false);
        return identity;
    }
};

TEST_F(MatchHudOverlayTest, TheMatchModesOverlayOrTheFreeForAllOneWithTheErrorWhenTheModeHasNone) {
    struct Case {
        bool withMatch;
        MatchGameModeType mode;
        const char* loaded;
        int errors;
    };
    // A mode with an overlay of its own gets it. SecureTheArea has none in the list, so it falls
    // back to the free-for-all one and logs the error. Without a match the fallback is normal and
    // logs nothing, even though the match object's mode has an overlay.
    const Case cases[] = {
        {true, MatchGameModeType::BombDefuse, "overlays/bomb", 0},
        {true, MatchGameModeType::SecureTheArea, "overlays/ffa", 1},
        {false, MatchGameModeType::BombDefuse, "overlays/ffa", 0},
    };
    const IdentityPtr ffa = Overlay("overlays/ffa");
    const IdentityPtr bomb = Overlay("overlays/bomb");
    for (const Case& c : cases) {
        match->gamemode = c.mode;
        net->SetCurrentMatch(c.withMatch ? match : nullptr);
        auto* hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
        hud->gamemodeUIOverlays = {{MatchGameModeType::FreeForAll, ffa}, {MatchGameModeType::BombDefuse, bomb}};
        log.Clear();
        Entity* overlay = hud->LoadGamemodeOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->identityType->name, c.loaded);
        // The loaded overlay becomes the manager's UI canvas, which is the object that the
        // selection and the cinematics hide and show. It must hang under the HUD and be switched
        // on, since it came inactive from the pool.
        EXPECT_EQ(hud->gameUICanvas.get(), &overlay->gameObject());
        EXPECT_EQ(overlay->transform().parent(), &hud->transform());
        EXPECT_TRUE(overlay->gameObject().activeSelf());
        EXPECT_EQ(log.CountMessage(MatchGameplayUIManager::kMissingOverlayError), c.errors);
        // Destroying the HUD destroys its children with it, so the overlay is taken out from under
        // it first. The free-for-all overlay is needed in two cases running and would be gone for
        // the second.
        overlay->transform().SetParent(nullptr, false);
        overlay->gameObject().SetActive(false);  // free in its pool again
        engine::DestroyImmediate(&hud->gameObject());
    }
}

TEST_F(MatchHudOverlayTest, TheCloseQuartersModesKeepTheGameplayHudAndOverlayWhileTheSelectionIsOpen) {
    struct Case {
        MatchGameModeType mode;
        bool swapped;
    };
    // In the first three modes the gameplay HUD stays up behind the open selection; free-for-all
    // stands for the ordinary swap.
    const Case cases[] = {{MatchGameModeType::BombDefuse, false},
                          {MatchGameModeType::SecureTheArea, false},
                          {MatchGameModeType::IntelGather, false},
                          {MatchGameModeType::FreeForAll, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        match->gamemode = c.mode;
        net->SetCurrentMatch(match);
        auto* hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
        auto* gameplay = engine::GameObject::Create("gameplayHUD");
        auto* mobile = engine::GameObject::Create("mobile");
        hud->gameplayHUD = engine::Ref<engine::GameObject>(gameplay);
        hud->mobileHUDEntity = engine::Ref<engine::GameObject>(mobile);
        // The screens made for earlier cases are still in the scene, so this case's own is
        // assigned and the manager need not pick one by searching.
        hud->selectionScreen = engine::Ref<match::SelectionUIManager>(SelectionScreen());
        hud->InitializeSelectionUI(true);
        EXPECT_EQ(gameplay->activeSelf(), !c.swapped);
        EXPECT_FALSE(mobile->activeSelf()) << "hidden in every mode";
        // Closing must leave both objects shown in each mode, whether or not the opening had
        // hidden the gameplay HUD.
        hud->InitializeSelectionUI(false);
        EXPECT_TRUE(gameplay->activeSelf());
        EXPECT_TRUE(mobile->activeSelf());
        // The manager goes at the end of its case, so the next one starts with a single live
        // manager.
        engine::DestroyImmediate(&hud->gameObject());
    }
}

}  // namespace
}  // namespace quelmark::hud
