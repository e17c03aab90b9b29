/*
 * Forwards questions from authority components to the match server they hold, turning a null
 * server into an empty, null or false answer, or into no action, so that callers need no test.
 */
#include "offline_server/component_server.hpp"

#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_modules.hpp"

namespace quelmark::offline_server {

std::vector<MatchPlayerPtr> ServerPlayers(IMatchServer* server) { return server ? server->players() : std::vector<MatchPlayerPtr>{}; }

std::shared_ptr<IGamemodeData> ServerGamemodeData(IMatchServer* server) { return server ? server->GetGamemodeData() : nullptr; }

void ServerPlayerDied(IMatchServer* server, const NetworkedObjectPtr& offender, const NetworkedObjectPtr& victim) {
    if (server) server->OnPlayerDied(offender, victim);
}

void ServerIntelForDestroyed(IMatchServer* server, const std::string& infoText, const NetworkedObjectPtr& offender,
                             const NetworkedObjectPtr& victim) {
    // The score rule belongs to the mode base, hence the cast; a null server also casts to null
    // and is skipped.
    if (auto* mode = dynamic_cast<OfflineGamemodeBase*>(server)) mode->AddIntelGatherScore(infoText, offender, victim);
}

bool ServerAllowsFortification(IMatchServer* server, Fortifications kind) {
    if (!server) return false;
    auto module = server->GetModule<FortificationModule>();
    // A kind missing from the module's set is refused.
    return module && module->fortificationsAllowed.count(kind) > 0;
}

}  // namespace quelmark::offline_server
