// The whole client offline, in virtual time: a start on a fresh data folder signs in as a
// guest, plays the tutorial to its end (its three bots shot down by hit requests sent as the
// client sends them from the player's operator), shows the after-match screen without a
// result and goes back to the menu; a second start with the same folder goes straight to the
// menu and grants nothing again. From that menu a free-for-all match on "Subway" is played with
// a loadout chosen and shots sent to its end, then a bomb-defuse match on "Subway" with five
// bots over four rounds or more (won by time, by the player's plant, by a bot defender's
// defusal, by the player's wipe of the attackers), each back to the menu; a third start plays
// the two matches again and the client receives the very same envelopes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "offline_client.hpp"

#include "ai/bt/behavior_tree_component.hpp"
#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "frontend/window_manager.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "match/match_player_ops.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/popup_windows.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_state_data.hpp"
#include "support/engine_fixture.hpp"
#include "support/envelope_bytes.hpp"

using namespace quelmark;
using app_testing::kFrame;
using app_testing::ReadText;
using app_testing::RoutineHost;

namespace {

class OfflinePlay : public app_testing::OfflineClientTest {
protected:
    // The local player's own character (not his drone), if spawned.
    static NetworkView* MyCharacter() {
        StormvaleNetwork* net = Network();
        if (!net) return nullptr;
        for (NetworkView* v : net->allNetworkedObjects().Views())
            if (v && v->isMine() && v->activeState == ActiveState::Active &&
                v->GetComponent<offline_server::OfflineOperator>())
                return v;
        return nullptr;
    }

    static std::shared_ptr<backend::OfflinePlayerAPIData> Mirror() {
        const std::string path = backend::NetworkAPI::MirrorPath(backend::OfflineNetworkAPI::kPlayerDataName);
        return std::make_shared<backend::OfflinePlayerAPIData>(
            JsonManager::Deserialize<backend::OfflinePlayerAPIData>(ReadText(path)));
    }

