/*
 * Replays the stored global-maps seeds through the fuzzer's own feed function, so a normal test
 * run covers the same reading path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/match_fuzz_body.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

using MatchFuzzCorpus = testing_support::EngineTest;

TEST_F(MatchFuzzCorpus, EveryGlobalMapsSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("global_maps", match_fuzz::FeedGlobalMaps), 3);
    // The fuzzer starts from the shipped package, which reads whole.
    std::ifstream in("fuzz/corpus/global_maps/shipped", std::ios::binary);
    // Binary mode and raw buffer iterators keep each byte, whitespace and line ends included.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(match_fuzz::FeedGlobalMaps(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 10u);
}

}  // namespace
