#include "net/lobby_handling.hpp"

#include <charconv>

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "net/stormvale_network.hpp"

namespace quelmark {

using Tag = LobbyServerResponseTags;

namespace {
// The sums are 38 and 17 bytes. They go to ReadRecordArray with network payloads; the offline path
// has no bytes to read and does not use them.
constexpr size_t kLobbyPlayerMin = 4 * 5 + 2 + 8 + 8;
constexpr size_t kFriendMin = 4 + 4 + 1 + 4 + 4;

// Offline payloads: a record, or a list of records (either kind of list).
template <class T>
std::vector<std::shared_ptr<T>> ListOf(const std::any& data) {
    std::vector<std::shared_ptr<T>> out;
    // A missing list counts as an empty one, whereas RecordOf treats a missing record as an error.
    if (!data.has_value()) return out;
    if (auto* typed = std::any_cast<std::vector<std::shared_ptr<T>>>(&data)) return *typed;
    // Throws std::bad_any_cast when the payload is neither kind of list; the caller's catch logs
    // it.
    const auto& records = std::any_cast<const std::vector<RecordPtr>&>(data);
    for (auto& r : records) {
        auto cast = std::dynamic_pointer_cast<T>(r);
        // A null entry fails here just like one of another class. The list is refused as a whole,
        // not shortened.
        if (!cast) throw std::bad_cast();
        out.push_back(std::move(cast));
    }
    return out;
}

// GetDataAs returns null for a missing payload. Throwing instead sends that case to the same catch
// as a wrong class, and lets ApplyLobbyMessage use the context's pointers without testing them.
template <class T>
std::shared_ptr<T> RecordOf(const OfflineMessageReceivedEventsArgs& args) {
    auto r = args.GetDataAs<T>();
    if (!r) throw std::bad_cast();
    return r;
}

std::string TagName(uint16_t tag) { return std::to_string(tag); }
}  // namespace

// ---- ports ----

std::optional<uint16_t> ParsePort(const std::string& text) {
    // 65535 has five digits, so longer text is refused even if it is only zero-padded: "00080"
    // gives 80, "000080" gives nothing.
    if (text.empty() || text.size() > 5) return std::nullopt;
    // Refuses signs, blanks and decimal points, so "+80" and "80 " both give nothing.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Five digits reach 99999, which fits the unsigned value, so the range test decides: 70000 and
    // 0 are refused. Without it the cast below would turn 70000 into 4464.
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// ---- stand-in front end ----

void StandInLobbyFrontend::ShowConnectionNotice(const PlainText& text, std::function<void()> buttonAction) {
    engine::Debug::Log("Connection notice: " + text.value);
    shown.push_back({"notice", "", text.value, 0});
    noticeActions.push_back(std::move(buttonAction));
}
void StandInLobbyFrontend::ShowNotification(const std::string& title, const PlainText& message, float duration) {
    engine::Debug::Log(title + ": " + message.value);
    shown.push_back({"notification", title, message.value, duration});
}
// Makes no choice by itself. Only the latest pair of actions is kept: after two invitations, shown
// has both entries but lastAccept belongs to the second.
void StandInLobbyFrontend::ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                             const std::string& title, const PlainText& message, float duration) {
    engine::Debug::Log(title + ": " + message.value);
    shown.push_back({"acceptDecline", title, message.value, duration});
    lastAccept = std::move(accept);
    lastDecline = std::move(decline);
}
void StandInLobbyFrontend::QuitApplication() {
    // Counted before the quit call, so the request is on record whatever that call does.
    ++quitRequests;
    engine::Application::Quit();
}
// A set lookup takes over the whole request, including the call of done. Without one, done runs
// before this returns, with a default LobbyServerInfo and an error text, so callers must be ready
// for the answer within their own call.
void StandInLobbyFrontend::RetrieveLobbyServerFromAPI(
    const std::string& server, std::function<void(const LobbyServerInfo&, const std::string&)> done) {
    if (lookup) {
        lookup(server, std::move(done));
        return;
    }
    if (done) done(LobbyServerInfo{}, "No backend is available to look the lobby server up");
}

// ---- in-process lobby ----

void OfflineLobby::Answer(OfflineMessageReceivedEventsArgs args) {
    // The client's handlers run before this returns, so the answer is processed while the request
    // is still being sent. Without a client the answer is dropped.
    if (client) client->InvokeMessageReceived(args);
}

// Accepts any map name and answers at once; the answer is what sets the manager's authenticated
// flag.
void OfflineLobby::Authenticate(const std::string&) {
    Answer(OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::Authenticated)));
}