    // From the menu: free-for-all on "Subway" with a loadout confirmed at each spawn and shots on
    // the bots until the match ends; the after-match screen shows the result; back to the menu.
    void PlayFreeForAllOnSubway() {
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<RoutineHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::FreeForAll,
                                                                     true, "Subway", "Loading into Subway..."));
        ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("Subway_FreeForAll"); }))
            << "no free-for-all match on Subway" << Tail();
        bool selected = false;
        ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 6000, [&] {
            if (!Mode("FFAGamemode")) return;
            if (!MyOperator()) {
                // The loadout the selection screen confirms, once per spawn.
                if (!selected && Network() && Network()->currentMatch() &&
                    Network()->currentMatch()->matchState == MatchState::GamePhase) {
                    ConfirmLoadout("1998", {"AR04", "PS03"});
                    selected = true;
                }
                return;
            }
            selected = false;
            ShootBots("AR04");
        })) << "the free-for-all match did not end" << Tail();
        ASSERT_TRUE(RunUntil([&] { return app_testing::AfterMatchSummary() != nullptr; }));
        menus::SummaryAfterMatchPageSummary* screen = app_testing::AfterMatchSummary();
        ASSERT_NE(screen->lastMatchData, nullptr);
        // Ended by the kill limit, the player the winner.
        EXPECT_EQ(screen->lastMatchData->gamemode, MatchGameModeType::FreeForAll);
        std::string winner;
        int32_t score = 0;
        screen->lastMatchData->GetFeaturedScore(winner, score);
        ASSERT_TRUE(screen->lastMatchData->GetLocalPlayer());
        EXPECT_EQ(winner, screen->lastMatchData->GetLocalPlayer()->playerID);
        EXPECT_EQ(score, 15);
        app_testing::BackToTheMenuFromTheAfterMatch();
        ASSERT_TRUE(RunUntil([&] { return MenuReady(); })) << "no menu after the free-for-all match" << Tail();
    }

    // ---- bomb defuse

    // The match player of a view's owner in the client's match, or none.
    static MatchPlayerPtr OwnerOf(const NetworkView& view) {
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return nullptr;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == view.playerID) return p;
        return nullptr;
    }
    static std::vector<NetworkView*> BotOperatorsOn(PlayerSide side) {
        std::vector<NetworkView*> out;
        for (NetworkView* v : BotOperators())
            if (MatchPlayerPtr owner = OwnerOf(*v); owner && owner->side == side) out.push_back(v);
        return out;
    }
    // The bots alive on the round's attacking side, told by team (the sides swap as the round ends).
    static size_t LivingBotsAgainst(PlayerTeam myTeam, PlayerSide mySide) {
        size_t n = 0;
        for (NetworkView* v : BotOperators())
            if (MatchPlayerPtr owner = OwnerOf(*v))
                n += (mySide == PlayerSide::Attacker) == (owner->team == myTeam) ? 1 : 0;
        return n;
    }
    // A team's round wins as the client last heard them.
    static int32_t ClientScore(PlayerTeam team) {
        StormvaleNetwork* net = Network();
        int32_t value = -1;
        if (net && net->currentMatch() && net->currentMatch()->settings)
            net->currentMatch()->settings->matchCustomProperties.TryGetValue(
                team == PlayerTeam::Resistance ? "Resistance" : "LastOrder", value);
        return value;
    }
    static int32_t ClientRound() {
        StormvaleNetwork* net = Network();
        int32_t value = -1;
        if (net && net->currentMatch() && net->currentMatch()->settings)
            net->currentMatch()->settings->matchCustomProperties.TryGetValue("Round", value);
        return value;
    }
    enum class RoundWin { Time, Plant, Defusal, Wipe };
    struct PlayedRound {
        PlayerSide mySide = PlayerSide::None;
        PlayerTeam winner = PlayerTeam::None;
        RoundWin how = RoundWin::Time;
        PlayerTeam myTeam = PlayerTeam::None;
        double seconds = 0;      // from the round's ready stage to its score
        double gameSeconds = 0;  // from the round's game stage to its score
        size_t firstEnvelope = 0, scoredEnvelope = 0;  // the round's envelopes: [first, scored)
        size_t defusalSentAt = SIZE_MAX;               // the envelope count when request 16 went out
        size_t attackersAlive = 0;                     // bot attackers alive at the score
    };

    // From the menu: bomb defuse on "Subway" with one human and five bots, each round played as
    // planned from the player's first side (one won by time, one by his plant, one by a bot
    // defender's defusal after his plant, one by his wipe of the attackers), to the result
    // screen and back to the menu.
    void PlayBombDefuseOnSubway(std::vector<PlayedRound>& rounds) {
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<RoutineHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::BombDefuse,
                                                                     true, "Subway", "Loading into Subway..."));
        ASSERT_TRUE(RunUntil([&] { return Mode("BombDefuseGamemode") != nullptr && SceneLoaded("Subway_BombDefuse"); }))
            << "no bomb-defuse match on Subway" << Tail();
        std::vector<RoundWin> plan;
        int selectedInRound = 0;
        int plantedInRound = 0;
        int defusedInRound = 0;
        int32_t scoredResistance = 0;
        int32_t scoredLastOrder = 0;
        const auto roundNumber = [&] { return static_cast<int>(rounds.size()) + 1; };
        const auto each = [&] {
            const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
            StormvaleNetwork* net = Network();
            if (!me || !net || !Mode("BombDefuseGamemode")) return;
            const MatchState state = ClientState();
            // A round's outcome once the client has heard of it.
            const int32_t resistance = ClientScore(PlayerTeam::Resistance);
            const int32_t lastOrder = ClientScore(PlayerTeam::LastOrder);
            if (resistance + lastOrder > scoredResistance + scoredLastOrder) {
                const double now = engine::Time::realtimeSinceStartup();
                rounds.push_back({currentSide_, resistance > scoredResistance ? PlayerTeam::Resistance : PlayerTeam::LastOrder,
                                  plan.empty() ? RoundWin::Time : plan[rounds.size() % plan.size()], me->team,
                                  now - roundStart_, gameStart_ < 0 ? 0 : now - gameStart_, roundEnvelope_,
                                  envelopes_ ? envelopes_->size() : 0, defusalSentAt_,
                                  LivingBotsAgainst(me->team, currentSide_)});
                gameStart_ = -1;
                defusalSentAt_ = SIZE_MAX;
                HoldTheBots(false);
                scoredResistance = resistance;
                scoredLastOrder = lastOrder;
                return;
            }
            if (state == MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
                if (selectedInRound != roundNumber()) {
                    roundStart_ = engine::Time::realtimeSinceStartup();
                    roundEnvelope_ = envelopes_ ? envelopes_->size() : 0;
                }
                currentSide_ = me->side;
                if (plan.empty()) {
                    // One human and five bots, three against three.
                    const std::vector<MatchPlayerPtr>& players = net->currentMatch()->players;
                    EXPECT_EQ(players.size(), 6u);
                    int humans = 0, resistanceCount = 0, lastOrderCount = 0;
                    for (const MatchPlayerPtr& p : players) {
                        if (!p) continue;
                        humans += p->isBot() ? 0 : 1;
                        resistanceCount += p->team == PlayerTeam::Resistance ? 1 : 0;
                        lastOrderCount += p->team == PlayerTeam::LastOrder ? 1 : 0;
                    }
                    EXPECT_EQ(humans, 1);
                    EXPECT_EQ(resistanceCount, 3);
                    EXPECT_EQ(lastOrderCount, 3);
                }
                if (plan.empty())
                    plan = me->side == PlayerSide::Attacker
                               ? std::vector<RoundWin>{RoundWin::Plant, RoundWin::Time, RoundWin::Defusal, RoundWin::Wipe}
                               : std::vector<RoundWin>{RoundWin::Time, RoundWin::Defusal, RoundWin::Wipe, RoundWin::Plant};
                if (selectedInRound == roundNumber()) return;
                // The selection screen: the operator claimed, then the loadout confirmed.
                const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
                net->ClaimOperator(op);
                auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
                pick->SetOperator(op).SetWeapons(
                    std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
                match::OnSelectionResult().Invoke(pick);
                selectedInRound = roundNumber();
                return;
            }
            // Only in the game stage of the round not yet scored.
            if (state != MatchState::GamePhase || plan.empty() || roundNumber() != ClientRound()) return;
            if (gameStart_ < 0) gameStart_ = engine::Time::realtimeSinceStartup();
            const size_t index = rounds.size() % plan.size();
            const RoundWin want = plan[index];
            NetworkView* mine = MyCharacter();
            if (!mine) return;
            if (want == RoundWin::Plant || want == RoundWin::Defusal) {
                if (plantedInRound != roundNumber() && me->hasObjectiveUtility()) {
                    net->DefuserDeployed(mine->transform().position(), mine);
                    plantedInRound = roundNumber();
                    return;
                }
                // The defending bots kill the planter and defuse his plant when they reach it: in
                // the round meant to be won by the plant they hold still after it.
                if (want == RoundWin::Plant && plantedInRound == roundNumber()) HoldTheBots(true);
                if (want == RoundWin::Defusal && plantedInRound == roundNumber() && defusedInRound != roundNumber()) {
                    const std::vector<NetworkView*> defenders = BotOperatorsOn(PlayerSide::Defender);
                    if (defenders.empty()) return;
                    defusalSentAt_ = envelopes_ ? envelopes_->size() : 0;
                    net->DefusedDefuser(defenders.front());
                    defusedInRound = roundNumber();
                }
                return;
            }
            // The bots fight one another with working guns: in the round meant to run to its
            // time limit they hold still (their behaviour off), so no side is wiped before it.
            if (want == RoundWin::Time) HoldTheBots(true);
            if (want == RoundWin::Wipe) ShootAt(mine, BotOperatorsOn(PlayerSide::Attacker), "AR04");
        };
        ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 60000, each))
            << "the bomb-defuse match did not end after " << rounds.size() << " rounds" << Tail();
        ASSERT_TRUE(RunUntil([&] { return app_testing::AfterMatchSummary() != nullptr; }));
        menus::SummaryAfterMatchPageSummary* screen = app_testing::AfterMatchSummary();
        ASSERT_NE(screen->lastMatchData, nullptr);
        EXPECT_EQ(screen->lastMatchData->gamemode, MatchGameModeType::BombDefuse);
        app_testing::BackToTheMenuFromTheAfterMatch();
        ASSERT_TRUE(RunUntil([&] { return MenuReady(); })) << "no menu after the bomb-defuse match" << Tail();
    }

    // Every bot's behaviour off (held) or on again.
    static void HoldTheBots(bool hold) {
        for (auto* tree : engine::FindObjectsOfType<ai::BehaviorTree>(true))
            if (tree->enabled() == hold) tree->SetEnabled(!hold);
    }

    PlayerSide currentSide_ = PlayerSide::None;
    double roundStart_ = 0;
    double gameStart_ = -1;       // when the client entered the round's game stage
    size_t roundEnvelope_ = 0;    // the envelope count at the round's ready stage
    size_t defusalSentAt_ = SIZE_MAX;

    // One game-server envelope as the client received it (the payload as bytes).
    struct LoggedEnvelope {
        uint16_t tag = 0;
        int playerId = 0;
        std::string payload;
        MatchState state = MatchState::WaitingForMorePlayersInLobbyPhase;  // a stream's, from its head
        bool operator==(const LoggedEnvelope& o) const {
            return tag == o.tag && playerId == o.playerId && payload == o.payload && state == o.state;
        }
    };
    std::vector<LoggedEnvelope>* envelopes_ = nullptr;

    // Every game-server envelope the client receives from now on goes into `into` (none: stops).
    void LogEnvelopes(std::vector<LoggedEnvelope>* into) {
        envelopes_ = into;
        StormvaleNetwork* net = Network();
        ASSERT_NE(net, nullptr);
        if (!into) {
            net->gameServerHandlers.offline = nullptr;
            return;
        }
        net->gameServerHandlers.offline = [net, into](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            into->push_back({args.Tag, args.customPlayerId, testing_support::PayloadBytes(args.data)});
            // A stream's own state, read from its head (the client leaves its match on the ended one).
            if (args.Tag == Tag(GameServerResponseTags::SendMatchStream)) {
                MessageReader head = args.GetAsReader();
                into->back().state = ReadMatchStreamHead(head).state;
            }
            net->OnGameServerMessageReceived(sender, args);
        };
    }

    static int Tag(GameServerResponseTags t) { return static_cast<int>(t); }
    static int CountTag(const std::vector<LoggedEnvelope>& e, size_t from, size_t to, GameServerResponseTags t) {
        int n = 0;
        for (size_t i = from; i < to && i < e.size(); ++i) n += e[i].tag == Tag(t) ? 1 : 0;
        return n;
    }
    static size_t FindTag(const std::vector<LoggedEnvelope>& e, size_t from, size_t to, GameServerResponseTags t) {
        for (size_t i = from; i < to && i < e.size(); ++i)
            if (e[i].tag == Tag(t)) return i;
        return SIZE_MAX;
    }

    // Response 40 comes after an ended stream (a stream the client read as MatchEndedPhase),
    // with no stream between them.
    static void ExpectResultAfterTheEndedStream(const std::vector<LoggedEnvelope>& e, size_t from, size_t to,
                                                const char* what) {
        const size_t result = FindTag(e, from, to, GameServerResponseTags::MatchResult);
        ASSERT_NE(result, SIZE_MAX) << what << ": no response 40";
        size_t stream = SIZE_MAX;
        for (size_t i = result; i-- > from;)
            if (e[i].tag == Tag(GameServerResponseTags::SendMatchStream)) {
                stream = i;
                break;
            }
        ASSERT_NE(stream, SIZE_MAX) << what << ": no stream before response 40";
        EXPECT_EQ(e[stream].state, MatchState::MatchEndedPhase) << what;
        EXPECT_EQ(e[result - 1].tag, Tag(GameServerResponseTags::SendMatchStream)) << what;
    }

    // The match errors no offline run shows: a failed state hook, a modal error, a backend error
    // window other than the three item-data calls the offline backend does not answer, each of
    // which shows exactly once per connection sequence since the last start.
    void ExpectNoMatchErrors(const char* what) {
        EXPECT_EQ(log.CountSubstring("Error while switching match state to:"), 0) << what << Tail();
        // A connection sequence runs at each entry into the menu (the start, each match's end):
        // its player data, then the item data, which opens with the inventory.
        const int sequences = log.CountSubstring("[NetworkAPIManager] JSON Response for GetPlayerInventory");
        EXPECT_GE(sequences, 1) << what;
        // (The loader logs the name of each package it starts to load.)
        EXPECT_EQ(sequences, log.CountMessage("Menu")) << what;
        std::map<std::string, int> shown;
        // Every modal the match or the network opens is a cached message box.
        for (const auto* modal : frontend::WindowManager::CachedWindows<menus::SimpleModalWindow>())
            ADD_FAILURE() << what << ": a modal window \"" << modal->titleText->text << "\"";
        // Every backend error window shown logs its description.
        for (const std::string& line : log.messages()) {
            if (!line.starts_with(menus::CommonPopupWindows::kErrorWindowLine)) continue;
            const std::string text = line.substr(std::string_view(menus::CommonPopupWindows::kErrorWindowLine).size());
            const bool known = ItemDataCall(text) != nullptr;
            EXPECT_TRUE(known) << what << ": backend error window \"" << text << "\"";
            if (!known) continue;
            ++shown[ItemDataCall(text)];
        }
        for (const char* call : kItemDataCalls)
            EXPECT_EQ(shown[call], sequences) << what << ": " << call << " over " << sequences << " connection sequences";
    }
    static constexpr const char* kItemDataCalls[] = {"GetCurrentRankSeason", "GetEventsForPlayer", "GetPlayerRank"};
    // The item-data call a window's description names exactly, or none.
    static const char* ItemDataCall(const std::string& text) {
        for (const char* call : kItemDataCalls)
            if (text == std::string("(") + call + ") Couldnt parse FunctionResult") return call;
        return nullptr;
    }

    // Free-for-all then bomb defuse from the menu, every game-server envelope logged.
    void PlayBothMatches(std::vector<LoggedEnvelope>& envelopes) {
        LogEnvelopes(&envelopes);
        if (HasFatalFailure()) return;
        PlayFreeForAllOnSubway();
        if (HasFatalFailure()) return;
        const size_t ffaEnd = envelopes.size();
        std::vector<PlayedRound> rounds;
        PlayBombDefuseOnSubway(rounds);
        LogEnvelopes(nullptr);
        if (HasFatalFailure()) return;
        // The result (response 40) after the ended stream, in both matches.
        EXPECT_EQ(CountTag(envelopes, 0, envelopes.size(), GameServerResponseTags::MatchResult), 2);
        EXPECT_GT(ffaEnd, 0u);
        ExpectResultAfterTheEndedStream(envelopes, 0, ffaEnd, "free-for-all");
        ExpectResultAfterTheEndedStream(envelopes, ffaEnd, envelopes.size(), "bomb defuse");
        // Each way of winning as the server reported it, in its round.
        const double gamephaseTime = ShippedBombDefuseSetting("gamephaseTime");
        for (const PlayedRound& r : rounds) {
            const size_t a = r.firstEnvelope, b = r.scoredEnvelope;
            const int planted = CountTag(envelopes, a, b, GameServerResponseTags::DefuserPlanted);
            const int defused = CountTag(envelopes, a, b, GameServerResponseTags::DefuserDefused);
            const std::string round = "round won by " + std::to_string(static_cast<int>(r.how));
            switch (r.how) {
            case RoundWin::Time:
                EXPECT_EQ(planted, 0) << round;
                EXPECT_EQ(defused, 0) << round;
                EXPECT_NEAR(r.gameSeconds, gamephaseTime, 1.0) << round << ": the game stage ran to its time limit";
                break;
            case RoundWin::Plant:
                EXPECT_EQ(planted, 1) << round;
                EXPECT_EQ(defused, 0) << round;
                break;
            case RoundWin::Defusal: {
                EXPECT_EQ(planted, 1) << round;
                EXPECT_EQ(defused, 1) << round;
                ASSERT_NE(r.defusalSentAt, SIZE_MAX) << round << ": no request 16 sent";
                const size_t plant = FindTag(envelopes, a, b, GameServerResponseTags::DefuserPlanted);
                const size_t defusal = FindTag(envelopes, a, b, GameServerResponseTags::DefuserDefused);
                EXPECT_LT(plant, r.defusalSentAt) << round << ": request 16 before the plant response";
                EXPECT_GE(defusal, r.defusalSentAt) << round << ": response 41 before request 16";
                break;
            }
            case RoundWin::Wipe:
                EXPECT_EQ(planted, 0) << round;
                EXPECT_EQ(r.attackersAlive, 0u) << round << ": attackers alive at the score";
                EXPECT_GE(CountTag(envelopes, a, b, GameServerResponseTags::PlayerDied), 3) << round;
                break;
            }
        }
        // Four rounds or more, the sides swapping every round, each way of winning once.
        ASSERT_GE(rounds.size(), 4u);
        for (size_t i = 1; i < rounds.size(); ++i) EXPECT_NE(rounds[i].mySide, rounds[i - 1].mySide) << "round " << i + 1;
        int resistance = 0, lastOrder = 0;
        std::map<RoundWin, int> ways;
        for (const PlayedRound& r : rounds) {
            (r.winner == PlayerTeam::Resistance ? resistance : lastOrder) += 1;
            ++ways[r.how];
            // Time and the wipe while the player defends, the plant while he attacks, go to his
            // team; a defusal of his plant to the other.
            const bool mine = r.how != RoundWin::Defusal;
            EXPECT_EQ(r.winner == r.myTeam, mine) << "round won by " << static_cast<int>(r.how);
            EXPECT_EQ(r.mySide, r.how == RoundWin::Plant || r.how == RoundWin::Defusal ? PlayerSide::Attacker
                                                                                        : PlayerSide::Defender);
        }
        EXPECT_EQ(ways.size(), 4u);
        // A round won by time lasts its whole game stage; the others end well before.
        double timeRound = 0;
        for (const PlayedRound& r : rounds)
            if (r.how == RoundWin::Time) timeRound = std::max(timeRound, r.seconds);
        for (const PlayedRound& r : rounds)
            if (r.how != RoundWin::Time) {
                EXPECT_LT(r.seconds, timeRound - 100) << "round won by " << static_cast<int>(r.how);
            }
        EXPECT_EQ(std::max(resistance, lastOrder), 3);
        EXPECT_LT(std::min(resistance, lastOrder), 3);
        EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
        ExpectNoMatchErrors("bomb defuse");
    }

    // A number of the shipped bomb-defuse settings of "Subway".
    static double ShippedBombDefuseSetting(const std::string& key) {
        const std::string text = ReadText(std::string(QM_APP_TEST_ASSETS_DIR) + "/maps/Subway/BombDefuse/settings.json");
        const size_t at = text.find("\"" + key + "\"");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << key << " in the shipped settings";
            return 0;
        }
        return std::stod(text.substr(text.find(':', at) + 1));
    }
};

