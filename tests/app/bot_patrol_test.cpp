// The bots of an offline free-for-all on "Subway" run on this client: each bot's tree loads
// from the bot template's free-for-all asset, the directory lists the five bots as run here, the
// one-node patrol tree put in its place walks every bot along the navigation mesh to the
// directory's patrol points in turn (at least one across the hall's east window link, carried
// by the bot's link mover), and each bot's object stream, its position among it, goes to the
// in-process server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "offline_client.hpp"

#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_tags.hpp"

using namespace quelmark;

namespace {

// Counts what the client sends the in-process server, by tag and owner, and passes it on.
class CountingServer : public IServer {
public:
    explicit CountingServer(IServer* inner) : inner_(inner) {}
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override {
        ++sent[{args.Tag, args.customPlayerId}];
        inner_->MessageReceived(args);
    }
    void Authenticate(const std::string& mapName) override { inner_->Authenticate(mapName); }
    IServer* inner() const { return inner_; }
    std::map<std::pair<uint16_t, int>, int> sent;

private:
    IServer* inner_;
};

class BotPatrol : public app_testing::OfflineClientTest {};

TEST_F(BotPatrol, FiveBotsOfAnOfflineFreeForAllOnSubwayRunHereAndWalkTheirPatrolAlongTheMesh) {
    BootReturningPlayerToTheMenu();
    LoadIntoMatch(MatchGameModeType::FreeForAll, "Subway");
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("Subway_FreeForAll"); })) << Tail();
    ai::AIManager* directory = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        directory = ai::AIManager::instance();
        return directory && directory->controlledPlayers.size() == 5 && BotOperators().size() == 5;
    })) << "bots run here: " << (directory ? directory->controlledPlayers.size() : 0) << Tail();
    EXPECT_EQ(directory->patrolPoints.size(), 4u);

    auto* client = dynamic_cast<OfflineUnityClient*>(Network()->localMatchClient());
    ASSERT_NE(client, nullptr);
    CountingServer counting(client->server);
    client->server = &counting;

    struct Watched {
        engine::Ref<ai::AIEntity> bot;
        engine::Vector3 start;
        float farthest = 0;
        bool onLink = false;
    };
    std::vector<Watched> bots;
    for (const engine::Ref<ai::AIEntity>& ref : directory->controlledPlayers) {
        ai::AIEntity* bot = ref.get();
        ASSERT_NE(bot, nullptr);
        ai::BehaviorTree* tree = bot->behaviorTree();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->tree(), nullptr) << "the tree loads from its asset";
        EXPECT_EQ(tree->tree()->assetName(), "ai/trees/FreeForAll.tree.json") << "a free-for-all bot's tree";
        EXPECT_TRUE(tree->enabled());
        // The walk along the patrol is this test's: the one-node patrol tree in the shipped one's place.
        tree->UseTreeAsset("ai/trees/patrol_test.tree.json");
        ASSERT_NE(tree->tree(), nullptr) << "the patrol tree loads from its asset";
        tree->SetVariableValue(ai::kSelfEntityVariable, bot);
        ASSERT_NE(bot->aiAgent(), nullptr);
        EXPECT_TRUE(bot->aiAgent()->enabled());
        EXPECT_TRUE(directory->IsAIControlledByLocalClient(bot->view->playerID));
        bots.push_back({ref, bot->transform().position()});
    }
    bool crossed = false;
    float linkPeak = 0;
    RunUntil([&] { return false; }, 600, [&] {  // 30 s
        for (Watched& w : bots) {
            ai::AIEntity* bot = w.bot.get();
            if (!bot) continue;
            w.farthest = std::max(w.farthest, engine::Vector3::Distance(bot->transform().position(), w.start));
            engine::NavMeshAgent* agent = bot->aiAgent();
            if (agent && agent->isOnOffMeshLink()) w.onLink = true;
            // The window link is in the hall's east wall.
            if (agent && agent->isOnOffMeshLink() && std::abs(bot->transform().position().x - 14) < 1.5f) {
                crossed = true;
                linkPeak = std::max(linkPeak, bot->transform().position().y);
            }
        }
    });
    client->server = counting.inner();
    for (const Watched& w : bots) {
        ai::AIEntity* bot = w.bot.get();
        ASSERT_NE(bot, nullptr);
        SCOPED_TRACE(bot->view->playerID);
        EXPECT_GT(w.farthest, 5.0f) << "the bot walks its patrol";
        const int hash = bot->view->playerIDHash;
        // The bot's object stream (its movement replication's position among it), sent as the bot.
        const uint16_t stream = static_cast<uint16_t>(GameServerClientRequestTags::SyncCustomValues);
        EXPECT_GT((counting.sent[{stream, hash}]), 100) << "its stream goes to the server";
    }
    EXPECT_TRUE(crossed) << "a bot crosses the east window link";
    EXPECT_GT(linkPeak, 1.0f) << "over the sill on the mover's parabola";
}

}  // namespace
