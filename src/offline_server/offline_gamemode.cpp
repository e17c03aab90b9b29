/*
 * Sets up an offline match and then keeps it going. Authenticate seeds the generators and starts a
 * routine that makes the match, loads the map's texts, builds the modules and the stage timer,
 * sends the match and announces the players. A second routine then sends the stream at intervals
 * until the match has ended, and finishes with the result. Meanwhile the client's requests come in
 * through MessageReceived, and responses leave through SendAfterResult, which steps out of the
 * server's random scope while the client's handlers run. A failed load or a closed loopback ends
 * the set-up early.
 */
#include "offline_server/offline_gamemode.hpp"

#include <stdexcept>
#include <utility>

#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "match/game_mode_events.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/offline_modules.hpp"
#include "offline_server/offline_requests.hpp"

namespace quelmark::offline_server {

namespace {

// The state's number is the index into the table, so the names must stay in the order of the enum.
// A value past the end gives "Unknown" instead of a read outside the table.
const char* MatchStateMemberName(MatchState state) {
    static constexpr const char* kNames[] = {
        "WaitingForMorePlayersInLobbyPhase", "InitializingMatchPhase", "WaitingForPlayersToLoadIntoTheScenePhase",
        "MatchCinematicsPhase", "WaitingForPlayersToBeReadyInMatchPhase", "PreparationPhase", "GamePhase",
        "RoundEndedPhase", "MatchEndedPhase", "Countdown", "CustomMatch"};
    const auto i = static_cast<size_t>(state);
    return i < std::size(kNames) ? kNames[i] : "Unknown";
}

// The client's generator starts from the seed itself; the server's from the first value that
// seed gives, so that the two never hand out the same Guids.
uint64_t ServerSeed(uint64_t seed) { return engine::Random(seed).NextSeed(); }

}  // namespace

// The ranges are spelled out so that the answer does not depend on the locale. "Subway_2" passes,
// while "Subway/2" fails at the slash, so a name cannot add a level to the asset path it is put
// into. An empty name fails too.
bool IsPlainMapName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the server's draws

OfflineGamemodeBase::ServerDraws::ServerDraws(OfflineGamemodeBase& server) : server_(server) {
    // The outermost scope alone swaps the two states; inner ones just count. Two nested scopes
    // take the depth 0, 1, 2 and back to 0, with one swap on the first step and one on the last. A
    // swap at each level would put the process-wide state back in the middle of the server's work.
    if (server_.drawDepth_++ == 0) std::swap(engine::Random::Global().engine(), server_.random_.engine());
}

OfflineGamemodeBase::ServerDraws::~ServerDraws() {
    if (--server_.drawDepth_ == 0) std::swap(engine::Random::Global().engine(), server_.random_.engine());
}

engine::Random& OfflineGamemodeBase::random() {
    // Inside a scope the server's state is the process-wide generator's.
    return drawDepth_ > 0 ? engine::Random::Global() : random_;
}

// The Guid is made from the process-wide generator, so the scope is what makes it come from the
// server's state.
Guid OfflineGamemodeBase::NewGuid() {
    ServerDraws draws(*this);
    return Guid::NewGuid();
}

// ---------------------------------------------------------------- creation and destruction

OfflineGamemodeBase::OfflineGamemodeBase() = default;
OfflineGamemodeBase::~OfflineGamemodeBase() = default;

void OfflineGamemodeBase::Awake() {
    match::GamemodeSceneLoadedEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&OfflineGamemodeBase::OnSceneLoaded>(this));
    OfflineObjectDestroyedEvent::AddGlobalListener(
        OfflineObjectDestroyedEvent::Listener::Bind<&OfflineGamemodeBase::OnObjectDestroyedEvent>(this));
    listening_ = true;
    // The cast gives null when the match connection is not a loopback. In that case connected()
    // stays false and sends return false without delivering anything.
    if (StormvaleNetwork::hasInstance())
        client = engine::Ref<OfflineUnityClient>(
            dynamic_cast<OfflineUnityClient*>(StormvaleNetwork::instance()->localMatchClient()));
}

void OfflineGamemodeBase::OnDestroy() {
    for (auto& handle : asyncOperationHandles)
        if (handle.isValid()) handle.Release();
    // The listeners are removed only if Awake added them. The delegates must be bound to the same
    // methods and the same object as there, or the events would keep calling a destroyed server.
    if (listening_) {
        match::GamemodeSceneLoadedEvent::RemoveGlobalListener(
            engine::Delegate<>::Bind<&OfflineGamemodeBase::OnSceneLoaded>(this));
        OfflineObjectDestroyedEvent::RemoveGlobalListener(
            OfflineObjectDestroyedEvent::Listener::Bind<&OfflineGamemodeBase::OnObjectDestroyedEvent>(this));
        listening_ = false;
    }
}

