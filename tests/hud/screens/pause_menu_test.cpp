// The pause menu, the voice-comms icon and the blood screen in virtual time: the two presses of
// "UnselectGame", the phone HUD back in play mode, the leave confirmation's word keys, the
// settings tab hiding the scoreboard, the handler removed at teardown, the missing control;
// the icon's death look for 2 s and its 0.5 s fade; the blood opacity from health.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "core/services/mobile_hud_services.hpp"
#include "core/services/scoreboard_services.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "hud/screens/vc_entity.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"
#include "player/movement_controller.hpp"
#include "support/word_lookup.hpp"

namespace quelmark::hud {
namespace {

struct RecordingConfirmations : IConfirmationWindows {
    std::vector<ConfirmationRequest> asked;
    bool ShowConfirmation(const ConfirmationRequest& request) override {
        asked.push_back(request);
        return true;
    }
};

// A scoreboard that records the pause-menu calls it gets.
class RecordingScoreboard : public FFAScoreboardManager {
public:
    std::vector<std::string> calls;
    // Records the name before passing the call on, so the base scoreboard still does its work and
    // the order of calls can be compared.
    void RenderScoreboardPauseMenu(PauseMenuHUD* menu) override {
        calls.push_back("render");
        FFAScoreboardManager::RenderScoreboardPauseMenu(menu);
    }
    void DisableScoreboardPauseMenu(PauseMenuHUD* menu) override {
        calls.push_back("disable");
        FFAScoreboardManager::DisableScoreboardPauseMenu(menu);
    }
};

class PauseMenuTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        confirmationsToken = engine::RegisterService<IConfirmationWindows>(&confirmations);
        // Each word is its own key, so key 358 reads "word358" and a test can check which key was
        // asked for without depending on any translation.
        testing_support::SetWords([](int32_t key) { return "word" + std::to_string(key); });
        GlobalInputManager::instance();
        ControllerInputManager* input = GlobalInputManager::input();
        ASSERT_NE(input, nullptr);
        unselect = std::make_unique<InputControlButton>(PauseMenuHUD::kUnselectGame, engine::KeyCode::Escape);
        // A control already registered under this name is kept, so control may point to something
        // other than unselect. The tests therefore go through control.
        if (!input->GetInput<InputControlButton>(PauseMenuHUD::kUnselectGame)) input->CreateCustomInput(unselect.get());
        control = input->GetInput<InputControlButton>(PauseMenuHUD::kUnselectGame);

        hud = engine::GameObject::Create("hud")->AddComponent<MatchGameplayUIManager>();
        mobile = engine::GameObject::Create("mobile");
        handle = mobile->AddComponent<MobileHUDHandle>();
        hud->mobileHUDEntity = engine::Ref<engine::GameObject>(mobile);
        hud->mobileHUDHandle = engine::Ref<MobileHUDHandle>(handle);
        auto* overlay = engine::GameObject::Create("overlay")->AddComponent<Entity>();
        hud->overlayEntity = engine::Ref<Entity>(overlay);
        auto* boardGo = engine::GameObject::Create("board");
        // The menu is given no pointer to the board. The board hangs under the HUD's overlay, and
        // _uiManager is the only link from the menu to it.
        boardGo->transform().SetParent(&overlay->transform(), false);
        board = boardGo->AddComponent<RecordingScoreboard>();
        boardGo->SetActive(false);

        auto* menuGo = engine::GameObject::Create("pause");
        // The object is off before the menu is added, so the menu starts closed and the first
        // press opens it.
        menuGo->SetActive(false);
        menu = menuGo->AddComponent<PauseMenuHUD>();
        menu->_uiManager = engine::Ref<GameplayUIManager>(hud);
        menu->backButton = engine::Ref<engine::Button>(engine::GameObject::Create("back")->AddComponent<engine::Button>());
        menu->scoreboardButton =
            engine::Ref<engine::Button>(engine::GameObject::Create("scores")->AddComponent<engine::Button>());
        // The player state is static, and a test may end with the menu open and the state Frozen;
        // this puts it back for the next one.
        player::PlayerState::SetPlayerState(player::PlayerStates::Default);
    }
    void TearDown() override {
        // The input manager is handed a bare pointer to a control the fixture owns, so the control
        // is taken out before unselect is destroyed. The search covers the case where it was never
        // registered because another control had the name.
        if (ControllerInputManager* input = GlobalInputManager::input())
            if (std::find(input->inputs.begin(), input->inputs.end(), unselect.get()) != input->inputs.end())
                input->RemoveCustomInput(unselect.get());
        testing_support::ResetWords();
        // The token is given up while the confirmations object it stands for still exists.
        confirmationsToken = {};
        WorldTest::TearDown();
    }
    // Sends the press and its release, so the control is up again before the next call and two
    // calls count as two presses.
    void Press() {
        control->SetPressed(true);
        control->SetPressed(false);
    }

