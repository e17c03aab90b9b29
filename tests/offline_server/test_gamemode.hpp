#pragma once
// A small mode for the server's tests: free-for-all records (or another mode's, TestGamemodeOf),
// two maps, a stage list the test may replace (by default: scene loading 1 s, game 3 s, then
// the match ends), and a trace of the hooks it ran.

#include <algorithm>
#include <any>
#include <functional>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "match/gamemode_data.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace offline_test {

using namespace quelmark;
using namespace quelmark::offline_server;

template <class TSettings, class TData, MatchGameModeType kMode>
class TestGamemodeOf : public OfflineGamemode<TSettings, TData> {
    using Base = OfflineGamemode<TSettings, TData>;

public:
    static constexpr const char* kTypeName = "Quelmark.Tests.TestGamemode";
    struct Stage {
        MatchState state;
        int32_t seconds;
        MatchStageRule rule = MatchStageRule::Default;
        MatchStage::Condition condition = MatchStage::AlwaysTrue();
    };
    std::vector<Stage> stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                                 {MatchState::GamePhase, 3},
                                 {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
    std::vector<std::string> mapList = {"TestMap", "OtherMap"};
    std::vector<std::string> trace;
    // Thrown from the state hook when entering this state.
    std::optional<MatchState> throwEntering;
    // Hooks the test may add.
    std::function<void(TestGamemodeOf&)> onInitialized;
    std::function<void(TestGamemodeOf&, const MatchPlayerPtr&)> onPlayerJoined;
    std::function<void(TestGamemodeOf&, MatchState, MatchState)> onStateChanged;

    std::vector<std::string> maps() const override { return mapList; }
    void SetupMatchStageTimer() override {
        auto list = std::make_shared<MatchStageList>();
        for (const Stage& s : stages) {
            auto stage = std::make_shared<MatchStage>();
            stage->currentState = s.state;
            stage->timeForStateInSeconds = s.seconds;
            stage->rule = s.rule;
            stage->conditionFunc = s.condition;
            list->push_back(stage);
        }
        this->matchTimer->AddStages(list);
    }
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr&, const SelectionResult&) override {
        return {"testKnife"};
    }
    MatchPtr CreateMatch() override {
        return std::make_shared<Match>(kMode, MatchType::Featured, this->GetMap());
    }
    void Initialized() override {
        trace.push_back("Initialized");
        if (onInitialized) onInitialized(*this);
    }
    void OnPlayerJoined(const MatchPlayerPtr& player) override {
        trace.push_back("joined " + player->playerID);
        if (onPlayerJoined) onPlayerJoined(*this, player);
    }
    void OnMatchStateChanged(MatchState oldState, MatchState newState) override {
        Base::OnMatchStateChanged(oldState, newState);
        trace.push_back("state " + std::to_string(int(oldState)) + "->" + std::to_string(int(newState)));
        if (onStateChanged) onStateChanged(*this, oldState, newState);
        if (throwEntering && *throwEntering == newState) throw std::runtime_error("hook failed");
    }
    // The mode's death rule: the victims' owners, in order of their deaths.
    std::vector<std::string> died;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override {
        Base::OnPlayerDied(offender, victim);
        if (victim) died.push_back(victim->playerID);
    }
    // Every request the mode was handed after the built-in handling: tag, sender, payload.
    struct Request {
        uint16_t tag;
        std::string sender;
        std::any data;
    };
    std::vector<Request> requests;
    void MessageReceived(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) override {
        requests.push_back({args.Tag, sender ? sender->playerID : std::string(), args.data});
    }
    bool HasDied(const std::string& playerID) const {
        return std::find(died.begin(), died.end(), playerID) != died.end();
    }
    void OnBuildMatchResult(const MatchPlayerPtr& player, MatchResult& result) override {
        result.AddData("winner", player->playerID);
        result.AddData("score", int32_t(7));
    }
};

using TestGamemode = TestGamemodeOf<FreeForAllSettings, match::FreeForAllGamemodeData, MatchGameModeType::FreeForAll>;

}  // namespace offline_test
