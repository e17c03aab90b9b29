#include "net/session/lobby_handling.hpp"

#include <charconv>

#include "core/services/windows.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

using Tag = LobbyServerResponseTags;

namespace {
// Adds up to 17 bytes, handed to ReadRecordArray as MinBytes when the online friend list is read.
constexpr size_t kFriendMin = 4 + 4 + 1 + 4 + 4;

// Offline payloads: a record, or a list of records (either kind of list).
template <class T>
std::vector<std::shared_ptr<T>> ListOf(const std::any& data) {
    // An empty payload means an empty list, not an error. A list already typed as T is copied out
    // as it is, null entries included, which is why code that walks these lists tests each pointer
    // before using it.
    std::vector<std::shared_ptr<T>> out;
    if (!data.has_value()) return out;
    if (auto* typed = std::any_cast<std::vector<std::shared_ptr<T>>>(&data)) return *typed;
    // The reference form of any_cast throws when the payload is neither kind of list, and
    // DispatchLobbyMessage logs that.
    const auto& records = std::any_cast<const std::vector<RecordPtr>&>(data);
    for (auto& r : records) {
        // One record that is null or of another type rejects the whole list, so a handler never
        // sees part of it.
        auto cast = std::dynamic_pointer_cast<T>(r);
        if (!cast) throw std::bad_cast();
        out.push_back(std::move(cast));
    }
    return out;
}

// Turns a null result into an exception, so a context field filled from an offline record is never
// null once decoding succeeds. The handlers rely on this when they dereference ctx.player,
// ctx.party and the like unchecked.
template <class T>
std::shared_ptr<T> RecordOf(const OfflineMessageReceivedEventsArgs& args) {
    auto r = args.GetDataAs<T>();
    if (!r) throw std::bad_cast();
    return r;
}

std::string TagName(uint16_t tag) {
    return std::to_string(tag);
}

// Where a lobby payload comes from: the online reader, or the in-process lobby's object.
struct LobbyPayload {
    // The two entry points set exactly one of these pointers. Decoders test offline first and
    // dereference reader only when offline is null.
    MessageReader* reader = nullptr;
    const OfflineMessageReceivedEventsArgs* offline = nullptr;
};
// Fills the context from the payload; false when this path does not read the tag.
using LobbyDecoder = bool (*)(const LobbyPayload&, LobbyMessageContext&);

// For tags whose arrival is the whole message. It still has to return true, because false would
// stop the dispatch.
bool NoPayload(const LobbyPayload&, LobbyMessageContext&) {
    return true;
}

// The offline cast accepts only a std::string. A payload holding a char pointer would throw and be
// logged as unexpected.
bool TextInto(const LobbyPayload& p, LobbyMessageContext& ctx) {
    ctx.text = p.offline ? std::any_cast<std::string>(p.offline->data) : p.reader->ReadString();
    return true;
}

// Field is the pointer to the context member that receives the record, so one template serves
// every single-record tag and the table row picks both type and destination.
template <class T, auto Field, bool OnlineOnly = false>
bool RecordInto(const LobbyPayload& p, LobbyMessageContext& ctx) {
    if (p.offline) {
        // With OnlineOnly set, an offline message ends here with false and is dropped without a
        // log entry. The compile-time test also keeps RecordOf from being instantiated for such a
        // type.
        if constexpr (OnlineOnly)
            return false;
        else
            ctx.*Field = RecordOf<T>(*p.offline);
    } else {
        // The record reaches the context only after Deserialize has returned, so a read that
        // throws leaves the field null.
        auto record = std::make_shared<T>();
        record->Deserialize(*p.reader);
        ctx.*Field = std::move(record);
    }
    return true;
}

// Both sources must yield the same vector type for the conditional to compile. MinBytes matters
// only to the online read; the offline list is already built from objects.
template <class T, auto Field, size_t MinBytes>
bool ListInto(const LobbyPayload& p, LobbyMessageContext& ctx) {
    ctx.*Field = p.offline ? ListOf<T>(p.offline->data) : ReadRecordArray<T>(*p.reader, MinBytes);
    return true;
}

// The reason has three accepted forms: a 16-bit number online, and offline either the enum itself
// or a uint16_t. The pointer form of any_cast returns null on a mismatch, which lets the code try
// the next form. The last cast throws, so an offline payload holding a plain int is rejected even
// if its value would fit.
bool ReasonInto(const LobbyPayload& p, LobbyMessageContext& ctx) {
    if (!p.offline)
        ctx.reason = static_cast<DisconnectionReason>(p.reader->ReadUInt16());
    else if (auto* reason = std::any_cast<DisconnectionReason>(&p.offline->data))
        ctx.reason = *reason;
    else
        ctx.reason = static_cast<DisconnectionReason>(std::any_cast<uint16_t>(p.offline->data));
    return true;
}

using C = LobbyMessageContext;
// One row per tag the client reads, for both paths; other tags are not read.
constexpr std::pair<Tag, LobbyDecoder> kLobbyDecoders[] = {
    {Tag::SERVERMAINTNANCE, TextInto},
    {Tag::BannedPlayer, TextInto},
    {Tag::CreatedParty, TextInto},
    {Tag::Notification, TextInto},
    {Tag::MatchListUpdate, RecordInto<MatchUpdate, &C::update>},
    {Tag::FoundMatch, RecordInto<MatchFoundResponse, &C::found>},
    {Tag::MatchMakerInitialized, ListInto<LobbyPlayer, &C::players, kLobbyPlayerMinBytes>},
    {Tag::MatchMakerPlayerAdded, RecordInto<LobbyPlayer, &C::player>},
    {Tag::MatchMakerPlayerRemoved, RecordInto<LobbyPlayer, &C::player>},
    {Tag::LeftParty, RecordInto<LobbyPlayer, &C::player>},
    {Tag::PlayerJoinedParty, RecordInto<LobbyPlayer, &C::player>},
    {Tag::InvitedToParty, RecordInto<quelmark::Invite, &C::invite>},
    {Tag::TransferedPartyLeadership, RecordInto<TransferLeadershipRequest, &C::leadership>},
    {Tag::KickedMember, NoPayload},
    {Tag::Authenticated, NoPayload},
    {Tag::JoinedParty, RecordInto<Party, &C::party>},
    {Tag::PartyJoinedRoom, RecordInto<Match, &C::match>},
    {Tag::ReceivedChatMessage, RecordInto<ChatMessage, &C::chat>},
    {Tag::FriendListUpdate, ListInto<SvlFriendInfo, &C::friends, kFriendMin>},
    {Tag::UpdateProfile, RecordInto<ProfileChangeEvent, &C::profile>},
    {Tag::CustomMatchCode,
     RecordInto<CustomMatchCodeResponse, &C::code, true>},  // the in-process lobby has no codes
    {Tag::DisconnectionReason, ReasonInto},
};

// Scans the table in order and returns null for a tag without a row. A new tag therefore needs a
// row in the table as well as a route in MakeLobbyRouter; with only the route, its messages are
// dropped before they reach the router.
LobbyDecoder LobbyDecoderOf(uint16_t tag) {
    for (const auto& [t, decode] : kLobbyDecoders)
        if (static_cast<uint16_t>(t) == tag) return decode;
    return nullptr;
}
}  // namespace

