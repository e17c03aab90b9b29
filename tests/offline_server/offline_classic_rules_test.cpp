// The round-based server's rules about single objects: the objective item, detection, which
// hits do damage, and the intel for destroyed objects.
#include <gtest/gtest.h>

#include "classic_server_fixture.hpp"

namespace offline_server_test {
namespace {

using RS = GameServerResponseTags;

// Calls the server's rules directly, without running a match clock. SetUp joins two attackers and
// a defender and puts the server in the game stage; each test then adds the objects it needs,
// calls a rule and checks its result, the players' properties and the responses counted by tag.
// The players have no operators at first, so a test that needs a body must make one with Operator
// or Body, and some tests rely on its absence.
class ClassicRulesTest : public ClassicServerTest {
protected:
    MatchPlayerPtr attacker, attacker2, defender;

    // The base SetUp must run first, since Join and the server come from it. The settings must be
    // in place before any test calls FriendlyFire, which writes through that pointer.
    void SetUp() override {
        ClassicServerTest::SetUp();
        attacker = Join("att", PlayerSide::Attacker);
        attacker2 = Join("att2", PlayerSide::Attacker);
        defender = Join("def", PlayerSide::Defender);
        server->match->settings = std::make_shared<MatchSettings>();
        server->PutInState(MatchState::GamePhase);
    }
    void FriendlyFire(bool on) { server->match->settings->isFriendlyFire = on; }
    // Adds the hitable component to the player's operator, for the tests about damage. The tests
    // about the objective item use the bare Operator instead.
    NetworkedObjectPtr Body(const MatchPlayerPtr& p) {
        NetworkedObjectPtr body = Operator(p);
        Attach<OfflinePlayerHitable>(body);
        return body;
    }
    // Registers a database entry that the server can look up by id. The name is built from the id,
    // so "defuser" becomes "The defuser", which is how the expected notifications begin. Each call
    // appends an entry.
    void Item(const char* id, int32_t score) {
        auto item = std::make_shared<ItemObject>();
        item->SetItemId(id);
        item->SetItemName(std::string("The ") + id);
        item->scoreForDestroying = score;
        db->globalClientDatabase.push_back(item);
    }
};

TEST_F(ClassicRulesTest, DamagePermission) {
    NetworkedObjectPtr att = Body(attacker), att2 = Body(attacker2), def = Body(defender);
    NetworkedObjectPtr camera = AddObject(nullptr, "cctv");  // a server object
    NetworkedObjectPtr ownDrone = AddObject(attacker, "drone");
    NetworkedObjectPtr looseDrone = AddObject(nullptr, "rhinoDrone");
    // One row is a single question to AllowApplyingDamage. The name is printed on failure, and a
    // null victim or offender is itself a case.
    struct Case {
        const char* name;
        MatchState state;
        bool friendlyFire;
        NetworkedObjectPtr victim, offender;
        bool allowed;
    };
    // Objects without an owner still belong to a side: the camera counts as the defenders' and the
    // loose drone as the attackers'. Friendly fire lifts the ban within a side, but not the ban on
    // hurting operators in preparation. Damage without an offender is allowed, while a missing
    // victim is refused even with friendly fire on.
    const std::vector<Case> cases = {
        {"no operator is hurt in preparation", MatchState::PreparationPhase, true, def, att, false},
        {"a drone is, in preparation", MatchState::PreparationPhase, false, ownDrone, def, true},
        {"teammates without friendly fire", MatchState::GamePhase, false, att2, att, false},
        {"teammates with friendly fire", MatchState::GamePhase, true, att2, att, true},
        {"enemies", MatchState::GamePhase, false, def, att, true},
        {"a defender at a camera", MatchState::GamePhase, false, camera, def, false},
        {"a defender at a camera, friendly fire", MatchState::GamePhase, true, camera, def, true},
        {"an attacker at a camera", MatchState::GamePhase, false, camera, att, true},
        {"an attacker at a loose drone", MatchState::GamePhase, false, looseDrone, att, false},
        {"a defender at a loose drone", MatchState::GamePhase, false, looseDrone, def, true},
        {"a teammate's drone", MatchState::GamePhase, false, ownDrone, att2, false},
        {"an enemy's drone", MatchState::GamePhase, false, ownDrone, def, true},
        {"an object with no offender", MatchState::GamePhase, false, att, nullptr, true},
        {"no victim", MatchState::GamePhase, true, nullptr, att, false},
    };
    for (const Case& c : cases) {
        // Stage and friendly fire are set anew for each row, so no row depends on the one before
        // it.
        server->PutInState(c.state);
        FriendlyFire(c.friendlyFire);
        EXPECT_EQ(server->AllowApplyingDamage(c.victim, c.offender), c.allowed) << c.name;
    }
}

TEST_F(ClassicRulesTest, IntelSignsForDronesAndCameras) {
    // A second defender is needed for the case of a camera owned by a teammate.
    const MatchPlayerPtr defender2 = Join("def2", PlayerSide::Defender);
    Item("cctv", 40);
    Item("drone", 30);
    Item("rhinoDrone", 30);
    // The intel field is the signed score the offender should end with after starting from 0.
    struct Case {
        const char* name;
        MatchPlayerPtr owner;  // none: a server object
        const char* id;
        MatchPlayerPtr offender;
        int32_t intel;
    };
    // The sign depends on the side of the victim: an enemy's object adds its score, a teammate's
    // takes it away and one's own gives 0. A camera without an owner counts as the defenders'.
    // With the drone worth 30, a teammate who destroys it ends at -30, not -60.
    const std::vector<Case> cases = {
        {"an attacker at his own drone", attacker, "drone", attacker, 0},
        {"an attacker at a teammate's drone loses it once", attacker, "drone", attacker2, -30},
        {"a defender at an attacker's drone", attacker, "rhinoDrone", defender, 30},
        {"an attacker at a camera", nullptr, "cctv", attacker, 40},
        {"a defender at a camera", nullptr, "cctv", defender, -40},
        {"a defender at a teammate's camera loses it once", defender2, "cctv", defender, -40},
        {"an attacker at a defender's camera", defender, "cctv", attacker, 40},
    };
    for (const Case& c : cases) {
        // The same players serve several rows, so everyone's score is cleared first.
        for (const auto& p : {attacker, attacker2, defender, defender2}) p->SetIntelScore(0);
        NetworkedObjectPtr victim = AddObject(c.owner, c.id);
        // The rule receives the weapon, not the player, and the score must reach the weapon's
        // owner.
        NetworkedObjectPtr weapon = AddObject(c.offender, "c4");
        // Taken after the scores are reset and the objects added, so updates from that preparation
        // are left out.
        const size_t before = Count(RS::PlayerCustomPropertiesChanged);
        server->AddIntelGatherScore("Destroyed", weapon, victim);
        EXPECT_EQ(c.offender->intelScore(), c.intel) << c.name;
        // A change of score is sent to the clients once; a score of 0 means that nothing changed
        // and nothing is sent.
        EXPECT_EQ(Count(RS::PlayerCustomPropertiesChanged) - before, c.intel ? 1u : 0u) << c.name;
    }
}

TEST_F(ClassicRulesTest, ACameraDestroyedByAnAttackersShotOrChargeGivesHimItsIntel) {
    Item("cctv", 40);
    auto rifle = std::make_shared<backend::WeaponObject>();
    rifle->SetItemId("rifle");
    // A constant curve gives 60 damage at any distance from 0 to 100, and the body multiplier of 1
    // leaves it at 60. The camera must survive one such hit and fall to the second, at 120 in
    // total.
    rifle->damageCurve = engine::AnimationCurve::Constant(0, 100, 60);
    rifle->weaponBodyPartDamage = {{BodyPartTypes::Body, 1.0f}};
    // The shot below names its weapon only by id, so the rifle has to be in the database for its
    // damage to be found.
    db->globalClientDatabase.push_back(rifle);
    db->weaponClientDatabase.push_back(rifle);
    const NetworkedObjectPtr body = Body(attacker);
    // Both ways of destroying a camera are tried, each on a new camera with the score back at 0.
    for (const bool charge : {false, true}) {
        SCOPED_TRACE(charge ? "a charge" : "shots");
        attacker->SetIntelScore(0);
        const NetworkedObjectPtr camera = AddObject(nullptr, "cctv");
        auto* hitable = Attach<OfflineHitable>(camera);
        hitable->client = engine::Ref<OfflineUnityClient>(loopback);  // the server's loopback
        hitable->InitializeOfflineServerObject(camera);
        if (charge) {
            const NetworkedObjectPtr c4 = AddObject(attacker, "c4");
            auto* explosive = Attach<OfflineDetonationComponent>(c4);
            // One blast of 500 is far above the 120 that two shots deal, so a single call destroys
            // the camera. The attacker is known only as the owner of the charge.
            hitable->ApplyDamage(*explosive, 500, engine::Vector3{});
        } else {
            const HitObjectRequest shot({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, "rifle", "", camera->gameobjectID, TypeOfHit::Shot);
            hitable->ApplyDamage(body, shot);
            // Intel is paid for the destruction and not for each hit, so the first shot must give
            // nothing.
            EXPECT_EQ(attacker->intelScore(), 0) << "intel before the camera is destroyed";
            hitable->ApplyDamage(body, shot);
        }
        EXPECT_TRUE(hitable->gone()) << hitable->health().currentAmount();
        // Exactly 40 for both ways: the reward comes once, whatever the number of hits.
        EXPECT_EQ(attacker->intelScore(), 40);
    }
}

TEST_F(ClassicRulesTest, ClaimMarksTheCarrierAndNamesTheItem) {
    Item("defuser", 0);
    server->OnObjectiveClaimedByPlayer(attacker);
    EXPECT_TRUE(attacker->hasObjectiveUtility());
    EXPECT_EQ(Count(RS::PlayerCustomPropertiesChanged), 1u);
    // The whole list is compared, so a second notification would fail as well.
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"The defuser was picked up"}));
}

