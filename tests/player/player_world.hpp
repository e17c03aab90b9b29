#pragma once
// The replication world (offline loopback, "me" hash 1 and "p2" hash 2) with the authored
// assets, the player types and the test operator catalogue: the template "1998" and one
// operator of each tier with its body and the shared arms.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/recording_audio.hpp"
#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/assets.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/body_parts.hpp"
#include "player/character_arms_entity.hpp"
#include "player/controller_handler.hpp"
#include "player/controllers.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/test_item_catalogue.hpp"

namespace player_world {

using namespace quelmark;
using namespace quelmark::player;
using RS = GameServerResponseTags;

class PlayerWorldTest : public replication_world::WorldTest {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterPlayerTypes();
        replication_world::WorldTest::SetUp();
        stateDataFactory = RegisterOperatorStateDataFactory();
        backend::RegisterItemModel();
        audio = &platform::UseRecordingAudio();
        catalogue.items.clear();
        for (const char* id : {"1998", "TestOpLow", "TestOpMedium", "TestOpHigh", "TestArms"})
            catalogue.items.push_back(backend::LoadItemAsset(std::string("items/") + id));
        testsupport::VoiceRecorder().Reset();
        testsupport::AudioRecorder().calls.clear();  // registered before anything spawns
        FrontendFx::Reset();
        match->players[0]->SetSide(PlayerSide::Attacker);
        match->players[1]->SetSide(PlayerSide::Defender);
        match->players[1]->playerName = "Second";
        // The look settings are read from the save store, which verifies its version when it
        // starts (an error on a fresh store): start it before the test.
        SaveLoadManager::instance();
        Frames(1);
        log.Clear();
    }
    void TearDown() override {
        stateDataFactory.Release();
        catalogue.items.clear();
        replication_world::WorldTest::TearDown();
        engine::Assets::ResetForTests();
    }

    std::shared_ptr<ItemObject> Template() { return ItemCatalogue().GetItemFromIDSync("1998"); }

    static std::shared_ptr<NetworkHashtable> SpawnData(const std::string& operatorId, bool protectedSpawn = false) {
        auto table = std::make_shared<NetworkHashtable>();
        SelectionResult selection;
        selection.SetOperator(operatorId);
        table->Add("selection", RecordPtr(std::make_shared<SelectionResult>(selection)));
        if (protectedSpawn) table->Add("inSpawnProtection", true);
        return table;
    }

    // The local player's operator, spawned through the loopback client.
    PlayerEntity* SpawnLocal(const std::string& operatorId = "TestOpMedium", bool protectedSpawn = false) {
        SelectionResult selection;
        selection.SetOperator(operatorId);
        engine::GameObject* go = nullptr;
        if (protectedSpawn) {
            go = net->InstantiateObject(Template(), engine::Vector3{}, engine::Quaternion::identity(),
                                        SpawnData(operatorId, true), 0);
        } else {
            go = net->InstantiateOperator(Template(), selection, engine::Vector3{}, engine::Quaternion::identity(), 0);
        }
        return go ? go->GetComponent<PlayerEntity>() : nullptr;
    }

    // Another player's operator as the server announces it (SpawnedNetworkedObject).
    Guid SpawnRemote(const std::string& operatorId = "TestOpMedium", std::shared_ptr<NetworkHashtable> data = nullptr,
                     engine::Vector3 at = {5, 0, 0}) {
        auto record = std::make_shared<NetworkedObject>();
        record->objectID = "1998";
        record->playerID = "p2";
        record->gameobjectID = Guid::NewGuid();
        record->position = at;
        record->instantiationData = data ? data : SpawnData(operatorId);
        OfflineMessageReceivedEventsArgs spawned(static_cast<uint16_t>(RS::SpawnedNetworkedObject), RecordPtr(record));
        client->InvokeMessageReceived(spawned);
        return record->gameobjectID;
    }
    PlayerEntity* EntityOf(const Guid& id) {
        NetworkView* v = net->allNetworkedObjects().Find(id);
        return v ? v->GetComponent<PlayerEntity>() : nullptr;
    }
    // Spawns the remote copy and steps until its arms arrive (or the frames run out).
    PlayerEntity* SpawnRemoteReady(const std::string& operatorId = "TestOpMedium") {
        Guid id = SpawnRemote(operatorId);
        for (int i = 0; i < 20 && !(EntityOf(id) && EntityOf(id)->playerArmsEntity()); ++i) Frames(1);
        return EntityOf(id);
    }
    PlayerEntity* SpawnLocalReady(const std::string& operatorId = "TestOpMedium", bool protectedSpawn = false) {
        PlayerEntity* e = SpawnLocal(operatorId, protectedSpawn);
        engine::Ref<PlayerEntity> ref(e);
        for (int i = 0; i < 20 && ref && !ref->playerArmsEntity(); ++i) Frames(1);
        return ref.get();
    }

    platform::RecordingAudioService* audio = nullptr;
    engine::ServiceToken stateDataFactory;
};

}  // namespace player_world
