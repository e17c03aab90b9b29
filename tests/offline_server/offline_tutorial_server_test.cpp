// The tutorial's server behind the loopback with the real network manager: the match on the
// map "Tutorial" in play from the start, the map objects with the props on every load report,
// the bot kills that end it, and the player's dead mark cleared 4 s of real time after a death.

#include <gtest/gtest.h>

#include "mode_server_harness.hpp"

using namespace offline_test;

namespace {

class TutorialServer : public ModeServerHarness {
protected:
    void SetUp() override {
        ModeServerHarness::SetUp();
        // A wall stands where the first prop goes.
        PutMap("Tutorial",
               std::string(R"({"destructibleObjects": [{"objectID": "wall-1", "position": {"x": 4, "y": 0, "z": 6},
                               "boundScaleX": 4, "boundScaleY": 3, "internalScaleX": 16, "internalScaleY": 12, "totalShards": 384}],
                               "fortificationSpawns": []})"),
               Settings(false), ModeData(0, kProps), "Tutorial");
    }
    static constexpr const char* kProps =
        R"("botsToKill": 3, "objectsToSpawnIn": [
            {"itemID": "bomb", "position": {"x": 4, "y": 0, "z": 6}, "rotation": {"x": 0, "y": 0, "z": 0}},
            {"itemID": "ammobox", "position": {"x": 1, "y": 0, "z": 2}, "rotation": {"x": 0, "y": 90, "z": 0}}])";

    OfflineTutorialGamemode* tutorial() const { return dynamic_cast<OfflineTutorialGamemode*>(mode()); }
    // A record owned by the player, as its operator's would be.
    static NetworkedObjectPtr ObjectOf(const MatchPlayerPtr& p) {
        auto o = std::make_shared<NetworkedObject>("1998", engine::Vector3{}, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                   std::make_shared<NetworkHashtable>());
        o->playerID = p->playerID;
        return o;
    }
    // Bots as the tutorial client mode adds them.
    std::vector<MatchPlayerPtr> AddBots(int n) {
        for (int i = 0; i < n; ++i) mode()->AddPlayer(MatchPlayer::CreateBot());
        return Bots();
    }
};

TEST_F(TutorialServer, TheMatchIsOnTheTutorialMapInPlayAtOnceAndStreamsTimeZero) {
    StartMode(MatchGameModeType::Tutorial, "Arena");
    EXPECT_EQ(mode()->match->mapName().value_or(""), "Tutorial");
    EXPECT_EQ(mode()->match->gamemode, MatchGameModeType::Tutorial);
    EXPECT_EQ(mode()->match->matchType, MatchType::Featured);
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    RunSeconds(5);
    const std::vector<Envelope> streams = All(RS::SendMatchStream);
    ASSERT_GE(streams.size(), 9u);
    for (const Envelope& e : streams) {
        const MatchStreamHead head = StreamHead(e);
        EXPECT_EQ(head.timeLeft, 0);
        EXPECT_EQ(head.state, MatchState::GamePhase);
    }
    // No bots of its own, nothing added to a loadout, no map objects before a load report.
    EXPECT_EQ(Count(RS::NewPlayerJoined), 0);
    EXPECT_EQ(Count(RS::SpawnMultipleNetworkedObjects), 0);
    SendLoadout("opA");
    auto selection = RecordOf<SelectionResult>(envelopes.back());
    ASSERT_TRUE(selection);
    EXPECT_EQ(*selection->selectedWeapons, std::vector<std::string>{"rifle"});
}

