// The authority components on objects of an offline match: a scripted match server behind the
// loopback client, objects built from a view with an attach list, and every message the
// components send recorded in order.

#include <gtest/gtest.h>

#include "support/test_fortification_zone.hpp"
#include "backend/item_model.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/curve.hpp"
#include "match/classic_spawn_point.hpp"
#include "match/gamemode_data.hpp"
#include "match/match_types.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/rpc.hpp"
#include "net/support/replication_world.hpp"
#include "offline_server/offline_components.hpp"
#include "player/controllers.hpp"
#include "player/player_types.hpp"
#include "support/match_server_stub.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using namespace quelmark::offline_server;
using RS = GameServerResponseTags;

namespace {

// Names the authority components its object gets in offline play.
// A destructible wall as the server's wall component sees it.
class TestWallSurface : public IShardexSurface {
public:
    // Reports no shards and ignores mesh calls. The wall test needs no more than the presence of
    // such a surface on the object, which it checks through the component's shardexCustomMesh.
    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    void InitializeMesh() override {}
    void RefreshMesh() override {}
};

// Stands in for the attach list of a real object. The names have to be filled in before
// PreloadForOffline runs on the view, because the authority components are already there when that
// call returns; a name pushed afterwards would come too late for Part to find its component.
class AttachList : public engine::Component, public IAttachOfflineComponent {
public:
    std::vector<std::string> names;
    std::vector<std::string> GetTypesToAttach() override { return names; }
};

// Both records as OnPlayerDied received them. They are compared by pointer with Record(view), so a
// test can tell a death credited to an operator from one credited to a grenade.
struct Died {
    NetworkedObjectPtr offender, victim;
};

// The match server of the tests: players, map data, the deaths it was told of, and the
// round-based answers about detections.
class ScriptedServer : public engine::Component, public testing_support::MatchServerStub, public IClassic {
public:
    // players() hands out a reference to this vector, so a list passed to SetPlayers replaces what
    // earlier callers are still looking at.
    std::vector<MatchPlayerPtr> list;
    std::shared_ptr<IGamemodeData> data;
    std::vector<Died> deaths;
    // One line of text per call, in call order. The wording is part of the tests: "toggle true"
    // and "spawn detected by enemy" are compared literally, so changing the format below means
    // changing the expectations too.
    std::vector<std::string> classicCalls;
    // The answer to both detection questions. ToggleObjectiveDetected records its call without
    // touching this flag, so an answer changes just when a test sets it by hand.
    bool objectiveDetected = false;
    bool classic = true;

    MatchState matchState() const override { return MatchState::GamePhase; }
    void SetMatchState(MatchState) override {}
    void SetGamemodeData(std::shared_ptr<IGamemodeData> d) override { data = std::move(d); }
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
    void SetPlayers(std::vector<MatchPlayerPtr> p) override { list = std::move(p); }
    void MessageReceived(OfflineMessageReceivedEventsArgs&) override {}
    void Authenticate(const std::string&) override {}
    const std::vector<MatchPlayerPtr>& players() const override { return list; }
    std::shared_ptr<IGamemodeData> GetGamemodeData() const override { return data; }
    void OnPlayerDied(const NetworkedObjectPtr& offender, const NetworkedObjectPtr& victim) override {
        // Recording is all that happens: no score, respawn or round end follows a death here, so
        // the state a test inspects afterwards is what the components left behind.
        deaths.push_back({offender, victim});
    }

    bool isMainObjectiveDetected() const override { return objectiveDetected; }
    int32_t currentRound() const override { return 1; }
    std::vector<std::string> claimedOperators() const override { return {}; }
    std::string objectivePlaceableId() const override { return "objective"; }
    // Says that no spawn point was chosen and leaves the output parameter as the caller passed it.
    bool TryGetChosenSpawnPoint(PlayerSide, std::shared_ptr<SpawnPoint>&) override { return false; }
    void ToggleObjectiveDetected(const NetworkedObjectPtr&, bool value) override {
        classicCalls.push_back(std::string("toggle ") + (value ? "true" : "false"));
    }
    void SetObjectiveDetected(OfflineClassicSpawnPoint&, const MatchPlayerPtr& player) override {
        // A missing player becomes "none", so a detection without a detector is still recorded
        // instead of dereferencing null.
        classicCalls.push_back("spawn detected by " + (player ? player->playerID : std::string("none")));
    }
    bool IsObjectiveDetected(const NetworkedObjectPtr&) override { return objectiveDetected; }
};

// The payload keeps whatever type the sender used: a RecordPtr for sync values, health events,
// deaths and RPCs, but a plain std::string for a notification. Readers have to cast to the
// matching type.
struct Sent {
    uint16_t tag;
    std::any data;
};

// The world of these tests has two defenders, me and mate, against one attacker, enemy. None of
// them has a body at first: a test spawns an operator for each player it needs, and that matters,
// since a teammate without an operator does not count as standing when a knock-out is decided.
// What the client receives is collected in sent, across the whole test unless the test clears it.
class OfflineComponents : public replication_world::WorldTest {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        WorldTest::SetUp();
        // Registration has to precede the first Spawn, because the attach list holds type names
        // and the registry turns them into components.
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        match->matchID = "match-1";
        match->isOffline = true;
        scripted = net->gameObject().AddComponent<ScriptedServer>();
        // This is the server the components reach through server(), and so the one that hears of
        // deaths and detections.
        client->server = scripted;
        // The callback captures this fixture, so it must be taken off again in TearDown; the
        // returned number is the handle for that.
        recording = client->AddMessageReceived([this](IUnityClient&, OfflineMessageReceivedEventsArgs& a) {
            sent.push_back({a.Tag, a.data});
        });
        me = match->players[0];
        mate = match->players[1];
        me->side = mate->side = PlayerSide::Defender;
        enemy = Player("enemy", 3);
        enemy->side = PlayerSide::Attacker;
        match->players.push_back(enemy);
        // A copy, taken after the enemy has joined. Bots that a test pushes to match->players
        // later do not appear in the server's list.
        scripted->list = match->players;

