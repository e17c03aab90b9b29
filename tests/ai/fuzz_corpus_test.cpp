/*
 * Runs the stored bot_tree seeds through the fuzzer's own feeding function under the engine
 * fixture, then loads the every_composite seed as a tree; its relative path needs a working
 * directory that contains fuzz/corpus.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/ai_fuzz_body.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

using AiFuzzCorpus = testing_support::EngineTest;

TEST_F(AiFuzzCorpus, EveryTreeAssetSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("bot_tree", ai_fuzz::FeedTreeAsset), 3);
    // The fuzzer starts from one whole tree of every stock composite.
    std::ifstream in("fuzz/corpus/bot_tree/every_composite");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(quelmark::ai::bt::LoadTree(text, "every_composite"), nullptr);
}

}  // namespace
