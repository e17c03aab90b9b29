// The phone's contextual pop-ups: the popup ray's scan in frames of the frame-delay service,
// pass-through chains, blockers, the two-phase hide, the trigger's own test and the held
// item's disabled types, trigger volumes, and the revive popup's hold.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/frame_delay_manager.hpp"
#include "core/platform_handler.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "hud/input/input_components.hpp"
#include "hud/revive_operators.hpp"
#include "hud/touch/popups.hpp"
#include "match/game_mode_events.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::touch {
namespace {

using testing_support::EngineTest;

// A world of thin slabs along +z: a ray hits the nearest slab ahead within its length.
class ScriptedController : public PopupController {
public:
    struct Slab {
        float z;
        engine::Collider* collider;
    };
    std::vector<Slab> slabs;
    bool blocked = false;
    bool current = true;
    int casts = 0;
    engine::Transform* camera = nullptr;

protected:
    bool CastPopupRay(engine::Vector3 origin, engine::Vector3, float distance, engine::RaycastHit& hit) override {
        // Counted before the search, so a ray that misses counts too; tests read this to tell when
        // a scan ran.
        ++casts;
        const Slab* best = nullptr;
        // A slab level with the origin does not count, so a ray continued from a hit point passes
        // the slab it has just hit. With slabs at 1.0 and 1.5 a ray from 0 finds 1.0, and one from
        // 1.0 finds 1.5 if it is at least 0.5 long. Of two slabs at the same z the one added first
        // wins.
        for (const Slab& s : slabs)
            if (s.z > origin.z && s.z - origin.z <= distance && (!best || s.z < best->z)) best = &s;
        if (!best) return false;
        hit.point = {0, 0, best->z};
        hit.normal = {0, 0, -1};
        hit.collider = best->collider;
        return true;
    }
    bool ViewBlocked(engine::Vector3, engine::Vector3) override { return blocked; }
    engine::Transform* CameraTransform() const override { return camera; }
    bool CurrentAndMine() const override { return current; }
};

using Condition = std::tuple<quelmark::ShowPopupOnTrigger*, PopupType, bool>;

// Builds one local attacking operator whose controller casts against scripted slabs, and records
// the two global events the popups raise, in the order they arrive.
class PopupsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // On PC the scan casts nothing, so the platform must be set before the operator is
        // enabled. It is global, and TearDown puts PC back for the tests that follow.
        PlatformHandler::SetPlatformType(PlatformType::Mobile);
        StormvaleNetwork::SetPlayfabId("local");
        match::ShowPopUpOnTriggerCondition::AddGlobalListener(
            match::ShowPopUpOnTriggerCondition::Listener::Bind<&PopupsTest::OnCondition>(this));
        HideAllButtonsEvent::AddGlobalListener(HideAllButtonsEvent::Listener::Bind<&PopupsTest::OnHideAll>(this));
        me = std::make_shared<MatchPlayer>();
        me->playerID = "local";
        me->side = PlayerSide::Attacker;
        auto* cam = engine::GameObject::Create("Camera");
        op = engine::GameObject::Create("Operator");
        // Components are added while the object is inactive, so the first scan does not run before
        // the view, the camera and a test's slabs are in place.
        op->SetActive(false);
        view = op->AddComponent<NetworkView>();
        view->playerID = "local";
        // The view holds the same player object as the fixture, so a later change of me->side
        // reaches the checks with no further call.
        view->_currentPlayerCached = me;
        view->objectType = StreamObjectType::Operator;
        controller = op->AddComponent<ScriptedController>();
        controller->camera = &cam->transform();
    }
    void TearDown() override {
        // Both events are global and the listeners carry this fixture's address; left in place, a
        // later event would call into a destroyed fixture.
        match::ShowPopUpOnTriggerCondition::RemoveGlobalListener(
            match::ShowPopUpOnTriggerCondition::Listener::Bind<&PopupsTest::OnCondition>(this));
        HideAllButtonsEvent::RemoveGlobalListener(HideAllButtonsEvent::Listener::Bind<&PopupsTest::OnHideAll>(this));
        PlatformHandler::SetPlatformType(PlatformType::PC);
        EngineTest::TearDown();
    }
    void OnCondition(quelmark::ShowPopupOnTrigger* const& t, const PopupType& type, const bool& show) {
        conditions.emplace_back(t, type, show);
    }
    void OnHideAll(const bool& popupsOnly) { hideAlls.push_back(popupsOnly); }

    // A trigger offering the type to attacking operators, on a slab at z.
    touch::ShowPopupOnTrigger* Trigger(const char* name, float z, PopupType type, bool passThrough) {
        auto* go = engine::GameObject::Create(name);
        auto* collider = go->AddComponent<engine::BoxCollider>();
        auto* t = go->AddComponent<touch::ShowPopupOnTrigger>();
        t->validPopups[PlayerSide::Attacker][StreamObjectType::Operator] = type;
        t->SetAllowPassthroughRaycast(passThrough);
        controller->slabs.push_back({z, collider});
        return t;
    }
    // Enables the controller (its first scan runs at once) and forgets what that raised.
    void Start() {
        op->SetActive(true);
        conditions.clear();
        hideAlls.clear();
    }
    // Runs of the frame-delay service until the trigger is first raised shown (0 when never
    // within the limit).
    int RunsUntilShown(quelmark::ShowPopupOnTrigger* t, int limit = 12) {
        for (int run = 1; run <= limit; ++run) {
            Frames(1);
            // The record is searched from its start and not cleared here, so a show raised before
            // the call is reported as run 1. Clear conditions first where that matters.
            for (const Condition& c : conditions)
                if (std::get<0>(c) == t && std::get<2>(c)) return run;
        }
        return 0;
    }

    std::shared_ptr<MatchPlayer> me;
    engine::GameObject* op = nullptr;
    NetworkView* view = nullptr;
    ScriptedController* controller = nullptr;
    std::vector<Condition> conditions;
    std::vector<bool> hideAlls;
};

