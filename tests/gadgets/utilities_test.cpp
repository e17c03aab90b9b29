// The defuser, the objective carriers and the grapple's view tilt on an operator's item holder
// in a match of the local player, in virtual time. The operator stands at the origin; the
// bomb stands 2 ahead of the view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/hud_services.hpp"
#include "gadgets/networked_holder_fixture.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "match/objective_entity.hpp"
#include "net/replication/rpc.hpp"
#include "player/camera_bridge.hpp"
#include "player/grapple_components.hpp"

namespace {

using namespace gadget_holder;
using quelmark::gadgets::EmpUtilities;

// Runs a bomb utility from its request through its timed use to its end, then checks the objective
// carriers and the grapple's camera routine on the same fixture. A use freezes the operator,
// starts the progress bar and asks the bomb mode for a defusal; completing, letting go or moving
// too far ends it and leads back to the main item. RunSwitch has to follow a request or an ending
// before the held item is checked, because the change of item takes time. The fixture's bomb mode
// counts calls, and changes keeps the defusing states in the order they were raised.
constexpr int kObjectives = 12;

// Stands in for the match's bomb mode and only counts, so a test can tell a completed use, which
// cancels nothing, from one that was broken off.
class RecordingBombMode : public IBombDefuseObjective {
public:
    int requests = 0, cancels = 0;
    void RequestDefusingBomb() override { ++requests; }
    void CancelDefusingBomb() override { ++cancels; }
};

// One world serves the defuser, carrier and grapple tests alike; the latter add their own gadgets
// to the operator set up here.
class DefuserTest : public NetworkedHolderTest {
protected:
    void SetUp() override {
        NetworkedHolderTest::SetUp();
        // The registered mode is a member of this fixture, so the token is kept beside it and
        // given up in TearDown before the base takes its world down.
        token = engine::RegisterService<IBombDefuseObjective>(&mode);
        auto* bridgeObject = Child("camera bridge", {0, 1.6f, 0});
        mc->cameraBridge = bridgeObject->AddComponent<player::CameraBridge>();
        bomb = Box("bomb", kObjectives, {0, 1.6f, 2}, {0.5f, 0.5f, 0.5f});
        bomb->AddComponent<match::Bomb>();
        defuser = Item<EmpUtilities>("defuser");
        defuser->playerEntity = entity;
        // One second is 60 frames at the default frame length, which is what the frame counts in
        // the tests are measured against.
        defuser->utilityUseTime = 1;
        // The mask has only bit 12 set, the layer the bomb's box is placed on.
        defuser->checkForObjectLayer = 1u << kObjectives;
        // Listed with the controller, since StartDefusing goes through the controller's request
        // and expects this item to end up in the hand.
        wc->utilities.emplace_back(defuser);
        defuser->onDefusingStateChanged.AddListener(engine::Delegate<bool>([this](bool v) { changes.push_back(v); }));
    }
    void TearDown() override {
        token = {};
        NetworkedHolderTest::TearDown();
    }
    // Goes the way a player's request does: the controller switches to the utility and the use
    // begins once the switch is over. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void StartDefusing() {
        wc->RequestDefusingBomb();
        RunSwitch();
        ASSERT_EQ(wc->currentUseable.get(), defuser);
        ASSERT_TRUE(defuser->isDefusing());
    }
    bool BarRunning() const {
        // Asks for the instance first, so a handler that does not exist counts as no bar running.
        return TimedActionHandler::hasInstance() && TimedActionHandler::instance()->IsRunning("HorizontalProgressBar");
    }

    RecordingBombMode mode;
    engine::ServiceToken token;
    engine::GameObject* bomb = nullptr;
    EmpUtilities* defuser = nullptr;
    std::vector<bool> changes;
};