// ---- ports ----

std::optional<uint16_t> ParsePort(const std::string& text) {
    // Five digits are enough for 65535, and the limit also keeps the number far from overflowing
    // unsigned: the largest text that passes is 99999.
    if (text.empty() || text.size() > 5) return std::nullopt;
    // Signs, spaces and other characters are refused here, before parsing. Leading zeros are
    // allowed, so "00080" gives 80.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test comes before the narrowing cast. For example, "70000" passes the length and
    // digit checks but is refused here; without the test the cast would wrap it to 4464. "0" is
    // refused too.
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// ---- stand-in front end ----

void StandInLobbyFrontend::ShowConnectionNotice(const PlainText& text, std::function<void()> buttonAction) {
    engine::Debug::Log("Connection notice: " + text.value);
    shown.push_back({"notice", "", text.value, 0});
    // Stores a copy, because the popup call below moves the original away. The notice is recorded
    // even when no popup service is present.
    noticeActions.push_back(buttonAction);
    if (IPopupWindows* popups = PopupWindows())
        popups->ShowModal(ModalWindowRequest{"Notice", text.value, std::move(buttonAction), false, false, false});
}
void StandInLobbyFrontend::ShowNotification(const std::string& title, const PlainText& message,
                                            float duration) {
    engine::Debug::Log(title + ": " + message.value);
    shown.push_back({"notification", title, message.value, duration});
    if (IPopupWindows* popups = PopupWindows())
        popups->ShowNotification(title, message.value, duration);
}
void StandInLobbyFrontend::ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                             const std::string& title, const PlainText& message,
                                             float duration) {
    engine::Debug::Log(title + ": " + message.value);
    shown.push_back({"acceptDecline", title, message.value, duration});
    // Both callbacks are copied before they are moved into the popup call. Moving first could
    // leave the remembered ones empty.
    lastAccept = accept;
    lastDecline = decline;
    if (IPopupWindows* popups = PopupWindows())
        popups->ShowAcceptDecline(std::move(accept), std::move(decline), title, message.value, duration);
}
void StandInLobbyFrontend::CloseWaitingWindow() {
    ++waitingWindowsClosed;
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
}
void StandInLobbyFrontend::QuitApplication() {
    ++quitRequests;
    engine::Application::Quit();
}
void StandInLobbyFrontend::RetrieveLobbyServerFromAPI(
    const std::string& server, std::function<void(const LobbyServerInfo&, const std::string&)> done) {
    // A configured lookup takes over the callback entirely. Without one, done runs before this
    // method returns, with an empty address and an error text, so a caller must be ready for the
    // result before it makes the call.
    if (lookup) {
        lookup(server, std::move(done));
        return;
    }
    if (done) done(LobbyServerInfo{}, "No backend is available to look the lobby server up");
}

