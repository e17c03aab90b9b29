/*
 * Follows a finished match into the local result cache, first by calling the cache directly and
 * then through SaveLoadManager, which forwards to a cache component on its own object. The result
 * is one lasting object that shares the match's player list instead of copying it, so it also
 * keeps the match alive. In the forwarding test the factory has to be registered before the store
 * starts, because the store makes its cache then.
 */
#include <gtest/gtest.h>

#include "core/save_load_manager.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class LeaderboardCacheTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreRecordClasses();
        DarkRiftManager::Initialize();  // the map name is a networked value
    }
    void TearDown() override {
        DarkRiftManager::Dispose();
        EngineTest::TearDown();
    }
    MatchPtr Finished() {
        auto m = std::make_shared<Match>(MatchGameModeType::BombDefuse, MatchType::Featured, "Harbour");
        m->players = {std::make_shared<MatchPlayer>("me", "A", false), std::make_shared<MatchPlayer>("p2", "B", false)};
        return m;
    }
};

}  // namespace

TEST_F(LeaderboardCacheTest, TheCacheSharesTheMatchsPlayerList) {
    auto* cache = engine::GameObject::Create("store")->AddComponent<LocalLeaderboardCache>();
    // Taken before anything is saved: the result already exists, with an empty list and no local
    // player. The same pointer must stay good after the saves below.
    LocalMatchResult* result = cache->LoadMatchCache();
    EXPECT_TRUE(result->players().empty());
    EXPECT_EQ(result->localPlayer, nullptr);

    MatchPtr m = Finished();
    cache->SaveMatchCache(m, m->players[0]);
    cache->SaveMatchScores(3, 1);
    EXPECT_EQ(cache->LoadMatchCache(), result);
    // Compares addresses, not contents, so a cache that copied the list would fail even with equal
    // players in it.
    EXPECT_EQ(&result->players(), &m->players);
    EXPECT_EQ(result->localPlayer, m->players[0]);
    EXPECT_EQ(result->gamemode, MatchGameModeType::BombDefuse);
    EXPECT_EQ(result->matchType, MatchType::Featured);
    EXPECT_EQ(result->mapName, "Harbour");
    EXPECT_EQ(result->resistanceScore, 3);
    EXPECT_EQ(result->lastOrderScore, 1);

    // A later change of the match's list shows in the cache, even after the match is dropped.
    m->players.push_back(std::make_shared<MatchPlayer>("p3", "C", false));
    std::weak_ptr<Match> weak = m;
    m.reset();
    // With `m` reset the test holds no owner of its own, so the match lives through what
    // SaveMatchCache stored. Finished() gives two players and the one added makes three.
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(result->players().size(), 3u);
}

TEST_F(LeaderboardCacheTest, TheSaveStoreForwardsToTheCacheMadeOnItsObject) {
    auto* store = engine::GameObject::Create("SaveLoadManager")->AddComponent<SaveLoadManager>();
    {
        // Without the match subsystem's factory there is no cache: one error per forward.
        EXPECT_EQ(store->LoadMatchCache(), nullptr);
        EXPECT_EQ(log.CountMessage("The save store has no LocalLeaderboardCache"), 1);
    }
    // The token is held to the end of the test and must exist before the frame that runs the
    // store's start.
    engine::ServiceToken factory = RegisterLocalLeaderboardCache();
    Frames(1);  // the store's start makes the cache on its object
    auto* cache = store->GetComponent<LocalLeaderboardCache>();
    ASSERT_NE(cache, nullptr);
    MatchPtr m = Finished();
    // Passes the second player as the local one, which shows that the cache keeps the player it is
    // handed and does not take the first in the list.
    store->SaveMatchCache(m, m->players[1]);
    store->SaveCQBScores(2, 2);
    LocalMatchResult* result = store->LoadMatchCache();
    ASSERT_EQ(result, &cache->matchCache);
    EXPECT_EQ(result->localPlayer, m->players[1]);
    EXPECT_EQ(result->lastOrderScore, 2);
    EXPECT_EQ(store->GetComponents<LocalLeaderboardCache>().size(), 1u);
}
