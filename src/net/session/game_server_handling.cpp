// The network manager's handling of game-server messages, the authentication answer, the
// match stream and state changes, and the loss of the game-server connection.

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "core/frame_delay_manager.hpp"
#include "engine/log.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/game_message.hpp"
#include "net/session/lobby_requests.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

using RS = GameServerResponseTags;

// Counts and logs instead of throwing, so without a replication handler only the replication part
// of a message is lost and the session goes on.
void DroppingReplicationHandler::Drop(const char* operation) {
    ++dropped;
    engine::Debug::LogWarning(std::string(operation) +
                              ": no replication handler, game-server message dropped");
}

namespace {

// A known tag prints as its name with the number in brackets, an unknown one as the bare number,
// so the error log can describe any tag.
std::string TagText(uint16_t tag) {
    auto t = ToGameServerResponseTag(tag);
    return t ? std::string(ResponseInfo(*t).name) + " (" + std::to_string(tag) + ")" : std::to_string(tag);
}

// Errors pass through to DispatchGameMessage, so a record that was only partly read never reaches
// a handler.
template <class T>
std::shared_ptr<T> Read(MessageReader& r) {
    auto record = std::make_shared<T>();
    record->Deserialize(r);
    return record;
}

// A record that ends the message: a value of an unknown type inside it arrives null (with
// what was read before it), as nothing after it needs to be found.
template <class T>
std::shared_ptr<T> ReadLast(MessageReader& r) {
    // Created outside the try block, so the fields read before the unknown value survive. Other
    // errors still pass through. The reader's position is unreliable after a catch, which is why
    // this suits only the last record of a message.
    auto record = std::make_shared<T>();
    try {
        record->Deserialize(r);
    } catch (const UnknownNetworkedValueType& e) {
        engine::Debug::LogWarning("Unknown networked value type \"" + e.typeName +
                                  "\" received; it arrives without a value");
    }
    return record;
}

// The payload record of a loopback message; a missing one is an error.
template <class T>
std::shared_ptr<T> Payload(const OfflineMessageReceivedEventsArgs& args) {
    // A box that holds the right pointer type but a null pointer goes straight to the throw;
    // GetDataAs is tried only when the box holds something else. Callers therefore always get a
    // non-null record.
    if (auto* typed = std::any_cast<std::shared_ptr<T>>(&args.data)) {
        if (*typed) return *typed;
    } else if (auto r = args.GetDataAs<T>()) {
        return r;
    }
    throw std::runtime_error(std::string("missing ") + T().TypeName() + " payload");
}

// A mode-data object from a boxed value: a record implementing it, or the object itself.
bool AsGamemodeData(const std::any& value, std::shared_ptr<IGamemodeData>& out) {
    out = nullptr;
    // An empty box is a valid "no data": the result is true with a null object. Callers must tell
    // this from false, which means a value of the wrong kind.
    if (!value.has_value()) return true;
    if (auto* r = std::any_cast<RecordPtr>(&value)) {
        out = std::dynamic_pointer_cast<IGamemodeData>(*r);
        // A null record passes as "no data"; a record that does not implement the interface is
        // refused.
        return out != nullptr || !*r;
    }
    if (auto* d = std::any_cast<std::shared_ptr<IGamemodeData>>(&value)) {
        out = *d;
        return true;
    }
    return false;
}

bool AsSettings(const NetworkedValue* value, std::shared_ptr<GamemodeSettings>& out) {
    out = nullptr;
    // No value at all fits and gives null settings; a value that is present has to convert.
    if (!value) return true;
    return value->TryGetValue(out);
}

// Null slots in the list are skipped, and an unknown id gives null, so each caller has to check
// the result or pass the null on knowingly.
MatchPlayerPtr FindPlayer(const std::vector<MatchPlayerPtr>& players, const std::string& id) {
    for (auto& p : players)
        if (p && p->playerID == id) return p;
    return nullptr;
}

void RemovePlayer(std::vector<MatchPlayerPtr>& players, const std::string& id) {
    // Removes the first match only; an unknown id changes nothing.
    auto it = std::find_if(players.begin(), players.end(),
                           [&](const MatchPlayerPtr& p) { return p && p->playerID == id; });
    if (it != players.end()) players.erase(it);
}

// Where a payload comes from: the online reader, or the loopback's payload object.
struct PayloadSource {
    // The two receivers set exactly one of these pointers. Decoders test offline first and then
    // use the reader without a check.
    MessageReader* reader = nullptr;
    const OfflineMessageReceivedEventsArgs* offline = nullptr;
};
using Decoder = void (*)(const PayloadSource&, GameMessage&);

// The decoder of each tag the manager reads itself (none: no payload, one not read, or one the
// replication code reads); the same row serves online and offline.
Decoder DecoderOf(uint16_t tag);

// The one place a game-server message that cannot be read or applied is caught: its tag and
// what failed (a field error names the record and the field) are logged, and it is skipped.
template <class Handle>
void DispatchGameMessage(uint16_t tag, bool offline, Handle&& handle) {
    // Covers decoding and applying alike. A handler that throws halfway leaves behind what it has
    // already changed; only the rest of that message is skipped, and the next message is handled
    // normally.
    try {
        handle();
    } catch (const std::exception& e) {
        engine::Debug::LogError(
            std::string(offline ? "Offline game-server message " : "Game-server message ") + TagText(tag) +
            " could not be handled: " + e.what());
    }
}

}  // namespace