        data = std::make_shared<match::FreeForAllGamemodeData>();
        // In seconds. The spawn protection test steps 2.5 s to get past it, and the operator's own
        // three-second test raises it so that the two waits cannot be confused.
        data->spawnProtectionTime = 2;
        scripted->data = data;

        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId("rifle");
        // A constant curve makes damage independent of distance. A body shot takes 40 * 1.0 = 40
        // and a limb shot 40 * 0.5 = 20, so an operator of 100 health goes 100, 60, 20 and falls
        // at the third body shot. Many tests below count on exactly these three steps. The head
        // has no entry because a head hit kills without looking at an amount.
        rifle->damageCurve = engine::AnimationCurve::Constant(0, 100, 40);
        rifle->meleeCurve = engine::AnimationCurve::Constant(0, 100, 20);
        rifle->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}, {BodyPartTypes::ArmsLegs, 0.5f}};
        rifle->meleeBodyPartDamage = {{BodyPartTypes::Body, 1.0f}};
        auto knife = std::make_shared<backend::WeaponObject>();
        knife->SetItemId("knife");
        // The curve gives 40 here too, yet the knife test expects a stab to the body to take
        // nothing, so the result there comes from the kind of hit and not from a missing amount.
        knife->damageCurve = engine::AnimationCurve::Constant(0, 100, 40);
        knife->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}};
        auto grenade = std::make_shared<backend::ExplosiveObject>();
        grenade->SetItemId("frag");
        // Falls from 1 at the centre to 0 at distance 10, and is multiplied by maxDamage: 100 at
        // distance 0, 0.5 * 100 = 50 at distance 5. The time of the last key is the reach that the
        // impact answer reports.
        grenade->damageCurve = engine::AnimationCurve::Linear(0, 1, 10, 0);  // reach 10
        grenade->maxDamage = 100;
        auto breach = std::make_shared<backend::ExplosiveObject>();
        breach->SetItemId("PL01");
        // At most 0.01 * 1 damage, far too little to bring anything down by health. A
        // fortification that falls to this charge therefore falls because of the item id.
        breach->damageCurve = engine::AnimationCurve::Linear(0, 0.01f, 5, 0);
        breach->maxDamage = 1;
        // One operator for each health tier. The ids are the picks that the spawning Operator
        // overload writes into the selection.
        catalogue.items = {rifle, knife, grenade, breach, Operator("opLow", Tier::Level::LOW),
                                    Operator("opMedium", Tier::Level::MEDIUM), Operator("opHigh", Tier::Level::HIGH)};
        // Drops what the set-up logged, so that Contains and ContainsSubstring find messages of
        // the test itself.
        log.Clear();
    }
    void TearDown() override {
        // Has to happen while the client still exists and before the fixture goes, since the
        // callback writes to sent.
        client->RemoveMessageReceived(recording);
        catalogue.items.clear();
        WorldTest::TearDown();
    }

    // Builds a catalogue entry, not an object in the world. The overload below shares the name and
    // spawns a body; the first argument, an id or a player, decides which one is called.
    static std::shared_ptr<ItemObject> Operator(const std::string& id, Tier::Level tier) {
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId(id);
        op->tier.healthTier = tier;
        return op;
    }

    // An object of the owner's (none: the match's) with the named components, registered with
    // its owner and enabled the way the spawn code enables it.
    template <class... Extra>
    NetworkView* Spawn(const std::string& itemId, const MatchPlayerPtr& owner, std::vector<std::string> names,
                       std::shared_ptr<NetworkHashtable> table = std::make_shared<NetworkHashtable>(),
                       engine::Vector3 at = {}) {
        auto* go = engine::GameObject::Create(itemId);
        go->transform().SetPosition(at);
        auto* view = go->AddComponent<NetworkView>();
        (go->AddComponent<Extra>(), ...);
        // The Extra components are already on the object at this point. They have to be, because
        // authority components look for their counterparts, such as the health component or the
        // wall surface, when they are set up.
        go->AddComponent<AttachList>()->names = std::move(names);
        auto record = std::make_shared<NetworkedObject>(itemId, at, engine::Vector3{}, engine::Vector3{1, 1, 1}, table, view);
        // An object without an owner carries the match id as its player id, which is why a sync
        // message about a server object names "match-1".
        record->playerID = owner ? owner->playerID : match->matchID;
        record->gameobjectID = Guid::NewGuid();
        // The record is filed in one place, with its owner or with the match, and not in both. The
        // components resolve ids to objects, so an object left out here could not be found as a
        // target or an offender.
        if (owner) owner->offlinePlayerData->attachedObjects.push_back(record);
        else match->serverObjects.push_back(record);
        view->playerID = record->playerID;
        view->objectID = record->gameobjectID;
        // The view and the record share one table. A value that a component writes through the
        // record is therefore seen through the view as well, and a test can read it from either
        // side.
        view->instantiationData = table;
        view->networkedObjectReference = record;
        // Comes last on purpose: the components attached here read the owner, the table and the
        // record while they are set up. Health, for instance, is taken from the selection in the
        // table, so an entry added after this call would not change it.
        view->PreloadForOffline();
        return view;
    }
    // Spawns a playable body with the three authority parts that an operator has. An empty pick
    // leaves the selection out of the table. A table passed by the caller is extended, not copied;
    // the default one is made anew for each call, so two operators do not share state. Calling
    // this twice for one player gives that player two bodies with different object ids.
    NetworkView* Operator(const MatchPlayerPtr& owner, const std::string& pick = "opLow",
                          std::shared_ptr<NetworkHashtable> table = std::make_shared<NetworkHashtable>()) {
        if (!pick.empty()) {
            auto selection = std::make_shared<SelectionResult>();
            selection->selectedOperator = pick;
            table->Add("selection", selection);
        }
        // "1998" is the item id of the body. It turns up again as the weapon id when a bleed-out
        // has no offender to name.
        return Spawn<player::HealthComponent>("1998", owner, {"OfflinePlayerHitable", "OfflineOperator", "OfflinePlayerMarker"},
                                              table);
    }
    static NetworkedObjectPtr Record(NetworkView* v) { return v->networkedObjectReference; }
    template <class T>
    static T& Part(NetworkView* v) {
        T* t = v->GetOfflineComponent<T>();
        EXPECT_TRUE(t) << "no component";
        return *t;
    }
    // Addresses the hit as a client would, with the ids of the target's owner and object. The
    // points are fixed, which does no harm because the rifle and knife curves are constant.
    static HitBodyPartRequest Hit(NetworkView* target, BodyPartTypes part, const std::string& weapon = "rifle",
                                  TypeOfHit type = TypeOfHit::Shot) {
        return HitBodyPartRequest(target->playerID, target->objectID, part, {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, weapon, type);
    }
    std::vector<uint16_t> Tags() const {
        std::vector<uint16_t> t;
        for (auto& s : sent) t.push_back(s.tag);
        return t;
    }
    // Finds the newest message with the tag whose payload is a record. The search ends at that
    // message: if its record is of another type than T the result is null, even if an older one
    // would fit. Null also means that nothing with the tag was sent, so callers assert on the
    // result before they use it.
    template <class T>
    std::shared_ptr<T> Last(RS tag) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->tag == static_cast<uint16_t>(tag))
                if (auto* r = std::any_cast<RecordPtr>(&it->data)) return std::dynamic_pointer_cast<T>(*r);
        return nullptr;
    }
    int Count(RS tag) const {
        int n = 0;
        for (auto& s : sent) n += s.tag == static_cast<uint16_t>(tag);
        return n;
    }
    // Property names in the order of sending, with repeats kept, so a test can check both the
    // order and the number of sync messages. The cast throws if a sync message carries something
    // other than a record, which fails the test instead of hiding the message.
    std::vector<std::string> SyncNames() const {
        std::vector<std::string> names;
        for (auto& s : sent)
            if (s.tag == static_cast<uint16_t>(RS::ReceivedSyncValue))
                if (auto v = std::dynamic_pointer_cast<SyncVar>(std::any_cast<RecordPtr>(s.data))) names.push_back(v->propertyName);
        return names;
    }

    ScriptedServer* scripted = nullptr;
    int recording = 0;
    std::vector<Sent> sent;
    MatchPlayerPtr me, mate, enemy;
    std::shared_ptr<match::FreeForAllGamemodeData> data;
};

// ---------------------------------------------------------------- base and attachment

TEST_F(OfflineComponents, NamedTypesAreResolvedByTheRegistryAndABaseGivesWayToItsDerivedType) {
    // Four names lead to one component. The unknown name and "Hitable" add no authority part, and
    // OfflineHitable gives way although it is listed before its derived type. Without that rule
    // the object would have two health parts, and a hit could count twice.
    NetworkView* v = Spawn("crate", nullptr, {"OfflineHitable", "OfflinePlayerHitable", "NoSuchComponent", "Hitable"});
    ASSERT_EQ(v->GetOfflineComponents().size(), 1u);
    EXPECT_STREQ(v->GetOfflineComponents()[0]->typeName(), "OfflinePlayerHitable");
    // The derived component also matches a search for its base, so a result of one shows that no
    // separate base component was added beside it.
    EXPECT_EQ(v->GetComponents<OfflineHitable>().size(), 1u);
    EXPECT_EQ(Part<OfflinePlayerHitable>(v).networkedObject, Record(v));
    EXPECT_EQ(Part<OfflinePlayerHitable>(v).server(), scripted);
}

TEST_F(OfflineComponents, TheBaseHandlesNoCallAndNoValue) {
    // The drone handles neither an RPC nor a sync value itself, so both calls end in the base.
    // False is the answer for "not handled", and an unhandled call must not be passed on to
    // clients.
    NetworkView* v = Spawn("drone", me, {"OfflineDrone"});
    RPCEvent call(*Record(v), "Anything", {}, RPCTypes::ToAll);
    EXPECT_FALSE(Record(v)->RPC(me, call));
    EXPECT_FALSE(Record(v)->OnSyncValue(me, "x", NetworkedValue(true)));
    EXPECT_TRUE(sent.empty());
}

