// One seed and the virtual clock give the same match: the server's draws come from its own
// generator, the client's from the process-wide one, reset to the seed at authentication.

#include <gtest/gtest.h>

#include "engine/random.hpp"
#include "loopback_harness.hpp"

using namespace offline_test;

namespace {

class ServerDeterminism : public LoopbackHarness {
protected:
    // A whole match of the test mode: set-up, every stream, the result; the loopback closed.
    std::vector<Envelope> RunMatch() {
        envelopes.clear();
        Start();
        RunSeconds(7);
        EXPECT_EQ(Count(RS::MatchResult), 1);
        return envelopes;
    }
};

TEST_F(ServerDeterminism, TwoMatchesWithOneSeedInOneProcessGiveTheSameEnvelopes) {
    configure = [](TestGamemode& s) {
        // Draws of a mode's own: a Guid of the server's and one of the generator's values.
        s.onInitialized = [](TestGamemode& g) {
            g.GetGamemodeSettings()->matchCustomProperties.UpdateKeyValue("drawn", g.NewGuid().ToString());
            g.GetGamemodeSettings()->matchCustomProperties.UpdateKeyValue("value", int32_t(g.random().Range(0, 1000)));
        };
    };
    const std::vector<Envelope> first = RunMatch();
    // Something else draws in between: the next match does not care.
    for (int i = 0; i < 17; ++i) engine::Random::Global().NextBits();
    const std::vector<Envelope> second = RunMatch();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);

    seed = 43;
    const std::vector<Envelope> other = RunMatch();
    EXPECT_NE(first, other) << "another seed gives another match id";
}

TEST_F(ServerDeterminism, AuthenticateResetsTheClientsGeneratorToTheSeedAndTheServersDiffers) {
    configure = [](TestGamemode& s) { s.seed = 1234; };
    Start();
    engine::Random expected(1234);
    // Client draws after authentication follow the seed itself.
    EXPECT_EQ(engine::Random::Global().NextBits(), expected.NextBits());
    RunSeconds(0.2);
    ASSERT_TRUE(server && server->match);
    // The server's draws are its own: they neither advance nor repeat the client's.
    const uint64_t clientBefore = engine::Random(engine::Random::Global()).NextBits();
    const Guid serverGuid = server->NewGuid();
    EXPECT_EQ(engine::Random::Global().NextBits(), clientBefore);
    engine::Random fresh(1234);
    for (int i = 0; i < 64; ++i) {
        Guid clientGuid;
        {
            engine::Random saved = engine::Random::Global();
            engine::Random::Global() = fresh;
            clientGuid = Guid::NewGuid();
            fresh = engine::Random::Global();
            engine::Random::Global() = saved;
        }
        EXPECT_NE(clientGuid, serverGuid);
        EXPECT_NE(clientGuid.ToString(), server->match->matchID);
    }
}

TEST_F(ServerDeterminism, WithoutASeedTheServerTakesOneAndKeepsIt) {
    seed = std::nullopt;
    Start();
    RunSeconds(0.2);
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->seed.has_value());
}

}  // namespace
