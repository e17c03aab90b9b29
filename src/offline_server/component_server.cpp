#include "offline_server/component_server.hpp"

namespace quelmark::offline_server {

std::vector<MatchPlayerPtr> ServerPlayers(IMatchServer* /*server*/) { return {}; }
std::shared_ptr<IGamemodeData> ServerGamemodeData(IMatchServer* /*server*/) { return nullptr; }
void ServerPlayerDied(IMatchServer* /*server*/, const NetworkedObjectPtr& /*offender*/, const NetworkedObjectPtr& /*victim*/) {}
bool ServerAllowsFortification(IMatchServer* /*server*/, Fortifications /*kind*/) { return false; }

}  // namespace quelmark::offline_server
