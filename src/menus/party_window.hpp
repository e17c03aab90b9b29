#pragma once
// The party popup: its member slots (leaving the party, a refresh shown only in a party) and
// a tab of friends to invite, redrawn from the network manager's party and friend-list
// messages while it is shown.

#include <string>
#include <vector>

#include "frontend/window_manager.hpp"
#include "menus/social.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::menus {

class PartyWindowEntity : public frontend::WindowEntity<frontend::WindowInfo>,
                          public IPartyMessageListener,
                          public IMenuMessageListener {
public:
    static constexpr const char* kWindowName = "PartyWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    IdentityPtr playerFriendID;
    engine::AssetReference playerFriendIDAsset;
    std::vector<engine::Ref<PartyInviteButton>> inviteButtons;
    engine::Ref<engine::GameObject> partyInviteTab, partyMenuTab;
    engine::Ref<engine::RectTransform> partyListTransform, inviteTransformTab;
    engine::Ref<engine::GameObject> RefreshButtonGo;
    std::vector<engine::Ref<PlayerFriendEntity>> friendEntities;

    void Awake() override;
    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    void Close(bool destroy) override;
    void SwitchToPartyMenuTab();
    void SwitchToPartyInviteTab();
    void RequestNewFriendList();
    void ShowFriends(const std::vector<SvlFriendInfoPtr>& friends);
    void ShowPartyMembers();
    void LeaveParty();
    void ClearFriendRequestList();

    // The network manager's messages.
    void OnJoinedParty() override { ShowPartyMembers(); }
    void PlayerLeftParty(const LobbyPlayerPtr&) override { ShowPartyMembers(); }
    void PlayerJoinedParty(const LobbyPlayerPtr&, const std::shared_ptr<NetworkHashtable>&) override {
        ShowPartyMembers();
    }
    void OnKickedFromParty() override { ShowPartyMembers(); }
    void ProfileChanged(const ProfileChangeEvent&) override { ShowPartyMembers(); }
    void OnFriendListChanged(const std::vector<SvlFriendInfoPtr>& friends) override;

private:
    bool listening_ = false;
};

void RegisterPartyWindowTypes();

}  // namespace quelmark::menus