// ---------------------------------------------------------------- frames

void StormvaleNetwork::OnGameServerMessageReceived(IUnityClient&, MessageReceivedEventArgs& args) {
    const uint16_t tag = args.tag();
    DispatchGameMessage(tag, false, [&] {
        MessageReader r = args.GetReader();
        // The reason is only stored here, without going to the router. OnGameServerDisconnected
        // reports it when the connection is lost.
        if (tag == TagOf(RS::DisconnectionReason)) {
            gameserverDisconnectReason = ReadDisconnectionReason(r);
            return;
        }
        // Tags outside the known range are ignored without a log entry.
        if (tag < 1 || tag > kLastGameServerResponseTag) return;
        GameMessage m;
        // Points at a reader local to this call, so it is valid only until Dispatch returns; work
        // put off to a later frame must not keep it.
        m.payload.reader = &r;
        // Without a decoder the reader still stands at the start of the payload, where the
        // replication code expects to begin.
        if (Decoder decode = DecoderOf(tag)) decode(PayloadSource{&r, nullptr}, m);
        gameRouter_.Dispatch(tag, *this, m);
    });
}

void StormvaleNetwork::OnGameServerMessageReceived(IUnityClient&, OfflineMessageReceivedEventsArgs& args) {
    const uint16_t tag = args.Tag;
    DispatchGameMessage(tag, true, [&] {
        if (tag == TagOf(RS::DisconnectionReason)) {
            // The loopback may box the reason as the enum or as its number. Anything else makes
            // the second cast throw, and the message is logged and skipped.
            if (auto* reason = std::any_cast<DisconnectionReason>(&args.data))
                gameserverDisconnectReason = *reason;
            else
                gameserverDisconnectReason =
                    static_cast<DisconnectionReason>(std::any_cast<uint16_t>(args.data));
            return;
        }
        // UpdateProfile (53) does not exist offline.
        if (tag < 1 || tag >= TagOf(RS::UpdateProfile)) return;
        MessageReader streamReader;  // object and match streams travel as a writer offline
        GameMessage m;
        m.offline = true;
        m.payload.offline = &args;
        // For these two tags the payload has both pointers set. The reader is declared outside
        // this block because the payload keeps its address until Dispatch returns.
        if (tag == TagOf(RS::SyncCustomValues) || tag == TagOf(RS::SendMatchStream)) {
            streamReader = args.GetAsReader();
            m.payload.reader = &streamReader;
        }
        if (Decoder decode = DecoderOf(tag)) decode(PayloadSource{nullptr, &args}, m);
        gameRouter_.Dispatch(tag, *this, m);
    });
}

