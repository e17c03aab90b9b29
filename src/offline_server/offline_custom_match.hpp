#pragma once
// The custom match room of offline play. The offline lobby opens it for CreateMatch: the
// network manager makes a match loopback connection, the room becomes its server and answers
// the custom-lobby requests (map, mode, mode settings and data, teams, kick, leave, start) with
// the game server's response tags. When its creator confirms, the room removes itself and
// hands map, mode, records and players to the network manager, which makes the mode's server.
//
// The room's state is one shared record (OfflineCustomRoom) that the client holds by
// reference as its current custom lobby: what the room changes the client sees without a
// message (a kick sends nothing), and the record stays valid after the component is gone.
// No timer and no routine: every request is answered in the send.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/lobby_handling.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::offline_server {

// The room as the client sees it. It is never serialised: it travels by reference only, so
// writing or reading it throws std::logic_error. The local player always creates the room.
class OfflineCustomRoom : public CustomLobby {
public:
    bool IsLocalPlayerCreator() const override { return true; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

class OfflineCustomMatch : public engine::Component, public IMatchServer {
public:
    // The room's state, shared with the client (response 42 hands it over).
    std::shared_ptr<OfflineCustomRoom> room = std::make_shared<OfflineCustomRoom>();
    // The match loopback connection, taken at authentication (none when it is no loopback).
    engine::Ref<OfflineUnityClient> client;
    // Run when the creator starts the match.
    std::function<void()> completeCb;

    // Team and side of a player about to join `players` in that mode: in the round-based modes
    // LastOrder as attacker when it has fewer players than Resistance, else Resistance as
    // defender; None and None in every other mode.
    static void SetPlayerTeamAndSide(MatchGameModeType mode, const std::vector<MatchPlayerPtr>& players,
                                     MatchPlayer& player);

    // ---- IServer
    // Free-for-all on "Mansion" with new records of that mode (the map argument is not used).
    void Authenticate(const std::string& mapName) override;
    // The room requests 31 to 38; every other tag is ignored.
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override;

    void ListenToSetupComplete(std::function<void()> cb) { completeCb = std::move(cb); }

    // A removed room is no longer its loopback's server: later sends find none.
    void OnDestroy() override;

    // ---- IMatchServer
    MatchState matchState() const override { return MatchState::CustomMatch; }
    void SetMatchState(MatchState) override {}
    // The first player of an unowned room becomes its creator; ping 0, team and side assigned,
    // appended, response 42 with the room, and 43 with the player when it is not the local one.
    void AddPlayer(MatchPlayerPtr player) override;
    void SetPlayers(std::vector<MatchPlayerPtr> players) override;
    const std::vector<MatchPlayerPtr>& players() const override { return room->players_; }
    std::shared_ptr<IGamemodeData> GetGamemodeData() const override { return room->gamemodeData_; }
    std::shared_ptr<GamemodeSettings> GetGamemodeSettings() const override { return room->gamemodePlugin_; }
    // A room is no match server: these throw std::logic_error (GetModule too).
    void RemovePlayer(MatchPlayerPtr player) override;
    float GetDamageForHitImpact(const HitObjectRequest& request, float distance) override;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;
    const std::vector<std::shared_ptr<IServerModule>>& serverModules() const override;
    void SetGamemodeData(std::shared_ptr<IGamemodeData> data) override;
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings> settings) override;

    const std::string& mapName() const { return room->mapName_; }
    MatchGameModeType gamemode() const { return room->gamemode_; }
    const std::string& creatorId() const { return room->creatorId_; }

private:
    // The player who sent the envelope: the one with its playerIDHash, else the local player.
    MatchPlayerPtr Sender(int customPlayerId) const;
    MatchPlayerPtr Find(const std::string& playerId) const;
    bool IsCreator(const MatchPlayerPtr& player) const;
    void Send(GameServerResponseTags tag, std::any payload = {});

    void EditMapName(const std::any& value);
    void EditGamemode(const std::any& value);
    void EditGamemodePlugin(const std::any& value);
    void EditGamemodeData(const std::any& value);
    void Confirm(const MatchPlayerPtr& sender);
    void ChangeTeam(const MatchPlayerPtr& sender, const std::any& value);
    void Kick(const MatchPlayerPtr& sender, const std::any& value);
};

// Opens a room for the lobby (its CreateMatch): a match loopback, the room on the lobby's
// object as its server, authenticated, the local player added, and the start handed to
// StormvaleNetwork::SetupOfflineClient. The room, or none when there is no network manager.
OfflineCustomMatch* OpenOfflineCustomMatch(OfflineLobby& lobby);

// Registers OpenOfflineCustomMatch as the offline lobby's custom room while the token lives.
[[nodiscard]] engine::ServiceToken RegisterOfflineCustomMatch();

}  // namespace quelmark::offline_server
