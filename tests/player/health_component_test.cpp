/*
 * Feeds a health component with records, synchronised values and direct calls, and checks which of
 * them change the health and which events come out. HealthEvents subscribes to one component and
 * counts what it raises, while the fixture wraps a damage or heal in a message and hands it to the
 * client as if it had arrived. Many tests pair this client's own operator with a copy of another
 * client's, since ownership decides who applies a heal and who raises events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "net/replication/rpc.hpp"
#include "player/death_camera.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

// Counts of every event a health component raises.
struct HealthEvents {
    int removed = 0, added = 0, noHealth = 0, localDamage = 0, foreignDamage = 0, knockedOut = 0, revived = 0;
    std::vector<std::pair<ScreenEffects, bool>> screen;
    std::string foreignOwner;

    // The listeners capture this and nothing here removes them, so the counter must stay where it
    // was built and outlive the raises it listens for. A loop that builds a new one for the same
    // component clears the events it will raise again.
    explicit HealthEvents(HealthComponent& h) {
        h.healthRemovedEvent->AddListener([this](const DecreaseHealthEvent&) { ++removed; });
        h.healthAddedEvent->AddListener([this] { ++added; });
        h.noHealthEvent->AddListener([this] { ++noHealth; });
        h.onLocalObjectReceivedDamage->AddListener([this](const std::string&, const StatsPtr&) { ++localDamage; });
        h.onForeignObjectReceivedDamage->AddListener([this](const std::string& owner, const StatsPtr&) {
            ++foreignDamage;
            foreignOwner = owner;
        });
        h.onKnockedOut.AddListener([this] { ++knockedOut; });
        h.onRevived.AddListener([this] { ++revived; });
        h.screenEffectsEvent->AddListener([this](const ScreenEffects& e, const bool& on) { screen.emplace_back(e, on); });
    }
};

class HealthComponentTest : public PlayerWorldTest {
protected:
    static HealthComponent& Health(PlayerEntity& e) { return *e.GetComponent<HealthComponent>(); }
    static Guid IdOf(PlayerEntity& e) { return e.GetComponent<NetworkView>()->objectID; }

    // Raises the client's message event directly. Tests read the result on the next line, so they
    // rely on the record being handled inside this call.
    void Deliver(RS tag, RecordPtr record) {
        OfflineMessageReceivedEventsArgs args(static_cast<uint16_t>(tag), std::move(record));
        client->InvokeMessageReceived(args);
    }
    void DeliverDamage(PlayerEntity& e, float damage) {
        Deliver(RS::DecreaseHealth, std::make_shared<DecreaseHealthEvent>(damage, "p2", engine::Vector3{1, 0, 0}, IdOf(e)));
    }
    void DeliverHeal(PlayerEntity& e, float amount) {
        auto heal = std::make_shared<AddHealthEvent>();
        heal->amount = amount;
        heal->gameobjectID = IdOf(e);
        Deliver(RS::AddHealth, heal);
    }
};

TEST_F(HealthComponentTest, AreaHitsLeaveAnOperatorsHealthAloneAndTheAuthoritysRecordTakesIt) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e);
    HealthComponent& h = Health(*e);
    EXPECT_EQ(h.GetTypesToAttach(), std::vector<std::string>{"OfflinePlayerHitable"});
    HealthEvents events(h);
    const float full = h.GetHealth();
    // More than 50 keeps both the ignored 40 and the delivered 30 from emptying the bar, so
    // noHealthEvent has no cause to be raised.
    ASSERT_GT(full, 50.0f);

    // If both local calls counted, 40 off and 10 back would leave full - 30, not full.
    h.DecreaseHealth(40.0f, TypeOfHit::Shot);
    h.AddHealth(10.0f);
    EXPECT_EQ(h.GetHealth(), full) << "local decreases and additions are ignored";
    EXPECT_EQ(events.removed + events.noHealth, 0);

    DeliverDamage(*e, 30.0f);
    EXPECT_EQ(h.GetHealth(), full - 30.0f);
    EXPECT_EQ(events.removed, 1);
    EXPECT_EQ(events.localDamage, 1);
}

// Health that lands on zero takes a different event path from health that is merely reduced:
// noHealthEvent is raised in place of healthRemovedEvent, while the local damage event is raised
// either way.
TEST_F(HealthComponentTest, ARecordLeavingExactlyZeroRaisesTheBaseEventsButNoRemovedHealth) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    HealthEvents own(Health(*mine));
    HealthEvents other(Health(*copy));
    // Starting at 30 makes a hit of 30 leave exactly 0. The listeners are already attached, so
    // setting the health must not raise the events counted below either.
    Health(*mine).SetHealth(30);
    Health(*copy).SetHealth(30);

    DeliverDamage(*mine, 30.0f);
    DeliverDamage(*copy, 30.0f);
    EXPECT_EQ(Health(*mine).GetHealth(), 0.0f);
    EXPECT_EQ(own.removed, 0);
    EXPECT_EQ(own.noHealth, 1);
    EXPECT_EQ(own.localDamage, 1);
    EXPECT_EQ(Health(*copy).GetHealth(), 0.0f) << "every copy follows the record";
    EXPECT_EQ(other.removed + other.noHealth + other.localDamage, 0) << "the events are the owner's";
}

TEST_F(HealthComponentTest, HealingRecordsApplyOnTheOwnersClientOnlyAndStopAtTheMaximum) {
    struct Case {
        const char* name;
        bool owner;
        float amount;
        float expectedFromFifty;  // negative: the maximum
        int added;
        int warnings;
    };
    // Each case starts at 50: 50 + 20 gives 70, 50 + 500 is cut to the maximum, and the last two
    // leave 50. The NaN is refused with a warning, the other client's heal silently. The -1 makes
    // the test read the maximum from the component, so the table does not fix its value.
    const Case cases[] = {
        {"a heal on the owner", true, 20, 70, 1, 0},
        {"a heal past the maximum", true, 500, -1, 1, 0},
        {"a heal of another client's operator", false, 20, 50, 0, 0},
        {"a heal that is not a number", true, std::numeric_limits<float>::quiet_NaN(), 50, 0, 1},
    };
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerEntity& e = c.owner ? *mine : *copy;
        HealthComponent& h = Health(e);
        // The reset comes before the listeners, so it cannot count as an added heal.
        h.SetHealth(50);
        HealthEvents events(h);
        log.Clear();
        DeliverHeal(e, c.amount);
        EXPECT_EQ(h.GetHealth(), c.expectedFromFifty < 0 ? h.GetMaxHealth() : c.expectedFromFifty);
        EXPECT_EQ(events.added, c.added);
        EXPECT_EQ(log.Count(engine::LogType::Warning), c.warnings);
        // This iteration's counter dies here while the component lives on to the next case, whose
        // heal would otherwise call a listener with a dangling this.
        h.healthAddedEvent->RemoveAllListeners();
    }
}

TEST_F(HealthComponentTest, TheGadgetsHealReachesEveryCopyWithTheHealingEffectAndIgnoresNonNumbers) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy);
    HealthComponent& h = Health(*copy);
    HealthEvents events(h);
    h.SetHealth(50);

    NetworkView* view = copy->GetComponent<NetworkView>();
    bool listed = false;
    for (const DRPCPtr& entry : view->rpcs.entries) listed = listed || (entry && entry->methodName == "AddHealthFromMahirGadget");
    ASSERT_TRUE(listed) << "the heal is a remote call of the operator's view";
    // The copy belongs to another client, where a heal record would be ignored. This call still
    // takes 50 to 70, and the next one stops at the maximum instead of 1070.
    h.AddHealthFromMahirGadget(20);
    EXPECT_EQ(h.GetHealth(), 70.0f) << "no ownership test";
    h.AddHealthFromMahirGadget(1000);
    EXPECT_EQ(h.GetHealth(), h.GetMaxHealth());
    EXPECT_EQ(events.added, 2);
    EXPECT_EQ(events.screen, (std::vector<std::pair<ScreenEffects, bool>>{{ScreenEffects::Healing, true},
                                                                          {ScreenEffects::Healing, true}}));

    // Back to 50, away from both ends, so a value that emptied or filled the bar would show.
    h.SetHealth(50);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        log.Clear();
        h.AddHealthFromMahirGadget(bad);
        EXPECT_EQ(h.GetHealth(), 50.0f) << bad << " would otherwise empty or fill the bar";
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    }
    EXPECT_EQ(events.added, 2);
    EXPECT_EQ(events.screen.size(), 2u);
}

TEST_F(HealthComponentTest, TheKnockOutHookRaisesByTheNewValueAndTheTemplateMovesTheStance) {
    struct Case {
        bool oldValue, newValue;
        int knockedOut, revived;
    };
    // A new value of true raises onKnockedOut even when the old one was true as well. A new value
    // of false raises onRevived just when it ends a knock-out, so false to false is silent.
    const Case cases[] = {{false, true, 1, 0}, {true, true, 1, 0}, {true, false, 0, 1}, {false, false, 0, 0}};
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e);
    HealthComponent& h = Health(*e);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldValue << " -> " << c.newValue);
        HealthEvents events(h);
        h.OnKnockoutStateChanged(c.oldValue, c.newValue);
        EXPECT_EQ(events.knockedOut, c.knockedOut);
        EXPECT_EQ(events.revived, c.revived);
        // The counter goes out of scope here, and the next case and the synchronised changes after
        // the loop can raise these events again.
        h.onKnockedOut.RemoveAllListeners();
        h.onRevived.RemoveAllListeners();
    }

    // The synchronised value through the view: the template's bindings set the movement state.
    NetworkView* view = e->GetComponent<NetworkView>();
    MovementController* mc = e->movementController.get();
    view->OnSyncValueChange("isKnockedOut", std::any(true));
    EXPECT_TRUE(h.isKnockedOut());
    EXPECT_TRUE(mc->isKnockedOut());
    EXPECT_EQ(mc->stanceState(), StanceState::KnockedOut);
    view->OnSyncValueChange("isKnockedOut", std::any(false));
    EXPECT_FALSE(h.isKnockedOut());
    EXPECT_FALSE(mc->isKnockedOut());
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
}

// The view's currentOwner decides whether a bot's hooks raise anything. Run by me, one knock-out
// and one revival are each raised once; run by p2, both calls stay silent.
TEST_F(HealthComponentTest, ABotRunByAnotherClientRaisesNoKnockOutEventsHere) {
    for (const char* maintainer : {"p2", "me"}) {
        SCOPED_TRACE(maintainer);
        auto* go = engine::GameObject::Create(std::string("bot of ") + maintainer);
        auto* view = go->AddComponent<AINetworkView>();
        view->currentOwner = maintainer;
        auto* h = go->AddComponent<HealthComponent>();
        HealthEvents events(*h);
        h->OnKnockoutStateChanged(false, true);
        h->OnKnockoutStateChanged(true, false);
        const int expected = std::string(maintainer) == "me" ? 1 : 0;
        EXPECT_EQ(events.knockedOut, expected);
        EXPECT_EQ(events.revived, expected);
    }
}

TEST_F(HealthComponentTest, ASpawnAlreadyKnockedOutStartsKnockedOut) {
    auto data = SpawnData("TestOpMedium");
    // The flag travels in the spawn data and the test sends no synchronised change afterwards, so
    // the state must be taken up from that data.
    data->Add("isKnockedOut", true);
    Guid id = SpawnRemote("TestOpMedium", data);
    // The entity is looked up afresh each frame, and the wait ends once its arms exist or after 20
    // frames, so a failed spawn ends in the assertion below instead of hanging.
    for (int i = 0; i < 20 && !(EntityOf(id) && EntityOf(id)->playerArmsEntity()); ++i) Frames(1);
    PlayerEntity* e = EntityOf(id);
    ASSERT_TRUE(e);
    EXPECT_TRUE(Health(*e).isKnockedOut());
    EXPECT_TRUE(e->movementController->isKnockedOut());
}

TEST_F(HealthComponentTest, TheHealthRecordGoesToTheOwnersHudOrToTheForeignDamageEvent) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    std::vector<float> hud;
    LocalHealthUpdate::Listener onHud([&](const StatsPtr& s) { hud.push_back(s ? s->currentAmount() : -1.0f); });
    // The listener is global and captures the local hud by reference, so it is removed before the
    // test ends.
    LocalHealthUpdate::AddGlobalListener(onHud);
    HealthEvents other(Health(*copy));

    // The record goes into std::any as a RecordPtr, since any keeps the exact static type and not
    // a base of it. The own operator's 90 must reach the HUD; the copy's 60 must not appear there.
    mine->GetComponent<NetworkView>()->OnSyncValueChange("healthStat", std::any(RecordPtr(std::make_shared<Stats>(0, 130, 90))));
    copy->GetComponent<NetworkView>()->OnSyncValueChange("healthStat", std::any(RecordPtr(std::make_shared<Stats>(0, 130, 60))));
    Health(*mine).UpdateHealthUI();
    LocalHealthUpdate::RemoveGlobalListener(onHud);

    EXPECT_EQ(hud, (std::vector<float>{90, 90})) << "the arriving record, then the held one";
    EXPECT_EQ(other.foreignDamage, 1);
    EXPECT_EQ(other.foreignOwner, "p2");
}

TEST_F(HealthComponentTest, ARevivingTeammateSendsReviveThroughTheKnockedOutOperatorsView) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy);
    // Drops what spawning sent, so the count and back() below see just the revive call.
    server->got.clear();
    Health(*copy).RevivePlayer();
    ASSERT_EQ(server->Count(RQ::RPC), 1);
    auto sent = std::dynamic_pointer_cast<RPCEvent>(std::any_cast<RecordPtr>(server->got.back().data));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->methodName, "Revive");
    EXPECT_EQ(sent->rpc, RPCTypes::ToAll);
    EXPECT_TRUE(sent->itemValues.empty());
}

// The ended match cuts the death short: the operator keeps its active object and isAlive although
// its health is zero.
TEST_F(HealthComponentTest, ADeathAfterTheMatchEndedOnlyEmptiesTheHealthAndMovesThePushPoint) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e && e->playerModelEntity);
    ControllerHandler::instance();
    match->matchState = MatchState::MatchEndedPhase;
    Health(*e).HandleDeath({3, 0, 4});
    // Several frames pass first, so a step deferred by the death would have had time to show.
    Frames(5);
    EXPECT_EQ(Health(*e).GetHealth(), 0.0f);
    EXPECT_EQ(e->playerModelEntity->physicsAffectorPos, (engine::Vector3{3, 0, 4}));
    EXPECT_TRUE(e->gameObject().activeSelf()) << "the view is not disabled";
    EXPECT_TRUE(e->isAlive);
    EXPECT_TRUE(engine::FindObjectsOfType<BasicDeathCamLogic>(true).empty()) << "no death camera";
}

TEST_F(HealthComponentTest, ALocalDeathWithoutADeathCameraWarnsOnceDisablesTheViewAndSwitchesNothing) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e);
    // Both the id and the asset are emptied, so neither can supply a camera in place of the other.
    Health(*e).deathCamID = nullptr;
    Health(*e).deathCamAsset = {};
    ControllerHandler* handler = ControllerHandler::instance();
    ASSERT_TRUE(handler);
    log.Clear();
    Health(*e).HandleDeath({3, 0, 4});
    // Checked before a frame runs, as a switch begun and finished during the frames would be
    // missed.
    EXPECT_FALSE(handler->isInCooldown) << "no switch was started";
    Frames(5);
    EXPECT_EQ(Health(*e).GetHealth(), 0.0f);
    EXPECT_FALSE(e->gameObject().activeSelf()) << "the view is disabled";
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1) << testing::PrintToString(log.messages(engine::LogType::Warning));
    EXPECT_TRUE(log.Contains("The operator has no death camera to switch to"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    EXPECT_TRUE(engine::FindObjectsOfType<BasicDeathCamLogic>(true).empty());
}

TEST_F(HealthComponentTest, ARemoteOperatorsDeathLeavesItsBodyAsACorpseOnTheHitBoxLayer) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy && copy->playerModelEntity);
    ControllerHandler::instance();
    // The body and its animator are taken now, because after the death the entity no longer refers
    // to its body and could not lead the test to it.
    engine::Ref<PlayerModelEntity> body(copy->playerModelEntity.get());
    engine::Animator* bodyAnimator = copy->GetAnimator(AnimatorType::BODY_ANIMATOR);
    ASSERT_TRUE(bodyAnimator);
    Health(*copy).HandleDeath({0, 0, 9});
    Frames(1);

    EXPECT_FALSE(copy->isAlive);
    EXPECT_FALSE(copy->gameObject().activeSelf());
    EXPECT_FALSE(copy->playerModelEntity) << "the entity lets go of its body";
    ASSERT_TRUE(body);
    EXPECT_EQ(body->gameObject().layer(), 15);
    EXPECT_FALSE(bodyAnimator->enabled());
    EXPECT_EQ(body->physicsAffectorPos, (engine::Vector3{0, 0, 9}));
    EXPECT_FALSE(copy->weaponController->enabled());
    EXPECT_TRUE(engine::FindObjectsOfType<BasicDeathCamLogic>(true).empty()) << "another player's death";
}

TEST_F(HealthComponentTest, DroneAndThrowableHealthAreTheDamageableBase) {
    // No view or owner is set up here: a local decrease of 30 applies at once and leaves 70, where
    // an operator would ignore it.
    auto* drone = engine::GameObject::Create("drone")->AddComponent<DroneHealthComponent>();
    drone->DecreaseHealth(30, TypeOfHit::Shot);
    EXPECT_EQ(drone->GetHealth(), 70.0f);
    EXPECT_EQ(drone->GetTypesToAttach(), std::vector<std::string>{"OfflineHitable"});

    auto* go = engine::GameObject::Create("grenade");
    auto* network = go->AddComponent<ThrowableNetwork>();
    auto* throwable = go->AddComponent<ThrowableHealthComponent>();
    EXPECT_EQ(throwable->throwableNetwork.get(), network);
    throwable->DecreaseHealth(100, TypeOfHit::Shot);
    EXPECT_EQ(throwable->GetHealth(), 0.0f);
}

}  // namespace
