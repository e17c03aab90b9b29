/*
 * Switches the tabs of the social page and fills its list windows with rows. Friends are drawn
 * from the lobby session's list and again when the network reports a change; requests and blocked
 * players are fetched from the backend by a coroutine that adds rows one at a time. Both kinds
 * share the row bookkeeping of SocialListWindow, which is cleared before each refill. The windows
 * hook FriendListUpdate in Show and unhook it in OnDisable, so an action on a row reloads the list
 * only while its window is open.
 */
#include "menus/social_page.hpp"

#include <memory>
#include <optional>

#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

namespace {
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

// Whoever calls this must make sure the waiting window is closed again later: ShowFriends does it
// for the friends list, the end of the coroutine for the backend lists.
void ShowWaiting(bool duplicateCheck) {
    if (auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, duplicateCheck)) {
        waiting->SetWaitingForText("");
        waiting->Show(false);
    }
}
}  // namespace

// ---------------------------------------------------------------- the list windows

void SocialListWindow::Awake() {
    WindowEntity::Awake();
    // An identity that is already set is kept. If there is none and no asset is named either,
    // SpawnRow returns null and the list stays without rows.
    if (!friendProfileIdentity && !friendProfileIdentityAsset.empty())
        friendProfileIdentity = LoadAuthoredIdentity(friendProfileIdentityAsset, windowClassName(), "friend row");
}

void SocialListWindow::ClearFriendRequestList() {
    // The index is unsigned, so the test comes before the decrement: three rows give 2, 1, 0 and
    // then stop, and an empty list never enters the loop. A row that is already gone yields null
    // and is skipped.
    for (size_t i = friendEntities.size(); i-- > 0;)
        if (PlayerFriendEntity* row = friendEntities[i].get()) engine::Destroy(&row->gameObject());
    friendEntities.clear();
}

// May return null, without a row identity or when the pool supplies nothing, so callers check
// before setup.
PlayerFriendEntity* SocialListWindow::SpawnRow() {
    if (!friendProfileIdentity) return nullptr;
    engine::RectTransform* parent = listTransform.get();
    auto* row = PoolingManager::GetFromPool<PlayerFriendEntity>(friendProfileIdentity, true, false, false,
                                                                parent ? &parent->gameObject().transform() : nullptr);
    // Recorded so that ClearFriendRequestList can find it; a row missing from this list would
    // survive the next refill.
    if (row) friendEntities.emplace_back(row);
    return row;
}

void SocialListWindow::ShowNoFriendsText(bool on) {
    if (engine::GameObject* go = noFriendsText.get()) go->SetActive(on);
}

// Friends, from the lobby.

frontend::IWindow* SocialFriendsWindow::Show(bool) {
    // Show can run again while the window is open; the flag keeps it to one registration, which
    // OnDisable then undoes.
    if (!listening_) {
        StormvaleNetwork::AddNetworkListener(static_cast<IMenuMessageListener*>(this));
        FriendListUpdate::AddGlobalListener(engine::Delegate<>::Bind<&SocialFriendsWindow::RequestNewFriendList>(this));
        listening_ = true;
    }
    // Draws at once from what the session already holds, without a request. No session counts as
    // an empty list, which brings up the text for having no friends.
    if (StormvaleNetwork* net = Network())
        ShowFriends(net->friends);
    else
        ShowFriends({});
    return WindowEntity::Show(false);
}

void SocialFriendsWindow::ShowFriends(const std::vector<SvlFriendInfoPtr>& friends) {
    ClearFriendRequestList();
    for (const SvlFriendInfoPtr& info : friends) {
        if (!info) continue;
        if (PlayerFriendEntity* row = SpawnRow()) row->SetupFriendPreview(*info);
    }
    // Counts the rows that were spawned, not the entries received, so a list of null entries shows
    // the text too.
    ShowNoFriendsText(friendEntities.empty());
    // Ends the wait begun by RequestNewFriendList. Show comes through here too, without having
    // opened a waiting window itself.
    WindowManager::CloseWindow<WaitingWindowEntity>();
}

// Any change redraws the whole list rather than patching single rows, so no row can keep outdated
// data.
void SocialFriendsWindow::OnFriendListChanged(const std::vector<SvlFriendInfoPtr>& friends) { ShowFriends(friends); }

// Only asks for the list and returns; the rows change later, when the answer arrives through
// OnFriendListChanged.
void SocialFriendsWindow::RequestNewFriendList() {
    if (StormvaleNetwork* net = Network()) net->RequestFriendList();
    ShowWaiting(false);
}

void SocialFriendsWindow::OnDisable() {
    if (listening_) {
        // The delegate is bound anew, so removal works by equality: it must name the same method
        // and object as the one added in Show.
        FriendListUpdate::RemoveGlobalListener(engine::Delegate<>::Bind<&SocialFriendsWindow::RequestNewFriendList>(this));
        StormvaleNetwork::RemoveNetworkListener(static_cast<IMenuMessageListener*>(this));
        listening_ = false;
    }
    ClearFriendRequestList();
    WindowEntity::OnDisable();
}

