/*
 * Replays the stored fuzzing seeds as ordinary tests, one corpus each, through the feed functions
 * of the fuzz body. The minimum on each result makes a corpus that is empty or not found fail
 * instead of passing with nothing read.
 */
#include <gtest/gtest.h>

#include "../../fuzz/engine_fuzz_body.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

class EngineFuzzCorpus : public testing_support::EngineTest {
protected:
    void TearDown() override {
        // Asset state is global, so it is reset here to keep one corpus from affecting the next
        // test.
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(EngineFuzzCorpus, EverySceneFileSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("scene_file", engine_fuzz::FeedSceneFile), 4);
}

TEST_F(EngineFuzzCorpus, EveryManifestSeedIsReadWithoutFaults) {
    const auto root = dataDir() / "assets";
    EXPECT_GE(testing_support::FeedCorpus(
                  "manifest", [&](const uint8_t* d, size_t n) { engine_fuzz::FeedManifest(d, n, root); }),
              4);
}

TEST_F(EngineFuzzCorpus, EveryInputScriptSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("input_script", engine_fuzz::FeedInputScript), 4);
}

TEST_F(EngineFuzzCorpus, EveryAssetTextSeedIsReadWithoutFaults) {
    const auto root = dataDir() / "assets";
    EXPECT_GE(testing_support::FeedCorpus(
                  "asset_text", [&](const uint8_t* d, size_t n) { engine_fuzz::FeedAssetText(d, n, root); }),
              9);
}

}  // namespace
