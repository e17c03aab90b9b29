// The spectating overlay and its panels on the player world: shown on a controller change
// while the local player spectates (not in the states or for the views that hide it), the
// teammates' strip with the watched one highlighted and the dead crossed, the watched player's
// escaped name, the operator panel from the followed player's state records only (fewer than
// four weapons), the environment button by side (validated twice: the later candidate wins)
// and the clean-up that ends its listeners.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "engine/rich_text.hpp"
#include "hud/screens/operator_spectate_ui.hpp"
#include "hud/screens/spectating_manager.hpp"
#include "player/controller_handler.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/mode_test_support.hpp"
#include "player/player_world.hpp"
#include "player/security_camera_controller.hpp"
#include "support/item_database_holder.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace quelmark::hud {
namespace {

using player_world::PlayerWorldTest;

// A security camera the switch may select; its selects are counted.
class TestCamera : public player::SecurityCameraController {
public:
    // Counted in the call itself: Select is a plain function that returns an empty routine, so the
    // count rises even if nobody steps the routine.
    int selects = 0;
    bool isSelectable() const override { return true; }
    engine::Routine Select(bool) override {
        ++selects;
        return {};
    }
    const char* typeName() const override { return "TestCamera"; }
};

// Makes a named child under the parent and returns its new text component, so one call supplies
// one widget reference of the overlay or the panel.
engine::Text* Label(engine::GameObject& parent, const char* name) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetParent(&parent.transform(), false);
    return go->AddComponent<engine::Text>();
}
engine::Image* Picture(engine::GameObject& parent, const char* name) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetParent(&parent.transform(), false);
    return go->AddComponent<engine::Image>();
}

