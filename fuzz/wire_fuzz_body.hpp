#pragma once
// Feeds one input to the message reader: the header, then the payload read as a networked
// value, a key/value table and each small record; tags from 256 up read the payload as one
// record of every record type with a field list (the first payload byte picks it), and a
// record read whole must write bytes that read back to the same bytes. Bad input must only
// raise WireError.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/sync_values.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "platform/net/message.hpp"

namespace wire_fuzz {

inline void EnsureRegistry() {
    static bool done = [] {
        quelmark::RegisterCoreRecordClasses();
        quelmark::DarkRiftManager::Initialize();
        return true;
    }();
    (void)done;
}

template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const platform::net::WireError&) {
    }
}

using Factory = std::function<std::shared_ptr<platform::net::ISerializable>()>;

template <class T>
Factory Make() {
    return [] { return std::make_shared<T>(); };
}

// Every record type with a field list, of the lobby, match, game-server and replication records.
inline const std::vector<Factory>& RecordTypes() {
    using namespace quelmark;
    static const std::vector<Factory> all = {
        Make<Vector3Short>(), Make<BasicAuthentication>(), Make<ProfileChangeEvent>(),
        Make<LobbyPlayer>(), Make<MatchPlayer>(), Make<LobbyMatch>(), Make<Match>(), Make<SearchMatchRequest>(),
        Make<MatchFoundResponse>(), Make<MatchUpdate>(), Make<MatchID>(), Make<CustomMatchCodeRequest>(),
        Make<CustomMatchCodeResponse>(), Make<Invite>(), Make<KickMember>(), Make<PlayerJoinedParty>(),
        Make<PartyCreated>(), Make<TransferLeadershipRequest>(), Make<Party>(), Make<ChatMessage>(),
        Make<SvlFriendInfo>(), Make<UpdateCustomProperties>(), Make<SelectionResult>(), Make<MatchSettings>(),
        Make<LevelInfo>(), Make<LevelProgress>(), Make<MissionProgress>(), Make<BattlepassProgress>(),
        Make<ProgressReward>(), Make<PlayerProgressionResponse>(), Make<SimplifiedGenericMissionPlayer>(),
        Make<SimplifiedBattlePassPlayerStage>(), Make<SimplifiedBattlePassPlayerObject>(),
        Make<PlayerMissionResultContainer>(), Make<HitObjectReponse>(), Make<ExplosiveHitableResult>(),
        Make<ScanObjectsResult>(), Make<PingPositionResponse>(), Make<ConstructFortification>(),
        Make<PlayerTeamUpdate>(), Make<MatchResult>(), Make<NetworkBaseClass>(), Make<NetworkedObject>(),
        Make<DecreaseHealthEvent>(), Make<AddHealthEvent>(), Make<PlayerDiedEvent>(), Make<ObjectDestroyedEvent>(),
        Make<Parameter>(), Make<InterpolationData>(), Make<InterpolationRequest>(), Make<RPCEvent>(),
        Make<PingRequest>(), Make<AmmoPickupStream>(), Make<ThrowableStream>(), Make<DroneStream>(),
        Make<OperatorStream>(), Make<StreamContainer>(), Make<FreeForAllStream>(), Make<NetworkedKeyframe>(),
        Make<NetworkedAnimationCurve>(), Make<AnimationUpdate>(), Make<WallSharedIndexer>(), Make<SyncVar>(),
        Make<InterpolationResponse>(),
    };
    return all;
}

// A pick whose weapon list names one weapon twice holds fewer attachment or cosmetic lists
// than it read: its tables travel as bare lists keyed by weapon position, so written again they
// key differently. A record holding such a pick (itself, a player's, a match's or a result's
// players') is read and written, but not compared.
inline bool PickRoundTrips(const quelmark::SelectionResult* pick) {
    if (!pick || !pick->selectedWeapons) return true;
    std::vector<std::string> ids = *pick->selectedWeapons;
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

inline bool PlayersRoundTrip(const std::vector<quelmark::MatchPlayerPtr>& players) {
    return std::all_of(players.begin(), players.end(),
                       [](const quelmark::MatchPlayerPtr& p) { return !p || PickRoundTrips(p->selectionResult.get()); });
}

inline bool RoundTripsExactly(const platform::net::ISerializable& record) {
    if (const auto* pick = dynamic_cast<const quelmark::SelectionResult*>(&record)) return PickRoundTrips(pick);
    if (const auto* player = dynamic_cast<const quelmark::MatchPlayer*>(&record))
        return PickRoundTrips(player->selectionResult.get());
    if (const auto* match = dynamic_cast<const quelmark::Match*>(&record)) return PlayersRoundTrip(match->players);
    if (const auto* result = dynamic_cast<const quelmark::MatchResult*>(&record)) return PlayersRoundTrip(result->players);
    return true;
}

// One record from the payload; a record read whole is written and read again, and must give
// the same bytes the second time (what a field list writes, it reads). The profile is left
// out: its writer adds a byte its reader does not take, as the servers read it.
inline void FeedRecord(const platform::net::Message& m) {
    if (m.payload.empty()) return;
    const auto& types = RecordTypes();
    const Factory& make = types[m.payload[0] % types.size()];
    Try([&] {
        platform::net::MessageReader r(m.payload.data() + 1, m.payload.size() - 1);
        auto record = make();
        record->Deserialize(r);
        platform::net::MessageWriter first;
        record->Serialize(first);
        platform::net::MessageReader again(first.data(), first.length());
        auto copy = make();
        copy->Deserialize(again);
        platform::net::MessageWriter second;
        copy->Serialize(second);
        if (!RoundTripsExactly(*record)) return;
        if (first.bytes() != second.bytes() || again.remaining() != 0) __builtin_trap();
    });
}

inline void FeedWireInput(const uint8_t* data, size_t size) {
    EnsureRegistry();
    platform::net::Message m;
    try {
        m = platform::net::Message::Decode(data, size);
    } catch (const platform::net::WireError&) {
        return;
    }
    if (m.tag >= 256) return FeedRecord(m);
    // Low bits of the tag pick what the payload is read as.
    auto reader = [&] { return m.GetReader(); };
    switch (m.tag % 6) {
        case 0: Try([&] { auto r = reader(); quelmark::NetworkedValue v; v.Deserialize(r); }); break;
        case 1: {
            // Twice into the same table: the second read reuses what the first left.
            quelmark::NetworkHashtable t;
            Try([&] { auto r = reader(); t.Deserialize(r); quelmark::MessageWriter w; t.Serialize(w); });
            Try([&] { auto r = reader(); t.Deserialize(r); });
            break;
        }
        case 2: Try([&] { auto r = reader(); quelmark::PlayerProfile p; p.Deserialize(r); }); break;
        case 3: Try([&] { auto r = reader(); quelmark::ProfileChangeEvent e; e.Deserialize(r); quelmark::Vector3Short v; v.Deserialize(r); }); break;
        case 4: Try([&] { auto r = reader(); quelmark::Guid::ReadBytes(r); quelmark::Guid::ReadText(r); }); break;
        default: Try([&] { auto r = reader(); r.ReadStrings(); r.ReadBooleans(); r.ReadArray<double>(); r.ReadChars(); }); break;
    }
}

}  // namespace wire_fuzz