TEST_F(DefuserTest, AUseAimsAtTheBombFreezesShowsTheBarAndCompletesBackToTheMainItem) {
    EXPECT_FLOAT_EQ(defuser->distanceToObject, 4);
    StartDefusing();
    EXPECT_EQ(defuser->cachedObject.get(), bomb);
    EXPECT_EQ(mode.requests, 1);
    EXPECT_TRUE(mc->_frozen());
    EXPECT_TRUE(BarRunning());
    EXPECT_TRUE(wc->IsDefusing());
    // 62 frames are about 1.03 s, just past the use time of one second.
    Frames(62);
    EXPECT_FALSE(defuser->isDefusing());
    EXPECT_FALSE(mc->_frozen());
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_EQ(changes, (std::vector<bool>{true, false})) << "each change raised once";
    // Running to the end is not a cancel, so the mode hears only the request.
    EXPECT_EQ(mode.cancels, 0);
}

TEST_F(DefuserTest, LettingGoOfTheControlCancelsEverythingAndSwitchesBack) {
    StartDefusing();
    // Half of the use time, so the release falls in the middle of the use.
    Frames(30);
    wc->Release();
    EXPECT_FALSE(defuser->isDefusing());
    EXPECT_FALSE(mc->_frozen());
    EXPECT_FALSE(BarRunning());
    EXPECT_EQ(mode.cancels, 1);
    EXPECT_TRUE(log.Contains("Cancelled"));
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // With the 30 frames before the release this passes the point where the use would have
    // completed. A timer left running would raise a second false and show up in changes.
    Frames(60);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(DefuserTest, MovedAwayFromTheAimedBombAHumanStopsAndIsFreeToMove) {
    StartDefusing();
    // The bomb is now 7 ahead of the view, beyond the reach of 4, and a single frame is enough for
    // the use to notice.
    op->transform().SetPosition({0, 0, -5});
    Frames(1);
    EXPECT_FALSE(defuser->isDefusing());
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_FALSE(mc->_frozen()) << "putting the defuser away ends the use's freeze";
}

TEST_F(DefuserTest, ForABotTheDistancePlaysNoPartAndPuttingItAwayDoesNotStopIt) {
    entity->isAI = true;
    Hold(defuser);
    // The use is started directly and not through the controller's request, so the bomb is handed
    // over by hand.
    defuser->cachedObject = engine::Ref<engine::GameObject>(bomb);
    defuser->UseUtility();
    EXPECT_TRUE(defuser->isDefusing());
    // The bomb is now 52 away, far past the reach of 4 that stops a human.
    op->transform().SetPosition({0, 0, -50});
    Frames(10);
    EXPECT_TRUE(defuser->isDefusing());
    defuser->Cancel();
    // 70 frames have passed since the start by now, more than the 60 of the use time, and the last
    // state raised must be false.
    Frames(60);
    EXPECT_EQ(changes.back(), false);
    EXPECT_FALSE(defuser->isDefusing());
}

// A bot's utility stays hidden (never enabled) on a client that does not watch the bot, so no
// deploy clip of its own plays there: each switch-in readies it, and the end of its use plants
// (the attackers' utility) or defuses (the defenders'). A shown one leaves that to its clip.
TEST_F(DefuserTest, AHiddenBotsUtilityPlantsOrDefusesAtTheEndOfItsUse) {
    entity->isAI = true;
    auto* go = engine::GameObject::Create("bot's utility");
    // Switched off before the component is added, so the utility is never enabled.
    go->SetActive(false);
    auto* hidden = go->AddComponent<EmpUtilities>();
    hidden->playerEntity = entity;
    hidden->utilityUseTime = 1;
    const struct {
        PlayerSide side;
        uint16_t tag, other;
    } cases[] = {{PlayerSide::Attacker, 15, 16}, {PlayerSide::Defender, 16, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        // Sent counts over the whole test, so each case compares with the count before its own
        // use.
        const int before = Sent(c.tag), otherBefore = Sent(c.other);
        hidden->utilitySide = c.side;
        hidden->Initialize();  // the bot switch's switch-in; the item stays hidden
        hidden->UseUtility();
        ASSERT_TRUE(hidden->isDefusing());
        EXPECT_TRUE(mc->_frozen());
        // 55 frames are about 0.92 s, still short of the use time; the 10 after them bring it to
        // about 1.08 s.
        Frames(55);
        EXPECT_EQ(Sent(c.tag), before) << "not before the use's end";
        Frames(10);
        EXPECT_EQ(Sent(c.tag), before + 1);
        EXPECT_EQ(Sent(c.other), otherBefore);
        EXPECT_FALSE(hidden->isDefusing());
        EXPECT_FALSE(mc->_frozen());
    }
    // One request for each of the two cases: the mode is asked on the attackers' side as well as
    // on the defenders'.
    EXPECT_EQ(mode.requests, 2);

    // Shown (someone watches the bot), the utility's own clip raises the event.
    Hold(defuser);
    defuser->utilitySide = PlayerSide::Defender;
    defuser->UseUtility();
    ASSERT_TRUE(defuser->isDefusing());
    const int defusals = Sent(16);
    // The use runs out here too, but no message with tag 16 may follow, since a shown utility does
    // not send it from the timer.
    Frames(65);
    EXPECT_FALSE(defuser->isDefusing());
    EXPECT_EQ(Sent(16), defusals);
}

TEST_F(DefuserTest, TheDefusingStateReachesThePlayersEventWithThePlayerIdAndBadArgumentsAreRefused) {
    // Puts the entity's handler on the view, so that the call raised further down by name through
    // the view has something to reach.
    if (auto entry = DRPC::For(*entity, "DefusingStateChanged")) view->rpcs.Attach(*view, {entry});
    std::vector<std::pair<bool, std::string>> seen;
    entity->onEmpBombDefusingStateChanged->AddListener(
        engine::Delegate<bool, std::string>([&](bool v, std::string id) { seen.emplace_back(v, id); }));
    Hold(defuser);
    defuser->EmpBombDefuserStateChanged(true);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{true, "me"}})) << "run here at once";
    EXPECT_EQ(Sent(20), 1);
    RPCEvent wrong;
    wrong.methodName = "DefusingStateChanged";
    // Both arguments have the wrong type: a string where the state is a bool and a number where
    // the id is a string. The listener must not be called a second time.
    wrong.InjectParameter(std::string("yes")).InjectParameter(int32_t(3));
    view->OnRPC(wrong, false);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("Parameters parsed to the rpc DefusingStateChanged aren't valid!"));
}

