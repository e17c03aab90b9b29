/*
 * Plays the game server's part for a custom match lobby inside the client's own process. A request
 * enters through MessageReceived, which unwraps the payload, finds the sender and picks a handler;
 * the handler checks its input, changes the shared room record and then answers through Send.
 * Input that fails a check leaves the room as it was. Opening has a fixed order: the connection
 * must name the room as its server and Authenticate must run before AddPlayer, or the first
 * answers are dropped. Confirm is the last step, because its callback destroys the room and passes
 * the record's contents on to the network manager.
 */
#include "offline_server/offline_custom_match.hpp"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/gamemode_data.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/modifiers.hpp"
#include "offline_server/gamemode_settings.hpp"

namespace quelmark::offline_server {

namespace {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

constexpr const char* kDefaultMap = "Mansion";

// Being noreturn, it lets the overrides below that promise a float or a reference end without a
// return statement.
[[noreturn]] void NotImplemented(const char* what) {
    throw std::logic_error(std::string("The custom match room does not support ") + what);
}

// A request's payload as it was boxed: the client wraps values in a NetworkedValue, which the
// loopback hands over as a record; a plain boxed value is taken as it stands.
const std::any& Unboxed(const std::any& data) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so an
    // unexpected payload simply falls through. The result refers into the boxed payload and is no
    // copy, so it must not be kept longer than that payload.
    if (const auto* record = std::any_cast<RecordPtr>(&data))
        if (const auto* value = dynamic_cast<const NetworkedValue*>(record->get())) return value->Value;
    return data;
}

// Null for every payload that is not exactly a std::string; even a boxed const char* does not
// match, since any_cast does no conversions.
const std::string* TextOf(const std::any& value) { return std::any_cast<std::string>(&value); }

// Null means that the payload held no T, or held a null pointer; callers treat both as the wrong
// kind.
template <class T>
std::shared_ptr<T> RecordOf(const std::any& value) {
    // any_cast compares the exact pointer type, so a record boxed under another pointer type is
    // missed here. The next test finds those boxed as a RecordPtr and checks their real class.
    if (const auto* typed = std::any_cast<std::shared_ptr<T>>(&value)) return *typed;
    if (const auto* record = std::any_cast<RecordPtr>(&value)) return std::dynamic_pointer_cast<T>(*record);
    return nullptr;
}

// Takes the mode either as the enum or as an int32_t and refuses every other number type. `mode`
// is written only on success.
bool ModeOf(const std::any& value, MatchGameModeType& mode) {
    int32_t number = 0;
    if (const auto* m = std::any_cast<MatchGameModeType>(&value))
        number = static_cast<int32_t>(*m);
    else if (const auto* i = std::any_cast<int32_t>(&value))
        number = *i;
    else
        return false;
    // A raw number may lie outside the enum, so it is checked before the cast back. The test
    // relies on FreeForAll being the lowest and Tutorial the highest mode accepted here.
    if (number < static_cast<int32_t>(MatchGameModeType::FreeForAll) ||
        number > static_cast<int32_t>(MatchGameModeType::Tutorial))
        return false;
    mode = static_cast<MatchGameModeType>(number);
    return true;
}

void RequestError(const std::string& text) { engine::Debug::LogError("Custom match room: " + text); }

}  // namespace

// ---------------------------------------------------------------- the shared record

void OfflineCustomRoom::Serialize(MessageWriter&) const {
    throw std::logic_error("The offline custom room is handed over by reference, never written");
}
void OfflineCustomRoom::Deserialize(MessageReader&) {
    throw std::logic_error("The offline custom room is handed over by reference, never read");
}

// ---------------------------------------------------------------- teams and sides