// ---- in-process lobby ----

void OfflineLobby::Answer(OfflineMessageReceivedEventsArgs args) {
    // Without a client the answer is dropped silently.
    if (client) client->InvokeMessageReceived(args);
}

void OfflineLobby::Authenticate(const std::string&) {
    // Sends no payload, which suits the decoder row for this tag: NoPayload reads nothing.
    Answer(OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::Authenticated)));
}

void OfflineLobby::MessageReceived(OfflineMessageReceivedEventsArgs& args) {
    switch (static_cast<ClientLobbyRequestTags>(args.Tag)) {
        case ClientLobbyRequestTags::SearchForMatch: {
            std::shared_ptr<SearchMatchRequest> request;
            // An exception from the conversion is swallowed so that a payload of the wrong type
            // and a null one share the error path below: one log entry and no answer.
            try {
                request = args.GetDataAs<SearchMatchRequest>();
            } catch (const std::exception&) {
            }
            if (!request) {
                engine::Debug::LogError("Offline lobby: a search without a search request was ignored");
                return;
            }
            // Only the mode and the map are filled in. That is enough offline, where the
            // FoundMatch route passes just these two to SetupOfflineClient and does not use the
            // address or ports.
            auto found = std::make_shared<MatchFoundResponse>();
            found->gamemode = request->gameModeType;
            found->preferredMap = request->preferredMap;
            Answer(
                OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::FoundMatch), RecordPtr(found)));
            return;
        }
        case ClientLobbyRequestTags::JoinMatch:
            // The text is wrapped in std::string because TextInto casts the payload to exactly
            // that type.
            Answer(OfflineMessageReceivedEventsArgs(static_cast<uint16_t>(Tag::Notification),
                                                    std::string("No room found associated with that ID!")));
            return;
        case ClientLobbyRequestTags::CreateMatch:
            // The callback set on this lobby wins over the registered service. The service must be
            // both registered and non-empty, since calling an empty std::function throws.
            if (createCustomMatch) {
                createCustomMatch();
            } else if (const auto* open = engine::FindService<CustomMatchService>(); open && *open) {
                (*open)(*this);
            } else {
                engine::Debug::LogWarning("Offline lobby: custom matches are not available in this build");
            }
            return;
        default:
            return;
    }
}

