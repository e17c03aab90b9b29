// One match HUD frame: 20 world markers drawn through the camera (scaled, distance text,
// clamped), the compass with 10 icon bearings, a running kill feed, the hit marker and the
// damage pointers; beside the same number of plain world-to-screen projections in the same run
// ("ratio": HUD frame / projections) with the heap allocations per frame ("allocs_per_frame",
// 0 in steady state). BM_OverlayFrame: one frame of the shipped bomb-defuse overlay with ten
// player cards, its scoreboard panel open with ten rows and a spectating strip of teammates,
// beside the same projections baseline in the same run. BM_HitFeedbackFrame: a frame of ten
// near hits and one ping through the match HUD manager (each raising its screen-effect or ping
// event to a listener), beside the same baseline; its allocs_per_frame stays 0.

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/markers.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/scene_file.hpp"
#include "hud/screens/gamemode_ui.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/player_spectation_avatar.hpp"
#include "hud/screens/scoreboard.hpp"
#include "hud/screens/scoreboard_entry.hpp"
#include "match/match_types.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_feedback.hpp"
#include "hud/screens/marker_display.hpp"

namespace {

// Shared by the markers and by the projection baseline of all three benchmarks. Changing it moves
// every ratio in this file.
constexpr int kMarkers = 20;
// Must not exceed kMarkers, since the icons are attached to the first markers as those are made.
constexpr int kBearings = 10;

// Deriving gives access to the inherited marker list, so markers can be entered by hand. The
// display keeps a reference only, and the marker still belongs to its game object.
class BenchDisplay : public quelmark::hud::MarkerDisplay {
public:
    void List(quelmark::MarkerBase* m) { markers_.emplace_back(m); }
};
// Does the same for the compass, whose list holds icons rather than world markers.
class BenchCompass : public quelmark::hud::HUDCompass {
public:
    void List(quelmark::CompassMarker* m) { markers_.emplace_back(m); }
};

// No engine frame is run here: the HUD parts are updated by direct calls, so the figures hold
// their cost without the rest of the runtime's step.
void BM_MatchHudFrame(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    auto* display = engine::GameObject::Create("hud")->AddComponent<BenchDisplay>();
    auto* compass = engine::GameObject::Create("compass")->AddComponent<BenchCompass>();
    auto* strip = engine::GameObject::Create("strip")->AddComponent<engine::RawImage>();
    strip->rectTransform().SetSizeDelta({720, 20});
    compass->compassImage = engine::Ref<engine::RawImage>(strip);
    compass->compassDegreesText =
        engine::Ref<engine::Text>(engine::GameObject::Create("degrees")->AddComponent<engine::Text>());
    // Called by hand, since no frame runs that could do it, and only after the image and the text
    // are assigned. The controller transform can follow later because it is set before the first
    // UpdateCompass.
    compass->Start();
    auto* controller = engine::GameObject::Create("controller");
    compass->controllerTransform = engine::Ref<engine::Transform>(&controller->transform());

    std::vector<engine::Vector3> points;
    for (int i = 0; i < kMarkers; ++i) {
        auto* go = engine::GameObject::Create("marker");
        auto* image = go->AddComponent<engine::Image>();
        image->rectTransform().SetSizeDelta({40, 40});
        auto* m = go->AddComponent<quelmark::MarkerBase>();
        m->mainImage = engine::Ref<engine::Image>(image);
        // The scale falls in a straight line from 1 at 0 to 0.5 at 100, so 50 gives 0.75.
        m->scalingCurve = engine::AnimationCurve::Linear(0, 1, 100, 0.5f);
        m->distanceText = engine::Ref<engine::Text>(engine::GameObject::Create("d")->AddComponent<engine::Text>());
        // Spreads the markers without random numbers, so every run sees the same scene. x lies in
        // -20 to 19, y in 0 to 2 and z in -30 to 29, which puts markers on both sides of the
        // origin. For i = 10 the result is (10, 1, 20).
        const engine::Vector3 at{float(i * 7 % 40) - 20, float(i % 3), float(i * 11 % 60) - 30};
        m->SetPosition(at);
        points.push_back(at);
        display->List(m);
        // The first ten markers also get a compass icon that points back to them. Its
        // parentEnabled flag is set by hand.
        if (i < kBearings) {
            auto* iconObject = engine::GameObject::Create("icon");
            auto* icon = iconObject->AddComponent<quelmark::CompassMarker>();
            icon->markerImage = engine::Ref<engine::Image>(iconObject->AddComponent<engine::Image>());
            icon->parentMarkerBase = engine::Ref<quelmark::MarkerBase>(m);
            icon->parentEnabled = true;
            compass->List(icon);
        }
    }
    quelmark::hud::KillFeed feed;
    for (int i = 0; i < 4; ++i) feed.AddKill(quelmark::hud::KillFeedPlayer{"killer"}, {"victim"}, "rifle");
    quelmark::hud::HitMarker hitMarker;
    quelmark::hud::DamagePointers pointers;
    const quelmark::hud::PointerVictim victim{{0, 0, 0}, {0, 0, 1}};
    // Raises one pointer before the first frame. The frame function raises it again at intervals.
    pointers.RenderHitImage({5, 0, -5}, victim);

    const int w = cam->pixelWidth();
    const int h = cam->pixelHeight();
    int frame = 0;
    // Stands for one frame, with the frame counter deciding which events fall into it. The counter
    // runs on from the warm-up into the measured part.
    auto hudFrame = [&] {
        // Turns the controller by one degree a frame and wraps at 360, so frame 725 faces 5
        // degrees. The changing heading gives the compass new bearings to work out each time.
        controller->transform().SetLocalRotation(engine::Quaternion::Euler(0, float(frame % 360), 0));
        display->RenderMarkers(*cam, controller->transform().position(), w, h);
        compass->UpdateCompass();
        // The tiny step keeps the four kills from ageing: a million frames add up to only one
        // second. A normal step could let the feed run empty during a long run.
        feed.Update(1e-6f);
        // A pulse comes every 30 frames and its argument alternates: true at frame 0, false at 30,
        // true at 60.
        if (frame % 30 == 0) hitMarker.Pulse(frame % 60 == 0);
        benchmark::DoNotOptimize(hitMarker.Update(0.016f));
        // The hit is repeated every 100 frames, which is 1.6 seconds at the 0.016 step used for
        // the pointers.
        if (frame % 100 == 0) pointers.RenderHitImage({5, 0, -5}, victim);
        pointers.Update(0.016f, victim, std::nullopt);
        ++frame;
    };
    // Collects the projected x values and is handed to DoNotOptimize after the run, so the
    // compiler cannot remove the projections as unused.
    float sink = 0;
    auto baseline = [&] {
        for (const engine::Vector3& p : points) sink += cam->WorldToScreenPoint(p).x;
    };
    // Fifty frames cover both kinds of pulse, at frames 0 and 30, and the pointer hit at frame 0.
    for (int i = 0; i < 50; ++i) hudFrame();  // texts and lists reach their sizes
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, hudFrame, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_frame"] = run.allocationsPerIteration();
    engine::Runtime::Reset();
}
BENCHMARK(BM_MatchHudFrame);

// Even on purpose of the split below: alternating players give five to each side.
constexpr int kPlayers = 10;

// Builds a full offline match first and then the overlay on top of it, as the overlay takes its
// players from the network's current match. Unlike the benchmark above, each measured frame
// includes a whole engine frame.
void BM_OverlayFrame(benchmark::State& state) {
    using namespace quelmark;
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::scene_file::Install();
    // The record types are registered before InitializeForUnity collects the type names, and the
    // manager needs those names set before its own Initialize.
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    match::RegisterMatchTypes();
    hud::RegisterHudScreenTypes();
    PoolingManager::ResetForTests();
    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    StormvaleNetwork* net = StormvaleNetwork::instance();
    // This id equals the playerID of player 0 below, which makes that player the local one.
    StormvaleNetwork::SetPlayfabId("me");
    net->InitializeLobbyClient<OfflineUnityClient>();
    net->InitializeMatchClient<OfflineUnityClient>();
    auto match = std::make_shared<Match>();
    match->matchID = "bench";
    match->gamemode = MatchGameModeType::BombDefuse;
    match->settings = std::make_shared<MatchSettings>();
    match->settings->maxPlayers = kPlayers;
    // The first two keys carry the names of the two teams that the players are given below.
    match->settings->matchCustomProperties.Add("Resistance", 3);
    match->settings->matchCustomProperties.Add("LastOrder", 2);
    match->settings->matchCustomProperties.Add("Round", 6);
    // Even numbers become Attackers of Resistance and odd ones Defenders of LastOrder. Player 3 is
    // "p3", a Defender with hash 4. Adding one keeps every hash distinct and above zero.
    for (int i = 0; i < kPlayers; ++i) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = i == 0 ? "me" : "p" + std::to_string(i);
        p->playerName = "Player " + std::to_string(i);
        p->playerIDHash = i + 1;
        p->SetSide(i % 2 == 0 ? PlayerSide::Attacker : PlayerSide::Defender);
        p->team = i % 2 == 0 ? PlayerTeam::Resistance : PlayerTeam::LastOrder;
        match->players.push_back(p);
    }
    // Has to come before the overlay is spawned and the first frames run, since its cards are made
    // from this match.
    net->SetCurrentMatch(match);