void OfflineGamemodeBase::OnSceneLoaded() {
    // The event is raised from outside the server's own calls, so the scope has to be opened here
    // for the objects' draws to come from the server's generator.
    ServerDraws draws(*this);
    InitAllNetworkedObjects();
}

void OfflineGamemodeBase::OnObjectDestroyedEvent(const MatchPlayerPtr& player,
                                                 const std::shared_ptr<NetworkedObject>& object, const bool& isSilent) {
    if (!object) return;
    ServerDraws draws(*this);
    OnObjectDestroyedInternal(player, object, isSilent);
}

// ---------------------------------------------------------------- records handed in

void OfflineGamemodeBase::StoreGamemodeData(std::shared_ptr<IGamemodeData> data) {
    // A null record passes the check and clears the stored one. A record of another type is
    // refused here, because the typed getters would turn it into null later on.
    if (data && !IsDataType(*data)) throw std::bad_cast();
    gamemodeData_ = std::move(data);
}

void OfflineGamemodeBase::StoreGamemodeSettings(std::shared_ptr<GamemodeSettings> settings) {
    if (settings && !IsSettingsType(*settings)) throw std::bad_cast();
    gamemodeSettings_ = std::move(settings);
}

void OfflineGamemodeBase::SetPlayers(std::vector<MatchPlayerPtr> players) {
    // Players are appended, not replaced, and null entries are dropped. Set-up reads this list to
    // choose the match type, so the players have to be handed in before it starts.
    for (auto& p : players)
        if (p) m_players.push_back(std::move(p));
}

void OfflineGamemodeBase::AddPlayer(MatchPlayerPtr player) {
    if (!player) return;
    ServerDraws draws(*this);
    // The flag is set before the player enters the list, so a late join does not make
    // arePlayersReadyToInitalizeMatch false. The mode's join hook then runs before the client is
    // told, so the record goes out with what the hook filled in.
    player->readyForMatch = true;
    m_players.push_back(player);
    OnPlayerJoined(player);
    Send(GameServerResponseTags::NewPlayerJoined, RecordPtr(player));
}

void OfflineGamemodeBase::RemovePlayer(MatchPlayerPtr) {
    throw std::logic_error("RemovePlayer is not supported by the in-process match servers");
}

// ---------------------------------------------------------------- match state

void OfflineGamemodeBase::SetMatchState(MatchState state) {
    if (state == m_matchState) return;
    const MatchState old = m_matchState;
    // The new state is stored before the hook runs, so whatever the hook calls already sees it,
    // and a nested call with the same state returns at once.
    m_matchState = state;
    try {
        // The scope sits inside the try block, so an exception closes it and the generators are
        // swapped back before the error is logged.
        ServerDraws draws(*this);
        OnMatchStateChanged(old, state);
    } catch (const std::exception& e) {
        engine::Debug::LogErrorf("Error while switching match state to: {}\n\n{}", MatchStateMemberName(state), e.what());
    } catch (...) {
        engine::Debug::LogErrorf("Error while switching match state to: {}\n\n{}", MatchStateMemberName(state),
                                 "unknown error");
    }
}

void OfflineGamemodeBase::OnMatchStateChanged(MatchState oldState, MatchState) {
    // The test is on the state being left, so the map objects go out whichever state comes next. A
    // mode that overrides this hook has to call the base version to keep that.
    if (oldState != MatchState::WaitingForPlayersToLoadIntoTheScenePhase) return;
    std::vector<std::shared_ptr<NetworkedObject>> objects = GenerateMapObjects();
    std::vector<RecordPtr> list(objects.begin(), objects.end());
    Send(GameServerResponseTags::SpawnMultipleNetworkedObjects, std::move(list));
}

// ---------------------------------------------------------------- authentication and set-up

void OfflineGamemodeBase::Authenticate(const std::string& mapName) {
    preferredMap = mapName;
    // Without a seed of its own the server takes one from the device (the process-wide
    // generator is the one place that asks the system).
    if (!seed) seed = engine::Random::Global().NextSeed();
    // The seed must be settled before InitState below resets the process-wide generator it may
    // have been drawn from. Both generators are ready before the routine starts, because making
    // the match can already draw a map.
    random_.Seed(ServerSeed(*seed));
    engine::Random::InitState(*seed);
    setupRoutine_ = StartRoutine(SetupRoutine());
}

