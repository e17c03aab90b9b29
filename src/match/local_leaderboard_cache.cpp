/*
 * Holds one finished match in a component's record. The match details and the two scores arrive
 * through separate saves, and neither clears what the other wrote.
 */
#include "match/local_leaderboard_cache.hpp"

#include "engine/reflect.hpp"

namespace quelmark::match {

const std::vector<MatchPlayerPtr>& LocalMatchResult::players() const {
    // Static, so the returned reference stays valid when there is no list.
    static const std::vector<MatchPlayerPtr> kNone;
    return matchPlayers ? *matchPlayers : kNone;
}

// Without a match the previous cache is left as it was. The stored list pointer shares ownership
// of the match itself, so the whole match record stays alive for as long as the cache holds that
// pointer.
void LocalLeaderboardCache::SaveMatchCache(const MatchPtr& match, const MatchPlayerPtr& ownerPlayer) {
    if (!match) {
        engine::Debug::LogError("LocalLeaderboardCache.SaveMatchCache: no match to keep");
        return;
    }
    // Shares the match's own list: it follows later changes of that list.
    matchCache.matchPlayers = std::shared_ptr<std::vector<MatchPlayerPtr>>(match, &match->players);
    matchCache.gamemode = match->gamemode;
    matchCache.matchType = match->matchType;
    matchCache.mapName = match->mapName().value_or(std::string());
    matchCache.localPlayer = ownerPlayer;
}

void LocalLeaderboardCache::SaveMatchScores(int32_t resistanceScore, int32_t lastOrderScore) {
    matchCache.resistanceScore = resistanceScore;
    matchCache.lastOrderScore = lastOrderScore;
}

engine::ServiceToken RegisterLocalLeaderboardCache() {
    return engine::RegisterService<LocalLeaderboardCacheFactory>(
        [](engine::GameObject& owner) { owner.AddComponent<LocalLeaderboardCache>(); });
}

}  // namespace quelmark::match

using QmLocalLeaderboardCache = quelmark::match::LocalLeaderboardCache;
QM_REFLECT(QmLocalLeaderboardCache) {
    engine::reflect::Type<QmLocalLeaderboardCache>("LocalLeaderboardCache").Base<engine::Component>();
}