// Puts a spectating overlay on the player world's match: the local player me, one teammate and one
// enemy. The tests build in a fixed order: Overlay() wires and initialises the widgets,
// WatchMate() spawns the operator and makes it current, then me->spectating is set and a
// ChangeUIForController event is invoked. The overlay reacts to that event, so nothing is shown
// before it.
class SpectatingTest : public PlayerWorldTest {
protected:
    // The base set-up has to run first, as the match and its first two players are read from it
    // right after. The enemy is there to be left out: a strip that ignored the sides would hold
    // two entries where the tests expect one.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        me = match->players[0];
        mate = match->players[1];
        mate->SetSide(PlayerSide::Attacker);
        auto enemy = Player("p3", 3);
        enemy->SetSide(PlayerSide::Defender);
        match->players.push_back(enemy);
        match->matchState = MatchState::GamePhase;
        registry = player::ControllerHandler::instance();
    }
    // The item database (made after the operator spawned: it then serves instead of the test
    // catalogue the spawn reads).
    void UseDatabase() {
        db = std::make_shared<backend::ItemDatabase>();
        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId("AR00");
        rifle->SetItemName("Rifle");
        // The rifle AR00 is the only weapon in the catalogue. The record test depends on that: its
        // second weapon, XX99, must not be found.
        db->weaponClientDatabase.push_back(rifle);
        // The holder and the fixture share this one object, so a test can still add entries
        // through db and the panel finds them on its next refresh.
        testing_support::HoldItemDatabase(db);
    }
    // A pooled strip entry template per teammate slot.
    IdentityPtr EntryIdentity(int copies) {
        // All copies carry the same identity object, which is also the key they are pooled under
        // and the one the overlay gets as playerItem. The count limits how many entries the tests
        // have ready: two cover the teammate and a late joiner at the same time.
        auto identity = std::make_shared<IdentityType>();
        identity->name = "SpectationEntry";
        identity->addressablePath = "SpectationEntry";
        identity->OnValidate();
        for (int i = 0; i < copies; ++i) {
            auto* go = engine::GameObject::Create("entry");
            // The templates wait in the pool inactive; an entry that is given back is expected to
            // be inactive again.
            go->SetActive(false);
            auto* e = go->AddComponent<PlayerSpectationAvatar>();
            e->crossedImage = engine::Ref<engine::Image>(Picture(*go, "cross"));
            e->borderImage = engine::Ref<engine::Image>(Picture(*go, "border"));
            e->operatorImage = engine::Ref<engine::Image>(Picture(*go, "operator"));
            // The two sizes differ so that the border's width tells the look: 56 for the watched
            // teammate, 40 for one who isn't highlighted.
            e->defaultSize = 40;
            e->selectedSize = 56;
            e->identityType = identity;
            e->SetAllowPooling(true);
            PoolingManager::AddToPool(identity, e, nullptr, false);
        }
        return identity;
    }
    // Builds the overlay with each reference the tests read and sets panel as a side effect. The
    // references are assigned before Initialize() runs, and the overlay listens for controller
    // changes by the time it is returned.
    SpectatingManager* Overlay() {
        auto* go = engine::GameObject::Create("spectating");
        auto* overlay = go->AddComponent<SpectatingManager>();
        overlay->playerNameText = engine::Ref<engine::Text>(Label(*go, "name"));
        overlay->playerContent = engine::Ref<engine::Transform>(&go->transform());
        overlay->playerItem = EntryIdentity(2);
        auto* panelObject = engine::GameObject::Create("operatorPanel");
        // The panel starts inactive, so a test that finds it active knows that the overlay
        // switched it on.
        panelObject->SetActive(false);
        panel = panelObject->AddComponent<OperatorSpectateUI>();
        panel->operatorName = engine::Ref<engine::Text>(Label(*panelObject, "operatorName"));
        panel->healthText = engine::Ref<engine::Text>(Label(*panelObject, "health"));
        panel->killsText = engine::Ref<engine::Text>(Label(*panelObject, "kills"));
        panel->assistsText = engine::Ref<engine::Text>(Label(*panelObject, "assists"));
        panel->primaryWeaponText = engine::Ref<engine::Text>(Label(*panelObject, "primary"));
        panel->primaryAmmoText = engine::Ref<engine::Text>(Label(*panelObject, "primaryAmmo"));
        panel->primaryIconImage = engine::Ref<engine::Image>(Picture(*panelObject, "primaryIcon"));
        panel->secondaryWeaponText = engine::Ref<engine::Text>(Label(*panelObject, "secondary"));
        panel->secondaryAmmoText = engine::Ref<engine::Text>(Label(*panelObject, "secondaryAmmo"));
        panel->operatorGadgetWeaponText = engine::Ref<engine::Text>(Label(*panelObject, "operatorGadget"));
        panel->operatorGadgetAmmoText = engine::Ref<engine::Text>(Label(*panelObject, "operatorGadgetAmmo"));
        // The panel is looked up by the kind of the watched controller. Only Operator has one
        // here, which matches what WatchMate() makes current.
        overlay->controllerPanels[StreamObjectType::Operator] = engine::Ref<ControllerSpectateUI<>>(panel);
        auto* buttonObject = engine::GameObject::Create("environment");
        buttonObject->transform().SetParent(&go->transform(), false);
        overlay->switchToEnvironmentControllerButton = engine::Ref<engine::Button>(buttonObject->AddComponent<engine::Button>());
        overlay->switchToEnvironmentControllerImage = engine::Ref<engine::Image>(Picture(*buttonObject, "icon"));
        // The two icons are separate sprite objects, so comparing pointers is enough to tell which
        // side's icon was chosen.
        overlay->iconsForEnvironmentController = {{PlayerSide::Defender, defenderIcon}, {PlayerSide::Attacker, attackerIcon}};
        // Comes last, once the widgets, the strip template and the icons are in place.
        overlay->Initialize();
        return overlay;
    }
    // The teammate's operator, watched.
    player::OperatorController* WatchMate() {
        // A failed spawn is passed on as null, and the tests assert on the result before they use
        // it. On success the operator is already the current controller, but no event has been
        // raised: the test does that itself.
        player::PlayerEntity* e = SpawnRemoteReady();
        if (!e) return nullptr;
        player::OperatorController* oc = e->operatorNetwork.get();
        player::ControllerHandler::SetCurrentController(oc);
        UseDatabase();
        return oc;
    }
    // Wraps a weapon list in a state record. The position in the list decides the slot: the first
    // weapon is the primary, the second the secondary. The numbers after the id are the two halves
    // of the ammo text, so {"AR00", 30, 90} reads "30/90".
    static std::shared_ptr<player::OperatorStateData> Record(std::vector<player::WeaponInfoData> weapons) {
        auto r = std::make_shared<player::OperatorStateData>();
        *r->weapons = std::move(weapons);
        return r;
    }

    RecordingGameplayUIManager* hud = nullptr;
    // The shared registry, not owned here; cameras are registered with it to become candidates for
    // the environment button.
    player::ControllerHandler* registry = nullptr;
    MatchPlayerPtr me, mate;
    // Null until WatchMate() has spawned the operator and called UseDatabase().
    std::shared_ptr<backend::ItemDatabase> db;
    // Null until Overlay() has run.
    OperatorSpectateUI* panel = nullptr;
    std::shared_ptr<engine::Sprite> defenderIcon = std::make_shared<engine::Sprite>();
    std::shared_ptr<engine::Sprite> attackerIcon = std::make_shared<engine::Sprite>();
};

