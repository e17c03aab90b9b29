#pragma once
// The executable's offline start as the whole-client tests and programs make it: the services
// it registers (no backend address: the offline backend and in-process servers, seeded alike
// in every run), its first scene, the match flow, the audio and debris managers and the
// stand-in player that signs in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/offline_network_api.hpp"
#include "engine/gameobject.hpp"
#include "engine/scene.hpp"
#include "engine/services.hpp"
#include "match/game_mode_events.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "menus/match_message_listener.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "player/operator_state_data.hpp"
#include "presentation/presentation_types.hpp"

namespace app_testing {

inline constexpr uint64_t kServerSeed = 38;

// The seed the shipped servers draw from when they are made: kServerSeed unless a test that
// needs another chooses it (and puts it back when done).
inline uint64_t& ServerSeed() {
    static uint64_t seed = kServerSeed;
    return seed;
}

// The shipped servers, each drawing from the same seed in every run.
inline quelmark::offline_server::OfflineModeServers SeededServers() {
    using namespace quelmark;
    offline_server::OfflineModeServers table = offline_server::BuiltInModeServers();
    for (offline_server::ModeServerMaker* slot : {&table.bombDefuse, &table.training, &table.secureTheArea,
                                                  &table.intelGather, &table.tutorial, &table.freeForAll})
        *slot = [make = *slot](engine::GameObject& owner) -> IMatchServer* {
            IMatchServer* made = make ? make(owner) : nullptr;
            if (auto* server = dynamic_cast<offline_server::OfflineGamemodeBase*>(made)) server->seed = ServerSeed();
            return made;
        };
    return table;
}

// The start: its services held by `tokens` (cleared first), the stage clock `clock`.
inline quelmark::backend::LoginAutoPlayer* BootOffline(std::vector<engine::ServiceToken>& tokens,
                                                       quelmark::offline_server::IStageClock& clock) {
    using namespace quelmark;
    tokens.clear();
    tokens.push_back(backend::RegisterOfflineBackend());
    tokens.push_back(backend::RegisterAccountWindowBackend());
    tokens.push_back(match::RegisterLocalLeaderboardCache());
    tokens.push_back(offline_server::RegisterOfflineServers(SeededServers()));
    tokens.push_back(offline_server::RegisterOfflineCustomMatch());
    tokens.push_back(player::RegisterOperatorStateDataFactory());
    tokens.push_back(menus::RegisterPopupWindows());
    tokens.push_back(menus::RegisterSignInWindows());
    tokens.push_back(engine::RegisterService<offline_server::IStageClock>(&clock));
    engine::SceneManager::LoadScene("StartUp");
    menus::CreateMatchFlow();
    presentation::CreateAudioManagers();
    presentation::CreateDebrisSet();
    auto* player = engine::GameObject::Create("LoginAutoPlayer")->AddComponent<backend::LoginAutoPlayer>();
    player->userName = "Rook";
    return player;
}

// The client's match state (the lobby's first state outside a match).
inline quelmark::MatchState ClientMatchState() {
    using namespace quelmark;
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    return net && net->currentMatch() ? net->currentMatch()->matchState : MatchState::WaitingForMorePlayersInLobbyPhase;
}

// The local player's active operator view, if spawned.
inline quelmark::NetworkView* LocalOperatorView() {
    using namespace quelmark;
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    if (!net) return nullptr;
    for (NetworkView* v : net->allNetworkedObjects().Views())
        if (v && v->isMine() && v->objectType == StreamObjectType::Operator && v->activeState == ActiveState::Active) return v;
    return nullptr;
}

// The loadout the selection screen confirms.
inline void ConfirmLoadout(const std::string& op, const std::vector<std::string>& weapons) {
    using namespace quelmark;
    auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
    pick->SetOperator(op).SetWeapons(std::make_shared<std::vector<std::string>>(weapons));
    match::OnSelectionResult().Invoke(pick);
}

}  // namespace app_testing
