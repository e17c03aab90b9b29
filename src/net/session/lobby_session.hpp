#pragma once
// The lobby side of the network manager's state: the local player's authentication, party,
// friends and queue, the match listings, the custom-match room and code requests. The
// manager owns one and hands it out read-only (StormvaleNetwork::lobbySession()); only the
// lobby handling and the lobby requests of the session change it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/lobby_records.hpp"

namespace quelmark {

struct LobbySession {
    std::shared_ptr<MatchUpdate> latestMatches;  // the listings of the last update
    bool authenticated = false;
    PartyPtr party = std::make_shared<Party>();
    std::vector<SvlFriendInfoPtr> friends;
    std::shared_ptr<ICustomLobby> currentCustomLobby;
    MatchGameModeType lastSelectGamemode = MatchGameModeType::FreeForAll;
    MatchType lastSelectMatchType = MatchType::Custom;
    std::vector<LobbyPlayerPtr> playersInQueue;
    bool isInQueue = false;
    // Code requests waiting for their answer, by match id.
    std::map<std::string, std::function<void(const std::string&)>> customMatchCodeCallbacks;
};

}  // namespace quelmark
