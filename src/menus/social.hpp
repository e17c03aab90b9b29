#pragma once
// The social page's rows and party slots: a friend's row (its status dot and the invite button
// for an online friend, the actions as the backend's cloud functions), a pending request's or
// blocked player's row (its buttons by the backend entry's tags), the search window sending a
// friend request by the id as typed, and a party slot (its kick only for the host of a party
// of more than one). Friend data is never edited here: every action goes to the backend and
// the row raises FriendListUpdate on success so the open list reloads.

#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_input_field.hpp"
#include "frontend/window_manager.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::menus {

enum class SocialWindowType : int32_t { Friends = 0, AddFriends = 1, RecentPlayers = 2, BlockedPlayers = 3, SearchPlayers = 4 };

// Friend data changed on the backend.
class FriendListUpdate : public EventManager<FriendListUpdate> {};

// Which backend friend entries each list shows, by their tags.
bool ListedAsRequest(const std::vector<std::string>& tags);
bool ListedAsBlocked(const std::vector<std::string>& tags);
// The picture of the profile cosmetic (avatar or banner) with the id; none for an unknown id.
std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string& id);
// The status dot's colour; false for a status without one.
bool StatusColour(FriendStatus status, engine::Color& out);

class PlayerFriendEntity : public Entity {
public:
    const char* typeName() const override { return "PlayerFriendEntity"; }
    static constexpr float kInviteSentSeconds = 2.0f;

    engine::Ref<engine::Image> profileImage, profileBanner;
    engine::Ref<engine::Text> playerName, playerTag;
    engine::Ref<engine::Image> alertDot;
    engine::Ref<engine::GameObject> friendRequestButtons, unblockRequestButtons, partyMenuButtons, friendButtons;
    engine::Ref<engine::Button> acceptFriendButton, cancelFriendButton, blockFriendButton, unblockFriendButton,
        kickFriendButton, inviteFriendButton, inviteSentButton, removeFriendButton, blockButton;
    FriendListUpdate friendListUpdate;

    void SetupFriendPreview(const SvlFriendInfo& info);
    void SetupFriendPreview(const SvlFriendInfo& info, const std::vector<std::string>& tags);
    void SetupButtonsForParty(const SvlFriendInfo& info);
    void SetupButtonsForFriendRequest(const SvlFriendInfo& info, const std::vector<std::string>& tags);
    void OnDisable() override;
    const std::string& friendId() const { return friendId_; }

private:
    engine::Routine SendInviteRoutine();
    // Runs the cloud function for the friend behind the waiting window with the text.
    void RunFriendFunction(const char* function, const char* waitingText);
    void Bind(const engine::Ref<engine::Button>& button, const char* function, const char* waitingText);
    std::string friendId_;
};

class PartyInviteButton : public engine::Component {
public:
    const char* typeName() const override { return "PartyInviteButton"; }
    LobbyPlayerPtr partyMember;
    engine::Ref<engine::GameObject> addPartyMemberTab, partyMemberInfoTab, kickPartyMemberTab;
    engine::Ref<engine::Text> partyMemberNameText;
    engine::Ref<engine::Image> partyMemberAvatar;

    void Setup(const LobbyPlayerPtr& member);
    void KickFromParty();
    void OnDisable() override;
};

class SearchUsersWindowID : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "SearchUsersWindowID";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    engine::Ref<engine::InputField> searchField;
    engine::Ref<engine::Text> idText;

    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return nullptr; }
    void AddUser();
    void CopyId();
};

void RegisterSocialTypes();

}  // namespace quelmark::menus
