// The audio manager: occlusion sums, room lookups, the playlist's order and waits, the
// listener switch and the ambience.

#include <gtest/gtest.h>

#include <memory>

#include "core/services/audio_services.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"
#include "presentation/audio/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio_world.hpp"

namespace {

using quelmark::EnvironmentSizeType;
using quelmark::presentation::AudioManager;
using quelmark::presentation::CustomRoomSpatializer;
using quelmark::presentation::MusicPlaylistData;

// Checks the audio manager against walls, rooms and tracks built in the test world, reading
// results from return values, the recorded audio calls and the log. State set through the manager
// pointer is read back through the static functions of quelmark::AudioManager, so both reach the
// same listener and room list. Occlusion needs a listener first, and room lookups need the list
// refreshed after rooms are made. The playlist tests advance time with Frames, at 60 frames a
// second, and count event starts.
class AudioManagerTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        manager = AudioManager::instance();
    }
    platform::StudioListener* Listener(engine::Vector3 at) {
        engine::GameObject* go = engine::GameObject::Create("Listener");
        go->transform().SetPosition(at);
        return go->AddComponent<platform::StudioListener>();
    }
    // The size is the full extent, so 4 along x reaches 2 either side of the centre. Lookups do
    // not see the room until UpdateEnvironmentRoomList has run.
    CustomRoomSpatializer* Room(engine::Vector3 at, engine::Vector3 size, EnvironmentSizeType type) {
        engine::GameObject* go = engine::GameObject::Create("Room");
        go->SetTag("Room");
        go->transform().SetPosition(at);
        auto* room = go->AddComponent<CustomRoomSpatializer>();
        room->size = size;
        room->environmentSizeType = type;
        return room;
    }
    AudioManager* manager = nullptr;
};

// Without recalculation each wall counts 1, with it 0.25, so a source at z 10 behind both gives
// 2.0 or 0.5. At z 4 only the wall at z 3 lies between, giving 1.0, and at z 2 neither does.
TEST_F(AudioManagerTest, OcclusionSumsTheBlockersOnTheRay) {
    EXPECT_FLOAT_EQ(quelmark::AudioManager::ComputeOcclusion({0, 0, 10}, false), 0) << "no listener";
    manager->UpdateAudioListener(Listener({0, 0, 0}));
    Wall({0, 0, 3}, {4, 4, 0.2f});
    Wall({0, 0, 6}, {4, 4, 0.2f});
    engine::Physics::SyncTransforms();
    struct Case {
        engine::Vector3 source;
        bool recalculate;
        float expected;
    } cases[] = {{{0, 0, 10}, false, 2.0f}, {{0, 0, 10}, true, 0.5f}, {{0, 0, 4}, false, 1.0f}, {{0, 0, 2}, false, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(quelmark::AudioManager::ComputeOcclusion(c.source, c.recalculate), c.expected)
            << c.source.z << (c.recalculate ? " refresh" : "");
    EXPECT_FLOAT_EQ(quelmark::AudioManager::ComputeOcclusion({20, 0, 0}, false), 0) << "in the open";
}

// The layer sets the weight: two walls on layer 24 give 0.3, or 0.15 each, and the layer 16 wall
// behind them adds 0.25 for 0.55. The trigger at z 9 also lies on the longer ray, so counting it
// would raise that sum.
TEST_F(AudioManagerTest, LayeredBlockersAndTriggers) {
    manager->UpdateAudioListener(Listener({0, 0, 0}));
    Wall({0, 0, 3}, {4, 4, 0.2f}, 24);
    Wall({0, 0, 6}, {4, 4, 0.2f}, 24);
    Wall({0, 0, 8}, {4, 4, 0.2f}, 16);
    Wall({0, 0, 9}, {4, 4, 0.2f})->SetIsTrigger(true);
    engine::Physics::SyncTransforms();
    EXPECT_NEAR(quelmark::AudioManager::ComputeOcclusion({0, 0, 7}, false), 0.3f, 1e-5f);
    EXPECT_NEAR(quelmark::AudioManager::ComputeOcclusion({0, 0, 10}, false), 0.55f, 1e-5f) << "triggers ignored";
}

// The rooms span x from -2 to 2 and from -1 to 3. The point (2, 1, 2) lies in both and goes to the
// one made first, x 2.5 lies only in the second, and x 9 in neither.
TEST_F(AudioManagerTest, RoomsAreInclusiveFirstMatchOutdoorsOutside) {
    Room({0, 0, 0}, {4, 2, 4}, EnvironmentSizeType::Medium);
    Room({1, 0, 0}, {4, 2, 4}, EnvironmentSizeType::Large);
    manager->UpdateEnvironmentRoomList();
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({2, 1, 2}), EnvironmentSizeType::Medium)
        << "a corner on the first room's faces is inside; overlapping rooms take the first";
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({2.5f, 0, 0}), EnvironmentSizeType::Large);
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({9, 0, 0}), EnvironmentSizeType::Outdoors);
    // This box reaches 50 along x, so it would contain the point at 9 if the tag were not
    // required.
    engine::GameObject::Create("Untagged")->AddComponent<CustomRoomSpatializer>()->size = {100, 100, 100};
    manager->UpdateEnvironmentRoomList();
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({9, 0, 0}), EnvironmentSizeType::Outdoors)
        << "only objects tagged Room count";
}

