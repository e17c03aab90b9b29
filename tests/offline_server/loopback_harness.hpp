#pragma once
// The in-process server behind the loopback with the real network manager as its client:
// every envelope the server hands the client is recorded in order (tag, player id and the
// payload as bytes, so two runs compare whole), then handled as the client handles it.
// The assets root is a private folder holding the per-map texts of "TestMap"; the stage clock
// follows the engine's real time, which the runtime steps in virtual time.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services.hpp"
#include "engine/time.hpp"
#include "match/gamemode_data.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "support/asset_fixture.hpp"
#include "support/envelope_bytes.hpp"
#include "test_gamemode.hpp"

namespace offline_test {

using RS = GameServerResponseTags;

struct Envelope {
    uint16_t tag = 0;
    int playerId = 0;
    std::string payload;  // the payload's bytes in hex (a text as itself)
    std::any data;        // the payload itself (not compared)
    double time = 0;      // real seconds since start-up when it arrived (not compared)
    bool operator==(const Envelope& o) const { return tag == o.tag && playerId == o.playerId && payload == o.payload; }
};

using testing_support::Hex;
using testing_support::PayloadBytes;
using testing_support::RecordBytes;

class LoopbackHarness : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        net = replication_world::StartNetwork();
        RegisterGamemodeSettings();
        match::RegisterGamemodeData();
        StormvaleNetwork::SetPlayfabId("me");
        StormvaleNetwork::SetPlayerName("Me");
        net->InitializeLobbyClient<OfflineUnityClient>();
        clock = std::make_unique<EngineRealTimeStageClock>();
        clockToken = engine::RegisterService<IStageClock>(clock.get());
        OfflineModeServers table;
        table.freeForAll = [this](engine::GameObject& owner) -> IMatchServer* {
            server = owner.AddComponent<TestGamemode>();
            server->seed = seed;
            if (configure) configure(*server);
            return server;
        };
        table.tutorial = table.freeForAll;
        serversToken = RegisterOfflineServers(std::move(table));
        net->gameServerHandlers.offline = [this](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            // A writer is the server's to reuse: the log keeps a copy of its bytes.
            std::any kept = args.data;
            if (auto* w = std::any_cast<std::shared_ptr<MessageWriter>>(&args.data))
                if (*w) kept = std::make_shared<MessageWriter>(**w);
            envelopes.push_back({args.Tag, args.customPlayerId, PayloadBytes(args.data), std::move(kept),
                                 engine::Time::realtimeSinceStartup()});
            net->OnGameServerMessageReceived(sender, args);
            if (afterHandling) afterHandling(envelopes.back());
        };
        net->gameServerHandlers.disconnected = [this](bool offline) {
            ++disconnects;
            net->OnGameServerDisconnected(offline);
        };
        PutMap("TestMap");
    }
    void TearDown() override {
        net->gameServerHandlers.offline = nullptr;
        net->gameServerHandlers.disconnected = nullptr;
        serversToken.Release();
        clockToken.Release();
        replication_world::StopNetwork();
        AssetFolderTest::TearDown();
    }

    // The three texts of a map of the free-for-all mode, and their manifest entries. A text
    // given as nullopt is left out (its load fails).
    void PutMap(const std::string& map, std::optional<std::string> destructibles = std::string(kDestructibles),
                std::optional<std::string> settings = std::string(kSettings),
                std::optional<std::string> gamemode = std::string(kGamemode), const std::string& mode = "FreeForAll") {
        auto entry = [&](const std::string& file, const std::optional<std::string>& text) {
            if (!text) return;
            Put("maps/" + map + "/" + file, *text);
            manifest.push_back("\"Assets/QuelmarkFramework/GameData/Maps/" + map + "/" + file +
                               "\": {\"file\": \"maps/" + map + "/" + file + "\", \"type\": \"text\"}");
        };
        entry("destructibles.json", destructibles);
        entry(mode + "/settings.json", settings);
        entry(mode + "/gamemode.json", gamemode);
        WriteManifest();
    }

    // The tree's authored assets beside the test maps: every entry of the authored root is
    // linked into the private one and the authored manifest's entries follow the maps'.
    void UseAuthoredAssets() {
        const char* env = std::getenv("QM_ASSETS_DIR");
        const std::filesystem::path authored = std::filesystem::absolute(env ? env : "assets");
        for (const auto& e : std::filesystem::directory_iterator(authored)) {
            const auto name = e.path().filename();
            if (name == "manifest.json" || name == "maps" || std::filesystem::exists(dataDir() / name)) continue;
            std::filesystem::create_directory_symlink(e.path(), dataDir() / name);
        }
        // The authored maps' texts stay reachable under their own folder names.
        for (const auto& e : std::filesystem::directory_iterator(authored / "maps"))
            if (!std::filesystem::exists(dataDir() / "maps" / e.path().filename()))
                std::filesystem::create_directory_symlink(e.path(), dataDir() / "maps" / e.path().filename());
        std::ifstream in(authored / "manifest.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t open = text.find('{', text.find("\"assets\""));
        const size_t last = text.rfind('}');
        const size_t inner = last == std::string::npos ? last : text.rfind('}', last - 1);
        ASSERT_TRUE(open != std::string::npos && inner != std::string::npos && inner > open);
        authoredEntries = text.substr(open + 1, inner - open - 1);
        WriteManifest();
    }
    void WriteManifest() {
        std::string text = "{\"assets\": {";
        for (size_t i = 0; i < manifest.size(); ++i) text += (i ? ", " : "") + manifest[i];
        if (!authoredEntries.empty()) text += (manifest.empty() ? "" : ", ") + authoredEntries;
        Put("manifest.json", text + "}}");
        engine::Assets::ReloadManifest();
    }

    // The network manager sets the server up as a custom room or a search would.
    void Start(const std::string& map = "TestMap", std::shared_ptr<IGamemodeData> data = nullptr,
               std::shared_ptr<GamemodeSettings> settings = nullptr,
               std::optional<std::vector<MatchPlayerPtr>> players = std::nullopt) {
        net->SetupOfflineClient(MatchGameModeType::FreeForAll, map, std::move(data), std::move(settings),
                                std::move(players));
    }
    // Virtual seconds in frames of 1/60 s.
    void RunSeconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }
    OfflineUnityClient* loopback() const { return dynamic_cast<OfflineUnityClient*>(net->localMatchClient()); }

    std::vector<uint16_t> Tags() const {
        std::vector<uint16_t> t;
        for (auto& e : envelopes) t.push_back(e.tag);
        return t;
    }
    int Count(RS tag) const {
        int n = 0;
        for (auto& e : envelopes) n += e.tag == static_cast<uint16_t>(tag);
        return n;
    }
    // Index of the first envelope with the tag; -1 when there is none.
    int First(RS tag) const {
        for (size_t i = 0; i < envelopes.size(); ++i)
            if (envelopes[i].tag == static_cast<uint16_t>(tag)) return static_cast<int>(i);
        return -1;
    }

    static constexpr const char* kDestructibles = R"({"destructibleObjects": [], "fortificationSpawns": []})";
    static constexpr const char* kSettings =
        R"({"gamemodeMatchSettings": {"maxPlayers": 10, "minPlayers": 1, "matchCustomProperties": {}},
            "gamephaseTime": 300})";
    static constexpr const char* kGamemode = R"({"spawnProtectionTime": 3})";

    StormvaleNetwork* net = nullptr;
    TestGamemode* server = nullptr;
    std::optional<uint64_t> seed = 42;
    std::function<void(TestGamemode&)> configure;
    std::function<void(const Envelope&)> afterHandling;
    std::vector<Envelope> envelopes;
    int disconnects = 0;

    // The stream's head and table.
    static MatchStreamHead StreamHead(const Envelope& e, NetworkHashtable* table = nullptr) {
        auto writer = std::any_cast<std::shared_ptr<MessageWriter>>(e.data);
        MessageReader r(std::vector<uint8_t>(writer->data(), writer->data() + writer->length()));
        MatchStreamHead head = ReadMatchStreamHead(r);
        std::optional<NetworkHashtable> data = ReadMatchStreamStateData(r);
        if (table && data) *table = *data;
        return head;
    }
    std::vector<std::string> manifest;
    std::string authoredEntries;
    std::unique_ptr<EngineRealTimeStageClock> clock;
    engine::ServiceToken clockToken, serversToken;
};

}  // namespace offline_test