std::string OfflineGamemodeBase::GetMap() {
    if (!preferredMap.empty()) return preferredMap;
    const std::vector<std::string> list = maps();
    if (list.empty()) {
        engine::Debug::LogError("The in-process match server has no maps to pick from");
        return std::string();
    }
    // The draw goes through random() and not random_: during set-up a scope is open, and random_
    // then holds the process-wide state. The empty list was turned away above, so there is at
    // least one index to draw.
    return list[random().Index(list.size())];
}

engine::Routine OfflineGamemodeBase::SetupRoutine() {
    {
        // The scopes of this routine are closed before each co_await. One left open across a
        // suspension would have client code drawing from the server's generator until the routine
        // resumed.
        ServerDraws draws(*this);
        match = CreateMatch();
        if (!match) {
            FailSetup("The in-process match server made no match");
            co_return;
        }
        // This is decided before the local player is added further down. An empty list here means
        // that nobody was handed in; afterwards the list is no longer empty and could not tell the
        // two cases apart.
        match->matchType = m_players.empty() ? MatchType::Featured : MatchType::PlayerCreated;
    }

    bool loaded = false;
    co_await GameDataRoutine(loaded);
    // The failure has already been logged and the loopback closed by FailSetup, so there is
    // nothing left to do here.
    if (!loaded) co_return;

    {
        ServerDraws draws(*this);
        // The match's own properties (with "map") go on in the mode's match rules.
        NetworkHashtable taken = match->settings ? match->settings->matchCustomProperties : NetworkHashtable();
        if (!gamemodeSettings_->gamemodeMatchSettings)
            gamemodeSettings_->gamemodeMatchSettings = std::make_shared<MatchSettings>();
        // The match and the settings record share one MatchSettings object from here on, so a
        // change through either is seen by both. The properties were copied out above because this
        // assignment drops the match's old settings.
        match->settings = gamemodeSettings_->gamemodeMatchSettings;
        match->settings->matchCustomProperties.AddFromOtherHashtable(taken);
        gamemodeSettings_->matchCustomProperties.AddFromOtherHashtable(taken);

        CreateModules();
        if (!connected()) co_return;

        // The timer must exist before SetupMatchStageTimer, which adds the stages to it, and the
        // stages must be there before it starts. The settings are loaded by now, so the stage
        // times can be read from them.
        matchTimer = std::make_unique<MatchTimer>(this);
        SetupMatchStageTimer();
        matchTimer->Start();
        if (!connected()) co_return;
    }

    // The stream routine waits before its first send, and the block below never suspends, so the
    // Authenticated response reaches the client ahead of the first stream message.
    streamRoutine_ = StartRoutine(MatchStreamRoutine());

    {
        ServerDraws draws(*this);
        if (m_players.empty()) {
            // The same record goes into the match's list and the server's list, so flags such as
            // loadedIntoScene read the same through both.
            auto local = std::make_shared<MatchPlayer>(StormvaleNetwork::playfabId(), StormvaleNetwork::playerName(), false);
            match->players.push_back(local);
            m_players.push_back(local);
        } else {
            for (const auto& p : m_players) match->players.push_back(p);
        }
        // The player list is filled before this send, so the client receives a match that already
        // holds its players. The join hooks come afterwards, when the client has the match their
        // responses refer to.
        if (!Send(GameServerResponseTags::Authenticated, RecordPtr(match))) co_return;
        Initialized();
        // A join hook may add players (the bots): walk the list as it was.
        const std::vector<MatchPlayerPtr> joined = m_players;
        for (const auto& p : joined) {
            if (!connected()) co_return;
            OnPlayerJoined(p);
        }
    }
}

