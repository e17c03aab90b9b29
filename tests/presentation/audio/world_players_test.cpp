// The engine-audio world players: the loop player's start clip, loop and stop clip, the one-shot
// player's sets, the animation-state sound and the music bus fades.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/gameobject.hpp"
#include "presentation/audio/world_audio_players.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::presentation;

// Makes a clip with just a name and a length. The default of 5 s outlasts the frames run by the
// tests that use it, so a source found silent was stopped or never started and didn't simply run
// out.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds = 5) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->length = seconds;
    return clip;
}

// Gives each name two clips, so "fire" holds "fire0" and "fire1". The names are appended in order
// without a check for repeats, which the duplicate-name test relies on.
std::shared_ptr<AudioSetManifest> Manifest(std::initializer_list<std::string> names) {
    auto manifest = std::make_shared<AudioSetManifest>();
    for (const std::string& name : names) manifest->Manifest.emplace_back(name, ClipList{Clip(name + "0"), Clip(name + "1")});
    return manifest;
}

// Builds a loop player with two sources, one for the loop and one for the start and stop clips, so
// that the stop clip can sound while the loop is already silent.
class LoopPlayerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Shooter");
        // The object stays inactive until its fields are set, because the player builds its sets
        // from SetManifest when it is enabled. Activating it earlier would find no manifest.
        go->SetActive(false);
        loop = go->AddComponent<engine::AudioSource>();
        loop->loop = true;
        loop->playOnAwake = false;
        startStop = go->AddComponent<engine::AudioSource>();
        startStop->playOnAwake = false;
        player = go->AddComponent<WorldAudioPlayer_Loop>();
        player->audioLoopSource.source = loop;
        player->audioStartStopSource.source = startStop;
        player->audioStopClip = Clip("stop");
        player->SetManifest = Manifest({"fire"});
        go->SetActive(true);
    }
    engine::AudioSource* loop = nullptr;
    engine::AudioSource* startStop = nullptr;
    WorldAudioPlayer_Loop* player = nullptr;
};

TEST_F(LoopPlayerTest, TheLoopStartsAfterItsTimerAndStopsWithTheStopClip) {
    EXPECT_TRUE(player->setsInitialzed());
    // The manifest has one set and the iterator stands at 1. Disabling takes it back to 0, as a
    // later test checks.
    EXPECT_EQ(player->_iterator, 1);
    player->PlayAudio();
    // Two frames of 0.02 s make 0.04 s, still within the delay. After three more, at 0.1 s, the
    // loop must be running.
    Frames(2, 0.02);
    EXPECT_FALSE(loop->isPlaying()) << "the loop waits startLoopTimer";
    Frames(3, 0.02);
    EXPECT_TRUE(player->inLoop);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_EQ(loop->clip->name, "fire0") << "the first set's clip";
    EXPECT_TRUE(log.ContainsSubstring("Starting Audio"));
    player->PlayAudio();  // already looping: nothing
    EXPECT_EQ(loop->clip->name, "fire0");
    player->StopAudio();
    EXPECT_FALSE(player->inLoop);
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_TRUE(startStop->isPlaying()) << "the stop clip";
    EXPECT_TRUE(log.ContainsSubstring("Stopping Audio"));
}

// PlayAudio only arms a timer, so a stop that comes before it runs out has no loop to end. It must
// then cancel the pending start and skip the stop clip.
TEST_F(LoopPlayerTest, AStopWithinTheStartTimerCancelsTheLoopAndPlaysNoStopClip) {
    player->PlayAudio();
    Frames(1, 0.02);
    player->StopAudio();
    // This runs 0.2 s more, twice the time by which the loop has started in the test above, so a
    // start left pending would show up here.
    Frames(10, 0.02);
    EXPECT_FALSE(player->inLoop);
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_FALSE(startStop->isPlaying()) << "no stop clip";
    // The message belongs to the real start of the loop, not to the PlayAudio call, so a cancelled
    // start leaves no trace in the log.
    EXPECT_FALSE(log.ContainsSubstring("Starting Audio"));
    EXPECT_FALSE(log.ContainsSubstring("Stopping Audio"));
}

TEST_F(LoopPlayerTest, DisablingForgetsTheSetsAndAMissingManifestPlaysNothing) {
    player->gameObject().SetActive(false);
    EXPECT_FALSE(player->setsInitialzed());
    EXPECT_EQ(player->_iterator, 0);
    EXPECT_TRUE(player->setSelectors.empty());
    // The manifest is removed while the object is disabled, since enabling reads it again.
    // PlayAudio then has no set to choose from and must do nothing.
    player->SetManifest = nullptr;
    player->gameObject().SetActive(true);
    player->PlayAudio();
    Frames(5, 0.02);
    EXPECT_FALSE(player->inLoop);
    EXPECT_FALSE(loop->isPlaying());
}

class OneShotPlayerTest : public testing_support::EngineTest {};

