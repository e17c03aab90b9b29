#pragma once
// Engine tests with assets: the authored assets of the tree, or a private data folder with a
// helper to write files into it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets.hpp"
#include "support/engine_fixture.hpp"

namespace testing_support {

// The assets root is $QM_ASSETS_DIR, else "assets" below the working directory.
class AuthoredAssetsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

class AssetFolderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(dataDir().string());
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Writes text to a path below the assets root; returns the full path.
    std::string Put(const std::string& relative, const std::string& text) {
        auto p = dataDir() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
};

}  // namespace testing_support
