#include <gtest/gtest.h>

#include "../../fuzz/backend_fuzz_body.hpp"
#include "../../fuzz/backend_replies_fuzz_body.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

using BackendFuzzCorpus = testing_support::EngineTest;

TEST_F(BackendFuzzCorpus, EveryItemAssetSeedIsReadWithoutFaults) {
    EXPECT_GE(testing_support::FeedCorpus("item_asset", backend_fuzz::FeedItemAsset), 5);
}

TEST_F(BackendFuzzCorpus, EveryBackendReplySeedIsReadWithoutFaults) {
    ASSERT_TRUE(backend_fuzz::Rig().service);
    // Each seed and a few of its prefixes (every prefix would take a round of calls each).
    const int files = testing_support::FeedCorpus("backend_replies", [](const uint8_t* d, size_t n) {
        static size_t whole = 0;
        if (n == 0 || n % 7 == 0 || n > whole) backend_fuzz::FeedBackendReply(d, n);
        whole = std::max(whole, n);
    });
    EXPECT_GE(files, 4);
}

}  // namespace
