/*
 * Runs the audio components against a real studio service loaded with a small in-memory bank,
 * instead of the recording service that teardown puts back. Objects are moved, enabled or
 * destroyed, frames are stepped so that positions and fades catch up, and the results are read
 * from the service by instance handle. The tests cover instances attached to transforms, the
 * choice of listener, room entry and emitter lifetimes. Enabling or disabling a listener takes
 * effect at once, while gains and positions are read after a frame.
 */
#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "platform/audio_components.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using platform::AudioResult;
using platform::PlaybackState;
using platform::StudioAudioService;

// Hum loops, so it is still playing however many frames a test steps; Pop ends by itself after 400
// ms, so its checks come within a frame or two.
constexpr const char* kBank = R"({
  "events": [
    {"path": "event:/Hum", "loop": true, "lengthMs": 1000, "3d": true, "minDistance": 1, "maxDistance": 100,
     "parameters": [{"name": "Speed", "min": 0, "max": 10}]},
    {"path": "event:/Pop", "lengthMs": 400, "3d": true}
  ]
})";

class AudioComponentsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto s = std::make_unique<StudioAudioService>();
        ASSERT_TRUE(s->LoadBankText(kBank, "bank.json"));
        // Taken before the move, which empties s; the platform then owns the service and this
        // pointer only borrows it.
        audio = s.get();
        platform::SetAudio(std::move(s));
    }
    void TearDown() override {
        // The engine goes down while the studio service is still installed; the switch after it
        // replaces that service, so audio must not be used from then on.
        EngineTest::TearDown();
        platform::UseRecordingAudio();
    }
    PlaybackState State(platform::EventInstance h) {
        PlaybackState s;
        audio->GetPlaybackState(h, s);
        return s;
    }
    StudioAudioService* audio = nullptr;
};

TEST_F(AudioComponentsTest, AttachedInstanceFollowsItsTransformEveryFrame) {
    auto* go = engine::GameObject::Create("Drone");
    go->transform().SetPosition({1, 2, 3});
    platform::EventInstance h = audio->CreateInstance("event:/Hum");
    audio->AttachInstanceToTransform(h, &go->transform());
    audio->Start(h);
    Frames(1);
    engine::Vector3 p;
    ASSERT_EQ(audio->Get3DAttributes(h, p), AudioResult::Ok);
    EXPECT_EQ(p, (engine::Vector3{1, 2, 3}));
    go->transform().SetPosition({4, 0, 0});
    Frames(1);
    audio->Get3DAttributes(h, p);
    EXPECT_EQ(p, (engine::Vector3{4, 0, 0}));
    // minDistance 1 over distance 4 gives 0.25.
    EXPECT_NEAR(audio->FinalGain(h), 0.25f, 1e-5f);  // 4 m from the listener at the origin
    // A destroyed transform leaves the instance where it was.
    engine::Destroy(go);
    Frames(2);
    audio->Get3DAttributes(h, p);
    EXPECT_EQ(p, (engine::Vector3{4, 0, 0}));
    EXPECT_EQ(State(h), PlaybackState::Playing);

    // The attached one-shot form, too.
    auto* other = engine::GameObject::Create("Other");
    other->transform().SetPosition({0, 0, 2});
    platform::EventInstance pop = audio->PlayOneShotAttached("event:/Pop", &other->transform());
    // Moved before any frame has run: reading 8 rather than 2 shows that the position is followed,
    // not just sampled when the sound starts.
    other->transform().SetPosition({0, 0, 8});
    Frames(1);
    audio->Get3DAttributes(pop, p);
    EXPECT_EQ(p, (engine::Vector3{0, 0, 8}));
}

TEST_F(AudioComponentsTest, TheListenerEnabledLastIsTheListener) {
    auto* a = engine::GameObject::Create("OperatorCamera");
    auto* la = a->AddComponent<platform::StudioListener>();
    auto* b = engine::GameObject::Create("DroneCamera");
    b->transform().SetPosition({0, 0, 4});
    auto* lb = b->AddComponent<platform::StudioListener>();
    EXPECT_EQ(platform::StudioListener::Active(), lb);

    // Never given a position, so it sounds from the origin: 4 m from the drone's listener, 0 m
    // from the operator's.
    platform::EventInstance h = audio->CreateInstance("event:/Pop");
    audio->Start(h);
    Frames(1);
    EXPECT_NEAR(audio->FinalGain(h), 0.25f, 1e-5f);  // heard from the drone, 4 m away

    // The audio manager's switch: disable the current one, enable the new one.
    lb->SetEnabled(false);
    EXPECT_EQ(platform::StudioListener::Active(), la);
    Frames(1);
    EXPECT_NEAR(audio->FinalGain(h), 1.0f, 1e-5f);
    la->SetEnabled(false);
    lb->SetEnabled(true);
    EXPECT_EQ(platform::StudioListener::Active(), lb);
    // lb is still enabled here, so la wins by being enabled last, not by creation order.
    la->SetEnabled(true);
    EXPECT_EQ(platform::StudioListener::Active(), la);
    engine::Destroy(a);
    Frames(1);
    EXPECT_EQ(platform::StudioListener::Active(), lb);
}

