#pragma once
// A stand-in network view for the stream partners: ownership, ids, send interval and ping set
// by the test; spawns and despawns tell the object's disposable components; streams are the
// partners' sections in list order. StreamRelay plays the game server between two clients.

#include <functional>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/interpolation.hpp"

namespace testing_support {

class TestStreamView : public engine::Component, public quelmark::INetworkStreamView {
public:
    bool mine = false;
    bool bot = false;
    bool maintaining = false;
    std::string playerID = "owner-player";
    quelmark::Guid objectID = *quelmark::Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    int32_t playerIDHash = 4242;
    float rate = 0.1f;
    float ping = -1;
    std::vector<quelmark::ISynchronizeView*> partners;

    bool isMine() const override { return mine; }
    const std::string& currentPlayerID() const override { return playerID; }
    quelmark::Guid currentObjectID() const override { return objectID; }
    int32_t currentPlayerIDHash() const override { return playerIDHash; }
    float sendRate() const override { return rate; }
    float currentPlayerPing() const override { return ping; }
    bool isBotView() const override { return bot; }
    bool isLocalClientMaintaining() const override { return maintaining; }

    void Spawn(const quelmark::NetworkHashtable& data = {}) {
        for (auto* d : GetComponents<quelmark::IDisposableComponent>()) d->ObjectInstantiated(data);
    }
    void Dispose() {
        for (auto* d : GetComponents<quelmark::IDisposableComponent>()) d->DisposeObject();
    }
    // The runner of a bot changed.
    void SetRunner(bool runsHere) {
        maintaining = runsHere;
        for (auto* l : GetComponents<quelmark::IBotRunnerListener>()) l->OnAgentOwnerChanged();
    }
    std::vector<uint8_t> WriteStream() {
        platform::net::MessageWriter w;
        quelmark::WriteStreamSections(partners, w);
        return w.bytes();
    }
    void ReadStream(const std::vector<uint8_t>& bytes) {
        platform::net::MessageReader r(bytes.data(), bytes.size());
        quelmark::ReadStreamSections(partners, r);
    }
};

// Records every answer to a queue request, written at the time of the send.
class RecordingQueueSender : public quelmark::IPositionQueueSender {
public:
    struct Sent {
        quelmark::InterpolationResponse response;
        int32_t ownerId = 0;
    };
    std::vector<Sent> sent;

    bool SendPositionQueue(const quelmark::ISerializable& response, int32_t ownerId) override {
        platform::net::MessageWriter w;
        response.Serialize(w);
        platform::net::MessageReader r(w.bytes());
        Sent s;
        s.response.Deserialize(r);
        s.ownerId = ownerId;
        sent.push_back(std::move(s));
        return true;
    }
};

}  // namespace testing_support
