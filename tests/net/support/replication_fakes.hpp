/*
 * Runs replication code without sockets. A network double keeps every accepted record in a vector,
 * a component double answers the view interface from plain public fields, and a fixture starts the
 * engine, the record classes and the type registry before each test. Tests pick a case by setting
 * the doubles' fields, run the replication code, then read the vector. Byte helpers build expected
 * payloads with MessageWriter, so results compare as plain byte vectors.
 */
#pragma once
// A recording network and a plain view for the replication tables' tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/engine_fixture.hpp"

namespace replication_test {

using namespace quelmark;

struct RecordingNetwork : IReplicationNetwork {
    struct Sent {
        uint16_t tag;
        RecordPtr record;
        bool reliable;
        bool cache;
        int32_t owner;
    };
    std::vector<Sent> sent;
    bool connected = true;
    bool offline = false;
    // currentMatch() hands out this member's address, so the match is never null here; tests edit
    // it in place. The local player starts null until a test sets one.
    Match match;
    MatchPlayerPtr local;

    bool SendGameRecord(uint16_t tag, RecordPtr record, bool reliable, bool cache, int32_t owner) override {
        // A disconnected network refuses the record without storing it, so sent holds just the
        // accepted sends, in call order.
        if (!connected) return false;
        sent.push_back({tag, std::move(record), reliable, cache, owner});
        return true;
    }
    bool isOfflineMatch() const override { return offline; }
    const Match* currentMatch() const override { return &match; }
    MatchPlayerPtr localMatchPlayer() const override { return local; }
};

class FakeView : public engine::Component, public IReplicatedView {
public:
    std::string playerID = "owner-1";
    Guid objectID = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    int32_t playerIDHash = 7;
    bool allow = true;
    bool hasData = true;
    NetworkHashtable data;
    RemoteMethodTable rpcs;
    SyncValueTable syncs;

    engine::Object& viewObject() override { return *this; }
    const std::string& currentPlayerID() const override { return playerID; }
    Guid currentObjectID() const override { return objectID; }
    int32_t currentPlayerIDHash() const override { return playerIDHash; }
    bool AllowChangingSyncValues() const override { return allow; }
    std::string viewObjectName() const override { return gameObject().GetName(); }
    // Null stands for an object without instantiation data, a different case from an empty table,
    // which hasData = true with an untouched data gives.
    NetworkHashtable* viewInstantiationData() override { return hasData ? &data : nullptr; }
    RemoteMethodTable& remoteMethods() override { return rpcs; }
    SyncValueTable& syncValues() override { return syncs; }
};

// A fresh engine, the networked-value registry and the recording network per test.
class ReplicationTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreRecordClasses();
        RegisterReplicationRecordClasses();
        auto* go = engine::GameObject::Create("registry");
        auto* manager = go->AddComponent<UnityDarkRiftManager>();
        manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
        manager->Initialize();
        // The service points at the fixture's own net member, so the token has to be released
        // before the fixture goes away.
        netService = engine::RegisterService<IReplicationNetwork>(&net);
        object = engine::GameObject::Create("Crate");
        view = object->AddComponent<FakeView>();
    }
    void TearDown() override {
        netService.Release();
        DarkRiftManager::Dispose();
        EngineTest::TearDown();
    }

    RecordingNetwork net;
    engine::ServiceToken netService;  // net as the replication network
    engine::GameObject* object = nullptr;
    FakeView* view = nullptr;
};

template <class T>
std::vector<uint8_t> Written(const T& record) {
    // The bytes are the record's payload alone: no message tag or length is put in front.
    MessageWriter w;
    record.Serialize(w);
    return w.bytes();
}

inline std::vector<uint8_t> Str(const std::string& s) {
    MessageWriter w;
    w.Write(s);
    return w.bytes();
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    // Parts join in argument order with nothing between them: {1,2}, {} and {3} give {1,2,3}.
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace replication_test