TEST_F(ClassicRulesTest, DropLeavesTheItemWhereTheCarrierStands) {
    Item("defuser", 0);
    Operator(attacker, engine::Vector3{4, 0, 2});
    // The key is written directly, without a call to the server, so the responses counted below
    // come from the drop alone.
    attacker->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
    EXPECT_TRUE(server->DropObjectiveUtility(attacker));
    // The operator is not in this list, so the dropped item is its only entry and can be read at
    // index 0.
    ASSERT_EQ(server->serverNetworkedObjects.size(), 1u);
    const NetworkedObject& dropped = *server->serverNetworkedObjects[0];
    EXPECT_EQ(dropped.objectID, "defuser");
    EXPECT_EQ(dropped.position.x, 4.0f);
    EXPECT_EQ(dropped.position.z, 2.0f);
    EXPECT_FALSE(attacker->customProperties->HasKey("hasObjectiveUtility"));
    // A drop sends two responses: the general one for a new object and the one that tells clients
    // the defuser was dropped.
    EXPECT_EQ(Count(RS::SpawnedNetworkedObject), 1u);
    EXPECT_EQ(Count(RS::DefuserHasBeenDropped), 1u);
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"The defuser has been dropped"}));
}

TEST_F(ClassicRulesTest, ACarrierWithoutAnOperatorSendsTheItemBackToTheDefendersArea) {
    auto area = DefenderArea(9);
    // The return needs a chosen defender area. Area 9 is expected at x = 9, which tells this place
    // from that of any operator.
    server->chosenSpawnpoints[typeid(match::ClassicSpawnPointDefender)] = area;
    Operator(attacker2);
    // The item is on the other attacker, to show that the fallback clears every player and not
    // just the one passed in.
    attacker2->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
    EXPECT_FALSE(server->DropObjectiveUtility(attacker));  // he has no operator
    EXPECT_FALSE(attacker2->hasObjectiveUtility());       // everybody loses the item
    // The key stays, though hasObjectiveUtility() is now false. A normal drop removes the key
    // instead.
    EXPECT_TRUE(attacker2->customProperties->HasKey("hasObjectiveUtility"));
    ASSERT_EQ(server->serverNetworkedObjects.size(), 1u);
    EXPECT_EQ(server->serverNetworkedObjects[0]->position.x, 9.0f);
    // The item is back in the world, but it was not dropped by a carrier, so no drop is announced.
    EXPECT_EQ(Count(RS::DefuserHasBeenDropped), 0u);
}

