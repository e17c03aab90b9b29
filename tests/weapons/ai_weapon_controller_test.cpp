// The bot's item holder: who may drive it (the client that runs the bot), the trigger released
// at the fourth update after the last shot, the first draw from a fire request, the bot switch
// with hidden first-person items and the aim carried over, the loadout's completion, the
// owner change, and the pick-up of the defuser objective.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "gadgets/pickups/pickups.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/pickup_services.hpp"
#include "held_items_fixture.hpp"
#include "net/replication/network_view.hpp"
#include "net/support/replication_world.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "support/bot_doubles.hpp"
#include "support/log_capture.hpp"
#include "weapons/ai_weapon_controller.hpp"
#include "weapons/reloadable.hpp"

namespace {

using namespace quelmark;
using quelmark::weapons::AIWeaponController;

// A gun that counts its shots and its trigger releases.
class CountingGun : public Weapon {
public:
    int fires = 0;
    int releases = 0;
    int reloads = 0;
    // Fire, Reload and OnRelease replace the base behaviour without calling it, so each call
    // changes only its counter. A test that needs a real interval or a real reload has to bring it
    // itself, as IntervalGun and the Reloadable component do.
    void Fire() override { ++fires; }
    void Reload() override { ++reloads; }
    void OnRelease() override { ++releases; }
    const char* typeName() const override { return "CountingGun"; }
};

// A gun that keeps its fire interval: no shot while the interval runs.
class IntervalGun : public CountingGun {
public:
    void Fire() override {
        // A refused shot is not counted, so fires rises only when the interval has ended or been
        // cleared.
        if (inFireCoolDown) return;
        ++fires;
        RestartFireInterval();
    }
    const char* typeName() const override { return "IntervalGun"; }
};

// An item that counts being set up and put away.
class CountingItem : public Useable {
public:
    int initializes = 0;
    int deinitializes = 0;
    // Counts first and then runs the base, so the item is still set up and put away as usual.
    void Initialize() override {
        ++initializes;
        Useable::Initialize();
    }
    void Deinitialize() override {
        ++deinitializes;
        Useable::Deinitialize();
    }
    const char* typeName() const override { return "CountingItem"; }
};

// An objective carrier (the defuser gadget) whose primary rule the test sets.
class TestCarrier : public quelmark::gadgets::Gadget, public IObjectiveUtility {
public:
    // With false, picking up the objective moves a bot that holds its primary over to the
    // secondary; with true the primary stays in hand.
    bool primaryAllowed = false;
    bool hasObjective() const override { return true; }
    bool allowPrimary() const override { return primaryAllowed; }
    void Drop() override {}
    const char* typeName() const override { return "TestCarrier"; }
};

// The defuser objective: names its gadget item.
class TestDefuser : public Entity, public IGrabbable {
public:
    std::shared_ptr<ItemObject> gadget;
    std::shared_ptr<ItemObject> WepGadgetId() const override { return gadget; }
    void SetWepGadgetId(std::shared_ptr<ItemObject> item) override { gadget = std::move(item); }
    int removes = 0;
    // Only counts, so the objective still exists after a finished grab and the test can read the
    // count.
    void Remove() override { ++removes; }
    bool CanDisplayGrabPopup() override { return true; }
    const char* typeName() const override { return "TestDefuser"; }
};

// Sets up one bot run by this client ("me"), with a rifle and a pistol that each have a
// third-person twin. Tests move the bot elsewhere by setting the view's currentOwner to "p2", and
// take it out of use through the operator controller. Every test also fails at its end if an error
// was logged that the fixture does not expect.
class AIWeaponTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        player::RegisterPlayerTypes();
        bot = engine::GameObject::Create("bot");
        // The object stays inactive while its components are added and linked, and is activated
        // only when the entity has its movement and operator controllers and the operator counts
        // as in use.
        bot->SetActive(false);
        view = bot->AddComponent<AINetworkView>();
        view->currentOwner = "me";
        view->playerIDHash = 7;
        bot->AddComponent<testing_support::RecordingBot>();
        wc = bot->AddComponent<AIWeaponController>();
        entity = bot->AddComponent<player::PlayerEntity>();
        auto* parts = engine::GameObject::Create("parts");
        // This object is not activated by the fixture: the tests read and set the state of the two
        // controllers directly.
        parts->SetActive(false);
        mc = parts->AddComponent<player::MovementController>();
        oc = parts->AddComponent<player::OperatorController>();
        entity->movementController = mc;
        entity->operatorNetwork = oc;
        oc->SetCurrentlyUsed(true);
        bot->SetActive(true);
        // The authored binding of the bot's operator: a switch records the new item's id.
        wc->useableSwitchedWithPrevious.AddListener(recordSwitch_);
        // Both guns join the loadout here: the rifle is the primary that a first draw takes, the
        // pistol the secondary. FinishedSetup later records exactly these two, the rifle first.
        rifle = Gun("rifle", UseableAttribute::Primary, 0.2f, 0.2f);
        pistol = Gun("pistol", UseableAttribute::Secondary, 0.2f, 0.2f, ItemType::Secondary);
        // Whatever was logged while building the bot is dropped, so the check in TearDown covers
        // the test body alone.
        log.Clear();
    }
    // The operator here has no animators, so these complaints of the overrides are expected.
    static bool ExpectedAnimatorComplaint(const std::string& m) {
        static const std::string missingStart = "Animator Type: ";
        static const std::string missingEnd =
            " seems to be missing on PlayerEntity. Check the TP and FP weaponAnimator field";
        static const std::string noWeaponAnimator = "There was no Weapon animator assigned on the weapon: ";
        // The animator type stands in the middle of the message and varies, so only the fixed
        // start and end are compared. Changing the wording of either complaint in the game code
        // makes the tests here fail in TearDown.
        return m.starts_with(noWeaponAnimator) || (m.starts_with(missingStart) && m.ends_with(missingEnd));
    }
    // Nothing else may be logged as an error.
    void TearDown() override {
        // All unexpected messages are gathered before the check, so one failure prints the whole
        // list.
        std::vector<std::string> unexpected;
        for (const std::string& m : log.messages(engine::LogType::Error))
            if (!ExpectedAnimatorComplaint(m)) unexpected.push_back(m);
        EXPECT_TRUE(unexpected.empty()) << testing::PrintToString(unexpected);
        WorldTest::TearDown();
    }

    CountingGun* Gun(const std::string& id, UseableAttribute slot, float from, float to,
                     ItemType type = ItemType::Primary) {
        return WithTwin(held_items::MakeGun<CountingGun>(*wc, entity, id, slot, from, to, type));
    }
    // The item of this operator with a third-person twin, as the loadout mounts it.
    template <class T>
    T* WithTwin(T* item) {
        // The twin is a CountingGun whatever the item is, even for a gadget, so Twin() can read
        // its release count. It shares the item's identity and starts hidden, which means that a
        // twin found active later was shown by the holder.
        item->playerEntity = entity;
        engine::GameObject* twinObject = engine::GameObject::Create(item->entityName + " tp");
        auto* twin = twinObject->AddComponent<CountingGun>();
        twin->identityType = item->identityType;
        twin->isATPWeapon = true;
        twin->playerEntity = entity;
        twin->gameObject().SetActive(false);
        item->linkedWeapon = twin;
        return item;
    }
    // Null when the item has no twin or the twin is not a CountingGun; the tests dereference it
    // only for items that went through WithTwin.
    CountingGun* Twin(Useable* fp) const { return dynamic_cast<CountingGun*>(fp->linkedWeapon.get()); }

    void RunSwitch() {
        // The limit of 600 frames turns a switch that never ends into a failure instead of a hang.
        // The assertion leaves only this helper, so the calling test carries on after a failure.
        for (int i = 0; i < 600 && wc->IsSwitching(); ++i) Frames(1);
        ASSERT_FALSE(wc->IsSwitching());
    }
    // Draws the item and waits until the switch is over, so the test goes on with the item in hand
    // and no switch pending.
    void Hold(Useable* item) {
        wc->SwitchUseable(item, true, false);
        RunSwitch();
    }

    engine::GameObject* bot = nullptr;
    AINetworkView* view = nullptr;
    AIWeaponController* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
    player::OperatorController* oc = nullptr;
    CountingGun* rifle = nullptr;
    CountingGun* pistol = nullptr;