// Knows three requests; any other tag is ignored without an answer.
void OfflineLobby::MessageReceived(OfflineMessageReceivedEventsArgs& args) {
    switch (static_cast<ClientLobbyRequestTags>(args.Tag)) {
        case ClientLobbyRequestTags::SearchForMatch: {
            std::shared_ptr<SearchMatchRequest> request;
            // A payload of another class throws and a missing one gives null. Dropping the
            // exception leaves request null, so both cases end in the test below.
            try {
                request = args.GetDataAs<SearchMatchRequest>();
            } catch (const std::exception&) {
            }
            if (!request) {
                engine::Debug::LogError("Offline lobby: a search without a search request was ignored");
                return;
            }
            // Only game mode and map are filled in. Address and ports keep their defaults, because
            // the offline branch of FoundMatch starts the match from these two values alone.
            auto found = std::make_shared<MatchFoundResponse>();
            found->gamemode = request->gameModeType;
            found->preferredMap = request->preferredMap;
            Answer(OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::FoundMatch), RecordPtr(found)));
            return;
        }
        case ClientLobbyRequestTags::JoinMatch:
            // The payload must be a real std::string: OnOfflineLobbyMessage casts to exactly that
            // type, and a bare literal would be stored as a character pointer and refused.
            Answer(OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::Notification),
                                                    std::string("No room found associated with that ID!")));
            return;
        case ClientLobbyRequestTags::CreateMatch:
            // No answer is sent from here; whatever follows is up to the hook.
            if (createCustomMatch) createCustomMatch();
            else engine::Debug::LogWarning("Offline lobby: custom matches are not available in this build");
            return;
        default:
            return;
    }
}

// ---- the manager's lobby handlers ----

void StormvaleNetwork::OnLobbyMessage(IUnityClient&, MessageReceivedEventArgs& args) {
    uint16_t tag = args.tag();
    MessageReader r = args.GetReader();
    // Filled completely before anything is applied, so a read that throws halfway leaves queue,
    // party and friends as they were.
    LobbyMessageContext ctx;
    try {
        switch (static_cast<Tag>(tag)) {
            // Tags stacked on one branch share a payload layout, here a single string. A new tag
            // needs a branch here, one in the offline handler if it can occur there, and one in
            // ApplyLobbyMessage.
            case Tag::SERVERMAINTNANCE:
            case Tag::BannedPlayer:
            case Tag::CreatedParty:
            case Tag::Notification: ctx.text = r.ReadString(); break;
            case Tag::MatchListUpdate: ctx.update = std::make_shared<MatchUpdate>(r.ReadSerializable<MatchUpdate>()); break;
            case Tag::FoundMatch: ctx.found = std::make_shared<MatchFoundResponse>(r.ReadSerializable<MatchFoundResponse>()); break;
            case Tag::MatchMakerInitialized: ctx.players = ReadRecordArray<LobbyPlayer>(r, kLobbyPlayerMin); break;
            case Tag::MatchMakerPlayerAdded:
            case Tag::MatchMakerPlayerRemoved:
            case Tag::LeftParty:
            case Tag::PlayerJoinedParty: ctx.player = std::make_shared<LobbyPlayer>(r.ReadSerializable<LobbyPlayer>()); break;
            case Tag::InvitedToParty: ctx.invite = std::make_shared<quelmark::Invite>(r.ReadSerializable<quelmark::Invite>()); break;
            case Tag::TransferedPartyLeadership:
                ctx.leadership = std::make_shared<TransferLeadershipRequest>(r.ReadSerializable<TransferLeadershipRequest>());
                break;
            // These two have no payload but must stay listed: the default branch returns, and they
            // would never be applied.
            case Tag::KickedMember:
            case Tag::Authenticated: break;
            case Tag::JoinedParty: ctx.party = std::make_shared<Party>(r.ReadSerializable<Party>()); break;
            case Tag::PartyJoinedRoom: {
                // The match reads itself in place and enters the context only once it is complete.
                auto match = std::make_shared<Match>();
                match->Deserialize(r);
                ctx.match = std::move(match);
                break;
            }
            case Tag::ReceivedChatMessage: ctx.chat = std::make_shared<ChatMessage>(r.ReadSerializable<ChatMessage>()); break;
            case Tag::FriendListUpdate: ctx.friends = ReadRecordArray<SvlFriendInfo>(r, kFriendMin); break;
            case Tag::UpdateProfile: ctx.profile = std::make_shared<ProfileChangeEvent>(r.ReadSerializable<ProfileChangeEvent>()); break;
            case Tag::CustomMatchCode:
                ctx.code = std::make_shared<CustomMatchCodeResponse>(r.ReadSerializable<CustomMatchCodeResponse>());
                break;
            case Tag::DisconnectionReason: ctx.reason = static_cast<DisconnectionReason>(r.ReadUInt16()); break;
            default: return;  // tags the client does not read
        }
    } catch (const std::exception& e) {
        // One unreadable message costs only itself; the handler returns normally and later
        // messages are still processed.
        engine::Debug::LogError("Lobby message " + TagName(tag) + " could not be read: " + e.what());
        return;
    }
    ApplyLobbyMessage(static_cast<Tag>(tag), ctx, false);
}

