#pragma once
// Lobby-side components: the requeue button shown when connecting to a found game server
// failed, the party preview strip of the other members' avatars, and (developer builds
// only) the server stress tester.

#include <cstdint>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "net/session/network_listeners.hpp"

// Debug builds are developer builds.
#if !defined(NDEBUG) && !defined(QM_DEVELOPER_BUILD)
#define QM_DEVELOPER_BUILD 1
#endif

namespace quelmark {

class RequeueButton : public engine::Component {
public:
    engine::Ref<engine::Button> requeueButton;  // on the same object, fetched at creation
    engine::Ref<engine::GameObject> NotInteractedUI;
    engine::Ref<engine::GameObject> InteractedUI;
    StartLoadingScenesEvent loadSceneEvent;

    void FailedToConnect(const std::string& error);
    // Searches again with the last search's type and mode, or returns to the menu when no
    // found match is held. Does nothing while the button is not pressable.
    void ReQueue();

    void Awake() override;
    void OnDestroy() override;

private:
    void ShowPressable(bool pressable);
};

class PartyPreview : public engine::Component, public IPartyMessageListener {
public:
    std::vector<engine::Ref<engine::Image>> partyMemberPreviews;

    void UpdatePlayerPreview();

    void OnJoinedParty() override { UpdatePlayerPreview(); }
    void OnKickedFromParty() override { UpdatePlayerPreview(); }
    void PlayerJoinedParty(const LobbyPlayerPtr&, const std::shared_ptr<NetworkHashtable>&) override {
        UpdatePlayerPreview();
    }
    void PlayerLeftParty(const LobbyPlayerPtr&) override { UpdatePlayerPreview(); }
    void ProfileChanged(const ProfileChangeEvent&) override { UpdatePlayerPreview(); }

    void Awake() override;
    void OnEnable() override { UpdatePlayerPreview(); }
    void OnDestroy() override;

private:
    ListenerToken listening_;
};

#ifdef QM_DEVELOPER_BUILD
// Opens batches of raw client connections to a test server. Address and port are required
// settings; there is no built-in server.
class ServerStressTest : public engine::Component {
public:
    uint16_t port = 0;
    std::string ipAddress;
    int maxClientBatches = 10;
    int maxClients = 500;
    float speed = 0.1f;
    float stopBetweenBatchSpeed = 1.0f;
    std::vector<engine::Ref<engine::GameObject>> objCache;
    engine::RoutineHandle stresstest;

    // Refuses (with an error) without a valid IPv4 address and a port from 1 to 65535.
    void StartTestServer();
    void STOPTEST();
    void ClearCache();
    // Closes the clients with the tester; see the definition for why not through ClearCache.
    void OnDestroy() override;

private:
    engine::Routine StressTest();
};

// True for a dotted-quad IPv4 address (four numbers 0 to 255, no leading zeros).
bool IsIPv4Address(const std::string& text);
#endif

}  // namespace quelmark