void OfflineCustomMatch::SetPlayerTeamAndSide(MatchGameModeType mode, const std::vector<MatchPlayerPtr>& players,
                                              MatchPlayer& player) {
    // Modes without teams clear both fields, which also wipes what an earlier mode left on the
    // player.
    if (!Modifiers::IsCQBGamemode(mode) && !Modifiers::IsTeamBasedFeaturedGamemode(mode)) {
        player.SetTeam(PlayerTeam::None);
        player.SetSide(PlayerSide::None);
        return;
    }
    // The player is left out of the count, so the same rule serves a newcomer who is not in the
    // list yet and a member who is being assigned again.
    const auto count = [&](PlayerTeam team) {
        return std::count_if(players.begin(), players.end(),
                             [&](const MatchPlayerPtr& p) { return p && p.get() != &player && p->team == team; });
    };
    // A tie goes to Resistance. Filling an empty room: 0 < 0 fails, so the first player joins
    // Resistance; 0 < 1 sends the second to LastOrder; 1 < 1 fails, so the third joins Resistance.
    if (count(PlayerTeam::LastOrder) < count(PlayerTeam::Resistance)) {
        player.SetTeam(PlayerTeam::LastOrder);
        player.SetSide(PlayerSide::Attacker);
    } else {
        player.SetTeam(PlayerTeam::Resistance);
        player.SetSide(PlayerSide::Defender);
    }
}

// ---------------------------------------------------------------- server calls

void OfflineCustomMatch::Authenticate(const std::string&) {
    client = engine::Ref<OfflineUnityClient>(
        StormvaleNetwork::hasInstance() ? dynamic_cast<OfflineUnityClient*>(StormvaleNetwork::instance()->localMatchClient())
                                        : nullptr);
    // Mode, settings and data are set together, because the edit handlers later accept only
    // records that fit gamemode_.
    room->mapName_ = kDefaultMap;
    room->gamemode_ = MatchGameModeType::FreeForAll;
    room->gamemodePlugin_ = std::make_shared<FreeForAllSettings>();
    room->gamemodeData_ = std::make_shared<match::FreeForAllGamemodeData>();
}

// The pointer is cleared only while it still names this room, so a server that has taken over the
// connection in the meantime stays attached.
void OfflineCustomMatch::OnDestroy() {
    OfflineUnityClient* c = client.get();
    if (c && c->server == static_cast<IServer*>(this)) c->server = nullptr;
}

void OfflineCustomMatch::AddPlayer(MatchPlayerPtr player) {
    if (!player) {
        RequestError("a missing player was not added");
        return;
    }
    // Both tests are needed: a room whose players were all kicked still has its creator, and the
    // next player to join does not take it over.
    if (room->players_.empty() && room->creatorId_.empty()) room->creatorId_ = player->playerID;
    player->SetPing(0);
    SetPlayerTeamAndSide(room->gamemode_, room->players_, *player);
    room->players_.push_back(player);
    // Sent after the player was appended, so the record the client receives already lists that
    // player. The local player therefore needs no separate join message.
    Send(RS::AuthenticatedForCustomMatch, std::shared_ptr<ICustomLobby>(room));
    if (player->playerID != StormvaleNetwork::playfabId()) Send(RS::OnPlayerJoinedCustomMatch, RecordPtr(player));
}

// Appends to the players already present and takes the new ones as they are: unlike AddPlayer it
// assigns no team, names no creator and sends nothing.
void OfflineCustomMatch::SetPlayers(std::vector<MatchPlayerPtr> players) {
    for (auto& p : players)
        if (p) room->players_.push_back(std::move(p));
}

void OfflineCustomMatch::RemovePlayer(MatchPlayerPtr) { NotImplemented("RemovePlayer"); }
float OfflineCustomMatch::GetDamageForHitImpact(const HitObjectRequest&, float) { NotImplemented("GetDamageForHitImpact"); }
void OfflineCustomMatch::OnPlayerDied(const std::shared_ptr<NetworkedObject>&, const std::shared_ptr<NetworkedObject>&) {
    NotImplemented("OnPlayerDied");
}
const std::vector<std::shared_ptr<IServerModule>>& OfflineCustomMatch::serverModules() const {
    NotImplemented("GetModule");
}
void OfflineCustomMatch::SetGamemodeData(std::shared_ptr<IGamemodeData>) { NotImplemented("SetGamemodeData"); }
void OfflineCustomMatch::SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) {
    NotImplemented("SetGamemodeSettings");
}