TEST_F(DefuserTest, PlantAndDefuseRaiseTheEventsAndSendTheBombRequestsUnderTheHolder) {
    int planted = 0, defused = 0;
    defuser->empBombPlantedEvent.AddListener(engine::Delegate<>([&] { ++planted; }));
    defuser->embBombDefusedEvent.AddListener(engine::Delegate<>([&] { ++defused; }));
    defuser->DefuserDeployed();
    defuser->DefusedDefuser();
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(defused, 1);
    EXPECT_EQ(Sent(15), 1) << "DefuserPlanted";
    EXPECT_EQ(Sent(16), 1) << "DefuserDefused";
    // The two counts above make sure that this loop has messages to check.
    for (const auto& got : server->got) {
        if (got.tag == 15 || got.tag == 16) {
            EXPECT_EQ(got.owner, 1) << "addressed with the holder's player hash";
        }
    }
}

// ---------------------------------------------------------------- objective carriers

TEST_F(DefuserTest, TheDropControlFollowsTheObjectiveForTheLocalOperator) {
    // Shows and hides are gathered in separate lists, so the test fixes how many of each the three
    // state changes cause, one show and two hides, but not their order against each other.
    std::vector<std::string> shown, hidden;
    engine::Delegate<std::string> onShow([&](std::string n) { shown.push_back(n); });
    engine::Delegate<std::string> onHide([&](std::string n) { hidden.push_back(n); });
    defuser->enableButtonEvent.AddListener(onShow);
    defuser->hideButtonEvent.AddListener(onHide);
    defuser->OnObjectiveStateChanged(false, true);
    controller->mine = false;
    defuser->OnObjectiveStateChanged(false, true);
    controller->mine = true;
    defuser->OnObjectiveStateChanged(true, false);
    EXPECT_EQ(shown, std::vector<std::string>{"Drop"});
    EXPECT_EQ(hidden, (std::vector<std::string>{"Drop", "Drop"}));
    defuser->Drop();
    EXPECT_TRUE(log.Contains("We dont have own objective utility"));
    defuser->ShowOnBackAttach(true);
    EXPECT_TRUE(log.Contains("First person Objective Utility doesnt handle back attachments!"));
    EXPECT_TRUE(defuser->IsDetached());
    EXPECT_TRUE(defuser->allowPrimary());
}