private:
    // The lambda reads oc when a switch happens, so it can be built before SetUp has filled oc. No
    // next item, or one whose identity is not an ItemObjectBase, is recorded as an empty id.
    engine::Delegate<Useable*, Useable*> recordSwitch_{[this](Useable*, Useable* next) {
        const auto* entry = next ? dynamic_cast<const ItemObjectBase*>(next->identityType.get()) : nullptr;
        oc->StateData()->currentWeaponID = entry ? entry->itemId() : std::string();
    }};
};

TEST_F(AIWeaponTest, TheBotEntityMakesTheOperatorABotsAndBothAreTakenFromTheObject) {
    EXPECT_TRUE(entity->isAI);
    // SetUp assigns neither the view nor the bot component to the holder, so it must have found
    // both on its own object.
    EXPECT_EQ(wc->aiView.get(), view);
    EXPECT_NE(wc->aiEntity.get(), nullptr);
}

TEST_F(AIWeaponTest, ItIsInUseHereOnlyWhereTheBotRunsAndIsInUse) {
    EXPECT_TRUE(wc->isCurrentlyUsedAndMine());
    oc->SetCurrentlyUsed(false);
    EXPECT_FALSE(wc->isCurrentlyUsedAndMine());
    // MaintainedHere asks only who runs the bot. Out of use but owned by "me" it stays true, while
    // isCurrentlyUsedAndMine needs both conditions.
    EXPECT_TRUE(wc->MaintainedHere());
    oc->SetCurrentlyUsed(true);
    view->currentOwner = "p2";
    EXPECT_FALSE(wc->isCurrentlyUsedAndMine());
    EXPECT_FALSE(wc->MaintainedHere());
}