// ---------------------------------------------------------------- requests

MatchPlayerPtr OfflineCustomMatch::Find(const std::string& playerId) const {
    for (const auto& p : room->players_)
        if (p && p->playerID == playerId) return p;
    return nullptr;
}

MatchPlayerPtr OfflineCustomMatch::Sender(int customPlayerId) const {
    // Zero counts as no id. A hash that nobody in the room has also falls back to the local
    // player, and the result is null when that player is not in the list either, so handlers must
    // cope with a null sender.
    if (customPlayerId != 0)
        for (const auto& p : room->players_)
            if (p && p->playerIDHash == customPlayerId) return p;
    return Find(StormvaleNetwork::playfabId());
}

bool OfflineCustomMatch::IsCreator(const MatchPlayerPtr& player) const {
    // The test for an empty creatorId_ keeps a player with an empty id from passing as the creator
    // of a room that has none.
    return player && !room->creatorId_.empty() && player->playerID == room->creatorId_;
}

void OfflineCustomMatch::Send(GameServerResponseTags tag, std::any payload) {
    OfflineUnityClient* c = client.get();
    // Messages are dropped silently without a loopback client, after OnDestroy has detached the
    // room, or once another server holds the connection.
    if (!c || c->server != static_cast<IServer*>(this)) return;
    OfflineMessageReceivedEventsArgs envelope(static_cast<uint16_t>(tag), std::move(payload));
    c->InvokeMessageReceived(envelope);
}

void OfflineCustomMatch::MessageReceived(OfflineMessageReceivedEventsArgs& args) {
    const MatchPlayerPtr sender = Sender(args.customPlayerId);
    const std::any& value = Unboxed(args.data);
    switch (static_cast<RQ>(args.Tag)) {
        case RQ::EditMapName: return EditMapName(value);
        case RQ::EditGamemode: return EditGamemode(value);
        case RQ::EditGamemodePlugin: return EditGamemodePlugin(value);
        case RQ::EditGamemodeData: return EditGamemodeData(value);
        case RQ::ConfirmCustomMatch: return Confirm(sender);
        // Leaving is nothing more than destroying the component; OnDestroy then detaches it from
        // the connection.
        case RQ::LeaveCustomMatch: engine::Destroy(this); return;
        case RQ::ChangeTeamCustomMatch: return ChangeTeam(sender, value);
        case RQ::KickFromCustomMatch: return Kick(sender, value);
        default: return;
    }
}

void OfflineCustomMatch::EditMapName(const std::any& value) {
    const std::string* map = TextOf(value);
    if (!map) {
        RequestError("a map name that is no text was ignored");
        return;
    }
    // The record is changed before the message goes out, so a client that reads the shared room
    // while handling the answer finds the new name.
    room->mapName_ = *map;
    Send(RS::EditMapName, *map);
}

void OfflineCustomMatch::EditGamemode(const std::any& value) {
    MatchGameModeType mode{};
    if (!ModeOf(value, mode)) {
        RequestError("a mode change without a known mode was ignored");
        return;
    }
    // TeamDeathmatch and the tutorial have no room records: the room stays as it was.
    std::shared_ptr<GamemodeSettings> settings;
    std::shared_ptr<IGamemodeData> data;
    if (mode != MatchGameModeType::TeamDeathmatch && mode != MatchGameModeType::Tutorial) {
        settings = CreateGamemodeSettings(mode);
        data = match::CreateGamemodeData(mode);
    }
    // Everything that can be refused is settled before the first change, so mode, records and
    // teams never get out of step with each other.
    if (!settings || !data) {
        RequestError("the mode " + MatchGameModeTypeName(mode) + " cannot be played in a custom match");
        return;
    }
    room->gamemode_ = mode;
    // All teams are cleared before any is assigned, because SetPlayerTeamAndSide counts the whole
    // list and leftover teams would sway it. In a team mode four players then become Resistance,
    // LastOrder, Resistance, LastOrder, by list order alone.
    for (auto& p : room->players_) {
        if (!p) continue;
        p->SetTeam(PlayerTeam::None);
        p->SetSide(PlayerSide::None);
    }
    for (auto& p : room->players_)
        if (p) SetPlayerTeamAndSide(mode, room->players_, *p);
    // The match settings move to the new mode's record by pointer, so they survive a change of
    // mode. Without old ones the new record keeps its own.
    if (room->gamemodePlugin_ && room->gamemodePlugin_->gamemodeMatchSettings)
        settings->gamemodeMatchSettings = room->gamemodePlugin_->gamemodeMatchSettings;
    room->gamemodePlugin_ = settings;
    room->gamemodeData_ = data;
    // The room already holds its own pointers to both records, so moving the locals takes nothing
    // from it. The players travel along because their teams may just have changed.
    Send(RS::EditGamemode,
         RecordPtr(std::make_shared<UpdateGamemodeDataEvent>(mode, room->players_, std::move(data), std::move(settings))));
}