namespace {

// A record into its field of the message: read online (ReadLast: a table may end it), the
// loopback's object offline.
template <class T, auto Field, bool EndsMessage = false>
void RecordInto(const PayloadSource& s, GameMessage& m) {
    // The field is a template argument, so each row of the decoder table gets a plain function of
    // the same signature. Offline the field shares the loopback's object instead of a copy: a
    // change made by a handler is visible to whoever else holds it.
    if (s.offline)
        m.*Field = Payload<T>(*s.offline);
    else if constexpr (EndsMessage)
        m.*Field = ReadLast<T>(*s.reader);
    else
        m.*Field = Read<T>(*s.reader);
}

void TextInto(const PayloadSource& s, GameMessage& m) {
    if (s.offline) {
        // Throws when the box holds no string.
        m.text = std::any_cast<std::string>(s.offline->data);
        // Set because MapNameInto hands offline messages to this function and the EditMapName
        // handler checks the flag. Handlers of the other text tags do not look at it.
        m.valueFits = true;
    } else {
        m.text = s.reader->ReadString();
    }
}

// Tags 45, 47 and 48 carry a networked value online and the object itself offline.
NetworkedValue ValueOf(const PayloadSource& s) {
    // Online only, as the reader is used unchecked. ReadLast never returns null, so the
    // dereference holds even for a value of an unknown type.
    return std::move(*ReadLast<NetworkedValue>(*s.reader));
}

void MapNameInto(const PayloadSource& s, GameMessage& m) {
    if (s.offline) return TextInto(s, m);
    NetworkedValue v = ValueOf(s);
    // An empty value fits and leaves the text empty; only a value that is present but no string is
    // refused.
    m.valueFits = !v.Value.has_value() || v.TryGetValue(m.text);
}

void ModeSettingsInto(const PayloadSource& s, GameMessage& m) {
    if (s.offline) {
        const auto& args = *s.offline;
        if (auto* settings = std::any_cast<std::shared_ptr<GamemodeSettings>>(&args.data))
            m.settings = *settings;
        else
            m.settings = args.GetDataAs<GamemodeSettings>();
        // Offline the payload always counts as fitting, even when GetDataAs finds nothing; the
        // handler then passes null settings on.
        m.valueFits = true;
        return;
    }
    NetworkedValue v = ValueOf(s);
    m.valueFits = AsSettings(&v, m.settings);
}

void ModeDataInto(const PayloadSource& s, GameMessage& m) {
    if (s.offline) {
        m.valueFits = AsGamemodeData(s.offline->data, m.data);
        // A wrong kind is an error in the log offline, while online it only clears valueFits and
        // the handler drops the message quietly.
        if (!m.valueFits) throw std::runtime_error("payload is no game mode data");
        return;
    }
    NetworkedValue v = ValueOf(s);
    m.valueFits = AsGamemodeData(v.Value, m.data);
}

void RoomInto(const PayloadSource& s, GameMessage& m) {
    if (!s.offline) {
        // RecordInto does not serve here, because the field holds an interface and the wire record
        // is the concrete CustomLobby.
        m.room = Read<CustomLobby>(*s.reader);
        return;
    }
    const auto& args = *s.offline;
    if (auto* room = std::any_cast<std::shared_ptr<ICustomLobby>>(&args.data))
        m.room = *room;
    else if (auto* record = std::any_cast<RecordPtr>(&args.data))
        m.room = std::dynamic_pointer_cast<ICustomLobby>(*record);
    // Reached with null for a box of another type, a null pointer, or a record that is no lobby.
    // Throwing here spares the handler a check, since it stores the room as it is.
    if (!m.room) throw std::runtime_error("missing custom room payload");
}

// One row per tag, and the row decides which GameMessage field is filled; the handler of that tag
// relies on that field without a null check. The rows marked true are records that may end in a
// value of unknown type. Changing a row's field means changing its handler in MakeGameRouter as
// well.
constexpr std::pair<RS, Decoder> kDecoders[] = {
    {RS::NewPlayerJoined, RecordInto<MatchPlayer, &GameMessage::player>},
    {RS::PlayerIsReadyForMatch, RecordInto<MatchPlayer, &GameMessage::player>},
    {RS::OnPlayerJoinedCustomMatch, RecordInto<MatchPlayer, &GameMessage::player>},
    {RS::OnPlayerLeftCustomMatch, RecordInto<MatchPlayer, &GameMessage::player>},
    {RS::ChangeTeamCustomMatch, RecordInto<MatchPlayer, &GameMessage::player>},
    {RS::OldPlayerLeft, TextInto},
    {RS::MasterClientChanged, TextInto},
    {RS::ShowScoreFeed, TextInto},
    {RS::ShowCustomPopupMessage, TextInto},
    {RS::ChangeCreatorCustomMatch, TextInto},
    {RS::MatchSettingsUpdate, RecordInto<NetworkHashtable, &GameMessage::table, true>},
    {RS::DetectedObjects, RecordInto<NetworkHashtable, &GameMessage::table, true>},
    {RS::ReceivedMatchChatMessage, RecordInto<ChatMessage, &GameMessage::chat>},
    {RS::PlayerCustomPropertiesChanged, RecordInto<UpdateCustomProperties, &GameMessage::properties, true>},
    {RS::PlayerChangedTeam, RecordInto<PlayerTeamUpdate, &GameMessage::team>},
    {RS::PlayerSelectedLoadout, RecordInto<SelectionResult, &GameMessage::selection>},
    {RS::Authenticated, RecordInto<Match, &GameMessage::match>},
    {RS::MatchResult, RecordInto<MatchResult, &GameMessage::result>},
    {RS::AuthenticatedForCustomMatch, RoomInto},
    {RS::EditGamemode, RecordInto<UpdateGamemodeDataEvent, &GameMessage::gamemodeEvent>},
    {RS::UpdateProfile, RecordInto<ProfileChangeEvent, &GameMessage::profile>},
    {RS::EditMapName, MapNameInto},
    {RS::EditGamemodePlugin, ModeSettingsInto},
    {RS::EditGamemodeData, ModeDataInto},
};

Decoder DecoderOf(uint16_t tag) {
    // Built once, on the first call. Its size is the last tag plus one, so the tag itself is the
    // index, and the slots without a row stay null.
    static const auto byTag = [] {
        std::array<Decoder, kLastGameServerResponseTag + 1> table{};
        for (const auto& [t, decode] : kDecoders) table[TagOf(t)] = decode;
        return table;
    }();
    // The bound check makes a tag past the table answer null like one without a decoder.
    return tag < byTag.size() ? byTag[tag] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the session's subscriptions

namespace {
template <class F>
void Gameplay(StormvaleNetwork& n, F&& f) {
    // Reaches only listeners of the gameplay interface; Custom below does the same for the custom
    // room's listeners.
    n.ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(std::forward<F>(f));
}
template <class F>
void Custom(StormvaleNetwork& n, F&& f) {
    n.ExecuteOnNetworkMessageListeners<ICustomMatchListener>(std::forward<F>(f));
}
}  // namespace

// The session applies the messages about the match, its players and the custom room; the
// replication code subscribes its own tags (SubscribeReplicationTags).
GameMessageRouter StormvaleNetwork::MakeGameRouter() {
    // The handlers capture nothing and work only on the network and message passed in. Where a
    // handler changes the match or room and then calls listeners, the order matters: listeners
    // often read the state just written.
    static const GameMessageRouter::Route kSessionRoutes[] = {
    {TagOf(RS::InitializeMatch), [](StormvaleNetwork& n, GameMessage&) {
        n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>([](IMenuMessageListener& l) { l.OnInitializeMatch(); });
     }},
    {TagOf(RS::CancelInitializeMatch), [](StormvaleNetwork& n, GameMessage&) {
        const MatchPtr match = n.currentMatch();
        // The match is changed only if there is one, but listeners hear of the cancellation either
        // way.
        if (match) {
            match->SetMatchInitialized(false);
            if (MatchPlayerPtr local = n.localMatchPlayer()) local->IsReadyForMatch(true);
        }
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnMatchCanceled(); });
     }},
    {TagOf(RS::StartMatch), [](StormvaleNetwork& n, GameMessage&) {
        const MatchPtr match = n.currentMatch();
        // Marked before the listeners run, so they already see a started match.
        if (match) match->SetMatchStarted(true);
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnMatchStarted(); });
     }},
    {TagOf(RS::NewPlayerJoined), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        // The list and the listeners get the same player object, and it is listed before they are
        // called.
        if (match) match->players.push_back(m.player);
        Gameplay(n, [&](IGameplayMessageListener& l) { l.OnNewPlayerJoinedMatch(m.player); });
        n.receivedNewCustomProperties.Invoke();
     }},
    {TagOf(RS::OldPlayerLeft), [](StormvaleNetwork& n, GameMessage& m) {
        n.ApplyOldPlayerLeft(m.text, m.offline);
     }},
    {TagOf(RS::MatchSettingsUpdate), [](StormvaleNetwork& n, GameMessage& m) {
        // Listeners come before the table is stored, so during the call the match still shows its
        // previous properties.
        n.ExecuteOnNetworkMessageListeners<IMatchGameplayMessageListener>(
            [&](IMatchGameplayMessageListener& l) { l.OnMatchCustomSettingsUpdated(*m.table); });
        if (n.currentMatch()) {
            // A match may come without settings; they are created here so that the properties have
            // a place.
            if (!n.currentMatch()->settings) n.currentMatch()->settings = std::make_shared<MatchSettings>();
            n.currentMatch()->settings->matchCustomProperties = *m.table;
        } else if (!m.offline) {
            engine::Debug::LogError("The current Match is null. New Room Settings " + m.table->ToString());
        }
     }},
    {TagOf(RS::MasterClientChanged), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        if (!match) return;
        match->UpdateMasterClient(m.text);
        // Null when the new master is not in our list, and listeners receive that null.
        MatchPlayerPtr master = FindPlayer(match->players, m.text);
        Gameplay(n, [&](IGameplayMessageListener& l) { l.OnMasterClientChanged(master); });
     }},
    {TagOf(RS::ReceivedMatchChatMessage), [](StormvaleNetwork& n, GameMessage& m) {
        n.ExecuteOnChats([&](ChatBase& c) { c.ReceivedMatchMessage(*m.chat); });
     }},
    {TagOf(RS::PlayerCustomPropertiesChanged), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        const UpdateCustomProperties& change = *m.properties;
        // Online, while a custom room is set, the change goes to the room's players and the match
        // is not touched. ApplyAuthenticated clears the room, so from then on changes reach the
        // match. Offline messages skip this branch.
        if (!m.offline && n.currentCustomLobby) {
            if (MatchPlayerPtr p = FindPlayer(n.currentCustomLobby->players(), change.playerID)) {
                p->OverrideCustomProperties(change.customProperties);
                n.receivedNewCustomProperties.Invoke();
            }
            return;
        }
        if (!match) return;
        MatchPlayerPtr p = FindPlayer(match->players, change.playerID);
        if (!p) return;
        // Read before the override, as the old answer is lost afterwards. Listeners are called
        // only if it flips, not for every property change.
        bool hadUtility = p->hasObjectiveUtility();
        p->OverrideCustomProperties(change.customProperties);
        if (hadUtility != p->hasObjectiveUtility())
            Gameplay(n, [&](IGameplayMessageListener& l) { l.OnDefuserHasBeenPickedUp(p); });
        n.receivedNewCustomProperties.Invoke();
     }},
    {TagOf(RS::PlayerRespawned), [](StormvaleNetwork& n, GameMessage&) {
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnMatchPlayerRespawned(); });
     }},
    {TagOf(RS::HitObject), [](StormvaleNetwork& n, GameMessage& m) {
        // Without a result from the replication code no listener is called.
        if (auto hits = replication().ReadHitObjects(m.payload)) Gameplay(n, [&](IGameplayMessageListener& l) { l.OnHitObject(*hits); });
     }},
    {TagOf(RS::PlayerDied), [](StormvaleNetwork& n, GameMessage& m) {
        if (auto died = replication().ReadPlayerDied(m.payload)) n.ApplyPlayerDied(*died, m.offline);
     }},
    {TagOf(RS::DetectedObjects), [](StormvaleNetwork& n, GameMessage& m) {
        Gameplay(n, [&](IGameplayMessageListener& l) { l.OnSpottedEnemies(*m.table); });
     }},
    {TagOf(RS::PlayerChangedTeam), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        // An update for a player we do not list is ignored.
        if (match)
            if (MatchPlayerPtr p = FindPlayer(match->players, m.team->playerID)) {
                p->SetTeam(m.team->playerTeam);
                p->SetSide(m.team->playerSide);
            }
     }},
    {TagOf(RS::DefuserPlanted), [](StormvaleNetwork& n, GameMessage&) {
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnDefuserPlanted(); });
     }},
    {TagOf(RS::ShowScoreFeed), [](StormvaleNetwork& n, GameMessage& m) {
        Gameplay(n, [&](IGameplayMessageListener& l) { l.OnDisplayScoreFeedEntry(m.text); });
     }},
    {TagOf(RS::ShowCustomPopupMessage), [](StormvaleNetwork& n, GameMessage& m) {
        Gameplay(n, [&](IGameplayMessageListener& l) { l.OnShowCustomInfo(m.text, nullptr, 2.0f, -1); });
     }},
    {TagOf(RS::PingPosition), [](StormvaleNetwork& n, GameMessage& m) {
        if (auto ping = replication().ReadPingPosition(m.payload))
            Gameplay(n, [&](IGameplayMessageListener& l) {
                l.OnPingPosition(ping->senderID, ping->pingPosition, ping->pingType, ping->normal, ping->physicsLayer);
            });
     }},
    {TagOf(RS::SendMatchStream), [](StormvaleNetwork& n, GameMessage& m) {
        // Set online and offline alike: the offline receiver turns this tag's writer into a reader
        // first.
        n.ApplyMatchStream(*m.payload.reader);
     }},
    {TagOf(RS::PlayerSelectedLoadout), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        if (match)
            if (MatchPlayerPtr p = FindPlayer(match->players, m.selection->selectionOfPlayerID)) {
                // The player keeps the decoded selection object itself. Listeners run afterwards
                // and only for a listed player.
                p->SelectedLoadout(m.selection);
                n.ExecuteOnNetworkMessageListeners<IPlayerStateMessageListener>(
                    [&](IPlayerStateMessageListener& l) { l.OnPlayerToggledLoadout(p); });
            }
     }},
    {TagOf(RS::PlayerIsReadyForMatch), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        if (match)
            if (MatchPlayerPtr p = FindPlayer(match->players, m.player->playerID)) p->IsReadyForMatch(true);
     }},
    {TagOf(RS::Authenticated), [](StormvaleNetwork& n, GameMessage& m) {
        n.ApplyAuthenticated(m.match, m.offline);
     }},
    {TagOf(RS::DefuserHasBeenDropped), [](StormvaleNetwork& n, GameMessage&) {
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnDefuserHasBeenDropped(); });
     }},
    {TagOf(RS::SpawnMultipleNetworkedObjects), [](StormvaleNetwork&, GameMessage& m) {
        // A late join or a resynchronisation brings every object at once: one per frame.
        std::vector<std::function<void()>> spawns;
        // Caught here rather than in DispatchGameMessage so that the spawns collected before the
        // error still take place; the outer catch would lose them all.
        try {
            replication().ReadSpawnList(m.payload, spawns);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("SpawnMultipleNetworkedObjects could not be read whole: ") + e.what());
        }
        // The index is the delay in frames: of three spawns the first waits 0 frames, the second 1
        // and the third 2, which also keeps the list's order.
        for (size_t i = 0; i < spawns.size(); ++i) FrameDelayManager::DelayMethod(spawns[i], static_cast<int32_t>(i));
     }},
    {TagOf(RS::DestroyMultipleNetworkedObjects), [](StormvaleNetwork&, GameMessage& m) {
        std::vector<std::function<void()>> removals;
        // Unlike the spawns there is no local catch: a list that fails to read removes nothing.
        replication().ReadRemovalList(m.payload, removals);
        for (size_t i = 0; i < removals.size(); ++i)
            FrameDelayManager::DelayMethod(removals[i], static_cast<int32_t>(i));
     }},
    {TagOf(RS::MatchResult), [](StormvaleNetwork& n, GameMessage& m) {
        // Stored before the match is ended, because EndMatchFromServer leaves the match and
        // whatever that triggers may want the result.
        n.lastMatchResult = m.result;
        // Offline results do not touch the cached rank.
        if (!m.offline) n.CacheRankUpdateFromMatchResult(&m.result->customData);
        n.EndMatchFromServer();
     }},
    {TagOf(RS::DefuserDefused), [](StormvaleNetwork& n, GameMessage&) {
        Gameplay(n, [](IGameplayMessageListener& l) { l.OnDefuserDefused(); });
     }},
    {TagOf(RS::AuthenticatedForCustomMatch), [](StormvaleNetwork& n, GameMessage& m) {
        // The room is set before the listeners run, and from here on online property changes go to
        // its players.
        n.currentCustomLobby = m.room;
        n.ExecuteOnNetworkMessageListeners<IFoundCustomMatchListener>(
            [](IFoundCustomMatchListener& l) { l.OnFoundCustomMatch(); });
     }},
    {TagOf(RS::OnPlayerJoinedCustomMatch), [](StormvaleNetwork& n, GameMessage& m) {
        // The in-process room shares its list with the client and has appended the player
        // already: a player is listed once.
        if (n.currentCustomLobby && !FindPlayer(n.currentCustomLobby->players(), m.player->playerID))
            n.currentCustomLobby->players().push_back(m.player);
        // Listeners are told even when the player was already listed, so the in-process room
        // causes the same call as a remote one.
        Custom(n, [&](ICustomMatchListener& l) { l.OnNewPlayerJoinedCustomMatch(m.player); });
     }},
    {TagOf(RS::OnPlayerLeftCustomMatch), [](StormvaleNetwork& n, GameMessage& m) {
        // The player leaves the list first; listeners still get the object from the message.
        if (n.currentCustomLobby) RemovePlayer(n.currentCustomLobby->players(), m.player->playerID);
        Custom(n, [&](ICustomMatchListener& l) { l.OnOldPlayerLeftCustomMatch(m.player); });
     }},
    {TagOf(RS::EditMapName), [](StormvaleNetwork& n, GameMessage& m) {
        if (!m.valueFits) return;  // a value of another kind changes nothing
        if (n.currentCustomLobby) n.currentCustomLobby->SetMapName(m.text);
        Custom(n, [&](ICustomMatchListener& l) { l.OnEditMapName(m.text); });
     }},
    {TagOf(RS::EditGamemode), [](StormvaleNetwork& n, GameMessage& m) {
        const UpdateGamemodeDataEvent& e = *m.gamemodeEvent;
        if (n.currentCustomLobby) {
            n.currentCustomLobby->SetGamemode(e.gamemode);
            // The whole player list is replaced, so player objects held from the old list are no
            // longer the room's.
            n.currentCustomLobby->players() = e.players;
            std::shared_ptr<GamemodeSettings> settings;
            // Each part is judged alone: a value of the wrong kind leaves the room's old one in
            // place, while a missing value fits and clears it.
            if (AsSettings(e.gamemodePlugin.get(), settings)) n.currentCustomLobby->SetGamemodePlugin(settings);
            std::shared_ptr<IGamemodeData> data;
            if (AsGamemodeData(e.gamemodeData ? e.gamemodeData->Value : std::any{}, data))
                n.currentCustomLobby->SetGamemodeData(data);
        }
        // Listeners get the new mode even without a room or when one of its parts was refused.
        Custom(n, [&](ICustomMatchListener& l) { l.OnEditGamemode(e.gamemode); });
     }},
    {TagOf(RS::EditGamemodePlugin), [](StormvaleNetwork& n, GameMessage& m) {
        if (!m.valueFits) return;
        if (n.currentCustomLobby) n.currentCustomLobby->SetGamemodePlugin(m.settings);
        Custom(n, [&](ICustomMatchListener& l) { l.OnEditGamemodeSettings(m.settings); });
     }},
    {TagOf(RS::EditGamemodeData), [](StormvaleNetwork& n, GameMessage& m) {
        if (!m.valueFits) return;
        // A null object passes the check above and clears the room's data.
        if (n.currentCustomLobby) n.currentCustomLobby->SetGamemodeData(m.data);
        Custom(n, [&](ICustomMatchListener& l) { l.OnEditGamemodeData(m.data); });
     }},
    {TagOf(RS::ChangeCreatorCustomMatch), [](StormvaleNetwork& n, GameMessage& m) {
        if (n.currentCustomLobby) n.currentCustomLobby->SetCreatorId(m.text);
        Custom(n, [&](ICustomMatchListener& l) { l.OnCreatorChanged(m.text); });
     }},
    {TagOf(RS::StartCustomMatch), [](StormvaleNetwork& n, GameMessage&) {
        Custom(n, [](ICustomMatchListener& l) { l.OnStartCustomMatch(); });
     }},
    {TagOf(RS::ChangeTeamCustomMatch), [](StormvaleNetwork& n, GameMessage& m) {
        // Looked up in the room so that listeners get the listed object, not the copy from the
        // message. Without a room, or for an unknown id, they get null.
        MatchPlayerPtr p = n.currentCustomLobby ? FindPlayer(n.currentCustomLobby->players(), m.player->playerID) : nullptr;
        if (p) {
            p->SetSide(m.player->side);
            p->SetTeam(m.player->team);
        }
        Custom(n, [&](ICustomMatchListener& l) { l.OnPlayerChangedTeam(p); });
     }},
    {TagOf(RS::KickFromCustomMatch), [](StormvaleNetwork& n, GameMessage&) {
        Custom(n, [](ICustomMatchListener& l) { l.OnKickedFromCustomMatch(); });
     }},
    {TagOf(RS::UpdateProfile), [](StormvaleNetwork& n, GameMessage& m) {
        const MatchPtr match = n.currentMatch();
        const ProfileChangeEvent& e = *m.profile;
        auto apply = [&](const MatchPlayerPtr& p) {
            // Called for the match and for the room, as the player may be in either, both or
            // neither; null then simply means nothing to update.
            if (!p) return;
            p->avatarId = e.avatarId;
            p->bannerId = e.bannerId;
        };
        if (match) apply(FindPlayer(match->players, e.playerId));
        if (n.currentCustomLobby) apply(FindPlayer(n.currentCustomLobby->players(), e.playerId));
        n.ExecuteOnNetworkMessageListeners<IPlayerProfileMatchListener>(
            [&](IPlayerProfileMatchListener& l) { l.ProfileChanged(e); });
     }},
    };
    // Routes of both sides go into one router, which the two receivers share for online and
    // offline messages.
    GameMessageRouter router;
    router.Subscribe(kSessionRoutes);
    SubscribeReplicationTags(router);
    return router;
}