    RecordingConfirmations confirmations;
    engine::ServiceToken confirmationsToken;
    std::unique_ptr<InputControlButton> unselect;
    InputControlButton* control = nullptr;
    MatchGameplayUIManager* hud = nullptr;
    engine::GameObject* mobile = nullptr;
    MobileHUDHandle* handle = nullptr;
    RecordingScoreboard* board = nullptr;
    PauseMenuHUD* menu = nullptr;
};

TEST_F(PauseMenuTest, TwoPressesOpenAndCloseTheMenuAndBringThePhoneHudBackInPlayDuringTheRound) {
    struct Case {
        MatchState state;
        bool rebuilt;
    };
    // The flag says whether closing the menu brings the phone HUD back. Once the round has ended
    // it stays off and no rebuild is recorded.
    const Case cases[] = {{MatchState::GamePhase, true},
                          {MatchState::PreparationPhase, true},
                          {MatchState::RoundEndedPhase, false}};
    menu->Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        match->matchState = c.state;
        // The recorded rebuilds pile up over the cases, so each case compares with its own
        // starting count: 0 then 1 for the first, 1 then 2 for the second, and 2 both times for
        // the third.
        const size_t rebuildsBefore = handle->rebuilds().size();
        // Switched on by hand for each case, so that the check after the first press shows the
        // menu turned it off.
        mobile->SetActive(true);
        Press();
        EXPECT_TRUE(menu->gameObject().activeSelf());
        EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Frozen);
        EXPECT_FALSE(mobile->activeSelf());
        EXPECT_EQ(board->calls.back(), "render");
        Press();
        EXPECT_FALSE(menu->gameObject().activeSelf());
        EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Default);
        EXPECT_EQ(board->calls.back(), "disable");
        EXPECT_EQ(mobile->activeSelf(), c.rebuilt);
        ASSERT_EQ(handle->rebuilds().size(), rebuildsBefore + (c.rebuilt ? 1 : 0));
        if (c.rebuilt) {
            EXPECT_EQ(handle->rebuilds().back().mode, HudButtonMode::Play);
        }
    }
}

TEST_F(PauseMenuTest, LeavingAsksWithTheWordKeyOfThePartyMemberOrOfEverybodyElse) {
    struct Case {
        const char* partyId;
        const char* host;
        const char* word;
    };
    // Only a member of a party hosted by somebody else gets 358. A host of their own party, an
    // empty party ID and no party at all get 359.
    const Case cases[] = {{"party-1", "other", "word358"},
                          {"party-1", "me", "word359"},
                          {"", "other", "word359"},
                          {nullptr, nullptr, "word359"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partyId ? c.partyId : "no party");
        if (c.partyId) {
            net->party = std::make_shared<Party>();
            net->party->partyID = c.partyId;
            net->party->host = std::string(c.host);
        } else {
            net->party = nullptr;
        }
        // Cleared for each case, so the size check means exactly one question per LeaveMatch and
        // entry 0 belongs to this case.
        confirmations.asked.clear();
        menu->LeaveMatch();
        ASSERT_EQ(confirmations.asked.size(), 1u);
        EXPECT_EQ(confirmations.asked[0].description, c.word);
        EXPECT_TRUE(confirmations.asked[0].cache);
        EXPECT_TRUE(confirmations.asked[0].duplicateCheck);
    }
}

TEST_F(PauseMenuTest, ASettingsTabHidesTheScoreboardAndTheScoreboardButtonBringsItBack) {
    menu->Initialize();
    Press();
    // The opening press has already recorded a "render"; clearing it leaves only the three calls
    // below.
    board->calls.clear();
    PauseMenuSettingsToggledEvent().Invoke(true);
    menu->scoreboardButton->onClick.Invoke();
    PauseMenuSettingsToggledEvent().Invoke(false);
    // In order: opening the settings disables the scoreboard, the scoreboard button renders it,
    // and closing the settings renders it again.
    EXPECT_EQ(board->calls, (std::vector<std::string>{"disable", "render", "render"}));
}