TEST_F(TutorialServer, EveryLoadReportSendsTheMapObjectsWithThePropsUnderNewGuids) {
    StartMode(MatchGameModeType::Tutorial);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    EXPECT_TRUE(Local()->loadedIntoScene);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    const std::vector<Envelope> sent = All(RS::SpawnMultipleNetworkedObjects);
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<NetworkedObjectPtr> first = ListOf(sent[0]), second = ListOf(sent[1]);
    // The wall, the bomb placed on it (the wall itself, reused), the ammunition box.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(sent[0].payload.size(), sent[1].payload.size());
    EXPECT_EQ(first[1]->objectID, "wall-1");
    EXPECT_EQ(first[2]->objectID, "ammobox");
    EXPECT_FLOAT_EQ(first[2]->rotation.y, 90.0f);
    EXPECT_EQ(tutorial()->serverNetworkedObjects.size(), 2u);
    for (const NetworkedObjectPtr& o : {first[1], first[2]}) {
        bool poolable = false;
        EXPECT_TRUE(o->instantiationData->TryGetValue("Poolable", poolable) && poolable);
        EXPECT_EQ(o->playerID, mode()->match->matchID);
    }
    // The same objects went out twice; each time the props carried new Guids.
    EXPECT_NE(sent[0].payload, sent[1].payload);
}

TEST_F(TutorialServer, TheThirdBotDeathEndsTheMatchWhoeverKilledAndThePlayersDeathsNeverCount) {
    StartMode(MatchGameModeType::Tutorial);
    const std::vector<MatchPlayerPtr> bots = AddBots(3);
    ASSERT_EQ(bots.size(), 3u);
    mode()->OnPlayerDied(ObjectOf(bots[0]), ObjectOf(Local()));
    mode()->OnPlayerDied(ObjectOf(bots[1]), ObjectOf(Local()));
    EXPECT_EQ(tutorial()->currentBotsKilled, 0);
    mode()->OnPlayerDied(ObjectOf(Local()), ObjectOf(bots[0]));
    mode()->OnPlayerDied(ObjectOf(bots[1]), ObjectOf(bots[1]));  // its own explosive
    EXPECT_EQ(tutorial()->currentBotsKilled, 2);
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    mode()->OnPlayerDied(nullptr, ObjectOf(bots[2]));
    EXPECT_EQ(tutorial()->currentBotsKilled, 3);
    EXPECT_EQ(mode()->matchState(), MatchState::MatchEndedPhase);
    // A kill after the end changes nothing.
    mode()->OnPlayerDied(ObjectOf(Local()), ObjectOf(bots[0]));
    EXPECT_EQ(tutorial()->currentBotsKilled, 3);
    RunSeconds(1);
    EXPECT_EQ(Count(RS::MatchResult), 1);
}

TEST_F(TutorialServer, TwoDeathsWithinFourSecondsClearTheDeadMarkFourSecondsAfterTheSecond) {
    StartMode(MatchGameModeType::Tutorial);
    const MatchPlayerPtr me = Local();
    me->offlinePlayerData->isDead = true;
    mode()->OnPlayerDied(nullptr, ObjectOf(me));
    RunSeconds(2);
    me->offlinePlayerData->isDead = true;
    mode()->OnPlayerDied(nullptr, ObjectOf(me));
    RunSeconds(3);  // 5 s after the first death
    EXPECT_TRUE(me->offlinePlayerData->isDead);
    RunSeconds(1.1);
    EXPECT_FALSE(me->offlinePlayerData->isDead);
    // The server spawns nothing itself.
    EXPECT_EQ(Count(RS::SpawnedNetworkedObject), 0);
    EXPECT_EQ(Count(RS::PlayerRespawned), 0);
}

using AuthoredTutorialServer = ModeServerHarness;

TEST_F(AuthoredTutorialServer, TheAuthoredTutorialMapAsksForThreeBotsAndPlacesItsProps) {
    UseAuthoredAssets();
    StartMode(MatchGameModeType::Tutorial);
    auto* tutorial = dynamic_cast<OfflineTutorialGamemode*>(mode());
    ASSERT_TRUE(tutorial);
    auto data = tutorial->gamemodeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->botsToKill, 3);
    EXPECT_FALSE(data->objectsToSpawnIn.empty());
    Request(GameServerClientRequestTags::LoadedIntoScene);
    ASSERT_EQ(Count(RS::SpawnMultipleNetworkedObjects), 1);
    EXPECT_EQ(ListOf(envelopes[static_cast<size_t>(First(RS::SpawnMultipleNetworkedObjects))]).size(),
              data->objectsToSpawnIn.size());
}

}  // namespace