TEST_F(AIWeaponTest, FireBeforeAnyDrawDrawsThePrimaryAndFiresNothing) {
    // Marks the loadout as ready without FinishedSetup, which would start the draw by itself; the
    // first fire request thus meets an empty hand.
    wc->SetWeaponsInitialized(true);
    wc->Fire();
    EXPECT_TRUE(wc->IsSwitching());
    // The first request is spent on the draw and is not kept as a shot for later: after the switch
    // the rifle fires only on the second request.
    EXPECT_EQ(rifle->fires + pistol->fires, 0);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    wc->Fire();
    EXPECT_EQ(rifle->fires, 1);
}

TEST_F(AIWeaponTest, TheTriggerIsReleasedOnceAtTheFourthUpdateAfterTheLastShot) {
    Hold(rifle);
    int ammoEvents = 0;
    engine::Delegate<Useable*> onAmmo([&](Useable*) { ++ammoEvents; });
    wc->updateAmmo.AddListener(onAmmo);
    // Each shot is followed by one frame, so update 1 after the last shot has passed when the next
    // loop starts at 2. Updates 2 and 3 still show 0 releases, update 4 shows 1, and update 5
    // stays at 1 because the release is not repeated.
    for (int shot = 0; shot < 3; ++shot) {
        wc->Fire();
        Frames(1);
    }
    EXPECT_EQ(rifle->fires, 3);
    EXPECT_EQ(ammoEvents, 3);
    // The first update after the third shot has run: three more, and only the third releases.
    std::vector<int> releases;
    for (int update = 2; update <= 5; ++update) {
        Frames(1);
        releases.push_back(Twin(rifle)->releases);
    }
    EXPECT_EQ(releases, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_FALSE(wc->firedThisFrame);
    EXPECT_EQ(rifle->releases, 0) << "the first-person item is a hidden logic object";
}

TEST_F(AIWeaponTest, ABotThatKeepsFiringNeverReleases) {
    Hold(rifle);
    // Twenty frames are far longer than the four updates a release takes, so the count must start
    // again with every shot.
    for (int frame = 0; frame < 20; ++frame) {
        wc->Fire();
        Frames(1);
    }
    EXPECT_EQ(Twin(rifle)->releases, 0);
    EXPECT_TRUE(wc->firedThisFrame);
}

TEST_F(AIWeaponTest, FireIsRefusedWhereTheBotIsNotRunOrBusy) {
    Hold(rifle);
    auto* defuser = held_items::MakeItem<quelmark::gadgets::EmpUtilities>(*wc, "defuser");
    // Each case holds a name, a step that sets one obstacle and a step that removes it. The cases
    // share one bot, so a reset that left something behind would spoil the following cases and the
    // shot at the end.
    const std::vector<std::tuple<const char*, std::function<void()>, std::function<void()>>> cases = {
        {"run elsewhere", [&] { view->currentOwner = "p2"; }, [&] { view->currentOwner = "me"; }},
        {"reloading", [&] { rifle->isReloading = true; }, [&] { rifle->isReloading = false; }},
        {"fortifying", [&] { wc->isFortifying = true; }, [&] { wc->isFortifying = false; }},
        {"knocked out", [&] { mc->_isKnockedOut = true; }, [&] { mc->_isKnockedOut = false; }},
        {"defusing",
         [&] {
             // The cache and the shown object stay as they are after the reset; only m_isDefusing
             // is cleared. The final shot therefore also shows that a visible defuser that is not
             // defusing does not block fire.
             wc->empdefuserUseableCache = defuser;
             defuser->m_isDefusing = true;
             defuser->gameObject().SetActive(true);  // a defuser counts while its object is shown
         },
         [&] { defuser->m_isDefusing = false; }},
    };
    for (const auto& [name, set, reset] : cases) {
        set();
        wc->Fire();
        EXPECT_EQ(rifle->fires, 0) << name;
        // A refused request must not turn into a draw either, as it does when the hand is empty.
        EXPECT_FALSE(wc->IsSwitching()) << name;
        reset();
    }
    wc->Fire();
    EXPECT_EQ(rifle->fires, 1);
}

// A bot's view is never "mine": the holder's reload, like its fire, asks whether this client
// runs the bot, so a bot maintained here reloads through its tasks and one run elsewhere does not.
TEST_F(AIWeaponTest, AReloadReachesTheHeldItemWhereTheBotRuns) {
    Hold(rifle);
    ASSERT_FALSE(view->isMine());
    wc->Reload();
    EXPECT_EQ(rifle->reloads, 1);
    view->currentOwner = "p2";
    wc->Reload();
    EXPECT_EQ(rifle->reloads, 1) << "run elsewhere";
    // The owner is put back before the bot is taken out of use, so being out of use is the only
    // thing left that can refuse this reload.
    view->currentOwner = "me";
    oc->SetCurrentlyUsed(false);
    wc->Reload();
    EXPECT_EQ(rifle->reloads, 1) << "not in use";
}

TEST_F(AIWeaponTest, AnEmptyGrenadeIsRefusedSilently) {
    Hold(rifle);
    auto* grenade = held_items::MakeItem<quelmark::gadgets::ThrowableGadget>(*wc, "grenade", 0);
    grenade->SetCurrentAmmo(0);
    ASSERT_LE(grenade->currentAmmo(), 0);
    // The refusal is checked twice, by asking the holder directly and by a real switch request,
    // which must leave the rifle in hand.
    EXPECT_FALSE(wc->CanSwitchToGadget(grenade));
    wc->SwitchUseable(grenade, false, false);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_TRUE(wc->lastNotice.empty()) << "no notice for a bot";
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // Another kind of gadget, made with the same last argument, is accepted, so the refusal
    // concerns the empty throwable and not gadgets in general.
    EXPECT_TRUE(wc->CanSwitchToGadget(held_items::MakeItem<quelmark::gadgets::UtilityUseable>(*wc, "utility", 0)));
}

TEST_F(AIWeaponTest, AGrenadeEmptiedBeforeTheSwitchStartsIsRefusedSilently) {
    Hold(rifle);
    auto* grenade = held_items::MakeItem<quelmark::gadgets::ThrowableGadget>(*wc, "grenade", 1);
    wc->SwitchUseable(grenade, false, false);
    ASSERT_TRUE(wc->IsSwitching()) << "one round left: the request is taken";
    // The round is taken away after the request was accepted but before a frame has run. The ammo
    // must be checked again when the switch starts, or the bot would draw an empty grenade.
    grenade->SetCurrentAmmo(0);
    Frames(1);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_TRUE(wc->lastNotice.empty()) << "no notice for a bot";
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // A switch that gives up at its start must also clear this flag, not only end the switching
    // state.
    EXPECT_FALSE(wc->canBeCancelled);
}

TEST_F(AIWeaponTest, WithoutASpectatorFirstPersonItemsStayHiddenAndTheBodyShowsTheNewItem) {
    Hold(rifle);
    std::vector<Useable*> switched;
    engine::Delegate<Useable*> onSwitched([&](Useable* u) { switched.push_back(u); });
    // The listeners are added after Hold, so the rifle's own draw is not counted and the list must
    // hold the pistol exactly once.
    wc->useableSwitched.AddListener(onSwitched);
    int switchingOut = 0;
    engine::Delegate<> onSwitchingOut([&] { ++switchingOut; });
    rifle->switchingOut.AddListener(onSwitchingOut);
    auto* offHand = held_items::MakeItem<CountingItem>(*wc, "off hand", 1);
    wc->offHandUseable = offHand;
    wc->SwitchUseable(pistol, false, false);
    // The loop is written out instead of calling RunSwitch because the items are looked at after
    // every frame: one shown in the middle of the switch and hidden again would not be noticed at
    // the end.
    bool everShown = false;
    for (int i = 0; i < 600 && wc->IsSwitching(); ++i) {
        Frames(1);
        everShown = everShown || rifle->gameObject().activeSelf() || pistol->gameObject().activeSelf();
    }
    EXPECT_FALSE(everShown);
    EXPECT_EQ(switchingOut, 0) << "nobody watches the put-away";
    EXPECT_EQ(std::make_pair(offHand->initializes, offHand->deinitializes), std::make_pair(0, 0))
        << "the off hand is left alone";
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    EXPECT_EQ(switched, std::vector<Useable*>{pistol});
    EXPECT_EQ(wc->currentThirdPersonWeapon(), Twin(pistol));
    EXPECT_TRUE(Twin(pistol)->gameObject().activeSelf()) << "the body shows the new item";
    EXPECT_FALSE(Twin(rifle)->gameObject().activeSelf());
}

TEST_F(AIWeaponTest, AWatchedBotShowsItsFirstPersonItems) {
    Hold(rifle);
    int switchingOut = 0;
    engine::Delegate<> onSwitchingOut([&] { ++switchingOut; });
    rifle->switchingOut.AddListener(onSwitchingOut);
    auto* offHand = held_items::MakeItem<CountingItem>(*wc, "off hand", 1);
    wc->offHandUseable = offHand;
    // Being watched is the one difference from the test above, and it turns the results round:
    // switchingOut fires once, the off hand is put away once and the pistol's first-person object
    // is shown. The body shows the pistol's twin in both.
    oc->SetSpectatingObject(true);
    wc->SwitchUseable(pistol, false, false);
    RunSwitch();
    EXPECT_EQ(switchingOut, 1);
    EXPECT_EQ(offHand->deinitializes, 1) << "the off hand is put away while watched";
    EXPECT_TRUE(pistol->gameObject().activeSelf());
    EXPECT_FALSE(rifle->gameObject().activeSelf());
    EXPECT_EQ(wc->currentThirdPersonWeapon(), Twin(pistol));
}

TEST_F(AIWeaponTest, TheAimIsCarriedOverASwitch) {
    Hold(rifle);
    for (bool aimed : {true, false}) {
        Useable* from = wc->currentUseable.get();
        // The first pass goes from rifle to pistol aimed, the second from pistol to rifle not
        // aimed. The second pass guards against a switch that simply sets the aim on every new
        // item.
        Useable* to = from == rifle ? static_cast<Useable*>(pistol) : rifle;
        from->isPrepared = aimed;
        wc->SwitchUseable(to, false, false);
        RunSwitch();
        EXPECT_EQ(wc->currentUseable.get(), to);
        EXPECT_EQ(to->isPrepared, aimed) << aimed;
        EXPECT_FALSE(from->isPrepared) << "the item put away is no longer aimed";
    }
}

TEST_F(AIWeaponTest, SetupCompletesOnlyWhereTheBotRunsAndDrawsThePrimary) {
    int mounted = 0;
    engine::Delegate<weapons::WeaponController*> onMounted([&](weapons::WeaponController*) { ++mounted; });
    wc->weaponsMounted.AddListener(onMounted);
    view->currentOwner = "p2";
    // Run elsewhere, the completion does nothing at all: the loadout stays unready and no draw
    // starts, so the same call can succeed once the bot is run here.
    wc->FinishedSetup(false);
    EXPECT_FALSE(wc->weaponsInitialized());
    EXPECT_FALSE(wc->IsSwitching());

    view->currentOwner = "me";
    wc->FinishedSetup(false);
    EXPECT_TRUE(wc->weaponsInitialized());
    ASSERT_TRUE(oc->StateData()->weapons);
    // The size is asserted before the first entry is read, so a missing record fails the test
    // instead of reading past the end.
    ASSERT_EQ(oc->StateData()->weapons->size(), 2u) << "the loadout is recorded";
    EXPECT_EQ((*oc->StateData()->weapons)[0].weaponID, "rifle");
    EXPECT_TRUE(wc->IsSwitching());
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_EQ(mounted, 0) << "a bot announces no mounting";
}

TEST_F(AIWeaponTest, AnOwnerChangeEnablesTheHolderWhereTheBotRunsOrIsWatched) {
    view->OnOwnerChanged("me", "p2");
    EXPECT_FALSE(wc->enabled());
    oc->SetSpectatingObject(true);
    // The owner does not change here; the repeated event only makes the holder decide again now
    // that the bot is watched.
    view->OnOwnerChanged("p2", "p2");
    EXPECT_TRUE(wc->enabled());
    // Watching ends before the bot comes back, so only the ownership can keep the holder enabled.
    oc->SetSpectatingObject(false);
    view->OnOwnerChanged("p2", "me");
    EXPECT_TRUE(wc->enabled());
}

// The reload, the fire interval and the switch of a bot run on its holder, which an owner change
// away disables; handed back, the bot fires and switches again.
TEST_F(AIWeaponTest, ABotHandedAwayAndBackMidReloadShotOrSwitchCanFireAndSwitchAgain) {
    // An IntervalGun is needed because a plain CountingGun fires regardless of the interval, and
    // its shots could not show that the interval was cleared.
    auto* gun = WithTwin(held_items::MakeGun<IntervalGun>(*wc, entity, "carbine", UseableAttribute::Primary, 0.2f, 0.2f));
    gun->coolDownRate = 5;
    auto* timed = gun->gameObject().AddComponent<Reloadable>();
    timed->reloadSpeed = 5;
    timed->OnValidate();
    // Hands the bot to "p2", lets one frame pass with the holder disabled and hands it back. The
    // assertions leave only the lambda, not the test. It is used three times, each time with a
    // different process under way: a reload, a fire interval and a switch.
    const auto awayAndBack = [&] {
        view->OnOwnerChanged("me", "p2");
        ASSERT_FALSE(wc->enabled());
        Frames(1);
        view->OnOwnerChanged("p2", "me");
        ASSERT_TRUE(wc->enabled());
    };
    Hold(rifle);
    Hold(gun);
    ASSERT_EQ(wc->currentUseable.get(), gun);

    // The holder's Reload would end in CountingGun::Reload, which only counts, so the timed reload
    // is started on the component itself.
    timed->Reload();  // as the gun's reload event starts it
    ASSERT_TRUE(gun->isReloading);
    ASSERT_TRUE(timed->reloadOnHolder_) << "a bot's reload runs on its holder";
    awayAndBack();
    EXPECT_FALSE(gun->isReloading);
    // Fire is refused while the gun reloads, so this shot proves that the reload state is gone. It
    // also starts the interval that the next step needs.
    wc->Fire();
    EXPECT_EQ(gun->fires, 1);

    ASSERT_TRUE(gun->inFireCoolDown) << "the interval runs";
    awayAndBack();
    EXPECT_FALSE(gun->inFireCoolDown);
    wc->Fire();
    // IntervalGun counts nothing during its interval, so the second shot shows that the hand-over
    // cleared it.
    EXPECT_EQ(gun->fires, 2);

    wc->SwitchUseable(pistol, false, false);
    // Two frames bring the switch under way but not to its end; both assertions below make sure
    // that the hand-over really interrupts something.
    Frames(2);
    ASSERT_TRUE(wc->IsSwitching());
    ASSERT_TRUE(wc->canBeCancelled) << "cut short while putting the gun away";
    awayAndBack();
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_FALSE(wc->canBeCancelled);
    // The same request is made again and must now run to its end, which a leftover of the
    // interrupted switch could prevent.
    wc->SwitchUseable(pistol, false, false);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    wc->Fire();
    EXPECT_EQ(pistol->fires, 1);
}

TEST_F(AIWeaponTest, TheGadgetControlNeedsTheBotRunHereAndStanding) {
    Hold(rifle);
    auto* charge = WithTwin(held_items::MakeItem<quelmark::gadgets::Gadget>(*wc, "charge", 2));
    wc->gadgets.emplace_back(charge);
    oc->SetCurrentlyUsed(false);  // run here, not in use: still the bot's own request
    // The obstacles are tried one at a time: knocked out but run here, then standing but run
    // elsewhere. Each must be enough to refuse the request.
    mc->_isKnockedOut = true;
    wc->SwitchToGadget();
    EXPECT_FALSE(wc->IsSwitching());
    mc->_isKnockedOut = false;
    view->currentOwner = "p2";
    wc->SwitchToGadget();
    EXPECT_FALSE(wc->IsSwitching());
    view->currentOwner = "me";
    // The bot is still out of use at this point, and the request is taken all the same; Fire and
    // Reload would refuse it in that state.
    wc->SwitchToGadget();
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), charge);
}

