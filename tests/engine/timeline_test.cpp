// Timelines and the director: built-in tracks, custom track types, wrap and time modes,
// bindings, bad assets, and the sample timeline under assets/.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animator.hpp"
#include "engine/reflect_json.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/time.hpp"
#include "engine/timeline.hpp"
#include "engine/transform.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace engine;

// One list shared by the track builder, the clips and the behaviours, so a test can compare the
// order of calls across all of them. It outlives each test, so SetUp has to clear it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}

struct RecordingBehaviour : TimelineBehaviour {
    std::string label;
    void OnGraphStart() override { Calls().push_back("start " + label); }
    void OnGraphStop() override { Calls().push_back("stop " + label); }
    void OnBehaviourPlay() override { Calls().push_back("play " + label); }
    void OnBehaviourPause() override { Calls().push_back("pause " + label); }
    // Counted and not logged, so the call list does not depend on how many frames a test runs.
    void ProcessFrame(double, float) override { ++frames; }
    int frames = 0;
};

struct RecordingClip : TimelineClipAsset {
    std::string label;
    // Used when the timeline gives no duration. At 0 the clip has no length of its own either, and
    // kDefaultClipDuration applies.
    double ownDuration = 0;
    double duration() const override { return ownDuration; }
    std::shared_ptr<TimelineBehaviour> CreateBehaviour(TimelineDirector&, const TimelineClip&) override {
        Calls().push_back("create " + label);
        auto b = std::make_shared<RecordingBehaviour>();
        b->label = label;
        return b;
    }
};

struct FadeProbe : Component {
    int fades = 0;
    void OnFade() { ++fades; }
    const char* typeName() const override { return "FadeProbe"; }
};

// Stands in for a camera: the sample animates its field of view by name.
struct SampleLens : Component {
    float fieldOfView = 60;
    const char* typeName() const override { return "SampleLens"; }
};

}  // namespace

QM_REFLECT(TimelineTestTypes) {
    // These names are the keys allowed under "fields" in the timeline JSON; renaming one here
    // breaks the test data.
    reflect::Type<RecordingClip>("RecordingClip")
        .Field("label", &RecordingClip::label)
        .Field("ownDuration", &RecordingClip::ownDuration);
    // Registering the method lets the scene data in the last test wire the signal to "OnFade" by
    // name.
    reflect::Type<FadeProbe>("FadeProbe").Base<Component>().Method("OnFade", &FadeProbe::OnFade);
    reflect::Type<SampleLens>("SampleLens").Base<Component>().Field("fieldOfView", &SampleLens::fieldOfView);
}

namespace {

class TimelineTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        Calls().clear();
        // Makes "Recording" a valid track type in the JSON. The callback runs when the graph is
        // built and receives the track and its number of clips.
        RegisterTimelineTrack<RecordingClip>("Recording", [](const TimelineTrack& t, int inputs) {
            Calls().push_back("build " + t.name + " " + std::to_string(inputs));
        });
    }
    std::shared_ptr<const TimelineAsset> Asset(const std::string& json) {
        auto a = TimelineAsset::FromText(json, "test.timeline.json");
        EXPECT_TRUE(a);
        return a;
    }
    // Each call makes a separate object, so several directors can play one asset. Bindings are
    // added by the caller before Play.
    TimelineDirector* Director(std::shared_ptr<const TimelineAsset> asset) {
        auto* d = GameObject::Create("Director")->AddComponent<TimelineDirector>();
        d->SetPlayableAsset(std::move(asset));
        return d;
    }
};