void StormvaleNetwork::OnOfflineLobbyMessage(IUnityClient&, OfflineMessageReceivedEventsArgs& args) {
    uint16_t tag = args.Tag;
    // Payloads arrive as objects, so nothing is decoded, just cast. Records are shared, not
    // copied: what the lobby state keeps afterwards, such as latestMatches or the party, is the
    // sender's own object.
    LobbyMessageContext ctx;
    try {
        switch (static_cast<Tag>(tag)) {
            case Tag::SERVERMAINTNANCE:
            case Tag::BannedPlayer:
            case Tag::CreatedParty:
            case Tag::Notification: ctx.text = std::any_cast<std::string>(args.data); break;
            case Tag::MatchListUpdate: ctx.update = RecordOf<MatchUpdate>(args); break;
            case Tag::FoundMatch: ctx.found = RecordOf<MatchFoundResponse>(args); break;
            case Tag::MatchMakerInitialized: ctx.players = ListOf<LobbyPlayer>(args.data); break;
            case Tag::MatchMakerPlayerAdded:
            case Tag::MatchMakerPlayerRemoved:
            case Tag::LeftParty:
            case Tag::PlayerJoinedParty: ctx.player = RecordOf<LobbyPlayer>(args); break;
            case Tag::InvitedToParty: ctx.invite = RecordOf<quelmark::Invite>(args); break;
            case Tag::TransferedPartyLeadership: ctx.leadership = RecordOf<TransferLeadershipRequest>(args); break;
            case Tag::KickedMember:
            case Tag::Authenticated: break;
            case Tag::JoinedParty: ctx.party = RecordOf<Party>(args); break;
            case Tag::PartyJoinedRoom: ctx.match = RecordOf<Match>(args); break;
            case Tag::ReceivedChatMessage: ctx.chat = RecordOf<ChatMessage>(args); break;
            case Tag::FriendListUpdate: ctx.friends = ListOf<SvlFriendInfo>(args.data); break;
            case Tag::UpdateProfile: ctx.profile = RecordOf<ProfileChangeEvent>(args); break;
            case Tag::DisconnectionReason:
                // Accepts the reason as the enum or as its raw uint16_t, the form it has on the
                // network. Anything else throws and is logged below.
                if (auto* reason = std::any_cast<DisconnectionReason>(&args.data)) ctx.reason = *reason;
                else ctx.reason = static_cast<DisconnectionReason>(std::any_cast<uint16_t>(args.data));
                break;
            default: return;  // CustomMatchCode included: the in-process lobby has no codes
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError("Offline lobby message " + TagName(tag) + " has an unexpected payload: " + e.what());
        return;
    }
    ApplyLobbyMessage(static_cast<Tag>(tag), ctx, true);
}

// Relies on the context field for the tag being set and uses it without a null test; both handlers
// fill it or return early. The offline flag matters only for FoundMatch and PlayerJoinedParty.
void StormvaleNetwork::ApplyLobbyMessage(Tag tag, LobbyMessageContext& ctx, bool offline) {
    switch (tag) {
        case Tag::SERVERMAINTNANCE:
        // Maintenance and ban open a notice whose button quits the application, unlike the passing
        // message of the Notification tag.
        case Tag::BannedPlayer: ReceivedNotification(ctx.text); break;
        case Tag::MatchListUpdate:
            latestMatches = ctx.update;
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                [&](IMenuMessageListener& l) { l.OnMatchListUpdate(ctx.update->matches); });
            break;
        case Tag::FoundMatch: {
            gameServerDetails = ctx.found;
            playersInQueue.clear();
            // The network client for the match must be in place before ConnectToGameServer below;
            // offline, SetupOfflineClient is called instead.
            if (!offline) InitializeMatchClient<UnityClient>();
            engine::Debug::Log("Match has been found!");
            // Holds its own reference, so the record stays alive for the connect below even if a
            // listener causes gameServerDetails to be replaced.
            auto details = gameServerDetails;
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                [&](IMenuMessageListener& l) { l.OnMatchServerFound(*details); });
            if (offline) SetupOfflineClient(details->gamemode, details->preferredMap, nullptr, nullptr, std::nullopt);
            else ConnectToGameServer(details->ipAddress, details->tcpPort, details->udpPort, nullptr);
            break;
        }
        case Tag::MatchMakerInitialized:
            // The full list replaces whatever was known; the two tags below then add or remove
            // single players.
            playersInQueue = ctx.players;
            isInQueue = true;
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>([](IMenuMessageListener& l) { l.JoinedQueue(); });
            break;
        case Tag::MatchMakerPlayerAdded:
            playersInQueue.push_back(ctx.player);
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                [&](IMenuMessageListener& l) { l.PlayerJoinedQueue(ctx.player); });
            break;
        case Tag::MatchMakerPlayerRemoved: {
            // Only the local player's own removal takes it out of the queue.
            if (ctx.player->playerID == playfabId()) isInQueue = false;
            // Matches by player id, because the received record is a different object from the
            // stored one. The listeners are told even when the player was not in the list.
            auto it = std::find_if(playersInQueue.begin(), playersInQueue.end(),
                                   [&](const LobbyPlayerPtr& p) { return p && p->playerID == ctx.player->playerID; });
            if (it != playersInQueue.end()) playersInQueue.erase(it);
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                [&](IMenuMessageListener& l) { l.PlayerLeftQueue(ctx.player); });
            break;
        }
        case Tag::InvitedToParty:
            HandlePartyInvite(*ctx.invite);
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                [&](IPartyMessageListener& l) { l.OnInviteReceived(*ctx.invite); });
            break;
        case Tag::LeftParty: OnDepartedPartyMember(ctx.player); break;
        case Tag::PlayerJoinedParty: {
            auto& members = party->players;
            // Online, a member who is already known is replaced in place, so a repeated join keeps
            // the list at its size. Offline the search is skipped and the player is appended: two
            // members become three.
            auto it = offline ? members.end()
                              : std::find_if(members.begin(), members.end(), [&](const LobbyPlayerPtr& p) {
                                    return p && p->playerID == ctx.player->playerID;
                                });
            if (it != members.end()) *it = ctx.player;
            else members.push_back(ctx.player);
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>([&](IPartyMessageListener& l) {
                l.PlayerJoinedParty(ctx.player, ctx.player->customPartyProperties);
            });
            break;
        }
        case Tag::CreatedParty:
            // The text is the new party's id. It is stored with the player and with the party, and
            // the two must agree before the listeners run.
            localPlayer().partyID = ctx.text;
            party->partyID = ctx.text;
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>([](IPartyMessageListener& l) { l.OnJoinedParty(); });
            break;
        case Tag::TransferedPartyLeadership:
            party->UpdateHost(ctx.leadership->newOwnerID);
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                [](IPartyMessageListener& l) { l.PartyOwnershipChanged(); });
            break;
        case Tag::KickedMember:
            // An empty party takes the place of the old one, not null, because other branches use
            // party without testing it.
            party = std::make_shared<Party>();
            localPlayer().partyID = kEmptyGuidText;
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>([](IPartyMessageListener& l) { l.OnKickedFromParty(); });
            break;
        case Tag::JoinedParty:
            // Assigned first, since the next line takes the id from the new party.
            party = ctx.party;
            localPlayer().partyID = party->partyID;
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>([](IPartyMessageListener& l) { l.OnJoinedParty(); });
            break;
        case Tag::PartyJoinedRoom:
            SetCurrentMatch(ctx.match);
            ExecuteOnNetworkMessageListeners<IPartyMessageListener>([](IPartyMessageListener& l) { l.ReceivedPartyRoom(); });
            break;
        case Tag::ReceivedChatMessage: ExecuteOnChats([&](ChatBase& c) { c.ReceivedMessage(*ctx.chat); }); break;
        case Tag::Authenticated: authenticated = true; break;
        case Tag::FriendListUpdate:
            friends = ctx.friends;
            ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                [&](IMenuMessageListener& l) { l.OnFriendListChanged(friends); });
            break;
        case Tag::Notification: HandleNotification(ctx.text); break;
        case Tag::UpdateProfile:
            // Comes before the listeners, so one that looks at party or friends already finds the
            // new avatar and banner.
            ApplyProfileChange(*ctx.profile);
            ExecuteOnNetworkMessageListeners<IPlayerProfileLobbyListener>(
                [&](IPlayerProfileLobbyListener& l) { l.ProfileChanged(*ctx.profile); });
            break;
        case Tag::CustomMatchCode: {
            // Callbacks are filed by match id and used once; a code for an id nobody waits for is
            // dropped.
            auto it = customMatchCodeCallbacks.find(ctx.code->matchID);
            if (it == customMatchCodeCallbacks.end()) break;
            // Taken out of the map before the call, so the callback may register again under the
            // same id without its new entry being erased, and an exception leaves no used entry
            // behind.
            auto callback = std::move(it->second);
            customMatchCodeCallbacks.erase(it);
            if (callback) {
                // An exception from the callback is logged here and does not reach the code that
                // delivered the message.
                try {
                    callback(ctx.code->code);
                } catch (...) {
                    engine::Debug::LogCurrentException();
                }
            }
            break;
        }
        // Only remembered here. OnLobbyDisconnected hands it on when the connection ends.
        case Tag::DisconnectionReason: lobbyserverDisconnectReason = ctx.reason; break;
        default: break;
    }
}