TEST_F(OfflineComponents, ASynchronisedValueIsAddedToTheTableThenSentWithTheSameValue) {
    NetworkView* v = Spawn("area", nullptr, {"OfflineAreaToCapture"});
    auto& area = Part<OfflineAreaToCapture>(v);
    EXPECT_TRUE(Record(v)->instantiationData->HasKey("currentWeight"));  // at set-up, without a message
    EXPECT_TRUE(sent.empty());
    // A key that the table does not have yet: the update has to add it, not just overwrite an
    // existing entry.
    area.UpdateSyncVar("fresh", true);
    // 36 is the number of ReceivedSyncValue, as the lookup that follows shows. Written as a
    // number, it fixes the value sent to clients, which a renumbered enum would break.
    ASSERT_EQ(Tags(), std::vector<uint16_t>{36});
    auto change = Last<SyncVar>(RS::ReceivedSyncValue);
    EXPECT_EQ(change->playerID, "match-1");
    EXPECT_EQ(change->gameobjectID, v->objectID);
    EXPECT_EQ(change->propertyName, "fresh");
    bool inTable = false, inMessage = false;
    EXPECT_TRUE(Record(v)->instantiationData->TryGetValue("fresh", inTable));
    EXPECT_TRUE(change->TryGetValue(inMessage));
    EXPECT_TRUE(inTable && inMessage);
    // A named setter takes the same route as the direct call, so its message has to carry the new
    // weight as a float.
    area.SetCurrentWeight(0.5f);
    float weight = 0;
    EXPECT_TRUE(Last<SyncVar>(RS::ReceivedSyncValue)->TryGetValue(weight));
    EXPECT_FLOAT_EQ(weight, 0.5f);
}

TEST_F(OfflineComponents, NotificationsAboutBotObjectsAreNotSentAboutServerObjectsAre) {
    auto bot = MatchPlayer::CreateBot();
    match->players.push_back(bot);
    // The two drones differ in their owner alone. Both calls are made, and the text that arrives
    // tells which one got through.
    Part<OfflineDrone>(Spawn("drone", bot, {"OfflineDrone"})).SendNotification("bot");
    Part<OfflineDrone>(Spawn("drone", nullptr, {"OfflineDrone"})).SendNotification("server");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tag, 24);
    EXPECT_EQ(std::any_cast<std::string>(sent[0].data), "server");
}

TEST_F(OfflineComponents, DestroyingTellsTheServerOnceWithTheOwnerAndWhetherSilently) {
    std::vector<std::tuple<MatchPlayerPtr, NetworkedObjectPtr, bool>> heard;
    // The listener notes owner, object and the silent flag. It is registered globally, so it hears
    // about each object of the match, and it has to be removed before l and the vector it captures
    // go out of scope.
    OfflineObjectDestroyedEvent::Listener l([&](const MatchPlayerPtr& p, const NetworkedObjectPtr& o, const bool& silent) {
        heard.emplace_back(p, o, silent);
    });
    OfflineObjectDestroyedEvent::AddGlobalListener(l);
    NetworkView* mine = Spawn("drone", me, {"OfflineDrone"});
    NetworkView* server = Spawn("drone", nullptr, {"OfflineDrone"});
    Part<OfflineDrone>(mine).DestroySilent();
    // The second call on the same drone must raise no event. Three calls therefore lead to two
    // entries, and the first keeps its silent flag.
    Part<OfflineDrone>(mine).Destroy();  // already gone
    Part<OfflineDrone>(server).Destroy();
    OfflineObjectDestroyedEvent::RemoveGlobalListener(l);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(std::get<0>(heard[0]), me);
    EXPECT_EQ(std::get<1>(heard[0]), Record(mine));
    EXPECT_TRUE(std::get<2>(heard[0]));
    // No player stands behind an object of the match, so the owner is null. Listeners have to
    // expect that.
    EXPECT_EQ(std::get<0>(heard[1]), nullptr);
    EXPECT_FALSE(std::get<2>(heard[1]));
}

// ---------------------------------------------------------------- health and death

TEST_F(OfflineComponents, HealthFollowsTheOperatorTier) {
    // Each round spawns a new body for the same player. Maximum and current amount must both
    // follow the tier, 100, 130 or 160, and the client-side health component has to show the same
    // number, or the two sides would disagree about when the player dies.
    for (auto [pick, health] : {std::pair{"opLow", 100.0f}, {"opMedium", 130.0f}, {"opHigh", 160.0f}}) {
        NetworkView* v = Operator(me, pick);
        auto& h = Part<OfflinePlayerHitable>(v);
        EXPECT_FLOAT_EQ(h.health().maxAmount, health) << pick;
        EXPECT_FLOAT_EQ(h.health().currentAmount(), health) << pick;
        EXPECT_FLOAT_EQ(v->GetComponent<player::HealthComponent>()->GetHealth(), health) << "the view's record";
    }
}

TEST_F(OfflineComponents, AnOperatorWithoutAPickKeepsItsAuthoredHealthAndLogs) {
    NetworkView* v = Operator(me, "");
    // 100 is also what the low tier gives, so the amount alone proves little; the log line shows
    // that the missing selection was noticed.
    EXPECT_FLOAT_EQ(Part<OfflinePlayerHitable>(v).health().maxAmount, 100.0f);
    EXPECT_TRUE(log.Contains("Operator didnt have selection, couldnt set health"));
}

TEST_F(OfflineComponents, ABodyHitSendsTheDamageOnceAndTheViewAgrees) {
    NetworkView* victim = Operator(me);
    NetworkView* shooter = Operator(enemy);
    // Forgets whatever the two spawns sent, so that the messages below come from the hit.
    sent.clear();
    auto hit = Hit(victim, BodyPartTypes::ArmsLegs);
    Part<OfflinePlayerHitable>(victim).ApplyDamage(Record(shooter), hit);
    auto decrease = Last<DecreaseHealthEvent>(RS::DecreaseHealth);
    ASSERT_TRUE(decrease);
    // A limb shot: 40 from the curve times 0.5 for the body part makes 20, and 100 - 20 leaves 80
    // both in the authority part and in the view.
    EXPECT_FLOAT_EQ(decrease->damage, 20.0f);
    EXPECT_EQ(decrease->offenderID, "enemy");
    EXPECT_EQ(decrease->gameobjectID, victim->objectID);
    EXPECT_FLOAT_EQ(Part<OfflinePlayerHitable>(victim).health().currentAmount(), 80.0f);
    EXPECT_FLOAT_EQ(victim->GetComponent<player::HealthComponent>()->GetHealth(), 80.0f);
    // The last offender is remembered even for a hit that does not kill, because a later bleed-out
    // is credited to him.
    EXPECT_EQ(Part<OfflinePlayerHitable>(victim).lastOffenderObject, Record(shooter));
}

TEST_F(OfflineComponents, SpawnProtectionIgnoresHitsForTheModeTime) {
    auto table = std::make_shared<NetworkHashtable>();
    // Protection is switched on through the table, so it has to be there before the spawn.
    table->Add("inSpawnProtection", true);
    NetworkView* victim = Operator(me, "opLow", table);
    auto& h = Part<OfflinePlayerHitable>(victim);
    EXPECT_TRUE(h.inSpawnProtection());
    // A head hit is the strongest test of the protection, as it would kill at once without it.
    h.ApplyDamage(Record(victim), Hit(victim, BodyPartTypes::Head));
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 100.0f);
    EXPECT_TRUE(scripted->deaths.empty());
    // 25 steps of 0.1 s go past the 2 s of the game mode. The body shot that follows then counts
    // in full: 100 - 40 = 60.
    Frames(25, 0.1);  // 2.5 s
    EXPECT_FALSE(h.inSpawnProtection());
    h.ApplyDamage(Record(victim), Hit(victim, BodyPartTypes::Body));
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 60.0f);
}

