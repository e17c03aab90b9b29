/*
 * Keeps the custom lobby page in step with the room held in customLobby. Initialize subscribes to
 * the network, takes over the back button and draws the page from the room. The ...FromInput
 * methods carry the creator's edits to the network, and the On... listener methods bring reports
 * back to the controls and player rows. Controls are filled without notifying, so that drawing the
 * room's state is not taken for a new edit. Dropdown positions are turned into values, and back,
 * by the custom_lobby tables, so options, labels and tables must share one order. OnDisable undoes
 * the subscriptions and the back button takeover.
 */
#include "menus/custom_lobby_page.hpp"
#include "menus/custom_lobby_player_entry.hpp"

#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render/window_services.hpp"
#include "engine/rich_text.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"
#include "match/gamemode_data.hpp"
#include "menus/custom_lobby_tables.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/replication/modifiers.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/gamemode_settings.hpp"

namespace quelmark::menus {

namespace cl = custom_lobby;
using match::FreeForAllGamemodeData;
using offline_server::BombDefuseGamemodeSettings;
using offline_server::ClassicGamemodeSettings;
using frontend::PageContainer;
using frontend::WindowManager;

namespace {
// Null when the network singleton does not exist, so callers test the result before using it.
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

std::string Word(int32_t key) { return Localization::QuickFetch(key); }

// Sets the position silently. A notifying change would run the matching input method and send the
// room's own value back as an edit.
void SetDropdown(const engine::Ref<engine::Dropdown>& dropdown, int index) {
    if (engine::Dropdown* d = dropdown.get()) d->SetValueWithoutNotify(index);
}

void ReturnToDefaultPage() {
    if (PageContainer::hasInstance())
        if (PageContainer* c = PageContainer::instance()) c->ReturnToDefaultPage();
}

// All three arguments are localization keys, not text. If the window cannot be set up, nothing is
// shown.
void ShowModal(int titleWord, int textWord, int confirmWord) {
    auto* w = WindowManager::SetupWindow<SimpleModalWindow>(true, false);
    if (!w) return;
    w->SetTitle(Word(titleWord))->SetDescription(Word(textWord))->SetConfirmButtonText(Word(confirmWord))->Show(false);
}

// With closeAfter at 0 no timer is set, and the window stays until it is closed elsewhere, as
// OnEditGamemode and Initialize do. closeText is used only together with a positive time.
void ShowWaiting(int textWord, float closeAfter = 0, const std::string& closeText = {}) {
    auto* w = WindowManager::SetupWindow<WaitingWindowEntity>(true, false);
    if (!w) return;
    w->SetWaitingForText(Word(textWord));
    if (closeAfter > 0) w->SetAutoClose(closeAfter, closeText);
    w->Show(false);
}

// In a party, not empty, whose host is someone else.
bool InSomeoneElsesParty(StormvaleNetwork* net) {
    // No network, no party and an empty party all count as false, so a true result means that the
    // local player can leave a party hosted by another.
    if (!net || !net->party || net->party->IsEmpty()) return false;
    return !net->party->IsHost();
}
}  // namespace

// ---------------------------------------------------------------- rows

void CustomLobbyPlayerRow::Render(const MatchPlayerPtr& player, bool) {
    // Keeps the player along with the text, so the row can later be matched to a player. The name
    // is escaped because the text field reads markup: a name holding tags must appear as typed. A
    // null player blanks the row, and the creator flag has no effect on this plain row.
    player_ = player;
    if (engine::Text* t = playerNameText.get()) t->text = player ? engine::EscapeMarkup(player->playerName) : "";
}

// ---------------------------------------------------------------- life

engine::Delegate<DisconnectionReason> CustomLobbyPageModule::DisconnectListener() {
    // Both adding and removing go through this method, so the two delegates are bound alike and
    // the removal finds the listener.
    return engine::Delegate<DisconnectionReason>::Bind<&CustomLobbyPageModule::OnDisconnect>(this);
}

// Draws the page in full from the current room. The subscriptions and the room pointer come first
// because the drawing steps after them read customLobby, and they accept null when there is no
// room.
void CustomLobbyPageModule::Initialize() {
    PageModule::Initialize();
    WindowManager::CloseWindow<WaitingWindowEntity>();
    StormvaleNetwork* net = Network();
    // Initialize can run again without an OnDisable in between; the flag keeps the page from being
    // subscribed twice and handling each report twice.
    if (!listening_) {
        StormvaleNetwork::gameServerDisconnect().AddGlobalListener(DisconnectListener());
        StormvaleNetwork::AddNetworkListener(static_cast<ICustomMatchListener*>(this));
        listening_ = true;
    }
    if (PageContainer::hasInstance())
        if (engine::Button* back = PageContainer::instance()->backButton.get()) {
            // The back button belongs to the container and outlives this page. Clearing it first
            // means that a press only asks about leaving the match, and that a repeated Initialize
            // does not stack the handler. OnDisable puts a plain return in its place.
            back->onClick.RemoveAllListeners();
            back->onClick.AddListener(engine::Delegate<>::Bind<&CustomLobbyPageModule::LeaveCustomMatch>(this));
        }
    customLobby = net ? net->currentCustomLobby : nullptr;
    if (customLobby) {
        // The match ID stands in until the short code arrives. CopyRoomCode tells the two apart by
        // the six-digit test.
        roomCode = customLobby->matchID();
        // The answer may come after the page is destroyed, so the callback holds a reference it
        // can test instead of a bare this. An empty answer leaves the match ID in place.
        engine::Ref<CustomLobbyPageModule> self(this);
        net->RequestCustomMatchCode(roomCode, [self](const std::string& code) {
            if (CustomLobbyPageModule* p = self.get(); p && !code.empty()) p->roomCode = code;
        });
    }
    ShowModeRows();
    SetCreatorControls();
    BuildScoreboard();
    ApplyChangesFromCustomMatchSettings();
    WriteDropdownLabels();
}

// Does nothing unless Initialize has subscribed, so a second call has no effect. The instance test
// covers shutdown, when the network object may be gone before the page.
void CustomLobbyPageModule::StopListening() {
    if (!listening_) return;
    StormvaleNetwork::gameServerDisconnect().RemoveGlobalListener(DisconnectListener());
    if (StormvaleNetwork::hasInstance())
        StormvaleNetwork::RemoveNetworkListener(static_cast<ICustomMatchListener*>(this));
    listening_ = false;
}

void CustomLobbyPageModule::OnDisable() {
    StopListening();
    if (PageContainer::hasInstance())
        if (engine::Button* back = PageContainer::instance()->backButton.get()) {
            back->onClick.RemoveListener(engine::Delegate<>::Bind<&CustomLobbyPageModule::LeaveCustomMatch>(this));
            // The handler captures nothing from this page, so it keeps working on the container's
            // button after the page is gone.
            back->onClick.AddListener(engine::Delegate<>([] { ReturnToDefaultPage(); }));
        }
    PageModule::OnDisable();
}

// ---------------------------------------------------------------- the page from the room

bool CustomLobbyPageModule::Creator() const { return customLobby && customLobby->IsLocalPlayerCreator(); }

// Hides the objects of all modes first and shows those of the room's mode second. The order
// matters for an object listed under two modes: hiding afterwards would switch off a row that the
// current mode needs. Without a room, or for a mode with no entry, everything stays hidden.
void CustomLobbyPageModule::ShowModeRows() {
    for (auto& [mode, objects] : gamemodePanels)
        for (auto& o : objects)
            if (engine::GameObject* go = o.get()) go->SetActive(false);
    if (!customLobby) return;
    auto it = gamemodePanels.find(customLobby->gamemode());
    if (it == gamemodePanels.end()) return;
    for (auto& o : it->second)
        if (engine::GameObject* go = o.get()) go->SetActive(true);
}

// Other members see the same values but cannot change them. Without a room Creator() is false, so
// everything is locked. The input methods test Creator() again, because setting a control from
// code can also reach them.
void CustomLobbyPageModule::SetCreatorControls() {
    const bool creator = Creator();
    for (auto* d : {&mapDropdown, &playerDropdown, &gameModeDropdown, &gamephaseDropdown, &prepPhaseDropdown,
                    &defusePhaseDropdown, &maxKillsDropdown, &maxRoundsDropdown})
        if (engine::Dropdown* dropdown = d->get()) dropdown->SetInteractable(creator);
    for (auto* t : {&friendlyFire, &allowBots})
        if (engine::Toggle* toggle = t->get()) toggle->SetInteractable(creator);
    if (engine::Button* b = startGameButton.get()) b->SetInteractable(creator);
}

// Any side other than Defender or Attacker falls to the free-for-all list. The result is null if
// that list is not assigned, which callers must handle.
engine::RectTransform* CustomLobbyPageModule::ContentOf(PlayerSide side) const {
    switch (side) {
        case PlayerSide::Defender: return defenderContent.get();
        case PlayerSide::Attacker: return attackerContent.get();
        default: return ffaContent.get();
    }
}

// Adds one row for a player under the list of their side, or under the page itself if that list is
// missing. Used both for a full rebuild and for a single player joining.
void CustomLobbyPageModule::SpawnEntry(const MatchPlayerPtr& player) {
    if (!player) return;
    engine::RectTransform* content = ContentOf(player->side);
    engine::Transform* parent = content ? &content->gameObject().transform() : &gameObject().transform();
    Entity* row = scoreboardEntry ? PoolingManager::GetFromPool(scoreboardEntry, true, false, std::nullopt, false, parent)
                                  : nullptr;
    // Reached when no row prefab is set or the pool gives nothing. A bare row with only a name is
    // built, so the player is still listed.
    if (!row) {
        engine::GameObject* go = engine::GameObject::Create("CustomLobbyPlayerRow");
        go->transform().SetParent(parent, false);
        auto* plain = go->AddComponent<CustomLobbyPlayerRow>();
        // The text must be assigned before Render below, which writes the name only if this
        // reference is set.
        plain->playerNameText = engine::Ref<engine::Text>(go->AddComponent<engine::Text>());
        row = plain;
    }
    // The pool hands out a general Entity, so the row is asked at run time whether it can show a
    // player. The later lookups by player rely on the same interface.
    auto* entry = dynamic_cast<ICustomLobbyPlayerEntry*>(row);
    if (!entry) {
        engine::Debug::LogErrorf("(CustomLobbyPageModule) The row '{}' is no lobby player entry", row->GetName());
        return;
    }
    row->gameObject().SetActive(true);
    // The creator flag is fixed into the row at this point, which is why OnCreatorChanged has to
    // rebuild the rows.
    entry->Render(player, Creator());
    scoreboardEntries.emplace_back(row);
}

// Replaces all rows instead of comparing old with new. Without a room the free-for-all panel is
// shown, empty.
void CustomLobbyPageModule::BuildScoreboard() {
    const bool teams = customLobby && Modifiers::IsCQBGamemode(customLobby->gamemode());
    if (engine::GameObject* go = teamGamePanel.get()) go->SetActive(teams);
    if (engine::GameObject* go = FFAGamePanel.get()) go->SetActive(!teams);
    // Old rows are hidden before the list is cleared, because afterwards the page has no way to
    // reach them.
    for (auto& e : scoreboardEntries)
        if (Entity* row = e.get()) row->gameObject().SetActive(false);
    scoreboardEntries.clear();
    if (!customLobby) return;
    for (const MatchPlayerPtr& player : customLobby->players()) SpawnEntry(player);
}

// Copies the room's values into the controls without sending anything. A value that the current
// mode does not have leaves its control as it was; ShowModeRows decides which rows are visible.
void CustomLobbyPageModule::ApplyChangesFromCustomMatchSettings() {
    if (!customLobby) return;
    SetDropdown(mapDropdown, cl::FindIndexByMap(customLobby->mapName()));
    SetDropdown(gameModeDropdown, cl::FindIndexByGamemode(customLobby->gamemode()));
    const std::shared_ptr<GamemodeSettings> settings = customLobby->gamemodePlugin();
    if (settings && settings->gamemodeMatchSettings) {
        const MatchSettings& match = *settings->gamemodeMatchSettings;
        SetDropdown(playerDropdown, cl::FindIndexByMaxPlayers(match.maxPlayers));
        if (engine::Toggle* t = allowBots.get()) t->SetIsOnWithoutNotify(match.useBots);
        if (engine::Toggle* t = friendlyFire.get()) t->SetIsOnWithoutNotify(match.isFriendlyFire);
    }
    if (settings) SetDropdown(gamephaseDropdown, cl::IndexFromTime(settings->gamephaseTime));
    // The casts pick out what the mode supports. They are separate tests, not alternatives, so
    // settings that are both classic and bomb defuse fill all three dropdowns.
    if (auto* classic = dynamic_cast<ClassicGamemodeSettings*>(settings.get())) {
        SetDropdown(prepPhaseDropdown, cl::IndexFromTime(classic->timeForPreparation));
        SetDropdown(maxRoundsDropdown, cl::FindIndexByMaxRounds(classic->maxRounds));
    }
    if (auto* bomb = dynamic_cast<BombDefuseGamemodeSettings*>(settings.get()))
        SetDropdown(defusePhaseDropdown, cl::IndexFromTime(bomb->defuseDefuserPhaseTime));
    // The kill limit is held in the gamemode data, apart from the settings read above.
    if (auto* ffa = dynamic_cast<FreeForAllGamemodeData*>(customLobby->gamemodeData().get()))
        SetDropdown(maxKillsDropdown, cl::FindIndexByMaxKills(ffa->maxKills));
}

// Replaces the option texts with words in the current language. It touches no selection and needs
// no room.
void CustomLobbyPageModule::WriteDropdownLabels() {
    const engine::SystemLanguage language = Localization::CurrentLanguage();
    const bool chinese = language == engine::SystemLanguage::Chinese ||
                         language == engine::SystemLanguage::ChineseSimplified ||
                         language == engine::SystemLanguage::ChineseTraditional;
    // One list serves the three time dropdowns, since all of them turn a position into a time
    // through the same table.
    const std::vector<std::string> times = cl::TimeLabels(Word(cl::kSecondsWord), Word(cl::kMinutesWord), chinese);
    std::vector<std::string> modes;
    // The words are written by position, so kModeWords must keep the order that
    // FindGamemodeByIndex uses; otherwise a label would select a different mode.
    for (int32_t key : cl::kModeWords) modes.push_back(Word(key));
    auto label = [](const engine::Ref<engine::Dropdown>& ref, const std::vector<std::string>& texts) {
        engine::Dropdown* d = ref.get();
        // With 6 options and 4 texts, the last 2 options keep their authored text; with 4 options
        // and 6 texts, the last 2 texts are unused.
        if (!d) return;
        // Only the entries the dropdown has.
        for (size_t i = 0; i < d->options.size() && i < texts.size(); ++i) d->options[i].text = texts[i];
        // Redraws the closed dropdown, which may still show the old text of the selected option.
        d->RefreshShownValue();
    };
    label(gameModeDropdown, modes);
    label(playerDropdown, cl::PlayerLabels(Word(cl::kPlayersWord)));
    label(gamephaseDropdown, times);
    label(prepPhaseDropdown, times);
    label(defusePhaseDropdown, times);
    label(maxRoundsDropdown, cl::RoundLabels(Word(cl::kRoundWord)));
    label(maxKillsDropdown, cl::KillLabels());
}

// ---------------------------------------------------------------- the creator's edits

void CustomLobbyPageModule::SendSettings() {
    // Sends the whole settings object, not the single change. Callers first write their change
    // into the object that gamemodePlugin() returns, and this relies on getting that same object
    // again.
    if (StormvaleNetwork* net = Network(); net && customLobby) net->EditGamemodeSettings(customLobby->gamemodePlugin());
}

// Only asks the network for the change. The creator's dropdown already shows the choice, and other
// members get it through OnEditMapName.
void CustomLobbyPageModule::MapNameChangedFromInput(int index) {
    if (!Creator()) return;
    if (StormvaleNetwork* net = Network()) net->EditMapName(cl::FindMapByIndex(index));
}

void CustomLobbyPageModule::GamemodeChangedFromInput(int index) {
    if (!Creator()) return;
    // The page follows once the server reports the change.
    ShowWaiting(351);
    // Sent after the waiting window is open, so that OnEditGamemode finds a window to close
    // however quickly the report comes.
    if (StormvaleNetwork* net = Network()) net->EditGamemode(cl::FindGamemodeByIndex(index));
}

// Refuses a maximum below the number of players present. With 6 players and a maximum of 8,
// choosing 4 fails the test and the dropdown is set back to 8. That notifies, so this method runs
// again with 8, passes and sends the old value. The second pass ends there as long as the room's
// own maximum is not below its player count. Choosing exactly 6 is accepted.
void CustomLobbyPageModule::MaxPlayersChangedFromInput(int index) {
    if (!Creator()) return;
    const std::shared_ptr<GamemodeSettings> settings = customLobby->gamemodePlugin();
    if (!settings || !settings->gamemodeMatchSettings) return;
    const int32_t wanted = cl::FindMaxPlayersByIndex(index);
    if (wanted < int32_t(customLobby->players().size())) {
        // Fewer places than players: back to the room's maximum (which sends it unchanged).
        if (engine::Dropdown* d = playerDropdown.get())
            d->SetValue(cl::FindIndexByMaxPlayers(settings->gamemodeMatchSettings->maxPlayers));
        return;
    }
    // Written to the room's object first, because SendSettings reads the value from there.
    settings->gamemodeMatchSettings->maxPlayers = wanted;
    SendSettings();
}

void CustomLobbyPageModule::FriendlyFireChangedFromInput(bool on) {
    if (!Creator()) return;
    const std::shared_ptr<GamemodeSettings> settings = customLobby->gamemodePlugin();
    // Both levels are tested, as the match settings are a separate object that the gamemode
    // settings may lack.
    if (!settings || !settings->gamemodeMatchSettings) return;
    settings->gamemodeMatchSettings->isFriendlyFire = on;
    SendSettings();
}

void CustomLobbyPageModule::UseBotsChangedFromInput(bool on) {
    if (!Creator()) return;
    const std::shared_ptr<GamemodeSettings> settings = customLobby->gamemodePlugin();
    if (!settings || !settings->gamemodeMatchSettings) return;
    settings->gamemodeMatchSettings->useBots = on;
    SendSettings();
}

void CustomLobbyPageModule::ChangeGameGamephaseFromInput(int index) {
    if (!Creator()) return;
    const std::shared_ptr<GamemodeSettings> settings = customLobby->gamemodePlugin();
    if (!settings) return;
    // TimeFromIndex here and IndexFromTime in ApplyChangesFromCustomMatchSettings must stay each
    // other's inverse, or other members would see a different time from the one chosen.
    settings->gamephaseTime = cl::TimeFromIndex(index);
    SendSettings();
}

void CustomLobbyPageModule::ChangePrepPhaseFromInput(int index) {
    if (!Creator()) return;
    auto* classic = dynamic_cast<ClassicGamemodeSettings*>(customLobby->gamemodePlugin().get());
    // Modes without classic settings have no preparation time, so the input is dropped and nothing
    // is sent.
    if (!classic) return;
    classic->timeForPreparation = cl::TimeFromIndex(index);
    SendSettings();
}

void CustomLobbyPageModule::ChangeMaxRoundsFromInput(int index) {
    if (!Creator()) return;
    auto* classic = dynamic_cast<ClassicGamemodeSettings*>(customLobby->gamemodePlugin().get());
    if (!classic) return;
    // The table is indexed directly, hence the range test. A position outside it, such as -1,
    // keeps the old round count, and the settings are still sent.
    if (index >= 0 && size_t(index) < cl::kMaxRounds.size()) classic->maxRounds = cl::kMaxRounds[size_t(index)];
    SendSettings();
}

void CustomLobbyPageModule::ChangeDefuseTimeFromInput(int index) {
    if (!Creator()) return;
    auto* bomb = dynamic_cast<BombDefuseGamemodeSettings*>(customLobby->gamemodePlugin().get());
    // Only bomb defuse settings carry this time; in other modes the input is ignored.
    if (!bomb) return;
    bomb->defuseDefuserPhaseTime = cl::TimeFromIndex(index);
    SendSettings();
}

// Differs from the other edits in that the limit sits in the gamemode data, so it is sent with
// EditGamemodeData and not through SendSettings.
void CustomLobbyPageModule::ChangeMaxKillsFromInput(int index) {
    if (!Creator()) return;
    // Held for the whole method, since the same object is changed through the cast pointer and
    // then sent.
    const std::shared_ptr<IGamemodeData> data = customLobby->gamemodeData();
    auto* ffa = dynamic_cast<FreeForAllGamemodeData*>(data.get());
    if (!ffa) return;
    ffa->maxKills = cl::FindMaxKillsByIndex(index);
    if (StormvaleNetwork* net = Network()) net->EditGamemodeData(data);
}

// Only requests the start. The waiting window appears when the network reports it through
// OnStartCustomMatch.
void CustomLobbyPageModule::ConfirmMatch() {
    if (!Creator()) return;
    if (StormvaleNetwork* net = Network()) net->StartCustomMatch();
}

// Copies at once if the short code is known. Otherwise roomCode still holds the match ID or
// nothing, so the code is requested and copied when it arrives. Each failure before the request
// leaves the clipboard unchanged.
void CustomLobbyPageModule::CopyRoomCode() {
    if (cl::IsSixDigitCustomMatchCode(roomCode)) {
        engine::WindowServices::current().SetClipboardText(roomCode);
        return;
    }
    if (!customLobby) {
        engine::Debug::LogError("(CustomLobbyPageModule - CopyRoomCode) customLobby is null");
        return;
    }
    const std::string matchID = customLobby->matchID();
    if (matchID.empty()) {
        engine::Debug::LogError("(CustomLobbyPageModule - CopyRoomCode) customLobby.matchID is null or empty");
        return;
    }
    StormvaleNetwork* net = Network();
    if (!net) return;
    engine::Ref<CustomLobbyPageModule> self(this);
    net->RequestCustomMatchCode(matchID, [self](const std::string& code) {
        // The answer is checked by the same test as the stored code, so neither an empty answer
        // nor a match ID ends up on the clipboard.
        if (!cl::IsSixDigitCustomMatchCode(code)) {
            engine::Debug::LogError("(CustomLobbyPageModule - CopyRoomCode) Invalid code returned: " + code);
            return;
        }
        // Copying needs nothing from the page and happens even if it has closed. Only storing the
        // code, which spares the next press a request, needs the page to exist.
        engine::WindowServices::current().SetClipboardText(code);
        if (CustomLobbyPageModule* p = self.get()) p->roomCode = code;
    });
}

// Shared exit for when the player does not choose to leave: kicked, disconnected, or following the
// party's host. The page change comes before the message, so the message opens over the default
// page. The arguments are localization keys.
void CustomLobbyPageModule::LeaveRoom(int titleWord, int textWord) {
    if (StormvaleNetwork* net = Network()) net->LeaveCustomMatch(false);
    ReturnToDefaultPage();
    ShowModal(titleWord, textWord, 346);
}

// Leaves only after confirmation; closing the question without confirming changes nothing here.
void CustomLobbyPageModule::LeaveCustomMatch() {
    auto* w = WindowManager::SetupWindow<ConfirmationWindowEntity>(true, false);
    if (!w) return;
    // Read once, so that the question shown and the action taken agree even if the party changes
    // while the window is open.
    const bool otherHost = InSomeoneElsesParty(Network());
    w->SetDescription(Word(otherHost ? 359 : 329));
    // Captures only the flag and looks the network up again on confirmation, so it does not depend
    // on this page still existing. The party is left before the match. The return to the default
    // page happens even without a network.
    w->SetOnConfirm([otherHost] {
        StormvaleNetwork* net = Network();
        if (net && otherHost) net->LeaveParty();
        if (net) net->LeaveCustomMatch(false);
        ReturnToDefaultPage();
    });
    w->Show(false);
}

// ---------------------------------------------------------------- the server's reports

void CustomLobbyPageModule::OnNewPlayerJoinedCustomMatch(const MatchPlayerPtr& player) { SpawnEntry(player); }

// Hides the leaver's row, then checks whether the local player has to leave too.
void CustomLobbyPageModule::OnOldPlayerLeftCustomMatch(const MatchPlayerPtr& player) {
    if (!player) return;
    for (auto& e : scoreboardEntries) {
        auto* entry = dynamic_cast<ICustomLobbyPlayerEntry*>(e.get());
        // Compared by ID, because the reported player need not be the same object that the row was
        // drawn from.
        if (entry && entry->renderedPlayer() && entry->renderedPlayer()->playerID == player->playerID) {
            // The row is only hidden and stays in the list until the next BuildScoreboard, so the
            // list can be longer than the number of players shown.
            e->gameObject().SetActive(false);
            break;
        }
    }
    StormvaleNetwork* net = Network();
    // The party's host left the room: the party's members go with them.
    if (net && net->party && !net->party->IsEmpty() && net->party->IsHost(player->playerID) &&
        player->playerID != LocalPlayerId())
        LeaveRoom(331, 358);
}

// The mode passed in is not used: the redraw reads the room, which must already hold the new mode.
// It runs for the creator as well, since the visible rows, the panels and the values all depend on
// the mode. Closing the waiting window last ends the wait begun in GamemodeChangedFromInput.
void CustomLobbyPageModule::OnEditGamemode(MatchGameModeType) {
    ShowModeRows();
    BuildScoreboard();
    ApplyChangesFromCustomMatchSettings();
    WindowManager::CloseWindow<WaitingWindowEntity>();
}

void CustomLobbyPageModule::OnEditGamemodeSettings(const std::shared_ptr<GamemodeSettings>&) {
    // The creator's controls already show the edit behind this report, so only other members
    // redraw. The values come from the room, not from the argument.
    if (!Creator()) ApplyChangesFromCustomMatchSettings();
}

void CustomLobbyPageModule::OnEditGamemodeData(const std::shared_ptr<IGamemodeData>&) {
    // Same rule as for the settings: the creator already sees the new kill limit.
    if (!Creator()) ApplyChangesFromCustomMatchSettings();
}

void CustomLobbyPageModule::OnEditMapName(const std::string& name) {
    // Here the reported name itself is used, so the dropdown does not depend on the room having
    // been updated.
    if (!Creator()) SetDropdown(mapDropdown, cl::FindIndexByMap(name));
}

// The new creator's controls are unlocked and the old one's locked. The rows are rebuilt because
// each took its creator flag when it was drawn.
void CustomLobbyPageModule::OnCreatorChanged(const std::string&) {
    SetCreatorControls();
    BuildScoreboard();
}

// Unlike the wait for a mode change, this window is given a time limit and a text for when it
// closes itself.
void CustomLobbyPageModule::OnStartCustomMatch() { ShowWaiting(338, kStartWaitSeconds, Word(339)); }

void CustomLobbyPageModule::OnKickedFromCustomMatch() {
    StormvaleNetwork* net = Network();
    // Someone in another player's party leaves it before the room; a player who hosts their own
    // party keeps it.
    if (net && InSomeoneElsesParty(net)) net->LeaveParty();
    LeaveRoom(347, 348);
}

// The reason is not used: each disconnect leads to the same message and the same exit.
void CustomLobbyPageModule::OnDisconnect(const DisconnectionReason&) { LeaveRoom(331, 330); }

// Moves the existing row to the list of the new side and does not draw it again. If that list is
// missing, the row stays where it is.
void CustomLobbyPageModule::OnPlayerChangedTeam(const MatchPlayerPtr& player) {
    if (!player) return;
    for (auto& e : scoreboardEntries) {
        auto* entry = dynamic_cast<ICustomLobbyPlayerEntry*>(e.get());
        if (!entry || !entry->renderedPlayer() || entry->renderedPlayer()->playerID != player->playerID) continue;
        if (engine::RectTransform* content = ContentOf(player->side))
            e->gameObject().transform().SetParent(&content->gameObject().transform(), false);
        return;
    }
}

}  // namespace quelmark::menus