// Removes the member with the received player id. A player missing from the party is logged, and
// the listeners are not told.
void StormvaleNetwork::OnDepartedPartyMember(const LobbyPlayerPtr& received) {
    auto& members = party->players;
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const LobbyPlayerPtr& p) { return p && p->playerID == received->playerID; });
    if (it == members.end()) {
        engine::Debug::Log("Player " + received->playerID + " left the party, but couldn't be found in the clients party cache");
        return;
    }
    // Keeps the stored member alive after the erase; the listeners get this one, not the received
    // record.
    LobbyPlayerPtr member = *it;
    members.erase(it);
    bool local = member->playerID == playfabId();
    // When the local player leaves, the listeners already see an empty member list, but party is
    // still the old object with its id. The fresh party replaces it only after they have run.
    if (local) members.clear();
    ExecuteOnNetworkMessageListeners<IPartyMessageListener>([&](IPartyMessageListener& l) { l.PlayerLeftParty(member); });
    if (local) party = std::make_shared<Party>();
}

void StormvaleNetwork::ApplyProfileChange(const ProfileChangeEvent& change) {
    // The same player can be both a party member and a friend, so both lists are searched. Each
    // search stops at its first match, which relies on an id appearing once per list. Only avatar
    // and banner change.
    for (auto& m : party->players)
        if (m && m->playerID == change.playerId) {
            m->avatarId = change.avatarId;
            m->bannerId = change.bannerId;
            break;
        }
    for (auto& f : friends)
        if (f && f->id == change.playerId) {
            f->avatarId = change.avatarId;
            f->bannerId = change.bannerId;
            break;
        }
}