TEST_F(OfflineComponents, AHeadHitKillsOutrightEvenWithKnockOuts) {
    data->AddToCustomData("AllowKnockedOut", true);
    NetworkView* victim = Operator(me);
    NetworkView* shooter = Operator(enemy);
    // A standing teammate makes a knock-out possible. The death below is then due to the head hit
    // and not to the lack of someone who could revive the victim.
    Operator(mate);
    sent.clear();
    auto hit = Hit(victim, BodyPartTypes::Head);
    hit.hitPlayerID = "someone-else";  // the victim is the object's owner, not what the client names
    Part<OfflinePlayerHitable>(victim).ApplyDamage(Record(shooter), hit);
    auto death = Last<PlayerDiedEvent>(RS::PlayerDied);
    ASSERT_TRUE(death);
    EXPECT_EQ(death->offenderID, "enemy");
    EXPECT_EQ(death->playerWhoDiedID, "me");
    EXPECT_EQ(death->weaponID, "rifle");
    EXPECT_EQ(death->gameobjectIDOfPlayerWhoDied, victim->objectID);
    EXPECT_EQ(death->gameobjectIDOfOffender, shooter->objectID);
    EXPECT_TRUE(death->headshot);
    ASSERT_EQ(scripted->deaths.size(), 1u);
    EXPECT_EQ(scripted->deaths[0].offender, Record(shooter));
    EXPECT_EQ(scripted->deaths[0].victim, Record(victim));
    // A knock-out gives health back through an AddHealth message, so none here means that the
    // player was not knocked out on the way.
    EXPECT_EQ(Count(RS::AddHealth), 0);
}

TEST_F(OfflineComponents, ALethalBodyHitKnocksOutWithAStandingTeammateAndKillsWithout) {
    data->AddToCustomData("AllowKnockedOut", true);
    NetworkView* shooter = Operator(enemy);
    // The mate has no body yet, so no teammate stands, although he is in the player list.
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    std::vector<PlayerSide> validated;
    ValidateKnockedOutPlayersEvent::Listener l([&](const PlayerSide& s) { validated.push_back(s); });
    // The event asks for a check of the players who are already knocked out on a side: once its
    // last standing player has died, nobody is left to revive them.
    h.validateKnockedOutPlayersEvent->AddListener(l);

    // No teammate stands: the player dies at once and the side is validated.
    for (int i = 0; i < 3; ++i) h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Body));
    EXPECT_FALSE(h.isKnockedOut());
    // The three body shots before this take 40 each: 100, 60, 20, and the third is lethal.
    EXPECT_EQ(Count(RS::PlayerDied), 1);
    EXPECT_EQ(validated, std::vector<PlayerSide>{PlayerSide::Defender});

    // With a standing teammate: knocked out at 25.
    Operator(mate);
    // A fresh body for the same player, since the first one is dead. The order matters: the mate's
    // body has to exist before the third shot lands.
    NetworkView* second = Operator(me);
    auto& h2 = Part<OfflinePlayerHitable>(second);
    sent.clear();
    for (int i = 0; i < 3; ++i) h2.ApplyDamage(Record(shooter), Hit(second, BodyPartTypes::Body));
    EXPECT_TRUE(h2.isKnockedOut());
    // The message adds 25 and the health stands at 25, so it had dropped to zero first and the 20
    // left before the third shot play no part.
    EXPECT_FLOAT_EQ(h2.health().currentAmount(), 25.0f);
    auto added = Last<AddHealthEvent>(RS::AddHealth);
    ASSERT_TRUE(added);
    EXPECT_FLOAT_EQ(added->amount, 25.0f);
    EXPECT_EQ(Count(RS::PlayerDied), 0);
    std::vector<std::string> names = SyncNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "isKnockedOut"), names.end());
    // A lethal hit on the knocked-out player kills him, credited to that hitter.
    NetworkView* other = Operator(enemy);
    // 40 damage against the 25 of a knocked-out player. The hitter is a second body of the same
    // enemy, so the credit can be told apart by object id, while the player id would be the same
    // for both.
    h2.ApplyDamage(Record(other), Hit(second, BodyPartTypes::Body));
    ASSERT_EQ(Count(RS::PlayerDied), 1);
    EXPECT_EQ(Last<PlayerDiedEvent>(RS::PlayerDied)->gameobjectIDOfOffender, other->objectID);
}

TEST_F(OfflineComponents, ABleedOutAfter25SecondsIsCreditedToTheLastOffender) {
    data->AddToCustomData("AllowKnockedOut", true);
    Operator(mate);
    NetworkView* shooter = Operator(enemy);
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    // The hits run 100, 60, 20 and then a knock-out. The second one replaces the first shooter as
    // last offender, so the death must name the other body.
    h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Body));  // 60 left: the last offender
    NetworkView* other = Operator(enemy);
    h.ApplyDamage(Record(other), Hit(victim, BodyPartTypes::Body));
    h.ApplyDamage(Record(other), Hit(victim, BodyPartTypes::Body));  // knock-out: not recorded
    ASSERT_TRUE(h.isKnockedOut());
    // 240 steps of 0.1 s make 24 s, just short of the 25 s of the bleed-out. The next 20 steps
    // bring it to 26 s. Testing on both sides of the limit catches a timer that runs too fast as
    // well as one that never fires.
    Frames(240, 0.1);
    EXPECT_EQ(Count(RS::PlayerDied), 0);
    Frames(20, 0.1);
    ASSERT_EQ(Count(RS::PlayerDied), 1);
    auto death = Last<PlayerDiedEvent>(RS::PlayerDied);
    EXPECT_EQ(death->gameobjectIDOfOffender, other->objectID);  // 40 left after the second hit
    EXPECT_FALSE(death->headshot);
}

TEST_F(OfflineComponents, ABleedOutWithoutAnOffenderIsCreditedToThePlayerHimself) {
    data->AddToCustomData("AllowKnockedOut", true);
    Operator(mate);
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    // Called directly, without a hit, so that no offender has been recorded when the timer runs
    // out.
    h.HandleKnockOutOnHit();
    ASSERT_TRUE(h.isKnockedOut());
    Frames(260, 0.1);
    auto death = Last<PlayerDiedEvent>(RS::PlayerDied);
    ASSERT_TRUE(death);
    EXPECT_EQ(death->offenderID, "me");
    // With nobody to blame, the victim's own body fills the offender fields: his player id, his
    // object id and the item id of the body as the weapon. Clients get a complete death record and
    // no empty ids.
    EXPECT_EQ(death->weaponID, "1998");
    EXPECT_EQ(death->gameobjectIDOfOffender, victim->objectID);
}

TEST_F(OfflineComponents, ReviveRules) {
    data->AddToCustomData("AllowKnockedOut", true);
    Operator(mate);
    NetworkView* shooter = Operator(enemy);
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    // The same event is used for each attempt; what changes is the sender and the state of the
    // victim.
    RPCEvent revive(*Record(victim), "Revive", {}, RPCTypes::ToAll);
    // Refused because the victim is still on his feet. This has to come before the shots below,
    // which knock him out.
    EXPECT_FALSE(Record(victim)->RPC(mate, revive)) << "not knocked out";
    for (int i = 0; i < 3; ++i) h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Body));
    ASSERT_TRUE(h.isKnockedOut());
    EXPECT_FALSE(Record(victim)->RPC(me, revive)) << "the player himself";
    EXPECT_FALSE(Record(victim)->RPC(nullptr, revive)) << "an unknown sender";
    EXPECT_TRUE(Record(victim)->RPC(mate, revive));
    // A successful revive ends the knocked-out state but heals nothing: the 25 from the knock-out
    // is all he has.
    EXPECT_FALSE(h.isKnockedOut());
    EXPECT_TRUE(h.wasKnockedOutAlready);
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 25.0f);
    // 30 s, longer than the 25 s bleed-out, so a timer that survived the revive would have killed
    // him by now.
    Frames(300, 0.1);
    EXPECT_EQ(Count(RS::PlayerDied), 0) << "the bleed-out stopped";
    // 40 against 25 is lethal, and the teammate still stands. He dies all the same, because
    // wasKnockedOutAlready allows one knock-out per body.
    h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Body));
    EXPECT_EQ(Count(RS::PlayerDied), 1) << "no second knock-out";
}

TEST_F(OfflineComponents, ATutorialBotHitTakesExactlyOne) {
    // The rule depends on the mode and on the shooter being a bot, so both are set up before the
    // first hit.
    match->gamemode = MatchGameModeType::Tutorial;
    auto bot = MatchPlayer::CreateBot();
    match->players.push_back(bot);
    NetworkView* botOperator = Operator(bot);
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    h.ApplyDamage(Record(botOperator), Hit(victim, BodyPartTypes::Body));
    // Even the head hit, which kills elsewhere, takes a single point here: 100, 99, 98. A player
    // cannot lose the tutorial to its bots in one hit.
    h.ApplyDamage(Record(botOperator), Hit(victim, BodyPartTypes::Head));
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 98.0f);
    EXPECT_EQ(Count(RS::PlayerDied), 0);
}