TEST_F(TimelineTest, ActivationWindowsAndPostPlayback) {
    auto asset = Asset(R"({"tracks": [
        {"type": "Activation", "name": "Door", "clips": [{"start": 0.5, "duration": 0.5}, {"start": 1.5, "duration": 0.25}]},
        {"type": "Activation", "name": "Lamp", "postPlayback": "active", "clips": [{"start": 0, "duration": 0.25}]}]})");
    // The end of the latest clip: 1.5 + 0.25.
    EXPECT_DOUBLE_EQ(asset->duration(), 1.75);
    auto* door = GameObject::Create("Door");
    auto* lamp = GameObject::Create("Lamp");
    lamp->SetActive(false);
    auto* d = Director(asset);
    d->SetGenericBinding("Door", door);
    // Tracks can be bound by name or by index; 1 is the second track, the lamp.
    d->SetGenericBinding(1, lamp);
    struct Probe {
        double t;
        bool door, lamp;
    };
    // Play applies time 0 at once, with no frame in between: the door goes off because its first
    // clip starts at 0.5, and the lamp comes on although it was inactive.
    d->Play();
    EXPECT_FALSE(door->activeSelf());
    EXPECT_TRUE(lamp->activeSelf());
    double at = 0;
    // The times fall before, inside, between and inside the door's clips; the lamp's clip ended at
    // 0.25. They keep clear of the clip edges because adding 0.02 repeatedly can run one frame too
    // far.
    for (Probe p : {Probe{0.4, false, false}, Probe{0.6, true, false}, Probe{1.2, false, false}, Probe{1.6, true, false}}) {
        while (at < p.t) {
            Frames(1, 0.02);
            at += 0.02;
        }
        EXPECT_EQ(door->activeSelf(), p.door) << p.t;
        EXPECT_EQ(lamp->activeSelf(), p.lamp) << p.t;
    }
    // 1.6 + 20 * 0.02 is 2.0, beyond the duration of 1.75. The door returns to the active state it
    // had before Play.
    Frames(20, 0.02);  // past the end: none stops, the door reverts, the lamp is left active
    EXPECT_EQ(d->state(), PlayState::Stopped);
    EXPECT_TRUE(door->activeSelf());
    EXPECT_TRUE(lamp->activeSelf());
}

TEST_F(TimelineTest, CustomTrackOrderOfGraphBuildCreatePlayPauseStop) {
    auto asset = Asset(R"({"tracks": [{"type": "Recording", "name": "Lines", "clips": [
        {"start": 0, "duration": 0.5, "fields": {"label": "A"}},
        {"start": 1, "fields": {"label": "B", "ownDuration": 2}},
        {"start": 4, "fields": {"label": "C"}}]}]})");
    // Durations: given, the clip's own, the default.
    EXPECT_DOUBLE_EQ(asset->tracks[0].clips[1].duration, 2.0);
    EXPECT_DOUBLE_EQ(asset->tracks[0].clips[2].duration, kDefaultClipDuration);
    auto* d = Director(asset);
    d->Play();
    Frames(40, 0.02);  // 0.8 s: A played and left
    // SetTime evaluates the new time itself: "play B" is recorded although no frame runs before
    // Stop. B spans 1 to 3.
    d->SetTime(1.5);   // into B
    d->Stop();         // B is paused first, then every behaviour hears the stop
    // C is never reached, so it has no play or pause, yet it is created, started and stopped with
    // the others.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"build Lines 3", "create A", "create B", "create C", "start A",
                                                 "start B", "start C", "play A", "pause A", "play B", "pause B",
                                                 "stop A", "stop B", "stop C"}));
}

TEST_F(TimelineTest, ScrubBackReplaysClipsAndMarkersFireOncePerPass) {
    auto asset = Asset(R"({"tracks": [
        {"type": "Recording", "name": "Lines", "clips": [{"start": 0.2, "duration": 0.2, "fields": {"label": "A"}}]},
        {"type": "Signal", "name": "Cues", "markers": [{"time": 0.5, "signal": "Fade"}]}]})");
    auto* d = Director(asset);
    d->extrapolationMode = DirectorWrapMode::Loop;
    auto* fade = d->gameObject().AddComponent<FadeProbe>();
    auto* receiver = d->gameObject().AddComponent<SignalReceiver>();
    // The signal track has no binding; the receiver on the director's own object gets the signal
    // and passes it to the probe.
    receiver->GetReaction("Fade").AddListener(Delegate<>::Bind<&FadeProbe::OnFade>(fade));
    d->Play();
    Frames(20, 0.02);  // 0.4 s
    // The duration is 0.5, so the director has already wrapped and its time is near 0.1. The five
    // frames after this stay short of the marker and must add no fade.
    Frames(10, 0.02);  // 0.6 s: the marker passed once
    EXPECT_EQ(fade->fades, 1);
    Frames(5, 0.02);
    EXPECT_EQ(fade->fades, 1);
    d->SetTime(0.3);  // back into the clip and before the marker
    // From 0.3 the 15 frames add 0.3, which crosses the marker at 0.5 again and wraps.
    Frames(15, 0.02);
    EXPECT_EQ(fade->fades, 2);
    auto plays = std::count(Calls().begin(), Calls().end(), "play A");
    EXPECT_EQ(plays, 2);
    // Looping: the duration is the marker's time, so each wrap passes it again.
    double before = d->time();
    // 25 * 0.02 is 0.5 s, one whole loop. The time returns close to `before` instead of growing by
    // 0.5, and the marker is passed once more.
    Frames(25, 0.02);
    EXPECT_LT(d->time(), before + 0.5);
    EXPECT_EQ(fade->fades, 3);
    EXPECT_EQ(d->state(), PlayState::Playing);
}