engine::Routine OfflineGamemodeBase::GameDataRoutine(bool& ok) {
    // The flag turns true on the last line alone, so each early return counts as a failure for the
    // caller. The three texts are loaded one after another: destructibles, settings, game mode.
    ok = false;
    const std::string map = match->mapName().value_or(std::string());
    // GetMap gives an empty name when there are no maps, and that name is stopped here as well.
    // The check comes before the name becomes part of an address.
    if (!IsPlainMapName(map)) {
        FailSetup("The map name is not a plain name (letters, digits and underscores only); the match is not set up");
        co_return;
    }
    const std::string mode = MatchGameModeTypeName(match->gamemode);

    // One text of the map; empty with the failure already handled.
    struct Text {
        bool ok = false;
        std::string text;
    };
    // An address the manifest does not hold is not asked for (the loader would log it too).
    auto load = [this](const std::string& address, size_t& index) {
        // The index is taken before a handle is added, so for a missing address it equals the
        // list's size. With one handle held, a missing second text gives index 1 and size 1, which
        // finish recognises as a load that never began.
        index = asyncOperationHandles.size();
        if (engine::Assets::PathOf(address).empty()) {
            missing_ = address;
            return false;
        }
        asyncOperationHandles.push_back(engine::LoadAsset<engine::TextAsset>(address));
        return true;
    };
    auto finish = [this](size_t index, const char* what) {
        Text out;
        if (index >= asyncOperationHandles.size()) {
            FailSetup(std::string("Couldnt pull in text for ") + what + " Asset '" + missing_ +
                      "': no such address in the manifest");
            return out;
        }
        const auto& handle = asyncOperationHandles[index];
        // A handle can be done and still have failed or hold no result, so both are tested before
        // the text is read.
        if (handle.failed() || !handle.result()) {
            FailSetup(std::string("Couldnt pull in text for ") + what + " " + handle.error());
            return out;
        }
        std::string why;
        if (!engine::JsonUtility::IsObjectText(handle.result()->text, &why)) {
            FailSetup("The game data at " + handle.address() + " could not be read: " + why);
            return out;
        }
        out.ok = true;
        out.text = handle.result()->text;
        return out;
    };

    size_t index = 0;
    bool loaded = load(kMapsAddress + map + "/destructibles.json", index);
    // The wait is skipped when no load began, because the index would then lie past the end of the
    // list. Otherwise the handle is polled once a frame.
    if (loaded) while (!asyncOperationHandles[index].isDone()) co_await engine::NextFrame{};
    {
        Text t = finish(index, "destructibles");
        if (!t.ok) co_return;
        mapData = match::ReadMapData(t.text);
        DropMalformedMapObjects(mapData.destructibleObjects, mapData.fortificationSpawns);
    }

    // Settings handed in before set-up are kept, and the map's settings.json is then not loaded at
    // all.
    if (!gamemodeSettings_) {
        loaded = load(kMapsAddress + map + "/" + mode + "/settings.json", index);
        if (loaded) while (!asyncOperationHandles[index].isDone()) co_await engine::NextFrame{};
        Text t = finish(index, "settings");
        if (!t.ok) co_return;
        gamemodeSettings_ = ReadSettingsText(t.text);
        engine::Debug::Log("Fetched GamemodeSettings");
    }

    loaded = load(kMapsAddress + map + "/" + mode + "/gamemode.json", index);
    if (loaded) while (!asyncOperationHandles[index].isDone()) co_await engine::NextFrame{};
    {
        Text t = finish(index, "gamemode");
        if (!t.ok) co_return;
        std::shared_ptr<IGamemodeData> data = match::ReadGamemodeData(match->gamemode, t.text);
        // The record's type is checked because gamemodeData() casts to the mode's own type and
        // would give null for another one.
        if (!data || !IsDataType(*data)) {
            FailSetup("The game data at " + asyncOperationHandles[index].address() +
                      " holds no map data record of this mode");
            co_return;
        }
        // A record handed in earlier stays the stored object and takes the loaded one through
        // OverrideData, so pointers others hold to it still lead to the data in use.
        if (gamemodeData_) gamemodeData_->OverrideData(*data);
        else gamemodeData_ = std::move(data);
        engine::Debug::Log("Fetched GamemodeData");
    }
    ok = true;
}

void OfflineGamemodeBase::FailSetup(const std::string& error) {
    engine::Debug::LogError(error);
    // The flag is set before the disconnect, so code that reacts to the closed connection can
    // already read setupFailed().
    setupFailed_ = true;
    // The client would wait on its loading screen for ever: it sees the game server go.
    if (connected()) client->Disconnect();
}

void OfflineGamemodeBase::AddModule(std::shared_ptr<ModuleBase> module) {
    if (!module) return;
    // Both lists share the one module: the first gives the server its own type, the second serves
    // the IMatchServer interface. The pointer is moved in the second push, so that one has to come
    // last.
    modules.push_back(module);
    serverModules_.push_back(std::move(module));
}