TEST_F(OfflineComponents, AKnifeOnABodyPartDoesNothingOnTheHeadItKills) {
    NetworkView* shooter = Operator(enemy);
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    // The kind of hit decides: a stab to the body has no effect at all, while the same knife to
    // the head kills and is reported as a headshot.
    h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Body, "knife", TypeOfHit::Knife));
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 100.0f);
    h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Head, "knife", TypeOfHit::Knife));
    EXPECT_EQ(Count(RS::PlayerDied), 1);
    EXPECT_TRUE(Last<PlayerDiedEvent>(RS::PlayerDied)->headshot);
    // The rifle's head hit would kill a living operator. No second death may be reported, or the
    // server would score the same kill twice.
    h.ApplyDamage(Record(shooter), Hit(victim, BodyPartTypes::Head));
    EXPECT_EQ(Count(RS::PlayerDied), 1) << "a dead operator takes no further hits";
}

TEST_F(OfflineComponents, AnUnknownWeaponIsIgnored) {
    NetworkView* victim = Operator(me);
    // A head hit with a known weapon would kill. Without a catalogue entry the hit is dropped
    // before any part of it is applied, so neither a death nor a decrease is sent.
    Part<OfflinePlayerHitable>(victim).ApplyDamage(Record(victim), Hit(victim, BodyPartTypes::Head, "nothing"));
    EXPECT_EQ(Count(RS::PlayerDied), 0);
    EXPECT_EQ(Count(RS::DecreaseHealth), 0);
    EXPECT_FLOAT_EQ(Part<OfflinePlayerHitable>(victim).health().currentAmount(), 100.0f);
}

TEST_F(OfflineComponents, ResetHealthRestoresTheMissingAmount) {
    NetworkView* victim = Operator(me);
    auto& h = Part<OfflinePlayerHitable>(victim);
    h.ApplyDamage(Record(victim), Hit(victim, BodyPartTypes::Body));
    sent.clear();
    // The body shot left 60 of 100, so the message has to carry the difference, 40, and not the
    // new total; clients add the amount to what they have.
    h.ResetHealth();
    auto added = Last<AddHealthEvent>(RS::AddHealth);
    ASSERT_TRUE(added);
    EXPECT_FLOAT_EQ(added->amount, 40.0f);
    EXPECT_EQ(added->playerID, "me");
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 100.0f);
}

TEST_F(OfflineComponents, APlainObjectIsDestroyedAtZero) {
    NetworkView* crate = Spawn<player::Hitable>("crate", nullptr, {"OfflineHitable"});
    auto& h = Part<OfflineHitable>(crate);
    // The health of an object is placed in its table at set-up, where a client that spawns the
    // object later can read it.
    EXPECT_TRUE(Record(crate)->instantiationData->HasKey("healthStat"));
    int destroyed = 0;
    OfflineObjectDestroyedEvent::Listener l([&](const MatchPlayerPtr&, const NetworkedObjectPtr&, const bool& silent) {
        // A silent removal would add 100, so a total of exactly 1 says both that the crate went
        // once and that it did not go silently.
        destroyed += silent ? 100 : 1;
    });
    OfflineObjectDestroyedEvent::AddGlobalListener(l);
    HitObjectRequest shot({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, "rifle", "", crate->objectID, TypeOfHit::Shot);
    // Three shots of 40 take the crate from 100 to 60, to 20 and to zero. Nothing may be destroyed
    // before the third.
    h.ApplyDamage(Record(crate), shot);
    EXPECT_EQ(destroyed, 0);
    EXPECT_FLOAT_EQ(h.health().currentAmount(), 60.0f);
    h.ApplyDamage(Record(crate), shot);
    h.ApplyDamage(Record(crate), shot);
    OfflineObjectDestroyedEvent::RemoveGlobalListener(l);
    EXPECT_EQ(destroyed, 1);
}

// ---------------------------------------------------------------- explosions

TEST_F(OfflineComponents, AnExplosionDamagesByDistanceSkipsUnknownObjectsAndEndsTheExplosive) {
    NetworkView* victim = Operator(me);
    NetworkView* frag = Spawn("frag", enemy, {"OfflineDetonationComponent"}, std::make_shared<NetworkHashtable>(), {0, 0, 0});
    auto& bomb = Part<OfflineDetonationComponent>(frag);
    ASSERT_TRUE(bomb.explosiveObject);
    RPCEvent impact(*Record(frag), "ExplosionImpact", {}, RPCTypes::ToAll);
    // The thrower's client reports the impact. The answer goes out under the same method name with
    // two values, the second being the reach, so that clients learn how far the blast goes: 10,
    // where the grenade's curve ends.
    EXPECT_TRUE(Record(frag)->RPC(enemy, impact));
    auto answer = Last<RPCEvent>(RS::RPC);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->methodName, "ExplosionImpact");
    ASSERT_EQ(answer->itemValues.size(), 2u);
    float reach = 0;
    EXPECT_TRUE(answer->itemValues[1]->TryGetValue(reach));
    EXPECT_FLOAT_EQ(reach, 10.0f);

    int destroyed = 0;
    OfflineObjectDestroyedEvent::Listener l([&](const MatchPlayerPtr&, const NetworkedObjectPtr& o, const bool&) {
        // Counts the grenade alone; the event is global and would also report other objects.
        destroyed += o == Record(frag);
    });
    OfflineObjectDestroyedEvent::AddGlobalListener(l);
    std::vector<std::shared_ptr<ExplosiveHitableResult>> results{
        std::make_shared<ExplosiveHitableResult>(Guid::NewGuid(), engine::Vector3{1, 0, 0}),
        std::make_shared<ExplosiveHitableResult>(victim->objectID, engine::Vector3{5, 0, 0})};
    // The first result names an object that no record in the list matches and has to be skipped
    // without stopping the rest. The second lies at distance 5: 0.5 * 100 = 50, which leaves the
    // victim 50 health.
    bomb.VerifiedObjectsInRange({Record(victim)}, results);
    OfflineObjectDestroyedEvent::RemoveGlobalListener(l);
    EXPECT_FLOAT_EQ(Part<OfflinePlayerHitable>(victim).health().currentAmount(), 50.0f);
    auto decrease = Last<DecreaseHealthEvent>(RS::DecreaseHealth);
    ASSERT_TRUE(decrease);
    // The grenade is credited to its owner, though no body of the enemy exists in this test.
    EXPECT_EQ(decrease->offenderID, "enemy");
    EXPECT_EQ(destroyed, 1);
}

TEST_F(OfflineComponents, ADeathByExplosionNamesTheExplosive) {
    NetworkView* victim = Operator(me);
    NetworkView* frag = Spawn("frag", enemy, {"OfflineDetonationComponent"});
    Part<OfflineDetonationComponent>(frag).VerifiedObjectsInRange(
        {Record(victim)}, {std::make_shared<ExplosiveHitableResult>(victim->objectID, engine::Vector3{})});
    auto death = Last<PlayerDiedEvent>(RS::PlayerDied);
    ASSERT_TRUE(death);
    EXPECT_EQ(death->offenderID, "enemy");
    EXPECT_EQ(death->weaponID, "frag");
    EXPECT_EQ(death->gameobjectIDOfPlayerWhoDied, victim->objectID);
    // For a blast, the offending object is the grenade itself and not the thrower's body. The
    // thrower appears through the offender id, and the server receives the grenade's record.
    EXPECT_EQ(death->gameobjectIDOfOffender, frag->objectID);
    ASSERT_EQ(scripted->deaths.size(), 1u);
    EXPECT_EQ(scripted->deaths[0].offender, Record(frag));
}

