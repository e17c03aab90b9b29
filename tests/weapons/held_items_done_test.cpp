// The local operator spawned with a rifle, a pistol and a knife mounts its loadout in first and
// third person, reports it, draws the primary and records it; the remote copy shows the twin of
// the owner's synchronised item; injected input switches primary -> secondary -> knife in the
// authored times. Virtual time, the offline loopback.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_world.hpp"
#include "weapons/loadout_world.hpp"
#include "player/scene_camera_controller.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace player_world;
using loadout_world::kFrame;
using engine::InputInjector;
using engine::KeyCode;
using quelmark::weapons::WeaponController;

constexpr const char* kRifle = "TestRifle";
constexpr const char* kPistol = "TestPistol";
constexpr const char* kKnife = "TestKnife";

class HeldItemsDoneTest : public loadout_world::LoadoutWorldTest {
protected:
    HeldItemsDoneTest() : LoadoutWorldTest({kRifle, kPistol, kKnife}) {}

    // Another player's operator with the same loadout, spawned by the server's message and
    // stepped until both sides of its loadout are mounted.
    PlayerEntity* SpawnRemoteMounted() {
        auto data = std::make_shared<NetworkHashtable>();
        SelectionResult theirs = Loadout();
        theirs.selectionOfPlayerID = "p2";
        data->Add("selection", RecordPtr(std::make_shared<SelectionResult>(theirs)));
        data->Add("StateData", RecordPtr(std::make_shared<OperatorStateData>()));
        const Guid id = SpawnRemote("TestOpMedium", data);
        const bool mounted = Until([&] {
            PlayerEntity* r = EntityOf(id);
            return r && r->weaponController && r->weaponController->weaponsInitialized() &&
                   r->weaponController->thirdPersonIterator >= 3;
        });
        return mounted ? EntityOf(id) : nullptr;
    }
    // The owner's record as the server relays it to this copy.
    void Relay(PlayerEntity& copy, const std::string& current) {
        auto record = std::make_shared<OperatorStateData>();
        record->currentWeaponID = current;
        copy.GetComponent<NetworkView>()->OnSyncValueChange("StateData", std::any(RecordPtr(record)));
        Frames(1, kFrame);
    }

};