    IdentityPtr identity =
        LoadAuthoredIdentity(engine::AssetReference{"identities/hud/overlays/BombDefuse"}, "bench", "overlay");
    Entity* entity = identity ? PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, nullptr) : nullptr;
    auto* overlay = entity ? dynamic_cast<hud::GamemodeUIBase*>(hud::OverlayOf(entity)) : nullptr;
    // One check covers every way to fail: the identity did not load, the pool gave no entity, or
    // the entity's overlay is of another type. The runtime is reset here too, because the early
    // return skips the teardown at the end.
    if (!overlay) {
        state.SkipWithError("the bomb-defuse overlay template did not build");
        engine::Runtime::Reset();
        return;
    }
    // The overlay fills its strips with a card per player from the match.
    engine::Runtime::Get().RunFrames(2, 1.0 / 60.0);
    // The cast gives null if the overlay has another kind of scoreboard. The run then goes on
    // without rows, and the rows counter reports 0.
    auto* board = dynamic_cast<hud::CQBScoreboardManager*>(overlay->scoreboard());
    if (board) board->RenderScoreboard();
    // The spectating strip: the local player's teammates.
    std::vector<hud::PlayerSpectationAvatar*> strip;
    // Steps over the even players 0, 2, 4, 6 and 8, who share the local player's side. Player 0 is
    // the local player, so the strip has five entries including that player.
    for (int i = 0; i < kPlayers; i += 2) {
        auto* go = engine::GameObject::Create("spectation entry");
        auto* entry = go->AddComponent<hud::PlayerSpectationAvatar>();
        // The three images are assigned before SetPlayer, so the entry is complete when it
        // receives its player.
        entry->operatorImage = engine::Ref<engine::Image>(engine::GameObject::Create("operator")->AddComponent<engine::Image>());
        entry->crossedImage = engine::Ref<engine::Image>(engine::GameObject::Create("crossed")->AddComponent<engine::Image>());
        entry->borderImage = engine::Ref<engine::Image>(engine::GameObject::Create("border")->AddComponent<engine::Image>());
        entry->SetPlayer(match->players[i]);
        strip.push_back(entry);
    }
    auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    std::vector<engine::Vector3> points;
    // Uses the same formula as the markers of BM_MatchHudFrame, so both ratios are taken against
    // identical projections.
    for (int i = 0; i < kMarkers; ++i) points.push_back({float(i * 7 % 40) - 20, float(i % 3), float(i * 11 % 60) - 30});

    // Made once outside the frame, so that building the string is not counted in every row.
    const std::string white = "white";
    auto overlayFrame = [&] {
        // Raised through the network's own event, as the game server's property messages do.
        net->receivedNewCustomProperties.Invoke();
        // Rows are redrawn by hand, each with the player at the same index. The loop stops at the
        // shorter of the two lists and skips rows that no longer exist.
        if (board)
            for (size_t i = 0; i < board->cachedEntries.size() && i < match->players.size(); ++i)
                if (auto* row = board->cachedEntries[i].get()) row->Render(match->players[i], white);
        for (hud::PlayerSpectationAvatar* entry : strip) entry->UpdateInfo();
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    };
    float sink = 0;
    auto baseline = [&] {
        for (const engine::Vector3& p : points) sink += cam->WorldToScreenPoint(p).x;
    };
    // These frames also run the engine, so work the overlay puts off to its first frames is done
    // before measuring.
    for (int i = 0; i < 50; ++i) overlayFrame();  // texts and lists reach their sizes
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, overlayFrame, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_frame"] = run.allocationsPerIteration();
    // The rows and cards counters show what was really on screen. A low ratio with 0 rows means
    // the panel was missing, not that it was fast.
    state.counters["rows"] = board ? double(board->cachedEntries.size()) : 0;
    state.counters["cards"] = double(overlay->cachedAvatars().size());
    PoolingManager::ResetForTests();
    DarkRiftManager::Dispose();
    engine::Runtime::Reset();
}
BENCHMARK(BM_OverlayFrame);