void OfflineGamemodeBase::CreateModules() {
    // The data and settings pointers are handed over here, so both records must be loaded before
    // this method runs.
    AddModule(std::make_shared<FortificationModule>(match, *this, gamemodeData_, gamemodeSettings_));
    if (!connected()) return;
    AddModule(std::make_shared<SelectionModule>(
        match, *this, gamemodeData_, gamemodeSettings_,
        [this](const MatchPlayerPtr& player, const SelectionResult& selection) {
            return AddWeaponsToSelectionForPlayer(player, selection);
        }));
    AddModule(std::make_shared<BotModule>(match, *this, gamemodeData_, gamemodeSettings_));
}

// ---------------------------------------------------------------- the match stream and the result

engine::Routine OfflineGamemodeBase::MatchStreamRoutine() {
    // An error in one stream message is logged and the loop goes on with the next. The end of the
    // match is looked for after the stream was sent, so the result follows the change of state by
    // about 0.5 s at most.
    while (true) {
        co_await engine::WaitSecondsRealtime{kStreamIntervalSeconds};
        if (resultSent_ || !connected()) co_return;
        try {
            SendMatchStream();
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("The match stream could not be sent: ") + e.what());
        }
        if (!connected()) co_return;
        if (m_matchState == MatchState::MatchEndedPhase && !endedStreamSeen_) {
            endedStreamSeen_ = true;
            SendMatchResult();
            co_return;
        }
    }
}

void OfflineGamemodeBase::SendMatchStream() {
    // One writer, in one box, serves every stream: the client reads it within the send and
    // the box comes back. A writer someone still holds is left to them.
    using WriterPtr = std::shared_ptr<MessageWriter>;
    // The box can be empty on the first call and after a send that threw or found the loopback
    // closed, since the writer was moved out and not handed back. The any_cast to a reference
    // below would throw on an empty box, so a null writer is put in first.
    if (streamBox_.type() != typeid(WriterPtr)) streamBox_ = WriterPtr();
    WriterPtr& held = std::any_cast<WriterPtr&>(streamBox_);
    if (!held || held.use_count() > 1) held = std::make_shared<MessageWriter>(64);
    else held->Clear();
    MessageWriter* writer = held.get();
    {
        ServerDraws draws(*this);
        timeLeft = matchTimer ? static_cast<float>(matchTimer->GetTimeRemaining()) : 0.0f;
        if (!connected()) return;
        static const NetworkHashtable kEmpty;
        WriteMatchStream(*writer, timeLeft, m_matchState,
                         gamemodeSettings_ ? &gamemodeSettings_->matchCustomProperties : &kEmpty);
    }
    // SendAfterResult is called directly because Send has no way to hand the box back. It does not
    // test resultSent_, so that test is made here.
    if (resultSent_) return;
    SendAfterResult(static_cast<uint16_t>(GameServerResponseTags::SendMatchStream), std::move(streamBox_), 0,
                    &streamBox_);
}

void OfflineGamemodeBase::SendMatchResult() {
    auto result = std::make_shared<MatchResult>();
    {
        ServerDraws draws(*this);
        result->players = match->players;
        result->type = match->matchType;
        result->gamemode = match->gamemode;
        MatchPlayerPtr local;
        // The mode's own fields are filled for the local player. When that player is not in the
        // match, the result still goes out with the players, the type and the mode.
        for (const auto& p : match->players)
            if (p && p->playerID == StormvaleNetwork::playfabId()) {
                local = p;
                break;
            }
        if (local) OnBuildMatchResult(local, *result);
    }
    // The flag is set before the send because the client's handler can call back into the server.
    // Requests made from it are then ignored, and Send refuses further responses.
    resultSent_ = true;
    // The client's handler ends the match and closes the loopback; nothing follows.
    SendAfterResult(static_cast<uint16_t>(GameServerResponseTags::MatchResult), RecordPtr(result));
}

// ---------------------------------------------------------------- sending and lookups

bool OfflineGamemodeBase::connected() const {
    // The reference can be empty, so it is tested first. The comparison also turns false once the
    // loopback holds another server or none. The cast brings this object to the interface type
    // that the client stores.
    OfflineUnityClient* c = client.get();
    return c && c->server == static_cast<const IServer*>(this);
}

bool OfflineGamemodeBase::Send(uint16_t tag, std::any payload, int customPlayerId) {
    if (resultSent_) return false;
    return SendAfterResult(tag, std::move(payload), customPlayerId);
}