// ---- the manager's lobby handlers ----

void StormvaleNetwork::OnLobbyMessage(IUnityClient&, MessageReceivedEventArgs& args) {
    // The reader lives on this stack frame. Passing its address is sound because decoding finishes
    // within the call and the context keeps values, not the reader.
    MessageReader r = args.GetReader();
    DispatchLobbyMessage(args.tag(), &r, nullptr);
}

void StormvaleNetwork::OnOfflineLobbyMessage(IUnityClient&, OfflineMessageReceivedEventsArgs& args) {
    DispatchLobbyMessage(args.Tag, nullptr, &args);
}

// Decodes the message whole (the one place a payload that cannot be read is caught and
// logged with its tag), then hands it to its tag's subscription.
void StormvaleNetwork::DispatchLobbyMessage(uint16_t tag, MessageReader* reader,
                                            const OfflineMessageReceivedEventsArgs* offline) {
    const LobbyPayload payload{reader, offline};
    LobbyDecoder decode = LobbyDecoderOf(tag);
    if (!decode) return;  // tags the client does not read
    LobbyMessageContext ctx;
    // Routes use this flag where online and offline play differ, as in FoundMatch and
    // PlayerJoinedParty.
    ctx.offline = payload.offline != nullptr;
    // Only decoding is covered by the try. The context is local, so a message that fails halfway
    // is discarded before any session state changes; exceptions thrown by a handler are not caught
    // here.
    try {
        if (!decode(payload, ctx)) return;
    } catch (const std::exception& e) {
        engine::Debug::LogError(
            ctx.offline ? "Offline lobby message " + TagName(tag) + " has an unexpected payload: " + e.what()
                        : "Lobby message " + TagName(tag) + " could not be read: " + e.what());
        return;
    }
    // Handled before the router, whose size ends just after CustomMatchCode and so has no slot for
    // this tag. The reason is only stored here; OnLobbyDisconnected uses it when the connection
    // ends.
    if (tag == static_cast<uint16_t>(Tag::DisconnectionReason)) {
        lobbyserverDisconnectReason = ctx.reason;
        return;
    }
    lobbyRouter_.Dispatch(tag, *this, ctx);
}