constexpr int kNearHits = 10;

// Counts what the HUD manager raises.
struct FeedbackListener {
    int effects = 0;
    int pings = 0;
    void OnEffect(quelmark::ScreenEffects, bool) { ++effects; }
    void OnPing(quelmark::PingType, engine::Vector3, std::string) { ++pings; }
};

// Measures the path from the manager's calls to a listener, with no HUD drawn and no engine frame
// run.
void BM_HitFeedbackFrame(benchmark::State& state) {
    using namespace quelmark;
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    // The manager is never woken: the near hit and the ping raise their events before they
    // reach anything that needs the HUD's parts.
    auto* holder = engine::GameObject::Create("hud manager");
    holder->SetActive(false);
    // Added only after the object is inactive, as adding it to an active one would wake it.
    auto* manager = holder->AddComponent<hud::MatchGameplayUIManager>();
    FeedbackListener listener;
    using EffectDelegate = engine::Delegate<ScreenEffects, bool>;
    using PingDelegate = engine::Delegate<PingType, engine::Vector3, std::string>;
    // The global events keep a pointer to the local listener, so both registrations must be
    // removed before this function returns.
    ScreenEffectsEvent::AddGlobalListener(EffectDelegate::Bind<&FeedbackListener::OnEffect>(&listener));
    hud::GlobalUIPingEvent::AddGlobalListener(PingDelegate::Bind<&FeedbackListener::OnPing>(&listener));
    auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    std::vector<engine::Vector3> points;
    for (int i = 0; i < kMarkers; ++i) points.push_back({float(i * 7 % 40) - 20, float(i % 3), float(i * 11 % 60) - 30});
    const std::string from = "p2";
    // One call makes ten near hits and one ping, so the ratio sets eleven manager calls against
    // twenty projections.
    auto hitFrame = [&] {
        for (int i = 0; i < kNearHits; ++i) manager->HandleNearHit(ScreenEffects::NearHitEffect, {1, 0, 2}, nullptr);
        manager->OnPingPosition(from, {3, 0, 4}, PingType::DefaultPing, {0, 1, 0}, 0);
    };
    float sink = 0;
    auto baseline = [&] {
        for (const engine::Vector3& p : points) sink += cam->WorldToScreenPoint(p).x;
    };
    for (int i = 0; i < 50; ++i) hitFrame();
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, hitFrame, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_frame"] = run.allocationsPerIteration();
    state.counters["hits_per_frame"] = kNearHits;
    // Is 1 only if both kinds of event arrived at least once, warm-up included. A 0 means the
    // frame times describe calls that raised nothing for the listener.
    state.counters["heard"] = listener.effects > 0 && listener.pings > 0 ? 1 : 0;
    // Removal binds the same method to the same object again, which is how the event can find the
    // registered delegate. It must happen while the listener still exists.
    ScreenEffectsEvent::RemoveGlobalListener(EffectDelegate::Bind<&FeedbackListener::OnEffect>(&listener));
    hud::GlobalUIPingEvent::RemoveGlobalListener(PingDelegate::Bind<&FeedbackListener::OnPing>(&listener));
    engine::Runtime::Reset();
}
BENCHMARK(BM_HitFeedbackFrame);

}  // namespace

BENCHMARK_MAIN();
