// Effect preloading: video players per clip, overlay effects by identity, playback into
// images, resets and clears.

#include <memory>

#include <nlohmann/json.hpp>

#include "core/core_types.hpp"
#include "core/vfx_manager.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

// Supplies the manager, a canvas for overlay effects and an image to play into. The image size
// ends in halves on purpose, so that the rounding of the render texture can be checked.
class VfxTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        engine::Assets::ResetForTests();
        // The root has to be set before the manifest is reloaded, so that the manifest is read
        // from the test data.
        engine::Assets::SetRoot("tests/data/vfx");
        engine::Assets::ReloadManifest();
        manager = VFXManager::instance();
        auto* canvasGo = engine::GameObject::Create("Canvas");
        manager->localCanvas = canvasGo->AddComponent<engine::Canvas>();
        auto* imageGo = engine::GameObject::Create("Screen");
        imageGo->transform().SetParent(&canvasGo->transform());
        image = imageGo->AddComponent<engine::RawImage>();
        image->rectTransform().SetSizeDelta({100.5f, 50.5f});
    }
    void TearDown() override {
        // The tests add listeners that capture their local counters by reference. Left in place, a
        // later event would write to variables that no longer exist.
        VFXPreLoadFinishedEvent::listeners() = {};
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    static std::shared_ptr<VFXVideoClip> Clip(const std::string& path, float speed = 1) {
        auto c = std::make_shared<VFXVideoClip>();
        c->videoClipPath = path;
        c->playSpeed = speed;
        return c;
    }
    static IdentityPtr Effect(const std::string& address) {
        auto id = std::make_shared<IdentityType>();
        id->name = address;
        id->addressablePath = address;
        // Called last, when the name and the path are both filled in.
        id->OnValidate();
        return id;
    }
    // Runs the routine on the manager until it ends.
    void Run(engine::Routine r) {
        auto h = manager->StartRoutine(std::move(r));
        // Gives up after 600 frames instead of hanging. The fatal check below leaves only this
        // helper, so the calling test carries on after a failure.
        runtime().RunUntil([&] { return !h.running(); }, 600);
        ASSERT_FALSE(h.running());
    }
    VFXManager* manager = nullptr;
    engine::RawImage* image = nullptr;
};

TEST_F(VfxTest, AVideoClipRecordIsReadFromItsFields) {
    const engine::reflect::TypeInfo* type = engine::reflect::Find("VFXVideoClip");
    ASSERT_NE(type, nullptr);
    VFXVideoClip clip;
    EXPECT_FLOAT_EQ(clip.playSpeed, 1);
    engine::reflect::ReadContext ctx;
    EXPECT_TRUE(engine::reflect::ReadFields(*type, &clip, nlohmann::json::parse(R"({"videoClipPath": "video/intro", "playSpeed": 2})"), ctx));
    EXPECT_EQ(clip.videoClipPath, "video/intro");
    EXPECT_FLOAT_EQ(clip.playSpeed, 2);
}