// The mode's server takes only records of its own mode: another mode's record would fail the
// start, so the room keeps records of its current mode only.
namespace {
// typeid on the dereferenced records compares their real classes, and exactly: a class derived
// from the mode's own record is refused too. A null `fresh`, for a mode without a record, gives
// false before it is dereferenced.
template <class Record, class Fresh>
bool OfTheRoomsMode(const Record& record, const Fresh& fresh) {
    return fresh && typeid(record) == typeid(*fresh);
}
}  // namespace

void OfflineCustomMatch::EditGamemodePlugin(const std::any& value) {
    auto settings = RecordOf<GamemodeSettings>(value);
    if (!settings) {
        RequestError("mode settings of the wrong kind were ignored");
        return;
    }
    // The new settings object is made only to compare its class and is dropped again.
    if (!OfTheRoomsMode(*settings, CreateGamemodeSettings(room->gamemode_))) {
        RequestError("mode settings of another mode than " + MatchGameModeTypeName(room->gamemode_) + " were ignored");
        return;
    }
    room->gamemodePlugin_ = settings;
    Send(RS::EditGamemodePlugin, RecordPtr(std::move(settings)));
}

void OfflineCustomMatch::EditGamemodeData(const std::any& value) {
    auto data = RecordOf<IGamemodeData>(value);
    // Send needs the data as a record, so this casts across to the object's other base. Casting a
    // null pointer gives null, so the one test below covers both a wrong payload and data that
    // cannot be sent.
    auto record = std::dynamic_pointer_cast<ISerializable>(data);
    if (!record) {
        RequestError("mode data of the wrong kind were ignored");
        return;
    }
    if (!OfTheRoomsMode(*data, match::CreateGamemodeData(room->gamemode_))) {
        RequestError("mode data of another mode than " + MatchGameModeTypeName(room->gamemode_) + " were ignored");
        return;
    }
    room->gamemodeData_ = std::move(data);
    Send(RS::EditGamemodeData, RecordPtr(std::move(record)));
}

void OfflineCustomMatch::Confirm(const MatchPlayerPtr& sender) {
    if (!IsCreator(sender)) return;
    // Missing settings are filled in so that the map name has a place to go; if the mode yields
    // none, the start goes on without it.
    if (!room->gamemodePlugin_) room->gamemodePlugin_ = CreateGamemodeSettings(room->gamemode_);
    if (room->gamemodePlugin_) {
        if (!room->gamemodePlugin_->gamemodeMatchSettings)
            room->gamemodePlugin_->gamemodeMatchSettings = std::make_shared<MatchSettings>();
        // The map is written only now, so the last name chosen counts, even when the settings were
        // replaced after the map was picked.
        room->gamemodePlugin_->gamemodeMatchSettings->matchCustomProperties.UpdateKeyValue("map", room->mapName_);
    }
    // This must precede the callback: once the room is detached, Send drops everything. The
    // callback runs from a copy, so it does not depend on completeCb, which belongs to the room
    // being destroyed.
    Send(RS::StartCustomMatch);
    // The callback removes this room: nothing of it is touched afterwards.
    if (auto cb = completeCb) cb();
}

