/*
 * Exercises the free functions that act on a match player: score and property messages, player and
 * master client queries, and searches for controllers and views. The fixture records what the
 * client receives in `sent`, and Controlled() builds a registered view with a stub controller on
 * it. Two lists matter throughout: a player's own attachedObjects and the list of all registered
 * views. Several searches try the first and fall back to the second, so each test chooses which of
 * them an object goes into.
 */
#include <gtest/gtest.h>

#include "match/match_player_ops.hpp"
#include "net/support/replication_world.hpp"
#include "support/controller_stubs.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

// A networked controller on a view's object.
class TestController : public engine::Component, public quelmark::testing::StubNetworkedController {
public:
    bool used = true;
    MatchPlayerPtr current;
    int deactivations = 0;
    bool isCurrentlyUsed() const override { return used; }
    bool spectatingObject() const override { return false; }
    engine::Transform* transformRef() const override { return &transform(); }
    engine::Routine Deselect(bool) override { return {}; }
    // Writes `player` in both cases, so a controller without a player hands back null together
    // with false.
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const override {
        player = current;
        return current != nullptr;
    }
    void SetCurrentlyActive(bool active) override {
        // The comma makes both effects depend on the condition. Activating changes nothing here:
        // once deactivated, `used` stays false until a test sets it.
        if (!active) ++deactivations, used = false;
    }
    NetworkView* view() const override { return GetComponent<NetworkView>(); }
};

class Marker : public engine::Component {};

class MatchPlayerOps : public replication_world::WorldTest {
protected:
    struct Sent {
        uint16_t tag;
        std::any data;
    };
    void SetUp() override {
        WorldTest::SetUp();
        // Messages handled by the client end up here in order of arrival, with the payload still
        // type-erased. Tests therefore have to name its exact stored type in any_cast.
        client->AddMessageReceived([this](IUnityClient&, OfflineMessageReceivedEventsArgs& a) {
            sent.push_back({a.Tag, a.data});
        });
    }
    // A registered view of `owner` with a controller, attached to `holder` when given.
    template <class View = NetworkView>
    TestController* Controlled(const std::string& name, const MatchPlayerPtr& owner, MatchPlayer* holder) {
        // The view type decides whether this counts as a bot: AINetworkView does, the default does
        // not. Both ids are set before the view is registered, since lookups go by them. With a
        // null `holder` the object is in the list of all views only, which is how the tests force
        // the wider search.
        View* view = MakeObject<View>(name);
        view->playerID = owner->playerID;
        view->objectID = Guid::NewGuid();
        auto* c = view->gameObject().template AddComponent<TestController>();
        c->current = owner;
        net->PutInNetworkedList(view);
        if (holder) {
            auto record = std::make_shared<NetworkedObject>();
            record->SetAssociatedView(view);
            holder->attachedObjects.push_back(record);
        }
        return c;
    }
    std::vector<Sent> sent;
};

}  // namespace

TEST_F(MatchPlayerOps, IntelFeedSignsOnlyNonNegativeScoresAndSkipsBots) {
    MatchPlayer human("acc-1", "Ana", false);
    AddIntel(human, client, "Intel secured", -5);
    EXPECT_EQ(human.intelScore(), -5);
    AddIntel(human, client, "Intel secured", 10);
    EXPECT_EQ(human.intelScore(), 5);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].tag, uint16_t(GameServerResponseTags::ShowScoreFeed));
    EXPECT_EQ(std::any_cast<std::string>(sent[0].data), "Intel secured_|_-5");
    // The feed carries the change and not the total: this reads +10 although the player's score is
    // then -5 + 10 = 5. A negative number brings its own sign, so only zero and above get a plus.
    EXPECT_EQ(std::any_cast<std::string>(sent[1].data), "Intel secured_|_+10");
    EXPECT_EQ(IntelFeedText("x", 0), "x_|_+0");

    MatchPlayerPtr bot = MatchPlayer::CreateBot();
    AddIntel(*bot, client, "Intel secured", 10);
    // A bot's score still rises; only the message is left out, so the count of sent messages stays
    // at 2.
    EXPECT_EQ(bot->intelScore(), 10);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(MatchPlayerOps, CustomPropertiesTravelAsThePlayersOwnTable) {
    MatchPlayerPtr me = match->players[0];
    me->SetScore(3);
    SynchronizeCustomProperties(*me, *client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tag, uint16_t(GameServerResponseTags::PlayerCustomPropertiesChanged));
    auto record = std::dynamic_pointer_cast<UpdateCustomProperties>(std::any_cast<RecordPtr>(sent[0].data));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->playerID, "me");
    EXPECT_EQ(record->customProperties, me->customProperties);
    // The client's handling took the same table over: still the one object.
    EXPECT_EQ(me->customProperties, record->customProperties);
}

