/*
 * Exercises the offline server's handling of client requests, and the scoring, spawning and map
 * set-up behind it. Request hands a tagged payload to the server under a player's hash; what the
 * server sends back gathers in sent, and refused input shows up in log. Small recording components
 * are attached to objects to catch what reaches the end of a path. Both sent and log keep growing
 * during a test, so a later step clears them or compares with an earlier size. Other tests call
 * the server's methods directly and inspect its object lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_fortification_zone.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"
#include "offline_server/offline_requests.hpp"
#include "offline_server_fixture.hpp"

namespace offline_server_test {
namespace {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

// Stands in for an object that can be hurt and records calls instead of losing health. Overriding
// one ApplyDamage would hide the base class's other overloads of that name, so the using line
// brings them back.
struct CountingHitable : OfflineHitable {
    using OfflineHitable::ApplyDamage;
    int applied = 0;
    std::shared_ptr<NetworkedObject> lastOffender;
    void ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest&) override {
        ++applied;
        lastOffender = offender;
    }
};

struct FixedMarker : OfflineMarkerComponent {
    int32_t give = 0;
    // The score travels back through the reference, so whatever a test puts in give is what the
    // server adds up. It stays 0 unless set.
    void Detected(const MatchPlayerPtr&, int32_t& score, bool) override { score = give; }
};

struct ValueTaker : OfflineComponent {
    std::string name;
    bool value = false;
    // The name is stored before the value is read, so a test can tell a value of the wrong type,
    // where the name arrives and the result is false, from a call that never came.
    bool OnSyncValue(const MatchPlayerPtr&, const std::string& n, const NetworkedValue& v) override {
        name = n;
        return v.TryGetValue(value);
    }
};

std::shared_ptr<backend::WeaponObject> Rifle() {
    auto w = std::make_shared<backend::WeaponObject>();
    w->SetItemId("AR00");
    w->damageCurve = engine::AnimationCurve::Linear(0, 40, 100, 20);  // 30 at 50 units
    w->meleeCurve = engine::AnimationCurve::Constant(0, 100, 10);
    w->weaponBodyPartDamage = {{BodyPartTypes::Head, 4}, {BodyPartTypes::Breakables, 0.5f}};
    w->meleeBodyPartDamage = {{BodyPartTypes::Breakables, 2}};
    return w;
}

// The two points lie 50 units apart, and the surface damage of 15 expected by the mixed hit list
// follows from that distance. Changing either point changes those expectations.
std::shared_ptr<HitObjectRequest> Hit(const Guid& id, TypeOfHit kind, const std::string& weapon = "AR00") {
    return std::make_shared<HitObjectRequest>(engine::Vector3{0, 0, 0}, engine::Vector3{0, 0, 50}, engine::Vector3{},
                                              weapon, "", id, kind);
}

// A vector of request pointers does not convert to a vector of record pointers, although the
// single pointers do. The list is therefore rebuilt element by element in the type that the
// request carries.
std::vector<RecordPtr> AsList(const std::vector<std::shared_ptr<HitObjectRequest>>& hits) {
    return {hits.begin(), hits.end()};
}

// Two players with one operator each, plus the rifle in the weapon catalogue. Each operator is the
// first object in its player's list, which the tests on destruction order and on remaining objects
// count on.
class DispatchTest : public OfflineServerTest {
protected:
    MatchPlayerPtr shooter, target;
    std::shared_ptr<NetworkedObject> shooterOp, targetOp;

    void SetUp() override {
        OfflineServerTest::SetUp();
        db->weaponClientDatabase.push_back(Rifle());
        shooter = AddPlayer("shooter", 11);
        target = AddPlayer("target", 22);
        shooterOp = AddObject(shooter, "1998", StreamObjectType::Operator);
        targetOp = AddObject(target, "1998", StreamObjectType::Operator);
    }
};

// One list holds a player, a plain object and an id nobody knows. All three get an entry in the
// answer, in the order they came, while damage reaches the one target that has a part to take it.
TEST_F(DispatchTest, AMixedHitListIsAnsweredInOrderWithDamageAppliedToThePlayerOnly) {
    auto* protection = Attach<OfflineOperator>(shooterOp);
    // The shooter, not the target, is protected here. Opening fire has to end that protection,
    // which the last line of the test checks.
    protection->SetInSpawnProtection(true);
    ASSERT_TRUE(protection->isInSpawnProtection());
    auto* hitable = Attach<CountingHitable>(targetOp);
    auto wall = AddObject(nullptr, "wall01");
    const Guid unknown = Guid::NewGuid();

    Request(RQ::HitObject,
            AsList({Hit(targetOp->gameobjectID, TypeOfHit::Shot), Hit(wall->gameobjectID, TypeOfHit::Shot),
                    Hit(unknown, TypeOfHit::Shotgun)}),
            shooter->playerIDHash);

    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::HitObject)}));
    EXPECT_EQ(sent[0].customPlayerId, shooter->playerIDHash);
    // The whole list comes back as a single message, so the client can match entries to its hits
    // by position and id.
    auto list = std::any_cast<std::vector<RecordPtr>>(sent[0].data);
    ASSERT_EQ(list.size(), 3u);
    const Guid expected[] = {targetOp->gameobjectID, wall->gameobjectID, unknown};
    for (size_t i = 0; i < 3; ++i) {
        auto r = std::dynamic_pointer_cast<HitObjectReponse>(list[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->gameobjectID, expected[i]);
        EXPECT_EQ(r->senderID, "shooter");
        // This is the surface damage for all three entries, the player's included; it does not say
        // how much health the player lost.
        EXPECT_FLOAT_EQ(r->damage, 15.0f);  // curve 30 at 50 units x Breakables 0.5
    }
    EXPECT_EQ(hitable->applied, 1);
    EXPECT_EQ(hitable->lastOffender, shooterOp);
    EXPECT_FALSE(protection->isInSpawnProtection());
}

TEST_F(DispatchTest, SurfaceDamageByKindOfHit) {
    struct Case {
        TypeOfHit kind;
        std::string weapon;
        float damage;
    } cases[] = {{TypeOfHit::Shot, "AR00", 15},
                 {TypeOfHit::Shotgun, "AR00", 15},
                 {TypeOfHit::Melee, "AR00", 20},
                 {TypeOfHit::Knife, "AR00", 0},
                 {TypeOfHit::Shot, "nope", 0}};
    for (const Case& c : cases) {
        // A knife hit and an unknown weapon both give 0. The unknown weapon is the case that must
        // not be looked up and used unchecked.
        EXPECT_FLOAT_EQ(server->GetDamageForHitImpact(*Hit(Guid{}, c.kind, c.weapon), 50), c.damage)
            << static_cast<int>(c.kind) << " " << c.weapon;
    }
    // A weapon without a Breakables entry does no surface damage.
    db->weaponClientDatabase.front()->weaponBodyPartDamage.erase(BodyPartTypes::Breakables);
    // The Head entry is still there, so the zero comes from the missing Breakables entry and there
    // is no fallback to another body part or to a factor of 1.
    EXPECT_FLOAT_EQ(server->GetDamageForHitImpact(*Hit(Guid{}, TypeOfHit::Shot), 50), 0);
}

// The operator is the offender of a hit. Without one the request is dropped as a whole: no answer
// goes out and the target is left alone, even though it exists and could take damage.
TEST_F(DispatchTest, AHitFromAPlayerWithoutAnOperatorIsDropped) {
    auto* hitable = Attach<CountingHitable>(targetOp);
    MatchPlayerPtr ghost = AddPlayer("ghost", 33);
    Request(RQ::HitObject, AsList({Hit(targetOp->gameobjectID, TypeOfHit::Shot)}), ghost->playerIDHash);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(hitable->applied, 0);
}

TEST_F(DispatchTest, SuicideDestroysTheGadgetsAndKillsTheOperatorOnce) {
    // The operator is attached first; its gadgets still go before the death.
    auto gadget = AddObject(shooter, "PL01");
    auto charge = AddObject(shooter, "PL04");
    Request(RQ::Suicide, {}, shooter->playerIDHash);

    // Both gadgets are announced as destroyed before the death, in the order they were added. The
    // operator itself is covered by the death message and gets no destroyed message of its own.
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::ObjectDestroyed), Tag(RS::ObjectDestroyed), Tag(RS::PlayerDied)}));
    auto destroyed = std::dynamic_pointer_cast<NetworkBaseClass>(std::any_cast<RecordPtr>(sent[0].data));
    EXPECT_EQ(destroyed->gameobjectID, gadget->gameobjectID);
    EXPECT_EQ(destroyed->playerID, "shooter");
    EXPECT_EQ(std::dynamic_pointer_cast<NetworkBaseClass>(std::any_cast<RecordPtr>(sent[1].data))->gameobjectID,
              charge->gameobjectID);
    auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(std::any_cast<RecordPtr>(sent[2].data));
    ASSERT_TRUE(died);
    EXPECT_EQ(died->offenderID, "shooter");
    EXPECT_EQ(died->playerWhoDiedID, "shooter");
    EXPECT_EQ(died->weaponID, "");
    EXPECT_EQ(died->gameobjectIDOfPlayerWhoDied, shooterOp->gameobjectID);
    // In a suicide the offender and the victim are the same player, so both object ids name the
    // same operator.
    EXPECT_EQ(died->gameobjectIDOfOffender, shooterOp->gameobjectID);
    EXPECT_FALSE(died->headshot);
    EXPECT_TRUE(shooter->offlinePlayerData->attachedObjects.empty());
    EXPECT_TRUE(shooter->offlinePlayerData->isDead);
    EXPECT_TRUE(log.Contains("Player shooter killed shooter"));

    // The player is already dead, so a repeated request must change nothing; otherwise the death
    // would be announced twice.
    sent.clear();
    Request(RQ::Suicide, {}, shooter->playerIDHash);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DispatchTest, DestroyedObjectsLeaveTheirListAndOnlyLoudOnesAreAnnounced) {
    auto gadget = AddObject(shooter, "PL01");
    auto camera = AddObject(nullptr, "cctv");
    // The last argument asks for silence: the gadget leaves its owner's list but no message is
    // sent.
    offline_server::OfflineObjectDestroyedEvent().Invoke(shooter, gadget, true);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(shooter->offlinePlayerData->attachedObjects.size(), 1u);  // the operator stays

    // Without an owner the object is searched in the server's own list, and the message carries
    // the match's id where a player's would stand. The null owner is written with its type so that
    // the call matches the event's signature.
    offline_server::OfflineObjectDestroyedEvent().Invoke(MatchPlayerPtr(), camera, false);
    EXPECT_TRUE(server->serverNetworkedObjects.empty());
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::ObjectDestroyed)}));
    auto destroyed = std::dynamic_pointer_cast<NetworkBaseClass>(std::any_cast<RecordPtr>(sent[0].data));
    EXPECT_EQ(destroyed->playerID, "match-1");
    EXPECT_EQ(destroyed->gameobjectID, camera->gameobjectID);
}

// Three things are decided apart from each other: whether the id changes, whether an owner is
// added, and whether the sender is a bot. An item without a variant keeps its id but still gets
// the owner; an item missing from the catalogue gets neither; a human's item is left as it is.
TEST_F(DispatchTest, ABotsItemBecomesItsVariantWithTheLocalPlayerAsCurrentOwner) {
    StormvaleNetwork::SetPlayfabId("local-backend-id");
    auto variant = std::make_shared<ItemObject>();
    variant->SetItemId("1998Bot");
    auto body = std::make_shared<ItemObject>();
    body->SetItemId("1998");
    body->botItem = ItemLink<ItemObject>(variant);
    auto plain = std::make_shared<ItemObject>();
    plain->SetItemId("PL01");
    db->globalClientDatabase = {body, variant, plain};
    MatchPlayerPtr bot = AddPlayer(Guid::NewGuid().ToString(), 44, true);

    struct Case {
        MatchPlayerPtr player;
        std::string item, expected;
        bool owner;
    } cases[] = {{bot, "1998", "1998Bot", true}, {bot, "PL01", "PL01", true}, {bot, "unknown", "unknown", false},
                 {shooter, "1998", "1998", false}};
    for (const Case& c : cases) {
        auto object = std::make_shared<NetworkedObject>(c.item, engine::Vector3{}, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                        std::make_shared<NetworkHashtable>());
        // The sender picks the id of the new object and the server must keep it, as later requests
        // name the object by that id.
        const Guid chosen = Guid::NewGuid();
        object->gameobjectID = chosen;
        Request(RQ::SpawnNetworkedObject, RecordPtr(object), c.player->playerIDHash);
        EXPECT_EQ(object->objectID, c.expected) << c.item;
        EXPECT_EQ(object->gameobjectID, chosen);
        EXPECT_EQ(object->playerID, c.player->playerID);
        std::string owner;
        // The return value says whether the key is present. For the unknown item and for the human
        // it must be missing altogether, not merely blank.
        EXPECT_EQ(object->instantiationData->TryGetValue("currentOwner", owner), c.owner) << c.item;
        if (c.owner) {
            EXPECT_EQ(owner, "local-backend-id");
        }
        EXPECT_EQ(c.player->offlinePlayerData->attachedObjects.back(), object);
    }
    // A spawn request leaves nothing in sent, unlike InstantiateObject, which announces the new
    // object.
    EXPECT_TRUE(sent.empty());
}

// Six requests carry a payload that their handler cannot use: a record of the wrong type, plain
// text, a message that stops early, or nothing at all. Each is worth exactly one error, hence the
// count of 6, and none may lead to a message or a throw.
TEST_F(DispatchTest, MalformedRequestsAreLoggedAndIgnored) {
    Request(RQ::SpawnNetworkedObject, RecordPtr(std::make_shared<SelectionResult>()), shooter->playerIDHash);
    Request(RQ::SelectedLoadout, std::string("not a record"), shooter->playerIDHash);
    Request(RQ::SendSnycValue, RecordPtr(std::make_shared<SelectionResult>()), shooter->playerIDHash);
    // The first text is all that was written, so the reader runs out of bytes when it comes to the
    // object's id.
    auto truncated = std::make_shared<MessageWriter>();
    truncated->Write(std::string("unused"));
    Request(RQ::SendSnycValue, truncated, shooter->playerIDHash);
    Request(RQ::HitObject, std::string("no hits"), shooter->playerIDHash);
    Request(RQ::DetectedObjects, {}, shooter->playerIDHash);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 6) << testing::PrintToString(log.messages(engine::LogType::Error));

    // Unknown objects of calls, values and explosions: silently ignored.
    log.Clear();
    // An unknown id is a different matter from a malformed payload: the object may have been
    // destroyed while the request was on its way. These requests are dropped without an error.
    RPCEvent call;
    call.gameobjectID = Guid::NewGuid();
    call.methodName = "Anything";
    Request(RQ::RPC, RecordPtr(std::make_shared<RPCEvent>(call)), shooter->playerIDHash);
    Request(RQ::VerifiedThrowable, RecordPtr(std::make_shared<VerifiedDetonationResult>(Guid::NewGuid(),
                                                                                       std::vector<std::shared_ptr<ExplosiveHitableResult>>{})),
            shooter->playerIDHash);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(DispatchTest, ASynchronisedValueReachesTheObjectsComponent) {
    auto* taker = Attach<ValueTaker>(targetOp);
    auto writer = std::make_shared<MessageWriter>();
    // The order of the writes is the format: a text, the object's id, the name of the value, then
    // the value. The reader takes them in the same order, so moving one breaks all that follow.
    writer->Write(std::string(""));
    targetOp->gameobjectID.WriteBytes(*writer);
    writer->Write(std::string("isActiveCollider"));
    NetworkedValue(true).Serialize(*writer);
    Request(RQ::SendSnycValue, writer, shooter->playerIDHash);
    EXPECT_EQ(taker->name, "isActiveCollider");
    EXPECT_TRUE(taker->value);
}

// The client's own sends carry the change record itself over the loopback: it reaches the
// object's component as the written form does.
TEST_F(DispatchTest, ASynchronisedValueSentAsTheClientsRecordReachesTheObjectsComponent) {
    auto* taker = Attach<ValueTaker>(targetOp);
    auto change = std::make_shared<SyncVar>(std::string("me"), targetOp->gameobjectID, std::string("isActiveCollider"),
                                            std::make_shared<NetworkedValue>(true));
    // The count below is meant for this request alone, so whatever the set-up logged is removed
    // first.
    log.Clear();
    Request(RQ::SendSnycValue, RecordPtr(change), shooter->playerIDHash);
    EXPECT_EQ(taker->name, "isActiveCollider");
    EXPECT_TRUE(taker->value);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(DispatchTest, DetectionScoresAreSummedIntoOneIntelAward) {
    auto a = AddObject(nullptr, "cctv");
    auto b = AddObject(target, "drone");
    auto plain = AddObject(nullptr, "wall");
    Attach<FixedMarker>(a)->give = 100;
    Attach<FixedMarker>(b)->give = 10;
    // Four ids are scanned, but the wall has no marker and the last id belongs to nothing, so both
    // add nothing: 100 + 10 = 110. They must not stop the rest from counting.
    ScanObjectsResult scan({a->gameobjectID, b->gameobjectID, plain->gameobjectID, Guid::NewGuid()});
    Request(RQ::DetectedObjects, RecordPtr(std::make_shared<ScanObjectsResult>(scan)), shooter->playerIDHash);
    EXPECT_EQ(shooter->intelScore(), 110);
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::ShowScoreFeed)}));
    // The award is one text made of the reason, a separator and the signed sum; a single message
    // covers all detected objects.
    EXPECT_EQ(std::any_cast<std::string>(sent[0].data), "Detection_|_+110");

    sent.clear();
    // The object now has a marker, yet the total is 0, and a total of 0 is not worth a message.
    // This differs from the case above, where the marker itself was missing.
    Attach<FixedMarker>(plain);  // scores 0
    Request(RQ::DetectedObjects, RecordPtr(std::make_shared<ScanObjectsResult>(ScanObjectsResult({plain->gameobjectID}))),
            shooter->playerIDHash);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DispatchTest, ALoadoutIsKeptWithTheExtrasAndEchoed) {
    auto pick = std::make_shared<SelectionResult>();
    pick->selectedOperator = "OP10";
    pick->selectedWeapons->push_back("AR00");
    Request(RQ::SelectedLoadout, RecordPtr(pick), shooter->playerIDHash);
    // The server keeps the very record that came in, not a copy. What it fills in afterwards, such
    // as the player's id and the extra weapon, is therefore visible through pick.
    EXPECT_EQ(shooter->offlinePlayerData->selectionResult, pick);
    EXPECT_EQ(pick->selectionOfPlayerID, "shooter");
    // The extra item is added behind the player's own choice, so the picked weapons keep their
    // places.
    EXPECT_EQ(*pick->selectedWeapons, (std::vector<std::string>{"AR00", "grappleGun"}));
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::PlayerSelectedLoadout)}));
    // The echo is the same record again, which means that the clients see the list with the extra
    // included.
    EXPECT_EQ(std::any_cast<RecordPtr>(sent[0].data), pick);

    Request(RQ::LoadedIntoScene, {}, shooter->playerIDHash);
    EXPECT_TRUE(shooter->loadedIntoScene);
}

TEST_F(DispatchTest, TheFortificationRequestGoesThroughTheModule) {
    auto place = AddObject(nullptr, "doorBarricade");
    // The zone has to be on the view before the component is initialised; afterwards kind() must
    // report the zone's fortification, and the assertion below stops the test if it does not.
    place->associatedView->gameObject().AddComponent<testing_support::TestFortificationZone>()->fortification = Fortifications::DOORBARRICADE;
    auto* fortification = Attach<OfflineFortification>(place);
    fortification->InitializeOfflineServerObject(place);
    ASSERT_EQ(fortification->kind(), Fortifications::DOORBARRICADE);
    auto module = std::make_shared<FortificationModule>(server->match, *server, server->GetGamemodeData(),
                                                        server->GetGamemodeSettings());
    // The build requests below are served by this module, so it must be added before the first of
    // them.
    server->AddModule(module);
    ConstructFortification build;
    build.objectID = place->gameobjectID;
    build.constructed = true;
    Request(RQ::ConstructFortification, RecordPtr(std::make_shared<ConstructFortification>(build)), shooter->playerIDHash);
    EXPECT_TRUE(fortification->constructed());
    // A second build of the same place is refused and changes nothing.
    const size_t before = sent.size();
    Request(RQ::ConstructFortification, RecordPtr(std::make_shared<ConstructFortification>(build)), shooter->playerIDHash);
    EXPECT_TRUE(fortification->constructed());
    // The refusal is silent for the clients: the number of messages stays where it was after the
    // first build.
    EXPECT_EQ(sent.size(), before);
    // Unknown objects and objects that are no fortification: one error each, nothing sent.
    log.Clear();
    build.objectID = Guid::NewGuid();
    Request(RQ::ConstructFortification, RecordPtr(std::make_shared<ConstructFortification>(build)), shooter->playerIDHash);
    // The operator exists but is no fortification, so this takes a different path from the unknown
    // id and still ends in one error.
    build.objectID = targetOp->gameobjectID;
    Request(RQ::ConstructFortification, RecordPtr(std::make_shared<ConstructFortification>(build)), shooter->playerIDHash);
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

// ---------------------------------------------------------------- map and scene objects

TEST_F(OfflineServerTest, MapObjectsReuseAnObjectStandingAtTheirPlace) {
    // The object stands where the first camera is to go but has another item id, which shows that
    // the place decides, not the kind. Its two extra values tell apart what is reset and what is
    // kept.
    auto scene = std::make_shared<NetworkedObject>("cctvScene", engine::Vector3{1, 2, 3}, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                   std::make_shared<NetworkHashtable>());
    scene->instantiationData->Add("isDestroyed", true).Add("kept", 5);
    scene->playerID = "match-1";
    server->serverNetworkedObjects.push_back(scene);
    auto data = std::make_shared<match::FreeForAllGamemodeData>();
    // The rotation of 90 degrees differs from the standing object's, and the place still counts as
    // taken; position alone is compared.
    data->cameraSpawnPositionList->push_back(SerializeableTransform({1, 2, 3}, {0, 90, 0}));
    data->cameraSpawnPositionList->push_back(SerializeableTransform({7, 0, 0}, {0, 0, 0}));
    server->UseData(data);
    DestructibleObject wall;
    wall.position = Vector3Short(0, 5, 0);
    wall.objectID = "wallSmall";
    wall.boundScaleX = 2.5f;
    wall.totalShards = 64;
    server->mapData.destructibleObjects.push_back(wall);
    FortificationTransform door;
    door.position = Vector3Short(0, 0, 9);
    door.fortificationID = "doorBarricade";
    door.enableOnStartup = true;
    server->mapData.fortificationSpawns.push_back(door);

    auto first = server->GenerateMapObjects();
    // One reused object, one new camera, one wall and one door make four, listed as cameras first,
    // then destructible walls, then fortifications.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], scene);
    // The variable starts as true, so the check further down proves that the stored value was read
    // and is now false. A reused object starts the match whole again.
    bool destroyed = true;
    EXPECT_TRUE(scene->instantiationData->TryGetValue("isDestroyed", destroyed));
    EXPECT_FALSE(destroyed);
    int kept = 0;
    EXPECT_TRUE(scene->instantiationData->TryGetValue("kept", kept));
    EXPECT_EQ(first[1]->objectID, "cctv");
    EXPECT_EQ(first[1]->playerID, "match-1");
    EXPECT_FALSE(first[1]->gameobjectID.empty());
    EXPECT_EQ(first[2]->objectID, "wallSmall");
    // The keys are compared in order, not as a set. Walls carry the sub-region scales, while
    // fortifications carry the constructed flag in their place.
    EXPECT_EQ(first[2]->instantiationData->keys,
              (std::vector<std::string>{"boundScaleX", "boundScaleY", "internalScaleX", "internalScaleY", "subRegionScaleX",
                                        "subRegionScaleY", "totalShards"}));
    EXPECT_EQ(first[3]->objectID, "doorBarricade");
    EXPECT_EQ(first[3]->instantiationData->keys,
              (std::vector<std::string>{"boundScaleX", "boundScaleY", "internalScaleX", "internalScaleY", "constructed",
                                        "totalShards"}));
    bool constructed = false;
    EXPECT_TRUE(first[3]->instantiationData->TryGetValue("constructed", constructed));
    // The door's enableOnStartup becomes its constructed flag, so it stands from the start.
    EXPECT_TRUE(constructed);
    // The reused object was in this list already, so just three were added to the one that was
    // there.
    EXPECT_EQ(server->serverNetworkedObjects.size(), 4u);
    EXPECT_TRUE(log.Contains("Pre Initialized 4 Server Objects before match started"));

    // A second run finds the same objects.
    auto second = server->GenerateMapObjects();
    // The lists hold pointers, so equality means the same objects and not merely equal ones.
    // Running the set-up twice must not place anything double.
    EXPECT_EQ(second, first);
    EXPECT_EQ(server->serverNetworkedObjects.size(), 4u);
}

TEST_F(OfflineServerTest, SceneViewsBecomeServerObjectsOrJoinTheOneAtTheirPlace) {
    auto item = std::make_shared<ItemObject>();
    item->SetItemId("ammobox");
    // The item sits on a child of the view's object, so the server has to search below the view to
    // learn which item it stands for. The object is switched off last, once it is complete.
    auto makeView = [&](engine::Vector3 at, bool active) {
        auto* go = engine::GameObject::Create("scene-object");
        go->transform().SetPosition(at);
        auto* view = go->AddComponent<NetworkView>();
        auto* child = engine::GameObject::Create("model");
        child->transform().SetParent(&go->transform());
        child->AddComponent<Entity>()->identityType = item;
        go->SetActive(active);
        return view;
    };
    auto existing = std::make_shared<NetworkedObject>("ammobox", engine::Vector3{4, 0, 0}, engine::Vector3{},
                                                      engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    server->serverNetworkedObjects.push_back(existing);
    NetworkView* joined = makeView({4, 0, 0}, true);
    NetworkView* fresh = makeView({0, 0, 8}, true);
    // A view that is switched off is passed over, which is why the count below is two and not
    // three.
    makeView({0, 9, 0}, false);

    server->InitAllNetworkedObjects();
    EXPECT_EQ(existing->associatedView.get(), joined);
    ASSERT_EQ(server->serverNetworkedObjects.size(), 2u);
    // The object that was there keeps its first place, and the new one is appended behind it.
    auto made = server->serverNetworkedObjects[1];
    EXPECT_EQ(made->objectID, "ammobox");
    EXPECT_EQ(made->associatedView.get(), fresh);
    EXPECT_EQ(made->playerID, "match-1");
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace offline_server_test

namespace offline_server_test {
namespace {

class ScoringTest : public OfflineServerTest {
protected:
    // The scores of 50 and 0 are the catalogue values from which the scoring test derives its
    // expected changes; an item worth nothing is needed to show that it brings no points.
    void SetUp() override {
        OfflineServerTest::SetUp();
        auto item = [&](const char* id, int32_t score) {
            auto i = std::make_shared<ItemObject>();
            i->SetItemId(id);
            i->scoreForDestroying = score;
            db->globalClientDatabase.push_back(i);
        };
        item("cctv", 50);
        item("drone", 50);
        item("plain", 0);
    }
};

// The sign depends on how the owner stands to the offender: an enemy's object or the server's own
// brings 50, a teammate's costs 50, one's own changes nothing. Two players without a side are not
// treated as teammates, although their sides are equal.
TEST_F(ScoringTest, DestroyingAnObjectScoresByOwnerAndSide) {
    MatchPlayerPtr a = AddPlayer("a", 1), b = AddPlayer("b", 2), c = AddPlayer("c", 3);
    MatchPlayerPtr n1 = AddPlayer("n1", 4), n2 = AddPlayer("n2", 5);
    a->SetSide(PlayerSide::Attacker);
    b->SetSide(PlayerSide::Attacker);
    c->SetSide(PlayerSide::Defender);
    auto gun = AddObject(a, "1998");
    auto loner = AddObject(n1, "1998");
    struct Case {
        const char* what;
        std::shared_ptr<NetworkedObject> offender, victim;
        MatchPlayerPtr scorer;
        int32_t change;
    } cases[] = {
        {"a server camera", gun, AddObject(nullptr, "cctv"), a, 50},
        {"an enemy's drone", gun, AddObject(c, "drone"), a, 50},
        {"a teammate's drone", gun, AddObject(b, "drone"), a, -50},
        {"one's own drone", gun, AddObject(a, "drone"), a, 0},
        {"a side-less player's drone", loner, AddObject(n2, "drone"), n1, 50},
        {"an object worth nothing", gun, AddObject(c, "plain"), a, 0},
        {"a server object's blast", AddObject(nullptr, "cctv"), AddObject(c, "drone"), a, 0},
    };
    for (const Case& k : cases) {
        // The same player scores in several rows and the points add up, so each row compares with
        // the score just before its own call.
        const int32_t before = k.scorer->intelScore();
        server->AddIntelGatherScore("Destroyed", k.offender, k.victim);
        EXPECT_EQ(k.scorer->intelScore() - before, k.change) << k.what;
    }
}

// The killer also did damage and is therefore on the list of helpers, but the kill is already his;
// counting him again would give him an assist for it.
TEST_F(ScoringTest, AssistsGoToEveryHelperButTheKiller) {
    MatchPlayerPtr killer = AddPlayer("killer", 1), helper = AddPlayer("helper", 2), victim = AddPlayer("victim", 3);
    auto gun = AddObject(killer, "1998");
    auto body = AddObject(victim, "1998");
    Assist::AddToAssits(victim->offlinePlayerData->assists, "helper", 30);
    Assist::AddToAssits(victim->offlinePlayerData->assists, "killer", 70);
    // The body of the dead player comes first and the killer's object second. Swapped, the call
    // would look for helpers in the killer's empty list.
    server->HandleAssistsOnPlayerDeath(body, gun);
    EXPECT_EQ(helper->assists(), 1);
    EXPECT_EQ(killer->assists(), 0);
    // One message is sent, for the one player whose assists changed.
    EXPECT_EQ(Tags(), (std::vector<uint16_t>{Tag(GameServerResponseTags::PlayerCustomPropertiesChanged)}));
    // The call reads the list and leaves it full; it does not clear it for the next life.
    EXPECT_EQ(victim->offlinePlayerData->assists.size(), 2u);
}

// Registration turns each point in the data into a server object without announcing it. The pick
// is then looked up by the ID in the player's loadout, with a draw when that ID does not exist.
TEST_F(OfflineServerTest, SpawnPointsAreRegisteredAndAPlayersPickIsFoundOrDrawn) {
    auto data = std::make_shared<match::FreeForAllGamemodeData>();
    for (int32_t id : {3, 4}) {
        auto p = std::make_shared<SpawnPoint>();
        p->ID = id;
        p->team = id == 3 ? PlayerSide::Attacker : PlayerSide::Defender;
        p->position = Vector3Short(float(id), 0, 0);
        data->spawnPointList.push_back(p);
    }
    server->UseData(data);
    auto objects = server->SpawnSpawnPoints();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->objectID, "spawnpoint");
    EXPECT_EQ(objects[0]->playerID, "match-1");
    EXPECT_FALSE(objects[0]->gameobjectID.empty());
    EXPECT_EQ(server->serverNetworkedObjects, objects);
    EXPECT_TRUE(sent.empty());

    MatchPlayerPtr p = AddPlayer("p", 1);
    p->SetSide(PlayerSide::Attacker);
    p->offlinePlayerData->selectionResult->spawnPointID = 4;
    // An existing ID is enough: point 4 is a defender's and the player attacks, yet it is
    // returned.
    EXPECT_EQ(server->GetSelectedSpawnPointFromPlayer(p)->ID, 4);
    p->offlinePlayerData->selectionResult->spawnPointID = 9;
    // There is no point 9, so one is drawn from the player's own side, and 3 is the single
    // attacker point. A draw over all points could also give 4.
    EXPECT_EQ(server->GetSelectedSpawnPointFromPlayer(p)->ID, 3);
    // The drawn ID is written back into the selection, so a second lookup finds the same point
    // instead of drawing again.
    EXPECT_EQ(p->offlinePlayerData->selectionResult->spawnPointID, 3);
}

}  // namespace
}  // namespace offline_server_test

namespace offline_server_test {
namespace {

// Replaces the step that would deal the damage, so a test sees what the server hands over: the
// objects it resolved and the raw results, kept as two separate lists.
struct RecordingDetonation : OfflineDetonationComponent {
    std::vector<NetworkedObjectPtr> got;
    size_t results = 0;
    void VerifiedObjectsInRange(const std::vector<NetworkedObjectPtr>& objects,
                                const std::vector<std::shared_ptr<ExplosiveHitableResult>>& r) override {
        got = objects;
        results = r.size();
    }
};

TEST_F(OfflineServerTest, AVerifiedExplosionReachesTheExplosiveWithTheObjectsItMayDamage) {
    MatchPlayerPtr thrower = AddPlayer("thrower", 1);
    auto charge = AddObject(thrower, "PL01");
    auto* detonation = Attach<RecordingDetonation>(charge);
    auto wall = AddObject(nullptr, "wall");
    auto shielded = AddObject(nullptr, "cctv");
    // The server asks this question for each object it found, with the explosive as the offender
    // and not the player who threw it.
    server->allowDamage = [&](const NetworkedObjectPtr& victim, const NetworkedObjectPtr& offender) {
        EXPECT_EQ(offender, charge);
        return victim != shielded;
    };
    std::vector<std::shared_ptr<ExplosiveHitableResult>> reached{
        std::make_shared<ExplosiveHitableResult>(shielded->gameobjectID, engine::Vector3{}),
        std::make_shared<ExplosiveHitableResult>(Guid::NewGuid(), engine::Vector3{}),
        std::make_shared<ExplosiveHitableResult>(wall->gameobjectID, engine::Vector3{})};
    Request(GameServerClientRequestTags::VerifiedThrowable,
            RecordPtr(std::make_shared<VerifiedDetonationResult>(charge->gameobjectID, reached)), thrower->playerIDHash);
    // Of the three results, the first is refused by the rule above and the second has an id that
    // belongs to nothing, which leaves the wall.
    EXPECT_EQ(detonation->got, (std::vector<NetworkedObjectPtr>{wall}));
    // The results are passed on unfiltered, so the two lists differ in length and must not be
    // matched by index.
    EXPECT_EQ(detonation->results, 3u);
}

// The verified result in its written form (what a game server receives): read and handed on;
// a Guid of another length than 16 or a count past the bytes is one error and reaches nothing.
TEST_F(OfflineServerTest, AWrittenVerifiedExplosionIsReadAndAMalformedOneIsOneErrorAndAppliesNothing) {
    MatchPlayerPtr thrower = AddPlayer("thrower", 1);
    auto charge = AddObject(thrower, "PL01");
    auto* detonation = Attach<RecordingDetonation>(charge);
    auto wall = AddObject(nullptr, "wall");
    // The bytes are written one at a time, which lets a case hold content that the normal writers
    // would not produce.
    auto written = [](std::vector<uint8_t> bytes) {
        auto w = std::make_shared<MessageWriter>();
        for (uint8_t b : bytes) w->Write(b);
        return w;
    };
    // The written id begins with its length, so the malformed case below can replace that length
    // and the bytes after it with its own.
    auto guid = [](const Guid& id) {
        MessageWriter w;
        id.WriteBytes(w);
        return w.bytes();
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> one = {0x00, 0x00, 0x00, 0x01};
    const std::vector<uint8_t> two = {0x00, 0x00, 0x00, 0x02};
    // Twelve bytes are the three four-byte numbers of a position. Their content does not matter
    // here, but without them the result would be incomplete.
    const std::vector<uint8_t> position(12, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool applied;
    } cases[] = {
        {"well formed", join({guid(charge->gameobjectID), one, guid(wall->gameobjectID), position}), true},
        {"a Guid of 15 bytes", join({{0x00, 0x00, 0x00, 0x0f}, std::vector<uint8_t>(15, 0x11), one, guid(wall->gameobjectID), position}), false},
        {"two results in the bytes of one", join({guid(charge->gameobjectID), two, guid(wall->gameobjectID), position}), false},
        {"a count without results", join({guid(charge->gameobjectID), {0x7f, 0xff, 0xff, 0xff}}), false},
    };
    // The count of two is the telling case: its first result is complete and names a real object,
    // yet it must not be applied because the second is cut off. Everything has to be read before
    // anything is done.
    for (const Case& c : cases) {
        log.Clear();
        detonation->got.clear();
        // Each case starts from an empty record, or the values of the well-formed one would still
        // be there and make a rejected message look applied.
        detonation->results = 0;
        Request(GameServerClientRequestTags::VerifiedThrowable, written(c.bytes), thrower->playerIDHash);
        if (c.applied) {
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << c.what;
            EXPECT_EQ(detonation->got, (std::vector<NetworkedObjectPtr>{wall})) << c.what;
            EXPECT_EQ(detonation->results, 1u) << c.what;
        } else {
            EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.what;
            EXPECT_TRUE(detonation->got.empty()) << c.what;
            EXPECT_EQ(detonation->results, 0u) << c.what;
        }
    }
    EXPECT_TRUE(sent.empty());
}

// A grenade going off in the hand: the result names the holder's operator, which has no
// explosive of its own. The explosive the holder was handed in its selection damages; the
// holder's object stays.
struct ExplosionTaken : OfflineHitable {
    using OfflineHitable::ApplyDamage;
    // No blast does negative damage, so -1 marks that no hit arrived and can be told from a hit
    // that did 0.
    float damage = -1;
    std::string weapon;
    void ApplyDamage(OfflineDetonationComponent& offender, float amount, engine::Vector3) override {
        damage = amount;
        weapon = offender.ItemId();
    }
};

TEST_F(OfflineServerTest, AResultUnderTheHoldersOwnViewDamagesWithTheHeldExplosiveAndKeepsTheHolder) {
    auto grenade = std::make_shared<backend::ExplosiveObject>();
    grenade->SetItemId("PL01");
    grenade->damageCurve.keys = {{0, 1}, {6, 0}};
    grenade->maxDamage = 120;
    db->globalClientDatabase.push_back(Rifle());
    db->globalClientDatabase.push_back(grenade);
    MatchPlayerPtr holder = AddPlayer("holder", 1);
    holder->offlinePlayerData->selectionResult = std::make_shared<SelectionResult>();
    // The rifle stands first in the selection and is no explosive, so the server has to go through
    // the list until it finds one and may not simply take the first item.
    holder->offlinePlayerData->selectionResult->selectedWeapons =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR00", "PL01"});
    auto body = AddObject(holder, "1998", StreamObjectType::Operator, {0, 0, 0});
    MatchPlayerPtr other = AddPlayer("other", 2);
    auto victim = AddObject(other, "1998", StreamObjectType::Operator, {3, 0, 0});
    auto* taken = Attach<ExplosionTaken>(victim);
    std::vector<std::shared_ptr<ExplosiveHitableResult>> reached{
        std::make_shared<ExplosiveHitableResult>(victim->gameobjectID, engine::Vector3{3, 0, 0})};

    // The second round repeats the request with the same body, so nothing the first explosion left
    // on it may block or change the next one. The mark is reset each time to prove that damage
    // arrived again.
    for (int explosion = 0; explosion < 2; ++explosion) {
        taken->damage = -1;
        Request(GameServerClientRequestTags::VerifiedThrowable,
                RecordPtr(std::make_shared<VerifiedDetonationResult>(body->gameobjectID, reached)), holder->playerIDHash);
        // The victim stands 3 units from the body, halfway along a curve that falls from 1 to 0
        // over 6 units. The expected value is the curve at that distance times the maximum of 120.
        EXPECT_FLOAT_EQ(taken->damage, grenade->damageCurve.Evaluate(3) * 120) << explosion;
        EXPECT_EQ(taken->weapon, "PL01");
    }
    // An explosive that goes off normally is used up; here the named object is the player's body,
    // so no destroyed message may go out for it.
    EXPECT_TRUE(sent.empty()) << "the holder is not removed";
    EXPECT_FALSE(body->wasDestroyed);

    // A holder without an explosive in the selection: nothing is damaged, as before.
    MatchPlayerPtr unarmed = AddPlayer("unarmed", 3);
    auto unarmedBody = AddObject(unarmed, "1998", StreamObjectType::Operator);
    taken->damage = -1;
    Request(GameServerClientRequestTags::VerifiedThrowable,
            RecordPtr(std::make_shared<VerifiedDetonationResult>(unarmedBody->gameobjectID, reached)), unarmed->playerIDHash);
    EXPECT_FLOAT_EQ(taken->damage, -1);
    // The view must be left without an explosive part when nothing suitable was found, so the body
    // does not turn into one.
    EXPECT_FALSE(unarmedBody->associatedView->GetComponent<OfflineDetonationComponent>());
}

// A Titan strike: its verified result comes under the holder's view too; the strike's
// explosive is the catalogue entry its gadget refers to.
TEST_F(OfflineServerTest, ATitanStrikeUnderTheHoldersViewDamagesWithItsGadgetsExplosive) {
    auto strike = std::make_shared<backend::ExplosiveObject>();
    strike->SetItemId("titan_test");
    strike->damageCurve.keys = {{0, 1}, {1.5f, 0.6f}};
    strike->maxDamage = 60;
    auto gadget = std::make_shared<backend::WeaponObject>();
    gadget->SetItemId("titan");
    gadget->itemType = ItemType::Gadget;
    // The selection names the gadget, while the damage values are on the entry it refers to. The
    // server therefore needs one step more than with a grenade: from the item in the selection to
    // the gadget's reference.
    gadget->itemObjectReference = ItemLink<ItemObject>(strike);
    db->globalClientDatabase.push_back(strike);
    db->globalClientDatabase.push_back(gadget);
    MatchPlayerPtr holder = AddPlayer("holder", 1);
    holder->offlinePlayerData->selectionResult = std::make_shared<SelectionResult>();
    holder->offlinePlayerData->selectionResult->selectedWeapons =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"titan"});
    auto body = AddObject(holder, "1998", StreamObjectType::Operator, {0, 0, 0});
    MatchPlayerPtr other = AddPlayer("other", 2);
    auto victim = AddObject(other, "1998", StreamObjectType::Operator, {0, 0, 1});
    auto* taken = Attach<ExplosionTaken>(victim);
    std::vector<std::shared_ptr<ExplosiveHitableResult>> reached{
        std::make_shared<ExplosiveHitableResult>(victim->gameobjectID, engine::Vector3{0, 0, 1})};
    Request(GameServerClientRequestTags::VerifiedThrowable,
            RecordPtr(std::make_shared<VerifiedDetonationResult>(body->gameobjectID, reached)), holder->playerIDHash);
    // The distance is 1 unit here, within the curve's 1.5, and the factor at that point is
    // multiplied by the maximum of 60.
    EXPECT_FLOAT_EQ(taken->damage, strike->damageCurve.Evaluate(1) * 60);
    // The hit is credited to the referenced explosive and not to the gadget that was selected.
    EXPECT_EQ(taken->weapon, "titan_test");
    EXPECT_FALSE(body->wasDestroyed);
}

TEST_F(OfflineServerTest, NewObjectsGetTheirOwnerAGuidAndAreAnnouncedWhenAsked) {
    MatchPlayerPtr owner = AddPlayer("owner", 1);
    auto made = [](const char* id) {
        return std::make_shared<NetworkedObject>(id, engine::Vector3{}, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                 std::make_shared<NetworkHashtable>());
    };
    // The same item is made twice, once silently and once with an announcement, so the flag is the
    // one difference between them. Both must be registered and get ids of their own.
    auto quiet = made("ammobox");
    server->InstantiateServerObject(quiet, false);
    EXPECT_TRUE(sent.empty());
    auto loud = made("ammobox");
    server->InstantiateServerObject(loud, true);
    auto mine = made("PL01");
    server->InstantiateObject(owner, mine);
    EXPECT_EQ(quiet->playerID, "match-1");
    EXPECT_FALSE(quiet->gameobjectID.empty());
    EXPECT_NE(quiet->gameobjectID, loud->gameobjectID);
    // Silence affects the message alone; the quiet object is in the list all the same and can be
    // found by later requests.
    EXPECT_EQ(server->serverNetworkedObjects, (std::vector<NetworkedObjectPtr>{quiet, loud}));
    EXPECT_EQ(mine->playerID, "owner");
    // A player's object goes into that player's list and not into the server's, which is why
    // lookups have to search both.
    EXPECT_EQ(owner->offlinePlayerData->attachedObjects, (std::vector<NetworkedObjectPtr>{mine}));
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(GameServerResponseTags::SpawnedNetworkedObject),
                                             Tag(GameServerResponseTags::SpawnedNetworkedObject)}));
    EXPECT_EQ(std::any_cast<RecordPtr>(sent[0].data), loud);
    EXPECT_EQ(std::any_cast<RecordPtr>(sent[1].data), mine);
    // Lookups: players' objects first, then the server's.
    EXPECT_EQ(server->FindAllObjectsByItemId("ammobox"), (std::vector<NetworkedObjectPtr>{quiet, loud}));
    // The ids were asked for with the server's object first, but the result follows the order of
    // the search and not that of the question. A caller must not match the two by index.
    EXPECT_EQ(server->FindObjects({loud->gameobjectID, mine->gameobjectID}), (std::vector<NetworkedObjectPtr>{mine, loud}));
    EXPECT_EQ(server->FindObject(mine->gameobjectID), mine);
    // An unknown id gives null, so callers have to check before they use the result.
    EXPECT_EQ(server->FindObject(Guid::NewGuid()), nullptr);
}

TEST_F(DispatchTest, APingIsHandedBackWithTheSendersIdAndAPingOfTheWrongKindIsOneError) {
    Request(RQ::PingPosition,
            RecordPtr(std::make_shared<PingRequest>(PingType::Defend, engine::Vector3{1, 2, 3}, engine::Vector3{0, 1, 0}, 9)),
            shooter->playerIDHash);
    ASSERT_EQ(Tags(), (std::vector<uint16_t>{Tag(RS::PingPosition)}));
    // No single receiver is named here, in contrast to the answer to a hit, which carries the
    // shooter's hash.
    EXPECT_EQ(sent[0].customPlayerId, 0);
    auto ping = std::dynamic_pointer_cast<PingPositionResponse>(std::any_cast<RecordPtr>(sent[0].data));
    ASSERT_TRUE(ping);
    // The request holds no sender, so the server fills it in from the player the request came
    // from; the rest is passed on unchanged.
    EXPECT_EQ(ping->senderID, "shooter");
    EXPECT_EQ(ping->pingType, PingType::Defend);
    EXPECT_EQ(ping->pingPosition, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(ping->normal, (engine::Vector3{0, 1, 0}));
    EXPECT_EQ(ping->physicsLayer, 9);
    sent.clear();
    // The base record is valid in itself but is no ping, so the type check has to refuse it with
    // one error and without an answer.
    Request(RQ::PingPosition, RecordPtr(std::make_shared<NetworkBaseClass>("x", Guid::NewGuid())), shooter->playerIDHash);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

}  // namespace
}  // namespace offline_server_test