TEST_F(OneShotPlayerTest, SetsAsTheirKindAndADuplicateNameIsReported) {
    engine::GameObject* go = engine::GameObject::Create("Ambient");
    go->SetActive(false);
    auto* player = go->AddComponent<WorldAudioPlayer_OneShot>();
    // The mode decides which kind of selector is made for each set, so it is set before the object
    // is activated.
    player->PlayerMode = OneShotPlayerMode::RoundRobin;
    player->SetManifest = Manifest({"a", "b"});
    go->SetActive(true);
    EXPECT_TRUE(player->ContainsSelector("b"));
    EXPECT_NE(player->GetSelector<Selector_RoundRobin>("a"), nullptr);
    // GetSelector returns null for a set of another kind, for an empty name and for an unknown
    // one, so callers have to check the result.
    EXPECT_EQ(player->GetSelector<Selector_Single>("a"), nullptr) << "another kind";
    EXPECT_EQ(player->GetSelector<Selector_RoundRobin>(""), nullptr);
    EXPECT_EQ(player->GetSelector<Selector_RoundRobin>("c"), nullptr);

    // The old sets are dropped first, then the new ones are added in order until the second "x"
    // fails. The failure is logged and not thrown to the caller.
    player->ChangeManifest(Manifest({"x", "y", "x"}));
    EXPECT_TRUE(log.ContainsSubstring("YAR An item with the same key has already been added. Key: x"));
    EXPECT_TRUE(player->ContainsSelector("y")) << "the sets before the duplicate stay";
    EXPECT_FALSE(player->ContainsSelector("a"));
}

class SoundStateTest : public testing_support::EngineTest {};

// The state holds a clip but no source of its own: on entry it uses the AudioSource on the
// animator's object, sets the clip there and plays it.
TEST_F(SoundStateTest, EnteringTheStatePlaysItsClipOnTheAnimatorsSource) {
    engine::GameObject* go = engine::GameObject::Create("Door");
    auto* source = go->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    auto* animator = go->AddComponent<engine::Animator>();
    PlaySoundScript state;
    state.soundClip = Clip("creak");
    state.OnStateEnter(*animator, engine::AnimatorStateInfo{}, 0);
    EXPECT_EQ(source->clip, state.soundClip);
    EXPECT_TRUE(source->isPlaying());
}

// Builds a mixer with a Music group below Master and exposes its volume, which starts at 0. The
// groups point back at the mixer with raw pointers, so the shared pointer in the fixture must keep
// it alive for the whole test.
class MusicBusTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mixer = std::make_shared<engine::AudioMixer>();
        mixer->groups.push_back({"Master", mixer.get(), -1});
        mixer->groups.push_back({"Music", mixer.get(), 0});
        mixer->exposed.push_back({"MusicVolume", 1, 0});
        proxy = engine::GameObject::Create("Music")->AddComponent<MusicBusProxy>();
        proxy->InitMusicBusProxy("MusicVolume", mixer->FindGroup("Music"));
        proxy->_musicAudioSource->clip = Clip("track", 60);
        // The track is long and looping, so it can't end by itself: when the source is silent
        // after the fade, the fade has stopped it.
        proxy->_musicAudioSource->loop = true;
    }
    std::shared_ptr<engine::AudioMixer> mixer;
    MusicBusProxy* proxy = nullptr;
};

TEST_F(MusicBusTest, FadesOutToSilenceAndBackIn) {
    ASSERT_TRUE(proxy->_prepped);
    ASSERT_NE(proxy->_musicAudioSource->outputAudioMixerGroup, nullptr);
    int outs = 0, ins = 0;
    proxy->onBusFadeOutFinished.push_back([&] { ++outs; });
    proxy->onBusFadeInFinished.push_back([&] { ++ins; });
    proxy->_musicAudioSource->Play();
    // This frame makes the last frame time 0.1 s, which the first step of the fade uses.
    Frames(1, 0.1);
    // Each fade's first step runs at once with the last frame's time.
    proxy->StartRoutine(proxy->FadeOut(1, true));
    // The immediate step and these 4 frames make 0.5 s of a 1 s fade, and half way from 0 to -80
    // is -40.
    Frames(4, 0.1);
    EXPECT_TRUE(proxy->_isFading);
    EXPECT_NEAR(proxy->BusVolume(), -40, 1e-3f) << "half way";
    // That makes 11 steps, or 1.1 s, so the volume must hold at -80 past the end and the finish
    // callback must fire once, not on each further step.
    Frames(6, 0.1);
    EXPECT_NEAR(proxy->BusVolume(), -80, 1e-3f);
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(proxy->_isFading);
    EXPECT_FALSE(proxy->_musicAudioSource->isPlaying()) << "stopped after the fade";

    proxy->StartRoutine(proxy->FadeIn(2, true, -10));
    // Ten steps of 0.1 s are half of the 2 s fade: -80 + 0.5 * 70 = -45.
    Frames(9, 0.1);
    EXPECT_TRUE(proxy->_musicAudioSource->isPlaying());
    EXPECT_NEAR(proxy->BusVolume(), -45, 1e-3f) << "half way from -80 to -10";
    // With 2.2 s run in all, the volume has to stop at the given target of -10 and not climb on
    // towards 0.
    Frames(12, 0.1);
    EXPECT_NEAR(proxy->BusVolume(), -10, 1e-3f);
    EXPECT_EQ(ins, 1);
    proxy->ResetBus();
    EXPECT_EQ(proxy->_musicAudioSource->clip, nullptr);
}

}  // namespace