// Requests and blocked players, from the backend.

frontend::IWindow* SocialBackendListWindow::Show(bool) {
    // Only FriendListUpdate is hooked, not the network listener, because these rows come from a
    // backend query and not from the list the lobby pushes.
    if (!listening_) {
        FriendListUpdate::AddGlobalListener(
            engine::Delegate<>::Bind<&SocialBackendListWindow::DisplayFriendRequests>(this));
        listening_ = true;
    }
    DisplayFriendRequests();
    return WindowEntity::Show(false);
}

// Only one load may run at a time. Two would both add to friendEntities, and the same entry could
// appear twice, so an unfinished one is stopped first and the new one starts from a cleared list.
void SocialBackendListWindow::DisplayFriendRequests() {
    if (showFriendsCoroutine.running()) StopRoutine(showFriendsCoroutine);
    showFriendsCoroutine = StartRoutine(DisplayFriendRequestsCoroutine());
}

engine::Routine SocialBackendListWindow::DisplayFriendRequestsCoroutine() {
    ShowWaiting(true);
    ClearFriendRequestList();
    // Held by shared pointers because the callbacks can run after this routine was stopped and its
    // frame is gone. The optional stays empty on failure, which is then treated like an answer
    // with no entries.
    auto answer = std::make_shared<std::optional<std::vector<backend::FriendInfo>>>();
    auto done = std::make_shared<bool>(false);
    backend::NetworkAPIManager::GetFriendsList(
        backend::GetFriendsListRequest{},
        [answer, done](const backend::GetFriendsListResult& r) {
            *answer = r.Friends;
            *done = true;
        },
        [done](const backend::PlayFabError& e) {
            // The error path must set the flag as well, or the loop below would wait forever with
            // the waiting window open.
            engine::Debug::LogError(e.GenerateErrorReport());
            *done = true;
        });
    while (!*done) co_await engine::NextFrame{};
    std::vector<backend::FriendInfo> kept;
    // Entries without tags are dropped before Keeps is asked, so the window's filter always sees
    // at least one tag.
    if (*answer)
        for (const backend::FriendInfo& entry : **answer)
            if (!entry.Tags.empty() && Keeps(entry.Tags)) kept.push_back(entry);
    // Decided from the filtered entries before any row exists, so the text doesn't flash up while
    // the rows are still loading.
    ShowNoFriendsText(kept.empty());
    // Each row is awaited before the next begins, which keeps the backend's order. The price is
    // time: five entries mean five requests in a row, with the waiting window up until the last.
    for (const backend::FriendInfo& entry : kept) co_await SpawnFriendInfoRoutine(entry);
    // The friends window draws from the session's list, so that one is requested anew too.
    if (StormvaleNetwork* net = Network()) net->RequestFriendList();
    WindowManager::CloseWindow<WaitingWindowEntity>();
}

// The entry is taken by value, so the routine owns its copy while it waits for the answer.
engine::Routine SocialBackendListWindow::SpawnFriendInfoRoutine(backend::FriendInfo entry) {
    if (entry.Tags.empty()) co_return;
    auto data = std::make_shared<std::map<std::string, backend::UserDataRecord>>();
    auto done = std::make_shared<bool>(false);
    backend::GetUserDataRequest request;
    request.Keys = {"PlayerBanner", "PlayerAvatar"};
    request.PlayFabId = entry.FriendPlayFabId;
    backend::NetworkAPIManager::GetUserReadOnlyData(
        request,
        [data, done](const backend::GetUserDataResult& r) {
            *data = r.Data;
            *done = true;
        },
        [done](const backend::PlayFabError& e) {
            // A failed lookup isn't fatal: the map stays empty, the wait ends and the row is still
            // made from the name and id.
            engine::Debug::LogError(e.GenerateErrorReport());
            *done = true;
        });
    while (!*done) co_await engine::NextFrame{};
    const SvlFriendInfo info =
        SvlFriendInfo::FromBackend(entry.TitleDisplayName, entry.FriendPlayFabId, [&](const std::string& key) {
            // A key the player has never set gives nullopt instead of an empty text, so
            // FromBackend can tell the two apart.
            auto it = data->find(key);
            return it == data->end() ? std::nullopt : std::optional<std::string>(it->second.Value);
        });
    // The overload with tags is used here, since the tags choose between the accept, cancel and
    // unblock buttons.
    if (PlayerFriendEntity* row = SpawnRow()) row->SetupFriendPreview(info, entry.Tags);
}

