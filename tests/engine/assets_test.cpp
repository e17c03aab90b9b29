/*
 * Exercises loading by address: handles that finish on a later frame or on demand, entries shared
 * by count, and failures that end in one logged error. The fixture writes a small manifest with
 * its files into the test's data folder and points the static Assets at it. That state outlives a
 * single test, so it is reset on both sides of each one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect_json.hpp"
#include "engine/scene_file.hpp"
#include "engine/video.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// Record type for JSON assets; its members are filled by the field names registered below.
struct AtRules {
    int lives = 0;
    std::string title;
    AssetReference music;
};

}  // namespace

QM_REFLECT(AssetsTestTypes) {
    reflect::Type<AtRules>("AtRules")
        .Field("lives", &AtRules::lives)
        .Field("title", &AtRules::title)
        .Field("music", &AtRules::music);
}

namespace {

class AssetsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Assets::ResetForTests();
        Assets::SetRoot(dataDir().string());
        // An entry is either a bare path or an object with a type. The entries "gone", "escape"
        // and "data/broken" are bad on purpose and are used by the failure test.
        Put("manifest.json", R"({"assets": {
            "text/hello": "text/hello.txt",
            "data/rules": {"file": "data/rules.json", "type": "json"},
            "data/broken": "data/broken.json",
            "gone": "nothing/here.txt",
            "escape": "../outside.txt",
            "prefabs/box": {"file": "box.prefab.json", "type": "prefab"}}})");
        Put("text/hello.txt", "hello world");
        Put("data/rules.json", R"({"lives": 3, "title": "Classic", "music": {"asset": "audio/theme"}})");
        Put("data/broken.json", "{\"lives\": ");
        Put("box.prefab.json", R"({"objects": [{"name": "Box"}]})");
    }
    void TearDown() override {
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Creates missing folders first, because opening a stream does not. Writing the same name
    // again replaces the file, which is how a later test swaps the manifest.
    void Put(const std::string& rel, const std::string& text) {
        auto p = dataDir() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

TEST_F(AssetsTest, LoadsCompleteInTheNextFrameAndShareOneCountedEntry) {
    auto a = LoadAsset<TextAsset>("text/hello");
    auto b = LoadAsset<TextAsset>("text/hello");
    EXPECT_TRUE(a.isValid());
    // Even a small file is not ready in the frame that asks for it, so the result stays null until
    // Frames has run.
    EXPECT_FALSE(a.isDone());
    EXPECT_EQ(a.result(), nullptr);
    int completed = 0;
    a.OnCompleted([&] { ++completed; });
    ASSERT_EQ(Assets::Loaded().size(), 1u);
    // Two loads of one address give a single entry that counts both handles.
    EXPECT_EQ(Assets::Loaded()[0].refCount, 2);
    Frames(1);
    EXPECT_TRUE(a.isDone());
    EXPECT_FALSE(a.failed());
    EXPECT_EQ(completed, 1);
    ASSERT_NE(a.result(), nullptr);
    EXPECT_EQ(a.result()->text, "hello world");
    EXPECT_EQ(a.result(), b.result());

    a.Release();
    a.Release();  // a second release of the same handle does nothing
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(a.result(), nullptr);
    ASSERT_EQ(Assets::Loaded().size(), 1u);
    // Down by one although Release was called twice on a; a second decrement would take the entry
    // away from b.
    EXPECT_EQ(Assets::Loaded()[0].refCount, 1);
    EXPECT_EQ(b.result()->text, "hello world");
    b.Release();
    // The last release removes the entry itself, not just its count.
    EXPECT_TRUE(Assets::Loaded().empty());
}

TEST_F(AssetsTest, WaitForCompletionLoadsRecordsAndPrefabsAtOnce) {
    auto rules = LoadAsset<AtRules>("data/rules");
    // Finishes the load on the spot: this test never runs a frame.
    rules.WaitForCompletion();
    ASSERT_TRUE(rules.isDone());
    ASSERT_NE(rules.result(), nullptr);
    EXPECT_EQ(rules.result()->lives, 3);
    EXPECT_EQ(rules.result()->title, "Classic");
    // Only the address is read. The manifest has no "audio/theme", and the check for zero errors
    // at the end shows that nothing tried to load it.
    EXPECT_EQ(rules.result()->music.address, "audio/theme");

    auto box = LoadAsset<Prefab>("prefabs/box");
    box.WaitForCompletion();
    ASSERT_NE(box.result(), nullptr);
    GameObject* go = Instantiate(*box.result());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetName(), "Box(Clone)");

    auto infos = Assets::Loaded();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].address, "data/rules");
    EXPECT_EQ(infos[0].typeName, "AtRules");
    EXPECT_EQ(infos[1].address, "prefabs/box");
    EXPECT_EQ(infos[1].refCount, 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AssetsTest, FailuresFailTheHandleWithOneLoggedError) {
    const std::string root = dataDir().string();
    struct Case {
        std::string address;
        std::string error;
    };
    // Each error is the expected start of the message. For malformed JSON the text goes on with
    // details from the parser, which are not compared.
    const std::vector<Case> cases = {
        {"nowhere", "Asset 'nowhere': no such address in the manifest"},
        {"gone", "Asset 'gone': file '" + root + "/nothing/here.txt' not found"},
        {"escape", "Asset 'escape': path '../outside.txt' must stay inside the assets root"},
        {"data/broken", "Asset 'data/broken': " + root + "/data/broken.json: malformed JSON at byte"},
        {"prefabs/box", "Asset 'prefabs/box': is a 'prefab' asset, not 'text'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        log.Clear();
        // Both handles are declared outside the branches, so that h still points to a living
        // object when it is checked and released.
        AssetHandle<TextAsset> text;
        AssetHandle<AtRules> rules;
        AssetHandleBase* h = nullptr;
        // The malformed file is asked for as a record, so that it gets parsed as JSON. The others
        // are asked for as text, which is what makes "prefabs/box" a type mismatch.
        if (c.address == "data/broken") {
            rules = LoadAsset<AtRules>(c.address);
            h = &rules;
        } else {
            text = LoadAsset<TextAsset>(c.address);
            h = &text;
        }
        Frames(1);
        // A second frame shows that a failure is logged once and not again on each frame.
        Frames(1);
        EXPECT_TRUE(h->isDone());
        EXPECT_TRUE(h->failed());
        EXPECT_EQ(h->error().substr(0, c.error.size()), c.error);
        auto errors = log.messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], h->error());
        h->Release();
    }
    // Failed loads must leave no entry behind once their handles are released.
    EXPECT_TRUE(Assets::Loaded().empty());
}

// A number no type can hold ends the parse with an exception of its own kind: each reader of
// authored JSON gives one error naming the file and skips it.
TEST_F(AssetsTest, NumbersTooLargeForAnyTypeAreOneErrorPerReader) {
    const std::string root = dataDir().string();
    VideoClip::RegisterLoader();
    // A double ends near 1.8e308, so 5e555 overflows although it is well-formed JSON.
    Put("data/huge.json", R"({"lives": 5e555})");
    Put("clips/huge.video.json", R"({"length": 5e555})");
    // Replaces the manifest from SetUp, and must do so before the first load of this test.
    Put("manifest.json", R"({"assets": {"data/huge": "data/huge.json",
                                        "clips/huge": {"file": "clips/huge.video.json", "type": "video"}}})");
    auto rules = LoadAsset<AtRules>("data/huge");
    auto clip = LoadAsset<VideoClip>("clips/huge");
    Frames(2);
    EXPECT_TRUE(rules.failed());
    EXPECT_TRUE(clip.failed());
    EXPECT_EQ(rules.error(), "Asset 'data/huge': " + root + "/data/huge.json: malformed JSON: " +
                                 "[json.exception.out_of_range.406] number overflow parsing '5e555'");
    EXPECT_EQ(clip.error().rfind("Asset 'clips/huge': " + root + "/clips/huge.video.json: malformed JSON: ", 0), 0u);
    EXPECT_EQ(AnimatorController::FromText(R"({"layers": [5e555]})", "huge.animator.json"), nullptr);
    EXPECT_EQ(scene_file::ParseText(R"({"objects": [{"id": 5e555}]})", "Huge.scene.json"), nullptr);
    auto errors = log.messages(LogType::Error);
    // Two failed loads, then the controller and the scene. The indexes 2 and 3 below rely on this
    // order of calls.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[2].rfind("huge.animator.json: malformed JSON: ", 0), 0u);
    EXPECT_EQ(errors[3].rfind("Huge.scene.json: malformed JSON: ", 0), 0u);
    rules.Release();
    clip.Release();

    // The manifest itself: every load then fails clearly, nothing ends the process.
    Assets::ResetForTests();
    // The reset comes first so that the manifest is read anew, and the root has to be given again
    // after it.
    Assets::SetRoot(root);
    Put("manifest.json", R"({"assets": {"text/hello": "text/hello.txt", "n": 5e555}})");
    log.Clear();
    auto hello = LoadAsset<TextAsset>("text/hello");
    Frames(2);
    // The entry for "text/hello" is itself valid, but one bad number makes the whole manifest
    // unreadable.
    EXPECT_TRUE(hello.failed());
    EXPECT_TRUE(log.ContainsSubstring(root + "/manifest.json: malformed JSON: "));
    hello.Release();
}

}  // namespace