TEST_F(DefuserTest, AThirdPersonModelSitsOnTheBackWhileTheObjectiveIsCarriedAndInTheHandOtherwise) {
    auto* back = Child("back", {0, 1, -0.2f});
    wc->backAttach = engine::Ref<engine::Transform>(&back->transform());
    auto* tp = engine::GameObject::Create("tp defuser")->AddComponent<quelmark::gadgets::TPEMPBombUtility>();
    tp->playerEntity = entity;
    // Moved off zero first, so that the zero position checked below shows the model was really
    // placed anew on its attachment.
    tp->transform().SetLocalPosition({3, 3, 3});
    tp->OnObjectiveStateChanged(false, true);
    EXPECT_EQ(tp->transform().parent(), &back->transform());
    EXPECT_EQ(tp->transform().localPosition(), (engine::Vector3{}));
    tp->SetHasObjective(true);
    // Hidden from outside while the objective is carried; the model has to bring itself back
    // within one frame.
    tp->gameObject().SetActive(false);
    Frames(1);
    EXPECT_TRUE(tp->gameObject().activeSelf()) << "a carried objective stays shown on the back";
    tp->OnObjectiveStateChanged(true, false);
    EXPECT_EQ(tp->transform().parent(), wc->GetWepAttach(tp));
    // Makes sure that the hand's attachment is not the back itself, or the check before it would
    // pass without any move.
    EXPECT_NE(tp->transform().parent(), &back->transform());
    tp->Drop();
    EXPECT_TRUE(log.Contains("Cant drop a TP objective Utility"));
}

// ---------------------------------------------------------------- grapple

TEST_F(DefuserTest, TheGrappleTiltsDownFromAboveTheMidHeightAndUpFromBelow) {
    struct Case {
        float cameraHeight;
        float goal;
    } cases[] = {{3, -20}, {0.5f, 15}};
    auto* grapple = Item<quelmark::gadgets::GrappleGadget>("grapple");
    grapple->playerEntity = entity;
    grapple->yLerpToLow = 15;
    grapple->yLerpToHigh = 20;
    // Fast enough for the tilt to reach its goal within the first ten frames, where it is read.
    grapple->turnSpeed = 600;
    grapple->gameObject().SetActive(true);
    auto* point = engine::GameObject::Create("grapple point");
    point->transform().SetPosition({0, 1, 2});
    auto* component = point->AddComponent<player::GrappleComponent>();
    auto* bounds = point->AddComponent<engine::BoxCollider>();
    bounds->SetSize({1, 2, 1});
    component->grappleBounds = engine::Ref<engine::BoxCollider>(bounds);
    auto* rig = Child("cameras", {});
    entity->camerasParent = engine::Ref<engine::Transform>(&rig->transform());
    for (const Case& c : cases) {
        rig->transform().SetPosition({0, c.cameraHeight, 0});
        // Both passes share one movement controller, so the tilt goes back to 0 and the second
        // does not start from the first one's -20.
        mc->SetYCachedRotation(0);
        int completed = 0, fires = 0;
        grapple->useCompleted.RemoveAllListeners();
        grapple->useCompleted.AddListener(engine::Delegate<>([&] { ++completed; }));
        grapple->fireUseable.AddListener(engine::Delegate<Useable*>([&](Useable*) { ++fires; }));
        grapple->StartRoutine(grapple->MoveCamera(component));
        // The tilt and the firing are over by now, while the completion is checked only after 65
        // more frames.
        Frames(10);
        EXPECT_FLOAT_EQ(mc->yCachedRotation(), c.goal) << "camera at " << c.cameraHeight;
        EXPECT_EQ(fires, 1);
        Frames(65);
        EXPECT_EQ(completed, 1);
        // The listener holds a reference to this pass's fires, so it is removed before that
        // variable goes, and the next pass counts with its own.
        grapple->fireUseable.RemoveAllListeners();
    }
}

}  // namespace