TEST_F(HeldItemsDoneTest, TheLocalOperatorMountsDrawsRecordsAndSwitchesWhileTheRemoteCopyShowsTheTwin) {
    engine::GameObject* go = net->InstantiateOperator(Template(), Loadout(), engine::Vector3{}, engine::Quaternion::identity(), 0);
    ASSERT_TRUE(go);
    PlayerEntity* e = go->GetComponent<PlayerEntity>();
    ASSERT_TRUE(e && e->weaponController);
    WeaponController& wc = *e->weaponController;
    int mounted = 0;
    WeaponsMountedEvent::Listener onMounted([&](WeaponController* const&) { ++mounted; });
    wc.weaponsMounted.AddListener(onMounted);

    // Mounted in first and third person, linked both ways, reported once.
    ASSERT_TRUE(Until([&] { return wc.weaponsInitialized(); }));
    EXPECT_EQ(mounted, 1) << "the last first-person item reports the loadout";
    ASSERT_TRUE(Until([&] { return wc.thirdPersonIterator >= 3; }));
    ASSERT_EQ(wc.allUseables.size(), 3u);
    for (const char* id : {kRifle, kPistol, kKnife}) {
        SCOPED_TRACE(id);
        Useable* item = Keyed(wc, id);
        ASSERT_TRUE(item);
        Weapon* twin = item->linkedWeapon.get();
        ASSERT_TRUE(twin);
        EXPECT_TRUE(twin->isATPWeapon);
        EXPECT_EQ(twin->linkedWeapon.get(), item);
        EXPECT_EQ(item->transform().parent(), wc.rootPosition.get());
    }
    EXPECT_EQ(wc.primaryUseable.get(), Keyed(wc, kRifle));
    EXPECT_EQ(wc.secondaryUseable.get(), Keyed(wc, kPistol));
    EXPECT_EQ(wc.primaryKnife.get(), Keyed(wc, kKnife));

    // Selected as the current controllable, the operator draws the primary, and its state
    // record carries it (the template binds the switch to the operator's record).
    OperatorController* oc = e->operatorNetwork.get();
    ASSERT_TRUE(Until([&] { return wc.currentUseable.get() == Keyed(wc, kRifle) && !wc.IsSwitching(); }));
    EXPECT_EQ(ControllerHandler::currentController(), static_cast<IController*>(oc));
    ASSERT_TRUE(oc->StateData());
    EXPECT_EQ(oc->StateData()->currentWeaponID, kRifle);
    ASSERT_TRUE(Until([&] { return !registry->changeControllerRoutine.running() && !fades->blackScreenShown() && !fades->fading(); }));
    ASSERT_TRUE(e->input);
    EXPECT_TRUE(e->input->enabled()) << "the current controllable's controls are mounted";
    EXPECT_EQ(mounted, 2) << "the view's reveal reports the loadout again";

    // The remote copy of another player with the same loadout shows the twin of the item its
    // owner's record names.
    PlayerEntity* remote = SpawnRemoteMounted();
    ASSERT_TRUE(remote);
    WeaponController& rwc = *remote->weaponController;
    Relay(*remote, kPistol);
    Weapon* shown = rwc.currentThirdPersonWeapon();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, Keyed(rwc, kPistol)->linkedWeapon.get());
    EXPECT_TRUE(shown->gameObject().activeSelf());
    EXPECT_EQ(rwc.currentThirdPersonID, kPistol);
    EXPECT_FALSE(rwc.currentUseable) << "a remote copy holds nothing in first person";

    // Primary -> secondary from the switch key: one frame + the rifle's switch-out + the
    // pistol's switch-in, one announcement at the end.
    Useable* rifle = Keyed(wc, kRifle);
    Useable* pistol = Keyed(wc, kPistol);
    Useable* knife = Keyed(wc, kKnife);
    std::vector<Useable*> switched;
    UseableSwitchedEvent::Listener onSwitched([&](Useable* const& item) { switched.push_back(item); });
    wc.useableSwitched.AddListener(onSwitched);
    auto timeSwitch = [&](KeyCode key, Useable* target) {
        const size_t before = switched.size();
        InputInjector::KeyDown(key);
        int frames = 0;
        // The key reaches the control at the end of the frame it is applied in.
        while (switched.size() == before && frames < 600) {
            Frames(1, kFrame);
            if (++frames == 1) InputInjector::KeyUp(key);
        }
        EXPECT_EQ(switched.size(), before + 1);
        EXPECT_EQ(wc.currentUseable.get(), target);
        return frames;
    };
    const double firstExpected = 1 + (rifle->SwitchFromTime + pistol->SwitchToTime) / kFrame;
    const int first = timeSwitch(KeyCode::Alpha1, pistol);
    EXPECT_NEAR(first, firstExpected + 1, 1.0) << "the input frame, one frame, the switch-out and the switch-in";
    EXPECT_EQ(oc->StateData()->currentWeaponID, kPistol);

    // Secondary -> knife from the desktop key M.
    const double secondExpected = 1 + (pistol->SwitchFromTime + knife->SwitchToTime) / kFrame;
    const int second = timeSwitch(KeyCode::M, knife);
    EXPECT_NEAR(second, secondExpected + 1, 1.0);
    EXPECT_EQ(oc->StateData()->currentWeaponID, kKnife);
    EXPECT_EQ(switched, (std::vector<Useable*>{pistol, knife}));
    wc.useableSwitched.RemoveListener(onSwitched);
    wc.weaponsMounted.RemoveListener(onMounted);
}