TEST_F(PauseMenuTest, TheMenuClosesOnALevelChangeAndOnItsClosedEvent) {
    menu->Initialize();
    Press();
    LoadingSceneEvent().Invoke();
    EXPECT_FALSE(menu->gameObject().activeSelf());
    // The level change closed the menu, so this press opens it again and the closed event has an
    // open menu to act on.
    Press();
    PauseMenuClosedEvent().Invoke();
    EXPECT_FALSE(menu->gameObject().activeSelf());
}

TEST_F(PauseMenuTest, TeardownRemovesTheHandlerSoALaterPressReachesNothing) {
    menu->Initialize();
    Press();
    Press();  // shown once: its destruction hook runs
    // Counted after Initialize, so it includes the menu's handler, and exactly one fewer must
    // remain. Handlers that belong to others do not upset the check.
    const size_t before = control->performed.actions.size();
    // Destruction has to happen at once, because the listener counts are read on the next lines
    // with no frame in between.
    engine::DestroyImmediate(&menu->gameObject());
    EXPECT_EQ(control->performed.actions.size(), before - 1);
    EXPECT_EQ(PauseMenuClosedEvent::listenerCount(), 0);
    EXPECT_EQ(PauseMenuSettingsToggledEvent::listenerCount(), 0);
    log.Clear();
    Press();
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(PauseMenuTest, TheHudManagerTearsDownAMenuThatNeverShowed) {
    // This menu is never activated, unlike the one in the test before, so its clean-up has to come
    // from the HUD manager. That needs both this reference and the parenting below, which makes
    // the menu go with the HUD.
    hud->pauseMenu = engine::Ref<PauseMenuHUD>(menu);
    menu->transform().SetParent(&hud->transform(), false);
    // Taken before Initialize because others may already listen to this event; the menu must add
    // exactly one listener and take it away again.
    const int loadingListeners = LoadingSceneEvent::listenerCount();
    menu->Initialize();
    const size_t before = control->performed.actions.size();
    EXPECT_EQ(LoadingSceneEvent::listenerCount(), loadingListeners + 1);
    engine::DestroyImmediate(&hud->gameObject());
    EXPECT_EQ(control->performed.actions.size(), before - 1);
    EXPECT_EQ(LoadingSceneEvent::listenerCount(), loadingListeners);
    log.Clear();
    Press();
    LoadingSceneEvent().Invoke();
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(PauseMenuTest, AButtonListenerWhoseTargetIsGoneIsDroppedNotCalled) {
    auto* target = engine::GameObject::Create("target")->AddComponent<PauseMenuHUD>();
    // Bound by hand to a menu that was never initialized, so nothing of the menu's own wiring
    // takes it off. The count is read after the press because the press is what drops the dead
    // entry.
    control->performed += InputControlButtonEvent::Listener::Bind<&PauseMenuHUD::OpenMenu>(target);
    const size_t before = control->performed.actions.size();
    engine::DestroyImmediate(&target->gameObject());
    log.Clear();
    Press();
    EXPECT_EQ(control->performed.actions.size(), before - 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(PauseMenuTest, WithoutTheControlTheMenuLogsItsErrorAndStaysUnwired) {
    // With the control gone, Initialize must stop before it wires anything: no listener on the
    // closed event and none on the back button, not a half-wired menu.
    GlobalInputManager::input()->RemoveCustomInput(control);
    log.Clear();
    menu->Initialize();
    EXPECT_TRUE(log.Contains(PauseMenuHUD::kMissingControlError));
    EXPECT_EQ(PauseMenuClosedEvent::listenerCount(), 0);
    EXPECT_EQ(menu->backButton->onClick.listenerCount(), 0);
    // Put back so that the input manager again holds the control this test took out, as TearDown
    // and later tests expect.
    GlobalInputManager::input()->CreateCustomInput(control);
}

TEST_F(PauseMenuTest, RespawnAsksForASuicideAndRebuildsThePhoneHudWithoutAController) {
    menu->Initialize();
    Press();
    // The phone HUD is off before Respawn, so finding it active afterwards shows that Respawn
    // itself turned it on.
    mobile->SetActive(false);
    const size_t before = handle->rebuilds().size();
    menu->Respawn();
    EXPECT_FALSE(menu->gameObject().activeSelf());
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Default);
    EXPECT_TRUE(mobile->activeSelf());
    ASSERT_EQ(handle->rebuilds().size(), before + 1);
    // The rebuild is still asked for when there is no player controller; it is passed on as null.
    EXPECT_EQ(handle->rebuilds().back().controller, nullptr);
    EXPECT_EQ(handle->rebuilds().back().mode, HudButtonMode::Play);
}

// ---------------------------------------------------------------- voice-comms icon

class VCEntityTest : public testing_support::EngineTest {};

TEST_F(VCEntityTest, ALineCutByDeathShowsTheDeathIconForTwoSecondsThenFadesOverHalfASecond) {
    auto* go = engine::GameObject::Create("vc");
    auto* icon = go->AddComponent<VCEntityIcon>();
    icon->statusIcon = engine::Ref<engine::Image>(engine::GameObject::Create("status")->AddComponent<engine::Image>());
    icon->deathIcon = engine::Ref<engine::Image>(engine::GameObject::Create("death")->AddComponent<engine::Image>());
    icon->statusIcon->transform().SetParent(&go->transform(), false);
    icon->deathIcon->transform().SetParent(&go->transform(), false);
    // Hidden before the line starts, so the active check shows that EnableVC turns the object on.
    go->SetActive(false);
    icon->ToggleDeath(true);
    icon->EnableVC(2);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(icon->deathIcon->gameObject().activeSelf());
    EXPECT_FALSE(icon->statusIcon->gameObject().activeSelf());
    // Steps of 0.019 s keep each checkpoint well away from the limits: 1.9 s is before the 2 s
    // delay, 2.28 s is 0.28 s into the fade, and 2.85 s is past its end at 2.5 s.
    Frames(100, 0.019);  // 1.9 s
    EXPECT_TRUE(go->activeSelf());
    ASSERT_EQ(go->GetComponent<engine::CanvasGroup>(), nullptr) << "no fade before the delay";
    Frames(20, 0.019);  // 2.28 s: fading
    auto* group = go->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    Frames(30, 0.019);  // 2.85 s: done
    EXPECT_FALSE(go->activeSelf());
    // The opacity goes back to 1 once the object is hidden, and the icons swap back, so the next
    // line does not start out transparent or with the death look.
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(icon->statusIcon->gameObject().activeSelf());
    EXPECT_FALSE(icon->deathIcon->gameObject().activeSelf());
}

TEST_F(VCEntityTest, ANewLineDuringTheWaitRestartsIt) {
    auto* go = engine::GameObject::Create("vc");
    auto* icon = go->AddComponent<VCEntityIcon>();
    icon->EnableVC(1);
    Frames(45, 1.0 / 60.0);  // 0.75 s
    // Without a restart the first wait would end at 1 s, and by 1.5 s the fade would have added
    // its CanvasGroup. The last 60 frames reach 1.75 s after this call, past the 1 s wait and 0.5
    // s fade.
    icon->EnableVC(1);
    Frames(45, 1.0 / 60.0);  // 1.5 s: 0.75 s into the new wait
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->GetComponent<engine::CanvasGroup>(), nullptr);
    Frames(60, 1.0 / 60.0);
    EXPECT_FALSE(go->activeSelf());
}

// ---------------------------------------------------------------- blood screen

TEST_F(VCEntityTest, TheBloodScreensOpacityFollowsHealthBelowItsThreshold) {
    struct Case {
        float health;
        float opacity;
    };
    // The values fit (50 - health) / 50, held between 0 and 0.6: health 40 gives 10 / 50 = 0.2,
    // health 10 gives 0.8 cut to 0.6, and health 100 would be negative and gives 0.
    const Case cases[] = {{40, 0.2f}, {10, 0.6f}, {0, 0.6f}, {49.9f, 0.002f}, {50, 0}, {100, 0}};
    auto* go = engine::GameObject::Create("blood");
    auto* blood = go->AddComponent<BloodScreenFX>();
    blood->image = engine::Ref<engine::Image>(go->AddComponent<engine::Image>());
    blood->image->color = engine::Color{0.55f, 0, 0, 0};
    blood->fadeInStartAmount = 50;
    blood->maxOpacity = 0.6f;
    blood->control = 1;
    for (const Case& c : cases) {
        blood->UpdateOpacity(c.health);
        EXPECT_NEAR(blood->image->color.a, c.opacity, 1e-4) << c.health;
        EXPECT_FLOAT_EQ(blood->image->color.r, 0.55f) << "the colour is kept";
    }
    // The last case left the opacity at 0, so it is raised to 0.6 first; otherwise the check after
    // ResetFX would prove nothing.
    blood->UpdateOpacity(10);
    blood->ResetFX();
    EXPECT_EQ(blood->image->color.a, 0.0f);
}

}  // namespace
}  // namespace quelmark::hud