// Walks one overlay through spectating and match states, then ends a round while it is shown. The
// player's name holds markup on purpose, to see that it comes out as plain characters.
TEST_F(SpectatingTest, ShownOnAControllerChangeWhileSpectatingExceptInTheStatesThatHideIt) {
    SpectatingManager* overlay = Overlay();
    EXPECT_EQ(SpectatingManager::instance(), overlay);
    EXPECT_FALSE(overlay->shown());
    player::OperatorController* oc = WatchMate();
    ASSERT_TRUE(oc);
    mate->playerName = "<b>Mate</b>";
    struct Case {
        const char* what;
        bool spectating;
        MatchState state;
        bool shown;
    };
    // The rows run in order on the same overlay, so each starts from what the one before left. The
    // third row hides what the second showed, and the fourth shows it again; reordering them
    // changes what is tested.
    const Case cases[] = {
        {"not spectating", false, MatchState::GamePhase, false},
        {"spectating in GamePhase", true, MatchState::GamePhase, true},
        {"spectating in RoundEndedPhase", true, MatchState::RoundEndedPhase, false},
        {"spectating again", true, MatchState::PreparationPhase, true},
        {"waiting for the players", true, MatchState::WaitingForPlayersToBeReadyInMatchPhase, false},
        {"not spectating, the overlay hidden: unchanged", false, MatchState::GamePhase, false},
        {"spectating in MatchEndedPhase", true, MatchState::MatchEndedPhase, false},
    };
    // The listeners belong to the event type and not to the object, so an event made here reaches
    // the overlay.
    ChangeUIForController changed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the flag and the match state are set before the event is raised, because the
        // overlay decides while handling it.
        me->spectating = c.spectating;
        match->matchState = c.state;
        changed.Invoke(oc);
        EXPECT_EQ(overlay->shown(), c.shown);
        // A hidden row ends here: the panel, the name and the strip are checked only while the
        // overlay is shown.
        if (!c.shown) continue;
        EXPECT_TRUE(panel->gameObject().activeSelf());
        EXPECT_EQ(overlay->playerNameText->text, engine::EscapeMarkup("<b>Mate</b>"));
        ASSERT_EQ(overlay->cachedPlayerItems.size(), 1u);  // the one teammate
        PlayerSpectationAvatar* entry = overlay->cachedPlayerItems[0].get();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->player, mate);
        // The watched operator belongs to this teammate, so his entry is the highlighted one and
        // its border has the selected size.
        EXPECT_TRUE(entry->highlighted());
        EXPECT_FLOAT_EQ(entry->borderImage->rectTransform().sizeDelta.x, 56);
    }
    // Two rows of the table show the overlay, the second and the fourth, so at least two resets of
    // the effects are expected.
    EXPECT_GE(hud->resetFXCalls(), 2);
    // The end of a round hides a shown overlay; its entries go back to the pool.
    me->spectating = true;
    // The last row left the match in MatchEndedPhase, where the overlay stays hidden, so the state
    // is put back before it is shown again.
    match->matchState = MatchState::GamePhase;
    changed.Invoke(oc);
    ASSERT_TRUE(overlay->shown());
    // The handler is called directly while match->matchState still says GamePhase, so the hiding
    // must follow from the new state passed in.
    overlay->OnMatchStateChanged(MatchState::GamePhase, MatchState::RoundEndedPhase, NetworkHashtable{});
    EXPECT_FALSE(overlay->shown());
    EXPECT_TRUE(overlay->cachedPlayerItems.empty());
    // Hiding the overlay also switches off the panel of the watched controller, which ends the
    // panel's own listening.
    EXPECT_FALSE(panel->gameObject().activeSelf());
}