// A drone carries the drone marker and the damage part its health gives it: a blast in reach
// that takes its health away removes it, and the blast names the thrower for the intel line.
TEST_F(OfflineComponents, ABlastThatTakesADronesHealthRemovesTheDrone) {
    NetworkView* drone = Spawn("drone", me, {"OfflineDrone", "OfflineHitable"});
    NetworkView* frag = Spawn("frag", enemy, {"OfflineDetonationComponent"});
    int droneGone = 0;
    OfflineObjectDestroyedEvent::Listener l([&](const MatchPlayerPtr&, const NetworkedObjectPtr& o, const bool&) {
        // The grenade ends with its blast and raises the same event, so the count has to be
        // limited to the drone.
        droneGone += o == Record(drone);
    });
    OfflineObjectDestroyedEvent::AddGlobalListener(l);
    Part<OfflineDetonationComponent>(frag).VerifiedObjectsInRange(
        {Record(drone)}, {std::make_shared<ExplosiveHitableResult>(drone->objectID, engine::Vector3{})});
    OfflineObjectDestroyedEvent::RemoveGlobalListener(l);
    EXPECT_EQ(droneGone, 1);
    EXPECT_EQ(Count(RS::PlayerDied), 0) << "an object's removal, no player's death record";
}

TEST_F(OfflineComponents, AnExplosiveWithoutACatalogueEntryDamagesNothingReachesZeroAndStillEnds) {
    NetworkView* victim = Operator(me);
    // No item in the catalogue has this id, so the component is left without its explosive data.
    NetworkView* dud = Spawn("dud", enemy, {"OfflineDetonationComponent"});
    auto& bomb = Part<OfflineDetonationComponent>(dud);
    EXPECT_FALSE(bomb.explosiveObject);
    RPCEvent impact(*Record(dud), "ExplosionImpact", {}, RPCTypes::ToAll);
    EXPECT_TRUE(Record(dud)->RPC(enemy, impact));
    // Starts at -1 so that a reach of 0 shows the value was really read from the answer.
    float reach = -1;
    EXPECT_TRUE(Last<RPCEvent>(RS::RPC)->itemValues.at(1)->TryGetValue(reach));
    EXPECT_FLOAT_EQ(reach, 0.0f);
    int destroyed = 0;
    // Counts each destroyed object without looking which one. The victim loses no health, so the
    // single event is the explosive ending itself; if it stayed in the world after a blast without
    // data, it could go off again.
    OfflineObjectDestroyedEvent::Listener l([&](const MatchPlayerPtr&, const NetworkedObjectPtr&, const bool&) { ++destroyed; });
    OfflineObjectDestroyedEvent::AddGlobalListener(l);
    bomb.VerifiedObjectsInRange({Record(victim)}, {std::make_shared<ExplosiveHitableResult>(victim->objectID, engine::Vector3{})});
    OfflineObjectDestroyedEvent::RemoveGlobalListener(l);
    EXPECT_FLOAT_EQ(Part<OfflinePlayerHitable>(victim).health().currentAmount(), 100.0f);
    EXPECT_EQ(Count(RS::DecreaseHealth), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(log.ContainsSubstring("The explosive dud has no entry in the catalogue; its blast damages nothing"));
}

// ---------------------------------------------------------------- fortifications and surfaces

class Fortifying : public OfflineComponents {
protected:
    // A server-owned barricade with its two authority parts, which find each other at set-up. Both
    // table entries are typed: the count has to be an int32_t and the flag a bool, since a value
    // of another kind is not converted.
    NetworkView* Barricade(bool constructed = true) {
        auto table = std::make_shared<NetworkHashtable>();
        table->Add("constructed", constructed);
        table->Add("totalShards", int32_t{20});
        return Spawn<player::Hitable, testing_support::TestFortificationZone>("barricade", nullptr, {"OfflineFortification", "OfflineFortificationHitable"},
                                                          table);
    }
    // The rifle serves for each kind of blow, so the type of hit alone decides how the
    // fortification reacts.
    HitObjectRequest Blow(NetworkView* v, TypeOfHit type = TypeOfHit::Melee) {
        return HitObjectRequest({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, "rifle", "", v->objectID, type);
    }
};

TEST_F(Fortifying, ThreeMeleeHitsBreakAFortificationTwoDoNot) {
    NetworkView* v = Barricade();
    auto& hitable = Part<OfflineFortificationHitable>(v);
    auto& fort = Part<OfflineFortification>(v);
    // The link goes both ways: the damage part tells the fortification to fall, and the
    // fortification resets the damage part's melee count.
    ASSERT_EQ(hitable.fortification.get(), &fort);
    ASSERT_EQ(fort.offlineFortificationHitable.get(), &hitable);
    // One bit per shard, rounded up to whole bytes: 20 shards need 3 bytes.
    EXPECT_EQ(fort.shardIndexer->byteCount(), 3u);
    hitable.ApplyDamage(nullptr, Blow(v));
    hitable.ApplyDamage(nullptr, Blow(v));
    // Melee blows are counted and not measured. At 20 each, three of them would leave health over,
    // yet the third brings the barricade down. Until then clients are told nothing.
    EXPECT_TRUE(fort.constructed());
    EXPECT_TRUE(sent.empty());
    hitable.ApplyDamage(nullptr, Blow(v));
    EXPECT_FALSE(fort.constructed());
    // The order is fixed: first the new state, then the cleared shard list that belongs to it.
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"constructed", "shardIndexer"}));
    EXPECT_EQ(hitable.meleeHitsReceived, 0);
    hitable.ApplyDamage(nullptr, Blow(v));
    EXPECT_EQ(SyncNames().size(), 2u) << "a fortification that is down takes no further hits";
}

TEST_F(Fortifying, ShotsTakeHealthWithoutMessagesUntilZero) {
    NetworkView* v = Barricade();
    auto& hitable = Part<OfflineFortificationHitable>(v);
    // 100 - 40 leaves 60 without a message. Health of a fortification is kept on the server side,
    // and clients hear of it when the state changes.
    hitable.ApplyDamage(nullptr, Blow(v, TypeOfHit::Shot));
    EXPECT_TRUE(sent.empty());
    EXPECT_FLOAT_EQ(hitable.health().currentAmount(), 60.0f);
    hitable.ApplyDamage(nullptr, Blow(v, TypeOfHit::Knife));
    hitable.ApplyDamage(nullptr, Blow(v, TypeOfHit::Shot));
    hitable.ApplyDamage(nullptr, Blow(v, TypeOfHit::Shotgun));
    EXPECT_FALSE(Part<OfflineFortification>(v).constructed());
}

TEST_F(Fortifying, BreachingChargesTakeItDownAtOnceOtherExplosivesByDamage) {
    // The three charges get the same call and differ in their item id. PL01 has a tiny damage
    // value and PL04 has no catalogue entry at all, so neither could do this by damage; the
    // grenade, with by far the largest maximum, leaves the barricade standing.
    for (auto [id, down] : {std::pair{"PL01", true}, {"PL04", true}, {"frag", false}}) {
        NetworkView* v = Barricade();
        NetworkView* charge = Spawn(id, enemy, {"OfflineDetonationComponent"});
        Part<OfflineFortificationHitable>(v).ApplyDamage(Part<OfflineDetonationComponent>(charge), 10.0f, {});
        EXPECT_EQ(!Part<OfflineFortification>(v).constructed(), down) << id;
    }
}

TEST_F(Fortifying, ReconstructingClearsTheShardListAndTheMeleeCount) {
    NetworkView* v = Barricade(false);
    auto& fort = Part<OfflineFortification>(v);
    auto& hitable = Part<OfflineFortificationHitable>(v);
    // Leftovers from an earlier life of the barricade, set by hand. If they survived the rebuild,
    // it would start with a hole in it and fall after a single blow.
    fort.shardIndexer->SetIndex(3);
    hitable.meleeHitsReceived = 2;
    fort.SetConstructed(true);
    EXPECT_TRUE(fort.constructed());
    EXPECT_TRUE(fort.shardIndexer->GetIndexes().empty());
    EXPECT_EQ(hitable.meleeHitsReceived, 0);
}

