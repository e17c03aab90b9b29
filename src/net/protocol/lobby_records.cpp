/*
 * Implements the players, matches, lobbies and parties that the client and the offline match share
 * as records. A MatchPlayer keeps its scores and flags in a table of custom properties, reached
 * through typed getters and setters, and announces loadout and readiness changes through events. A
 * match keeps its map name in the same manner, inside the custom properties of its settings, and
 * answers readiness questions by walking its player list. CustomLobby is read in two steps: the
 * plain fields first, then the networked values whose concrete types have to be checked.
 */
#include "net/protocol/lobby_records.hpp"

#include "net/protocol/game_server_records.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "net/wire/record_type.hpp"

namespace quelmark {

// ---- players ----

QM_WIRE_FIELDS(PlayerBase)

QM_WIRE_FIELDS(LobbyPlayer)

// ---- match players ----

void Assist::AddToAssits(std::vector<Assist>& assists, const std::string& pId, float dmg) {
    // Keeps one entry per player id: hits of 30 and then 25 by the same player leave a single
    // entry of 55. A linear search finds it, and order of first damage is kept.
    for (Assist& a : assists)
        if (a.playerID == pId) {
            a.damageApplied += dmg;
            return;
        }
    assists.push_back(Assist{pId, dmg});
}

// The offline data is built with a pointer to this player, so each MatchPlayer needs its own
// instance; the copy constructor makes a new one for the same reason.
MatchPlayer::MatchPlayer() : offlinePlayerData(std::make_unique<OfflinePlayerData>(this)) {}

// The copy starts with fresh offline data, so flags such as isDead are not carried over. The
// attached objects are the same objects as the source's.
MatchPlayer::MatchPlayer(const MatchPlayer& other)
    : PlayerBase(other),
      MatchPlayerFields(other),
      attachedObjects(other.attachedObjects),
      currentOperator(other.currentOperator),
      offlinePlayerData(std::make_unique<OfflinePlayerData>(this)) {
    // The table and the selection result are duplicated, so that a later score or loadout change
    // on one player does not show on the other. The source must have a table, as it is
    // dereferenced unchecked.
    customProperties = std::make_shared<NetworkHashtable>(*other.customProperties);
    if (other.selectionResult) selectionResult = std::make_shared<SelectionResult>(*other.selectionResult);
}

// Delegating to the default constructor first makes offlinePlayerData exist before the bot branch
// writes to it. The setters store explicit zeros, so the getters report 0 here and not their value
// for a missing key.
MatchPlayer::MatchPlayer(std::string playerId, std::string name, bool isBot) : MatchPlayer() {
    SetPlayerID(std::move(playerId));
    SetPlayerName(std::move(name));
    SetIntelScore(0);
    SetAssists(0);
    SetScore(0);
    SetDeaths(0);
    SetKills(0);
    avatarId = "PR0001";
    bannerId = "PR0003";
    SetPing(25.0f);
    if (isBot) {
        loadedIntoScene = true;
        playerIDHash = engine::Random::Global().Range(0, 2147483647);
        offlinePlayerData->isBot = true;
    }
}

// The id is the text of a new Guid, which is the form isBot() recognises.
std::shared_ptr<MatchPlayer> MatchPlayer::CreateBot() {
    return std::make_shared<MatchPlayer>(Guid::NewGuid().ToString(), "Bot", true);
}

// Decided by the form of the id alone: the flag given to the constructor is not consulted, so a
// player created with a Guid as id counts as a bot either way.
bool MatchPlayer::isBot() const { return Guid::Parse(playerID).has_value(); }

// Gives absent when there is no table or the lookup fails. Without a stored value, kills() is
// therefore -1 while intelScore() is 0.
int32_t MatchPlayer::IntProperty(const char* key, int32_t absent) const {
    int32_t v = 0;
    return customProperties && customProperties->TryGetValue(key, v) ? v : absent;
}

float MatchPlayer::ping() const {
    float v = 0;
    return customProperties && customProperties->TryGetValue("Ping", v) ? v : -1.0f;
}
// The setters use the table without a null check, unlike the getters, and rely on
// OverrideCustomProperties never leaving it null.
void MatchPlayer::SetPing(float v) { customProperties->UpdateKeyValue("Ping", v); }
int32_t MatchPlayer::score() const { return IntProperty("Score", -1); }
void MatchPlayer::SetScore(int32_t v) { customProperties->UpdateKeyValue("Score", v); }
int32_t MatchPlayer::kills() const { return IntProperty("Kills", -1); }
void MatchPlayer::SetKills(int32_t v) { customProperties->UpdateKeyValue("Kills", v); }
int32_t MatchPlayer::deaths() const { return IntProperty("Deaths", -1); }
void MatchPlayer::SetDeaths(int32_t v) { customProperties->UpdateKeyValue("Deaths", v); }
int32_t MatchPlayer::assists() const { return IntProperty("Assists", -1); }
void MatchPlayer::SetAssists(int32_t v) { customProperties->UpdateKeyValue("Assists", v); }
int32_t MatchPlayer::intelScore() const { return IntProperty("IntelScore", 0); }
void MatchPlayer::SetIntelScore(int32_t v) { customProperties->UpdateKeyValue("IntelScore", v); }

bool MatchPlayer::hasBeenSpotted() const {
    bool v = false;
    return customProperties && customProperties->TryGetValue("spotted", v) && v;
}
void MatchPlayer::SetHasBeenSpotted(bool v) { customProperties->UpdateKeyValue("spotted", v); }

bool MatchPlayer::hasObjectiveUtility() const {
    // Asked by every bot on every tick: the key is made once.
    static const std::string kKey = "hasObjectiveUtility";
    bool v = false;
    return customProperties && customProperties->TryGetValue(kKey, v) && v;
}

void MatchPlayer::SelectedLoadout(std::shared_ptr<SelectionResult> result) {
    // State is stored before the event fires, so a handler that looks at the player already sees
    // the new loadout. The pointer is copied here and moved only in the last use.
    selectionResult = result;
    selectedLoadout = true;
    playerSelectedLoadout.Invoke(playerID, std::move(result));
}

// Leaves no selection result at all and raises no event, whereas Reset puts an empty result in
// place.
void MatchPlayer::ResetLoadout() {
    selectionResult.reset();
    selectedLoadout = false;
}

void MatchPlayer::IsReadyForMatch(bool select) {
    // Withdrawing readiness is silent; each call with true raises the event, even if the player
    // was ready already.
    readyForMatch = select;
    if (select) playerReadyForMatch.Invoke(playerID);
}

// The player takes over the caller's table itself, not a copy, so both see later updates.
void MatchPlayer::OverrideCustomProperties(std::shared_ptr<NetworkHashtable> table) {
    // The table is never null: an absent one becomes an empty one.
    customProperties = table ? std::move(table) : std::make_shared<NetworkHashtable>();
}

// Clears the state of the player's current life and selection; scores, ping and readyForMatch stay
// as they are.
void MatchPlayer::Reset() {
    selectedLoadout = false;
    spectating = false;
    offlinePlayerData->isDead = false;
    offlinePlayerData->isOutsideBuilding = false;
    SetHasBeenSpotted(false);
    selectionResult = std::make_shared<SelectionResult>();
}

void MatchPlayer::UpdateSpectating(bool value) {
    spectating = value;
    // Only the local player leaving spectator mode has a view to release; for anyone else the flag
    // is all that changes.
    if (value || playerID != LocalPlayerId()) return;
    IControllerHandler* handler = engine::GetService<IControllerHandler>();
    if (!handler) return;
    INetworkedController* spectated = handler->TryFindNetworkedController(
        [](INetworkedController& c) { return c.spectatingObject(); }, false, false, false);
    if (spectated) handler->RunRoutine(spectated->Deselect(false));
}

QM_WIRE_FIELDS(MatchPlayer)

// ---- matches ----

LobbyMatch::LobbyMatch(const LobbyMatch* other) {
    // Takes over the mode, the type and the map name only. The id and match name are not copied,
    // and the settings are a new object, so changing the map here leaves the other match alone.
    if (!other) return;
    gamemode = other->gamemode;
    matchType = other->matchType;
    if (std::optional<std::string> map = other->mapName()) {
        settings = std::make_shared<MatchSettings>();
        SetMapName(*map);
    }
}

// matchName is built from matchID, and members are initialised in declaration order, so matchID
// has to stay declared before it. The settings are shared with the caller, and the map name is
// written into that object.
LobbyMatch::LobbyMatch(MatchGameModeType mode, MatchType type, const std::string& map, MatchSettingsPtr matchSettings)
    : matchID(Guid::NewGuid().ToString()),
      settings(std::move(matchSettings)),
      matchName(matchID + "-offline"),
      gamemode(mode),
      matchType(type) {
    SetMapName(map);
}

// No value means that the settings or the key are missing; a stored empty name comes back as an
// empty string.
std::optional<std::string> LobbyMatch::mapName() const {
    if (!settings) return std::nullopt;
    std::string map;
    if (!settings->matchCustomProperties.TryGetValue("map", map)) return std::nullopt;
    return map;
}

void LobbyMatch::SetMapName(const std::string& map) {
    if (!settings) settings = std::make_shared<MatchSettings>();
    settings->matchCustomProperties.UpdateKeyValue("map", map);
}

QM_WIRE_FIELDS(LobbyMatch)

namespace {
bool IsRoundBasedMode(MatchGameModeType mode) {
    return mode == MatchGameModeType::BombDefuse || mode == MatchGameModeType::SecureTheArea ||
           mode == MatchGameModeType::IntelGather;
}
}  // namespace

Match::Match(MatchGameModeType mode, MatchType type, const std::string& map)
    : LobbyMatch(mode, type, map, std::make_shared<MatchSettings>()) {
    isOffline = true;
    isRoundBased = IsRoundBasedMode(mode);
}

bool Match::canJoinImmediately() const {
    return matchState != MatchState::WaitingForMorePlayersInLobbyPhase &&
           matchState != MatchState::InitializingMatchPhase;
}

std::vector<MatchPlayerPtr> Match::spectators() const {
    std::vector<MatchPlayerPtr> out;
    for (const MatchPlayerPtr& p : players)
        if (p && p->spectating) out.push_back(p);
    return out;
}

// Spectators need no loadout and null entries are skipped; an empty player list counts as ready.
bool Match::arePlayersReady() const {
    for (const MatchPlayerPtr& p : players)
        if (p && !p->spectating && !p->selectedLoadout) return false;
    return true;
}

// Spectators count here, unlike in arePlayersReady: one spectator with neither a loadout nor
// readiness passes that test but fails this one.
bool Match::arePlayersReadyToInitalizeMatch() const {
    for (const MatchPlayerPtr& p : players)
        if (p && !p->readyForMatch) return false;
    return true;
}

// Server objects come first, then each player's in list order. The list is new, but the objects in
// it are shared with the match.
std::vector<std::shared_ptr<NetworkedObject>> Match::GetAllObjectsInMatch() const {
    std::vector<std::shared_ptr<NetworkedObject>> out(serverObjects);
    for (const MatchPlayerPtr& p : players)
        if (p) out.insert(out.end(), p->attachedObjects.begin(), p->attachedObjects.end());
    return out;
}

QM_WIRE_FIELDS(Match)

void CustomLobby::Deserialize(MessageReader& r) {
    CustomLobbyModeValues values = ReadCustomLobby(r, *this);
    // A value that is absent or of another type leaves the current plugin in place; the mode data
    // below follows the same rule.
    if (values.gamemodePlugin) {
        std::shared_ptr<GamemodeSettings> plugin;
        if (values.gamemodePlugin->TryGetValue(plugin) && plugin) gamemodePlugin_ = plugin;
    }
    if (values.gamemodeData) {
        RecordPtr record;
        // IGamemodeData does not derive from the record base, so the value is taken out as a
        // record first and then cast across to the interface at run time.
        if (values.gamemodeData->TryGetValue(record))
            if (auto data = std::dynamic_pointer_cast<IGamemodeData>(record)) gamemodeData_ = data;
    }
}

// ---- requests and answers ----

QM_WIRE_FIELDS(SearchMatchRequest)

QM_WIRE_FIELDS(MatchFoundResponse)

QM_WIRE_FIELDS(MatchUpdate)

QM_WIRE_FIELDS(CustomMatchCodeResponse)

QM_WIRE_FIELDS(Invite)

bool Party::IsPartyMember(const std::string& id) const {
    for (auto& p : players)
        if (p && p->playerID == id) return true;
    return false;
}

QM_WIRE_FIELDS(Party)

QM_WIRE_FIELDS(ChatMessage)

SvlFriendInfo SvlFriendInfo::FromBackend(const std::string& displayName, const std::string& friendId,
                                         const std::function<std::optional<std::string>(const std::string&)>& data) {
    // A missing lookup function and a missing key both lead to the default pictures, the same ones
    // a new MatchPlayer gets. An empty string from the lookup is kept, since value_or replaces
    // only an absent value.
    SvlFriendInfo f;
    f.username = displayName;
    f.id = friendId;
    f.status = FriendStatus::None;
    auto avatar = data ? data("PlayerAvatar") : std::nullopt;
    auto banner = data ? data("PlayerBanner") : std::nullopt;
    f.avatarId = avatar.value_or("PR0001");
    f.bannerId = banner.value_or("PR0003");
    return f;
}

QM_WIRE_FIELDS(SvlFriendInfo)

QM_WIRE_FIELDS(UpdateCustomProperties)

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kLobbyRecords[] = {
    DescribeRecord<LobbyPlayer>("LobbyPlayer", "Quelmark.Match.LobbyPlayer"),
    DescribeRecord<MatchPlayer>("MatchPlayer"),
    DescribeRecord<LobbyMatch>("LobbyMatch", "Quelmark.Match.LobbyMatch"),
    DescribeRecord<Match>("Match"),
    DescribeRecord<CustomLobby>("CustomLobby"),
    DescribeRecord<SearchMatchRequest>("SearchMatchRequest", "Quelmark.Net.SearchMatchRequest"),
    DescribeRecord<MatchFoundResponse>("MatchFoundResponse", "Quelmark.Net.MatchFoundResponse"),
    DescribeRecord<MatchUpdate>("MatchUpdate", "Quelmark.Net.MatchUpdate"),
    DescribeRecord<MatchID>("MatchID", "Quelmark.Net.MatchID"),
    DescribeRecord<CustomMatchCodeRequest>("CustomMatchCodeRequest", "Quelmark.Net.CustomMatchCodeRequest"),
    DescribeRecord<CustomMatchCodeResponse>("CustomMatchCodeResponse", "Quelmark.Net.CustomMatchCodeResponse"),
    DescribeRecord<Invite>("Invite", "Quelmark.Net.Invite"),
    DescribeRecord<KickMember>("KickMember", "Quelmark.Net.KickMember"),
    DescribeRecord<PlayerJoinedParty>("PlayerJoinedParty", "Quelmark.Net.PlayerJoinedParty"),
    DescribeRecord<PartyCreated>("PartyCreated", "Quelmark.Net.PartyCreated"),
    DescribeRecord<TransferLeadershipRequest>("TransferLeadershipRequest", "Quelmark.Net.TransferLeadershipRequest"),
    DescribeRecord<Party>("Party", "Quelmark.Net.Party"),
    DescribeRecord<ChatMessage>("ChatMessage", "Quelmark.Net.ChatMessage"),
    DescribeRecord<SvlFriendInfo>("SvlFriendInfo", "Quelmark.Net.SvlFriendInfo"),
    DescribeRecord<UpdateCustomProperties>("UpdateCustomProperties", "Quelmark.Net.UpdateCustomProperties"),
};

void RegisterLobbyRecordClasses() {
    DeriveRecords(kLobbyRecords);
}

}  // namespace quelmark

QM_REFLECT(QmLobbyRecordsNames) { quelmark::ReflectRecords(quelmark::kLobbyRecords); }
