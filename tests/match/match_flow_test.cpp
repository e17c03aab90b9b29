/*
 * Drives a match from its game phase to its end and watches which level loads are requested. A
 * global listener on StartLoadingScenesEvent collects the requests, so no load result is needed to
 * judge the loader. The loader waits for the match result before it asks for the mode's
 * after-match level, and it leaves the request to an end screen that has announced itself.
 */
#include <gtest/gtest.h>

#include "match/game_mode.hpp"
#include "match/match_flow.hpp"
#include "match/match_types.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class PlainMode : public GameMode {
public:
    bool HandleSpectating() override { return false; }
};

// The after-match loader and the level loads it asks for.
class FlowTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        // Kept as a member because TearDown has to hand the same delegate back; it captures
        // `this`, so a listener left behind would point at a destroyed fixture.
        onLoad = engine::Delegate<PackagedLevel*>([this](PackagedLevel* const& level) { loads.push_back(level); });
        StartLoadingScenesEvent::AddGlobalListener(onLoad);
    }
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
        WorldTest::TearDown();
    }
    std::vector<PackagedLevel*> loads;
    engine::Delegate<PackagedLevel*> onLoad;
};

}  // namespace

TEST_F(FlowTest, AfterTheMatchEndsTheModesAfterMatchSceneLoadsOnceTheResultIsIn) {
    auto* loader = engine::GameObject::Create("flow")->AddComponent<AfterMatchLoader>();
    auto* modeObject = engine::GameObject::Create("Gamemode");
    auto* mode = modeObject->AddComponent<PlainMode>();
    mode->afterMatchScene = std::make_shared<PackagedLevel>();
    match->matchState = MatchState::GamePhase;
    net->OnMatchStateChanged(MatchState::MatchEndedPhase, NetworkHashtable{});
    Frames(5);
    EXPECT_TRUE(loads.empty());
    // The state change alone must not load anything; the result arriving is what releases the
    // request. Comparing the whole vector over two frames also catches a repeated request.
    net->lastMatchResult = std::make_shared<MatchResult>();
    Frames(2);
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{mode->afterMatchScene.get()});
    (void)loader;
}

TEST_F(FlowTest, WhileAnEndScreenAsksForTheAfterMatchLevelTheLoaderOnlyKeepsThePackage) {
    engine::GameObject::Create("flow")->AddComponent<AfterMatchLoader>();
    auto* mode = engine::GameObject::Create("Gamemode")->AddComponent<PlainMode>();
    mode->afterMatchScene = std::make_shared<PackagedLevel>();
    std::weak_ptr<PackagedLevel> package = mode->afterMatchScene;
    // Announced before the match ends, so that the loader already sees a count of 1 when the end
    // state arrives.
    AfterMatchLoader::EndScreenTakesOver();
    ASSERT_EQ(AfterMatchLoader::endScreensTakingOver(), 1);
    match->matchState = MatchState::GamePhase;
    net->OnMatchStateChanged(MatchState::MatchEndedPhase, NetworkHashtable{});
    net->lastMatchResult = std::make_shared<MatchResult>();
    Frames(10, 2.0);  // far beyond the result wait
    EXPECT_TRUE(loads.empty()) << "the end screen's own request is the one load";
    // Drops the mode's own reference, so the weak pointer can only still be live if something
    // else, here the loader, took a share.
    mode->afterMatchScene.reset();
    EXPECT_FALSE(package.expired()) << "kept alive for the end screen's request";
    AfterMatchLoader::EndScreenGone();
    // One call more than there were takeovers: the count goes from 1 to 0 and then stays at 0, so
    // a surplus call cannot cancel a later takeover.
    AfterMatchLoader::EndScreenGone();
    EXPECT_EQ(AfterMatchLoader::endScreensTakingOver(), 0) << "never below none";
}
