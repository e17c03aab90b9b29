/*
 * Replaces the real sound output with a service that records each call, loads a small bank into it
 * and lets tests ask what was started. SetUp must run before anything else here is used, because
 * the service pointer is null until then. The queries keep no state: they work through the
 * recorded calls afresh each time.
 */
#pragma once
// A virtual-time world with the recording audio studio over a small bank, for the audio
// manager, the playback helpers and the voice lines.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

namespace presentation_test {

// The lengths are in milliseconds and the tests count frames by them: 1000 ms are 60 frames at the
// default step. Changing one shifts when queued lines start.
inline constexpr const char* kBank = R"({
  "buses": [{"path": "bus:/"}, {"path": "bus:/Music", "parent": "bus:/"}],
  "events": [
    {"path": "event:/OneShot", "lengthMs": 500},
    {"path": "event:/Loop", "loop": true, "lengthMs": 1000},
    {"path": "event:/Gun", "loop": true, "lengthMs": 1000,
     "parameters": [{"name": "Occlusion", "min": 0, "max": 5, "default": 0},
                    {"name": "Loop", "min": 0, "max": 1, "default": 0},
                    {"name": "RoomSize", "min": 0, "max": 4, "default": 4}]},
    {"path": "event:/Track0", "loop": true, "lengthMs": 61999},
    {"path": "event:/Track1", "loop": true, "lengthMs": 2000},
    {"path": "event:/Track2", "loop": true, "lengthMs": 3000},
    {"path": "event:/Ambience", "loop": true, "lengthMs": 4000},
    {"path": "event:/VOs/Generic/A", "lengthMs": 1000},
    {"path": "event:/VOs/Generic/B", "lengthMs": 1000},
    {"path": "event:/VOs/Generic/C", "lengthMs": 1000},
    {"path": "event:/VOs/Player/MoveHere", "lengthMs": 1500},
    {"path": "event:/VOs/Player/Danger", "lengthMs": 1500},
    {"path": "event:/VOs/Op/OnIt", "lengthMs": 800},
    {"path": "event:/VOs/AIVOs/DeathInterrupt", "lengthMs": 300}
  ]
})";

class AudioWorld : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        audio = &platform::UseRecordingAudio();
        // A failed load ends this function alone; a derived SetUp would still carry on after it.
        ASSERT_TRUE(audio->LoadBankText(kBank, "presentation-test-bank.json"));
    }
    // The instances of the event that were started, in order.
    std::vector<platform::EventInstance> Started(const std::string& path) const {
        std::vector<platform::EventInstance> made, out;
        // Start calls are matched to a path through the instance, so the instances created for the
        // event are collected first. An instance started twice is listed twice.
        for (const auto& c : audio->callsOf("CreateInstance"))
            if (c.path == path) made.push_back(c.instance);
        for (const auto& c : audio->callsOf("Start"))
            if (std::find(made.begin(), made.end(), c.instance) != made.end()) out.push_back(c.instance);
        return out;
    }
    size_t StartCount(const std::string& path) const { return Started(path).size(); }
    engine::BoxCollider* Wall(engine::Vector3 at, engine::Vector3 size, int layer = 0) {
        engine::GameObject* go = engine::GameObject::Create("Wall");
        go->transform().SetPosition(at);
        go->SetLayer(layer);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        return box;
    }

    // Not owned here; set anew by each SetUp.
    platform::RecordingAudioService* audio = nullptr;
};

}  // namespace presentation_test