// Results are laid out point by point: index = point * 3 + room. The first three entries test the
// origin and the last three (5, 0, 0); the room of size 20 reaches 10 either way and holds both.
// Grouping by room instead would swap entries 2 and 3.
TEST_F(AudioManagerTest, TheRoomJobTestsEveryPair) {
    const engine::Vector3 points[] = {{0, 0, 0}, {5, 0, 0}};
    const engine::Vector3 centres[] = {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}};
    const engine::Vector3 sizes[] = {{1, 1, 1}, {1, 1, 1}, {20, 20, 20}};
    bool results[6] = {};
    quelmark::presentation::RoomContainmentJob job{points, centres, sizes, results};
    for (size_t i = 0; i < job.length(); ++i) job.Execute(i);
    const bool expected[6] = {true, false, true, false, true, true};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(results[i], expected[i]) << i;
}

TEST_F(AudioManagerTest, MaterialsFromTags) {
    EXPECT_EQ(manager->GetMaterialFromName("METAL"), quelmark::ImpactMaterial::CONCRETE) << "an empty table";
    manager->ResetImpactMaterials();
    EXPECT_EQ(manager->GetMaterialFromName("METAL"), quelmark::ImpactMaterial::METAL);
    EXPECT_EQ(manager->GetMaterialFromName("TILE"), quelmark::ImpactMaterial::TILE);
    EXPECT_EQ(manager->GetMaterialFromName("Grass"), quelmark::ImpactMaterial::CONCRETE);
    // The second lookup of the same unknown tag returns CONCRETE again but must not log again,
    // hence the count of 1 below.
    EXPECT_EQ(manager->GetMaterialFromName("Grass"), quelmark::ImpactMaterial::CONCRETE);
    EXPECT_EQ(log.CountMessage("No impact material for the surface tag Grass; using CONCRETE"), 1);
}

std::shared_ptr<MusicPlaylistData> Playlist(std::initializer_list<const char*> paths) {
    auto list = std::make_shared<MusicPlaylistData>();
    for (const char* p : paths) {
        quelmark::GlobalFmodEvent e;
        e.eventPath = p;
        list->musicPlaylist.push_back(e);
    }
    return list;
}

