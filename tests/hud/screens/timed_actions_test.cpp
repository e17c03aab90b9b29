/*
 * Starts, restarts, stops and completes named timed actions through the handler and checks their
 * callbacks, events, fill and text. A start puts the name on the running list and raises the
 * started event; frames then move the fill until the duration is over, when the callback runs, the
 * name leaves the list and the ended event is raised. A stop, or the local player's death, ends an
 * action without its callback. The fixture logs both events in one list, so their order can be
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "engine/rich_text.hpp"
#include "engine/ui.hpp"
#include "hud/screens/timed_actions.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {
namespace {

// The HUD scene's three actions and its handler; frames of 0.1 s.
class TimedActionsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The id that Die("local") later matches; any other id counts as another player's death.
        StormvaleNetwork::SetPlayfabId("local");
        auto* bars = engine::GameObject::Create("Bars");
        // Builds one action under the bars. The kind argument is a null pointer used only for its
        // type, which picks the component to add; it is not dereferenced.
        auto make = [&](const char* object, auto* kind, const char* name) {
            using T = std::remove_pointer_t<decltype(kind)>;
            auto* go = engine::GameObject::Create(object);
            go->transform().SetParent(&bars->transform(), false);
            // The image goes on before the action, whose img the tests read for the fill.
            go->AddComponent<engine::Image>();
            auto* a = go->AddComponent<T>();
            a->Initialize(name);
            // Captures name by value: it points to a string literal, so it stays valid for as long
            // as the listener does.
            a->startedExecution.AddListener(engine::Delegate<>([this, name] { events.push_back(std::string("start ") + name); }));
            a->endedExecution.AddListener(engine::Delegate<>([this, name] { events.push_back(std::string("end ") + name); }));
            return a;
        };
        circle = make("Circle", static_cast<TimedProgressBarAction*>(nullptr), "CircleProgressBar");
        horizontal = make("Horizontal", static_cast<TimedProgressBarAction*>(nullptr), "HorizontalProgressBar");
        countdown = make("Countdown", static_cast<TimedDetonationAction*>(nullptr), "Detonation");
        auto* label = engine::GameObject::Create("Seconds");
        label->transform().SetParent(&countdown->transform(), false);
        countdown->text = label->AddComponent<engine::RichText>();
        // Made after the three actions, and followed by one frame. Nothing here registers the
        // actions with it, as the handler has to find them itself.
        handler = engine::GameObject::Create("Handler")->AddComponent<TimedActionHandler>();
        Frames(1, 0.1);
    }
    void Step(int n) { Frames(n, 0.1); }
    // Raises the death event for a player who carries nothing but an id, with no killer. The event
    // object is local; the handler is reached through the listeners of its type.
    static void Die(const std::string& id) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        match::OnPlayerDiedEvent ev;
        ev.Invoke(p, nullptr, "", {});
    }
    // The qualified name matters: inside this namespace the plain name means the HUD's handler,
    // while the tests want the instance that other code gets from the outer class.
    quelmark::TimedActionHandler* face() { return quelmark::TimedActionHandler::instance(); }
    TimedProgressBarAction* circle = nullptr;
    TimedProgressBarAction* horizontal = nullptr;
    TimedDetonationAction* countdown = nullptr;
    TimedActionHandler* handler = nullptr;
    std::vector<std::string> events;
    int calls = 0;
};

TEST_F(TimedActionsTest, TheSceneHandlerAnswersForTheFaceAndFindsItsActions) {
    EXPECT_EQ(face(), handler);
    EXPECT_EQ(handler->timedEvents().size(), 3u);
    EXPECT_EQ(handler->GetTimedAction("Detonation"), countdown);
    // Names are matched with their case, and an unknown one gives null.
    EXPECT_EQ(handler->GetTimedAction("detonation"), nullptr);
    EXPECT_STREQ(quelmark::TimedActionHandler::DetonationBar, "Detonation");
    EXPECT_STREQ(quelmark::TimedActionHandler::CircleProgressBar, "CircleProgressBar");
    EXPECT_STREQ(quelmark::TimedActionHandler::HorizontalProgressBar, "HorizontalProgressBar");
}

TEST_F(TimedActionsTest, ATwoSecondBarFillsThenCallsBackLeavesTheListAndEnds) {
    face()->StartTimedEvent("HorizontalProgressBar", 2, [this] { ++calls; });
    EXPECT_TRUE(face()->IsCurrentlyRunning("HorizontalProgressBar"));
    EXPECT_EQ(horizontal->img->fillAmount(), 0.0f);
    Step(10);
    // Ten steps are 1 s of 2 s. One frame moves the fill by 0.05, so the tolerance allows for
    // being one frame off.
    EXPECT_NEAR(horizontal->img->fillAmount(), 0.5f, 0.051f);
    EXPECT_EQ(calls, 0);
    // Makes 21 steps, one more than 2 s needs, so that rounding in the summed 0.1 s frames can't
    // leave the bar just short.
    Step(11);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(face()->IsCurrentlyRunning("HorizontalProgressBar"));
    EXPECT_EQ(events, (std::vector<std::string>{"start HorizontalProgressBar", "end HorizontalProgressBar"}));
}

TEST_F(TimedActionsTest, ARestartDropsTheFirstCallbackAndTheNameStandsOnce) {
    int first = 0, second = 0;
    face()->StartTimedEvent("CircleProgressBar", 2, [&] { ++first; });
    face()->StartTimedEvent("HorizontalProgressBar", 5, nullptr);
    Step(10);
    // Restarted halfway, after 1 s. The fill goes back to 0 and the name moves behind the other
    // bar instead of being listed twice.
    face()->StartTimedEvent("CircleProgressBar", 2, [&] { ++second; });
    EXPECT_EQ(circle->img->fillAmount(), 0.0f);
    EXPECT_EQ(handler->currentlyRunning(), (std::vector<std::string>{"HorizontalProgressBar", "CircleProgressBar"}));
    // Now 2.5 s after the first start and 1.5 s after the second: the first callback would have
    // run by now if the restart had kept it.
    Step(15);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    Step(7);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The restart raised no ended event for the first run.
    EXPECT_EQ(std::count(events.begin(), events.end(), "end CircleProgressBar"), 1);
}

TEST_F(TimedActionsTest, AStopEndsWithoutTheCallbackAlsoForAnIdleAction) {
    face()->StartTimedEvent("CircleProgressBar", 1, [this] { ++calls; });
    Step(3);
    face()->StopTimedEvent("CircleProgressBar");
    EXPECT_FALSE(face()->IsCurrentlyRunning("CircleProgressBar"));
    // Runs well past the 1 s duration, so a callback that survived the stop would be counted.
    Step(20);
    EXPECT_EQ(calls, 0);
    // This action was not started, yet stopping it raises its ended event. Listeners therefore
    // can't assume that an end follows a start.
    face()->StopTimedEvent("Detonation");
    EXPECT_EQ(events, (std::vector<std::string>{"start CircleProgressBar", "end CircleProgressBar", "end Detonation"}));
    // A name no action carries changes nothing.
    face()->StartTimedEvent("NoSuchBar", 1, [this] { ++calls; });
    // Neither the start nor the stop of an unknown name raises an event, so the log keeps its
    // three entries.
    face()->StopTimedEvent("NoSuchBar");
    EXPECT_FALSE(face()->IsCurrentlyRunning("NoSuchBar"));
    Step(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TimedActionsTest, TheCountdownShowsItsSecondsAtOnceAndDrains) {
    face()->StartTimedEvent("Detonation", 3, [this] { ++calls; });
    // Read before a frame has run: the start itself writes the text and the full image. This
    // action drains from 1 to 0, where the bars fill from 0 to 1.
    EXPECT_EQ(countdown->text->text, "3.0");
    EXPECT_EQ(countdown->img->fillAmount(), 1.0f);
    Step(10);
    EXPECT_EQ(countdown->text->text, "2.0");
    // After 1 s of 3 s two thirds are left. A frame takes off about 0.033, so 0.04 covers one
    // frame.
    EXPECT_NEAR(countdown->img->fillAmount(), 2.0f / 3.0f, 0.04f);
    Step(21);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimedActionsTest, TheLocalPlayersDeathStopsEveryActionAndAnothersDoesNot) {
    face()->StartTimedEvent("CircleProgressBar", 5, [this] { ++calls; });
    face()->StartTimedEvent("Detonation", 3, [this] { ++calls; });
    Die("other");
    // Two actions were started and both must outlive the other player's death.
    EXPECT_EQ(handler->currentlyRunning().size(), 2u);
    Die("local");
    EXPECT_TRUE(handler->currentlyRunning().empty());
    EXPECT_EQ(std::count(events.begin(), events.end(), "end HorizontalProgressBar"), 1);  // idle ones end too
    // Six seconds outlast both durations, 5 s and 3 s, so neither callback may still be waiting.
    Step(60);
    EXPECT_EQ(calls, 0);
}

TEST_F(TimedActionsTest, ADurationOfZeroCompletesWithinTheStart) {
    // No frame is run in this test: the callback and both events come before StartTimedEvent
    // returns, so a caller has to be ready for the callback during the call.
    face()->StartTimedEvent("HorizontalProgressBar", 0, [this] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(face()->IsCurrentlyRunning("HorizontalProgressBar"));
    EXPECT_EQ(events, (std::vector<std::string>{"start HorizontalProgressBar", "end HorizontalProgressBar"}));
}

TEST_F(TimedActionsTest, AddTimedEventAddsAnActionOfItsKind) {
    auto* go = engine::GameObject::Create("Extra");
    go->AddComponent<engine::Image>();
    // Adds the component, names it and registers it in one call. The image is put on the object
    // first, and the action is expected to have it.
    auto* extra = handler->AddTimedEvent<TimedProgressBarAction>(*go, "ExtraBar");
    EXPECT_EQ(extra->nameOfAction, "ExtraBar");
    EXPECT_TRUE(extra->img);
    EXPECT_EQ(handler->GetTimedAction("ExtraBar"), extra);
    // An action added after the handler's start-up can be started by name like the others, here
    // without a callback.
    face()->StartTimedEvent("ExtraBar", 1, nullptr);
    EXPECT_TRUE(face()->IsCurrentlyRunning("ExtraBar"));
}

}  // namespace
}  // namespace quelmark::hud