// The same controller is announced three times while spectating: before the mode is made, with its
// kind on the mode's ignore list, and with it taken off. Only the list differs between the last
// two.
TEST_F(SpectatingTest, AKindTheGameModeIgnoresHidesTheOverlay) {
    SpectatingManager* overlay = Overlay();
    player::OperatorController* oc = WatchMate();
    ASSERT_TRUE(oc);
    me->spectating = true;
    ChangeUIForController changed;
    changed.Invoke(oc);
    ASSERT_TRUE(overlay->shown());
    engine::Ref<engine::GameObject> waitingText;
    auto* mode = mode_test::MakeModeObject<match::FFAGamemode>(std::make_shared<PackagedLevel>(), waitingText);
    // Asserted first, since the ignore lists below matter only if this mode is the one the overlay
    // asks.
    ASSERT_EQ(match::GameMode::instance(), mode);
    // The watched controller is an operator, so this list matches it. An already shown overlay has
    // to be hidden by the event, not just left as it is.
    mode->controllersToIgnoreInterface = {StreamObjectType::Drone, StreamObjectType::Operator};
    changed.Invoke(oc);
    EXPECT_FALSE(overlay->shown());
    // Drone alone doesn't match an operator, so the same event brings the overlay back.
    mode->controllersToIgnoreInterface = {StreamObjectType::Drone};
    changed.Invoke(oc);
    EXPECT_TRUE(overlay->shown());
}

