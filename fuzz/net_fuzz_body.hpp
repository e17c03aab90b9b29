#pragma once
// Feeds one input to the network manager's routed handling as one message of a catalogue:
// the game-server catalogue (with or without a current match, picked by the tag's high bit)
// or the lobby catalogue. Bad input must end in one logged error, never in a fault.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/streams.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/net/message.hpp"

namespace net_fuzz {

enum class Catalogue { GameServer, Lobby };

inline void EnsureRegistry() {
    static bool done = [] {
        quelmark::RegisterCoreRecordClasses();
        quelmark::RegisterLobbyRecordClasses();
        quelmark::RegisterMatchRecordClasses();
        quelmark::RegisterGameServerRecordClasses();
        quelmark::RegisterHitRecordClasses();
        quelmark::RegisterReplicationRecordClasses();
        quelmark::RegisterStreamRecordClasses();
        quelmark::RegisterGameplayRequestClasses();
        quelmark::DarkRiftManager::Initialize();
        return true;
    }();
    (void)done;
}

inline void FeedMessage(Catalogue catalogue, const uint8_t* data, size_t size) {
    platform::net::Message m;
    try {
        m = platform::net::Message::Decode(data, size);
    } catch (const platform::net::WireError&) {
        return;
    }
    engine::Runtime::Reset();
    engine::Application::SetPlaying(true);
    EnsureRegistry();
    auto* net = engine::GameObject::Create("network")->AddComponent<quelmark::StormvaleNetwork>();
    auto* client = net->InitializeMatchClient<quelmark::OfflineUnityClient>();
    if (catalogue == Catalogue::Lobby) {
        quelmark::MessageReceivedEventArgs args{m};
        net->OnLobbyMessage(*client, args);
    } else {
        if (m.tag & 0x8000) {  // with a current match of the local player and "p2"
            auto match = std::make_shared<quelmark::Match>();
            match->matchID = "m";
            for (const char* id : {"", "p2"}) {
                auto p = std::make_shared<quelmark::MatchPlayer>();
                p->playerID = id;
                match->players.push_back(p);
            }
            match->hasBeenInitialized = true;
            net->SetCurrentMatch(match);
            m.tag = static_cast<uint16_t>(m.tag & 0x7FFF);
        }
        quelmark::MessageReceivedEventArgs args{m};
        net->OnGameServerMessageReceived(*client, args);
    }
    engine::Runtime::Reset();
}

}  // namespace net_fuzz