TEST_F(VfxTest, LevelWithoutVideosFinishesAtOnce) {
    int raised = 0;
    VFXPreLoadFinishedEvent::AddGlobalListener(engine::Delegate<>([&] { ++raised; }));
    // With nothing to prepare the routine ends inside StartRoutine, so the event has been raised
    // without a single frame.
    auto h = manager->StartRoutine(manager->PreloadVideoPlayers({}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(manager->finishedLoadingVFX());
    // Clearing also takes back the finished flag, so the next level has to preload again.
    manager->ClearVFX();
    EXPECT_FALSE(manager->finishedLoadingVFX());
}

TEST_F(VfxTest, PreparesPlayersAndReportsMissingClips) {
    int raised = 0;
    VFXPreLoadFinishedEvent::AddGlobalListener(engine::Delegate<>([&] { ++raised; }));
    // One clip that loads and two that do not. All three names get an entry among the players, but
    // only the good clip is cached, and the failures do not keep the finished event from being
    // raised.
    VideoClips clips{{"intro", Clip("video/intro", 2)}, {"missing", Clip("video/none")}, {"broken", Clip("video/broken")}};
    Run(manager->PreloadVideoPlayers(clips));
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(manager->videoPlayers.size(), 3u);
    // operator[] would add an empty entry for an unknown name, so the size is checked before this
    // lookup.
    auto& intro = manager->videoPlayers["intro"];
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->gameObject().GetName(), "intro");
    EXPECT_EQ(intro->transform().parent(), &manager->transform());
    EXPECT_FALSE(intro->playOnAwake);
    EXPECT_EQ(intro->audioOutputMode, engine::VideoAudioOutputMode::None);
    EXPECT_FLOAT_EQ(intro->playbackSpeed, 2);
    EXPECT_TRUE(log.ContainsSubstring("I preloaded :) "));
    EXPECT_TRUE(log.Contains("Video clip is null: missing"));
    EXPECT_TRUE(log.Contains("Video clip is null: broken"));
    EXPECT_FALSE(log.Contains("Video clip is null: intro"));
    EXPECT_EQ(manager->cachedClips.size(), 1u);
}

TEST_F(VfxTest, PlayClipPlaysIntoTheImageForItsDuration) {
    Run(manager->PreloadVideoPlayers({{"intro", Clip("video/intro")}}));
    int finished = 0;
    // A looping clip has no end of its own; the duration of 0.5 s stops it after about 30 frames,
    // well within the 43 that are run below.
    manager->PlayClip("intro", image, [&] { ++finished; }, true, 0.5f);
    EXPECT_EQ(manager->currentPlaying, "intro");
    auto& player = manager->videoPlayers["intro"];
    EXPECT_TRUE(player->isLooping);
    // The render texture has the image's size, halves rounded to even.
    auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(image->texture);
    ASSERT_TRUE(rt);
    // 100.5 and 50.5 both go to the even neighbour, 100 and 50. Rounding halves up would give 101
    // and 51.
    EXPECT_EQ(rt->width, 100);
    EXPECT_EQ(rt->height, 50);
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_TRUE(rt->descriptor().enableRandomWrite);
    EXPECT_EQ(rt->descriptor().depthStencilFormat, engine::GraphicsFormat::D16_UNorm);
    EXPECT_EQ(player->targetTexture, rt);
    Frames(3);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(log.Contains("PLaying video: intro, width: 100.5, height: 50.5"));
    Frames(40);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(manager->PlaybackOf(image).running());
}

TEST_F(VfxTest, SecondPlayClipOnOneImageStopsTheFirstWithoutItsCallback) {
    Run(manager->PreloadVideoPlayers({{"a", Clip("video/intro")}, {"b", Clip("video/intro")}}));
    int first = 0, second = 0;
    // Looping with a duration of 0 never ends by itself, so this playback can stop only through
    // the second call.
    manager->PlayClip("a", image, [&] { ++first; }, true, 0);
    Frames(3);
    // Keeps a handle on the first run, because the manager's entry for the image is about to be
    // replaced.
    auto firstRun = manager->PlaybackOf(image);
    manager->PlayClip("b", image, [&] { ++second; }, false, 0);
    EXPECT_FALSE(firstRun.running());
    EXPECT_EQ(manager->cachedCoroutineForImage.size(), 1u);
    Frames(200);  // the 2 s clip ends
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Unknown names do nothing.
    manager->PlayClip("nothing", image, [&] { ++first; }, false, 0);
    // Neither the playback that ended nor the unknown name leaves an entry for the image.
    EXPECT_TRUE(manager->cachedCoroutineForImage.empty());
}

TEST_F(VfxTest, AClipStartedWhenTheLastEndsIsTheImagesPlaybackAndResetStopsIt) {
    Run(manager->PreloadVideoPlayers({{"a", Clip("video/intro")}, {"b", Clip("video/intro")}}));
    // The callback runs while the first playback is ending and registers the next one for the same
    // image. The ending playback must not remove that new entry, or a reset could no longer find
    // it.
    manager->PlayClip("a", image, [&] { manager->PlayClip("b", image, nullptr, false, 0); }, false, 0);
    // The first clip ends near frame 120 and the second would end near 240, so at frame 200 the
    // second is in mid-play.
    Frames(200);  // the 2 s clip ends and starts the next one
    auto& next = manager->videoPlayers["b"];
    EXPECT_TRUE(next->isPlaying());
    EXPECT_TRUE(manager->PlaybackOf(image).running());
    manager->ResetVFX({"b"}, {image});
    EXPECT_FALSE(manager->PlaybackOf(image).running());
    EXPECT_FALSE(next->isPlaying());

    // The same clip again from its own end plays on.
    manager->PlayClip("a", image, [&] { manager->PlayClip("a", image, nullptr, false, 0); }, false, 0);
    // Old and new playback share one player here, so the end of the first must not stop the player
    // after the callback has restarted it.
    Frames(200);
    EXPECT_TRUE(manager->videoPlayers["a"]->isPlaying());
}

TEST_F(VfxTest, ResetsStopPlaybacks) {
    Run(manager->PreloadVideoPlayers({{"intro", Clip("video/intro")}}));
    manager->PlayClip("intro", image, nullptr, true, 0);
    Frames(3);
    ASSERT_TRUE(manager->videoPlayers["intro"]->isPlaying());
    manager->ResetVFX({"intro"}, {image});
    EXPECT_FALSE(manager->videoPlayers["intro"]->isPlaying());
    EXPECT_TRUE(manager->cachedCoroutineForImage.empty());
    manager->PlayClip("intro", image, nullptr, true, 0);
    Frames(3);
    // Without arguments the reset covers playbacks that are not named.
    manager->ResetVFX();
    EXPECT_FALSE(manager->videoPlayers["intro"]->isPlaying());
    EXPECT_TRUE(manager->cachedCoroutineForImage.empty());
}

TEST_F(VfxTest, PlayAnimatorWaitsRealTimeWhileGameTimeIsPaused) {
    auto victory = Effect("effects/victory");
    Run(manager->PreloadAnimators({victory}));
    ASSERT_EQ(manager->cachedAnimators.size(), 1u);
    AnimVFXEntity* effect = manager->cachedAnimators[0].second.entity.get();
    ASSERT_TRUE(effect);
    // A prepared effect waits inactive under the manager's canvas until it is played.
    EXPECT_FALSE(effect->gameObject().activeSelf());
    EXPECT_EQ(effect->transform().parent(), &manager->localCanvas->transform());

    // Stops game time, so the callback can come only if the wait is counted in real time.
    engine::Time::SetTimeScale(0);
    int done = 0;
    engine::Image* shown = manager->PlayAnimator(*victory, 6, [&] { ++done; });
    EXPECT_EQ(shown, effect->GetComponent<engine::Image>());
    EXPECT_TRUE(effect->gameObject().activeSelf());
    Frames(2);
    ASSERT_EQ(effect->animators.size(), 1u);
    // The animator has reached its state although the time scale is 0, so it does not depend on
    // game time either.
    EXPECT_TRUE(effect->animators[0]->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    // 302 frames, or about 5 s, have passed since the start, so the wait of 6 s is still on. The
    // next 62 bring it to 364 frames, just over 6 s.
    Frames(60 * 5);
    EXPECT_EQ(done, 0);
    Frames(60 + 2);
    EXPECT_EQ(done, 1);
    engine::Time::SetTimeScale(1);

    auto other = Effect("effects/other");
    // An effect that was never prepared gives null instead of being loaded on demand.
    EXPECT_EQ(manager->PlayAnimator(*other, 1, [&] { ++done; }), nullptr);
}

TEST_F(VfxTest, ClearThenPrepareTheSameEffectAgain) {
    auto victory = Effect("effects/victory");
    Run(manager->PreloadVideoPlayers({}));
    Run(manager->PreloadAnimators({victory, victory}));  // named twice: prepared once
    EXPECT_EQ(manager->cachedAnimators.size(), 1u);
    engine::GameObject* first = &manager->cachedAnimators[0].second.entity->gameObject();
    // Outlives the object, so the destruction can be checked after the cache has dropped its
    // entry.
    engine::Ref<engine::GameObject> firstRef(first);
    manager->ClearVFX();
    EXPECT_TRUE(manager->cachedAnimators.empty());
    // The cache is empty at once, while the object is checked only after a frame has let its
    // destruction take place.
    Frames(1);
    EXPECT_FALSE(firstRef.alive());
    Run(manager->PreloadVideoPlayers({}));
    Run(manager->PreloadAnimators({victory}));
    EXPECT_EQ(manager->cachedAnimators.size(), 1u);
    // Loading the same address again after a clear must work, which would fail if the clear left
    // the controller unusable.
    EXPECT_EQ(log.CountMessage("Failed to load animator controller: effects/victory"), 0);
}

TEST_F(VfxTest, FailedEffectEndsThePreparation) {
    auto victory = Effect("effects/victory");
    // The bad effect comes first. The good one behind it is not prepared either, because the first
    // failure ends the whole routine, and the cache stays empty.
    Run(manager->PreloadAnimators({Effect("effects/none"), victory}));
    EXPECT_TRUE(log.Contains("Failed to load animator controller: effects/none"));
    EXPECT_TRUE(manager->cachedAnimators.empty());
}

TEST_F(VfxTest, DestroyedEffectGivesNothing) {
    auto victory = Effect("effects/victory");
    Run(manager->PreloadAnimators({victory}));
    // Destroys the effect without telling the manager, whose entry now refers to a dead object.
    // PlayAnimator has to notice this, return null and drop the entry.
    engine::DestroyImmediate(&manager->cachedAnimators[0].second.entity->gameObject());
    EXPECT_EQ(manager->PlayAnimator(*victory, 1, nullptr), nullptr);
    EXPECT_TRUE(manager->cachedAnimators.empty());
}

}  // namespace
