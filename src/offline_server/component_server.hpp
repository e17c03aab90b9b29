#pragma once
// What the authority components ask of their match server, in one place.

#include <memory>
#include <string>
#include <vector>

#include "net/protocol/gamemode_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::offline_server {

// The server's players (empty without a server).
std::vector<MatchPlayerPtr> ServerPlayers(IMatchServer* server);
// The mode's map data (none without a server or data).
std::shared_ptr<IGamemodeData> ServerGamemodeData(IMatchServer* server);
// The server's death rule.
void ServerPlayerDied(IMatchServer* server, const NetworkedObjectPtr& offender, const NetworkedObjectPtr& victim);
// The server's intel rule for a destroyed object (nothing without a mode server).
void ServerIntelForDestroyed(IMatchServer* server, const std::string& infoText, const NetworkedObjectPtr& offender,
                             const NetworkedObjectPtr& victim);
// The server's fortification module allows the kind (false without a server or module).
bool ServerAllowsFortification(IMatchServer* server, Fortifications kind);

}  // namespace quelmark::offline_server
