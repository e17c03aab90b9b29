#pragma once
// The seeds of a fuzz target's corpus (fuzz/corpus/<name>), so that the sanitizer build runs
// them as ordinary tests: each seed whole, then every prefix of it (truncation anywhere).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

template <class Feed>
int FeedCorpus(const std::string& name, Feed&& feed) {
    const std::filesystem::path dir = std::filesystem::path("fuzz/corpus") / name;
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << std::filesystem::absolute(dir);
    int files = 0;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The committed seeds only: what fuzz runs found sits in a folder beside them.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        feed(bytes.data(), bytes.size());
        for (size_t n = 0; n < bytes.size(); ++n) feed(bytes.data(), n);
        ++files;
    }
    return files;
}

}  // namespace testing_support