void OfflineCustomMatch::ChangeTeam(const MatchPlayerPtr& sender, const std::any& value) {
    const std::string* id = TextOf(value);
    if (!id) {
        RequestError("a team change without a player id was ignored");
        return;
    }
    MatchPlayerPtr target = Find(*id);
    if (!target) {
        RequestError("a team change for a player who is not in the room was ignored");
        return;
    }
    // The creator may move anyone, other players only themselves. A null sender is neither, since
    // `target` is not null here.
    if (!IsCreator(sender) && sender != target) return;
    // A plain switch that does not balance the teams: Resistance goes to LastOrder, and everything
    // else, None included, goes to Resistance.
    if (target->team == PlayerTeam::Resistance) {
        target->SetTeam(PlayerTeam::LastOrder);
        target->SetSide(PlayerSide::Attacker);
    } else {
        target->SetTeam(PlayerTeam::Resistance);
        target->SetSide(PlayerSide::Defender);
    }
    Send(RS::ChangeTeamCustomMatch, RecordPtr(target));
}

void OfflineCustomMatch::Kick(const MatchPlayerPtr& sender, const std::any& value) {
    const std::string* id = TextOf(value);
    if (!id) {
        RequestError("a kick without a player id was ignored");
        return;
    }
    if (!IsCreator(sender)) return;
    auto& players = room->players_;
    auto it = std::find_if(players.begin(), players.end(), [&](const MatchPlayerPtr& p) { return p && p->playerID == *id; });
    if (it == players.end()) {
        RequestError("a kick of a player who is not in the room was ignored");
        return;
    }
    // Only the room's own pointer to the player is released. creatorId_ stays as it is, so
    // ownership does not pass on when the creator's own entry is removed.
    players.erase(it);
}

// ---------------------------------------------------------------- opening a room

OfflineCustomMatch* OpenOfflineCustomMatch(OfflineLobby& lobby) {
    if (!StormvaleNetwork::hasInstance()) {
        engine::Debug::LogError("Custom match room: there is no network manager to open it on");
        return nullptr;
    }
    StormvaleNetwork* net = StormvaleNetwork::instance();
    auto* connection = net->InitializeMatchClient<OfflineUnityClient>();
    auto* room = lobby.gameObject().AddComponent<OfflineCustomMatch>();
    // Must come before AddPlayer, whose Send compares this pointer with the room.
    connection->server = room;
    // Also before AddPlayer: it sets the client that Send uses and the mode by which the player's
    // team is chosen.
    room->Authenticate(std::string());
    room->AddPlayer(std::make_shared<MatchPlayer>(StormvaleNetwork::playfabId(), StormvaleNetwork::playerName(), false));
    // The callback is stored in the room itself and may run after the room is gone, so it holds a
    // reference it can test instead of a bare pointer.
    engine::Ref<OfflineCustomMatch> self(room);
    room->ListenToSetupComplete([self] {
        OfflineCustomMatch* r = self.get();
        if (!r || !StormvaleNetwork::hasInstance()) return;
        // Taking a share of the record before Destroy keeps it alive, so the handover below reads
        // nothing from the component.
        const std::shared_ptr<OfflineCustomRoom> state = r->room;
        engine::Destroy(r);
        StormvaleNetwork::instance()->SetupOfflineClient(state->gamemode_, state->mapName_, state->gamemodeData_,
                                                         state->gamemodePlugin_, state->players_);
    });
    return room;
}

engine::ServiceToken RegisterOfflineCustomMatch() {
    return engine::RegisterService<OfflineLobby::CustomMatchService>(
        [](OfflineLobby& lobby) { OpenOfflineCustomMatch(lobby); });
}

}  // namespace quelmark::offline_server

namespace qos = quelmark::offline_server;
using QmOfflineCustomMatch = qos::OfflineCustomMatch;
QM_REFLECT(QmOfflineCustomMatch) {
    engine::reflect::Type<qos::OfflineCustomMatch>("OfflineCustomMatch").Base<engine::Component>();
}