// ---------------------------------------------------------------- authentication and players

void StormvaleNetwork::ApplyAuthenticated(MatchPtr match, bool offline) {
    // Marked before SetCurrentMatch, so anything reacting to the new match already sees that it is
    // offline.
    if (offline) match->isOffline = true;
    // The room ends where the match begins. If it stayed set, online property changes would keep
    // going to the room's players instead of the match's.
    currentCustomLobby = nullptr;
    SetCurrentMatch(match);
    localPlayer().matchID = match->matchID;
    ExecuteOnNetworkMessageListeners<IMenuMessageListener>([](IMenuMessageListener& l) { l.OnFoundMatch(); });
    // The flags change after the listeners, so OnFoundMatch can still tell a rejoin or a queued
    // match from the values before.
    isRejoining = false;
    isInQueue = false;
    wasQueuedAndInMatch = true;
}

void StormvaleNetwork::ApplyOldPlayerLeft(const std::string& playerId, bool offline) {
    // The local pointer keeps the match alive even if a listener clears the current one.
    const MatchPtr match = match_.currentMatch;
    if (!match) return;
    MatchPlayerPtr player = FindPlayer(match->players, playerId);
    if (!player) return;
    // Listeners run first, while the player is still listed and the objects still exist.
    ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(
        [&](IGameplayMessageListener& l) { l.OnOldPlayerLeftMatch(player); });
    replication().RemovePlayerObjects(*player);
    // Searched again by pointer, because the calls above may have changed the list and an earlier
    // position might no longer hold.
    auto it = std::find(match->players.begin(), match->players.end(), player);
    if (it != match->players.end()) match->players.erase(it);
    receivedNewCustomProperties.Invoke();
    // The party rule below applies online only.
    if (offline) return;
    // The party follows its host: when the host leaves, so do the members.
    if (party && party->IsHost(playerId) && playerId != playfabId()) {
        LeaveMatch(false, false);
        ReturnToMenu("You will return to the menu since your party host left the match",
                     "Your party host left the match");
    }
}

