// The playback helpers: the playing test, the animation-event proxy's one-shot time-out and
// single loops, and the gun fire loop's parameter sequence.

#include <gtest/gtest.h>

#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/audio/useable_audio_handler.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/hash.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio_world.hpp"

namespace {

using quelmark::FmodExtensions;
using quelmark::GlobalFmodEvent;

// Exercises the sound helpers behind animation events and gunfire, judging them by the calls the
// recorded audio system received. The first fixture calls FmodExtensions directly, the second
// sends named animation events to a proxy, and the third fires a TestGun through
// UseableAudioHandler. Time passes in frames of 1/60 s. Calls pile up in the recorder and are not
// cleared within a test, so a count covers the earlier steps of that test too.
class PlaybackHelpers : public presentation_test::AudioWorld {};

GlobalFmodEvent Event(const std::string& path) {
    GlobalFmodEvent e;
    e.eventPath = path;
    return e;
}

// The second argument decides how a fading instance is reported: while it is Stopping, false still
// gives true and true gives false.
TEST_F(PlaybackHelpers, IsPlayingReadsStoppingByTheFlag) {
    platform::EventInstance loop = FmodExtensions::PlayLoopingAudio(Event("event:/Loop"));
    Frames(1);
    EXPECT_TRUE(FmodExtensions::IsPlaying(loop, false));
    EXPECT_TRUE(FmodExtensions::IsPlaying(loop, true));
    // This stop leaves the handle usable for the state query below, and the fade-out keeps the
    // instance in Stopping because no frame runs in between.
    FmodExtensions::StopLoopingAudioUnSafe(loop, platform::StopMode::AllowFadeout);
    platform::PlaybackState state{};
    ASSERT_EQ(audio->GetPlaybackState(loop, state), platform::AudioResult::Ok);
    ASSERT_EQ(state, platform::PlaybackState::Stopping);
    EXPECT_TRUE(FmodExtensions::IsPlaying(loop, false));
    EXPECT_FALSE(FmodExtensions::IsPlaying(loop, true));
    FmodExtensions::StopLoopingAudioSafe(loop, platform::StopMode::Immediate);
    Frames(2);
    EXPECT_FALSE(FmodExtensions::IsPlaying(loop, false)) << "a released, ended instance reads as stopped";
}

TEST_F(PlaybackHelpers, OneShotsAreReleasedLoopsAreNot) {
    FmodExtensions::PlayOneShot(Event("event:/OneShot"), engine::Vector3{1, 2, 3}, nullptr);
    ASSERT_EQ(audio->oneShots().size(), 1u) << "a fire-and-forget one-shot";
    EXPECT_EQ(audio->oneShots()[0].position, (engine::Vector3{1, 2, 3}));
    platform::EventInstance loop = FmodExtensions::PlayLoopingAudio(Event("event:/Loop"), engine::Vector3{}, nullptr);
    EXPECT_TRUE(audio->callsOf("Release").empty()) << "a loop is the caller's";
    EXPECT_TRUE(FmodExtensions::IsPlaying(loop, true));
    FmodExtensions::StopLoopingAudioSafe(loop, platform::StopMode::Immediate);
}

class ProxyTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        proxy = engine::GameObject::Create("Drone")->AddComponent<quelmark::AnimationEventAudioProxy>();
        // Empty has an entry without a path, which is a different route to silence from a name
        // with no entry at all.
        proxy->eventMapping = {{"Jump", "event:/OneShot"}, {"Move", "event:/Loop"}, {"Empty", ""}};
    }
    quelmark::AnimationEventAudioProxy* proxy = nullptr;
};

// The time-out counts from the last shot that played. The request at 0.3 s is dropped; the one at
// 0.6 s plays although it comes only 0.3 s after the dropped one, so a dropped request must not
// restart the wait.
TEST_F(ProxyTest, EqualOneShotsWithinTheTimeOutPlayOnce) {
    proxy->AnimEvent("Jump");
    Frames(18);  // 0.3 s
    proxy->AnimEvent("Jump");
    EXPECT_EQ(audio->oneShots().size(), 1u);
    Frames(18);  // 0.6 s after the first
    proxy->AnimEvent("Jump");
    EXPECT_EQ(audio->oneShots().size(), 2u);
    proxy->AnimEvent("Unmapped");
    proxy->AnimEvent("Empty");
    EXPECT_EQ(audio->oneShots().size(), 2u) << "unmapped and empty names play nothing";
}

TEST_F(ProxyTest, ALoopAskedTwiceRunsOnceAndStopAllNeedsALoop) {
    proxy->AnimEvent("Jump");
    proxy->StopAllAudio();
    EXPECT_FALSE(proxy->playingLoopedAudio) << "after one-shots only nothing changes";
    proxy->AnimEvent("Move", true);
    proxy->AnimEvent("Move", true);
    EXPECT_EQ(StartCount("event:/Loop"), 1u);
    EXPECT_TRUE(proxy->IsLooping("Move"));
    proxy->StopAllAudio();
    EXPECT_FALSE(proxy->IsLooping("Move"));
    // One Stop in total, so the earlier StopAllAudio, with only a one-shot played, sent none.
    EXPECT_EQ(audio->callsOf("Stop").size(), 1u);
}

