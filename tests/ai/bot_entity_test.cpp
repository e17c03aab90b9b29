/*
 * Checks when a bot shoots at its target, which shots near it count as impacts, what it writes
 * into its behaviour tree at spawn and what death and disposal undo, then how the bot directory
 * passes match events on to bots. The tests act on components built by MakeBot and mostly read two
 * outlets: the fires count of the weapon stub, and the text lines in Heard() that the tree's one
 * task appends when an event arrives. The directory tests share a SetUp that claims two of three
 * bots, so a line from the third would betray a delivery to a bot run elsewhere. Delays and
 * cooldowns are waited out with Frames, 60 to the second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/bot_fixture.hpp"
#include "engine/physics.hpp"
#include "engine/physics_layers.hpp"
#include "engine/time.hpp"
#include "support/controller_stubs.hpp"

namespace {

using namespace bot_test;

class BotEntityTest : public BotTest {};

// A target whose head camera stands `angle` degrees off the bot's head forward, 10 m away.
player::PlayerEntity* TargetAt(float angleDegrees) {
    auto* go = engine::GameObject::Create("target");
    // The body is 90 degrees off the bot's forward, so a bot that aimed at the body instead of the
    // head camera would fail the cases that expect a shot.
    auto* target = go->AddComponent<player::PlayerEntity>();
    // The body stands elsewhere: the aim goes to the head camera.
    go->transform().SetPosition({-10, 0, 0});
    auto* head = engine::GameObject::Create("targetHead");
    const float r = angleDegrees * engine::Mathf::Deg2Rad;
    // The angle turns from +z towards +x at the bot's own head height of 1.6, so the aim differs
    // in yaw alone: 10 degrees gives about (1.74, 1.6, 9.85), 0 gives (0, 1.6, 10).
    head->transform().SetPosition({10 * std::sin(r), 1.6f, 10 * std::cos(r)});
    target->headCamera = &head->transform();
    return target;
}

TEST_F(BotEntityTest, TheBotFiresWithinItsAngleOverAClearLineOnceTheReactionDelayHasPassed) {
    const uint32_t wallMask = engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld);
    // The limit lies between 10 and 11 degrees, with 10 itself still firing. The last case repeats
    // the perfect aim of the first, so the wall alone accounts for the missing shot.
    const struct {
        float angle;
        bool wall;
        int fires;
    } cases[] = {{0, false, 1}, {10, false, 1}, {11, false, 0}, {0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << (c.wall ? " behind a wall" : ""));
        Bot bot = MakeBot("bot", match->players[0]);
        bot.entity->sightBlockingLayermask = wallMask;
        engine::GameObject* wall = nullptr;
        if (c.wall) {
            wall = engine::GameObject::Create("wall");
            // Halfway to the target and 4 m wide and high, centred on the line from head to head.
            // Its layer must be in sightBlockingLayermask, or the bot would shoot as if the wall
            // were not there.
            wall->transform().SetPosition({0, 1.6f, 5});
            wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.2f});
            wall->SetLayer(engine::PhysicsLayers::StaticWorld);
        }
        player::PlayerEntity* target = TargetAt(c.angle);
        Frames(1);
        // Setting the target starts the reaction delay, so the ShootTarget call that follows in
        // the same frame must not fire.
        bot.entity->SetCurrentTarget(target);
        bot.entity->ShootTarget();
        EXPECT_EQ(bot.weapons->fires, 0) << "the reaction delay runs first";
        Frames(61);  // past the longest delay (1 s)
        bot.entity->ShootTarget();
        EXPECT_EQ(bot.weapons->fires, c.fires);
        // Each case builds its own bot, target and wall under the same names; what stayed behind
        // would stand in the next case's line of sight.
        engine::DestroyImmediate(bot.go);
        engine::DestroyImmediate(&target->gameObject());
        if (wall) engine::DestroyImmediate(wall);
    }
}

TEST_F(BotEntityTest, ADroneIsAimedAtThroughItsOwnTransform) {
    Bot bot = MakeBot("bot", match->players[0]);
    // A plain Entity has no head camera to aim at, so its own transform is the aim point. It is
    // placed at 1.6, level with the bot's head, to keep the angle at zero.
    auto* drone = engine::GameObject::Create("drone")->AddComponent<Entity>();
    drone->transform().SetPosition({0, 1.6f, 8});
    bot.entity->SetCurrentTarget(drone);
    Frames(61);
    bot.entity->ShootTarget();
    EXPECT_EQ(bot.weapons->fires, 1);
    // The delay has already run out and the target is unchanged, so the angle alone holds back
    // this second shot.
    drone->transform().SetPosition({8, 1.6f, 0});  // 90 degrees off
    bot.entity->ShootTarget();
    EXPECT_EQ(bot.weapons->fires, 1);
    // With no target ShootTarget does nothing; the count stays at the one shot fired at the start.
    bot.entity->SetCurrentTarget(nullptr);
    bot.entity->ShootTarget();
    EXPECT_EQ(bot.weapons->fires, 1);
}

TEST_F(BotEntityTest, TheReactionDelayIsRedrawnOnlyWhenTheTargetChanges) {
    Bot bot = MakeBot("bot", match->players[0]);
    auto* a = engine::GameObject::Create("a")->AddComponent<Entity>();
    auto* b = engine::GameObject::Create("b")->AddComponent<Entity>();
    // The timer holds a moment on the game clock, not a remaining duration: a target set at time t
    // gives a value from t + 0.3 to t + 1.0.
    const float now = engine::Time::time();
    bot.entity->SetCurrentTarget(a);
    const float first = bot.entity->_attackReactionTimer;
    EXPECT_GE(first, now + 0.3f);
    EXPECT_LE(first, now + 1.0f);
    EXPECT_TRUE(bot.entity->IsTargeting(a));
    // Ten frames move the clock on by about 0.17 s, so a redraw for the same target would start
    // from a later time and the exact comparison below would almost surely catch it.
    Frames(10);
    bot.entity->SetCurrentTarget(a);
    EXPECT_EQ(bot.entity->_attackReactionTimer, first);
    // Switching back and forth draws again each time (seeded: the draws differ).
    bot.entity->SetCurrentTarget(b);
    const float second = bot.entity->_attackReactionTimer;
    EXPECT_NE(second, first);
    EXPECT_GE(second, engine::Time::time() + 0.3f);
    bot.entity->SetCurrentTarget(a);
    EXPECT_NE(bot.entity->_attackReactionTimer, second);
    EXPECT_TRUE(bot.entity->IsTargeting(a));
    EXPECT_FALSE(bot.entity->IsTargeting(b));
}

TEST_F(BotEntityTest, AShotCountsBySenderDistanceOrElseByWhereItLands) {
    // The bot's centre of mass stands at (0, 1, 0); distances along +x.
    const struct {
        float sender, hit;
        bool impact;
    } cases[] = {{0.5f, 15, false}, {0.5f, 5, true}, {1, 15, false}, {1, 5, true},
                 {20, 15, false},   {20, 5, true},   {15, 15, true},  {19.9f, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sender << " / " << c.hit);
        Heard().clear();
        // A new bot for each case, because no time passes between cases and a bot that had just
        // reported an impact would still be in its three second cooldown.
        Bot bot = MakeBot("bot", match->players[0]);
        bot.entity->HandleForeignImpact({c.sender, 1, 0}, {c.hit, 1, 0});
        EXPECT_EQ(Heard().size(), c.impact ? 1u : 0u);
        if (c.impact) {
            // The tree is told where the shot came from, not where it landed.
            EXPECT_EQ(Heard()[0], "bot Impact " + Vec({c.sender, 1, 0}));
        }
        engine::DestroyImmediate(bot.go);
    }
}

TEST_F(BotEntityTest, AtMostOneImpactReachesTheTreeInThreeSeconds) {
    Bot bot = MakeBot("bot", match->players[0]);
    // The impact at 0 s is passed on, the one at 1 s falls inside the cooldown and is dropped, and
    // the one at 4 s is past it, which makes two. Each would count by distance alone, as sender
    // and hit are 5 m from the bot.
    for (double at : {0.0, 1.0, 4.0}) {
        while (engine::Time::time() < at) Frames(1);
        bot.entity->HandleForeignImpact({5, 1, 0}, {5, 1, 0});
    }
    EXPECT_EQ(Heard().size(), 2u);
}

TEST_F(BotEntityTest, SpawningSetsSelfAndTeamAndLeavesTheMovementOptionWithoutObjectives) {
    Bot bot = MakeBot("bot", match->players[1]);
    // Players[1] was put on the defending side by the fixture's SetUp, so the Team variable read
    // below must come from the match player.
    bot.entity->ObjectInstantiateOverrides();
    ai::bt::Tree* tree = bot.tree->tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetVariableValue<ai::bt::ComponentHandle>(ai::kSelfEntityVariable)->get(), bot.entity);
    EXPECT_EQ(*tree->GetVariableValue<PlayerSide>(ai::kTeamVariable), PlayerSide::Defender);
    // 7 is the default in kEventTree and lies outside the drawn range 0 to 2, so it shows that no
    // draw took place.
    EXPECT_EQ(*tree->GetVariableValue<int32_t>(ai::kMovementOptionVariable), 7);
    // With objectives the option is drawn from 0, 1 and 2.
    auto* mode = MakeMode<PlainMode>();
    mode->objectives.emplace_back(engine::GameObject::Create("objective")->AddComponent<Entity>());
    bot.entity->ObjectInstantiateOverrides();
    EXPECT_GE(*tree->GetVariableValue<int32_t>(ai::kMovementOptionVariable), 0);
    EXPECT_LT(*tree->GetVariableValue<int32_t>(ai::kMovementOptionVariable), 3);
}

TEST_F(BotEntityTest, ABotWithoutAMatchPlayerKeepsItsTeamAndSaysSoOnce) {
    Bot bot = MakeBot("bot", nullptr);
    // Drops whatever building the bot logged, so the count below covers this one call.
    log.Clear();
    bot.entity->ObjectInstantiateOverrides();
    EXPECT_EQ(*bot.tree->tree()->GetVariableValue<PlayerSide>(ai::kTeamVariable), PlayerSide::None);
    EXPECT_EQ(log.CountSubstring("has no current player"), 1);
}

TEST_F(BotEntityTest, DeathAndDisposalLeaveTheObjectiveZoneAndDisposalRestartsTheTree) {
    Bot bot = MakeBot("bot", match->players[0]);
    // Lets the tree tick, so that its root is running before disposal; the tick count confirms it.
    Frames(2);
    const uint64_t ticks = bot.tree->tree()->tickCount();
    EXPECT_GT(ticks, 0u);
    bot.entity->isInObjectiveZone = true;
    bot.entity->OnDeath();
    EXPECT_FALSE(bot.entity->isInObjectiveZone);
    // Death has already cleared the flag, so it is set again to show that disposal clears it by
    // itself.
    bot.entity->isInObjectiveZone = true;
    bot.entity->DisposeObject();
    EXPECT_FALSE(bot.entity->isInObjectiveZone);
    // The root task returns Running from each update and so does not finish by its own doing;
    // Inactive here means that disposal ended it.
    EXPECT_EQ(bot.tree->tree()->root()->status(), ai::bt::TaskStatus::Inactive);
}

TEST_F(BotEntityTest, ATreeAssetThatDoesNotLoadLeavesTheBotIdleWithItsTreeDisabled) {
    auto* go = engine::GameObject::Create("idle");
    // The object stays inactive until treeAsset is set, because the load is attempted on
    // activation.
    go->SetActive(false);
    auto* tree = go->AddComponent<ai::BehaviorTree>();
    tree->treeAsset = "ai/trees/no_such.tree.json";
    log.Clear();
    go->SetActive(true);
    EXPECT_EQ(tree->tree(), nullptr);
    EXPECT_FALSE(tree->enabled());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // Enabling again without a loaded tree must leave the component disabled, and the calls after
    // it must cope with tree() being null.
    tree->EnableBehavior();
    EXPECT_FALSE(tree->enabled());
    tree->SendEvent("Impact", Vector3{});  // nothing to reach, nothing breaks
    EXPECT_FALSE(tree->SetVariableValue(ai::kTeamVariable, PlayerSide::Attacker));
    Frames(2);
}

// ---------------------------------------------------------------- the directory

class BotDirectoryTest : public BotTest {
protected:
    void SetUp() override {
        BotTest::SetUp();
        // Attackers: "me" (the local player) and bots a1 (run here) and a2 (run elsewhere);
        // defender bot d1 (run here).
        a1 = MakeBot("a1", AddPlayer("a1", PlayerSide::Attacker), {1, 0, 0});
        a2 = MakeBot("a2", AddPlayer("a2", PlayerSide::Attacker), {2, 0, 0});
        d1 = MakeBot("d1", AddPlayer("d1", PlayerSide::Defender), {3, 0, 0});
        // Claiming is what marks a bot as run by this client. a2 has a match player and a side
        // like the others but is left unclaimed, so it serves as the bot that must stay silent.
        Directory()->AIControllerClaimed(a1.view);
        Directory()->AIControllerClaimed(d1.view);
    }
    Bot a1, a2, d1;
};

TEST_F(BotDirectoryTest, APlantPingIsDirectAndOtherPingsAreCommandsForThePingersSide) {
    Directory()->OnPingPosition("me", {1, 2, 3}, PingType::Plant, {0, 1, 0}, 9);
    Directory()->OnPingPosition("me", {4, 5, 6}, PingType::Danger, {0, 1, 0}, 9);
    Directory()->OnPingPosition("p2", {7, 8, 9}, PingType::Defend, {0, 1, 0}, 9);
    // An id that no match player has is dropped, even for a Plant ping that would otherwise be
    // sent as Direct.
    Directory()->OnPingPosition("nobody", {7, 8, 9}, PingType::Plant, {0, 1, 0}, 9);
    // Direct carries type, position, normal and layer, while Command carries type and position. d1
    // hears neither of the attackers' pings, and a2, though an attacker, is not run here.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a1 Direct 3 1,2,3 0,1,0 9", "a1 Command 1 4,5,6",
                                                 "d1 Command 2 7,8,9"}));
}

TEST_F(BotDirectoryTest, ADeathReachesTheVictimsSideBotsRunHereOnly) {
    auto* body = engine::GameObject::Create("body")->AddComponent<Entity>();
    body->transform().SetPosition({5, 0, 5});
    // The position sent to allies is that of the victim's operator, (5, 0, 5), not the zero vector
    // that comes with the event.
    match->players[0]->currentOperator = body;
    match::OnPlayerDiedEvent().Invoke(match->players[0], match->players[1], "AR04", Vector3{});
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a1 AllyDeath 5,0,5"}));
    // A victim without an operator sends nothing.
    Heard().clear();
    match->players[1]->currentOperator = nullptr;
    match::OnPlayerDiedEvent().Invoke(match->players[1], match->players[0], "AR04", Vector3{});
    EXPECT_TRUE(Heard().empty());
}

TEST_F(BotDirectoryTest, ImpactsGoByIdentityUnlessFromTheControllerAndOnlyToBotsRunHere) {
    auto identity = std::make_shared<IdentityType>();
    identity->addressableHashTableID = 0x51;
    d1.entity->identityType = identity;
    a2.entity->identityType = identity;
    // The sender is 2 m from the centre of d1 and 4 m from that of a1, so both would count by
    // distance; the identity picks d1. a2 shares that identity but is not claimed.
    Directory()->HitImpactTrigger({5, 1, 0}, {5, 1, 0}, 0x51, false);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"d1 Impact 5,1,0"}));
    Heard().clear();
    // 200 frames are about 3.3 s, just over the three second cooldown d1 entered with its first
    // impact.
    Frames(200);  // the cooldowns end
    // With the last argument true the identity is ignored: 0 matches neither bot, yet both claimed
    // bots hear the impact, in the order they were claimed.
    Directory()->HitImpactTrigger({5, 1, 0}, {5, 1, 0}, 0, true);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a1 Impact 5,1,0", "d1 Impact 5,1,0"}));
}

TEST_F(BotDirectoryTest, ClaimsListTheBotsRunHereAndAnUnclaimRemovesOne) {
    EXPECT_TRUE(Directory()->IsAIControlledByLocalClient("a1"));
    EXPECT_FALSE(Directory()->IsAIControlledByLocalClient("a2"));
    Directory()->AIControllerUnClaimed(a1.view);
    EXPECT_FALSE(Directory()->IsAIControlledByLocalClient("a1"));
    ASSERT_EQ(Directory()->controlledPlayers.size(), 1u);
    EXPECT_EQ(Directory()->controlledPlayers[0].get(), d1.entity);
}

TEST_F(BotDirectoryTest, CalloutsAreRateLimitedAndOnlyForTheLocalPlayersSide) {
    // Collects the names of the lines played so far, leaving out other recorded voice operations.
    // The recorder keeps its calls until Reset, so sizes add up across callouts.
    auto said = [] {
        std::vector<std::string> names;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine") names.push_back(c.line.Name);
        return names;
    };
    Directory()->VoiceCallout(VoiceCalloutType::IsKnockedOut, d1.entity, nullptr);  // the other side
    EXPECT_TRUE(said().empty());
    Directory()->VoiceCallout(VoiceCalloutType::IsKnockedOut, a1.entity, nullptr);
    // A second bot on the same side is silenced too, so the limit is shared between bots and not
    // kept for each one.
    Directory()->VoiceCallout(VoiceCalloutType::IsKnockedOut, a2.entity, nullptr);
    EXPECT_EQ(said(), (std::vector<std::string>{"ImDown"}));
    Frames(601);  // 10 s
    Directory()->VoiceCallout(VoiceCalloutType::IsKnockedOut, a2.entity, nullptr);
    EXPECT_EQ(said().size(), 2u);
    int hostile = 0, hostiles = 0;
    // Two callouts in one frame must give one line, whose name varies between rounds. The first
    // round follows a knock-out callout with no wait, so it also shows that the two callout types
    // are limited separately. With 40 rounds, at least 9 must fall on each side of the name test.
    for (int i = 0; i < 40; ++i) {
        testsupport::VoiceRecorder().Reset();
        Directory()->VoiceCallout(VoiceCalloutType::HostileEngagement, a1.entity, match->players[0]);
        Directory()->VoiceCallout(VoiceCalloutType::HostileEngagement, a1.entity, match->players[0]);
        ASSERT_EQ(said().size(), 1u);
        (said()[0] == "HostileEngagement" ? hostile : hostiles) += 1;
        // One frame past 30 s, long enough for this callout type to speak again in the next round.
        Frames(30 * 60 + 1);
    }
    EXPECT_GT(hostile, 8);
    EXPECT_GT(hostiles, 8);
}

TEST_F(BotDirectoryTest, PatrolPointsAreHandedOutInTurnAndDetectedObjectivesInOneRefilledList) {
    // With no patrol points the answer is the zero vector.
    EXPECT_EQ(Directory()->GetPatrolPositionSequential(), Vector3{});
    for (float x : {10.0f, 20.0f, 30.0f}) {
        auto* p = engine::GameObject::Create("patrol");
        p->transform().SetPosition({x, 0, 0});
        Directory()->patrolPoints.emplace_back(&p->transform());
    }
    std::vector<float> xs;
    // Four requests for three points, so the last one wraps round to the first.
    for (int i = 0; i < 4; ++i) xs.push_back(Directory()->GetPatrolPositionSequential().x);
    EXPECT_EQ(xs, (std::vector<float>{10, 20, 30, 10}));
    bool last = false;
    // Stops at the first draw of the last point. If the three points are equally likely, missing
    // it 200 times in a row is practically impossible, so a failure means the range ends too
    // early.
    for (int i = 0; i < 200 && !last; ++i) last = Directory()->GetRandomPatrolPosition().x == 30;
    EXPECT_TRUE(last) << "every patrol point can be drawn";

    auto* mode = MakeMode<PlainMode>();
    auto* seen = engine::GameObject::Create("seen")->AddComponent<match::ObjectiveEntity>();
    auto* hidden = engine::GameObject::Create("hidden")->AddComponent<match::ObjectiveEntity>();
    seen->m_isDetected = true;
    mode->objectives = {engine::Ref<Entity>(seen), engine::Ref<Entity>(hidden)};
    const auto& first = Directory()->GetObjectives(true);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].get(), seen);
    hidden->m_isDetected = true;
    const auto& second = Directory()->GetObjectives(true);
    // Both calls return the same list, so a reference kept from an earlier call changes its
    // contents on the next one. That is why first is checked before the second call.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.size(), 2u);
    // Without the filter the mode's own list is returned by reference, not a copy.
    EXPECT_EQ(&Directory()->GetObjectives(false), &mode->objectives);
}


// A controllable standing on an object (its transform is what the directory looks at).
class Standing : public quelmark::testing::StubNetworkedController {
public:
    explicit Standing(engine::Transform* t) : t_(t) {}
    engine::Transform* transformRef() const override { return t_; }

private:
    engine::Transform* t_;
};

TEST_F(BotDirectoryTest, RegistrationsListBotsApartFromPlayersAndAppendWithoutATest) {
    auto* humanGo = engine::GameObject::Create("human");
    auto* human = humanGo->AddComponent<player::PlayerEntity>();
    Standing bot(&a1.go->transform()), person(&humanGo->transform()), nothing(&engine::GameObject::Create("rock")->transform());
    // This flag, set by hand here, goes with a1 being listed under aiAgents, while the human,
    // whose flag is left alone, goes to players.
    a1.entity->isAI = true;
    RegisterControllerEvent().Invoke(&bot);
    RegisterControllerEvent().Invoke(&person);
    RegisterControllerEvent().Invoke(&bot);  // twice: listed twice
    // The rock has no player entity on it, so it must appear in none of the lists.
    RegisterControllerEvent().Invoke(&nothing);
    ai::AIManager* d = Directory();
    ASSERT_EQ(d->aiAgents.size(), 2u);
    EXPECT_EQ(d->aiAgents[0].get(), a1.entity);
    ASSERT_EQ(d->players.size(), 1u);
    EXPECT_EQ(d->players[0].get(), human);
    // The two bot listings and the human: bots count among the player entities as well.
    // allEntities keeps the order of registration, which puts the human at index 1.
    EXPECT_EQ(d->playerEntities.size(), 3u);
    ASSERT_EQ(d->allEntities.size(), 3u);
    EXPECT_EQ(d->allEntities[1].get(), human);
    UnregisterControllerEvent().Invoke(&bot);
    EXPECT_EQ(d->aiAgents.size(), 1u) << "one check-out removes one listing";
    EXPECT_EQ(d->allEntities.size(), 2u);
    d->Dispose();
    EXPECT_TRUE(d->aiAgents.empty());
    EXPECT_TRUE(d->playerEntities.empty());
}

}  // namespace