TEST_F(AIWeaponTest, TheBodyMirrorsTheRecordOnlyWhereTheBotIsNeitherRunNorWatched) {
    // The record names the pistol through all three calls and nothing is in hand, so only the
    // owner and the watching decide whether the pistol's twin appears.
    oc->StateData()->currentWeaponID = "pistol";
    wc->OnWeaponSwitchOutEvent();  // run here: its own switches move the body
    EXPECT_EQ(wc->currentThirdPersonWeapon(), nullptr);
    view->currentOwner = "p2";
    oc->SetSpectatingObject(true);
    wc->OnWeaponSwitchOutEvent();  // watched here: the first-person side shows it
    EXPECT_EQ(wc->currentThirdPersonWeapon(), nullptr);
    oc->SetSpectatingObject(false);
    wc->OnWeaponSwitchOutEvent();
    EXPECT_EQ(wc->currentThirdPersonWeapon(), Twin(pistol));
    EXPECT_TRUE(Twin(pistol)->gameObject().activeSelf());
}

TEST_F(AIWeaponTest, DeathEmptiesThePlacedListsAndReleasesTheTrigger) {
    Hold(rifle);
    wc->placedUseableGadgets.emplace_back(engine::GameObject::Create("placed")->AddComponent<held_items::TestPlaceable>());
    wc->OnDeath();
    EXPECT_TRUE(wc->placedUseableGadgets.empty());
    // No frame runs after the death, so the trigger is released at once and does not wait for the
    // fourth update.
    EXPECT_EQ(Twin(rifle)->releases, 1);
    EXPECT_FALSE(wc->aiAudioLoopCoroutine.running());
}