// The session's lobby subscriptions: the queue, the party, the friends, the profile and the
// match the lobby found.
LobbyMessageRouter StormvaleNetwork::MakeLobbyRouter() {
    // The handlers capture nothing and receive the network object and context on each call, so one
    // static table can serve every router built from it.
    static const LobbyMessageRouter::Route kSessionRoutes[] = {
        {static_cast<uint16_t>(Tag::SERVERMAINTNANCE),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) { n.ReceivedNotification(ctx.text); }},
        {static_cast<uint16_t>(Tag::BannedPlayer),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) { n.ReceivedNotification(ctx.text); }},
        {static_cast<uint16_t>(Tag::MatchListUpdate),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.lobby_.latestMatches = ctx.update;
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [&](IMenuMessageListener& l) { l.OnMatchListUpdate(ctx.update->matches); });
         }},
        {static_cast<uint16_t>(Tag::FoundMatch),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.gameServerDetails = ctx.found;
             n.lobby_.playersInQueue.clear();
             // Only online play needs this client, and it has to exist before ConnectToGameServer
             // below.
             if (!ctx.offline) n.InitializeMatchClient<UnityClient>();
             engine::Debug::Log("Match has been found!");
             // Holds its own reference to the details, so the code below keeps using this match
             // even if a listener replaces gameServerDetails.
             auto details = n.gameServerDetails;
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [&](IMenuMessageListener& l) { l.OnMatchServerFound(*details); });
             // Listeners have been told by now, so they can react before the connection starts.
             // Offline play sets up a client from the mode and map; online play connects with the
             // address and both ports.
             if (ctx.offline)
                 n.SetupOfflineClient(details->gamemode, details->preferredMap, nullptr, nullptr,
                                      std::nullopt);
             else
                 n.ConnectToGameServer(details->ipAddress, details->tcpPort, details->udpPort, nullptr);
         }},
        {static_cast<uint16_t>(Tag::MatchMakerInitialized),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // Replaces the whole queue list rather than merging. This message is also what marks
             // the local player as queued, before JoinedQueue is announced.
             n.lobby_.playersInQueue = ctx.players;
             n.isInQueue = true;
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [](IMenuMessageListener& l) { l.JoinedQueue(); });
         }},
        {static_cast<uint16_t>(Tag::MatchMakerPlayerAdded),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.lobby_.playersInQueue.push_back(ctx.player);
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [&](IMenuMessageListener& l) { l.PlayerJoinedQueue(ctx.player); });
         }},
        {static_cast<uint16_t>(Tag::MatchMakerPlayerRemoved),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // Only the local player's own removal takes it out of the queue.
             if (ctx.player->playerID == n.playfabId()) n.isInQueue = false;
             // Matches by ID, because an online message yields a newly built player object whose
             // pointer would never equal the stored one. Null entries are skipped.
             auto it = std::find_if(
                 n.lobby_.playersInQueue.begin(), n.lobby_.playersInQueue.end(),
                 [&](const LobbyPlayerPtr& p) { return p && p->playerID == ctx.player->playerID; });
             if (it != n.lobby_.playersInQueue.end()) n.lobby_.playersInQueue.erase(it);
             // Announced even when the player was not in the cached list, so listeners cannot
             // assume that the list changed.
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [&](IMenuMessageListener& l) { l.PlayerLeftQueue(ctx.player); });
         }},
        {static_cast<uint16_t>(Tag::InvitedToParty),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.HandlePartyInvite(*ctx.invite);
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [&](IPartyMessageListener& l) { l.OnInviteReceived(*ctx.invite); });
         }},
        {static_cast<uint16_t>(Tag::LeftParty),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) { n.OnDepartedPartyMember(ctx.player); }},
        {static_cast<uint16_t>(Tag::PlayerJoinedParty),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // Online, a member whose ID is already present is replaced in place, which keeps the
             // list order: with members A and B, a new B gives A and the new B. Offline the search
             // is skipped and the player is appended.
             auto& members = n.party->players;
             auto it = ctx.offline
                           ? members.end()
                           : std::find_if(members.begin(), members.end(), [&](const LobbyPlayerPtr& p) {
                                 return p && p->playerID == ctx.player->playerID;
                             });
             if (it != members.end())
                 *it = ctx.player;
             else
                 members.push_back(ctx.player);
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>([&](IPartyMessageListener& l) {
                 l.PlayerJoinedParty(ctx.player, ctx.player->customPartyProperties);
             });
         }},
        {static_cast<uint16_t>(Tag::CreatedParty),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // The party ID is held both by the local player and by the party. Both are set before
             // the listeners run, so they agree when read from OnJoinedParty.
             n.localPlayer().partyID = ctx.text;
             n.party->partyID = ctx.text;
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [](IPartyMessageListener& l) { l.OnJoinedParty(); });
         }},
        {static_cast<uint16_t>(Tag::TransferedPartyLeadership),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.party->UpdateHost(ctx.leadership->newOwnerID);
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [](IPartyMessageListener& l) { l.PartyOwnershipChanged(); });
         }},
        {static_cast<uint16_t>(Tag::KickedMember),
         [](StormvaleNetwork& n, LobbyMessageContext&) {
             // A fresh Party is used instead of null because other handlers dereference party
             // without a check.
             n.party = std::make_shared<Party>();
             n.localPlayer().partyID = kEmptyGuidText;
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [](IPartyMessageListener& l) { l.OnKickedFromParty(); });
         }},
        {static_cast<uint16_t>(Tag::JoinedParty),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // The received party replaces the cached one whole, members included, and the local
             // player's ID then follows it.
             n.party = ctx.party;
             n.localPlayer().partyID = n.party->partyID;
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [](IPartyMessageListener& l) { l.OnJoinedParty(); });
         }},
        {static_cast<uint16_t>(Tag::PartyJoinedRoom),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.SetCurrentMatch(ctx.match);
             n.ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
                 [](IPartyMessageListener& l) { l.ReceivedPartyRoom(); });
         }},
        {static_cast<uint16_t>(Tag::ReceivedChatMessage),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.ExecuteOnChats([&](ChatBase& c) { c.ReceivedMessage(*ctx.chat); });
         }},
        {static_cast<uint16_t>(Tag::Authenticated),
         [](StormvaleNetwork& n, LobbyMessageContext&) { n.authenticated = true; }},
        {static_cast<uint16_t>(Tag::FriendListUpdate),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.lobby_.friends = ctx.friends;
             n.ExecuteOnNetworkMessageListeners<IMenuMessageListener>(
                 [&](IMenuMessageListener& l) { l.OnFriendListChanged(n.friends); });
         }},
        {static_cast<uint16_t>(Tag::Notification),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) { n.HandleNotification(ctx.text); }},
        {static_cast<uint16_t>(Tag::UpdateProfile),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             n.ApplyProfileChange(*ctx.profile);
             n.ExecuteOnNetworkMessageListeners<IPlayerProfileLobbyListener>(
                 [&](IPlayerProfileLobbyListener& l) { l.ProfileChanged(*ctx.profile); });
         }},
        {static_cast<uint16_t>(Tag::CustomMatchCode),
         [](StormvaleNetwork& n, LobbyMessageContext& ctx) {
             // Callbacks are keyed by match ID, so a code for a match nobody asked about is
             // ignored.
             auto it = n.lobby_.customMatchCodeCallbacks.find(ctx.code->matchID);
             if (it == n.lobby_.customMatchCodeCallbacks.end()) return;
             // The callback is moved out and its entry erased before it runs. It fires once at
             // most, and it may register or remove callbacks itself without disturbing the
             // iterator used here.
             auto callback = std::move(it->second);
             n.lobby_.customMatchCodeCallbacks.erase(it);
             if (callback) {
                 // The callback is supplied from elsewhere, so whatever it throws is logged here
                 // instead of escaping through the dispatch.
                 try {
                     callback(ctx.code->code);
                 } catch (...) {
                     engine::Debug::LogCurrentException();
                 }
             }
         }},
    };
    LobbyMessageRouter router;
    router.Subscribe(kSessionRoutes);
    return router;
}

