#include <gtest/gtest.h>

#include "../../fuzz/backend_fuzz_body.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

using BackendFuzzCorpus = testing_support::EngineTest;

TEST_F(BackendFuzzCorpus, EveryItemAssetSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("item_asset", backend_fuzz::FeedItemAsset), 5);
}

}  // namespace