TEST_F(Fortifying, AClientsConstructedIsTakenAndEchoedAndAWrongKindIsIgnored) {
    NetworkView* v = Barricade();
    auto& fort = Part<OfflineFortification>(v);
    fort.shardIndexer->SetIndex(3);
    {
        testing_support::LogCapture log;
        // An integer 0 is not read as false. The call still returns true, since the property is
        // known and was dealt with; the refusal shows in the log, in the unchanged state and in
        // the missing echo.
        EXPECT_TRUE(Record(v)->OnSyncValue(me, "constructed", NetworkedValue(int32_t{0})));
        EXPECT_TRUE(log.ContainsSubstring("is no boolean"));
        EXPECT_TRUE(fort.constructed());
        EXPECT_TRUE(sent.empty());
    }
    // An accepted value takes the same route as a change made by the server, so it is echoed and
    // the shard list is cleared after it.
    EXPECT_TRUE(Record(v)->OnSyncValue(me, "constructed", NetworkedValue(false)));
    EXPECT_FALSE(fort.constructed());
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"constructed", "shardIndexer"}));
    EXPECT_TRUE(fort.shardIndexer->GetIndexes().empty()) << "the surface's reset goes with it";
}

TEST_F(Fortifying, ABuildGadgetsCommitIsKeptWithTheSurfacesResetAndAWrongArgumentIsIgnored) {
    NetworkView* v = Barricade(false);
    auto& fort = Part<OfflineFortification>(v);
    fort.shardIndexer->SetIndex(3);
    // Builds the event the way a client's call arrives, with each argument wrapped as a networked
    // value, so that wrong and missing arguments can be tried too.
    auto call = [&](std::vector<std::any> arguments) {
        RPCEvent e;
        e.methodName = "UpdateFortificationManually";
        e.gameobjectID = v->objectID;
        for (auto& a : arguments) e.itemValues.push_back(std::make_shared<NetworkedValue>(a));
        return Record(v)->RPC(me, e);
    };
    {
        testing_support::LogCapture log;
        // A wrong type and a missing argument are each handled and each log one error, two in all.
        // Neither may change the state or reach the clients.
        EXPECT_TRUE(call({int32_t{1}}));
        EXPECT_TRUE(call({}));
        EXPECT_EQ(log.Count(engine::LogType::Error), 2);
        EXPECT_FALSE(fort.constructed());
        EXPECT_TRUE(sent.empty());
    }
    EXPECT_TRUE(call({true}));
    EXPECT_TRUE(fort.constructed()) << "a player spawning the zone later gets it built";
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"constructed", "shardIndexer"}));
    EXPECT_TRUE(fort.shardIndexer->GetIndexes().empty()) << "a rebuilt surface starts whole";
}

TEST_F(Fortifying, TheReportedShardListIsTakenAndAWrongValueIsRefused) {
    NetworkView* v = Barricade();
    auto& fort = Part<OfflineFortification>(v);
    // The list as a client would report it, sized for the same 20 shards as the barricade.
    auto reported = std::make_shared<WallSharedIndexer>(20);
    NetworkedValue good;
    good.UpdateValue(RecordPtr(reported));
    EXPECT_TRUE(Record(v)->OnSyncValue(me, "shardIndexer", good));
    // Compared by pointer: the reported list itself replaces the old one and is not copied into
    // it.
    EXPECT_EQ(fort.shardIndexer, reported);
    // The property is known, so the call counts as handled, but the value is refused and the list
    // from before stays in place.
    EXPECT_TRUE(Record(v)->OnSyncValue(me, "shardIndexer", NetworkedValue(int32_t{4})));
    EXPECT_EQ(fort.shardIndexer, reported);
    EXPECT_TRUE(log.ContainsSubstring("no shard list"));
    EXPECT_FALSE(Record(v)->OnSyncValue(me, "other", good));
}

TEST_F(Fortifying, AHostileShardCountKeepsNoShards) {
    auto table = std::make_shared<NetworkHashtable>();
    // A count taken from the table sizes the shard list, so it is checked against a range first. A
    // value outside it is treated as no shards, not cut down to the limit, and the list keeps its
    // minimum of one byte instead of asking for hundreds of megabytes.
    table->Add("totalShards", int32_t{2000000000});
    NetworkView* v = Spawn<TestWallSurface>("wall", nullptr, {"OfflineWallDestruction"}, table);
    auto& wall = Part<OfflineWallDestruction>(v);
    EXPECT_EQ(wall.totalAmountOfShards, 0);
    EXPECT_EQ(wall.shardIndexer->byteCount(), 1u);
    EXPECT_TRUE(wall.shardexCustomMesh);
    EXPECT_TRUE(log.ContainsSubstring("shards, outside"));
}

TEST_F(Fortifying, DeconstructingNeedsAConstructedFortificationAndTheServersModule) {
    NetworkView* up = Barricade(true);
    NetworkView* down = Barricade(false);
    EXPECT_FALSE(Part<OfflineFortification>(down).AllowDeconstructing(me));
    // This barricade stands, so the state is no obstacle; the refusal comes from the server's
    // side. A missing module has to lead to false and not to a null access.
    EXPECT_FALSE(Part<OfflineFortification>(up).AllowDeconstructing(me)) << "the scripted server has no modules";
    // Set after the component was enabled, so kind() has to ask the zone at the time of the call
    // and may not rely on a copy from set-up.
    up->GetComponent<testing_support::TestFortificationZone>()->fortification = Fortifications::HATCHBARRICADE;
    EXPECT_EQ(Part<OfflineFortification>(up).kind(), Fortifications::HATCHBARRICADE);
}

TEST_F(OfflineComponents, VotesAreKeptInTheTableWithoutAMessage) {
    NetworkView* v = Spawn("spawnpoint", nullptr, {"OfflineSpawnpoint"});
    // The count goes straight into the table, where players who join later find it, and bypasses
    // the sync message.
    Part<OfflineSpawnpoint>(v).SetVotes(3);
    int32_t votes = 0;
    EXPECT_TRUE(Record(v)->instantiationData->TryGetValue("votes", votes));
    EXPECT_EQ(votes, 3);
    EXPECT_TRUE(sent.empty());
}

TEST_F(OfflineComponents, TheOperatorEndsItsSpawnProtectionAfterThreeRealSeconds) {
    auto table = std::make_shared<NetworkHashtable>();
    table->Add("inSpawnProtection", true);
    data->spawnProtectionTime = 100;  // the health component's own wait is longer
    NetworkView* v = Operator(me, "opLow", table);
    auto& op = Part<OfflineOperator>(v);
    EXPECT_TRUE(op.isInSpawnProtection());
    // 2.0 s, still inside the three seconds; the next 1.5 s make it 3.5 s. With the mode's time at
    // 100 s, the end seen here can come from nothing but the operator's own timer.
    Frames(20, 0.1);
    EXPECT_TRUE(op.isInSpawnProtection());
    Frames(15, 0.1);
    EXPECT_FALSE(op.isInSpawnProtection());
}

// ---------------------------------------------------------------- markers

TEST_F(OfflineComponents, APlayerMarkerScoresByDetectorAndPlace) {
    struct Case {
        const char* what;
        MatchPlayerPtr detector;
        bool outside;
        int32_t score;
        int popups;  // "You have been spotted" to the owner
    };
    // Inside, only an enemy's detection counts: 100 points and a popup. Outside, the popup comes
    // whoever the detector is, even a teammate, and there are no points in it for anybody.
    const Case cases[] = {{"an enemy inside", enemy, false, 100, 1},
                          {"a teammate inside", mate, false, 0, 0},
                          {"the owner inside", me, false, 0, 0},
                          {"a teammate outside", mate, true, 0, 1},
                          {"an enemy outside", enemy, true, 0, 1}};
    for (const Case& c : cases) {
        sent.clear();
        // The flag sits on the player and not on his body, so it would carry over from the
        // previous case.
        me->SetHasBeenSpotted(false);
        auto& marker = Part<OfflinePlayerMarker>(Operator(me));
        // Starts at -1, which shows that a score of 0 was written and the variable not merely left
        // alone.
        int32_t score = -1;
        marker.Detected(c.detector, score, c.outside);
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_EQ(Count(RS::ShowCustomPopupMessage), c.popups) << c.what;
        EXPECT_EQ(me->hasBeenSpotted(), c.popups == 1) << c.what;
        EXPECT_EQ(Count(RS::RPC), 0) << "the player marker sends no OnDetection";
    }
}