TEST_F(ClassicRulesTest, ModesWithoutAnObjectiveItemDropNothing) {
    // An empty objective id means a mode without such an item. The attacker gets an operator here,
    // so that a missing one cannot be the reason for the refusal.
    server->objective.clear();
    Operator(attacker);
    EXPECT_FALSE(server->DropObjectiveUtility(attacker));
    EXPECT_TRUE(server->serverNetworkedObjects.empty());
}

TEST_F(ClassicRulesTest, TheItemIsNeitherGivenNorTakenFromTheDeadOrSpectating) {
    Operator(attacker);
    Operator(defender);
    // Each of the three players fails for one reason only: the attacker is spectating, the
    // defender is dead and the second attacker has no operator.
    attacker->offlinePlayerData->isSpectating = true;
    defender->offlinePlayerData->isDead = true;
    server->SetObjectiveUtilityOnPlayer(attacker, true);
    server->SetObjectiveUtilityOnPlayer(defender, true);
    server->SetObjectiveUtilityOnPlayer(attacker2, true);  // no operator
    EXPECT_FALSE(attacker->customProperties->HasKey("hasObjectiveUtility"));
    EXPECT_FALSE(defender->customProperties->HasKey("hasObjectiveUtility"));
    EXPECT_FALSE(attacker2->customProperties->HasKey("hasObjectiveUtility"));
    EXPECT_EQ(Count(RS::PlayerCustomPropertiesChanged), 0u);
}

