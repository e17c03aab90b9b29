/*
 * Pins the text name of each listed record and network component against the type registry. The
 * record test compares three sources, the literal in the list, TypeName() on a fresh record and
 * the registry entry, and then looks the entry up again by name. The component test goes by type
 * alone and creates no component. Neither test uses a fixture or calls a registration function, so
 * the registry entries have to be in place before the test bodies run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"
#include "net/panels/lobby_panels.hpp"
#include "net/panels/reconnect_panels.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/bot_sync.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/spawn_records.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/sync_values.hpp"
#include "net/replication/transform_sync.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/session/network_listeners.hpp"
#include "net/session/network_static_behaviour.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

using namespace quelmark;

namespace {

// One row of the record list. The C++ type is the key for the registry lookup and the name is the
// expected text; the function delays making the record until the loop reaches the row.
struct NamedRecord {
    std::type_index type;
    std::string name;
    std::function<std::string()> typeName;  // a fresh record's TypeName()
};

// Builds a row from the class and the literal name. T has to be default-constructible, since its
// name is asked of a temporary T(). The literal is passed separately rather than taken from the
// class, so that a changed TypeName() shows up as a mismatch instead of changing both sides.
template <class T>
NamedRecord Named(std::string name) {
    // The temporary record is gone when the lambda returns, so the name is copied into a
    // std::string first.
    return NamedRecord{typeid(T), std::move(name), [] { return std::string(T().TypeName()); }};
}

}  // namespace

// The names records carry on the wire (in front of networked values, in the record
// catalogue, in refusals), each from the record's one entry in the type registry.
TEST(RecordTypeNames, EveryRecordIsRegisteredUnderTheNameItCarriesOnTheWire) {
    // The strings are compared letter for letter, capitals included (SvlFriendInfo, RPCEvent,
    // MatchID), and they are what a peer reads in front of a value. Renaming a C++ class must
    // therefore leave its string here as it is, or the wire format changes with it. A new record
    // is covered only once it has a row of its own.
    const std::vector<NamedRecord> records = {
        Named<PlayerTeamUpdate>("PlayerTeamUpdate"),
        Named<SpawnPointBase>("SpawnPointBase"),
        Named<SpawnPoint>("SpawnPoint"),
        Named<MatchResult>("MatchResult"),
        Named<UpdateGamemodeDataEvent>("UpdateGamemodeDataEvent"),
        Named<HitObjectRequest>("HitObjectRequest"),
        Named<HitBodyPartRequest>("HitBodyPartRequest"),
        Named<HitObjectReponse>("HitObjectReponse"),
        Named<ExplosiveHitableResult>("ExplosiveHitableResult"),
        Named<ScanObjectsResult>("ScanObjectsResult"),
        Named<PingPositionResponse>("PingPositionResponse"),
        Named<ConstructFortification>("ConstructFortification"),
        Named<LobbyPlayer>("LobbyPlayer"),
        Named<MatchPlayer>("MatchPlayer"),
        Named<LobbyMatch>("LobbyMatch"),
        Named<Match>("Match"),
        Named<CustomLobby>("CustomLobby"),
        Named<SearchMatchRequest>("SearchMatchRequest"),
        Named<MatchFoundResponse>("MatchFoundResponse"),
        Named<MatchUpdate>("MatchUpdate"),
        Named<MatchID>("MatchID"),
        Named<CustomMatchCodeRequest>("CustomMatchCodeRequest"),
        Named<CustomMatchCodeResponse>("CustomMatchCodeResponse"),
        Named<Invite>("Invite"),
        Named<KickMember>("KickMember"),
        Named<PlayerJoinedParty>("PlayerJoinedParty"),
        Named<PartyCreated>("PartyCreated"),
        Named<TransferLeadershipRequest>("TransferLeadershipRequest"),
        Named<Party>("Party"),
        Named<ChatMessage>("ChatMessage"),
        Named<SvlFriendInfo>("SvlFriendInfo"),
        Named<UpdateCustomProperties>("UpdateCustomProperties"),
        Named<SelectionResult>("SelectionResult"),
        Named<MatchSettings>("MatchSettings"),
        Named<LevelInfo>("LevelInfo"),
        Named<LevelProgress>("LevelProgress"),
        Named<MissionProgress>("MissionProgress"),
        Named<BattlepassProgress>("BattlepassProgress"),
        Named<ProgressReward>("ProgressReward"),
        Named<PlayerProgressionResponse>("PlayerProgressionResponse"),
        Named<SimplifiedGenericMissionPlayer>("SimplifiedGenericMissionPlayer"),
        Named<SimplifiedBattlePassPlayerStage>("SimplifiedBattlePassPlayerStage"),
        Named<SimplifiedBattlePassPlayerObject>("SimplifiedBattlePassPlayerObject"),
        Named<PlayerMissionResultContainer>("PlayerMissionResultContainer"),
        Named<PingRequest>("PingRequest"),
        Named<InterpolationData>("InterpolationData"),
        Named<InterpolationRequest>("InterpolationRequest"),
        Named<InterpolationResponse>("InterpolationResponse"),
        Named<NetworkBaseClass>("NetworkBaseClass"),
        Named<NetworkedObject>("NetworkedObject"),
        Named<DecreaseHealthEvent>("DecreaseHealthEvent"),
        Named<AddHealthEvent>("AddHealthEvent"),
        Named<PlayerDiedEvent>("PlayerDiedEvent"),
        Named<ObjectDestroyedEvent>("ObjectDestroyedEvent"),
        Named<Parameter>("Parameter"),
        Named<AnimationUpdate>("AnimationUpdate"),
        Named<WallSharedIndexer>("WallSharedIndexer"),
        Named<RPCEvent>("RPCEvent"),
        Named<DarkRiftStream>("DarkRiftStream"),
        Named<AmmoPickupStream>("AmmoPickupStream"),
        Named<ThrowableStream>("ThrowableStream"),
        Named<DroneStream>("DroneStream"),
        Named<OperatorStream>("OperatorStream"),
        Named<StreamContainer>("StreamContainer"),
        Named<MatchStream>("MatchStream"),
        Named<FreeForAllStream>("FreeForAllStream"),
        Named<NetworkedKeyframe>("NetworkedKeyframe"),
        Named<NetworkedAnimationCurve>("NetworkedAnimationCurve"),
        Named<SyncVar>("SyncVar"),
        Named<NetworkedValue>("NetworkedValue"),
        Named<Vector3Short>("Vector3Short"),
        Named<NetworkHashtable>("NetworkHashtable"),
        Named<BasicAuthentication>("BasicAuthentication"),
        Named<PlayerProfile>("PlayerProfile"),
        Named<ProfileChangeEvent>("ProfileChangeEvent"),
    };
    // The checks with EXPECT let the loop go on, so one run reports the wrong names of several
    // records together.
    for (const NamedRecord& r : records) {
        EXPECT_EQ(r.typeName(), r.name);
        // This lookup goes by C++ type, so it finds the entry even when its name is wrong, and the
        // name check below can then report the difference.
        const engine::reflect::TypeInfo* info = engine::reflect::Find(r.type);
        // An assertion here, because the next line dereferences info. The first unregistered
        // record ends the test and the rows after it are not looked at.
        ASSERT_NE(info, nullptr) << r.name << " is not in the type registry";
        EXPECT_EQ(info->name(), r.name);
        // Looking up by name must give the very same entry, not just one with an equal name. If
        // two types were registered under one name, the lookup could return only one of them and
        // the row of the other would fail here.
        EXPECT_EQ(engine::reflect::Find(r.name), info) << r.name;
    }
}

// The network components answer typeName() from the same registry entries.
TEST(RecordTypeNames, EveryNetworkComponentIsRegisteredUnderItsName) {
    // A component is listed by typeid alone, without a fresh object as for the records, so what is
    // checked is the registry entry and not a call to typeName(). Entries that exist only in some
    // builds need the same preprocessor condition here as on the class, since typeid needs the
    // complete type.
    const std::vector<std::pair<std::type_index, std::string>> components = {
        {typeid(RequeueButton), "RequeueButton"},
        {typeid(PartyPreview), "PartyPreview"},
#ifdef QM_DEVELOPER_BUILD
        {typeid(ServerStressTest), "ServerStressTest"},
#endif
        {typeid(ReAuthenticatePanel), "ReAuthenticatePanel"},
        {typeid(ReconnectToMatchPanel), "ReconnectToMatchPanel"},
        {typeid(AnimationNetwork), "AnimationNetwork"},
        {typeid(ThrowableNetwork), "ThrowableNetwork"},
        {typeid(AIAgentControllerNetwork), "AIAgentControllerNetwork"},
        {typeid(OfflineComponent), "OfflineComponent"},
        {typeid(NetworkView), "NetworkView"},
        {typeid(AINetworkView), "AINetworkView"},
        {typeid(NetworkedCollider), "NetworkedCollider"},
        {typeid(NetworkedBodyPartCollider), "NetworkedBodyPartCollider"},
        {typeid(TransformNetwork), "TransformNetwork"},
        {typeid(RigidbodyNetwork), "RigidbodyNetwork"},
        {typeid(CharacterControllerNetwork), "CharacterControllerNetwork"},
        {typeid(OfflineLobby), "OfflineLobby"},
        {typeid(ChatBase), "ChatBase"},
        {typeid(NetworkStaticBehaviour), "NetworkStaticBehaviour"},
        {typeid(StormvaleNetwork), "StormvaleNetwork"},
    };
    // The loop binds each pair by reference; type is the lookup key and name serves both as the
    // expected text and in the failure message.
    for (const auto& [type, name] : components) {
        const engine::reflect::TypeInfo* info = engine::reflect::Find(type);
        // As for the records, a missing entry ends the test before info is dereferenced.
        ASSERT_NE(info, nullptr) << name << " is not in the type registry";
        // Only the direction from type to name is checked for components; the lookup by name is
        // left to the record test.
        EXPECT_EQ(info->name(), name);
    }
}