void StormvaleNetwork::OnDepartedPartyMember(const LobbyPlayerPtr& received) {
    auto& members = party->players;
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const LobbyPlayerPtr& p) { return p && p->playerID == received->playerID; });
    // An unknown player is only logged; listeners hear nothing and the party stays as it was.
    if (it == members.end()) {
        engine::Debug::Log("Player " + received->playerID +
                           " left the party, but couldn't be found in the clients party cache");
        return;
    }
    // Keeps the member alive past the erase, which invalidates the iterator and drops the list's
    // reference. Listeners receive this cached object, not the one from the message.
    LobbyPlayerPtr member = *it;
    members.erase(it);
    bool local = member->playerID == playfabId();
    // When the local player leaves, nobody is left in the cached party. With A local and B and C
    // as members, A leaving empties the list before the listeners run, while B leaving keeps A and
    // C.
    if (local) members.clear();
    ExecuteOnNetworkMessageListeners<IPartyMessageListener>(
        [&](IPartyMessageListener& l) { l.PlayerLeftParty(member); });
    // Done after the listeners, so during PlayerLeftParty they still reach the old party object,
    // with its member list already empty.
    if (local) party = std::make_shared<Party>();
}

void StormvaleNetwork::ApplyProfileChange(const ProfileChangeEvent& change) {
    // The party and friend lists are searched separately because one player can be in both and may
    // be held there as different objects. Each search stops at its first match and skips null
    // entries; a player in neither list changes nothing.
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
    // The order matters: subscribers get the stored reason, and still see the old
    // loadedIntoMatchScene, before both are reset. Resetting the reason first would report
    // DefaultDisconnect each time; not resetting it would make a later disconnection repeat an
    // earlier reason.
    lobbyServerDisconnect().Invoke(lobbyserverDisconnectReason);
    loadedIntoMatchScene = false;
    lobbyserverDisconnectReason = DisconnectionReason::DefaultDisconnect;
}