TEST_F(ClassicRulesTest, DetectingTheMainObjectiveMarksEveryDefenderArea) {
    std::vector<OfflineMarkerComponent*> markers;
    // Three areas get an object with a marker. All of them must be marked, because this rule does
    // not depend on which area was chosen.
    for (int id = 1; id <= 3; ++id)
        markers.push_back(Attach<OfflineMarkerComponent>(AreaObject(DefenderArea(id), "spawnpointClassicDefender")));
    DefenderArea(4);  // no object yet: passed over
    NetworkedObjectPtr bomb = AddObject(nullptr, "bomb");
    Attach<OfflineObjectivePlaceable>(bomb);
    NetworkedObjectPtr side = AddObject(nullptr, "laptopPlaceable");
    // The bomb keeps the component's default and acts as the main objective; this one is switched
    // to a side objective.
    Attach<OfflineObjectivePlaceable>(side)->isMainObjective = false;

    EXPECT_FALSE(server->IsObjectiveDetected(bomb));
    // A side objective is recorded for itself only: the match-wide flag stays off and no settings
    // update goes out. Doing it before the bomb keeps the two effects apart.
    server->ToggleObjectiveDetected(side, true);
    EXPECT_FALSE(server->isMainObjectiveDetected());
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 0u);

    server->ToggleObjectiveDetected(bomb, true);
    EXPECT_TRUE(server->isMainObjectiveDetected());
    for (auto* m : markers) EXPECT_TRUE(m->hasBeenDetected());
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 1u);
    bool stored = false;
    // The key must be present and also true, so a flag stored as false would fail.
    EXPECT_TRUE(settings->matchCustomProperties.TryGetValue("isMainObjectiveDetected", stored) && stored);
    EXPECT_TRUE(server->IsObjectiveDetected(bomb));
    EXPECT_TRUE(server->IsObjectiveDetected(side));

    // A main objective without a state of its own follows the flag; a plain object never does.
    NetworkedObjectPtr second = AddObject(nullptr, "bomb");
    Attach<OfflineObjectivePlaceable>(second);
    EXPECT_TRUE(server->IsObjectiveDetected(second));
    EXPECT_FALSE(server->IsObjectiveDetected(AddObject(nullptr, "plain")));
    server->ToggleObjectiveDetected(AddObject(nullptr, "plain"), true);  // no objective: nothing
    // Only the two toggled objectives have a state of their own, the laptop and the bomb. Asking
    // about the second bomb must not add one, nor must toggling the plain object.
    EXPECT_EQ(server->objectiveDetectedStates.size(), 2u);
}

