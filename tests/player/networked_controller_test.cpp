/*
 * Checks how a networked controllable behaves for its owner, for a watching teammate and for the
 * client that runs a bot, and how it claims, scans and hands over. Make builds a small test
 * controllable on an object with a view and an input component, the test sets its fields, and
 * Spawn then binds an owner and enables the view. From there a test calls the controllable
 * directly, or feeds OnSyncValueChange as if another client had changed a value. Results are read
 * from the controllable's own state and from the requests counted by the test server. In the
 * match, players[0] is the local player "me" and players[1] is "p2".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/services/hit_services.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/rpc.hpp"
#include "player/controller_handler.hpp"
#include "player/networked_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_world.hpp"
#include "support/bot_doubles.hpp"
#include "support/watchable_controller.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

// A networked controllable of the drone kind, and a claimable one of the camera kind.
class TestDroneLike : public NetworkedController<InputControlComponent, OperatorStateData> {
public:
    int spectateInits = 0;
    int spectateDeinits = 0;
    // The co_return makes this a coroutine that ends at once; a plain return without a value would
    // not compile for a Routine.
    engine::Routine OnPlayerSpectateInitialize() override {
        ++spectateInits;
        co_return;
    }
    // Counted so that a test can tell that leaving the watch ran this hook exactly once.
    void OnPlayerSpectateDeInitalize() override { ++spectateDeinits; }
    // The stubs have no streamed state. Reader and writer must stay in step, so both are left
    // empty together.
    void ReadFromStream(MessageReader&) override {}
    void WriteToStream(MessageWriter&) override {}
    const char* typeName() const override { return "TestDroneLike"; }
};

// The claimable kind: whoever uses it is named by the claimedBy value and not by the view's owner,
// so it can be spawned with no owner at all and still have a current player.
class TestCam : public ClaimableNetworkedController<InputControlComponent, OperatorStateData>, public ICamController {
public:
    int spectateDeinits = 0;
    engine::Routine OnPlayerSpectateInitialize() override { co_return; }
    void OnPlayerSpectateDeInitalize() override { ++spectateDeinits; }
    void ReadFromStream(MessageReader&) override {}
    void WriteToStream(MessageWriter&) override {}
    const char* typeName() const override { return "TestCam"; }
};

// Called from the SetUp of each test, but the lambda initialises a function-local static, so the
// registration runs on the first call only and later calls fall through.
void RegisterTestControllables() {
    static const bool once = [] {
        // The reflected type is described first, with ControllerBase as its base, and then wrapped
        // for replication. The shared controller values are registered per concrete class, so a
        // further test controllable needs its own pair of lines here.
        Replicated<TestDroneLike> drone(engine::reflect::Type<TestDroneLike>("TestDroneLike").Base<ControllerBase>());
        RegisterNetworkedControllerValues<TestDroneLike, OperatorStateData>(drone);
        Replicated<TestCam> cam(engine::reflect::Type<TestCam>("TestCam").Base<ControllerBase>());
        RegisterNetworkedControllerValues<TestCam, OperatorStateData>(cam);
        return true;
    }();
    (void)once;
}

class NetworkedControllerTest : public PlayerWorldTest {
protected:
    // The base world is set up first; the types only have to be known before the first Make and
    // Spawn of the test body.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        RegisterTestControllables();
    }
    // A scene object with a view, an input component and the controllable (not spawned yet).
    template <class C, class View = NetworkView>
    C* Make(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<Entity>();
        go->AddComponent<View>();
        auto* input = go->AddComponent<InputControlComponent>();
        // The input starts disabled, so a test that finds it enabled knows that the controllable
        // did it.
        input->SetEnabled(false);
        auto* c = go->AddComponent<C>();
        // The link to the input is made by hand, since nothing else on this bare object would fill
        // the field before the spawn.
        c->input = input;
        return c;
    }
    // Spawns it as the given player's (none: a server object).
    template <class C>
    void Spawn(C* c, const MatchPlayerPtr& owner) {
        // Looking up the base type NetworkView also finds an AINetworkView. The word "template" is
        // required because the type of c depends on the template parameter.
        auto* view = c->template GetComponent<NetworkView>();
        // Owner, a fresh id and an empty table of spawn data go in before EnableView, which is the
        // moment the controllable reacts to. Fields that matter at the spawn, such as
        // componentsToChange or forceSwitchControllerOnStart, must therefore be set before Spawn
        // is called.
        view->SetPlayerValues(owner, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        view->EnableView();
    }
    // A running total and not the count of the last step. Where earlier steps may already have
    // sent something, the tests keep the value from before and compare with it plus the expected
    // number.
    int Sent(RQ tag) const { return server->Count(tag); }
    // Virtual time in steps of 1/60 s: 1.5 s is 90 frames. Rounding instead of truncating keeps
    // the last frame when the product lands just under a whole number.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60)), 1.0 / 60.0); }
};

TEST_F(NetworkedControllerTest, SpectatePlayerCountsWatchersWithinTheMatchsPlayers) {
    auto* c = Make<TestDroneLike>("drone");
    Spawn(c, match->players[1]);
    struct Step {
        bool spectate;
        const char* id;
        std::vector<std::string> after;
        int errors;
    };
    // The rows run in order on one controllable, so each starts from the list the row before it
    // left. The third row is refused because two entries are already listed, while the same call
    // in the last row succeeds because removals have brought the list down to one. Moving a row
    // changes what the later ones must expect.
    const std::vector<Step> steps{
        {true, "p2", {"p2"}, 0},
        {true, "p2", {"p2", "p2"}, 0},        // a repeated id is appended again
        {true, "me", {"p2", "p2"}, 1},        // no more entries than the match has players
        {false, "p2", {"p2"}, 0},             // one occurrence removed
        {false, "nobody", {"p2"}, 1},         // no player of the match
        {true, "stranger", {"p2"}, 1},
        {false, "me", {"p2"}, 0},             // not listed: nothing
        {true, "me", {"p2", "me"}, 0},
    };
    for (const Step& s : steps) {
        // Cleared for each row, so the error count belongs to this one call.
        log.Clear();
        c->SpectatePlayer(s.spectate, s.id);
        EXPECT_EQ(c->playersSpectating, s.after) << s.spectate << " " << s.id;
        EXPECT_EQ(log.Count(engine::LogType::Error), s.errors) << s.spectate << " " << s.id;
    }
    // Holds because the last row leaves "p2" and "me" in the list.
    EXPECT_TRUE(c->isForeignPlayerSpectating());
}

TEST_F(NetworkedControllerTest, EnteringATeammatesControllableWatchesItAndTellsItsOwner) {
    auto* c = Make<TestDroneLike>("teammate drone");
    auto* part = engine::GameObject::Create("part")->AddComponent<engine::BoxCollider>();
    // Listed before the spawn, because it is the spawn for another client that switches the listed
    // parts off.
    c->componentsToChange.emplace_back(part);
    int unselected = 0;
    c->controllerUnselected.AddListener([&] { ++unselected; });
    Spawn(c, match->players[1]);
    EXPECT_FALSE(part->enabled()) << "spawned for another client: its parts start off";
    // The spawn itself raises the event once. That is why the count after the watch ends is 2 and
    // not 1.
    EXPECT_EQ(unselected, 1);
    EXPECT_FALSE(c->isMine());

    const int rpcs = Sent(RQ::RPC);
    // The same call that claims a free camera only starts a watch here, since the drone belongs to
    // p2. The owner learns of it by one remote call, and no synchronised value is sent.
    c->PreClaim();
    EXPECT_TRUE(c->spectatingObject());
    EXPECT_TRUE(c->input->enabled());
    EXPECT_EQ(Sent(RQ::RPC), rpcs + 1) << "SpectatePlayer(true, me) to the owner";
    EXPECT_EQ(Sent(RQ::SendSnycValue), 0) << "a watcher changes nothing of the controllable";

    c->PreUnclaim();
    EXPECT_FALSE(c->spectatingObject());
    EXPECT_FALSE(c->input->enabled());
    EXPECT_EQ(Sent(RQ::RPC), rpcs + 2) << "SpectatePlayer(false, me)";
    EXPECT_EQ(c->spectateDeinits, 1);
    EXPECT_EQ(unselected, 2);
    // The listener writes to a local of this test, while the controllable lives on until the
    // fixture is torn down. Left in place, a later unselect would write to a variable that is
    // gone.
    c->controllerUnselected.RemoveAllListeners();
}

TEST_F(NetworkedControllerTest, AMaintainedBotsAgentAndTreeFollowItsUse) {
    auto* c = Make<TestDroneLike, AINetworkView>("bot operator");
    auto* agent = c->gameObject().AddComponent<engine::NavMeshAgent>();
    auto* tree = c->gameObject().AddComponent<testing_support::RecordingTree>();
    // Both start disabled, so finding them enabled after the spawn shows that the controllable
    // switched them on.
    agent->SetEnabled(false);
    tree->SetEnabled(false);
    Frames(1);  // the first frame finds the agent and the tree
    // The cast is valid because Make was asked for an AINetworkView, the only view on this object.
    auto* view = static_cast<AINetworkView*>(c->GetComponent<NetworkView>());
    auto data = std::make_shared<NetworkHashtable>();
    // The bot belongs to p2, but the spawn data names "me" as the client that currently runs it.
    // The entry has to be in the table before EnableView, which is why this test does not use
    // Spawn with its empty table.
    data->Add("currentOwner", std::string("me"));
    view->SetPlayerValues(match->players[1], Guid::NewGuid(), data, nullptr);
    view->EnableView();
    ASSERT_TRUE(view->isLocalClientMaintaining());
    EXPECT_TRUE(c->isCurrentlyUsed()) << "put in use at its spawn on the client that runs it";
    EXPECT_EQ(Sent(RQ::SendSnycValue), 1) << "synchronised";
    EXPECT_TRUE(agent->enabled());
    EXPECT_TRUE(tree->enabled());

    c->SetCurrentlyActive(false);
    EXPECT_FALSE(c->isCurrentlyUsed());
    EXPECT_FALSE(agent->enabled());
    EXPECT_FALSE(tree->enabled());
    c->SetCurrentlyActive(true);
    EXPECT_TRUE(agent->enabled());
    EXPECT_TRUE(tree->enabled());

    // While the local player watches the bot, its agent and tree are left alone.
    c->isSpectatingThisObject = true;
    // The same call switched both off a few lines earlier. The spectating flag is the only
    // difference, so their staying on is due to it.
    c->SetCurrentlyActive(false);
    EXPECT_TRUE(agent->enabled());
    EXPECT_TRUE(tree->enabled());
}

TEST_F(NetworkedControllerTest, ScanReportsOneIdPerObjectInSightAroundTheAimedPoint) {
    constexpr int kTargets = 8;
    auto box = [](const std::string& name, engine::Vector3 at, int layer, engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        if (parent) go->transform().SetParent(parent, false);
        // Set after the parent, so that "at" is the place in the world for a child as well: the
        // child collider ends up 0.6 beside its parent's box and overlaps no other target.
        go->transform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        return go;
    };
    // A target box with a view that carries an id. The view is not enabled, since the scan only
    // needs the id.
    auto viewed = [&](const std::string& name, engine::Vector3 at) {
        engine::GameObject* go = box(name, at, kTargets);
        auto* v = go->AddComponent<NetworkView>();
        v->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        return v;
    };
    box("wall", {0, 0, 10}, 0)->GetComponent<engine::BoxCollider>()->SetSize({20, 20, 0.5f});
    NetworkView* twoColliders = viewed("two colliders", {0, 0, 8});
    box("child collider", {0.6f, 0, 8}, kTargets, &twoColliders->transform());
    // Its own box is 30 units up, far from the aimed point, so its id can reach the result only
    // through the body part's NetworkedCollider.
    NetworkView* byCollider = viewed("networked collider owner", {0, 30, 0});
    engine::GameObject* part = box("body part", {-1, 0, 8}, kTargets);
    part->AddComponent<NetworkedCollider>()->associatedNetworkView = byCollider;
    box("no view", {1, 1, 8}, kTargets);
    NetworkView* hidden = viewed("hidden", {2.5f, 0, 8});
    // Halfway along the line from the scan's origin to the hidden target: half of (2.5, 0, 8) is
    // (1.25, 0, 4). It sits on layer 0, which is in the blocker mask, and so cuts the sight to
    // that target alone.
    box("cover", {1.25f, 0, 4}, 0);
    Frames(1);

    auto* c = Make<TestDroneLike>("drone");
    // Masks hold one bit per layer: 1 << 8 selects the targets, 1 << 0 the wall and the cover. A
    // box on another layer would be neither found nor block.
    c->scanLayerMask = 1u << kTargets;
    c->blockerMask = 1u << 0;
    // Called directly with origin and direction, without the key, the timer or a camera. Five
    // target boxes are near the aimed point but just two ids come back: two boxes share one view,
    // one has no view and one is covered.
    const std::vector<Guid> ids = c->CollectScan({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), twoColliders->objectID), 1) << "found through two colliders, listed once";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), byCollider->objectID), 1) << "the networked collider's view";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), hidden->objectID), 0) << "out of sight";
    // Nothing was placed at a negative z, so the ray the other way meets no box.
    EXPECT_TRUE(c->CollectScan({0, 0, 0}, {0, 0, -1}).empty()) << "an aim ray that hits nothing finds nothing";
}

TEST_F(NetworkedControllerTest, TheScanKeyReportsAfterTheTimerOnlyWhileInUseByTheLocalPlayer) {
    auto* wall = engine::GameObject::Create("wall");
    wall->transform().SetPosition({0, 0, 5});
    wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.5f});
    auto* target = engine::GameObject::Create("target");
    target->SetLayer(8);
    target->transform().SetPosition({0, 0, 4});
    target->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    target->AddComponent<NetworkView>()->SetPlayerValues(match->players[1], Guid::NewGuid(),
                                                         std::make_shared<NetworkHashtable>(), nullptr);
    auto* c = Make<TestDroneLike>("drone");
    // Set before the spawn, because the first part of the test needs a drone that is owned but not
    // yet in use.
    c->forceSwitchControllerOnStart = false;
    c->scanLayerMask = 1u << 8;
    c->blockerMask = 1u << 0;
    // The camera is on the drone's own unrotated object at the origin, so the target at z 4 and
    // the wall at z 5 lie straight ahead.
    c->scanCamera = c->gameObject().AddComponent<engine::Camera>();
    Spawn(c, match->players[0]);
    Frames(1);

    // Ownership alone is not enough: the wait is longer than the 2 s timer, so a scan that had
    // started would have been reported by now.
    c->ScanArea();
    Seconds(2.5);
    EXPECT_EQ(Sent(RQ::DetectedObjects), 0) << "not in use: no scan";
    c->SetCurrentlyActive(true);
    ASSERT_TRUE(c->isCurrentlyUsedAndMine());
    c->ScanArea();
    Seconds(1.5);
    EXPECT_EQ(Sent(RQ::DetectedObjects), 0) << "the scan waits its timer";
    c->ScanArea();  // a second press restarts it
    Seconds(1.5);
    EXPECT_EQ(Sent(RQ::DetectedObjects), 0);
    // Now 3.6 s after the first press and 2.1 s after the second, just past the 2 s timer. At the
    // check before, 3 s had passed since the first press, so a press that failed to restart the
    // timer would have shown up there.
    Seconds(0.6);
    EXPECT_EQ(Sent(RQ::DetectedObjects), 1);
    ASSERT_TRUE(TimedActionHandler::instance());
    // back() is the latest timer started. Its name and length tie the progress bar to the scan.
    EXPECT_EQ(TimedActionHandler::instance()->starts().back().name, "CircleProgressBar");
    EXPECT_EQ(TimedActionHandler::instance()->starts().back().duration, 2.0f);
    c->ScanArea();
    c->ScanAreaCanceled();
    // Waits past the full 2 s, so an uncancelled timer would have raised the count to 2.
    Seconds(2.5);
    EXPECT_EQ(Sent(RQ::DetectedObjects), 1) << "a cancelled scan sends nothing";
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning("CircleProgressBar"));
}

TEST_F(NetworkedControllerTest, ACameraIsClaimedWatchedAndTakenOverWhenItsClaimerLetsGo) {
    auto* cam = Make<TestCam>("camera");
    // No owner: a server object that is free until somebody claims it.
    Spawn(cam, nullptr);
    EXPECT_FALSE(cam->isCurrentlyUsed());
    NetworkView* view = cam->GetComponent<NetworkView>();

    // Claim: the local player takes the free camera and streams it.
    cam->PreClaim();
    EXPECT_EQ(cam->claimedBy, "me");
    EXPECT_TRUE(cam->isMine());
    EXPECT_TRUE(cam->isClaimedAndCurrentlyUsed());
    EXPECT_TRUE(view->streaming());
    EXPECT_FALSE(cam->spectatingObject());
    cam->PreUnclaim();
    EXPECT_EQ(cam->claimedBy, "");
    EXPECT_FALSE(view->streaming());
    EXPECT_FALSE(cam->isCurrentlyUsed());

    // Watch: another player holds it.
    view->OnSyncValueChange("claimedBy", std::any(std::string("p2")));
    EXPECT_EQ(cam->claimedBy, "p2");
    // Taken after the claim and release above, so whatever those sent is not counted against the
    // watcher.
    const int sent = Sent(RQ::SendSnycValue);
    cam->PreClaim();
    EXPECT_TRUE(cam->spectatingObject());
    EXPECT_EQ(cam->claimedBy, "p2");
    EXPECT_EQ(Sent(RQ::SendSnycValue), sent) << "a watcher does not claim";
    std::shared_ptr<MatchPlayer> claimer;
    // The camera has no owner, so the player must come from claimedBy: the id "p2" leads to
    // players[1].
    ASSERT_TRUE(cam->TryGetCurrentPlayer(claimer));
    EXPECT_EQ(claimer, match->players[1]);

    // Take-over: the claimer lets go while a living teammate looks through it.
    view->OnSyncValueChange("claimedBy", std::any(std::string()));
    EXPECT_FALSE(cam->spectatingObject());
    EXPECT_EQ(cam->claimedBy, "");
}

TEST_F(NetworkedControllerTest, ASpectatorWatchingACameraFollowsItsClaimerWhenHeLetsGo) {
    player::ControllerHandler::instance();  // the registry runs the hand-over
    auto* cam = Make<TestCam>("camera");
    Spawn(cam, nullptr);
    // The only difference from the claim of a free camera in the test above. It must be set before
    // PreClaim, which decides there between claiming and watching.
    match->players[0]->spectating = true;
    NetworkView* view = cam->GetComponent<NetworkView>();
    cam->PreClaim();
    EXPECT_TRUE(cam->spectatingObject()) << "a spectator may not take a free camera that forbids it: he watches";
    EXPECT_EQ(cam->claimedBy, "");
    view->OnSyncValueChange("claimedBy", std::any(std::string("p2")));
    // An empty id means that the claimer has let go. It is the change from "p2" to empty that
    // starts the hand-over, so the claim has to arrive first.
    view->OnSyncValueChange("claimedBy", std::any(std::string()));
    EXPECT_TRUE(player::ControllerHandler::instance()->swapControllerInSpectatingRoutine.running());
    EXPECT_TRUE(cam->spectatingObject()) << "the spectator keeps watching until the hand-over";
    // The claimer takes up its operator: the spectator is handed over to it.
    auto* next = quelmark::testing::AttachWatchable(*match->players[1], "p2 operator");
    runtime().RunUntil([&] { return player::ControllerHandler::currentController() == next; }, 60);
    // The wait asserts nothing by itself, so the outcome is checked once more.
    EXPECT_EQ(player::ControllerHandler::currentController(), static_cast<IController*>(next));
}

TEST_F(NetworkedControllerTest, SpectatingATeammateTellsItsOwnerOnTheSwitchAndOnTheToggleBack) {
    auto* registry = player::ControllerHandler::instance();
    const MatchPlayerPtr me = match->players[0];
    const MatchPlayerPtr mate = match->players[1];
    // Both on one side, which makes p2 a teammate whom the local player may watch.
    me->side = PlayerSide::Attacker;
    mate->side = PlayerSide::Attacker;
    auto* mine = Make<TestDroneLike>("my drone");
    Spawn(mine, me);
    auto* theirs = Make<TestDroneLike>("teammate drone");
    Spawn(theirs, mate);
    // p2's drone has to count as in use on this client too, and that arrives as a synchronised
    // value.
    theirs->GetComponent<NetworkView>()->OnSyncValueChange("isCurrentlyUsed", std::any(true));
    // Each player's objects list its controllable, as its spawn record does.
    for (auto [c, owner] : {std::pair{mine, me}, std::pair{theirs, mate}}) {
        auto record = std::make_shared<NetworkedObject>();
        record->SetAssociatedView(c->template GetComponent<NetworkView>());
        owner->attachedObjects.push_back(record);
    }
    // The last "SpectatePlayer" call sent, as (spectate, player id).
    auto lastSpectate = [&]() -> std::pair<bool, std::string> {
        // Searched from the newest message back, so the first match is the last call sent. Other
        // requests and other remote calls in between are skipped.
        for (auto it = server->got.rbegin(); it != server->got.rend(); ++it) {
            if (it->tag != static_cast<uint16_t>(RQ::RPC)) continue;
            // The pointer form of any_cast gives null on another type instead of throwing, so a
            // message with different content is passed over.
            const auto* record = std::any_cast<RecordPtr>(&it->data);
            auto call = record ? std::dynamic_pointer_cast<RPCEvent>(*record) : nullptr;
            // The size is checked before the two values are read by index.
            if (!call || call->methodName != "SpectatePlayer" || call->itemValues.size() != 2) continue;
            const bool* spectate = std::any_cast<bool>(&call->itemValues[0]->Value);
            const std::string* id = std::any_cast<std::string>(&call->itemValues[1]->Value);
            if (spectate && id) return {*spectate, *id};
        }
        // "none" is no player's id, so finding no call cannot be mistaken for the (false, "me")
        // expected at the end.
        return {false, "none"};
    };

    MatchPlayerPtr watched;
    ASSERT_TRUE(player::ControllerHandler::TrySpectating(&watched));
    EXPECT_EQ(watched, mate);
    runtime().RunUntil([&] { return player::ControllerHandler::currentController() == theirs; }, 60);
    ASSERT_EQ(player::ControllerHandler::currentController(), static_cast<IController*>(theirs));
    EXPECT_TRUE(theirs->spectatingObject());
    EXPECT_EQ(lastSpectate(), std::make_pair(true, std::string("me")));

    // The switch to the teammate leaves the registry in a cooldown; the button is pressed only
    // once that is over.
    runtime().RunUntil([&] { return !registry->isInCooldown; }, 120);
    // Press and release together make one toggle, which leads back to the player's own drone and
    // sends the owner the closing call.
    registry->toggleSpectateButton->SetPressed(true);
    registry->toggleSpectateButton->SetPressed(false);
    runtime().RunUntil([&] { return player::ControllerHandler::currentController() == mine; }, 60);
    EXPECT_EQ(player::ControllerHandler::currentController(), static_cast<IController*>(mine));
    EXPECT_FALSE(me->spectating);
    EXPECT_FALSE(theirs->spectatingObject());
    EXPECT_EQ(lastSpectate(), std::make_pair(false, std::string("me")));
}

}  // namespace