void SocialBackendListWindow::OnDisable() {
    ClearFriendRequestList();
    // The flag pairs this with the registration in Show, so disabling a window that was never
    // shown removes nothing.
    if (listening_) {
        FriendListUpdate::RemoveGlobalListener(
            engine::Delegate<>::Bind<&SocialBackendListWindow::DisplayFriendRequests>(this));
        listening_ = false;
    }
    WindowEntity::OnDisable();
}

// ---------------------------------------------------------------- the page

void SocialPageModule::Awake() {
    PageModule::Awake();
    // OpenWindow finds its windows in WindowTypes, so this has to run before the first tab is
    // opened.
    ReadPageTabs(windowTypes, WindowTypes, "SocialPageModule");
}

// Each opening of the page starts on the friends tab, whichever tab was open before.
void SocialPageModule::Initialize() { OpenWindow(SocialWindowType::Friends); }

void SocialPageModule::OpenWindow(SocialWindowType type) {
    auto it = WindowTypes.find(type);
    // A type with no window set up is ignored, and the current tab stays open.
    if (it == WindowTypes.end()) return;
    SwitchPageTab(currentWindow, currentTab, it->second, windowParent.get());
}

}  // namespace quelmark::menus

using QmFriendsHandler = quelmark::menus::FriendsHandler;
QM_REFLECT(QmFriendsHandler) {
    engine::reflect::Type<quelmark::menus::FriendsHandler>("FriendsHandler").Base<engine::Component>();
}
using QmSocialListWindow = quelmark::menus::SocialListWindow;
// The registered name "friendProfileIdentity" stands for the asset field, not for the loaded
// identity member of that name; Awake turns the one into the other.
QM_REFLECT(QmSocialListWindow) {
    using W = quelmark::menus::SocialListWindow;
    engine::reflect::Type<W>("SocialListWindow")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("listTransform", &W::listTransform)
        .Field("friendProfileIdentity", &W::friendProfileIdentityAsset)
        .Field("noFriendsText", &W::noFriendsText);
}
using QmSocialFriendsWindow = quelmark::menus::SocialFriendsWindow;
QM_REFLECT(QmSocialFriendsWindow) {
    using W = quelmark::menus::SocialFriendsWindow;
    engine::reflect::Type<W>("SocialFriendsWindow")
        .Base<quelmark::menus::SocialListWindow>()
        .Method("RequestNewFriendList", &W::RequestNewFriendList);
}
using QmSocialBackendListWindow = quelmark::menus::SocialBackendListWindow;
// The request and blocked windows reflected below name this type as their base and add no entries
// of their own.
QM_REFLECT(QmSocialBackendListWindow) {
    using W = quelmark::menus::SocialBackendListWindow;
    engine::reflect::Type<W>("SocialBackendListWindow")
        .Base<quelmark::menus::SocialListWindow>()
        .Method("DisplayFriendRequests", &W::DisplayFriendRequests);
}
using QmSocialAddFriendsWindow = quelmark::menus::SocialAddFriendsWindow;
QM_REFLECT(QmSocialAddFriendsWindow) {
    engine::reflect::Type<quelmark::menus::SocialAddFriendsWindow>("SocialAddFriendsWindow")
        .Base<quelmark::menus::SocialBackendListWindow>();
}
using QmSocialBlockedFriendsWindow = quelmark::menus::SocialBlockedFriendsWindow;
QM_REFLECT(QmSocialBlockedFriendsWindow) {
    engine::reflect::Type<quelmark::menus::SocialBlockedFriendsWindow>("SocialBlockedFriendsWindow")
        .Base<quelmark::menus::SocialBackendListWindow>();
}
using QmSocialPageModule = quelmark::menus::SocialPageModule;
QM_REFLECT(QmSocialPageModule) {
    using P = quelmark::menus::SocialPageModule;
    engine::reflect::Type<P>("SocialPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("windowParent", &P::windowParent)
        .Field("windowTypes", &P::windowTypes)
        .Method("Friends", &P::Friends)
        .Method("AddFriends", &P::AddFriends)
        .Method("RecentPlayers", &P::RecentPlayers)
        .Method("BlockedPlayers", &P::BlockedPlayers)
        .Method("SearchPlayers", &P::SearchPlayers);
}

namespace quelmark::menus {
// Base types come before the types that name them: the list window, then the friends and backend
// windows, then the two built on the latter. The tab type likewise precedes the page that holds
// the tabs, so keep this order when adding types.
void RegisterSocialPageTypes() {
    QmReflect_QmFriendsHandler();
    QmReflect_QmSocialListWindow();
    QmReflect_QmSocialFriendsWindow();
    QmReflect_QmSocialBackendListWindow();
    QmReflect_QmSocialAddFriendsWindow();
    QmReflect_QmSocialBlockedFriendsWindow();
    RegisterPageTabType();
    QmReflect_QmSocialPageModule();
}
}  // namespace quelmark::menus