// Each case starts from a fresh scan: enabling shows the first trigger at once, then the chain
// looks for the second from the first hit. At 1.5 the second lies 0.5 past the hit and is found;
// at 1.8 it lies 0.8 past and is out of reach. A delay of 2 means two runs pass and the third does
// the cast.
TEST_F(PopupsTest, APassThroughChainReachesATriggerBehindOneLinkPerDelayOfTwo) {
    struct Case {
        bool firstPassesThrough;
        float secondZ;
        int runsToSecond;  // 0: never found
    } cases[] = {
        {true, 1.5f, 3},   // one link: a delay of 2 runs at the third run
        {true, 1.8f, 0},   // beyond half the ray from the first hit
        {false, 1.5f, 0},  // the first one stops the ray
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondZ);
        controller->slabs.clear();
        auto* first = Trigger("Crate", 1.0f, PopupType::Pickup, c.firstPassesThrough);
        auto* second = Trigger("Rope", c.secondZ, PopupType::Grapple, true);
        // Going inactive and active again restarts the scan. The record is cleared in between, so
        // that what enabling raises at once is kept and front() is the first hit.
        op->SetActive(false);
        conditions.clear();
        op->SetActive(true);
        ASSERT_FALSE(conditions.empty());
        EXPECT_EQ(conditions.front(), (Condition{first, PopupType::Pickup, true})) << "the first hit shows at once";
        EXPECT_EQ(RunsUntilShown(second, 8), c.runsToSecond);
    }
}

