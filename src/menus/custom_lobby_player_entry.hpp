#pragma once
// CustomLobbyPlayerEntry: a player's row of the custom lobby, in the scoreboard rows' design:
// the avatar and banner, the name (escaped; yellow for the local player, else white) and the
// ping ("046ms"), rewritten whenever a player's custom properties change. The lobby's creator
// gets a kick button on every other row (kicking a member of the creator's own party only
// explains that it cannot); a player with a team gets a change-team button on the creator's
// rows and on its own.
//
// PlayerInfoHandler: the menus' player information panel: the display name from the backend's
// combined player information, the kill and won-match counts from its statistics ("000.00").

#include <memory>
#include <string>

#include "backend/playfab_records.hpp"
#include "core/entity.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "menus/custom_lobby_page.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::menus {

class CustomLobbyPlayerEntry : public Entity, public ICustomLobbyPlayerEntry {
public:
    static constexpr const char* kCantKickTitle = "Cant kick";
    static constexpr const char* kCantKickText = "You cant kick party members";
    static constexpr const char* kCantKickConfirm = "Ok";

    engine::Ref<engine::Image> avatarImage;
    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Text> username;
    engine::Ref<engine::Text> ping;
    engine::Ref<engine::Button> kickButton;
    engine::Ref<engine::Button> changeTeamButton;
    MatchPlayerPtr associatedPlayer;

    void Render(const MatchPlayerPtr& matchPlayer, bool isLocalPlayerCreator) override;
    const MatchPlayerPtr& renderedPlayer() const override { return associatedPlayer; }
    // ReceivedNewCustomProperties: the ping written again (a stored player only).
    void NewCustomPropertiesReceived();
    void Kick();
    void ChangeTeam();
    void OnDisable() override;
    const char* typeName() const override { return "CustomLobbyPlayerEntry"; }

private:
    void WritePing();
    std::string Colour() const;
};

class PlayerInfoHandler : public engine::Component {
public:
    static constexpr const char* kUnknownStatisticError = "{0} wasn't added to the player statistics yet";

    engine::Ref<engine::Text> playerUsername;
    engine::Ref<engine::Text> kdRatioAmount;
    engine::Ref<engine::Text> wlRatioAmount;

    // Asks the backend for the player's combined information (a failure is ignored).
    void Start() override;
    void OnCombinedInfo(const backend::GetPlayerCombinedInfoResult& result);
    void SetPlayerStatistics(const backend::GetPlayerCombinedInfoResult& result);
    // The request Start sends.
    static backend::GetPlayerCombinedInfoRequest CombinedInfoRequest();
    const char* typeName() const override { return "PlayerInfoHandler"; }
};

void RegisterCustomLobbyPlayerEntryTypes();

}  // namespace quelmark::menus
