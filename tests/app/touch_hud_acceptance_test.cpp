// A phone player's whole evening in one run of the client, in virtual time and with nothing
// injected as a request: a fresh data folder and the offline sign-in; the layout editor's drag of
// "Gadget", saved and read back after a restart; a bomb-defuse match on "Subway" with five bots
// played only by touches on the laid-out HUD (the selection screen's lock-ins, the move stick,
// the fire button and its count, reload), the bots' kills as the server reports them, their
// take-up of the defuser he drops, their plant and defusal, and the spectating overlay after his
// death; then a free-for-all on "Subway" with five bots to its end and back to the menu. No match
// stage switch fails on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "offline_client.hpp"
#include "match_envelope_counts.hpp"
#include "touch_hud_step3.hpp"
#include "touch_hud_steps45.hpp"

#include "core/platform_type_override.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/ui.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/input/input_controls.hpp"
#include "hud/screens/gamemode_ui.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "hud/screens/spectating_manager.hpp"
#include "hud/touch/hud_layout.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "match/selection_auto_player.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon.hpp"

using namespace quelmark;
using engine::InputInjector;

namespace {

constexpr int kWidth = 1560, kHeight = 720;
constexpr const char* kGadgetLine =
    R"(Gadget~{"xPosition":0.8,"yPosition":0.25,"scale":0.75,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":1})";

class TouchHudAcceptance : public app_testing::PhoneClientTest {
protected:
    void SetUp() override {
        PhoneClientTest::SetUp();
        // The settings screen's HUD editor entry, as the executable registers it.
        hudHooks_ = engine::RegisterService<ISettingsHudHooks>(&hooks_);
    }
    void TearDown() override {
        hudHooks_ = {};
        PhoneClientTest::TearDown();
    }

    static touch::FixedHUDBase* ControlOf(touch::MobileHUDHandle& hud, const std::string& key) {
        for (const auto& b : hud.cachedHUDButtons)
            if (b && b->buttonHUDMatchObject && b->buttonHUDMatchObject->SAVE_KEY == key) return b.get();
        return nullptr;
    }
    static touch::MobileHUDHandle* PlayHud() {
        for (auto* hud : engine::FindObjectsOfType<touch::MobileHUDHandle>(true))
            if (!hud->building() && !hud->cachedHUDButtons.empty()) return hud;
        return nullptr;
    }
    static engine::Vector2 CentreOf(const engine::Component& c) {
        const engine::Vector3 p = c.transform().position();
        return {p.x, p.y};
    }
    // A point of the control that no other laid-out button covers (the dragged "Gadget" may
    // overlap it), else its centre; the look pad lies under the buttons.
    static engine::Vector2 OpenPointOf(touch::MobileHUDHandle& hud, touch::FixedHUDBase& control) {
        auto inside = [](touch::FixedHUDBase& c, engine::Vector2 p) {
            const engine::Vector2 m = CentreOf(c), half = c.thisComp().sizeDelta * 0.5f;
            return std::fabs(p.x - m.x) <= half.x && std::fabs(p.y - m.y) <= half.y;
        };
        const engine::Vector2 m = CentreOf(control), half = control.thisComp().sizeDelta * 0.4f;
        for (float fy : {0.0f, -1.0f, 1.0f})
            for (float fx : {0.0f, -1.0f, 1.0f}) {
                const engine::Vector2 p{m.x + fx * half.x, m.y + fy * half.y};
                bool covered = false;
                for (const auto& b : hud.cachedHUDButtons)
                    if (b && b.get() != &control && b->gameObject().activeInHierarchy() &&
                        b->buttonHUDMatchObject->SAVE_KEY != "LookAround" && inside(*b, p))
                        covered = true;
                if (!covered) return p;
            }
        return m;
    }
    static bool InControl() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !me->operatorNetwork->isCurrentlyUsedAndMine()) return false;
        if (player::PlayerMode::CurrentPlayerMode != player::PlayerModes::Playing) return false;
        Weapon* gun = Gun();
        return gun && me->weaponController && !me->weaponController->IsSwitching();
    }

    // The virtual mark every start of this run goes on from.
    static constexpr double kStartMark = 150.0;

    // The selection screen's lock-in, tapped: the finger down in one frame, up in the next.
    void TapTheSelection() {
        if (tapping_) {
            InputInjector::TouchEnd(7, tapAt_);
            tapping_ = false;
            ++taps_;
            return;
        }
        auto* screen = engine::FindObjectOfType<match::SelectionUIManager>();
        engine::Button* button = screen ? match::LockInButtonOf(screen->currentStage()) : nullptr;
        if (!button || !button->IsInteractable()) return;
        const std::optional<engine::Vector2> at = match::ScreenMiddleOf(*button);
        if (!at) return;
        tapAt_ = *at;
        InputInjector::TouchBegin(7, tapAt_);
        tapping_ = true;
    }

    // Holds a finger on the control for the time, then lifts it.
    void Hold(int finger, engine::Vector2 at, double seconds, const std::function<void()>& during = {}) {
        InputInjector::TouchBegin(finger, at);
        PlayUntil([&] {
            if (during) during();
            return false;
        }, seconds);
        InputInjector::TouchEnd(finger, at);
        Frames(2, app_testing::kPlayFrame);
    }

    // The server's envelopes: the deaths, with who killed.
    void WatchTheServer() {
        StormvaleNetwork* net = Network();
        ASSERT_TRUE(net);
        net->gameServerHandlers.offline = [this, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            if (static_cast<GameServerResponseTags>(args.Tag) == GameServerResponseTags::PlayerDied)
                if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                    if (auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(*record)) {
                        ++deaths_;
                        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
                        if (me && died->playerWhoDiedID == me->playerID) ++myDeaths_;
                        if (IsBot(died->offenderID) && died->offenderID != died->playerWhoDiedID) ++botKills_;
                    }
            net->OnGameServerMessageReceived(sender, args);
        };
    }
    static bool IsBot(const std::string& id) {
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return false;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == id) return p->isBot();
        return false;
    }
    static bool SpectatingPanelShown() {
        hud::SpectatingManager* overlay = hud::SpectatingManager::instance();
        if (!overlay) return false;
        for (const auto& [kind, panel] : overlay->controllerPanels)
            if (panel && panel->gameObject().activeInHierarchy()) return true;
        return false;
    }
    int ErrorsSwitchingState() const {
        int n = 0;
        for (const std::string& m : log.messages())
            if (m.find("Error while switching match state to:") != std::string::npos) ++n;
        return n;
    }

    touch::TouchSettingsHudHooks hooks_;
    engine::ServiceToken hudHooks_;
    bool tapping_ = false;
    engine::Vector2 tapAt_{};
    int taps_ = 0, deaths_ = 0, myDeaths_ = 0, botKills_ = 0;
};