void StormvaleNetwork::OnLobbyDisconnected() {
    // Must come before the reset below, or the listeners would get DefaultDisconnect instead of
    // the reason the server sent.
    lobbyServerDisconnect().Invoke(lobbyserverDisconnectReason);
    loadedIntoMatchScene = false;
    // The next disconnection that no reason message announces is then reported as
    // DefaultDisconnect, not with this one's reason.
    lobbyserverDisconnectReason = DisconnectionReason::DefaultDisconnect;
}

// ---- notices and invitations ----

void StormvaleNetwork::ReceivedNotification(const std::string& message) {
    frontend().ShowConnectionNotice(PlainText{message}, [] { frontend().QuitApplication(); });
}

void StormvaleNetwork::HandleNotification(const std::string& message) {
    frontend().ShowNotification("Notice", PlainText{message}, 5.0f);
    // A notification can be the reply to a request the player is waiting on, such as the offline
    // lobby's answer to JoinMatch, so the waiting window has to go as well.
    frontend().CloseWaitingWindow();
}

void StormvaleNetwork::HandlePartyInvite(const quelmark::Invite& invite) {
    // The buttons are pressed after this call has ended, so their actions hold copies of id and
    // name, not references into the invite. A missing id becomes an empty string.
    std::string partyID = invite.partyID.value_or(std::string());
    std::string sender = invite.senderName;
    frontend().ShowAcceptDecline(
        [partyID] {
            // Looked up when the button is pressed, because the manager may be gone by then.
            if (auto* self = instance()) self->JoinParty(partyID, nullptr);
        },
        [sender] { engine::Debug::Log("Declined party invite from: " + sender); }, "Party Invitation",
        PlainText{"You received a party invite from: " + sender}, 10.0f);
}