TEST_F(MatchPlayerOps, PlayersAndTheMasterClientOfTheCurrentMatch) {
    EXPECT_EQ(GetPlayer("p2"), match->players[1]);
    EXPECT_EQ(GetPlayer("nobody"), nullptr);
    match->UpdateMasterClient("p2");
    EXPECT_TRUE(IsMasterClient(*match->players[1]));
    EXPECT_FALSE(IsMasterClient(*match->players[0]));
    // p2 was master client just before, so the false below comes from there being no current
    // match. The fixture's `match` still holds the players used in the checks.
    net->SetCurrentMatch(nullptr);
    EXPECT_EQ(GetPlayer("p2"), nullptr);
    EXPECT_FALSE(IsMasterClient(*match->players[1]));
}

TEST_F(MatchPlayerOps, OnlyOneBotControllerStaysInUse) {
    MatchPlayerPtr me = match->players[0];
    TestController* own = Controlled("Own", me, me.get());
    TestController* botA = Controlled<AINetworkView>("BotA", me, me.get());
    TestController* botB = Controlled<AINetworkView>("BotB", me, me.get());
    // The controller passed in is the one spared; the player's other bot controllers are switched
    // off, and a controller on an ordinary view keeps its state.
    SetCurrentlyUsedStateOnAttachedObjects(*me, botB);
    EXPECT_EQ(botA->deactivations, 1);
    EXPECT_EQ(botB->deactivations, 0);
    EXPECT_EQ(own->deactivations, 0);  // not a bot view
}

TEST_F(MatchPlayerOps, ControllerSearchesPreferOwnObjectsThenAllViews) {
    MatchPlayerPtr me = match->players[0];
    TestController* bot = Controlled<AINetworkView>("Bot", me, me.get());
    // The first flag admits controllers that are not in use, the second admits bot views from the
    // player's own list.
    EXPECT_EQ(GetController<TestController>(*me, false, true), bot);
    // Without bot views the own list has nothing; the search over all views then finds the bot's
    // controller too, since it reports this player.
    EXPECT_EQ(GetController<TestController>(*me, false, false), bot);
    // One message from two searches: the first was answered from the own list and did not fall
    // back.
    EXPECT_EQ(log.CountSubstring("in user owned object list, searching through all controllers now"), 1);

    TestController* own = Controlled("Own", me, me.get());
    // The bot was attached earlier and is still in use, yet the ordinary view wins, because the
    // own list is searched without bot views and now has a match.
    EXPECT_EQ(GetController<TestController>(*me, false, false), own);
    own->used = false;
    // With unused controllers admitted, the own list still answers. Passing false instead would
    // rule this controller out.
    EXPECT_EQ(GetController<TestController>(*me, true, false), own);

    // Another player's controller is found only among all views, through its current player.
    MatchPlayerPtr p2 = match->players[1];
    TestController* theirs = Controlled("Theirs", p2, nullptr);
    EXPECT_EQ(FindControllerInAllControllers<TestController>(*p2, false), theirs);
    theirs->used = false;
    EXPECT_EQ(FindControllerInAllControllers<TestController>(*p2, false), nullptr);
    EXPECT_EQ(FindControllerInAllControllers<TestController>(*p2, true), theirs);

    // The component search takes bot views too: the bot's controller comes first.
    bot->gameObject().AddComponent<Marker>();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_EQ((GetComponentFromController<TestController, Marker>(*me, true)), bot->GetComponent<Marker>());
    // p2's controller is found among all views but carries no Marker, and the Marker on another
    // player's object must not be returned in its place.
    EXPECT_EQ((FindControllerComponentInAllControllers<TestController, Marker>(*p2, true)), nullptr);
}

TEST_F(MatchPlayerOps, AViewThatDoesNotStreamIsFoundByItsObjectIdToo) {
    NetworkView* crate = MakeObject<NetworkView>("crate", false);  // no stream partner
    crate->playerID = "me";
    crate->objectID = Guid::NewGuid();
    ASSERT_FALSE(crate->usesStream());
    net->PutInNetworkedList(crate);
    EXPECT_EQ(GetObject(crate->objectID), crate);
    EXPECT_EQ(GetObject("me", crate->objectID), crate);
    // With a player id given, both ids have to match: the object id alone is right here and the
    // answer is still null.
    EXPECT_EQ(GetObject("p2", crate->objectID), nullptr);
}