// Start() does the first blocked scan. The trigger lets no ray pass, so a scan costs one cast, and
// one more cast within six runs means one retry.
TEST_F(PopupsTest, ABlockerSuppressesThePopupAndTheScanRetriesAfterADelayOfFive) {
    Trigger("Crate", 1.0f, PopupType::Pickup, false);
    controller->blocked = true;
    Start();
    const int casts = controller->casts;
    Frames(5);
    EXPECT_EQ(controller->casts, casts) << "no cast within the delay";
    Frames(1);
    EXPECT_EQ(controller->casts, casts + 1) << "the retry at the sixth run";
    EXPECT_TRUE(conditions.empty());
    controller->blocked = false;
    Frames(6);
    EXPECT_FALSE(conditions.empty());
}

// The ray still hits the crate, so this is not the miss path: the trigger itself is asked and no
// longer qualifies. The six runs hold one scan, hence a single entry.
TEST_F(PopupsTest, ATriggerWhoseShowTurnsFalseIsHiddenAtTheNextScanThatHitsIt) {
    auto* crate = Trigger("Crate", 1.0f, PopupType::Pickup, false);
    op->SetActive(true);
    ASSERT_EQ(controller->tempPopups.size(), 1u);
    crate->SetShow(false);
    hideAlls.clear();
    Frames(6);
    EXPECT_EQ(hideAlls, (std::vector<bool>{true})) << "a trigger that offers nothing hides the popup buttons";
    EXPECT_TRUE(controller->tempPopups.empty());
}

// A miss raises a condition with false for the shown trigger itself, unlike a hit on a trigger
// that offers nothing, which raises the hide-all event.
TEST_F(PopupsTest, AMissHidesEveryShownTriggerAndForgetsIt) {
    auto* crate = Trigger("Crate", 1.0f, PopupType::Pickup, false);
    op->SetActive(true);
    ASSERT_EQ(controller->tempPopups.size(), 1u);
    controller->slabs.clear();
    conditions.clear();
    Frames(5);
    EXPECT_TRUE(conditions.empty()) << "the next scan waits a delay of 5";
    Frames(1);
    EXPECT_EQ(conditions, (std::vector<Condition>{{crate, PopupType::Pickup, false}}));
    EXPECT_TRUE(controller->tempPopups.empty());
}