bool OfflineGamemodeBase::SendAfterResult(uint16_t tag, std::any payload, int customPlayerId, std::any* handBack) {
    if (!connected()) return false;
    OfflineMessageReceivedEventsArgs envelope(customPlayerId, tag, std::move(payload));
    // The client's handlers draw from the process-wide generator's own state.
    const int depth = drawDepth_;
    // Example for a send at depth 2: the states are swapped back and the depth becomes 0. If the
    // handler sends a request, MessageReceived opens a scope of its own, from 0 to 1 and back,
    // with its own pair of swaps. Afterwards Restore sets the depth to 2 and swaps again. If the
    // depth stayed at 2, that request would draw from the client's state.
    if (depth > 0) std::swap(engine::Random::Global().engine(), random_.engine());
    drawDepth_ = 0;
    struct Restore {
        OfflineGamemodeBase& s;
        int depth;
        ~Restore() {
            s.drawDepth_ = depth;
            if (depth > 0) std::swap(engine::Random::Global().engine(), s.random_.engine());
        }
    } restore{*this, depth};
    // Restore works from its destructor, so the depth and the generators are put back even when a
    // handler throws.
    client->InvokeMessageReceived(envelope);
    if (handBack) *handBack = std::move(envelope.data);
    return connected();
}

void OfflineGamemodeBase::SendNotification(const std::string& message) {
    Send(GameServerResponseTags::ShowCustomPopupMessage, message);
}

void OfflineGamemodeBase::MessageReceived(OfflineMessageReceivedEventsArgs& args) {
    if (resultSent_) return;
    // The built-in handling runs first and the mode's hook second, with the same sender. A request
    // whose handling throws is logged and dropped without reaching the hook, and the match goes
    // on. The hook is also skipped when the first part closed the loopback.
    ServerDraws draws(*this);
    MatchPlayerPtr sender = GetPlayer(args.customPlayerId);
    try {
        DispatchRequest(sender, args);
    } catch (const std::exception& e) {
        engine::Debug::LogError("Request " + std::to_string(args.Tag) + " was ignored: " + e.what());
        return;
    }
    if (!connected()) return;
    try {
        MessageReceived(sender, args);
    } catch (const std::exception& e) {
        engine::Debug::LogError("Request " + std::to_string(args.Tag) + " was ignored: " + e.what());
    }
}

void OfflineGamemodeBase::MessageReceived(const MatchPlayerPtr&, OfflineMessageReceivedEventsArgs&) {}

MatchPlayerPtr OfflineGamemodeBase::GetPlayer(int customPlayerId) const {
    // An id that matches nobody falls through to the local player just as 0 does, so a result does
    // not prove that the id was known. The result is null when the local player cannot be found
    // either.
    if (customPlayerId != 0 && match)
        for (const auto& p : match->players)
            if (p && p->playerIDHash == customPlayerId) return p;
    if (MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer()) return local;
    // Before the client adopted the match: the local player of the server's own list.
    for (const auto& p : m_players)
        if (p && p->playerID == StormvaleNetwork::playfabId()) return p;
    return nullptr;
}

MatchPlayerPtr OfflineGamemodeBase::GetPlayer(const NetworkedObject& object) const {
    // Unlike the lookup by id there is no fallback to the local player: an object whose playerID
    // is not in the match has no owner here.
    if (!match) return nullptr;
    for (const auto& p : match->players)
        if (p && p->playerID == object.playerID) return p;
    return nullptr;
}

bool OfflineGamemodeBase::arePlayersReadyToInitalizeMatch() const {
    // One player who is not ready is enough for false, and an empty list gives true, so callers
    // that need players must test the count themselves.
    for (const auto& p : m_players)
        if (p && !p->readyForMatch) return false;
    return true;
}

bool OfflineGamemodeBase::arePlayersInTheScene() const {
    for (const auto& p : m_players)
        if (p && !p->loadedIntoScene) return false;
    return true;
}

bool OfflineGamemodeBase::arePlayersReady() const {
    // Spectators choose no loadout, so they are passed over; otherwise a single one would keep
    // this false.
    for (const auto& p : m_players)
        if (p && !p->offlinePlayerData->isSpectating && !p->offlinePlayerData->selectedLoadout()) return false;
    return true;
}

std::vector<MatchPlayerPtr> OfflineGamemodeBase::spectators() const {
    // The list is built anew on each call, in join order, so it does not follow later changes to
    // isSpectating.
    std::vector<MatchPlayerPtr> out;
    for (const auto& p : m_players)
        if (p && p->offlinePlayerData->isSpectating) out.push_back(p);
    return out;
}

}  // namespace quelmark::offline_server