// On a copy of another player the owner's item is shown and the other twins put away: the
// primary holstered on the back, the rest hidden; an id the copy does not carry keeps the
// last visible item and logs the error.
TEST_F(HeldItemsDoneTest, ARemoteCopyHolstersThePrimaryAndKeepsItsItemForAnUnknownId) {
    PlayerEntity* remote = SpawnRemoteMounted();
    ASSERT_TRUE(remote);
    WeaponController& rwc = *remote->weaponController;
    ASSERT_TRUE(rwc.backAttach);
    Relay(*remote, kPistol);
    Weapon* rifleTwin = Keyed(rwc, kRifle)->linkedWeapon.get();
    Weapon* pistolTwin = Keyed(rwc, kPistol)->linkedWeapon.get();
    Weapon* knifeTwin = Keyed(rwc, kKnife)->linkedWeapon.get();
    ASSERT_TRUE(rifleTwin && pistolTwin && knifeTwin);

    rifleTwin->tpHolsteredPosOffset = {0, 0.2f, -0.1f};
    // The operator switches the body's weapon layer on: the twins follow the record.
    remote->operatorNetwork->SwitchThirdPersonWeaponLayer(pistolTwin, true);
    EXPECT_TRUE(pistolTwin->gameObject().activeSelf());
    EXPECT_FALSE(knifeTwin->gameObject().activeSelf());
    EXPECT_EQ(rifleTwin->transform().parent(), rwc.backAttach.get()) << "the primary hangs on the back";
    EXPECT_FALSE(rifleTwin->enabled());
    EXPECT_EQ(rifleTwin->transform().localPosition(), (engine::Vector3{0, 0.2f, -0.1f}));

    Relay(*remote, kRifle);
    remote->operatorNetwork->SwitchThirdPersonWeaponLayer(rifleTwin, true);
    EXPECT_EQ(rwc.currentThirdPersonWeapon(), rifleTwin);
    EXPECT_EQ(rifleTwin->transform().parent(), rwc.thirdPersonRightWepAttach.get()) << "back in the hand";
    EXPECT_TRUE(rifleTwin->enabled());
    EXPECT_TRUE(rifleTwin->gameObject().activeSelf());

    log.Clear();
    Relay(*remote, "NotCarried");
    EXPECT_TRUE(log.Contains("Third person model tried switching to a weapon ID: NotCarried they don't have"));
    EXPECT_EQ(rwc.currentThirdPersonWeapon(), rifleTwin);
    EXPECT_TRUE(rifleTwin->gameObject().activeSelf());
}

// A client that spectates the operator in first person follows the owner's synchronised item
// through the switch protocol (the first draw, with nothing held, takes the primary); an id the
// operator does not carry changes nothing.
TEST_F(HeldItemsDoneTest, ASpectatorFollowsTheOwnersItemInFirstPerson) {
    PlayerEntity* remote = SpawnRemoteMounted();
    ASSERT_TRUE(remote);
    WeaponController& rwc = *remote->weaponController;
    OperatorController* oc = remote->operatorNetwork.get();
    Relay(*remote, kPistol);
    // The spectate start shows the arms and enables the holder, then draws.
    oc->isSpectatingThisObject = true;
    oc->StartRoutine(oc->OnPlayerSpectateInitialize());
    EXPECT_TRUE(rwc.enabled());
    ASSERT_TRUE(Until([&] { return rwc.currentUseable.get() == Keyed(rwc, kRifle) && !rwc.IsSwitching(); }));
    Relay(*remote, kKnife);
    Relay(*remote, kPistol);
    ASSERT_TRUE(Until([&] { return rwc.currentUseable.get() == Keyed(rwc, kPistol) && !rwc.IsSwitching(); }));
    Relay(*remote, "NotCarried");
    Frames(60, kFrame);
    EXPECT_EQ(rwc.currentUseable.get(), Keyed(rwc, kPistol));
}

}  // namespace
