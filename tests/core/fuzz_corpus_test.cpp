/*
 * Feeds the stored fuzz seeds through the fuzz bodies as ordinary tests, then checks one
 * well-formed save line by value.
 */
#include <gtest/gtest.h>

#include "../../fuzz/core_fuzz_body.hpp"
#include "engine/gameobject.hpp"
#include "support/engine_fixture.hpp"
#include "support/fuzz_corpus.hpp"

namespace {

using CoreFuzzCorpus = testing_support::EngineTest;

TEST_F(CoreFuzzCorpus, EveryJsonManagerSeedIsReadWithoutFaults) {
    // The lower bound keeps the test from passing when the corpus folder yields nothing.
    EXPECT_GE(testing_support::FeedCorpus("json_manager", core_fuzz::FeedJsonManager), 4);
}

TEST_F(CoreFuzzCorpus, EverySaveFileSeedIsReadWithoutFaults) {
    engine::GameObject::Create("SaveLoadManager")->AddComponent<quelmark::SaveLoadManager>();
    const std::string path = (dataDir() / "fuzz.saveloadmanager").string();
    EXPECT_GE(testing_support::FeedCorpus(
                  "save_store", [&](const uint8_t* d, size_t n) { core_fuzz::FeedSaveFile(d, n, path); }),
              4);
    // The seed of good lines reads back as the game reads it.
    const uint8_t good[] = "Good~{\"savedData\":7}\n";
    // Subtracting 1 leaves out the literal's terminating zero, so the input ends at the newline.
    core_fuzz::FeedSaveFile(good, sizeof(good) - 1, path);
    auto v = quelmark::SaveLoadManager::LoadStatic<quelmark::IntSaveData>("Good", path);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->savedData, 7);
}

}  // namespace
