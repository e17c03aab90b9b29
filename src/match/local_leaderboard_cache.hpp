#pragma once
// The last finished match as this client saw it, kept in memory for the after-match summary:
// a component on the save store's object (the store forwards to it). Nothing of it is saved.

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/leaderboard_cache_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

class LocalMatchResult {
public:
    // The match's own list, shared with it (not a copy); none before the first match.
    std::shared_ptr<std::vector<MatchPlayerPtr>> matchPlayers;
    MatchPlayerPtr localPlayer;
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    MatchType matchType = MatchType::Custom;
    std::string mapName;
    int32_t lastOrderScore = 0;
    int32_t resistanceScore = 0;

    // The cached players (empty before the first match).
    const std::vector<MatchPlayerPtr>& players() const;
};

class LocalLeaderboardCache : public engine::Component, public ILocalLeaderboardCache {
public:
    const char* typeName() const override { return "LocalLeaderboardCache"; }

    LocalMatchResult matchCache;  // empty when the component is made

    // The match's player list (shared), mode, type and map, and the owner as the local player.
    void SaveMatchCache(const MatchPtr& match, const MatchPlayerPtr& ownerPlayer) override;
    void SaveMatchScores(int32_t resistanceScore, int32_t lastOrderScore) override;
    LocalMatchResult* LoadMatchCache() override { return &matchCache; }
};

// Lets the save store make the cache on its object; the token keeps the registration.
engine::ServiceToken RegisterLocalLeaderboardCache();

}  // namespace quelmark::match