void StormvaleNetwork::ApplyPlayerDied(const PlayerDiedInfo& died, bool offline) {
    MatchPlayerPtr victim, offender;
    // Both stay null without a match, and either stays null for an unknown id; listeners have to
    // expect that.
    if (match_.currentMatch) {
        victim = FindPlayer(match_.currentMatch->players, died.playerWhoDiedID);
        offender = FindPlayer(match_.currentMatch->players, died.offenderID);
    }
    if (victim) {
        victim->UpdateSpectating(true);
        // Raised only for the length of the listener calls and lowered again below, so it
        // describes this death and not a later one.
        victim->killedByHeadshot = died.headshot;
    }
    auto call = [&](IPlayerStateMessageListener& l) {
        l.OnPlayerDied(victim, offender, died.weaponID, died.position);
    };
    // Offline only the gameplay listeners are told, online every listener for player state. One
    // lambda serves both, since a gameplay listener is also a player state listener.
    if (offline)
        ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(call);
    else
        ExecuteOnNetworkMessageListeners<IPlayerStateMessageListener>(call);
    if (victim) victim->killedByHeadshot = false;
    // Comes last, so that listeners can still find the victim's objects.
    replication().RemoveObjectsFromList(died.playerWhoDiedID, died.gameobjectIDOfPlayerWhoDied, true);
}