// ShowPopup is called directly, so the outcome does not depend on the scan's timing. Three
// outcomes must stay apart: a disabled type still raises the condition, with false; a side with no
// entry raises nothing; a listed side without the object's kind raises the hide-all event.
TEST_F(PopupsTest, TheHeldItemsDisabledTypesAndTheSideDecideTheCondition) {
    struct Case {
        const char* what;
        PlayerSide side;
        PopupType disabled;
        std::vector<Condition> expected;
        int hideAlls;
    };
    auto* wall = Trigger("Wall", 1.0f, PopupType::Fortification, false);
    Start();
    const std::vector<Case> cases = {
        {"offered", PlayerSide::Attacker, PopupType(0), {{wall, PopupType::Fortification, true}}, 0},
        {"disabled by the held item", PlayerSide::Attacker, PopupType::Fortification,
         {{wall, PopupType::Fortification, false}}, 0},
        {"another type disabled", PlayerSide::Attacker, PopupType::Pickup, {{wall, PopupType::Fortification, true}}, 0},
        {"a side it does not list", PlayerSide::Defender, PopupType(0), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me->side = c.side;
        controller->UpdateDisabledPopups(c.disabled);
        // Cleared after the side and the disabled types are set, so only what ShowPopup raises is
        // compared.
        conditions.clear();
        hideAlls.clear();
        controller->ShowPopup(wall, true);
        EXPECT_EQ(conditions, c.expected);
        EXPECT_EQ(int(hideAlls.size()), c.hideAlls);
    }
    // The side listed without the controllable kind: the trigger does not qualify.
    me->side = PlayerSide::Attacker;
    view->objectType = StreamObjectType::Drone;
    hideAlls.clear();
    controller->ShowPopup(wall, true);
    EXPECT_EQ(hideAlls, (std::vector<bool>{true}));
    // A view that is not the local player's evaluates nothing.
    view->objectType = StreamObjectType::Operator;
    // The local id is still "local", so the view now belongs to somebody else, while the trigger
    // would again accept its side and kind.
    view->playerID = "other";
    conditions.clear();
    hideAlls.clear();
    controller->ShowPopup(wall, true);
    EXPECT_TRUE(conditions.empty());
    EXPECT_TRUE(hideAlls.empty());
}

TEST_F(PopupsTest, ForcePopupUpdateHidesThePopupButtonsAndForgetsEveryTrigger) {
    Trigger("Crate", 1.0f, PopupType::Pickup, false);
    op->SetActive(true);
    ASSERT_EQ(controller->tempPopups.size(), 1u);
    hideAlls.clear();
    controller->ForcePopupUpdate();
    EXPECT_EQ(hideAlls, (std::vector<bool>{true}));
    EXPECT_TRUE(controller->tempPopups.empty());
    EXPECT_EQ(controller->forcedUpdates, 1);
}

// Twelve runs hold two scan intervals of six, so a scan that was merely waiting would have cast by
// then.
TEST_F(PopupsTest, OffPhonesAndForAnotherControllableTheScanCastsNothing) {
    Trigger("Crate", 1.0f, PopupType::Pickup, false);
    PlatformHandler::SetPlatformType(PlatformType::PC);
    op->SetActive(true);
    Frames(12);
    EXPECT_EQ(controller->casts, 0);
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    // Set before enabling, because the first scan runs within SetActive(true). Switching the
    // object off and on is needed too: the scan that ended on PC does not resume by itself, and
    // without a restart the count would stay 0 whatever this flag says.
    controller->current = false;
    op->SetActive(false);
    op->SetActive(true);
    Frames(12);
    EXPECT_EQ(controller->casts, 0) << "the scan ended; it restarts on the next enable only";
}

// No slabs exist here, so the rays miss and the conditions come from the volume alone. The
// callbacks are called by hand, with no physics step.
TEST_F(PopupsTest, AVolumeTriggerShowsOnEnteringAndHidesOnLeaving) {
    op->SetActive(true);
    op->SetTag("PlayerController");
    auto* body = op->AddComponent<engine::BoxCollider>();
    auto* go = engine::GameObject::Create("Pickup zone");
    auto* zone = go->AddComponent<ShowPopupOnColliderStayTrigger>();
    zone->validPopups[PlayerSide::Attacker][StreamObjectType::Operator] = PopupType::Pickup;
    auto* stranger = engine::GameObject::Create("Someone")->AddComponent<engine::BoxCollider>();
    struct Case {
        const char* what;
        void (ShowPopupOnColliderStayTrigger::*step)(engine::Collider*);
        engine::Collider* who;
        std::vector<Condition> expected;
    } cases[] = {
        {"enter", &ShowPopupOnColliderStayTrigger::OnTriggerEnter, body, {{zone, PopupType::Pickup, true}}},
        {"stay", &ShowPopupOnColliderStayTrigger::OnTriggerStay, body, {{zone, PopupType::Pickup, true}}},
        {"leave", &ShowPopupOnColliderStayTrigger::OnTriggerExit, body, {{zone, PopupType::Pickup, false}}},
        {"an untagged collider", &ShowPopupOnColliderStayTrigger::OnTriggerEnter, stranger, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conditions.clear();
        (zone->*c.step)(c.who);
        EXPECT_EQ(conditions, c.expected);
    }
}

// ---------------------------------------------------------------- revive

class RevivePopupTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StormvaleNetwork::SetPlayfabId("local");
    }
    // An operator of the side with its health and revive popup.
    static OperatorPopup* Operator(const char* id, PlayerSide side, bool knockedOut) {
        return revive_testing::ReviveOperator(id, side, knockedOut);
    }
};

