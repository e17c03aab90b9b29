#pragma once
// What the save store forwards to the local result cache of the last match, which the match
// subsystem implements as a component on the store's object.

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {
class GameObject;
}

namespace quelmark {

class Match;        // the current match (net)
class MatchPlayer;  // a player of it (net)
namespace match {
class LocalMatchResult;  // the cached result (match)
}

class ILocalLeaderboardCache {
public:
    virtual ~ILocalLeaderboardCache() = default;
    virtual void SaveMatchCache(const std::shared_ptr<Match>& match, const std::shared_ptr<MatchPlayer>& ownerPlayer) = 0;
    virtual void SaveMatchScores(int32_t resistanceScore, int32_t lastOrderScore) = 0;
    // The same cached result every time.
    virtual match::LocalMatchResult* LoadMatchCache() = 0;
};

// Adds the cache component to the save store's object (registered by the match subsystem).
struct LocalLeaderboardCacheFactory {
    using ServiceValue = std::function<void(engine::GameObject&)>;
};

}  // namespace quelmark
