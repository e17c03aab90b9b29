/*
 * Checks the operator's controller: the state record with the held items' ids, the item switches
 * that record causes on other clients and for spectators, revival and death, and a selection cut
 * short. Tests spawn the local player's operator or a remote copy, hand it items through Give, and
 * then change the record or call the controller. A remote change arrives through the view's
 * OnSyncValueChange, whereas the owner's own change goes out as a request that the test server
 * counts. The effects are read from the weapon controller, from the active state of the objects
 * and from the log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/held_gadgets.hpp"
#include "weapons/weapon.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_world.hpp"
#include "weapons/weapon.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

class OperatorControllerTest : public PlayerWorldTest {
protected:
    // A held item of the operator's loadout with a catalogue identity, and its third-person twin.
    Useable* Give(PlayerEntity& e, const std::string& id, bool fortification = false) {
        // The item and its twin are two separate objects. The twin is the one whose active state
        // shows what the visible body holds, so the tests look at linkedWeapon and not at the item
        // itself.
        auto* go = engine::GameObject::Create(id);
        Useable* item = fortification ? static_cast<Useable*>(go->AddComponent<quelmark::gadgets::FortificationUseable>()) : go->AddComponent<Useable>();
        // The id sits in this catalogue entry. It is the text that ends up in the record and that
        // a switch by id is matched against.
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId(id);
        item->identityType = entry;
        item->linkedWeapon = engine::GameObject::Create(id + " TP")->AddComponent<Weapon>();
        e.weaponController->allUseables.emplace_back(item);
        return item;
    }
    // A new record on each call, so two with equal ids are still different objects. That lets a
    // test show that the ids are compared and not the pointers.
    static RecordPtr Record(const std::string& current, const std::string& offHand = {}) {
        auto r = std::make_shared<OperatorStateData>();
        r->currentWeaponID = current;
        r->currentOffHandWeaponID = offHand;
        return r;
    }
};

TEST_F(OperatorControllerTest, TheSpawnDataCarriesAFreshOperatorStateRecord) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e);
    NetworkView* view = e->GetComponent<NetworkView>();
    ASSERT_TRUE(view && view->instantiationData);
    RecordPtr sent;
    // The table holds the record under its general pointer type, so it is fetched as a RecordPtr
    // and only then cast to the concrete record. Asking for the concrete type directly would not
    // match the stored one.
    ASSERT_TRUE(view->instantiationData->TryGetValue("StateData", sent));
    auto record = std::dynamic_pointer_cast<OperatorStateData>(sent);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->currentWeaponID.empty());
    EXPECT_TRUE(record->weapons->empty());
    ASSERT_TRUE(e->operatorNetwork->StateData());
    // The operator's live record starts out as empty as the one that was sent.
    EXPECT_TRUE(e->operatorNetwork->StateData()->currentWeaponID.empty());
}

// Another client's record change plays the switch-out on the copy; an arrival while the copy
// has no item id yet counts as a change even when the ids are equal.
TEST_F(OperatorControllerTest, ARemoteCopySwitchesItsItemsWhenTheRecordChanges) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy);
    OperatorController* oc = copy->operatorNetwork.get();
    NetworkView* view = copy->GetComponent<NetworkView>();
    std::vector<std::string> updates;
    // Kept in a named variable because the same listener has to be handed over again for its
    // removal.
    ControllerStateUpdateEvent::Listener onUpdate(
        [&](const std::shared_ptr<MatchPlayer>& p, const IControllerStateData* const&) { updates.push_back(p ? p->playerID : "none"); });
    ControllerStateUpdateEvent::AddGlobalListener(onUpdate);
    weapons::WeaponController* wc = copy->weaponController.get();

    view->OnSyncValueChange("StateData", std::any(Record("")));
    EXPECT_EQ(wc->switchOutEventCalls, 1) << "the stored record has no item yet";
    // The ids held go from empty to empty, then to "P1", "P1" again, and "P1" with "G1". The
    // switches counted are 1, 2, 2 and 3: the repeat adds none.
    view->OnSyncValueChange("StateData", std::any(Record("P1")));
    EXPECT_EQ(wc->switchOutEventCalls, 2);
    EXPECT_EQ(oc->StateData()->currentWeaponID, "P1");
    view->OnSyncValueChange("StateData", std::any(Record("P1")));
    EXPECT_EQ(wc->switchOutEventCalls, 2) << "the same ids again: no switch";
    view->OnSyncValueChange("StateData", std::any(Record("P1", "G1")));
    EXPECT_EQ(wc->switchOutEventCalls, 3) << "the off-hand id counts too";
    // Four arrivals give four updates although only three of them switched items, so the event is
    // raised for the repeated record too. The player named is the copy's owner.
    EXPECT_EQ(updates, (std::vector<std::string>{"p2", "p2", "p2", "p2"}));
    // The event is global and would outlive this test, while the listener writes to a local
    // vector.
    ControllerStateUpdateEvent::RemoveGlobalListener(onUpdate);
}

TEST_F(OperatorControllerTest, TheOwnersItemChangeIsRecordedAndShownOnTheVisibleBody) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_TRUE(e);
    OperatorController* oc = e->operatorNetwork.get();
    Useable* primary = Give(*e, "P1");
    Useable* secondary = Give(*e, "S1");
    Useable* gadget = Give(*e, "G1");
    // Set before the switch, because the record takes the off-hand id from here as well: "G1"
    // appears in it without being passed in.
    e->weaponController->offHandUseable = gadget;
    oc->_currentlyUsed = false;  // the owner looks through a drone: his body is visible
    const int sent = server->Count(RQ::SendSnycValue);
    // The arguments are the item put away and the item taken up. The record gets the id of the
    // second, and on the visible body the first one's twin goes off and the second's comes on.
    oc->SetCurrentUseable(primary, secondary);
    EXPECT_EQ(oc->StateData()->currentWeaponID, "S1");
    EXPECT_EQ(oc->StateData()->currentOffHandWeaponID, "G1");
    EXPECT_EQ(server->Count(RQ::SendSnycValue), sent + 1) << "the record is sent";
    EXPECT_FALSE(primary->linkedWeapon->gameObject().activeSelf());
    EXPECT_TRUE(secondary->linkedWeapon->gameObject().activeSelf());

    oc->_currentlyUsed = true;
    // Starts the twin hidden, so that its staying hidden means something: had the body been
    // updated, taking up the primary would have shown it.
    primary->linkedWeapon->gameObject().SetActive(false);
    oc->SetCurrentUseable(secondary, primary);
    EXPECT_EQ(oc->StateData()->currentWeaponID, "P1");
    EXPECT_FALSE(primary->linkedWeapon->gameObject().activeSelf()) << "in use: the body is hidden, its items untouched";
}

TEST_F(OperatorControllerTest, ASpectatorSeesTheSynchronisedItemUnlessTheOperatorIsKnockedOut) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy);
    OperatorController* oc = copy->operatorNetwork.get();
    Useable* fort = Give(*copy, "F1", true);
    Useable* gun = Give(*copy, "P1");
    weapons::WeaponController* wc = copy->weaponController.get();
    oc->StateData()->currentWeaponID = "P1";
    // Set by hand before the routine starts, together with the record's item id above, since the
    // routine switches to the item the record names.
    oc->isSpectatingThisObject = true;
    oc->StartRoutine(oc->OnPlayerSpectateInitialize());
    // Already switching when StartRoutine returns; the frames below are needed only for the switch
    // to finish.
    EXPECT_TRUE(wc->IsSwitching()) << "the spectated copy switches to the synchronised item";
    EXPECT_TRUE(copy->playerArms->activeSelf());
    EXPECT_TRUE(wc->enabled());
    Frames(3);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_EQ(wc->currentUseable.get(), gun);

    const std::string fortId = "F1";
    // The id is passed by pointer so that "no id" can be told apart from an id that belongs to no
    // item. Null falls back to the record's "P1"; the unknown id leaves everything as it is.
    oc->SwitchWeaponFP(&fortId);
    EXPECT_EQ(wc->altClientFortifyCalls, 1) << "a fortification item builds instead";
    EXPECT_FALSE(wc->IsSwitching());
    const std::string unknown = "nothing";
    oc->SwitchWeaponFP(&unknown);
    EXPECT_FALSE(wc->IsSwitching()) << "an id of no item does nothing";
    oc->SwitchWeaponFP(nullptr);
    EXPECT_TRUE(wc->IsSwitching()) << "no id: the synchronised item";
    Frames(3);
    (void)fort;

    // Knocked out: the arms go; revived: they come back.
    auto feed = [&](StanceState s) {
        OperatorStreamSample sample;
        sample.stance = static_cast<uint16_t>(s);
        MessageWriter w;
        WriteOperatorStream(w, sample);
        MessageReader r(w.bytes().data(), w.length());
        oc->ReadFromStream(r);
    };
    feed(StanceState::KnockedOut);
    EXPECT_FALSE(copy->playerArms->activeSelf());
    // The arms return because the copy is still being watched; the stance alone hid them.
    feed(StanceState::Stand);
    EXPECT_TRUE(copy->playerArms->activeSelf());

    oc->OnPlayerSpectateDeInitalize();
    EXPECT_FALSE(wc->enabled()) << "not the owner's copy: the holder goes off again";
}

TEST_F(OperatorControllerTest, ReviveRunsOnTheOwnersClientAndDeathGoesToTheHealthComponent) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    int minesRevived = 0, copysRevived = 0;
    // The controller knows its target only by a general type. Both casts are checked before use,
    // since a dynamic_cast to the wrong component gives null.
    auto* mineHealth = dynamic_cast<HealthComponent*>(mine->operatorNetwork->hitable.get());
    auto* copyHealth = dynamic_cast<HealthComponent*>(copy->operatorNetwork->hitable.get());
    ASSERT_TRUE(mineHealth && copyHealth);
    mineHealth->onRevived.AddListener([&] { ++minesRevived; });
    copyHealth->onRevived.AddListener([&] { ++copysRevived; });
    // The same call on both operators: only the locally owned one raises onRevived.
    mine->operatorNetwork->Revive();
    copy->operatorNetwork->Revive();
    EXPECT_EQ(minesRevived, 1);
    EXPECT_EQ(copysRevived, 0) << "ignored where the operator is not owned";

    int deaths = 0;
    copyHealth->noHealthEvent->AddListener([&] { ++deaths; });
    copy->operatorNetwork->HandleDeath(nullptr, {1, 2, 3}, "W");
    EXPECT_EQ(copyHealth->GetHealth(), 0.0f) << "the health component takes the death";
    EXPECT_EQ(deaths, 0) << "an operator's death raises no empty-health event";
    // The object is switched off and not yet destroyed, which is why its health component could
    // still be read above.
    EXPECT_FALSE(copy->gameObject().activeSelf()) << "the view tears the operator down";
}

}  // namespace

namespace {

// Runs a routine for another component, as the controller handler runs the selection.
class RoutineHost : public engine::Component {};

// The selection waits for the operator's body; the operator can go meanwhile (a new round's
// selection destroys the pooled operators). The routine, run by another object, then ends
// without touching the operator, also when the body arrives later.
TEST_F(OperatorControllerTest, ASelectionWaitingForTheBodyEndsWhenTheOperatorGoes) {
    // In the first case the entity goes together with the controller; in the second it stays
    // behind without one, so a body can still be assigned to it afterwards.
    struct Case {
        const char* name;
        bool wholeObject;
    } cases[] = {{"the operator's object", true}, {"the controller alone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerEntity* spawned = SpawnLocalReady();
        ASSERT_TRUE(spawned);
        // Engine references turn false once their object is destroyed, and the checks below depend
        // on that. The raw pointer must not be used after the destroy.
        engine::Ref<PlayerEntity> entity(spawned);
        engine::Ref<OperatorController> oc(spawned->operatorNetwork.get());
        ASSERT_TRUE(oc);
        entity->playerModel = nullptr;  // the body is not assigned yet
        // The routine is started on an object of its own, so it does not stop merely because the
        // operator's object goes. It has to notice that by itself.
        auto* host = engine::GameObject::Create("controller handler")->AddComponent<RoutineHost>();
        log.Clear();
        engine::RoutineHandle select = host->StartRoutine(oc->Select(true));
        Frames(2);
        // Proves that the selection is still waiting for the body; had it ended already, the
        // destroy below would test nothing.
        ASSERT_TRUE(select.running());
        EXPECT_GE(log.CountSubstring("Waiting for player model to be assigned to the operator"), 1);
        // The cast gives both branches the common type engine::Object*, as a GameObject pointer
        // and a component pointer do not convert to each other.
        engine::Destroy(c.wholeObject ? static_cast<engine::Object*>(&oc->gameObject()) : oc.get());
        Frames(1);
        EXPECT_FALSE(oc);
        // Reached only in the second case: the body arrives after the controller is gone, and the
        // waiting routine must not go on with it.
        if (entity) entity->playerModel = engine::GameObject::Create("late body");
        Frames(3);
        EXPECT_FALSE(select.running());
        // This message would show that the routine had carried on past its wait. The log was
        // cleared at the start of the case, so the other case cannot affect the count.
        EXPECT_EQ(log.CountSubstring("Player Model was assigned to the operator"), 0);
        engine::Destroy(&host->gameObject());
        // Removes what is left of the operator, so that the next case spawns a fresh one.
        if (entity) engine::Destroy(&entity->gameObject());
        Frames(1);
    }
}

}  // namespace