// ---- notices and invitations ----

void StormvaleNetwork::ReceivedNotification(const std::string& message) {
    // Used for the maintenance and ban messages, where the button quits the application. The front
    // end is looked up again at the click, so the action holds no reference to it.
    frontend().ShowConnectionNotice(PlainText{message}, [] { frontend().QuitApplication(); });
}

void StormvaleNetwork::HandleNotification(const std::string& message) {
    frontend().ShowNotification("Notice", PlainText{message}, 5.0f);
    // A notification may be the answer to a request the player is waiting on, such as the offline
    // lobby's reply to JoinMatch, so the waiting window is closed as well.
    frontend().CloseWaitingWindow();
}

void StormvaleNetwork::HandlePartyInvite(const quelmark::Invite& invite) {
    // The ID and name are copied because the buttons may be pressed long after the message context
    // is gone. An invite without a party ID yields an empty string.
    std::string partyID = invite.partyID.value_or(std::string());
    std::string sender = invite.senderName;
    frontend().ShowAcceptDecline(
        [partyID] {
            // The network object is looked up when the player accepts, not captured, so accepting
            // after it is gone does nothing.
            if (auto* self = instance()) self->JoinParty(partyID, nullptr);
        },
        [sender] { engine::Debug::Log("Declined party invite from: " + sender); }, "Party Invitation",
        PlainText{"You received a party invite from: " + sender}, 10.0f);
}

// ---- rank update ----

int StormvaleNetwork::ReadInt(const NetworkHashtable& table, const std::string& key) {
    // Returns 0 when the table gives no value for the key, so a caller cannot tell a missing entry
    // from a real 0. ReadBool and ReadString fall back to false and empty text in the same way.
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

// Returns true only when a rank was handed to the item database. Missing custom data, a missing or
// null "rankUpdate" table, or an unavailable database returns false and caches nothing.
bool StormvaleNetwork::CacheRankUpdateFromMatchResult(const NetworkHashtable* customData) {
    if (!customData) return false;
    std::shared_ptr<NetworkHashtable> rank;
    if (!customData->TryGetValue("rankUpdate", rank) || !rank) return false;
    if (!itemDatabase().itemDatabaseAvailable()) return false;
    RankPlayerData d;
    d.playerId = playfabId();
    d.seasonId = ReadString(*rank, "seasonId");
    // The "After" values are totals after the match and are stored as they come, not added to
    // earlier ones: winsAfter of 12 gives 12 wins. A key absent from the table gives 0 and does
    // not stop the caching.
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
    // Stamped with the time of caching on this machine, not with a time from the match result.
    d.lastUpdated = DateTimeTicks::UtcNow();
    itemDatabase().CachePlayerRankData(d);
    return true;
}

}  // namespace quelmark

using QmOfflineLobby = quelmark::OfflineLobby;
// Registers the component with engine::Component as its base; the IServer interface is not
// mentioned in the registration.
QM_REFLECT(QmOfflineLobby) { engine::reflect::Type<quelmark::OfflineLobby>("OfflineLobby").Base<engine::Component>(); }
