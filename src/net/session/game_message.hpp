#pragma once
// One game-server message decoded whole (online from the reader, offline from the loopback's
// payload object) before any handler applies it, and the router its handlers subscribe to.

#include <memory>
#include <string>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/game_server_replication.hpp"
#include "net/session/tag_router.hpp"

namespace quelmark {

class StormvaleNetwork;

struct GameMessage {
    bool offline = false;
    // Messages the replication code reads itself (and streams) keep their source here.
    GameMessagePayload payload;
    std::string text;
    MatchPlayerPtr player;
    std::shared_ptr<NetworkHashtable> table;
    std::shared_ptr<ChatMessage> chat;
    std::shared_ptr<UpdateCustomProperties> properties;
    std::shared_ptr<PlayerTeamUpdate> team;
    std::shared_ptr<SelectionResult> selection;
    MatchPtr match;
    MatchResultPtr result;
    std::shared_ptr<ICustomLobby> room;
    std::shared_ptr<UpdateGamemodeDataEvent> gamemodeEvent;
    std::shared_ptr<ProfileChangeEvent> profile;
    // Tags 45, 47 and 48: the value is of the kind the tag carries (or holds nothing).
    bool valueFits = false;
    std::shared_ptr<GamemodeSettings> settings;
    std::shared_ptr<IGamemodeData> data;
};

using GameMessageRouter = TagRouter<StormvaleNetwork, GameMessage, kLastGameServerResponseTag + 1>;

// The replication code's subscriptions: the tags whose payload it reads itself (spawns,
// removals, object streams, health, remote calls, queue requests, synchronised values).
// Defined by the replication code (net/replication/replication_routes.cpp), above the session.
void SubscribeReplicationTags(GameMessageRouter& router);

}  // namespace quelmark
