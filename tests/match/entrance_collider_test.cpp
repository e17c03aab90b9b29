/*
 * Checks how an entrance opens and closes with the match phases, and how it tells the server that
 * a defender's operator has gone out or come in. Phase events are invoked by hand, and most exits
 * are passed straight to OnTriggerExit after the operator is placed on one side; the last test
 * lets physics raise the exit. Results come from two places: the status updates the server
 * received and the values delivered by a global event. Who is outside is static state kept per
 * player hash and shared by all doors, so it is cleared around each test.
 */
#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "match/entrance_collider.hpp"
#include "match/match_types.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class EntranceColliderTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        // The states are static and outlive a test's world; a player left outside by an earlier
        // test would make the first exit here look like a repeat.
        EntranceCollider::ClearOutsideStates();
        match->players.push_back(bot);
        PlayerCollidedWithEntrance::AddGlobalListener(
            engine::Delegate<bool>::Bind<&EntranceColliderTest::Collided>(this));
    }
    void TearDown() override {
        // A delegate built from the same method and object identifies the listener to remove. Left
        // in the global event, it would call into a fixture that no longer exists.
        PlayerCollidedWithEntrance::RemoveGlobalListener(
            engine::Delegate<bool>::Bind<&EntranceColliderTest::Collided>(this));
        EntranceCollider::ClearOutsideStates();
        WorldTest::TearDown();
    }
    void Collided(bool outside) { raised.push_back(outside); }

    // A door at the origin, 2 m deep along z (inside on +z), with a renderer and an obstacle.
    EntranceCollider* Door() {
        auto* go = engine::GameObject::Create("door");
        // Kept inactive while it is put together, so the entrance applies its starting phase with
        // the flag and the obstacle already set.
        go->SetActive(false);
        auto* box = go->AddComponent<engine::BoxCollider>();
        // The faces stand at z = -1 and z = 1, so exits at -1.5 and 1.5 are clear of the box on
        // the outer and inner side.
        box->SetSize({2, 2, 2});
        go->AddComponent<engine::MeshRenderer>();
        auto* obstacle = go->AddComponent<engine::NavMeshObstacle>();
        auto* door = go->AddComponent<EntranceCollider>();
        door->changeInPhases = true;
        door->navMeshObstacle = engine::Ref<engine::NavMeshObstacle>(obstacle);
        go->SetActive(true);
        return door;
    }
    // An operator's collider whose view belongs to the player (or is a bot this client runs).
    template <class View = NetworkView>
    engine::Collider* Operator(const MatchPlayerPtr& player, const std::string& owner) {
        // The view sits on the parent and the collider on a child, so the entrance has to look up
        // the hierarchy to learn whose collider left.
        auto* go = engine::GameObject::Create("operator");
        View* view = go->AddComponent<View>();
        view->playerID = owner;
        view->playerIDHash = player->playerIDHash;
        view->_currentPlayerCached = player;
        auto* body = engine::GameObject::Create("body");
        body->transform().SetParent(&go->transform(), false);
        return body->AddComponent<engine::SphereCollider>();
    }
    void Leave(EntranceCollider* door, engine::Collider* who, float z) {
        // Moves the parent, which carries the child collider along, so the collider must have one.
        // The exit is then reported directly and works even while the door is solid.
        who->transform().parent()->SetPosition({0, 0, z});
        door->OnTriggerExit(who);
    }
    int Sent() const { return server->Count(GameServerClientRequestTags::DefenderMapStatusUpdate); }
    std::vector<bool> SentFlags() const {
        std::vector<bool> flags;
        for (const auto& g : server->got)
            if (g.tag == uint16_t(GameServerClientRequestTags::DefenderMapStatusUpdate)) {
                // True means outside. An update whose payload is not a NetworkedValue still adds a
                // false, which keeps the list as long as the number of updates.
                bool flag = false;
                if (auto* r = std::any_cast<RecordPtr>(&g.data))
                    if (auto v = std::dynamic_pointer_cast<NetworkedValue>(*r)) v->TryGetValue(flag);
                flags.push_back(flag);
            }
        return flags;
    }

    MatchPlayerPtr me() { return match->players[0]; }
    // Built with the fixture, before SetUp runs; its hash 7 keeps it apart from the human, whose
    // hash is 1.
    MatchPlayerPtr bot = Player("bot-1", 7);
    std::vector<bool> raised;
};

}  // namespace