// ---------------------------------------------------------------- match stream and state

namespace {
// The match stream's state data, read again in place from stream to stream (its strings and
// the value records nobody else holds are reused), so a stream in steady play allocates
// nothing. There is one network in the program.
NetworkHashtable& KeptMatchStreamState() {
    static NetworkHashtable table;
    return table;
}
}  // namespace

void StormvaleNetwork::ApplyMatchStream(MessageReader& r) {
    // Without a match the stream is left unread; nothing follows it in the message that would be
    // missed.
    if (!match_.currentMatch) return;
    MatchStreamHead head = ReadMatchStreamHead(r);
    // The timer follows every stream, also those that announce no new state.
    match_.currentMatch->UpdateTimer(head.timeLeft);
    // Whether the state data is there is told by the bytes: a stream that carries it is read
    // whole even when the state matches ours, so the client never falls out of step.
    // The state data, when bytes follow the head, is read into the table kept for the stream.
    NetworkHashtable& kept = KeptMatchStreamState();
    // Asked before the table is read, since reading uses up the bytes and the answer would then be
    // no.
    const bool hasStateData = r.remaining() != 0;
    if (hasStateData) kept.Deserialize(r);
    ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(
        [](IGameplayMessageListener& l) { l.OnMatchStreamReceived(); });
    // The match is checked again because a listener above may have ended it. In steady play the
    // states are equal and the method ends here.
    if (!match_.currentMatch || head.state == match_.currentMatch->matchState) return;
    // The change gets a table of its own (sharing the value records): what it calls may read
    // the stream again.
    NetworkHashtable stateData;
    if (hasStateData) {
        stateData = kept;
    } else {
        engine::Debug::LogWarning("The match stream announced state " +
                                  std::to_string(static_cast<int>(head.state)) +
                                  " without its state data; it is applied with none");
    }
    OnMatchStateChanged(head.state, stateData);
}