TEST_F(OfflinePlay, TheTutorialThenASecondStartThenFreeForAllAndBombDefuseTwiceWithTheSameEnvelopes) {
    backend::LoginAutoPlayer* player = Boot();

    // ---- a fresh folder: signed in as a guest, into the tutorial
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); }));
    {
        // "OnPlayerCreated" has filled the mirror: the saved player record with the typed name.
        const auto created = Mirror();
        EXPECT_FALSE(created->Id.empty());
        EXPECT_EQ(created->DisplayName, "Rook");
        EXPECT_EQ(created->VirtualCurrencyBalances["SC"], 1000);
        EXPECT_EQ(created->CustomData.count("Statistics"), 1u);
        EXPECT_FALSE(created->Inventory.empty());
    }
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    std::vector<LoggedEnvelope> tutorial;
    LogEnvelopes(&tutorial);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntil([&] { return MyOperator() && BotOperators().size() == 3; }))
        << "operator " << (MyOperator() != nullptr) << ", bots " << BotOperators().size() << Tail();
    EXPECT_FALSE(player->reachedMenu());

    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local);
    const std::string me = local->playerID;

    // ---- the three bots shot down; the tutorial ends into the after-match screen
    ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 2000, [&] {
        if (Mode("TutorialGamemode")) ShootBots("AR04");
    })) << "the tutorial did not end" << Tail();
    // Ended by the third bot death, each by the player's shots.
    EXPECT_EQ(log.CountSubstring(" killed "), 3) << Tail();
    EXPECT_EQ(log.CountSubstring("Player " + me + " killed "), 3);
    LogEnvelopes(nullptr);
    {
        // The ended stream is the first stream after the third bot death.
        std::vector<size_t> deaths;
        for (size_t i = 0; i < tutorial.size(); ++i)
            if (tutorial[i].tag == Tag(GameServerResponseTags::PlayerDied)) deaths.push_back(i);
        ASSERT_EQ(deaths.size(), 3u);
        const size_t next = FindTag(tutorial, deaths[2], tutorial.size(), GameServerResponseTags::SendMatchStream);
        ASSERT_NE(next, SIZE_MAX) << "no stream after the third death";
        EXPECT_EQ(tutorial[next].state, MatchState::MatchEndedPhase);
    }
    EXPECT_EQ(Mirror()->CustomData["TutorialPlayed"], "true");
    ASSERT_TRUE(RunUntil([&] { return app_testing::AfterMatchSummary() != nullptr; }));
    menus::SummaryAfterMatchPageSummary* screen = app_testing::AfterMatchSummary();
    EXPECT_EQ(screen->lastMatchData, nullptr);  // the tutorial produces no match result
    app_testing::BackToTheMenuFromTheAfterMatch();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << "no menu after the tutorial" << Tail();

    ExpectNoMatchErrors("tutorial");
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));

    // ---- a second start with the same folder: straight to the menu, nothing granted again
    const auto before = Mirror();
    Restart();
    player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    SettleAt();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(player->reachedTutorialSearch());
    const auto after = Mirror();
    EXPECT_EQ(after->Id, before->Id);
    EXPECT_EQ(after->VirtualCurrencyBalances, before->VirtualCurrencyBalances);
    EXPECT_EQ(after->Inventory.size(), before->Inventory.size());
    EXPECT_EQ(after->CustomData, before->CustomData);

    // ---- from the menu: free-for-all, then bomb defuse, both on "Subway"
    std::vector<LoggedEnvelope> firstRun;
    PlayBothMatches(firstRun);
    if (HasFatalFailure()) return;

    // ---- the same two matches after the same start, seeds and virtual clock: the same envelopes
    Restart();
    player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    SettleAt();
    if (HasFatalFailure()) return;
    std::vector<LoggedEnvelope> secondRun;
    PlayBothMatches(secondRun);
    if (HasFatalFailure()) return;
    ASSERT_EQ(firstRun.size(), secondRun.size());
    for (size_t i = 0; i < firstRun.size(); ++i)
        ASSERT_EQ(firstRun[i], secondRun[i]) << "envelope " << i << " of " << firstRun.size() << ": tag " << firstRun[i].tag
                                             << " against " << secondRun[i].tag;
}

}  // namespace
