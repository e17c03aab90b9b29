#pragma once
// The social page: a row of tabs, each opening one window inside the page (friends from the
// lobby with their status dots; pending requests and blocked players from the backend's friend
// list, kept by their tags; the search window). A list window rebuilds its rows when shown and
// again whenever a row raises FriendListUpdate after a successful action.

#include <map>
#include <string>
#include <vector>

#include "backend/playfab_records.hpp"
#include "core/entity.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"
#include "menus/page_tab.hpp"
#include "menus/social.hpp"
#include "net/session/network_listeners.hpp"

namespace quelmark::menus {

// A component without behaviour of its own (templates carry it).
class FriendsHandler : public engine::Component {
public:
    const char* typeName() const override { return "FriendsHandler"; }
};

// What the three list windows share: their rows, the empty-list text and the row template.
class SocialListWindow : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    engine::Ref<engine::RectTransform> listTransform;
    IdentityPtr friendProfileIdentity;
    engine::AssetReference friendProfileIdentityAsset;
    std::vector<engine::Ref<PlayerFriendEntity>> friendEntities;
    engine::Ref<engine::GameObject> noFriendsText;

    void Awake() override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return nullptr; }
    // Destroys every row's object, last first (rows are not returned to the pool).
    void ClearFriendRequestList();

protected:
    // A row from the pool under listTransform, appended to friendEntities; none without a template.
    PlayerFriendEntity* SpawnRow();
    void ShowNoFriendsText(bool on);
};

class SocialFriendsWindow : public SocialListWindow, public IMenuMessageListener {
public:
    static constexpr const char* kWindowName = "SocialFriendsWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    IWindow* Show(bool blocking) override;
    void ShowFriends(const std::vector<SvlFriendInfoPtr>& friends);
    void OnFriendListChanged(const std::vector<SvlFriendInfoPtr>& friends) override;
    void RequestNewFriendList();
    void OnDisable() override;

private:
    bool listening_ = false;
};

// The request and blocked windows: the backend's friend list kept by tags, each kept entry's
// avatar and banner read from its read-only data, then the lobby's friend list asked for.
class SocialBackendListWindow : public SocialListWindow {
public:
    engine::RoutineHandle showFriendsCoroutine;

    IWindow* Show(bool blocking) override;
    void DisplayFriendRequests();
    void OnDisable() override;
    // Whether an entry with these tags belongs in this list.
    virtual bool Keeps(const std::vector<std::string>& tags) const = 0;

private:
    engine::Routine DisplayFriendRequestsCoroutine();
    engine::Routine SpawnFriendInfoRoutine(backend::FriendInfo entry);
    bool listening_ = false;
};

class SocialAddFriendsWindow : public SocialBackendListWindow {
public:
    static constexpr const char* kWindowName = "SocialAddFriendsWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    bool Keeps(const std::vector<std::string>& tags) const override { return ListedAsRequest(tags); }
};

class SocialBlockedFriendsWindow : public SocialBackendListWindow {
public:
    static constexpr const char* kWindowName = "SocialBlockedFriendsWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    bool Keeps(const std::vector<std::string>& tags) const override { return ListedAsBlocked(tags); }
};

using SocialTab = PageTab;

class SocialPageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "SocialPageModule"; }

    engine::Ref<engine::RectTransform> windowParent;
    std::map<SocialWindowType, frontend::SimpleIconHandler> WindowTypes;
    // The authored form of WindowTypes (read at Awake).
    std::map<SocialWindowType, SocialTab> windowTypes;
    engine::Ref<frontend::WindowEntityBase> currentWindow;
    frontend::SimpleIconHandler* currentTab = nullptr;

    void Awake() override;
    void Initialize() override;
    void OpenWindow(SocialWindowType type);
    void Friends() { OpenWindow(SocialWindowType::Friends); }
    void AddFriends() { OpenWindow(SocialWindowType::AddFriends); }
    void RecentPlayers() { OpenWindow(SocialWindowType::RecentPlayers); }
    void BlockedPlayers() { OpenWindow(SocialWindowType::BlockedPlayers); }
    void SearchPlayers() { OpenWindow(SocialWindowType::SearchPlayers); }
};

void RegisterSocialPageTypes();

}  // namespace quelmark::menus