// Follows the panel from its first fill, through a refresh once the catalogue knows the operator,
// to state records that arrive by event. The records change the weapon texts only for the player
// the panel follows.
TEST_F(SpectatingTest, TheOperatorPanelTakesOnlyTheFollowedPlayersRecords) {
    SpectatingManager* overlay = Overlay();
    player::OperatorController* oc = WatchMate();
    ASSERT_TRUE(oc);
    mate->SetKills(3);
    // Without the key the panel has no assists to read and must still print "00".
    mate->customProperties->RemoveKey("Assists");
    mate->selectionResult = std::make_shared<SelectionResult>();
    // The pick is made before the first event, because the panel reads it when it starts to follow
    // the player.
    mate->selectionResult->SetOperator("TestOpMedium");
    me->spectating = true;
    ChangeUIForController changed;
    changed.Invoke(oc);
    ASSERT_TRUE(panel->gameObject().activeSelf());
    EXPECT_EQ(panel->followedPlayer(), mate);
    // The catalogue lacks the picked operator; the fresh record has no weapon.
    EXPECT_EQ(panel->operatorName->text, "Undefined");
    EXPECT_EQ(panel->primaryWeaponText->text, "None");
    EXPECT_EQ(panel->primaryAmmoText->text, "0/0");
    // Counts are padded to two digits: 3 kills read "03".
    EXPECT_EQ(panel->killsText->text, "03");
    EXPECT_EQ(panel->assistsText->text, "00");
    // Only the length is checked, so the text has to be three characters wide whatever the health
    // is.
    EXPECT_EQ(panel->healthText->text.size(), 3u);
    // With the operator in the catalogue: its name, the attackers' side icon.
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("TestOpMedium");
    op->SetItemName("Medium");
    // Stored under the same id as the teammate's pick. The panel doesn't notice by itself; the
    // next controller event makes it look the operator up again.
    db->cachedOperatorClientServerData.TryAdd("TestOpMedium", op);
    panel->attackerSprite = std::make_shared<engine::Sprite>();
    panel->playerSideImage = engine::Ref<engine::Image>(Picture(panel->gameObject(), "side"));
    // Announcing the same controller again refreshes the panel even though the followed player
    // hasn't changed.
    changed.Invoke(oc);
    EXPECT_EQ(panel->operatorName->text, "Medium");
    EXPECT_EQ(panel->playerSideImage->sprite, panel->attackerSprite);

    ControllerStateUpdateEvent update;
    // One weapon the catalogue knows and one it lacks. For the second, its own 12 and 48 must not
    // appear: an unknown weapon shows "None" and "0/0" together.
    auto record = Record({{"AR00", 30, 90}, {"XX99", 12, 48}});
    update.Invoke(me, record.get());  // another player's record: no change
    EXPECT_EQ(panel->primaryWeaponText->text, "None");
    update.Invoke(mate, record.get());
    EXPECT_EQ(panel->primaryWeaponText->text, "Rifle");
    EXPECT_EQ(panel->primaryAmmoText->text, "30/90");
    // An opaque icon goes with a weapon that was found.
    EXPECT_FLOAT_EQ(panel->primaryIconImage->color.a, 1);
    EXPECT_EQ(panel->secondaryWeaponText->text, "None");  // not in the catalogue
    EXPECT_EQ(panel->secondaryAmmoText->text, "0/0");
    EXPECT_EQ(panel->operatorGadgetWeaponText->text, "None");  // fewer than four weapons
    EXPECT_EQ(panel->operatorGadgetAmmoText->text, "0/0");
    // A fraction is kept in the text, while whole numbers print without decimals: 2.5 and 10 give
    // "2.5/10", against "30/90" above.
    auto halves = Record({{"AR00", 2.5f, 10}});
    update.Invoke(mate, halves.get());
    EXPECT_EQ(panel->primaryAmmoText->text, "2.5/10");
    // A disabled panel takes nothing.
    const int listeners = ControllerStateUpdateEvent::listenerCount();
    // The end of the match hides the overlay and disables the panel, which must take away exactly
    // one listener.
    overlay->OnMatchStateChanged(MatchState::GamePhase, MatchState::MatchEndedPhase, NetworkHashtable{});
    EXPECT_EQ(ControllerStateUpdateEvent::listenerCount(), listeners - 1);
    // This record would turn the text into "30/90" if the panel still listened, so the old
    // "2.5/10" shows that it doesn't.
    update.Invoke(mate, record.get());
    EXPECT_EQ(panel->primaryAmmoText->text, "2.5/10");
}

// Follows the strip through a death, a late join and a leave without a new controller event,
// calling the overlay's handlers directly.
TEST_F(SpectatingTest, ADeadTeammateShowsTheDeadLookAndLosesTheHighlight) {
    SpectatingManager* overlay = Overlay();
    player::OperatorController* oc = WatchMate();
    ASSERT_TRUE(oc);
    me->spectating = true;
    ChangeUIForController changed;
    changed.Invoke(oc);
    ASSERT_EQ(overlay->cachedPlayerItems.size(), 1u);
    PlayerSpectationAvatar* entry = overlay->cachedPlayerItems[0].get();
    EXPECT_TRUE(entry->highlighted());
    EXPECT_FALSE(entry->crossed());
    // The death comes without a killer, which the handler has to accept.
    overlay->OnPlayerDied(mate, nullptr, "", {});
    EXPECT_TRUE(entry->crossed());
    EXPECT_FALSE(entry->highlighted());
    // Losing the highlight also brings the border back from 56 to the default size of 40.
    EXPECT_FLOAT_EQ(entry->borderImage->rectTransform().sizeDelta.x, 40);
    // A teammate who joins is appended; one who leaves is taken out.
    auto late = Player("p4", 4);
    late->SetSide(PlayerSide::Attacker);
    // Takes the second and last pooled entry, as the dead teammate keeps his own until he leaves.
    overlay->OnNewPlayerJoinedMatch(late);
    EXPECT_EQ(overlay->cachedPlayerItems.size(), 2u);
    overlay->OnOldPlayerLeftMatch(mate);
    ASSERT_EQ(overlay->cachedPlayerItems.size(), 1u);
    EXPECT_EQ(overlay->cachedPlayerItems[0]->player, late);
    // The entry was given back to the pool and not destroyed, so the pointer taken earlier can
    // still be read here.
    EXPECT_FALSE(entry->gameObject().activeSelf());
}