// The hold is split in two so that no test time has to pass: press and release are checked through
// the timed action's running state, and completion by invoking the action's event directly instead
// of waiting 5 seconds.
TEST_F(RevivePopupTest, TheHoldStartsTheCircleBarAReleaseCancelsItAndACompletedHoldRevives) {
    OperatorPopup* reviver = Operator("local", PlayerSide::Attacker, false);
    OperatorPopup* mate = Operator("mate", PlayerSide::Attacker, true);
    auto* inputGo = engine::GameObject::Create("Inputs");
    auto* input = inputGo->AddComponent<OperatorInputsComponent>();
    reviver->SubscribeToInputs(input);
    ASSERT_NE(reviver->revivalComplete, nullptr);
    EXPECT_EQ(reviver->revivalComplete->name, "OnRevivalCompleted");
    EXPECT_FLOAT_EQ(reviver->revivalComplete->delay, 5.0f);

    reviver->SetPlayerToRevive(mate->playerEntity.get());
    input->revive.performed.Invoke();
    EXPECT_TRUE(TimedActionHandler::instance()->IsCurrentlyRunning("CircleProgressBar"));
    input->revive.canceled.Invoke();
    EXPECT_FALSE(TimedActionHandler::instance()->IsCurrentlyRunning("CircleProgressBar"));

    // The completed hold revives a target that is still knocked out, and only then.
    struct Case {
        bool knockedOut;
        const char* line;
    } cases[] = {{true, "Revived player"}, {false, "Revive skipped: the target is no longer knocked out"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The target's state is read when the hold completes, so a mate who is back on his feet by
        // then is skipped.
        mate->playerEntity->healthComponent->SetIsKnockedOut(c.knockedOut);
        // Cleared in each round, or the first case's "Revived player" would be counted in the
        // second.
        log.Clear();
        reviver->revivalComplete->actionEvent.Invoke();
        EXPECT_EQ(log.CountMessage("Revived player"), c.knockedOut ? 1 : 0);
        EXPECT_TRUE(log.Contains(c.line));
    }
    reviver->UnSubscribeFromInputs(input);
    EXPECT_EQ(reviver->revivalComplete, nullptr);
    log.Clear();
    input->revive.performed.Invoke();
    EXPECT_FALSE(TimedActionHandler::instance()->IsCurrentlyRunning("CircleProgressBar")) << "unsubscribed";
}

// These methods take the id that was sent to every client and compare it with their own
// operator's, so a call naming another player changes nothing.
TEST_F(RevivePopupTest, TheReceivingClientFreezesAndUnfreezesOnlyTheNamedOperator) {
    OperatorPopup* mate = Operator("mate", PlayerSide::Attacker, true);
    auto* movement = mate->gameObject().AddComponent<player::MovementController>();
    mate->playerEntity->movementController = engine::Ref<player::MovementController>(movement);
    mate->ReviveStarted("someone else");
    EXPECT_FALSE(movement->frozen);
    // The entry line is logged before the id is compared, so it appears even for another player's
    // id.
    EXPECT_TRUE(log.Contains("Entered Started"));
    mate->ReviveStarted("mate");
    EXPECT_TRUE(movement->frozen);
    EXPECT_TRUE(log.Contains("Set Frozen"));
    mate->ReviveCanceled("mate");
    EXPECT_FALSE(movement->frozen);
    EXPECT_TRUE(log.Contains("ECajnceeled"));
    EXPECT_TRUE(log.Contains("Setfrozen OFF"));
}

// The second operator is knocked out, so his refusal comes from the null controller and not from
// his state.
TEST_F(RevivePopupTest, ANonOperatorControllerOrAStandingOperatorIsNotOfferedTheRevive) {
    OperatorPopup* standing = Operator("mate", PlayerSide::Attacker, false);
    EXPECT_FALSE(standing->CanDisplay(nullptr, PopupType::Revive));
    OperatorPopup* down = Operator("down", PlayerSide::Attacker, true);
    EXPECT_FALSE(down->CanDisplay(nullptr, PopupType::Revive)) << "no controller asking";
}

}  // namespace
}  // namespace quelmark::touch
