#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../fuzz/net_fuzz_body.hpp"
#include "support/log_capture.hpp"

namespace {

// Every seed of the handling's fuzz corpora runs here too, with each of its prefixes, so the
// sanitizer build checks them: a seed is taken or ends in logged errors, never in a fault.
void FeedCorpus(const char* dir, net_fuzz::Catalogue catalogue) {
    testing_support::LogCapture quiet;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << std::filesystem::absolute(dir);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        // The committed seeds only: what fuzz runs found sits in a folder beside them.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        for (size_t n = 0; n <= bytes.size(); ++n) net_fuzz::FeedMessage(catalogue, bytes.data(), n);
        ++files;
    }
    EXPECT_GE(files, 6);
}

}  // namespace

TEST(NetFuzzCorpus, EveryGameServerSeedIsHandledWithoutFaults) {
    FeedCorpus("fuzz/corpus/game_messages", net_fuzz::Catalogue::GameServer);
}

TEST(NetFuzzCorpus, EveryLobbySeedIsHandledWithoutFaults) {
    FeedCorpus("fuzz/corpus/lobby_messages", net_fuzz::Catalogue::Lobby);
}
