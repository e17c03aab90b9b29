/*
 * Drives the bomb-defuse mode, and the area and intel modes where popups or banners differ, by
 * calling their phase, plant, drop and popup handlers directly. A test first sets the state that
 * the handlers read: the local player's side, the carrier property, the planted flag or the
 * match's custom properties. It then reads the result from recorders standing in for the HUD, the
 * voice player and the log, or from delegates hooked to the mode's events. Timed behaviour is
 * stepped with Frames, where 60 frames make one second. Recorders and the local player are shared
 * by all cases of a table-driven test, so cases reset them or count from a remembered position.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/match_types.hpp"
#include "match/objective_gamemodes.hpp"
#include "match/mode_test_support.hpp"
#include "support/recording_gameplay_ui.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

// Every ShowDynamicPopupEvent as (type, show).
struct PopupRecorder {
    std::vector<std::pair<PopupType, bool>> got;
    // The lambda captures this, so a recorder must stay where it was built while it is registered.
    // The delegate is a member so that the destructor can remove the very one the constructor
    // added.
    engine::Delegate<ShowPopupOnTrigger*, PopupType, bool> d{
        [this](ShowPopupOnTrigger* const&, const PopupType& t, const bool& s) { got.emplace_back(t, s); }};
    PopupRecorder() { ShowDynamicPopupEvent::AddGlobalListener(d); }
    ~PopupRecorder() { ShowDynamicPopupEvent::RemoveGlobalListener(d); }
};

// An operator view whose movement reports grappling.
class Movement : public engine::Component, public IMovementState {
public:
    bool grappling = false;
    bool isGrappling() const override { return grappling; }
};

class BombModeTest : public mode_test::ModeTest {
protected:
    // Each test starts with new match settings, so a planted flag written by one test is not there
    // for the next. The timer position is an easily recognised value that the mode is expected to
    // remember at scene load and put back at round end.
    void SetUp() override {
        ModeTest::SetUp();
        match->settings = std::make_shared<MatchSettings>();
        ui = hud;
        ui->gamemodeOverlay.timerAnchoredPosition = {12, -30};
    }
    template <class Mode = BombDefuseGamemode>
    Mode* MakeMode() {
        // The qualification matters: this template hides the base one, and an unqualified call
        // would call itself without end.
        return ModeTest::MakeMode<Mode>();
    }
    // Runs the mode's scene-load routine to its end.
    void LoadScene(GameMode* mode) {
        // The limit of 600 frames is ten seconds, so a routine that never ends fails the check
        // below instead of hanging the run. A failed ASSERT here leaves only this helper; the
        // calling test carries on.
        auto handle = mode->StartRoutine(mode->OnSceneLoad());
        for (int i = 0; i < 600 && handle.running(); ++i) Frames(1);
        ASSERT_FALSE(handle.running());
    }
    MatchPlayerPtr Local() { return match->players[0]; }
    // Carrying is not a field of the player but the custom property "hasObjectiveUtility", which
    // the mode consults for popups, defusing requests and banners. Both values are written on each
    // call, so nothing is left over from an earlier case.
    void SetLocal(PlayerSide side, bool carriesDefuser) {
        Local()->side = side;
        Local()->customProperties->UpdateKeyValue("hasObjectiveUtility", carriesDefuser);
    }
    // Gives the voice lines in the order they were played, each with its queue flag, and leaves
    // out every other recorded voice call. The list grows until VoiceRecorder().Reset() is called.
    std::vector<std::tuple<VoiceLineID, bool>> Lines() const {
        std::vector<std::tuple<VoiceLineID, bool>> out;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine") out.emplace_back(c.line, c.queue);
        return out;
    }
    std::vector<int> BannerKeys() const {
        std::vector<int> keys;
        for (const auto& b : ui->banners()) keys.push_back(b.languageKey);
        return keys;
    }
    // A defuser in the scene (registered with the mode at creation).
    DefuserObject* MakeDefuser() {
        // The mode must exist before this is called if the test relies on the mode holding the new
        // defuser.
        return engine::GameObject::Create("defuser")->AddComponent<DefuserObject>();
    }

    // Points to the same object as the base fixture's hud, under a shorter name; it is not owned
    // here.
    RecordingGameplayUIManager* ui = nullptr;
};

using Obj = ObjectiveVoiceLine;
VoiceLineID O(Obj l) { return VoiceLineID::FromObjective(l); }

}  // namespace

// Counted in frames from the plant: at 54 the timer is still white, at 61 the first change at 60
// has made it red, at 121 it is white again and at 181 red. The checks sit just past each full
// second, so they do not depend on the exact frame of a change.
TEST_F(BombModeTest, TimerBlinksEveryRealSecondFromOneSecondAfterThePlantUntilTheRoundEnds) {
    BombDefuseGamemode* mode = MakeMode();
    LoadScene(mode);
    SetLocal(PlayerSide::Defender, false);
    // The scene routine has already ended, so stopping scaled time cannot hold it up. A blink that
    // waited on scaled time would stay white for the whole test.
    engine::Time::SetTimeScale(0);  // the blink runs on real time
    mode->OnDefuserPlanted();
    EXPECT_TRUE(mode->isDefuserPlanted);
    auto colour = [&] { return ui->gamemodeOverlay.timerColor; };
    Frames(54);  // 0.9 s
    EXPECT_EQ(colour(), engine::Color::white());
    Frames(7);
    EXPECT_EQ(colour(), engine::Color::red());
    // The disable message arrives: the timer still blinks, the flag stays set.
    mode->OnDefuserDefused();
    EXPECT_TRUE(mode->isDefuserPlanted);
    Frames(60);
    EXPECT_EQ(colour(), engine::Color::white());
    Frames(60);
    EXPECT_EQ(colour(), engine::Color::red());

    // Moves the timer away so that the position check below can pass only if the round end puts
    // the remembered position back.
    ui->gamemodeOverlay.timerAnchoredPosition = {0, 0};
    // The empty table has no planted key; the blink, the colour and the planted flag must be reset
    // all the same.
    mode->OnRoundEnded(NetworkHashtable{});
    EXPECT_EQ(colour(), engine::Color::white());
    EXPECT_EQ(ui->gamemodeOverlay.timerAnchoredPosition, (engine::Vector2{12, -30}));
    EXPECT_FALSE(mode->blinkRunning());
    EXPECT_FALSE(mode->isDefuserPlanted);
    Frames(120);
    EXPECT_EQ(colour(), engine::Color::white());
    // The time scale is set through a static call and belongs to no object of this test, so the
    // normal rate is put back by hand.
    engine::Time::SetTimeScale(1);
}

// The decision to explode comes from the state table sent with the round end, not from the mode's
// own planted flag. That flag is true in each case, yet the tables with false or no value give no
// explosion.
TEST_F(BombModeTest, ExplosionAndDetonationOnlyWhenTheRoundEndsPlanted) {
    BombDefuseGamemode* mode = MakeMode();
    LoadScene(mode);
    DefuserObject* defuser = MakeDefuser();
    ASSERT_EQ(mode->empBombDefuser.get(), defuser);
    int explosions = 0, detonations = 0;
    defuser->empBombExplodeEvent.AddListener(engine::Delegate<>([&] { ++explosions; }));
    ASSERT_TRUE(mode->bombDetonatedAudioEvent);
    mode->bombDetonatedAudioEvent->AddListener(engine::Delegate<>([&] { ++detonations; }));
    struct Case {
        const char* name;
        std::function<void(NetworkHashtable&)> fill;
        // boom is the expected count for both the explosion and the detonation sound, since they
        // must come together; errors counts error entries in the log.
        int boom, errors;
    };
    // Just a boolean true counts as planted. The integer 1 and the text "true" are not converted:
    // each logs one error and is treated as not planted. A missing key is normal and logs nothing.
    const Case cases[] = {
        {"absent", [](NetworkHashtable&) {}, 0, 0},
        {"false", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", false); }, 0, 0},
        {"true", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", true); }, 1, 0},
        {"int", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", int32_t{1}); }, 0, 1},
        {"text", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", std::string("true")); }, 0, 1},
    };
    for (const Case& c : cases) {
        explosions = detonations = 0;
        // All three flags are raised first, so the check at the end of the loop shows that the
        // round end cleared them, even when the table held a value of the wrong type.
        mode->isDefuserPlanted = mode->isDefuserDropped = mode->isDefusing = true;
        log.Clear();
        NetworkHashtable state;
        c.fill(state);
        mode->OnRoundEnded(state);
        EXPECT_EQ(explosions, c.boom) << c.name;
        EXPECT_EQ(detonations, c.boom) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors) << c.name;
        EXPECT_FALSE(mode->isDefuserPlanted || mode->isDefuserDropped || mode->isDefusing) << c.name;
    }
    // Without a defuser object the sound still plays.
    engine::DestroyImmediate(&defuser->gameObject());
    NetworkHashtable planted;
    planted.Add("defuserHasBeenPlanted", true);
    detonations = 0;
    // The mode's reference no longer leads to a living defuser here, so the round end must cope
    // with that and still raise the audio event, which belongs to the mode and not to the defuser.
    mode->OnRoundEnded(planted);
    EXPECT_EQ(detonations, 1);
}

// Checks which popups appear on entering a trigger. The trigger matters just for Pickup; the
// defusing popups depend on side, carried item and planted state.
TEST_F(BombModeTest, PopupAnswersFollowSideObjectiveItemAndPlantedState) {
    BombDefuseGamemode* mode = MakeMode();
    auto* defuser = MakeDefuser();
    auto* atDefuser = engine::GameObject::Create("grabTrigger");
    // Being a child of the defuser is what sets this trigger apart from otherTrigger, which
    // carries the same component on an unrelated object.
    atDefuser->transform().SetParent(&defuser->transform());
    auto* defuserTrigger = atDefuser->AddComponent<ShowPopupOnTrigger>();
    auto* otherTrigger = engine::GameObject::Create("otherTrigger")->AddComponent<ShowPopupOnTrigger>();
    struct Case {
        PlayerSide side;
        bool carries, planted;
        ShowPopupOnTrigger* trigger;
        PopupType type;
        bool shown;
    };
    const PlayerSide A = PlayerSide::Attacker, D = PlayerSide::Defender, N = PlayerSide::None;
    // Pickup is refused only to an attacker at the planted defuser's own trigger. DefuseDefuser
    // goes to defenders after the plant and to attackers before it. DefuseBomb goes to an attacker
    // carrying the item before the plant and to a defender after it. Other types, such as Revive,
    // pass whatever the state.
    const Case cases[] = {
        {A, false, true, defuserTrigger, PopupType::Pickup, false},
        {A, false, true, otherTrigger, PopupType::Pickup, true},
        {A, false, false, defuserTrigger, PopupType::Pickup, true},
        {D, false, true, defuserTrigger, PopupType::Pickup, true},
        {D, false, true, otherTrigger, PopupType::DefuseDefuser, true},
        {D, false, false, otherTrigger, PopupType::DefuseDefuser, false},
        {A, false, false, otherTrigger, PopupType::DefuseDefuser, true},
        {A, false, true, otherTrigger, PopupType::DefuseDefuser, false},
        {N, false, true, otherTrigger, PopupType::DefuseDefuser, false},
        {A, true, false, otherTrigger, PopupType::DefuseBomb, true},
        {A, false, false, otherTrigger, PopupType::DefuseBomb, false},
        {A, true, true, otherTrigger, PopupType::DefuseBomb, false},
        {D, false, true, otherTrigger, PopupType::DefuseBomb, true},
        {D, false, false, otherTrigger, PopupType::DefuseBomb, false},
        {N, true, false, otherTrigger, PopupType::Revive, true},
    };
    for (const Case& c : cases) {
        SetLocal(c.side, c.carries);
        mode->isDefuserPlanted = c.planted;
        // A new recorder for each case starts with an empty list and stops listening at the end of
        // the loop body.
        PopupRecorder rec;
        mode->PopupCondition(c.trigger, c.type, true);
        std::vector<std::pair<PopupType, bool>> want;
        // For a refused popup the expected list stays empty: entering must raise no event at all,
        // not an event that hides.
        if (c.shown) want.emplace_back(c.type, true);
        EXPECT_EQ(rec.got, want) << int(c.side) << " carries " << c.carries << " planted " << c.planted << " type "
                                 << int(c.type);
    }
    // Leaving a trigger always hides (the round-based answer, then the mode's).
    PopupRecorder rec;
    mode->PopupCondition(otherTrigger, PopupType::DefuseBomb, false);
    EXPECT_EQ(rec.got, (std::vector<std::pair<PopupType, bool>>{{PopupType::DefuseBomb, false},
                                                                 {PopupType::DefuseBomb, false}}));
}

// Requests follow the same rule as the DefuseBomb popup: an attacker needs the item and no plant
// yet, a defender needs the plant. Asking twice leaves the flag set, and one cancel is enough to
// clear it.
TEST_F(BombModeTest, DefusingRequestsAreAllowedOnlyToThoseWhoMayActAndAreIdempotent) {
    BombDefuseGamemode* mode = MakeMode();
    // The mode is the objective item's service while it lives.
    ASSERT_EQ(engine::GetService<IBombDefuseObjective>(), mode);
    SetLocal(PlayerSide::Attacker, true);
    mode->RequestDefusingBomb();
    mode->RequestDefusingBomb();
    EXPECT_TRUE(mode->isDefusing);
    mode->CancelDefusingBomb();
    EXPECT_FALSE(mode->isDefusing);

    // A defender before the plant: neither request nor cancel does anything.
    SetLocal(PlayerSide::Defender, false);
    mode->RequestDefusingBomb();
    EXPECT_FALSE(mode->isDefusing);
    // Set by hand so that a cancel which skipped the permission check would be noticed. Since the
    // refused cancel leaves it set, it must also be cleared by hand afterwards.
    mode->isDefusing = true;
    mode->CancelDefusingBomb();
    EXPECT_TRUE(mode->isDefusing);
    mode->isDefusing = false;
    // An attacker without the item may not plant.
    SetLocal(PlayerSide::Attacker, false);
    mode->RequestDefusingBomb();
    EXPECT_FALSE(mode->isDefusing);
    // A defender once planted may disable.
    SetLocal(PlayerSide::Defender, false);
    mode->isDefuserPlanted = true;
    mode->RequestDefusingBomb();
    EXPECT_TRUE(mode->isDefusing);

    // Destroying the mode must withdraw it as the service; otherwise GetService would go on
    // handing out a pointer to a dead object.
    engine::DestroyImmediate(&mode->gameObject());
    EXPECT_EQ(engine::GetService<IBombDefuseObjective>(), nullptr);
}

// The lines and the audio event depend on the local side, while the timer reaction and the blink
// happen for each side, including None.
TEST_F(BombModeTest, PlantMessagePlaysEachSidesLinesAndAudioEventThenReactsTheTimer) {
    BombDefuseGamemode* mode = MakeMode();
    LoadScene(mode);
    ASSERT_TRUE(mode->defenderAudioEvent && mode->attackerAudioEvent);
    int defenderAudio = 0, attackerAudio = 0, reacts = 0;
    mode->defenderAudioEvent->AddListener(engine::Delegate<>([&] { ++defenderAudio; }));
    mode->attackerAudioEvent->AddListener(engine::Delegate<>([&] { ++attackerAudio; }));
    mode->reactTimerTextEvent.AddListener(engine::Delegate<>([&] { ++reacts; }));
    using LineList = std::vector<std::tuple<VoiceLineID, bool>>;
    struct Case {
        PlayerSide side;
        LineList lines;
        int defender, attacker;
    };
    // Both teams hear the plant line at once, unqueued. Defenders get a second line with the queue
    // flag set, so it is requested behind the first.
    const Case cases[] = {
        {PlayerSide::Defender,
         {{O(Obj::BombPlanted), false}, {VoiceLineID::FromMatch(MatchVoiceLine::SecureAndDisable), true}},
         1,
         0},
        {PlayerSide::Attacker, {{O(Obj::BombPlanted), false}}, 0, 1},
        {PlayerSide::None, {}, 0, 0},
    };
    // One mode receives three plant messages in a row, so a repeated message must be handled in
    // full each time, with one timer reaction per message.
    for (const Case& c : cases) {
        testsupport::VoiceRecorder().Reset();
        defenderAudio = attackerAudio = reacts = 0;
        SetLocal(c.side, false);
        log.Clear();
        mode->OnDefuserPlanted();
        EXPECT_TRUE(log.Contains("Defuser planted"));
        EXPECT_EQ(Lines(), c.lines) << int(c.side);
        EXPECT_EQ(defenderAudio, c.defender) << int(c.side);
        EXPECT_EQ(attackerAudio, c.attacker) << int(c.side);
        EXPECT_EQ(reacts, 1);
        EXPECT_TRUE(mode->blinkRunning());
    }
    testsupport::VoiceRecorder().Reset();
    // The last case left the local player on side None, so the defused line is expected even for a
    // player without a team.
    mode->OnDefuserDefused();
    EXPECT_EQ(Lines(), (LineList{{O(Obj::BombDefused), true}}));
}

TEST_F(BombModeTest, DropAndPickUpToggleTheDroppedFlagAndTheSearchTakesTheFirstDefuserObjective) {
    BombDefuseGamemode* mode = MakeMode();
    SetLocal(PlayerSide::Attacker, false);
    mode->OnDefuserHasBeenDropped();
    EXPECT_TRUE(mode->isDefuserDropped);
    EXPECT_EQ(Lines(), (std::vector<std::tuple<VoiceLineID, bool>>{{O(Obj::BombDropped), false}}));
    // No defuser exists yet, so the search has to keep running over several frames instead of
    // giving up.
    Frames(3);
    EXPECT_TRUE(mode->defuserSearchRunning());
    // A defuser object made outside the bomb mode's creation is found among the objectives.
    auto* go = engine::GameObject::Create("looseDefuser");
    auto* bomb = go->AddComponent<Bomb>();
    auto* defuser = engine::GameObject::Create("defuser2")->AddComponent<DefuserObject>();
    // Creating the defuser already registered it with the mode. The reference is cleared so that
    // the running search has to find it in the objectives list.
    mode->empBombDefuser = nullptr;
    // The bomb stands first, so a search that took the first objective of whatever type would pick
    // the wrong one.
    mode->objectives = {engine::Ref<Entity>(bomb), engine::Ref<Entity>(defuser)};
    Frames(2);
    EXPECT_EQ(mode->empBombDefuser.get(), defuser);
    EXPECT_FALSE(mode->defuserSearchRunning());

    // A defender hears nothing of the drop.
    testsupport::VoiceRecorder().Reset();
    SetLocal(PlayerSide::Defender, false);
    mode->OnDefuserHasBeenDropped();
    EXPECT_TRUE(Lines().empty());

    PopupRecorder rec;
    // Anyone's pickup clears the dropped flag, but the Pickup popup is hidden only when the local
    // player is the one who picked it up. players[1] is someone else, so no popup event may come.
    mode->OnDefuserHasBeenPickedUp(match->players[1]);
    EXPECT_FALSE(mode->isDefuserDropped);
    EXPECT_TRUE(rec.got.empty());
    mode->OnDefuserHasBeenPickedUp(Local());
    EXPECT_EQ(rec.got, (std::vector<std::pair<PopupType, bool>>{{PopupType::Pickup, false}}));
}

// A late joiner has missed the plant message, so the mode reads the planted state from the match's
// custom properties during scene load. A true value also starts the blink; the float 1.0 is not
// converted, logs one error and leaves the mode unplanted.
TEST_F(BombModeTest, AJoinerAfterThePlantTakesThePlantedFlagAndABadValueChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(NetworkHashtable&)> fill;
        bool planted, blinking;
        int errors;
    };
    const Case cases[] = {
        {"true", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", true); }, true, true, 0},
        {"false", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", false); }, false, false, 0},
        {"float", [](NetworkHashtable& t) { t.Add("defuserHasBeenPlanted", 1.0f); }, false, false, 1},
        {"absent", [](NetworkHashtable&) {}, false, false, 0},
    };
    for (const Case& c : cases) {
        match->settings->matchCustomProperties = NetworkHashtable{};
        c.fill(match->settings->matchCustomProperties);
        BombDefuseGamemode* mode = MakeMode();
        // Cleared after the mode is made, so that the count below covers just what the scene load
        // logs.
        log.Clear();
        LoadScene(mode);
        EXPECT_EQ(mode->isDefuserPlanted, c.planted) << c.name;
        EXPECT_EQ(mode->blinkRunning(), c.blinking) << c.name;
        EXPECT_EQ(log.CountSubstring("defuserHasBeenPlanted"), c.errors) << c.name;
        EXPECT_EQ(mode->timerAnchoredPos, (engine::Vector2{12, -30})) << c.name;
        // Each case gets its own mode; the old one is removed so that two never live side by side.
        engine::DestroyImmediate(&mode->gameObject());
    }
}

TEST_F(BombModeTest, BannersPerSideAndMode) {
    struct Case {
        const char* mode;
        PlayerSide side;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"bomb", PlayerSide::Defender, {168}},    {"bomb", PlayerSide::Attacker, {99}},
        {"bomb", PlayerSide::None, {}},           {"area", PlayerSide::Defender, {167}},
        {"area", PlayerSide::Attacker, {169}},    {"area", PlayerSide::None, {}},
        {"intel", PlayerSide::Defender, {250}},   {"intel", PlayerSide::Attacker, {249}},
        {"intel", PlayerSide::None, {}},
    };
    for (const Case& c : cases) {
        ClassicGamemode* mode = nullptr;
        std::string which = c.mode;
        if (which == "bomb") mode = MakeMode<BombDefuseGamemode>();
        else if (which == "area") mode = MakeMode<SecureTheAreaGamemode>();
        else mode = MakeMode<IntelGatherGamemode>();
        mode->SetUiManager(ui);
        // The HUD keeps banners from earlier cases, so a case looks only at those from this index
        // on. With two banners already there, the new one is at index 2.
        const size_t before = ui->banners().size();
        SetLocal(c.side, false);
        // Called through the shared base class, so each mode's own override chooses the banner. A
        // player on side None gets none in any of the three modes.
        mode->OnPreparationPhase();
        const std::vector<int> all = BannerKeys();
        std::vector<int> keys(all.begin() + std::ptrdiff_t(before), all.end());
        EXPECT_EQ(keys, c.keys) << c.mode << " " << int(c.side);
        for (size_t i = before; i < ui->banners().size(); ++i) {
            EXPECT_EQ(ui->banners()[i].duration, 0.0f);
        }
        engine::DestroyImmediate(&mode->gameObject());
    }
    // The defuser carrier's banner at the game phase.
    BombDefuseGamemode* bomb = MakeMode();
    bomb->SetUiManager(ui);
    SetLocal(PlayerSide::Attacker, true);
    const size_t before = ui->banners().size();
    // At the game phase a banner goes to the attacker who carries the defuser. The second call,
    // without the item, must leave the count unchanged.
    bomb->OnGamePhase();
    ASSERT_EQ(ui->banners().size(), before + 1);
    EXPECT_EQ(ui->banners().back().languageKey, 170);
    SetLocal(PlayerSide::Attacker, false);
    bomb->OnGamePhase();
    EXPECT_EQ(ui->banners().size(), before + 1);
}

TEST_F(BombModeTest, InSecureTheAreaEveryPopupFollowsItsTriggerSoAGrapplersFortificationShows) {
    auto* mode = MakeMode<SecureTheAreaGamemode>();
    auto* go = engine::GameObject::Create("operator");
    auto* movement = go->AddComponent<Movement>();
    auto* view = go->AddComponent<mode_test::TestOtherView>();
    view->_objectType = StreamObjectType::Operator;
    player::ControllerHandler::SetCurrentController(view);
    // In the round-based rule a grappling operator gets no fortification popup. This mode answers
    // after that rule and shows it, so the later event wins.
    movement->grappling = true;
    auto* trigger = engine::GameObject::Create("zone")->AddComponent<ShowPopupOnTrigger>();
    {
        PopupRecorder rec;
        mode->PopupCondition(trigger, PopupType::Fortification, true);
        ASSERT_FALSE(rec.got.empty());
        EXPECT_EQ(rec.got.back(), (std::pair{PopupType::Fortification, true}));
        EXPECT_EQ(rec.got.front(), (std::pair{PopupType::Fortification, false}));  // the round-based answer
    }
    {
        PopupRecorder rec;
        mode->PopupCondition(trigger, PopupType::Pickup, true);
        // For Pickup the round-based rule raises nothing, so the list holds the mode's single
        // answer.
        EXPECT_EQ(rec.got, (std::vector<std::pair<PopupType, bool>>{{PopupType::Pickup, true}}));
    }
    {
        PopupRecorder rec;
        mode->PopupCondition(trigger, PopupType::Grapple, false);
        EXPECT_EQ(rec.got.back(), (std::pair{PopupType::Grapple, false}));
    }
    // The registry outlives this scope, so it is told to let go of the view made here.
    player::ControllerHandler::SetCurrentController(nullptr);
}