TEST_F(TouchHudAcceptance, APhonePlayerEditsTheGadgetAndPlaysBombDefuseAndAFreeForAllOnSubwayByTouch) {
    // ---- 1. the layout editor: "Gadget" dragged, sized, saved; read back after a restart
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_EQ(PlatformHandler::platformType(), PlatformType::Mobile);
    engine::Screen::SetResolution(kWidth, kHeight, false);
    ASSERT_TRUE(SettingsHudHooks().OpenHudEditor(nullptr)) << Tail();
    touch::MobileHUDHandle* editor = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        for (auto* hud : engine::FindObjectsOfType<touch::MobileHUDHandle>(true))
            if (!hud->building() && ControlOf(*hud, "Gadget")) editor = hud;
        return editor != nullptr;
    }, 400)) << Tail();
    engine::Screen::SetResolution(kWidth, kHeight, false);
    Frames(2, app_testing::kPlayFrame);
    touch::FixedHUDBase* gadget = ControlOf(*editor, "Gadget");
    ASSERT_TRUE(gadget && editor->scaleSlider && editor->tranSlider);
    engine::PointerEventData e;
    e.position = CentreOf(*gadget);
    gadget->OnPointerDown(e);
    e.position = {0.8f * kWidth, 0.25f * kHeight};
    gadget->OnDrag(e);
    editor->scaleSlider->SetValue(0.75f);
    editor->tranSlider->SetValue(1);
    editor->Save();
    const std::string saved = app_testing::ReadText(touch::CustomHUDProfileScriptableObject::GetProfilePath());
    EXPECT_NE(saved.find(std::string(kGadgetLine) + "\n"), std::string::npos) << saved;
    engine::Destroy(&editor->gameObject());
    Frames(1, app_testing::kPlayFrame);

    // Started again at a fixed virtual mark (how long the start takes depends on worker threads),
    // so that the match below plays alike on every run.
    Restart();
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    ASSERT_NO_FATAL_FAILURE(SettleAt(kStartMark));
    engine::Screen::SetResolution(kWidth, kHeight, false);
    touch_steps45::WindowWatch* watch = touch_steps45::WindowWatch::Begin();

    // ---- 3. bomb defuse on Subway with five bots, played by touches only
    WatchTheServer();
    // Step 2's record: what the bots do in this match, from the server (checked after its end).
    match_counts::MatchWatch botsPlay;
    ASSERT_TRUE(botsPlay.Install());
    LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 6000, [&] { TapTheSelection(); })) << Tail();
    EXPECT_GE(taps_, 1) << "the selection screen's lock-ins were tapped";
    touch::MobileHUDHandle* hud = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (hud = PlayHud()) != nullptr; }, 600)) << Tail();
    // The restarted client's match HUD places "Gadget" where the editor saved it.
    touch::FixedHUDBase* placed = ControlOf(*hud, "Gadget");
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->transform().position().x, 1248.0f, 0.01f);
    EXPECT_NEAR(placed->transform().position().y, 180.0f, 0.01f);
    EXPECT_NEAR(placed->thisComp().sizeDelta.x, 318.75f, 0.01f);

    auto* move = dynamic_cast<touch::CustomJoystick*>(ControlOf(*hud, "Move"));
    auto* fire = dynamic_cast<touch::FixedOnScreenButton*>(ControlOf(*hud, "Shoot"));
    touch::FixedHUDBase* reload = ControlOf(*hud, "Reload");
    ASSERT_TRUE(move && fire && fire->itemCountText && reload) << Tail();
    // What reaches the server and what the HUD shows, followed from here to the match's end.
    touch_step3::ServerTraffic traffic;
    ASSERT_NO_FATAL_FAILURE(traffic.Install());
    auto shown = std::make_shared<touch_step3::HudRecord>();
    const engine::Ref<touch_step3::HudFrameWatch> hudWatch = touch_step3::WatchTheHud(shown);

    // The move stick walks him, on the server's record too.
    const engine::Vector3 start = Me()->transform().position();
    const std::optional<engine::Vector3> serverStart = touch_step3::ServerSeesHimAt();
    const int streamsBefore = traffic.myStreams;
    const engine::Vector2 moveAt = CentreOf(*move);
    InputInjector::TouchBegin(0, moveAt);
    Frames(1, app_testing::kPlayFrame);
    InputInjector::TouchMove(0, {moveAt.x, moveAt.y + 85});
    PlayUntil([] { return false; }, 1.5);
    InputInjector::TouchEnd(0, {moveAt.x, moveAt.y + 85});
    Frames(2, app_testing::kPlayFrame);
    if (Me()) {
        const engine::Vector3 now = Me()->transform().position();
        EXPECT_GT(std::hypot(now.x - start.x, now.z - start.z), 0.3f) << "the move stick did not walk him";
    }
    {
        const std::optional<engine::Vector3> serverNow = touch_step3::ServerSeesHimAt();
        ASSERT_TRUE(serverStart && serverNow) << "the server has no operator of his";
        EXPECT_GT(touch_step3::Flat(*serverNow, *serverStart), 0.3f) << "the server does not see him move";
        EXPECT_GT(traffic.myStreams, streamsBefore) << "his operator's stream did not reach the server";
    }

    // The fire button fires: the magazine and the button's count fall; reload fills it again.
    ASSERT_TRUE(InControl()) << Tail();
    {
        const float magazine = Gun()->currentAmmoInClip();
        const std::string shownBefore = fire->itemCountText->text;
        const engine::Vector2 fireAt = OpenPointOf(*hud, *fire);
        const int hitsBefore = traffic.myHitRequests, answeredBefore = traffic.myHitsAnswered;
        Hold(1, fireAt, 0.5);
        EXPECT_GT(traffic.myHitRequests, hitsBefore) << "his shots sent no HitObject request";
        EXPECT_GT(traffic.myHitsAnswered, answeredBefore) << "the server answered no hit of his";
        ASSERT_TRUE(Gun()) << "me " << (Me() != nullptr) << " deaths " << myDeaths_ << " control " << InControl() << Tail();
        EXPECT_LT(Gun()->currentAmmoInClip(), magazine) << "the fire button did not fire";
        EXPECT_EQ(fire->itemCountText->text, std::to_string(int(Gun()->currentAmmo())));
        EXPECT_NE(fire->itemCountText->text, shownBefore);
        Hold(2, OpenPointOf(*hud, *reload), 0.2);
        EXPECT_TRUE(PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() == magazine; }, 6))
            << "reload did not fill the magazine";
    }

    // The overlay's clock counts down with the server's stream.
    auto clock = [] {
        for (auto* overlay : engine::FindObjectsOfType<hud::GamemodeUIBase>())
            if (overlay->timerText) {
                // "mm:ss" inside the label's text (its markup around it).
                const std::string& text = overlay->timerText->text;
                const size_t colon = text.find(':');
                if (colon == std::string::npos || colon < 2 || colon + 2 >= text.size()) continue;
                auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
                const int m1 = digit(colon - 2), m0 = digit(colon - 1), s1 = digit(colon + 1), s0 = digit(colon + 2);
                if (m1 < 0 || m0 < 0 || s1 < 0 || s0 < 0) continue;
                return (m1 * 10 + m0) * 60 + s1 * 10 + s0;
            }
        return -1;
    };
    const int clockBefore = clock();
    PlayUntil([] { return false; }, 2.0);
    const int clockAfter = clock();
    EXPECT_GE(clockBefore, 0) << "no overlay clock";
    EXPECT_LT(clockAfter, clockBefore) << "the overlay's clock does not count down";

    // A Defend ping from the wheel: it is shown (GlobalUIPingEvent and its marker) and goes out as
    // request 21. Which clients hear a ping is the game server's business: the in-process server
    // answers none, so offline no bot hears it as "Command" (nor heads for the spot).
    touch::FixedHUDBase* pad = ControlOf(*hud, "LookAround");
    ASSERT_TRUE(pad) << "no look pad";
    const std::optional<engine::Vector2> lookAt = engine::Vector2{CentreOf(*pad).x - 110, CentreOf(*pad).y};
    // A slow drag on the look pad, 3 pixels a frame.
    auto look = [&](float dx, float dy) {
        InputInjector::TouchBegin(6, *lookAt);
        Frames(1, app_testing::kPlayFrame);
        const int steps = static_cast<int>(std::max(std::fabs(dx), std::fabs(dy)) / 3);
        for (int i = 1; i <= steps; ++i) {
            InputInjector::TouchMove(6, {lookAt->x + dx * i / steps, lookAt->y + dy * i / steps});
            Frames(1, app_testing::kPlayFrame);
        }
        InputInjector::TouchEnd(6, {lookAt->x + dx, lookAt->y + dy});
        Frames(2, app_testing::kPlayFrame);
    };
    // He looks down at the floor ahead, where the ping goes (straight ahead the ray leaves the map).
    look(0, -60);
    if (auto* wheel = dynamic_cast<touch::FixedSelectionWheelButton*>(ControlOf(*hud, "Ping")); wheel && InControl()) {
        int defendPings = 0;
        engine::Delegate<PingType, engine::Vector3, std::string> onPing(
            [&](const PingType& type, const engine::Vector3&, const std::string& from) {
                if (type == PingType::Defend && from == StormvaleNetwork::playfabId()) ++defendPings;
            });
        hud::GlobalUIPingEvent::AddGlobalListener(onPing);
        const engine::Vector2 pressAt = CentreOf(*wheel);
        InputInjector::TouchBegin(5, pressAt);
        Frames(2, app_testing::kPlayFrame);
        const std::optional<engine::Vector2> defendAt = touch_step3::WheelEntryPoint(*wheel, touch::WheelEntryType::Defend);
        ASSERT_TRUE(defendAt) << "the wheel has no Defend sector";
        InputInjector::TouchMove(5, {(pressAt.x + defendAt->x) / 2, (pressAt.y + defendAt->y) / 2});
        Frames(1, app_testing::kPlayFrame);
        InputInjector::TouchMove(5, *defendAt);
        Frames(2, app_testing::kPlayFrame);
        EXPECT_EQ(wheel->currentSessionSelection, touch::WheelEntryType::Defend) << "the finger did not pick Defend";
        InputInjector::TouchEnd(5, *defendAt);
        Frames(3, app_testing::kPlayFrame);
        hud::GlobalUIPingEvent::RemoveGlobalListener(onPing);
        EXPECT_EQ(defendPings, 1) << "the HUD showed no Defend ping of his";
        ASSERT_EQ(traffic.pingRequests, 1) << "no ping request (21) went out" << Tail();
        ASSERT_TRUE(traffic.lastPing);
        EXPECT_EQ(traffic.lastPing->pingType, PingType::Defend);
        const engine::Vector3 spot = traffic.lastPing->position;
        PingInfoMarker* marker = touch_step3::PingMarkerAt(spot);
        EXPECT_TRUE(marker) << "no ping marker at the spot";
        PlayUntil([] { return false; }, 1.0);
        EXPECT_EQ(traffic.pingsHandedBack, 0) << "the in-process server answered a ping (26)";

        // He turns on the look pad: the compass and the ping marker follow.
        if (InControl()) {
            const std::string headingBefore = touch_step3::CompassDegrees();
            auto onScreen = [&]() -> std::optional<engine::Vector3> {
                PingInfoMarker* m = touch_step3::PingMarkerAt(spot);
                engine::Image* image = m ? m->GetCurrentMainImage() : nullptr;
                if (!image) return std::nullopt;
                return image->rectTransform().transform().position();
            };
            const std::optional<engine::Vector3> markerBefore = onScreen();
            look(240, 0);
            EXPECT_FALSE(headingBefore.empty()) << "no compass heading";
            EXPECT_NE(touch_step3::CompassDegrees(), headingBefore) << "the compass did not follow his turn";
            const std::optional<engine::Vector3> markerAfter = onScreen();
            ASSERT_TRUE(markerBefore && markerAfter) << "the ping marker went during the turn";
            EXPECT_GT(std::hypot(markerAfter->x - markerBefore->x, markerAfter->y - markerBefore->y), 1.0f)
                << "the ping marker did not move on screen as he turned";
        }
    } else {
        ADD_FAILURE() << "no ping wheel laid out, or he is not in control";
    }

    // The "Drop" button drops the defuser when he carries it (he attacks): the server's carrier
    // becomes nobody and the defuser lies in the world.
    {
        auto heCarries = [] {
            const MatchPlayerPtr carrier = touch_step3::ServerCarrier();
            return carrier && carrier->playerID == StormvaleNetwork::playfabId();
        };
        auto dropShown = [&] {
            touch::FixedHUDBase* drop = (hud = PlayHud()) ? ControlOf(*hud, "Drop") : nullptr;
            return drop && drop->gameObject().activeInHierarchy();
        };
        // A defender's first round is played on (the selection tapped) to his first round in attack.
        const bool attacking = RunUntil([&] { return InControl() && heCarries() && dropShown(); }, 8000, [&] { TapTheSelection(); });
        ASSERT_TRUE(attacking) << "he never carried the defuser with the Drop button shown" << Tail();
        Hold(3, OpenPointOf(*hud, *ControlOf(*hud, "Drop")), 0.1);
        EXPECT_TRUE(PlayUntil([&] { return !touch_step3::ServerCarrier() && touch_step3::DefuserLiesInTheWorld(); }, 3))
            << "the Drop button did not drop the defuser on the server" << Tail();
    }

    // The scoreboard, held through the input layer: a row per player while held.
    if (InControl()) {
        auto* hold = GlobalInputManager::input()->GetInput<InputControlButton>(hud::kScoreboardInputName);
        ASSERT_TRUE(hold) << "no scoreboard control";
        hold->SetPressed(true);
        Frames(2, app_testing::kPlayFrame);
        size_t rows = 0;
        for (auto* board : engine::FindObjectsOfType<hud::TwoColumnScoreboard>(true))
            if (board->gameObject().activeInHierarchy()) rows = std::max(rows, board->cachedEntries.size());
        hold->SetPressed(false);
        Frames(2, app_testing::kPlayFrame);
        EXPECT_EQ(rows, Network()->currentMatch()->players.size()) << "the held scoreboard's rows";
    }

    // "UnselectGame" opens the pause menu and closes it again.
    if (touch::FixedHUDBase* pause = ControlOf(*hud, "UnselectGame")) {
        auto menuShown = [] {
            for (auto* menu : engine::FindObjectsOfType<hud::PauseMenuHUD>(true))
                if (menu->gameObject().activeInHierarchy()) return true;
            return false;
        };
        EXPECT_FALSE(menuShown());
        Hold(4, OpenPointOf(*hud, *pause), 0.1);
        EXPECT_TRUE(menuShown()) << "the tapped UnselectGame did not open the pause menu";
        auto* control = GlobalInputManager::input()->GetInput<InputControlButton>(hud::PauseMenuHUD::kUnselectGame);
        ASSERT_TRUE(control);
        EXPECT_FALSE(control->isPressed()) << "the button hidden under the finger leaves its control held";
        // The menu hid the phone HUD: the next press comes through the input layer.
        control->SetPressed(true);
        Frames(1, app_testing::kPlayFrame);
        control->SetPressed(false);
        Frames(2, app_testing::kPlayFrame);
        EXPECT_FALSE(menuShown()) << "UnselectGame again did not close the pause menu";
    } else {
        ADD_FAILURE() << "no UnselectGame control laid out";
    }

    // He walks toward the nearest defender (the move stick steered at him every frame) until he is
    // hit or 40 s have passed.
    PlayUntil([&] { return (hud = PlayHud()) && ControlOf(*hud, "Move"); }, 5);
    if (touch::FixedHUDBase* stick = hud && Me() ? ControlOf(*hud, "Move") : nullptr) {
        const engine::Vector2 moveAt = CentreOf(*stick);
        InputInjector::TouchBegin(0, moveAt);
        Frames(1, app_testing::kPlayFrame);
        PlayUntil([&] {
            if (shown->healthUpdates > 0 || !Me()) return true;
            if (const auto offset = touch_step3::StickTowardTheEnemy(Me()->transform(), 85))
                InputInjector::TouchMove(0, {moveAt.x + offset->x, moveAt.y + offset->y});
            return false;
        }, 40);
        InputInjector::TouchEnd(0, moveAt);
        Frames(2, app_testing::kPlayFrame);
    }

    // The rest of the match: he walks the move stick toward the other side until they kill
    // him; after his death a teammate's panel shows.
    bool spectated = false;
    touch_steps45::EnemySeeker seeker(0);
    // In every round he attacks he drops the defuser with the Drop button as soon as he holds
    // it, so that the bots of his side can take it up and plant.
    int dropFrames = 0;
    engine::Vector2 dropAt{};
    auto DropWhenHeCarries = [&] {
        if (dropFrames > 0) {
            if (--dropFrames == 0) InputInjector::TouchEnd(3, dropAt);
            return;
        }
        const MatchPlayerPtr carrier = touch_step3::ServerCarrier();
        if (!carrier || carrier->playerID != StormvaleNetwork::playfabId()) return;
        touch::MobileHUDHandle* now = InControl() ? PlayHud() : nullptr;
        touch::FixedHUDBase* drop = now ? ControlOf(*now, "Drop") : nullptr;
        if (!drop || !drop->gameObject().activeInHierarchy()) return;
        dropAt = OpenPointOf(*now, *drop);
        InputInjector::TouchBegin(3, dropAt);
        dropFrames = 6;
    };
    const bool ended = RunUntil([] { return SceneLoaded("AfterMatch"); }, 40000, [&] {
        TapTheSelection();
        DropWhenHeCarries();
        touch::MobileHUDHandle* now = InControl() && myDeaths_ == 0 ? PlayHud() : nullptr;
        seeker.Step(now ? dynamic_cast<touch::CustomJoystick*>(ControlOf(*now, "Move")) : nullptr,
                    now ? &Me()->transform() : nullptr, now ? Me()->health() : 0);
        if (myDeaths_ > 0 && !Me() && touch_steps45::TeammatesPanelShown()) spectated = true;
    });
    seeker.Lift();
    ASSERT_TRUE(ended) << "the bomb-defuse match did not end" << Tail();
    EXPECT_GE(botKills_, 1) << "no death with a bot as its offender";
    // The HUD through the match: a kill-feed entry for each death.
    traffic.Uninstall();
    if (hudWatch) engine::Destroy(&hudWatch->gameObject());
    EXPECT_GE(traffic.deaths, 1);
    EXPECT_EQ(static_cast<int>(shown->killFeedEntries.size()), traffic.deaths) << "kill-feed entries against PlayerDied";
    // At every hit he took, the blood screen and his card's bar matched his health. With this seed
    // the bots' shots reach him (his hit boxes stand in his capsule); should their course change so
    // that none does, this constant says so and the checks still run at any hit.
    constexpr bool kHeIsHitWithThisSeed = true;
    touch_step3::LogHealthChecks(*shown, traffic);
    if constexpr (kHeIsHitWithThisSeed) {
        EXPECT_GT(shown->healthUpdates, 0) << "he was never hit";
    }
    EXPECT_EQ(shown->bloodChecked, shown->healthUpdates) << "a hit of his went by without the blood screen checked";
    if (shown->hurtAlive > 0) {
        EXPECT_GT(shown->barChecked, 0) << "he was hurt but his card's bar was never checked";
    }
    EXPECT_EQ(shown->bloodWrong, 0) << shown->firstWrong;
    EXPECT_EQ(shown->barWrong, 0) << shown->firstWrong;
    EXPECT_EQ(traffic.pingsHandedBack, 0) << "the in-process server answered a ping (26)";
    EXPECT_LT(seeker.nearest, 3.0f) << "he did not reach the other side: " << seeker.Describe();
    // With this seed the bots kill him at least once; after his death a teammate's panel shows.
    EXPECT_GE(myDeaths_, 1) << "the bots never killed him";
    EXPECT_TRUE(spectated) << "no spectating panel after his death";
    app_testing::BackToTheMenuFromTheAfterMatch();
    ASSERT_TRUE(RunUntil([] { return MenuReady(); }, 2000)) << Tail();

    // ---- 2. the bomb-defuse match's bots, as the server's envelopes and state showed them
    botsPlay.Stop();
    {
        const match_counts::Counts& c = botsPlay.counts();
        std::printf("[ step 2 ] %s\n", c.Describe().c_str());
        // To maxRounds: one team won that many rounds.
        int resistance = 0, lastOrder = 0;
        for (const match_counts::RoundCount& r : c.rounds) (r.winner == PlayerTeam::Resistance ? resistance : lastOrder) += 1;
        EXPECT_GT(c.maxRounds, 0);
        EXPECT_EQ(std::max(resistance, lastOrder), c.maxRounds) << "the match did not run to maxRounds";
        // Five bots; their operators and spawns are the server's picks every round (its bot
        // selections, its placing), none asked for through the client.
        const int rounds = static_cast<int>(c.rounds.size());
        EXPECT_EQ(c.bots, 5);
        EXPECT_GE(c.botSelectionsByServer, c.bots * rounds) << "the server did not pick every bot's operator";
        EXPECT_EQ(c.botOperatorsPlaced, c.bots * rounds) << "the server did not place every bot's operator";
        EXPECT_EQ(c.botSelectionRequests, 0) << "a bot's pick went through the client";
        // They walk the navigation mesh.
        EXPECT_GE(c.botsWalked, 3) << "the server's bots did not walk";
        EXPECT_GT(c.botSamples, 0);
        EXPECT_EQ(c.botSamplesOffMesh, 0) << "a bot stood off the navigation mesh (not over it)";
        // They fight: their hits evaluated by the server, deaths with bot offenders.
        EXPECT_GT(c.botHitRequests, 0) << "no HitObject request from a bot";
        EXPECT_GT(c.botHitsEvaluated, 0) << "the server evaluated no hit of a bot";
        EXPECT_GE(c.killsByBots, 3) << "PlayerDied records with bot offenders";
        // A barricade taken down, as the server's zone state has it.
        EXPECT_GE(c.barricadesDown, 1) << "no barricade came down on the server";
        // Rounds decided by what the bots did, not only by the clock.
        EXPECT_GE(c.RoundsEndedBy(match_counts::RoundEnd::Plant) + c.RoundsEndedBy(match_counts::RoundEnd::Defusal) +
                      c.RoundsEndedBy(match_counts::RoundEnd::Wipe),
                  1)
            << "every round ran out its clock";
        // Bots taking up the defuser he dropped, planting it (the server's plant) and defusing it
        // (request 16 from a defender bot, the server's round).
        EXPECT_GE(c.botPickups, 1) << "no bot took up the dropped defuser";
        EXPECT_GE(c.plantsByBots, 1) << "no bot planted (the server's plant)";
        EXPECT_GE(c.botDefusalRequests, 1) << "no defusal request (16) from a defender bot";
        EXPECT_GE(c.defusals, 1) << "the server answered no defusal";
        EXPECT_GE(c.RoundsEndedBy(match_counts::RoundEnd::Plant) + c.RoundsEndedBy(match_counts::RoundEnd::Defusal), 1)
            << "no round won by a plant or a defusal";
    }

    // ---- 4. a free-for-all on Subway with five bots, to its end and back; started afresh on
    // the same data folder at a fixed virtual mark, so that step 5 can play it again alike
    EXPECT_EQ(ErrorsSwitchingState(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    std::vector<std::string> errorWindows = touch_steps45::ErrorWindowTexts(log.messages());
    std::vector<std::string> modals = watch->modals;
    touch_steps45::ServerLog first, second;
    // The program started again on the same folder, settled at the same virtual mark, then the
    // free-for-all by touches on the selection screen to the result scene and back to the menu.
    auto PlayTheFreeForAllFromAFreshStart = [&](touch_steps45::ServerLog& server, std::vector<std::string>& windows,
                                                std::vector<std::string>& seen, bool checkTheScreens) {
        Restart();
        backend::LoginAutoPlayer* again = Boot();
        ASSERT_TRUE(RunUntil([&] { return again->reachedMenu(); })) << Tail();
        ASSERT_NO_FATAL_FAILURE(SettleAt(kStartMark));
        engine::Screen::SetResolution(kWidth, kHeight, false);
        touch_steps45::WindowWatch* windowWatch = touch_steps45::WindowWatch::Begin();
        tapping_ = false;
        ASSERT_TRUE(server.Watch());
        LoadIntoMatch(MatchGameModeType::FreeForAll, "Subway");
        std::string ranking = "the overlay never ranked a kill";
        bool stage = false;
        std::string endText, expectedEndText;
        std::vector<MatchPlayerPtr> lastPlayers;
        const bool reached = RunUntil([] { return SceneLoaded("AfterMatch"); }, 40000, [&] {
            TapTheSelection();
            if (!checkTheScreens) return;
            if (Network()->currentMatch()) lastPlayers = Network()->currentMatch()->players;
            hud::FreeForAllUIOverlay* overlay = touch_steps45::FreeForAllOverlay();
            if (overlay && !ranking.empty() && server.botKills > 0) {
                const std::string differs = touch_steps45::RankingDiffers(*overlay);
                ranking = differs.empty() ? differs : "the overlay's ranking: " + differs;
            }
            auto* end = engine::FindObjectOfType<hud::FFAEndScreen>();
            if (overlay && end && !stage && !end->shownModels().empty()) {
                stage = true;
                endText = overlay->endScreenText ? overlay->endScreenText->text : "";
                // The end's banner: "VICTORY" when he has the most kills (the first of equals).
                std::vector<MatchPlayerPtr> players = lastPlayers, ranked;
                hud::FreeForAllUIOverlay::SortPlayers(players, ranked);
                expectedEndText = !ranked.empty() && ranked.front()->playerID == StormvaleNetwork::playfabId()
                                      ? hud::GamemodeUIBase::kVictory
                                      : hud::GamemodeUIBase::kDefeat;
            }
        });
        ASSERT_TRUE(reached) << "the free-for-all did not end" << Tail();
        if (checkTheScreens) {
            EXPECT_EQ(ranking, "");
            EXPECT_TRUE(stage) << "the free-for-all end stage showed no winner";
            EXPECT_EQ(endText, expectedEndText);
        }
        ASSERT_TRUE(RunUntil([] { return app_testing::AfterMatchSummary() != nullptr; }, 400)) << "no result scene" << Tail();
        app_testing::BackToTheMenuFromTheAfterMatch();
        ASSERT_TRUE(RunUntil([] { return MenuReady(); }, 2000)) << Tail();
        EXPECT_EQ(ErrorsSwitchingState(), 0);
        EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
        for (const std::string& text : touch_steps45::ErrorWindowTexts(log.messages())) windows.push_back(text);
        for (const std::string& modal : windowWatch->modals) seen.push_back(modal);
    };
    ASSERT_NO_FATAL_FAILURE(PlayTheFreeForAllFromAFreshStart(first, errorWindows, modals, true));
    EXPECT_GE(first.botKills, 1) << "no bot kill in the free-for-all";

    // ---- 5. throughout: no failed stage switch, no modal error; the backend error windows
    // only those of the sign-in's full load that the offline backend leaves unanswered; the
    // same start, seeds and virtual clock give the same envelopes
    ASSERT_NO_FATAL_FAILURE(PlayTheFreeForAllFromAFreshStart(second, errorWindows, modals, false));
    EXPECT_TRUE(modals.empty()) << testing::PrintToString(modals);
    for (const std::string& text : errorWindows)
        EXPECT_TRUE(touch_steps45::IsAnOfflineUnknownFunction(text)) << "an error window: " << text;
    ASSERT_GT(first.envelopes.size(), 100u);
    ASSERT_EQ(first.envelopes.size(), second.envelopes.size());
    for (size_t i = 0; i < first.envelopes.size(); ++i)
        ASSERT_EQ(first.envelopes[i], second.envelopes[i])
            << "envelope " << i << " of " << first.envelopes.size() << ": tag " << first.envelopes[i].tag;
}

}  // namespace