// ---- rank update ----

int StormvaleNetwork::ReadInt(const NetworkHashtable& table, const std::string& key) {
    // A failed lookup gives 0, so a rank table that lacks a key still yields a complete record.
    int32_t v = 0;
    return table.TryGetValue(key, v) ? v : 0;
}
bool StormvaleNetwork::ReadBool(const NetworkHashtable& table, const std::string& key) {
    bool v = false;
    return table.TryGetValue(key, v) ? v : false;
}
std::string StormvaleNetwork::ReadString(const NetworkHashtable& table, const std::string& key) {
    std::string v;
    return table.TryGetValue(key, v) ? v : std::string();
}

// Returns true only when a record was cached. Without a table, a "rankUpdate" entry in it or an
// available item database, it returns false and leaves the cache alone.
bool StormvaleNetwork::CacheRankUpdateFromMatchResult(const NetworkHashtable* customData) {
    if (!customData) return false;
    std::shared_ptr<NetworkHashtable> rank;
    if (!customData->TryGetValue("rankUpdate", rank) || !rank) return false;
    if (!itemDatabase().itemDatabaseAvailable()) return false;
    RankPlayerData d;
    // The id is the local player's own; the table is not asked whose rank it holds.
    d.playerId = playfabId();
    d.seasonId = ReadString(*rank, "seasonId");
    // The "After" values are totals that replace the cached ones, not differences: a winsAfter of
    // 12 is stored as 12 wins, whatever was cached before.
    d.rankTier = ReadInt(*rank, "tierAfter");
    d.division = ReadInt(*rank, "divisionAfter");
    d.currentRp = ReadInt(*rank, "rpAfter");
    d.isUnranked = ReadBool(*rank, "isUnrankedAfter");
    d.placementMatchesPlayed = ReadInt(*rank, "placementMatchesPlayedAfter");
    d.statistics.wins = ReadInt(*rank, "winsAfter");
    d.statistics.losses = ReadInt(*rank, "lossesAfter");
    d.statistics.currentStreak = ReadInt(*rank, "streakAfter");
    d.statistics.bestStreak = ReadInt(*rank, "bestStreakAfter");
    d.statistics.totalMatchesPlayed = ReadInt(*rank, "totalMatchesAfter");
    // The time comes from this machine's clock, not from the match result.
    d.lastUpdated = DateTimeTicks::UtcNow();
    itemDatabase().CachePlayerRankData(d);
    return true;
}

}  // namespace quelmark