TEST_F(EntranceColliderTest, PreparationWallsOffDefendersOnlyAndTheGamePhaseOpensIt) {
    // Side and phase are set before the door is made, because the entrance takes its starting
    // state from them at creation.
    me()->side = PlayerSide::Defender;
    match->matchState = MatchState::PreparationPhase;
    EntranceCollider* door = Door();
    EXPECT_FALSE(door->boxCollider()->isTrigger());
    EXPECT_TRUE(door->meshRenderer()->enabled());
    EXPECT_TRUE(door->navMeshObstacle->enabled());

    // matchState still says preparation, so it is the event itself that opens the door.
    GamePhaseStarted().Invoke(NetworkHashtable{});
    EXPECT_TRUE(door->boxCollider()->isTrigger());
    EXPECT_FALSE(door->meshRenderer()->enabled());
    EXPECT_FALSE(door->navMeshObstacle->enabled());

    // The same door now meets an attacker. It was made for a defender, so it stays open only if
    // the side is read when the event arrives.
    me()->side = PlayerSide::Attacker;
    PreparationPhaseStarted().Invoke(NetworkHashtable{});
    EXPECT_TRUE(door->boxCollider()->isTrigger());
    EXPECT_FALSE(door->meshRenderer()->enabled());
}

TEST_F(EntranceColliderTest, AnEntranceMadeInTheGamePhaseStartsOpenForDefenders) {
    me()->side = PlayerSide::Defender;
    match->matchState = MatchState::GamePhase;
    // No phase event is raised here; the open state comes from matchState alone.
    EntranceCollider* door = Door();
    EXPECT_TRUE(door->boxCollider()->isTrigger());
    EXPECT_FALSE(door->meshRenderer()->enabled());
    EXPECT_FALSE(door->navMeshObstacle->enabled());
}

TEST_F(EntranceColliderTest, WithoutPhaseChangesTheEntranceIsLeftAlone) {
    me()->side = PlayerSide::Defender;
    match->matchState = MatchState::PreparationPhase;
    // Made inactive so that the flag is off before the creation-time phase hook runs.
    auto* go = engine::GameObject::Create("door");
    go->SetActive(false);
    auto* box = go->AddComponent<engine::BoxCollider>();
    // Open as authored: the preparation hook would close it for a defender.
    box->SetIsTrigger(true);
    // World components follow the phases unless told not to.
    go->AddComponent<EntranceCollider>()->changeInPhases = false;
    go->SetActive(true);
    EXPECT_TRUE(box->isTrigger()) << "left open at creation";
    // Closed by hand: the game-phase hook would open it.
    box->SetIsTrigger(false);
    GamePhaseStarted().Invoke(NetworkHashtable{});
    EXPECT_FALSE(box->isTrigger()) << "left closed in the game phase";
}

TEST_F(EntranceColliderTest, GoingOutTwiceSendsOneMessageAndComingBackInAnother) {
    me()->side = PlayerSide::Defender;
    EntranceCollider* door = Door();
    engine::Collider* op = Operator(me(), "me");
    // The first exit changes the player's state to outside and sends true; the second finds the
    // state unchanged and sends nothing.
    Leave(door, op, -1.5f);  // out
    Leave(door, op, -1.5f);  // out again: nothing
    EXPECT_EQ(SentFlags(), (std::vector<bool>{true}));
    EXPECT_EQ(raised, (std::vector<bool>{true}));
    EXPECT_TRUE(EntranceCollider::isOutside());
    Leave(door, op, 0.0f);  // exactly between the faces: nothing
    Leave(door, op, 1.5f);  // in
    // The lists are compared after all three exits, which together may add a single false.
    Leave(door, op, 1.5f);
    EXPECT_EQ(SentFlags(), (std::vector<bool>{true, false}));
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_EQ(server->got.back().owner, 1);  // the player's hash
}

TEST_F(EntranceColliderTest, AttackersRemotePlayersAndOtherObjectsSendNothing) {
    me()->side = PlayerSide::Attacker;
    // A defender on purpose, so that the exit of this player's operator is turned away for its
    // owner and not for its side.
    match->players[1]->side = PlayerSide::Defender;
    EntranceCollider* door = Door();
    Leave(door, Operator(me(), "me"), -1.5f);                  // an attacker
    Leave(door, Operator(match->players[1], "p2"), -1.5f);     // someone else's operator
    engine::Collider* drone = Operator(me(), "me");
    GetNetworkView(&drone->transform().parent()->gameObject())->objectType = StreamObjectType::Drone;
    Leave(door, drone, -1.5f);
    // Has neither a view nor a parent, so it is placed directly instead of through the helper that
    // moves the parent.
    auto* bare = engine::GameObject::Create("crate")->AddComponent<engine::SphereCollider>();
    bare->transform().SetPosition({0, 0, -1.5f});
    door->OnTriggerExit(bare);
    EXPECT_EQ(Sent(), 0);
    EXPECT_TRUE(raised.empty());
}