// ---------------------------------------------------------------- the pick-up task

class AIPickupTest : public AIWeaponTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the carrier is mounted on its holder.
        AIWeaponTest::SetUp();
        auto* go = engine::GameObject::Create("defuser objective");
        objective = go->AddComponent<TestDefuser>();
        grab = go->AddComponent<quelmark::gadgets::Grabbable>();
        grab->ownerIGrabbable = objective;
        grab->removeLength = 0.1f;
        carrier = held_items::MakeItem<TestCarrier>(*wc, "defuser gadget", 2);
        // No ammo means that the bot does not have the defuser; a completed pick-up raises it to
        // 1.
        carrier->SetCurrentAmmo(0);
        // The objective names the carrier's own item, and that is how the pick-up finds the gadget
        // to fill.
        objective->gadget = std::dynamic_pointer_cast<ItemObject>(carrier->identityType);
    }
    TestDefuser* objective = nullptr;
    quelmark::gadgets::Grabbable* grab = nullptr;
    TestCarrier* carrier = nullptr;
};

TEST_F(AIPickupTest, TheDefuserGoesBackToTheLastMatchingItemAndThePrimaryMakesWayForTheSecondary) {
    Hold(rifle);
    auto* second = held_items::MakeItem<TestCarrier>(*wc, "second carrier", 2);
    second->SetCurrentAmmo(0);
    // Sharing the identity makes both carriers match the objective, so the test can tell which of
    // the two is filled.
    second->identityType = carrier->identityType;
    wc->AIPickup(objective);
    EXPECT_TRUE(grab->grabInProgress()) << "an objective without a view: any client takes it";
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    // The grab takes its removeLength of 0.1 to complete; these frames let it finish before the
    // counts are read.
    Frames(12);
    EXPECT_EQ(objective->removes, 1);
    EXPECT_EQ(second->currentAmmo(), 1) << "the last match wins";
    EXPECT_EQ(carrier->currentAmmo(), 0);
}

