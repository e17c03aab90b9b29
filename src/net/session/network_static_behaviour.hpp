#pragma once
// NetworkStaticBehaviour: the base component of network message listeners. It registers with
// the network manager when created and leaves it when destroyed (only while the manager
// exists); every handler has an empty default, so a subclass overrides only what it needs.
// It listens to everything but party and lobby-profile messages: a subclass that wants party
// messages declares IPartyMessageListener itself (the empty party handlers are here already).
//
// ChatBase, the base of chat views, is declared with the listener interfaces
// (net/session/network_listeners.hpp).

#include "net/protocol/lobby_records.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark {

class NetworkStaticBehaviour : public engine::Component, public virtual IAllNetworkMessageListener {
public:
    // The network manager's current match; none without a manager or a match.
    Match* match() const;
    // The local player's record in the current match, or none.
    MatchPlayerPtr localPlayer() const;

    void Awake() override;
    void OnDestroy() override;

    // Party handlers: empty, and only called on a subclass that declares IPartyMessageListener.
    virtual void OnInviteReceived(const Invite&) {}
    virtual void OnJoinedParty() {}
    virtual void PlayerLeftParty(const LobbyPlayerPtr&) {}
    virtual void PlayerJoinedParty(const LobbyPlayerPtr&, const std::shared_ptr<NetworkHashtable>&) {}
    virtual void PartyOwnershipChanged() {}
    virtual void OnKickedFromParty() {}
    virtual void ReceivedPartyRoom() {}

    // The custom-match edit handlers cannot be overridden below this class.
    void OnEditGamemode(MatchGameModeType) final {}
    void OnEditGamemodeSettings(const std::shared_ptr<GamemodeSettings>&) final {}
    void OnEditGamemodeData(const std::shared_ptr<IGamemodeData>&) final {}
    void OnEditMapName(const std::string&) final {}
    void OnCreatorChanged(const std::string&) final {}
    void OnStartCustomMatch() final {}


private:
    ListenerToken listening_;
};

}  // namespace quelmark
