#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../fuzz/wire_fuzz_body.hpp"

// Every seed of the reader's fuzz corpus runs here too, so the sanitizer build checks them.
TEST(WireCorpus, EverySeedIsReadWithoutFaults) {
    std::filesystem::path dir = "fuzz/corpus/wire";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << std::filesystem::absolute(dir);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        // The committed seeds only: what fuzz runs found sits in a folder beside them.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        wire_fuzz::FeedWireInput(bytes.data(), bytes.size());
        // Every prefix too: truncation anywhere must be caught.
        for (size_t n = 0; n < bytes.size(); ++n) wire_fuzz::FeedWireInput(bytes.data(), n);
        ++files;
    }
    EXPECT_GE(files, 10);
    quelmark::DarkRiftManager::Dispose();
}