void StormvaleNetwork::OnMatchStateChanged(MatchState newState, const NetworkHashtable& stateData) {
    // Held locally, so the match outlives listeners that drop the current one.
    const MatchPtr match = match_.currentMatch;
    if (!match) return;
    // Taken before UpdateMatchState overwrites it, as listeners receive the old and the new state.
    MatchState oldState = match->matchState;
    // Loadouts and spectating are reset before the listeners run, so they start the phase with
    // clean players.
    if (newState == MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
        for (auto& p : match->players) {
            if (!p) continue;
            p->ResetLoadout();
            p->UpdateSpectating(false);
        }
    }
    // Raised while the match is still current and still in its old state, so subscribers can read
    // both.
    if (newState == MatchState::MatchEndedPhase) matchEndedEvent.Invoke();
    match->UpdateMatchState(newState);
    ExecuteOnNetworkMessageListeners<IMatchMessageListener>(
        [&](IMatchMessageListener& l) { l.OnMatchStateChanged(oldState, newState, stateData); });
    // Cleared last, so listeners can still read the ended match. When the connection closes
    // afterwards, OnGameServerDisconnected finds no match and does not send the player to the menu
    // again.
    if (newState == MatchState::MatchEndedPhase) SetCurrentMatch(nullptr);
}

// ---------------------------------------------------------------- losing the server