using QmCustomLobbyPlayerRow = quelmark::menus::CustomLobbyPlayerRow;
QM_REFLECT(QmCustomLobbyPlayerRow) {
    using R = quelmark::menus::CustomLobbyPlayerRow;
    // The string is the name under which the field is found, so renaming the member does not
    // rename the registered field.
    engine::reflect::Type<R>("CustomLobbyPlayerRow").Base<quelmark::Entity>().Field("playerNameText", &R::playerNameText);
}
using QmCustomLobbyPageModule = quelmark::menus::CustomLobbyPageModule;
QM_REFLECT(QmCustomLobbyPageModule) {
    using P = quelmark::menus::CustomLobbyPageModule;
    // The methods are registered by name so that controls can be tied to them from outside the
    // code. Renaming one of these strings would break such a tie without a compile error.
    engine::reflect::Type<P>("CustomLobbyPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("mapDropdown", &P::mapDropdown)
        .Field("playerDropdown", &P::playerDropdown)
        .Field("gameModeDropdown", &P::gameModeDropdown)
        .Field("gamephaseDropdown", &P::gamephaseDropdown)
        .Field("prepPhaseDropdown", &P::prepPhaseDropdown)
        .Field("defusePhaseDropdown", &P::defusePhaseDropdown)
        .Field("maxKillsDropdown", &P::maxKillsDropdown)
        .Field("maxRoundsDropdown", &P::maxRoundsDropdown)
        .Field("friendlyFire", &P::friendlyFire)
        .Field("allowBots", &P::allowBots)
        .Field("roomCodeCopy", &P::roomCodeCopy)
        .Field("startGameButton", &P::startGameButton)
        .Field("teamGamePanel", &P::teamGamePanel)
        .Field("FFAGamePanel", &P::FFAGamePanel)
        .Field("attackerContent", &P::attackerContent)
        .Field("defenderContent", &P::defenderContent)
        .Field("ffaContent", &P::ffaContent)
        .Method("MapNameChangedFromInput", &P::MapNameChangedFromInput)
        .Method("GamemodeChangedFromInput", &P::GamemodeChangedFromInput)
        .Method("MaxPlayersChangedFromInput", &P::MaxPlayersChangedFromInput)
        .Method("FriendlyFireChangedFromInput", &P::FriendlyFireChangedFromInput)
        .Method("UseBotsChangedFromInput", &P::UseBotsChangedFromInput)
        .Method("ChangeGameGamephaseFromInput", &P::ChangeGameGamephaseFromInput)
        .Method("ChangePrepPhaseFromInput", &P::ChangePrepPhaseFromInput)
        .Method("ChangeDefuseTimeFromInput", &P::ChangeDefuseTimeFromInput)
        .Method("ChangeMaxRoundsFromInput", &P::ChangeMaxRoundsFromInput)
        .Method("ChangeMaxKillsFromInput", &P::ChangeMaxKillsFromInput)
        .Method("ConfirmMatch", &P::ConfirmMatch)
        .Method("CopyRoomCode", &P::CopyRoomCode)
        .Method("LeaveCustomMatch", &P::LeaveCustomMatch);
}

namespace quelmark::menus {
// Registers both row types and then the page that shows them.
void RegisterCustomLobbyTypes() {
    QmReflect_QmCustomLobbyPlayerRow();
    RegisterCustomLobbyPlayerEntryTypes();
    QmReflect_QmCustomLobbyPageModule();
}
}  // namespace quelmark::menus