TEST_F(TimelineTest, HoldKeepsTheEndWhileNoneStopsAndRaisesStopped) {
    auto asset = Asset(R"({"tracks": [{"type": "Recording", "name": "T", "clips": [
        {"start": 0, "duration": 1, "fields": {"label": "A"}}]}]})");
    for (auto mode : {DirectorWrapMode::Hold, DirectorWrapMode::None}) {
        Calls().clear();
        auto* d = Director(asset);
        d->extrapolationMode = mode;
        int stoppedCount = 0, playedCount = 0;
        d->stopped.AddListener([&](TimelineDirector*) { ++stoppedCount; });
        d->played.AddListener([&](TimelineDirector*) { ++playedCount; });
        d->Play();
        // 1.4 s for a clip of 1 s. Hold stays playing at exactly the end, while None stops and
        // sets the time back to 0.
        Frames(70, 0.02);
        EXPECT_EQ(playedCount, 1);
        if (mode == DirectorWrapMode::Hold) {
            EXPECT_EQ(d->state(), PlayState::Playing);
            EXPECT_DOUBLE_EQ(d->time(), 1.0);
            EXPECT_EQ(stoppedCount, 0);
        } else {
            EXPECT_EQ(d->state(), PlayState::Stopped);
            EXPECT_DOUBLE_EQ(d->time(), 0.0);
            EXPECT_EQ(stoppedCount, 1);
            EXPECT_EQ(Calls().back(), "stop A");
        }
        // The listeners refer to counters local to this loop turn. Destroy is carried out during a
        // frame, so one is run while the counters still exist and before the next director is
        // made.
        Destroy(&d->gameObject());
        Frames(1);
    }
}

TEST_F(TimelineTest, PauseResumeAndUnscaledTimeAtTimeScaleZero) {
    auto asset = Asset(R"({"tracks": [{"type": "Recording", "name": "T", "clips": [
        {"start": 0, "duration": 10, "fields": {"label": "A"}}]}]})");
    auto* scaled = Director(asset);
    auto* unscaled = Director(asset);
    unscaled->timeUpdateMode = DirectorUpdateMode::UnscaledGameTime;
    auto* manual = Director(asset);
    manual->timeUpdateMode = DirectorUpdateMode::Manual;
    for (auto* d : {scaled, unscaled, manual}) d->Play();
    // With a time scale of 0 the scaled director stands still and the unscaled one gains 30 * 0.02
    // = 0.6 s. The manual one does not advance by itself in either case.
    Time::SetTimeScale(0);
    Frames(30, 0.02);
    EXPECT_DOUBLE_EQ(scaled->time(), 0.0);
    EXPECT_NEAR(unscaled->time(), 0.6, 1e-6);
    EXPECT_DOUBLE_EQ(manual->time(), 0.0);
    Time::SetTimeScale(1);

    // All three directors log the same label. The other two add nothing to the list from here on,
    // because their ten-second clip is already playing, so the exact comparison below sees only
    // this pause and resume.
    Calls().clear();
    unscaled->Pause();
    EXPECT_EQ(unscaled->state(), PlayState::Paused);
    Frames(10, 0.02);
    EXPECT_NEAR(unscaled->time(), 0.6, 1e-6);
    unscaled->Resume();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pause A", "play A"}));
    Frames(10, 0.02);
    EXPECT_NEAR(unscaled->time(), 0.8, 1e-6);
}