TEST_F(MatchPlayerOps, ObjectLookupsOverTheRegisteredViews) {
    MatchPlayerPtr me = match->players[0];
    MatchPlayerPtr p2 = match->players[1];
    TestController* mine = Controlled("Mine", me, me.get());
    TestController* theirs = Controlled("Theirs", p2, nullptr);
    auto* mineView = mine->GetComponent<NetworkView>();
    auto* theirView = theirs->GetComponent<NetworkView>();
    // Changed after the view was registered, so the lookups by type have to read the view's
    // present type and cannot rely on one noted at registration.
    theirView->objectType = StreamObjectType::Drone;

    EXPECT_EQ(GetObject(mineView->objectID), mineView);
    EXPECT_EQ(GetObject("p2", mineView->objectID), nullptr);
    EXPECT_EQ(GetObject("me", mineView->objectID), mineView);
    EXPECT_EQ(GetAllObjectsAssociatedToPlayer("p2"), std::vector<NetworkView*>{theirView});
    EXPECT_EQ(GetObjectOfType("p2", StreamObjectType::Drone), theirView);
    EXPECT_EQ(GetObjectOfType("p2", StreamObjectType::Operator), nullptr);
    EXPECT_EQ(GetObjectsOfType("me", StreamObjectType::Operator), std::vector<NetworkView*>{mineView});

    // The local player's own objects.
    EXPECT_TRUE(HasObjectOfType(StreamObjectType::Operator));
    // A drone is registered, but it belongs to p2, and this query counts the local player's
    // objects only.
    EXPECT_FALSE(HasObjectOfType(StreamObjectType::Drone));
    // The optional separates a search that ran from one that could not: without a local player it
    // is empty, as the next test shows.
    std::optional<std::vector<TestController*>> ops = GetObjectsOfType<TestController>(StreamObjectType::Operator);
    ASSERT_TRUE(ops.has_value());
    EXPECT_EQ(*ops, std::vector<TestController*>{mine});
    mineView->activeState = ActiveState::Inactive;
    // The view is still registered and attached; being inactive is enough to stop it from
    // counting.
    EXPECT_FALSE(HasObjectOfType(StreamObjectType::Operator));

    EXPECT_EQ(OperatorObject(*me->offlinePlayerData), nullptr);
    // The offline data has an attachedObjects list of its own, which is why the lookup above found
    // nothing. The assignment copies the list but the entries are shared, so the record found is
    // the very one the match player holds.
    me->offlinePlayerData->attachedObjects = me->attachedObjects;
    EXPECT_EQ(OperatorObject(*me->offlinePlayerData), me->attachedObjects[0]);
}

TEST_F(MatchPlayerOps, TheLocalObjectSearchWithoutALocalPlayerIsAnError) {
    net->SetCurrentMatch(nullptr);
    // Two outcomes belong together: an empty optional for the caller and a single logged error.
    EXPECT_FALSE(GetObjectsOfType<TestController>(StreamObjectType::Operator).has_value());
    EXPECT_EQ(log.CountMessage("Local match player is null"), 1);
}

namespace {
// Stands for an operator's body: implementing IPlayerEntity on the view's object is what sets it
// apart from a drone whose view has the same type.
class OperatorBody : public engine::Component, public IPlayerEntity {};
}  // namespace

TEST_F(MatchPlayerOps, ThePlayersOperatorIsHisBodyEvenWhenHisDroneWasSpawnedFirst) {
    MatchPlayerPtr me = match->players[0];
    // Both views are operator-type views; only the second is an operator body.
    TestController* drone = Controlled("Drone", me, me.get());
    TestController* body = Controlled("Body", me, me.get());
    body->gameObject().AddComponent<OperatorBody>();
    // Copied only after both objects are attached, since later additions to the player's list
    // would not show in this one. The drone is entry 0 and the body entry 1.
    me->offlinePlayerData->attachedObjects = me->attachedObjects;
    EXPECT_EQ(OperatorObject(*me->offlinePlayerData), me->attachedObjects[1]);
    // Without a body the drone's view is the one there is.
    body->GetComponent<NetworkView>()->objectType = StreamObjectType::Drone;
    // The OperatorBody component is still on the second object, so the view's type is a condition
    // too: a view of another type is passed over even with a body on it, and the first
    // operator-type view remains.
    EXPECT_EQ(OperatorObject(*me->offlinePlayerData), me->attachedObjects[0]);
    (void)drone;
}
