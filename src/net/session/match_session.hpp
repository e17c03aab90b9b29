#pragma once
// The match side of the network manager's state: the current match and its game server, the
// last result, and the reconnection and resume bookkeeping. The manager owns one and hands it
// out read-only (StormvaleNetwork::matchSession()); only the session's handling changes it.

#include <cstdint>
#include <memory>

#include "net/protocol/lobby_records.hpp"

namespace quelmark {

class MatchResult;

struct MatchSession {
    MatchPtr currentMatch;
    std::shared_ptr<MatchFoundResponse> gameServerDetails;
    bool loadedIntoMatchScene = false;
    std::shared_ptr<MatchResult> lastMatchResult;
    bool wasQueuedAndInMatch = false;
    bool isRejoining = false;
    int64_t timeOfGameServerDisconnect = 0;  // .NET ticks, local date and time
    double timeOfAppPauseRealtime = -1;
    double lastResyncRequestRealtime = -999;
    bool handlingGameServerLoss = false;  // the loss is being handled (no second pass)
};

}  // namespace quelmark