TEST_F(ClassicRulesTest, EveryMatchSettingsUpdateCarriesTheModesKeysAndTheFortificationCountsTogether) {
    // The client replaces its whole table with each response 7: each must carry both tables.
    auto last = [this] {
        // Searches from the newest response backwards, so each call gives the table a client would
        // hold at that moment. The result is null when no settings update has been sent yet.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->Tag == Tag(RS::MatchSettingsUpdate))
                return std::dynamic_pointer_cast<NetworkHashtable>(std::any_cast<RecordPtr>(it->data));
        return std::shared_ptr<NetworkHashtable>();
    };
    // The limit is set before the module is built from the same data, so that there is a count to
    // publish.
    data->fortificationSettings = {{Fortifications::DOORBARRICADE, 2}};
    auto fortifications = std::make_shared<FortificationModule>(server->match, *server, data, settings);
    server->AddModule(fortifications);
    // Adding the module must already send an update, since nothing else has happened yet.
    ASSERT_TRUE(last());
    EXPECT_TRUE(last()->HasKey("fortificationsLeft"));

    // The mode's own update (the objective detected) keeps the counts in its table.
    NetworkedObjectPtr bomb = AddObject(nullptr, "bomb");
    Attach<OfflineObjectivePlaceable>(bomb);
    server->ToggleObjectiveDetected(bomb, true);
    ASSERT_TRUE(last());
    EXPECT_TRUE(last()->HasKey("isMainObjectiveDetected"));
    EXPECT_TRUE(last()->HasKey("fortificationsLeft")) << last()->ToString();

    // The counts' update keeps the mode's keys.
    fortifications->UpdateFortifications(true);
    // Checked in both directions because the two updates start from different places, the mode and
    // the module, and either could leave out the other's keys.
    ASSERT_TRUE(last());
    EXPECT_TRUE(last()->HasKey("fortificationsLeft"));
    EXPECT_TRUE(last()->HasKey("isMainObjectiveDetected")) << last()->ToString();
}

TEST_F(ClassicRulesTest, ReachingTheChosenDefenderAreaDetectsTheMainObjective) {
    auto chosen = DefenderArea(1), other = DefenderArea(2);
    auto* chosenPoint = Attach<OfflineClassicSpawnPoint>(AreaObject(chosen, "spawnpointClassicDefender"));
    auto* otherPoint = Attach<OfflineClassicSpawnPoint>(AreaObject(other, "spawnpointClassicDefender"));
    NetworkedObjectPtr bomb = AddObject(nullptr, "bomb");
    Attach<OfflineObjectivePlaceable>(bomb);
    // This marker counts its calls and keeps the last player, so the test can tell one detection
    // from several.
    auto* marker = Attach<CountingMarker>(bomb);

    // With no area chosen, no spawn point matches, and the call must do nothing.
    server->SetObjectiveDetected(*chosenPoint, attacker);  // no area chosen yet
    EXPECT_EQ(marker->inside, 0);
    server->chosenSpawnpoints[typeid(match::ClassicSpawnPointDefender)] = chosen;
    // Now an area is chosen, but this is the other one, so the count must stay at 0.
    server->SetObjectiveDetected(*otherPoint, attacker);
    EXPECT_EQ(marker->inside, 0);
    server->SetObjectiveDetected(*chosenPoint, attacker);
    // Only the last of the three calls counts, so the total is 1, and the player who reached the
    // area is passed on to the marker.
    EXPECT_EQ(marker->inside, 1);
    EXPECT_EQ(marker->lastBy, attacker);
}

}  // namespace
}  // namespace offline_server_test