// Validates the button for an attacker without a drone, a defender with a camera, a changed
// candidate and a player without a side. The local player's side decides here, not the watched
// teammate's.
TEST_F(SpectatingTest, TheEnvironmentButtonBySideAndTheLaterCandidateAfterASecondValidation) {
    SpectatingManager* overlay = Overlay();
    player::OperatorController* oc = WatchMate();
    ASSERT_TRUE(oc);
    me->spectating = true;
    ChangeUIForController changed;
    // An attacker whose side has no drone: no button.
    changed.Invoke(oc);
    ASSERT_TRUE(overlay->shown());
    EXPECT_FALSE(overlay->environmentButtonShown());
    // A defender with a camera: the button with the defender icon.
    me->SetSide(PlayerSide::Defender);
    auto* first = engine::GameObject::Create("camera A")->AddComponent<TestCamera>();
    // A camera counts as a candidate only once it is registered, so this comes before the
    // validation.
    registry->RegisterController(first);
    overlay->ValidateEnvironmentButton();
    ASSERT_TRUE(overlay->environmentButtonShown());
    EXPECT_EQ(overlay->switchToEnvironmentControllerImage->sprite, defenderIcon);
    // Validated again with another first candidate: the click switches to that one only.
    auto* second = engine::GameObject::Create("camera B")->AddComponent<TestCamera>();
    registry->RegisterController(second);
    // With the first camera gone from the registry, the second is the only candidate left when the
    // button is validated again.
    registry->UnregisterController(first);
    overlay->ValidateEnvironmentButton();
    // The press hides the overlay at once, but the switch itself takes time, so frames are run
    // before the selects are counted.
    overlay->switchToEnvironmentControllerButton->Press();
    EXPECT_FALSE(overlay->shown());
    Frames(30);
    EXPECT_EQ(second->selects, 1);
    // The second validation has to replace the first click listener. If it only added one, this
    // press would select the first camera too.
    EXPECT_EQ(first->selects, 0);
    // No side: no button.
    me->SetSide(PlayerSide::None);
    overlay->ValidateEnvironmentButton();
    EXPECT_FALSE(overlay->environmentButtonShown());
    // Hiding the button isn't enough: its click listener must be gone as well.
    EXPECT_EQ(overlay->switchToEnvironmentControllerButton->onClick.listenerCount(), 0);
}

TEST_F(SpectatingTest, ForceDestroyEndsTheListenersAndClearsTheInstance) {
    // Taken before the overlay exists, so that listeners already there don't disturb the
    // comparison.
    const int changes = ChangeUIForController::listenerCount();
    SpectatingManager* overlay = Overlay();
    EXPECT_EQ(ChangeUIForController::listenerCount(), changes + 1);
    overlay->ForceDestroy();
    EXPECT_TRUE(log.Contains(SpectatingManager::kForceDestroyLine));
    EXPECT_TRUE(log.Contains(SpectatingManager::kDestroyLine));
    EXPECT_EQ(ChangeUIForController::listenerCount(), changes);
    EXPECT_EQ(SpectatingManager::instance(), nullptr);
    // Destroying the object after the forced clean-up must not clean up a second time. The frame
    // lets the destruction happen, and the line must still stand in the log just once.
    engine::Destroy(&overlay->gameObject());
    Frames(1);
    EXPECT_EQ(log.CountMessage(SpectatingManager::kDestroyLine), 1);
}

}  // namespace
}  // namespace quelmark::hud