TEST_F(AudioComponentsTest, RoomEnteredOnceEachTimeTheListenerComesIn) {
    auto* roomGo = engine::GameObject::Create("Kitchen");
    roomGo->transform().SetPosition({10, 0, 0});
    auto* room = roomGo->AddComponent<platform::ResonanceAudioRoom>();
    room->roomName = "Kitchen";
    // Full extents around the centre: x runs from 9 to 11, y and z from -1 to 1.
    room->size = {2, 2, 2};
    int entered = 0;
    room->entered.AddListener(engine::Delegate<>([&] { ++entered; }));
    auto* cam = engine::GameObject::Create("Camera");
    cam->AddComponent<platform::StudioListener>();

    struct Move {
        engine::Vector3 at;
        // Running total of entries, so a move within the room or out of it leaves the number
        // unchanged.
        int enteredAfter;
    };
    const Move path[] = {{{0, 0, 0}, 0},  {{9.5f, 0, 0}, 1}, {{10, 0.5f, 0}, 1}, {{20, 0, 0}, 1},
                         {{11, 0, 0}, 2},  // on the face counts as inside
                         {{11, 1, 1}, 2},  {{11.01f, 0, 0}, 2}, {{10, 0, 0}, 3}};
    for (const Move& m : path) {
        cam->transform().SetPosition(m.at);
        Frames(1);
        EXPECT_EQ(entered, m.enteredAfter) << m.at.x << "," << m.at.y << "," << m.at.z;
    }
    EXPECT_TRUE(room->listenerInside());
}

TEST_F(AudioComponentsTest, EmitterPlaysOnStartOrEnableAndStopsOnDisableOrDestroy) {
    auto* go = engine::GameObject::Create("Generator");
    // Inactive while the emitters are set up; otherwise the enable event could pass before
    // eventPath and playEvent are set.
    go->SetActive(false);
    auto* onStart = go->AddComponent<platform::StudioEventEmitter>();
    onStart->eventPath = "event:/Hum";
    onStart->playEvent = platform::EmitterGameEvent::ObjectStart;
    onStart->stopEvent = platform::EmitterGameEvent::ObjectDisable;
    onStart->parameters = {{"Speed", 3}};
    auto* onEnable = go->AddComponent<platform::StudioEventEmitter>();
    onEnable->eventPath = "event:/Hum";
    onEnable->playEvent = platform::EmitterGameEvent::ObjectEnable;
    onEnable->stopEvent = platform::EmitterGameEvent::ObjectDestroy;
    onEnable->allowFadeout = false;
    go->SetActive(true);
    EXPECT_TRUE(onEnable->IsPlaying());
    // ObjectEnable plays inside SetActive, but ObjectStart waits for the first frame.
    EXPECT_FALSE(onStart->IsPlaying());
    Frames(1);
    ASSERT_TRUE(onStart->IsPlaying());
    float speed = 0;
    EXPECT_EQ(audio->GetParameterByName(onStart->instance(), "Speed", speed), AudioResult::Ok);
    EXPECT_EQ(speed, 3.0f);
    onStart->SetParameter("Speed", 7);
    audio->GetParameterByName(onStart->instance(), "Speed", speed);
    EXPECT_EQ(speed, 7.0f);

    // Copied now because the emitter drops its own handle when it stops, and the fade-out can then
    // be watched only through the copy.
    platform::EventInstance first = onStart->instance(), second = onEnable->instance();
    go->SetActive(false);  // the first stops with its fade-out and is released
    EXPECT_EQ(State(first), PlaybackState::Stopping);
    EXPECT_EQ(State(second), PlaybackState::Playing);
    EXPECT_FALSE(onStart->instance().isValid());
    // Enough frames for the fade-out to end, after which the released instance is gone.
    Frames(10);
    EXPECT_FALSE(audio->IsValid(first));

    go->SetActive(true);
    engine::Destroy(go);
    Frames(1);
    EXPECT_EQ(State(second), PlaybackState::Stopped);  // no fade-out allowed
    EXPECT_FALSE(audio->IsValid(second));
    // Counts every instance in the service, so it would also catch one started by the second
    // activation, which neither copied handle refers to.
    EXPECT_EQ(audio->liveInstances(), 0);
}

}  // namespace
