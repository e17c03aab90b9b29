// Five bots of an offline free-for-all on "Subway", run on this client, on a fighting tree of
// the perception, combat and roaming tasks (tests/app/data/bot_fight.tree.json): the target
// check, then a push at the target while it is in sight, else the roaming seeker. The local
// player stays idle. The bots leave their spawns, find one another and fire through their
// weapon controllers; the kills come from the in-process server's damage authority as PlayerDied
// records whose offender is a bot, and the same seed gives the same kills.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline_client.hpp"

#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "engine/random.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/replication_records.hpp"

using namespace quelmark;

namespace {

class BotFight : public app_testing::OfflineClientTest {
protected:
    struct Run {
        std::vector<std::string> kills;  // "offender>victim" of the bots' kills, in order
        int deaths = 0;
        float farthest = 0;
        std::set<std::string> targeting;  // the bots that have held a target
    };

    // The bots draw from the operators whose templates have a body (the others have no body,
    // hence no arms and no loadout) and take a rifle with a clip (the AR07 has none); the
    // catalogue is put back after the match.
    void ArmTheBots() {
        backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase();
        ASSERT_NE(db, nullptr);
        for (const auto& [id, op] : db->cachedOperatorClientServerData) {
            if (!op || !op->operatorServerData) continue;
            saved_.emplace_back(op, op->operatorServerData);
            if (id != "rookie_attacker" && id != "rookie_defender") {
                op->operatorServerData.reset();
                continue;
            }
            std::erase_if(op->operatorServerData->weaponsAssignable,
                          [](const backend::WeaponInvData& w) { return w.weaponID == "AR07"; });
        }
    }
    void RestoreCatalogue() {
        for (auto& [op, data] : saved_) op->operatorServerData = std::move(data);
        saved_.clear();
    }
    void TearDown() override {
        RestoreCatalogue();
        app_testing::OfflineClientTest::TearDown();
    }
    std::vector<std::pair<std::shared_ptr<backend::OperatorObject>, std::optional<backend::OperatorInvData>>> saved_;

    // The first run signs the guest in; a later one starts the same folder straight to the menu.
    // With `shippedTree` the bots play the shipped free-for-all tree.
    void Play(Run& run, int killsWanted, int frames, bool firstStart = true, bool shippedTree = false) {
        if (firstStart) {
            BootReturningPlayerToTheMenu();
        } else {
            backend::LoginAutoPlayer* player = Boot();
            ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
        }
        LoadIntoMatch(MatchGameModeType::FreeForAll, "Subway");
        ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("Subway_FreeForAll"); }))
            << Tail();
        // Before the bots spawn: the catalogue is the one the match draws from by now.
        ASSERT_TRUE(BotOperators().empty());
        ArmTheBots();
        ai::AIManager* directory = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            directory = ai::AIManager::instance();
            return directory && directory->controlledPlayers.size() == 5 && BotOperators().size() == 5 &&
                   directory->isGridGenerated();
        })) << Tail();
        const std::string text = app_testing::ReadText("tests/app/data/bot_fight.tree.json");
        ASSERT_FALSE(text.empty());
        engine::Random::InitState(75);
        std::map<std::string, engine::Vector3> starts;
        std::vector<std::string> botIds;
        for (const engine::Ref<ai::AIEntity>& ref : directory->controlledPlayers) {
            ai::AIEntity* bot = ref.get();
            ASSERT_NE(bot, nullptr);
            ai::BehaviorTree* tree = bot->behaviorTree();
            ASSERT_NE(tree, nullptr);
            // The push walks cell by cell: each cell is reached within half a metre.
            if (engine::NavMeshAgent* agent = bot->aiAgent()) agent->stoppingDistance = 0.5f;
            if (shippedTree) {
                tree->UseTreeAsset("ai/trees/FreeForAll.tree.json");
                ASSERT_NE(tree->tree(), nullptr) << Tail();
            } else {
                std::unique_ptr<ai::bt::Tree> fight = ai::bt::LoadTree(text, "bot_fight.tree.json");
                ASSERT_NE(fight, nullptr) << Tail();
                tree->SetTree(std::move(fight));
            }
            tree->SetVariableValue(ai::kSelfEntityVariable, bot);
            tree->SetVariableValue(ai::kTeamVariable, bot->aiView->currentPlayer()->side);
            botIds.push_back(bot->aiView->playerID);
            starts[bot->aiView->playerID] = bot->transform().position();
        }
        StormvaleNetwork* net = Network();
        ASSERT_NE(net, nullptr);
        net->gameServerHandlers.offline = [net, &run, botIds](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            if (args.Tag == static_cast<uint16_t>(GameServerResponseTags::PlayerDied)) {
                ++run.deaths;
                if (const auto* record = std::any_cast<RecordPtr>(&args.GetData()))
                    if (auto died = std::dynamic_pointer_cast<PlayerDiedEvent>(*record)) {
                        auto isBot = [&](const std::string& id) {
                            return std::find(botIds.begin(), botIds.end(), id) != botIds.end();
                        };
                        if (isBot(died->offenderID) && isBot(died->playerWhoDiedID) &&
                            died->offenderID != died->playerWhoDiedID)
                            run.kills.push_back(died->offenderID + ">" + died->playerWhoDiedID);
                    }
            }
            net->OnGameServerMessageReceived(sender, args);
        };
        RunUntil([&] { return static_cast<int>(run.kills.size()) >= killsWanted; }, frames, [&] {
            for (const engine::Ref<ai::AIEntity>& ref : directory->controlledPlayers)
                if (const ai::AIEntity* bot = ref.get()) {
                    if (bot->currentTarget()) run.targeting.insert(bot->aiView->playerID);
                    auto at = starts.find(bot->aiView->playerID);
                    if (at != starts.end())
                        run.farthest =
                            std::max(run.farthest, engine::Vector3::Distance(bot->transform().position(), at->second));
                }
        });
        net->gameServerHandlers.offline = nullptr;
        RestoreCatalogue();
    }
};

TEST_F(BotFight, FiveBotsOnSubwayOnTheFightingTreeLeaveTheirSpawnsAndFindOneAnother) {
    Run run;
    Play(run, 1000, 600);  // 30 s of play
    if (HasFatalFailure()) return;
    EXPECT_GT(run.farthest, 5.0f) << "the bots leave their spawns";
    EXPECT_EQ(run.targeting.size(), 5u) << "every bot finds another";
}

TEST_F(BotFight, FiveBotsOnSubwayFindOneAnotherAndKillThroughTheServerTheSameWayForTheSameSeed) {
    Run first;
    Play(first, 3, 2400);  // up to 120 s of play
    if (HasFatalFailure()) return;
    EXPECT_GT(first.farthest, 5.0f) << "the bots leave their spawns";
    ASSERT_GE(first.kills.size(), 3u) << "deaths " << first.deaths << Tail();
    Run second;
    Restart();
    Play(second, static_cast<int>(first.kills.size()), 2400, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(second.kills, first.kills);
}

// The shipped free-for-all tree (combat, hiding, roaming).
TEST_F(BotFight, FiveBotsOnSubwayOnTheShippedFreeForAllTreeKillOneAnother) {
    Run run;
    Play(run, 3, 2400, true, true);  // up to 120 s of play
    if (HasFatalFailure()) return;
    EXPECT_GT(run.farthest, 5.0f) << "the bots leave their spawns";
    EXPECT_GE(run.kills.size(), 3u) << "deaths " << run.deaths << Tail();
}

}  // namespace