TEST_F(ProxyTest, AStoredLoopThatEndedStartsAfresh) {
    proxy->AnimEvent("Move", true);
    platform::EventInstance first = proxy->instances.at("Move");
    // Ends the loop behind the proxy's back, which leaves a finished instance in its map. The next
    // request has to notice that instead of taking the loop as still running.
    audio->Stop(first, platform::StopMode::Immediate);
    Frames(1);
    proxy->AnimEvent("Move", true);
    EXPECT_EQ(StartCount("event:/Loop"), 2u);
    EXPECT_NE(proxy->instances.at("Move"), first);
}

// A gun as the fire-sound player sees it.
class TestGun : public quelmark::HeldItem {
public:
    // The handler acts 0.1 s before this runs out, so at 0.4 s with this default.
    float coolDown = 0.5f;
    engine::Ref<engine::Transform> head, muzzle;
    float FireCoolDown() const override { return coolDown; }
    engine::Transform* OwnerHeadCamera() const override { return head.get(); }
    // The gun's own transform serves as the owner's. The cast is needed because the override is
    // const while it returns a mutable Transform.
    engine::Transform* OwnerTransform() const override { return &const_cast<TestGun*>(this)->transform(); }
    engine::Transform* GunMuzzle() const override { return muzzle.get(); }
    bool isGun() const override { return true; }
};

class GunLoopTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Gun");
        gun = go->AddComponent<TestGun>();
        engine::GameObject* head = engine::GameObject::Create("Head");
        head->transform().SetPosition({0, 1.6f, 0});
        gun->head = &head->transform();
        gun->muzzle = &go->transform();
        // Nothing passes the gun to the handler; the two are linked only by sharing this object.
        handler = go->AddComponent<quelmark::UseableAudioHandler>();
        fire.eventPath = "event:/Gun";
        fire.parameters = {"Occlusion", "Loop", "RoomSize"};
    }
    // The values the instance got for a parameter, in order.
    std::vector<float> Values(const char* name) const {
        std::vector<float> out;
        for (const auto& c : audio->callsOf("SetParameterByID"))
            if (c.id == engine::StableHash32(name)) out.push_back(c.value);
        return out;
    }
    TestGun* gun = nullptr;
    quelmark::UseableAudioHandler* handler = nullptr;
    GlobalFmodEvent fire;
};

// After 23 frames, 0.383 s, Loop is still 1; after 25 frames, 0.417 s, the 0.4 s mark has passed
// and it has dropped to 0. The second shot and the stop then add just one more value between them,
// a 1.
TEST_F(GunLoopTest, AFirstPersonLoopSwitchesItsLoopParameter) {
    handler->PlayAudio(fire, false, false, true);
    ASSERT_EQ(StartCount("event:/Gun"), 1u);
    EXPECT_EQ(Values("Loop"), std::vector<float>({1}));
    EXPECT_EQ(Values("RoomSize"), std::vector<float>({4})) << "outdoors without rooms";
    EXPECT_TRUE(Values("Occlusion").empty()) << "no occlusion for the local gun";
    Frames(23);  // 0.383 s: before the cool-down less 0.1 s
    EXPECT_EQ(Values("Loop").size(), 1u);
    Frames(2);
    EXPECT_EQ(Values("Loop"), std::vector<float>({1, 0}));
    handler->PlayAudio(fire, false, false, true);
    EXPECT_EQ(StartCount("event:/Gun"), 1u) << "later shots key off the same instance";
    EXPECT_EQ(audio->callsOf("KeyOff").size(), 1u);
    handler->StopAudio();
    EXPECT_EQ(Values("Loop"), std::vector<float>({1, 0, 1}));
    EXPECT_EQ(audio->callsOf("Stop").size(), 1u);
    EXPECT_EQ(audio->callsOf("Stop")[0].value, 0) << "with fade-out";
    EXPECT_FALSE(handler->isPlaying);
}

TEST_F(GunLoopTest, AOneShotGunRestartsItsInstance) {
    handler->PlayAudio(fire, false, true, true);
    handler->PlayAudio(fire, false, true, true);
    const auto starts = Started("event:/Gun");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], starts[1]);
    // The emptiness test comes first because index 0 would be out of range when no Loop value was
    // sent.
    EXPECT_TRUE(Values("Loop").empty() || Values("Loop")[0] == 0) << "no loop switch on start for a one-shot";
    handler->StopAudio();
}

// The wall stands between the ear at z -10 and the gun at the origin. The first shot takes the
// wall's full weight of 1, and after 31 frames, 0.517 s, at least one refresh has used the
// recalculated weight.
TEST_F(GunLoopTest, AThirdPersonGunRefreshesItsOcclusion) {
    quelmark::presentation::AudioManager* manager = quelmark::presentation::AudioManager::instance();
    engine::GameObject* ear = engine::GameObject::Create("Ear");
    ear->transform().SetPosition({0, 1, -10});
    manager->UpdateAudioListener(ear->AddComponent<platform::StudioListener>());
    Wall({0, 1, -5}, {10, 10, 0.5f});
    engine::Physics::SyncTransforms();
    handler->PlayAudio(fire, true, false, true);
    EXPECT_EQ(Values("Occlusion"), std::vector<float>({1.0f}));
    Frames(31);  // past the cool-down less 0.1 s, then one refresh
    const auto occ = Values("Occlusion");
    // More than one refresh is allowed, so only a minimum is asserted; it also ends the test
    // before occ[1] could be read out of range.
    ASSERT_GE(occ.size(), 2u);
    EXPECT_FLOAT_EQ(occ[1], 0.25f) << "a refresh counts the wall as 0.25";
    handler->StopAudio();
}

}  // namespace