TEST_F(TimelineTest, FaultsAreSkippedWithOneMessage) {
    // Bound to nothing, then to a destroyed object: one warning for the track, no crash.
    auto asset = Asset(R"({"tracks": [{"type": "Activation", "name": "Door", "clips": [{"start": 0, "duration": 1}]}]})");
    auto* d = Director(asset);
    d->Play();
    Frames(5);
    auto* door = GameObject::Create("Door");
    d->SetGenericBinding(0, door);
    Frames(1);
    EXPECT_TRUE(door->activeSelf());
    // Destroyed at once, without waiting for a frame, so the binding now refers to a dead object
    // while its clip is still running.
    DestroyImmediate(door);
    Frames(5);
    EXPECT_EQ(log.CountMessage("TimelineDirector on 'Director': track 'Door' is bound to nothing or to a destroyed object; it is skipped"), 1);

    // An empty timeline in loop mode ends at once.
    auto* empty = Director(Asset(R"({"tracks": []})"));
    // With a duration of 0 there is nothing to wrap around, so even Loop has to stop.
    empty->extrapolationMode = DirectorWrapMode::Loop;
    int stops = 0;
    empty->stopped.AddListener([&](TimelineDirector*) { ++stops; });
    empty->Play();
    Frames(2);
    EXPECT_EQ(empty->state(), PlayState::Stopped);
    EXPECT_EQ(stops, 1);

    // A timeline that fails to load: stopped at once, duration 0.
    auto* missing = GameObject::Create("Missing")->AddComponent<TimelineDirector>();
    missing->playableAssetReference.address = "timelines/none";
    int missingStops = 0;
    missing->stopped.AddListener([&](TimelineDirector*) { ++missingStops; });
    // The stop is raised inside Play itself and no frame follows, so the listener has to be added
    // beforehand.
    missing->Play();
    EXPECT_EQ(missingStops, 1);
    EXPECT_DOUBLE_EQ(missing->duration(), 0.0);
    EXPECT_TRUE(log.ContainsSubstring("TimelineDirector on 'Missing': the timeline 'timelines/none' could not be loaded"));
}

TEST_F(TimelineTest, BadTimelineEntriesAreRefusedOneByOne) {
    log.Clear();
    auto a = TimelineAsset::FromText(R"({"tracks": [
        {"type": "Nope", "name": "X"},
        {"type": "Activation", "name": "A", "clips": [{"start": -1, "duration": 1}, {"start": 0, "duration": -2},
                                                      {"start": 0, "speed": 0}, {"start": 2, "duration": 1}]},
        {"type": "Signal", "markers": [{"time": -0.5, "signal": "S"}, {"signal": "T"}, {"time": 1, "signal": "U"}]},
        {"type": "Animation", "clips": [{"start": 0, "clip": {"length": 1, "curves": [
            {"path": "", "property": "localPosition.x", "keys": [[1, 0, 0, 0], [0, 1, 0, 0]]}]}}]}]})",
                                     "bad.timeline.json");
    ASSERT_TRUE(a);
    // The unknown track is dropped, so the results move up by one: tracks[0] here is tracks[1] in
    // the source. The messages below use the source index.
    ASSERT_EQ(a->tracks.size(), 3u);
    EXPECT_EQ(a->tracks[0].clips.size(), 1u);
    EXPECT_EQ(a->tracks[1].markers.size(), 1u);
    EXPECT_TRUE(a->tracks[2].clips[0].animation->curves.empty());
    // One for the unknown type, three for the clips with a negative start, a negative duration and
    // a speed of 0, two for the markers with a negative and with no time, and one for the key at
    // time 0 that follows a key at time 1. That last fault costs the curve but not its clip.
    EXPECT_EQ(log.Count(LogType::Error), 7);
    EXPECT_TRUE(log.ContainsSubstring("bad.timeline.json: tracks[0]: unknown track type 'Nope'"));
    EXPECT_TRUE(log.ContainsSubstring("bad.timeline.json: tracks[1].clips[0]: 'start' must be 0 or more, got -1"));
    EXPECT_TRUE(log.ContainsSubstring("bad.timeline.json: tracks[3].clips[0].clip.curves[0].keys[1]"));
    // Text that is not valid JSON gives no asset at all. It comes after the count above, so that
    // any error it logs is not included.
    EXPECT_EQ(TimelineAsset::FromText("[", "x"), nullptr);
}

TEST_F(TimelineTest, AnimationTrackWinsOverTheAnimatorForTheFrame) {
    auto asset = Asset(R"({"tracks": [{"type": "Animation", "name": "Cam", "clips": [
        {"start": 0.5, "duration": 1, "clip": {"length": 1, "curves": [
            {"path": "", "property": "localPosition.y", "keys": [[0, 10, 0, 0]]}]}}]}]})");
    auto* rig = GameObject::Create("Rig");
    auto* animator = rig->AddComponent<Animator>();
    animator->SetController(AnimatorController::FromText(R"({"layers": [{"name": "Base", "states": [
        {"name": "S", "clip": {"length": 1, "loop": true, "curves": [
            {"path": "", "property": "localPosition.y", "keys": [[0, 1, 0, 0]]}]}}]}]})",
                                                         "rig.animator.json"));
    auto* d = Director(asset);
    d->SetGenericBinding(0, animator);
    d->Play();
    // 0.2 s, before the clip starts at 0.5, so the animator's value of 1 shows. At 0.6 s both
    // write the same property, and the track's 10 has to be the one left standing.
    Frames(10, 0.02);
    EXPECT_FLOAT_EQ(rig->transform().localPosition().y, 1.0f);
    Frames(20, 0.02);
    EXPECT_FLOAT_EQ(rig->transform().localPosition().y, 10.0f);
    Frames(50, 0.02);  // past the clip: the animator's own output again
    EXPECT_FLOAT_EQ(rig->transform().localPosition().y, 1.0f);
}