TEST_F(AudioManagerTest, APlaylistPlaysInOrderWaitingWholeSeconds) {
    manager->PlayPlaylist(Playlist({"event:/Track0", "event:/Track1", "event:/Track2"}));
    EXPECT_EQ(StartCount("event:/Track0"), 1u);
    Frames(60 * 61 - 6);  // 60.9 s
    EXPECT_EQ(StartCount("event:/Track1"), 0u);
    Frames(12);  // 61.1 s: the 61,999 ms track is replaced after 61 s
    EXPECT_EQ(StartCount("event:/Track1"), 1u);
    Frames(60 * 2);
    EXPECT_EQ(StartCount("event:/Track2"), 1u);
    Frames(60 * 3);
    EXPECT_EQ(StartCount("event:/Track0"), 2u) << "wraps to the first";
}

TEST_F(AudioManagerTest, ThePlayingPlaylistIsNotRestartedAndAStoppedOneStartsAgain) {
    auto menu = Playlist({"event:/Track1"});
    manager->PlayPlaylist(menu);
    manager->PlayPlaylist(menu);
    EXPECT_EQ(StartCount("event:/Track1"), 1u);
    manager->PlayPlaylist(Playlist({"event:/Track2"}));
    EXPECT_EQ(StartCount("event:/Track2"), 1u);
    // A single Stop also shows that the repeated request for the same list stopped nothing.
    EXPECT_EQ(audio->callsOf("Stop").size(), 1u) << "the other playlist's track fades out";
    quelmark::AudioManager::StopPlaylist();
    manager->PlayPlaylist(menu);
    EXPECT_EQ(StartCount("event:/Track1"), 2u) << "after a stop the same playlist plays again";
    manager->PlayPlaylist(Playlist({}));
    Frames(2);
    EXPECT_FALSE(manager->musicQueueCoroutine.running()) << "no tracks: the routine ends";
}

TEST_F(AudioManagerTest, ATrackUnderASecondOrOfUnknownLengthPlaysOnInsteadOfRestartingEveryFrame) {
    // event:/OneShot lasts 500 ms; event:/NoSuchTrack is not in the bank (no length).
    for (const char* path : {"event:/OneShot", "event:/NoSuchTrack"}) {
        SCOPED_TRACE(path);
        manager->PlayPlaylist(Playlist({path, "event:/Track1"}));
        // Ten seconds are 600 frames, enough to expose a wait of zero, which would restart the
        // track or move on to Track1 frame after frame.
        Frames(60 * 10);
        size_t made = 0;
        for (const auto& c : audio->callsOf("CreateInstance")) made += c.path == path ? 1 : 0;
        EXPECT_LE(made, 1u) << "made once at most, never again";
        // The recorder is not cleared between passes, so in the second pass this is still the
        // start from the first.
        EXPECT_EQ(StartCount("event:/OneShot"), 1u);
        EXPECT_EQ(StartCount("event:/Track1"), 0u) << "the playlist stays on it";
        EXPECT_TRUE(manager->musicQueueCoroutine.running());
        EXPECT_EQ(log.CountMessage(std::string("The music track '") + path +
                                   "' is shorter than a second or of unknown length; it plays on as a loop"),
                  1);
        quelmark::AudioManager::StopPlaylist();
    }
}

TEST_F(AudioManagerTest, OneListenerIsEnabled) {
    platform::StudioListener* a = Listener({});
    platform::StudioListener* b = Listener({});
    quelmark::AudioManager::UpdateAudioListener(a);
    quelmark::AudioManager::UpdateAudioListener(b);
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(b->enabled());
    EXPECT_EQ(quelmark::AudioManager::activeListener(), b);
}

TEST_F(AudioManagerTest, AmbienceResumesFromTheTableAndStops) {
    quelmark::EnvironmentSounds table;
    table[quelmark::EnvironmentSFXType::Indoor].eventPath = "event:/Ambience";
    quelmark::AudioManager::SetEnvironmentSounds(table);
    quelmark::AudioManager::ResumeAmbience();
    EXPECT_EQ(StartCount("event:/Ambience"), 1u);
    EXPECT_EQ(manager->CurrentAmbienceReference(), "event:/Ambience");
    quelmark::AudioManager::StopAmbience();
    EXPECT_EQ(audio->callsOf("Stop").size(), 1u);
}

}  // namespace
