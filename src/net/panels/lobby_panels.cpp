#include "net/panels/lobby_panels.hpp"

#include <fmt/format.h>

#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

// ---- RequeueButton ----

void RequeueButton::Awake() {
    requeueButton = gameObject().GetComponent<engine::Button>();
    FailedToConnectToGameServerEvent::AddGlobalListener(
        engine::Delegate<std::string>::Bind<&RequeueButton::FailedToConnect>(this));
}

void RequeueButton::OnDestroy() {
    FailedToConnectToGameServerEvent::RemoveGlobalListener(
        engine::Delegate<std::string>::Bind<&RequeueButton::FailedToConnect>(this));
}

void RequeueButton::ShowPressable(bool pressable) {
    if (auto* b = requeueButton.get()) b->SetInteractable(pressable);
    if (auto* go = InteractedUI.get()) go->SetActive(!pressable);
    if (auto* go = NotInteractedUI.get()) go->SetActive(pressable);
}

void RequeueButton::FailedToConnect(const std::string&) { ShowPressable(true); }

void RequeueButton::ReQueue() {
    if (auto* b = requeueButton.get(); b && !b->interactable()) return;  // pressed already
    ShowPressable(false);
    auto* net = StormvaleNetwork::instance();
    if (!net) return;
    auto& frontend = StormvaleNetwork::frontend();
    if (net->gameServerDetails) {
        frontend.LoadIntoMatch(*this, net->lastSelectMatchType, net->lastSelectGamemode, true, std::string(),
                               std::string());
    } else {
        loadSceneEvent.Invoke(frontend.menuScene());
    }
}

// ---- PartyPreview ----

void PartyPreview::Awake() { listening_ = StormvaleNetwork::Listen(this); }

void PartyPreview::OnDestroy() { listening_.Release(); }

void PartyPreview::UpdatePlayerPreview() {
    std::vector<LobbyPlayerPtr> others;
    if (StormvaleNetwork::hasInstance()) {
        if (auto& party = StormvaleNetwork::instance()->party)
            for (auto& m : party->players)
                if (m && m->playerID != StormvaleNetwork::playfabId()) others.push_back(m);
    }
    for (size_t i = 0; i < partyMemberPreviews.size(); ++i) {
        auto* slot = partyMemberPreviews[i].get();
        if (!slot) continue;
        if (i < others.size()) {
            slot->sprite = StormvaleNetwork::itemDatabase().ProfileCosmeticSprite(others[i]->avatarId);
            slot->gameObject().SetActive(true);
        } else {
            slot->gameObject().SetActive(false);
        }
    }
}

// ---- ServerStressTest ----

#ifdef QM_DEVELOPER_BUILD
bool IsIPv4Address(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t start = i;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            if (value > 255 || i - start >= 3) return false;
            ++i;
        }
        size_t len = i - start;
        if (len == 0 || (len > 1 && text[start] == '0')) return false;
        ++parts;
        if (i == text.size()) break;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
    return parts == 4;
}

void ServerStressTest::StartTestServer() {
    if (!IsIPv4Address(ipAddress) || port == 0) {
        engine::Debug::LogError("ServerStressTest needs the test server's IPv4 address and port; got \"" + ipAddress +
                                "\" port " + std::to_string(port));
        return;
    }
    ClearCache();
    if (stresstest.running()) StopRoutine(stresstest);
    stresstest = StartRoutine(StressTest());
}

void ServerStressTest::STOPTEST() {
    if (stresstest.running()) StopRoutine(stresstest);
    stresstest = {};
}

void ServerStressTest::ClearCache() {
    for (auto& ref : objCache)
        if (auto* go = ref.get()) engine::DestroyImmediate(go);
    objCache.clear();
}

// The client objects that are children of the tester go with it (the engine skips a second
// destroy of a tree it is already tearing down); any moved elsewhere are closed here.
void ServerStressTest::OnDestroy() { ClearCache(); }

engine::Routine ServerStressTest::StressTest() {
    for (int b = 0; b < maxClientBatches; ++b) {
        co_await engine::WaitSecondsRealtime{stopBetweenBatchSpeed};
        for (int i = 0; i < maxClients; ++i) {
            engine::Debug::Log(fmt::format("Index: {0} BATCH: {1}", i, b));
            co_await engine::WaitSecondsRealtime{speed};
            auto* go = engine::GameObject::Create(fmt::format("CLIENT {0} BATCH: {1}", i, b));
            go->transform().SetParent(&transform());
            auto* client = go->AddComponent<UnityClient>();
            objCache.emplace_back(go);
            client->SetPort(port);
            client->SetAddress(ipAddress);
            client->connectOnStart = false;
            client->ConnectInBackgroundWithAuthentication(nullptr, ipAddress, port, port, true, nullptr);
        }
    }
}
#endif

}  // namespace quelmark

using QmRequeueButton = quelmark::RequeueButton;
QM_REFLECT(QmRequeueButton) {
    engine::reflect::Type<quelmark::RequeueButton>("RequeueButton")
        .Base<engine::Component>()
        .Field("NotInteractedUI", &quelmark::RequeueButton::NotInteractedUI)
        .Field("InteractedUI", &quelmark::RequeueButton::InteractedUI)
        .Method("ReQueue", &quelmark::RequeueButton::ReQueue);
}
using QmPartyPreview = quelmark::PartyPreview;
QM_REFLECT(QmPartyPreview) {
    engine::reflect::Type<quelmark::PartyPreview>("PartyPreview")
        .Base<engine::Component>()
        .Field("partyMemberPreviews", &quelmark::PartyPreview::partyMemberPreviews);
}
#ifdef QM_DEVELOPER_BUILD
using QmServerStressTest = quelmark::ServerStressTest;
QM_REFLECT(QmServerStressTest) {
    engine::reflect::Type<quelmark::ServerStressTest>("ServerStressTest")
        .Base<engine::Component>()
        .Field("port", &quelmark::ServerStressTest::port)
        .Field("ipAddress", &quelmark::ServerStressTest::ipAddress)
        .Field("maxClientBatches", &quelmark::ServerStressTest::maxClientBatches)
        .Field("maxClients", &quelmark::ServerStressTest::maxClients)
        .Field("speed", &quelmark::ServerStressTest::speed)
        .Field("stopBetweenBatchSpeed", &quelmark::ServerStressTest::stopBetweenBatchSpeed)
        .Method("StartTestServer", &quelmark::ServerStressTest::StartTestServer)
        .Method("STOPTEST", &quelmark::ServerStressTest::STOPTEST)
        .Method("ClearCache", &quelmark::ServerStressTest::ClearCache);
}
#endif