TEST_F(OfflineComponents, APlayerMarkerScores100EachTimeAnd10OnceDetectedBefore) {
    auto& marker = Part<OfflinePlayerMarker>(Operator(me));
    int32_t first = -1, second = -1, later = -1;
    marker.Detected(enemy, first, false);
    marker.Detected(enemy, second, false);
    marker.onlyDetectableOnce = false;
    // Detection by an enemy does not lower the score by itself, as the first two results of 100
    // show. It is this mark that turns the next one into 10.
    marker.SetHasBeenDetected(true);
    marker.Detected(enemy, later, false);
    EXPECT_EQ(std::vector<int32_t>({first, second, later}), std::vector<int32_t>({100, 100, 10}));
}

TEST_F(OfflineComponents, APlainMarkerScoresNothingCallsItsListenersOnceAndAnnounces) {
    NetworkView* obj = Spawn("objective", nullptr, {"OfflineMarkerComponent", "OfflineObjectivePlaceable"});
    auto& marker = Part<OfflineMarkerComponent>(obj);
    // The objective on the same object has signed itself up as a listener. It passes the detection
    // on to the server, which is where "toggle true" comes from.
    ASSERT_EQ(marker.listeners.size(), 1u);
    int32_t score = -1;
    marker.Detected(enemy, score, false);
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(marker.hasBeenDetected());
    EXPECT_EQ(scripted->classicCalls, std::vector<std::string>{"toggle true"});
    auto call = Last<RPCEvent>(RS::RPC);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->methodName, "OnDetection");
    EXPECT_EQ(call->rpc, RPCTypes::ToAll);
    size_t before = sent.size();
    // A plain marker can be detected once. The second call must neither send a message nor reach
    // the listener again, or the objective would be announced twice.
    marker.Detected(enemy, score, false);
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(scripted->classicCalls.size(), 1u);
}

TEST_F(OfflineComponents, TheObjectiveIsRemovedOnlyByAnAttacker) {
    // The attacker needs a body, because taking the objective is noted on his operator.
    NetworkView* attackerBody = Operator(enemy);
    NetworkView* obj = Spawn("objective", nullptr, {"OfflineObjectivePlaceable"});
    RPCEvent remove(*Record(obj), "Remove", {}, RPCTypes::ToAll);
    // A defender is refused and the objective stays, so the attacker's attempt that follows still
    // finds it in place.
    EXPECT_FALSE(Record(obj)->RPC(me, remove));
    EXPECT_TRUE(Record(obj)->RPC(enemy, remove));
    EXPECT_TRUE(Part<OfflineOperator>(attackerBody).hasObjective());
    EXPECT_TRUE(Part<OfflineObjectivePlaceable>(obj).gone());
}

// ---------------------------------------------------------------- round-based spawn areas

class SpawnAreas : public OfflineComponents {
protected:
    void SetUp() override {
        OfflineComponents::SetUp();
        // Replaces the free-for-all data of the base fixture, since the map's spawn areas are
        // listed in this kind. It has to be in place before an area is spawned.
        classicData = std::make_shared<match::BombDefuseGamemodeData>();
        scripted->data = classicData;
    }
    // The defenders' area as the map data gives it; `sceneSide` is the side the client object
    // on the server carries (None on a bare copy of the area's template).
    NetworkView* DefenderArea(PlayerSide sceneSide = PlayerSide::Defender) {
        NetworkView* v = Spawn<match::CQBDefenderSpawnPointLogic>("spawnpointClassicDefender", nullptr, {"OfflineClassicSpawnPoint"});
        // The side and the map entry below are filled in after Spawn has enabled the component, so
        // the area has to look them up when they are needed and not at set-up.
        v->GetComponent<match::CQBSpawnPointLogic>()->forTeam = sceneSide;
        auto point = std::make_shared<match::ClassicSpawnPointDefender>();
        point->team = PlayerSide::Defender;
        // This link is how the area finds its own entry in the map data, and with it its side and
        // its boxes.
        point->spawnPointReference = Record(v);
        BoxColliderData a, b;
        a.size = Vector3Short(2, 2, 2);
        b.center = Vector3Short(0, 1, 0);
        // Two boxes make two triggers: one has just a size and the other just a centre, so each
        // field is carried over on its own.
        point->boxColliders = {a, b};
        classicData->defenderSpawns.push_back(point);
        return v;
    }
    std::shared_ptr<match::BombDefuseGamemodeData> classicData;
};

TEST_F(SpawnAreas, SwitchingTheCollidersOnTwiceBuildsOneSet) {
    NetworkView* v = DefenderArea();
    auto& area = Part<OfflineClassicSpawnPoint>(v);
    // Already sent while the area was being set up; it therefore stays the first entry of the
    // later list.
    EXPECT_EQ(SyncNames(), std::vector<std::string>{"showInSelection"});
    area.SetIsActiveCollider(true);
    area.SetIsActiveCollider(true);
    ASSERT_EQ(area.triggers().size(), 2u);
    EXPECT_TRUE(area.triggers()[0]->isTrigger());
    EXPECT_FLOAT_EQ(area.triggers()[0]->size().x, 2.0f);
    // Switching off keeps the boxes, and switching on again uses the same two. New ones on each
    // change would make a single player enter the area several times.
    area.SetIsActiveCollider(false);
    area.SetIsActiveCollider(true);
    EXPECT_EQ(area.triggers().size(), 2u);
    // Four calls but three messages for the collider: repeating true changes nothing and is not
    // sent.
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"showInSelection", "isActiveCollider", "isActiveCollider", "isActiveCollider"}));
}

TEST_F(SpawnAreas, AnAttackerEnteringTheDefendersAreaDetectsItADefenderDoesNot) {
    NetworkView* v = DefenderArea();
    auto& area = Part<OfflineClassicSpawnPoint>(v);
    std::vector<NetworkedObjectPtr> entered;
    OnSpawnTriggerEnter::Listener l([&](const NetworkedObjectPtr& o) { entered.push_back(o); });
    area.onTriggerEnter.AddListener(l);
    NetworkView* attacker = Operator(enemy);
    NetworkView* defender = Operator(mate);
    // The collider sits on the operator's object, which is how the area gets from a bare collider
    // to the record and its owner.
    auto* attackerBox = attacker->gameObject().AddComponent<engine::BoxCollider>();
    auto* defenderBox = defender->gameObject().AddComponent<engine::BoxCollider>();
    // The defender goes first, so the empty list really shows that he was ignored; after the
    // attacker it could no longer be told.
    area.OnTriggerEnter(defenderBox);
    EXPECT_TRUE(scripted->classicCalls.empty());
    area.OnTriggerEnter(attackerBox);
    EXPECT_EQ(scripted->classicCalls, std::vector<std::string>{"spawn detected by enemy"});
    // The event fires for both sides. Filtering by side applies to the detection, not to the
    // listeners.
    EXPECT_EQ(entered.size(), 2u);
}

TEST_F(SpawnAreas, TheSideOfTheAreaIsTheMapDatasEvenOnABareCopyOfTheTemplate) {
    // The scene object has no side here, while the map entry still says Defender. If the area
    // trusted the scene object, its own defenders would count as intruders.
    NetworkView* v = DefenderArea(PlayerSide::None);
    auto& area = Part<OfflineClassicSpawnPoint>(v);
    NetworkView* attacker = Operator(enemy);
    NetworkView* defender = Operator(mate);
    area.OnTriggerEnter(defender->gameObject().AddComponent<engine::BoxCollider>());
    EXPECT_TRUE(scripted->classicCalls.empty()) << "a defender in his own area detected it";
    area.OnTriggerEnter(attacker->gameObject().AddComponent<engine::BoxCollider>());
    EXPECT_EQ(scripted->classicCalls, std::vector<std::string>{"spawn detected by enemy"});
}

TEST_F(SpawnAreas, AMarkerDetectionOfTheAreaGivesFiftyIntel) {
    NetworkView* v = DefenderArea();
    auto& area = Part<OfflineClassicSpawnPoint>(v);
    int32_t before = enemy->intelScore();
    area.Detected(enemy);
    // The points go to the player's intel score directly. The server is told in the same way as
    // when an attacker walks in, so both routes to a detection end in one place.
    EXPECT_EQ(enemy->intelScore(), before + 50);
    EXPECT_EQ(scripted->classicCalls, std::vector<std::string>{"spawn detected by enemy"});
}

}  // namespace