TEST_F(AIPickupTest, ACarrierThatAllowsThePrimaryLeavesItInHand) {
    Hold(rifle);
    carrier->primaryAllowed = true;
    wc->AIPickup(objective);
    EXPECT_TRUE(grab->grabInProgress());
    // The grab runs as in the test above, but the rifle stays in hand because allowPrimary is
    // true.
    EXPECT_FALSE(wc->IsSwitching());
}

TEST_F(AIPickupTest, RefusedOrUnmatchedPickUpsDoNothing) {
    Hold(rifle);
    testing_support::LogCapture capture;
    objective->gadget = std::make_shared<ItemObject>();
    // None of the bot's items has this id, so the pick-up ends with the logged message and starts
    // no grab.
    objective->gadget->SetItemId("someone else's");
    wc->AIPickup(objective);
    EXPECT_TRUE(capture.Contains(AIWeaponController::kNoDefuserGadget));
    objective->gadget = std::dynamic_pointer_cast<ItemObject>(carrier->identityType);

    // It has a grab component but is not an IGrabbable; the bare defuser below is the opposite
    // case, an IGrabbable without a grab component.
    auto* plain = engine::GameObject::Create("area")->AddComponent<Entity>();
    plain->gameObject().AddComponent<quelmark::gadgets::Grabbable>();
    wc->AIPickup(plain);  // not the defuser
    wc->AIPickup(nullptr);
    auto* bare = engine::GameObject::Create("bare defuser")->AddComponent<TestDefuser>();
    bare->gadget = objective->gadget;
    wc->AIPickup(bare);  // no grab component: nothing
    // Each entry sets one obstacle with true and removes it with false: out of use, knocked out,
    // fortifying and startDebug. The removal matters, since the last pick-up of this test must
    // succeed.
    for (const auto& refuse : std::vector<std::function<void(bool)>>{
             [&](bool on) { oc->SetCurrentlyUsed(!on); },
             [&](bool on) { mc->_isKnockedOut = on; },
             [&](bool on) { wc->isFortifying = on; },
             [&](bool on) { wc->startDebug = on; },
         }) {
        refuse(true);
        wc->AIPickup(objective);
        refuse(false);
    }
    // One check is enough for all the attempts above: no frame has run since the first, so a grab
    // started by any of them would still be in progress.
    EXPECT_FALSE(grab->grabInProgress());
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_TRUE(plain->gameObject().activeSelf());
    auto* theirs = engine::GameObject::Create("their view")->AddComponent<NetworkView>();
    theirs->playerID = "someone else";
    grab->view = theirs;  // somebody else's: the grab refuses the bot
    wc->AIPickup(objective);
    EXPECT_FALSE(grab->grabInProgress());
    // The view still belongs to someone else, so this flag alone turns the refusal into a grab.
    // The success also shows that none of the earlier obstacles was left in place.
    grab->ignoreOwner = true;  // an objective any client may take
    wc->AIPickup(objective);
    EXPECT_TRUE(grab->grabInProgress());
}

}  // namespace
