#pragma once
// The custom lobby page: a custom room's settings as dropdowns and toggles that only the
// room's creator may change, the room code, and the players in attacker, defender or
// free-for-all columns. The creator's edits go to the game server (applied here at once);
// a change of mode waits for the server's echo behind a waiting window and then rebuilds the
// page; the other players follow what the server reports. The room's settings, kicks, teams
// and the start are the server's decisions.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "frontend/page_container.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/network_listeners.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"

namespace quelmark::menus {

// A player's row of the lobby's columns.
class ICustomLobbyPlayerEntry {
public:
    virtual ~ICustomLobbyPlayerEntry() = default;
    virtual void Render(const MatchPlayerPtr& player, bool localPlayerIsCreator) = 0;
    virtual const MatchPlayerPtr& renderedPlayer() const = 0;
};

// The least row: the player's name (escaped for rich text) and nothing else.
class CustomLobbyPlayerRow : public Entity, public ICustomLobbyPlayerEntry {
public:
    const char* typeName() const override { return "CustomLobbyPlayerRow"; }
    engine::Ref<engine::Text> playerNameText;
    void Render(const MatchPlayerPtr& player, bool localPlayerIsCreator) override;
    const MatchPlayerPtr& renderedPlayer() const override { return player_; }

private:
    MatchPlayerPtr player_;
};

class CustomLobbyPageModule : public frontend::PageModule, public ICustomMatchListener, public IMenuMessageListener {
public:
    const char* typeName() const override { return "CustomLobbyPageModule"; }
    static constexpr float kStartWaitSeconds = 8.0f;

    // ---- authored ----
    engine::Ref<engine::Dropdown> mapDropdown, playerDropdown, gameModeDropdown, gamephaseDropdown, prepPhaseDropdown,
        defusePhaseDropdown, maxKillsDropdown, maxRoundsDropdown;
    engine::Ref<engine::Toggle> friendlyFire, allowBots;
    engine::Ref<engine::Button> roomCodeCopy, startGameButton;
    engine::Ref<engine::GameObject> teamGamePanel, FFAGamePanel;
    engine::Ref<engine::RectTransform> attackerContent, defenderContent, ffaContent;
    // The row template (a pool identity); none: plain rows.
    IdentityPtr scoreboardEntry;
    // Objects shown only for one mode (for example the preparation-time or kills rows).
    std::map<MatchGameModeType, std::vector<engine::Ref<engine::GameObject>>> gamemodePanels;

    // ---- run-time ----
    std::shared_ptr<ICustomLobby> customLobby;
    std::string roomCode;
    std::vector<engine::Ref<Entity>> scoreboardEntries;

    void Initialize() override;
    void OnDisable() override;

    // ---- the controls' handlers ----
    void MapNameChangedFromInput(int index);
    void GamemodeChangedFromInput(int index);
    void MaxPlayersChangedFromInput(int index);
    void FriendlyFireChangedFromInput(bool on);
    void UseBotsChangedFromInput(bool on);
    void ChangeGameGamephaseFromInput(int index);
    void ChangePrepPhaseFromInput(int index);
    void ChangeDefuseTimeFromInput(int index);
    void ChangeMaxRoundsFromInput(int index);
    void ChangeMaxKillsFromInput(int index);
    void ConfirmMatch();
    void CopyRoomCode();
    void LeaveCustomMatch();

    // ---- the server's reports ----
    void OnNewPlayerJoinedCustomMatch(const MatchPlayerPtr& player) override;
    void OnOldPlayerLeftCustomMatch(const MatchPlayerPtr& player) override;
    void OnEditGamemode(MatchGameModeType mode) override;
    void OnEditGamemodeSettings(const std::shared_ptr<GamemodeSettings>& settings) override;
    void OnEditGamemodeData(const std::shared_ptr<IGamemodeData>& data) override;
    void OnEditMapName(const std::string& name) override;
    void OnCreatorChanged(const std::string& creatorId) override;
    void OnStartCustomMatch() override;
    void OnKickedFromCustomMatch() override;
    void OnPlayerChangedTeam(const MatchPlayerPtr& player) override;
    void ProfileChanged(const ProfileChangeEvent&) override { BuildScoreboard(); }

    void ShowModeRows();
    void SetCreatorControls();
    void BuildScoreboard();
    void ApplyChangesFromCustomMatchSettings();
    void WriteDropdownLabels();

private:
    bool Creator() const;
    void SendSettings();
    void SpawnEntry(const MatchPlayerPtr& player);
    engine::RectTransform* ContentOf(PlayerSide side) const;
    void LeaveRoom(int titleWord, int textWord);
    void OnDisconnect(const DisconnectionReason& reason);
    engine::Delegate<DisconnectionReason> DisconnectListener();
    void StopListening();
    bool listening_ = false;
};

void RegisterCustomLobbyTypes();

}  // namespace quelmark::menus
