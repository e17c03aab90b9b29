#pragma once
// A client mode in the loopback world: the mode object with its scene camera (whose child
// canvas carries the waiting text), a HUD manager, a scene camera view and a second view,
// and the voice lines asked for.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/ui.hpp"
#include "match/game_mode.hpp"
#include "match/match_types.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/controller.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace mode_test {

using namespace quelmark;
using namespace quelmark::match;

// A mode object, inactive while set up, with the menu package and a scene camera whose child
// canvas (handed back in waitingText) carries the waiting text.
template <class Mode>
Mode* MakeModeObject(std::shared_ptr<PackagedLevel> menu, engine::Ref<engine::GameObject>& waitingText) {
    auto* go = engine::GameObject::Create("Gamemode");
    go->SetActive(false);
    auto* mode = go->AddComponent<Mode>();
    mode->MenuScene = std::move(menu);
    auto* cam = engine::GameObject::Create("sceneCam");
    auto* text = engine::GameObject::Create("WaitingText");
    text->transform().SetParent(&cam->transform());
    text->AddComponent<engine::Canvas>();
    mode->sceneCam = cam;
    waitingText = text;
    go->SetActive(true);
    return mode;
}

class TestSceneCamera : public player::SceneCameraController {};
class TestOtherView : public player::SimpleController<InputControlComponent> {};

class ModeTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        testsupport::VoiceRecorder().Reset();
        testsupport::AudioRecorder().Reset();
        player::ControllerHandler::instance();  // the views register with it
        hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
        sceneView = engine::GameObject::Create("sceneView")->AddComponent<TestSceneCamera>();
        otherView = engine::GameObject::Create("otherView")->AddComponent<TestOtherView>();
    }
    template <class Mode>
    Mode* MakeMode() {
        return MakeModeObject<Mode>(std::make_shared<PackagedLevel>(), waitingText);
    }
    MatchPlayerPtr Local() { return match->players[0]; }
    // Adds players after "me" and "p2" with these ids and sides.
    void AddPlayers(const std::vector<std::pair<std::string, PlayerSide>>& players) {
        int32_t hash = static_cast<int32_t>(match->players.size()) + 1;
        for (const auto& [id, side] : players) {
            auto p = Player(id, hash++);
            p->side = side;
            match->players.push_back(p);
        }
    }
    // The match voice lines played, as "<line number><q when queued>".
    static std::vector<std::string> MatchLines() {
        std::vector<std::string> out;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine" && c.line.Category == "Match")
                out.push_back(std::to_string(c.line.Value) + (c.queue ? "q" : ""));
        return out;
    }
    static std::string Line(MatchVoiceLine line, bool queued) {
        return std::to_string(static_cast<int>(line)) + (queued ? "q" : "");
    }
    // A recording audio service with the game's bank.
    static platform::RecordingAudioService& UseGameAudioBank() {
        platform::RecordingAudioService& audio = platform::UseRecordingAudio();
        const char* dir = std::getenv("QM_ASSETS_DIR");
        std::ifstream in(std::string(dir ? dir : "assets") + "/audio/bank.json");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(audio.LoadBankText(text.str(), "bank.json"));
        return audio;
    }
    IController* Current() const { return player::ControllerHandler::currentController(); }

    RecordingGameplayUIManager* hud = nullptr;
    TestSceneCamera* sceneView = nullptr;
    TestOtherView* otherView = nullptr;
    engine::Ref<engine::GameObject> waitingText;
};

}  // namespace mode_test