// The sample cut scene: a camera move (a transform and a lens field), an activation track
// and a fade signal, bound and wired in scene data, played in virtual time.
TEST_F(TimelineTest, SampleTimelinePlaysToTheExpectedPosesAndCalls) {
    // Three steps up from tests/engine/timeline_test.cpp lead to the project root. This replaces
    // the fixture's own folder, as the test needs the real sample asset.
    const auto assets = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
    Assets::SetRoot(assets.string());
    // The "ref" numbers point at the ids of objects or components in the same text. Props starts
    // inactive, so finding it active later shows the track at work.
    auto doc = scene_file::ParseText(R"({"objects": [
      {"id": 1, "name": "CameraRig", "components": [{"type": "Animator"}, {"type": "SampleLens", "id": 11}]},
      {"id": 2, "name": "Props", "active": false},
      {"id": 3, "name": "Cinematics", "components": [
        {"type": "FadeProbe", "id": 31},
        {"type": "SignalReceiver", "fields": {"reactions": [
            {"signal": "Fade", "reaction": [{"target": {"ref": 31}, "method": "OnFade"}]}]}},
        {"type": "TimelineDirector", "id": 30, "fields": {
            "playableAsset": {"asset": "timelines/sample_intro"},
            "bindings": [{"trackIndex": 0, "target": {"ref": 1}}, {"track": "Props", "target": {"ref": 2}}]}}]}]})",
                                     "sample.scene.json");
    ASSERT_TRUE(doc);
    runtime().BeginDeferHooks();  // as for a scene: fields and references first, then the hooks
    auto roots = scene_file::Build(*doc, SceneManager::GetActiveScene());
    runtime().EndDeferHooks();
    for (GameObject* r : roots) runtime().RunCreateHooks(r);
    // The message after the check is only evaluated when it fails, so an empty log is not indexed.
    ASSERT_EQ(log.Count(LogType::Error), 0) << log.messages()[0];
    GameObject* rig = roots[0];
    GameObject* props = roots[1];
    auto* director = roots[2]->GetComponent<TimelineDirector>();
    auto* fade = roots[2]->GetComponent<FadeProbe>();
    auto* lens = rig->GetComponent<SampleLens>();
    ASSERT_TRUE(director->playableAsset());
    EXPECT_EQ(TimelineDirector::FindDirectorsFor(director->playableAsset().get()), std::vector<TimelineDirector*>{director});
    EXPECT_EQ(director->state(), PlayState::Playing);  // played on awake
    EXPECT_DOUBLE_EQ(director->duration(), 2.0);
    int stops = 0;
    director->stopped.AddListener([&](TimelineDirector*) { ++stops; });

    Frames(50, 0.02);  // 1.0 s: half of the move
    // The halfway values of the move: x is half of its final 4, and the lens passes 50 on the way
    // to 40.
    EXPECT_NEAR(rig->transform().localPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(rig->transform().localPosition().z, -1.0f, 1e-3f);
    EXPECT_NEAR(rig->transform().localEulerAngles().y, 45.0f, 0.05f);
    EXPECT_NEAR(lens->fieldOfView, 50.0f, 1e-2f);
    EXPECT_TRUE(props->activeSelf());
    EXPECT_EQ(fade->fades, 0);
    Frames(30, 0.02);  // 1.6 s: the fade signal has fired, the props are gone
    EXPECT_EQ(fade->fades, 1);
    EXPECT_FALSE(props->activeSelf());
    Frames(30, 0.02);  // past the end
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(stops, 1);
    // 2.2 s have run. Stopping leaves the animated values where the last frame put them; the rig's
    // animator was given no controller, so nothing else writes to the position afterwards.
    EXPECT_NEAR(rig->transform().localPosition().x, 4.0f, 1e-3f);
    EXPECT_NEAR(lens->fieldOfView, 40.0f, 1e-2f);
    EXPECT_EQ(fade->fades, 1);
    EXPECT_FALSE(props->activeSelf());
}

}  // namespace