TEST_F(EntranceColliderTest, ABotAndTheHumanKeepSeparateStates) {
    me()->side = PlayerSide::Defender;
    bot->side = PlayerSide::Defender;
    EntranceCollider* door = Door();
    EntranceCollider* window = Door();
    engine::Collider* human = Operator(me(), "me");
    engine::Collider* botOp = Operator<AINetworkView>(bot, bot->playerID);
    // The view's playerID is the bot's own, so currentOwner is what ties the bot to this client.
    static_cast<AINetworkView*>(GetNetworkView(&botOp->transform().parent()->gameObject()))->currentOwner = "me";

    Leave(door, botOp, -1.5f);      // the bot goes out
    Leave(window, human, -1.5f);    // the human too, through another entrance
    // The bot went out through the door, yet the window treats it as outside too: the state
    // belongs to the player and not to the entrance. Three exits therefore give two messages.
    Leave(window, botOp, -1.5f);    // the bot again: already out
    // Stops the test on a wrong count, because the next lines index the received messages.
    ASSERT_EQ(Sent(), 2);
    EXPECT_EQ(server->got[0].owner, 7);
    EXPECT_EQ(server->got[1].owner, 1);
    EXPECT_TRUE(EntranceCollider::IsOutside(7));
    EXPECT_TRUE(EntranceCollider::IsOutside(1));

    // A bot this client does not run is someone else's business.
    static_cast<AINetworkView*>(GetNetworkView(&botOp->transform().parent()->gameObject()))->currentOwner = "p2";
    // Coming in would change the state of hash 7 and send a third message if this client still ran
    // the bot.
    Leave(door, botOp, 1.5f);
    EXPECT_EQ(Sent(), 2);
}

TEST_F(EntranceColliderTest, ARoundEndCountsEveryoneInsideAgain) {
    me()->side = PlayerSide::Defender;
    // The door is made solid by preparation, which lets the test see that the round end leaves the
    // box alone while it turns off the renderer and the obstacle.
    match->matchState = MatchState::PreparationPhase;
    EntranceCollider* door = Door();
    engine::Collider* op = Operator(me(), "me");
    Leave(door, op, -1.5f);
    RoundEndedPhase().Invoke(NetworkHashtable{});
    EXPECT_FALSE(EntranceCollider::isOutside());
    EXPECT_FALSE(door->meshRenderer()->enabled());
    EXPECT_FALSE(door->navMeshObstacle->enabled());
    EXPECT_FALSE(door->boxCollider()->isTrigger());  // the box is left as it was
    // Without the reset this would be a repeated exit and send nothing; the second true shows the
    // player was counted inside again.
    Leave(door, op, -1.5f);
    EXPECT_EQ(SentFlags(), (std::vector<bool>{true, true}));
}

TEST_F(EntranceColliderTest, ThePhysicsTriggerReportsTheOperatorLeaving) {
    me()->side = PlayerSide::Defender;
    // The game phase makes the box a trigger, so the operator can overlap it and leave.
    match->matchState = MatchState::GamePhase;
    EntranceCollider* door = Door();
    auto* go = engine::GameObject::Create("operator");
    auto* view = go->AddComponent<NetworkView>();
    view->playerID = "me";
    view->playerIDHash = 1;
    view->_currentPlayerCached = me();
    go->AddComponent<engine::SphereCollider>();
    go->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    // Starts between the faces, and the frames that follow let physics record the overlap; without
    // one there would be no exit to report.
    go->transform().SetPosition({0, 0, 0.5f});
    Frames(2, 0.02);
    // Jumps well past the outer face at z = -1, so the overlap ends and the exit is judged as
    // going out.
    go->transform().SetPosition({0, 0, -4});
    Frames(2, 0.02);
    EXPECT_TRUE(door->boxCollider()->isTrigger());
    EXPECT_EQ(SentFlags(), (std::vector<bool>{true}));
}