void StormvaleNetwork::OnGameServerDisconnected(bool offline) {
    // Closing what is left of the connection below may report the close once more.
    if (match_.handlingGameServerLoss) return;
    match_.handlingGameServerLoss = true;
    // Lowers the flag on every way out, including the early return and an exception; if it stayed
    // up, later losses would go unreported.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{match_.handlingGameServerLoss};

    timeOfGameServerDisconnect = DateTimeTicks::LocalNow();
    // Raised before the match is checked, so a loss without a match is reported too.
    gameServerDisconnect().Invoke(gameserverDisconnectReason);
    if (!match_.currentMatch) return;
    matchEndedEvent.Invoke();
    // The match is tested again because a subscriber of matchEndedEvent may have cleared it. A
    // match that had already ended brings no notice.
    if (matchFrontend().gameModeExists() && match_.currentMatch &&
        match_.currentMatch->matchState != MatchState::MatchEndedPhase) {
        ReturnToMenu("You got disconnected, you will get back into the menu",
                     "You lost connection to the game");
        if (!offline) DestroyConnection(localMatchClient_);
    }
    // Runs with the flag already up, and puts it back up when done.
    EndMatchFromServer();
    // Reset after use, so the next loss does not report this reason unless the server sends it
    // again.
    gameserverDisconnectReason = DisconnectionReason::DefaultDisconnect;
}

void StormvaleNetwork::EndMatchFromServer() {
    // The previous value is kept because there are two kinds of callers: from
    // OnGameServerDisconnected it is true and must stay so, from the MatchResult handler it is
    // normally false.
    bool wasHandling = match_.handlingGameServerLoss;
    match_.handlingGameServerLoss = true;  // closing the connection here is no loss to report
    if (isInLobby()) {
        LeaveMatch(false, false);
    } else {
        // The lobby is down as well: nobody to tell there, but the match is over here.
        IUnityClient* match = localMatchClient_;
        LeaveMatch(true, false);
        // LeaveMatch may have dropped or replaced the client, so the old pointer is used only
        // while it is still the current one.
        if (match && match == localMatchClient_) {
            try {
                // The server is told only over a live connection, while Disconnect is called in
                // any state.
                if (match->connectionState() == ConnectionState::Connected)
                    match->SendMessage(GameRequest::LeaveMatch, true, 0);
                match->Disconnect();
            } catch (const std::exception& e) {
                // Logged and swallowed, so that the flag below is still put back.
                engine::Debug::LogWarning(std::string("Leaving the match server failed: ") + e.what());
            }
        }
    }
    match_.handlingGameServerLoss = wasHandling;
}

void StormvaleNetwork::ReturnToMenu(const std::string& notice, const std::string& modalText) {
    // Runs later (after the notice): the manager may be gone by then.
    auto toMenu = [modalText] {
        if (!StormvaleNetwork::hasInstance()) return;
        std::vector<std::function<void()>> actions{[modalText] {
            StormvaleNetwork::matchFrontend().ShowSimpleModal(SimpleModal{"Disconnect", modalText, "Ok"});
        }};
        // The modal is handed over with the scene change instead of being shown here, so it is
        // meant for the menu and not the scene being left.
        StormvaleNetwork::instance()->loadSceneWithActions.Invoke(frontend().menuScene(), actions);
    };
    IMatchFrontend& ui = matchFrontend();
    // With a game mode and a HUD the notice comes first and gets the scene change as its callback;
    // otherwise the change starts at once and the notice text is not shown.
    if (ui.gameModeExists() && ui.hudExists())
        ui.ShowCustomInfo(notice, toMenu, 2.0f, 115);
    else
        toMenu();
}

}  // namespace quelmark
