/*
 * Shows the party's members or a list of friends to invite, one tab at a time. Show registers for
 * party messages and opens the members tab; party messages then refill the slots from the network
 * manager's current party, while a friend list rebuilds the rows. Both redraws first check that
 * their own tab is active, so a tab must be activated before it is filled. Close unregisters and
 * removes the rows.
 */
#include "menus/party_window.hpp"

#include "core/pooling.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

namespace {
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
void SetShown(const engine::Ref<engine::GameObject>& o, bool on) {
    if (engine::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

// An identity set in code wins; the authored asset is loaded only when there is none.
void PartyWindowEntity::Awake() {
    WindowEntity::Awake();
    if (!playerFriendID && !playerFriendIDAsset.empty())
        playerFriendID = LoadAuthoredIdentity(playerFriendIDAsset, kWindowName, "friend row");
}

// The blocking argument is ignored and the window is shown non-blocking. `listening_` keeps a
// second Show without a Close from registering twice.
frontend::IWindow* PartyWindowEntity::Show(bool) {
    if (!listening_) {
        StormvaleNetwork::AddNetworkListener(static_cast<IPartyMessageListener*>(this));
        listening_ = true;
    }
    SwitchToPartyMenuTab();
    return WindowEntity::Show(false);
}

// The listener and the rows go before the base close, which may destroy this window.
void PartyWindowEntity::Close(bool destroy) {
    if (listening_) {
        StormvaleNetwork::RemoveNetworkListener(static_cast<IPartyMessageListener*>(this));
        listening_ = false;
    }
    ClearFriendRequestList();
    WindowEntity::Close(destroy);
}

void PartyWindowEntity::SwitchToPartyMenuTab() {
    SetShown(partyInviteTab, false);
    SetShown(partyMenuTab, true);
    ShowPartyMembers();
}

// The tab is activated first because ShowFriends returns at once while it is inactive. The rows
// come from the list the network manager already holds; no request is sent here.
void PartyWindowEntity::SwitchToPartyInviteTab() {
    SetShown(partyInviteTab, true);
    SetShown(partyMenuTab, false);
    StormvaleNetwork* net = Network();
    ShowFriends(net ? net->friends : std::vector<SvlFriendInfoPtr>{});
}

void PartyWindowEntity::RequestNewFriendList() {
    if (StormvaleNetwork* net = Network()) net->RequestFriendList();
    if (auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, false)) {
        waiting->SetWaitingForText("");
        waiting->Show(false);
    }
}

void PartyWindowEntity::OnFriendListChanged(const std::vector<SvlFriendInfoPtr>& friends) {
    // Any answer closes the waiting window, even one that arrives while the members tab is in
    // view (the rows stay as they are then): left open, every later window would queue behind it.
    if (!Shown(partyInviteTab)) {
        WindowManager::CloseWindow<WaitingWindowEntity>();
        return;
    }
    ShowFriends(friends);
}

// Rebuilds the rows from scratch. Null entries and rows the pool can't supply are skipped, and an
// empty list still clears the old rows and closes the waiting window.
void PartyWindowEntity::ShowFriends(const std::vector<SvlFriendInfoPtr>& friends) {
    if (!Shown(partyInviteTab)) return;
    ClearFriendRequestList();
    engine::RectTransform* parent = inviteTransformTab.get();
    for (const SvlFriendInfoPtr& info : friends) {
        if (!info || !playerFriendID) continue;
        auto* row = PoolingManager::GetFromPool<PlayerFriendEntity>(playerFriendID, true, false, false,
                                                                    parent ? &parent->gameObject().transform() : nullptr);
        if (!row) continue;
        row->SetupFriendPreview(*info);
        friendEntities.emplace_back(row);
    }
    WindowManager::CloseWindow<WaitingWindowEntity>();
}

void PartyWindowEntity::ShowPartyMembers() {
    if (!Shown(partyMenuTab)) return;
    StormvaleNetwork* net = Network();
    std::shared_ptr<Party> party = net ? net->party : nullptr;
    std::vector<LobbyPlayerPtr> others;
    const bool inParty = party && !party->players.empty();
    if (inParty)
        for (const LobbyPlayerPtr& p : party->players)
            if (p && p->playerID != StormvaleNetwork::playfabId()) others.push_back(p);
    // Slots fill from the front and the rest get null. With four slots and a party of three that
    // includes this player, slots 0 and 1 get the other two, and slots 2 and 3 get null. Members
    // beyond the last slot are not shown.
    for (size_t i = 0; i < inviteButtons.size(); ++i)
        if (PartyInviteButton* slot = inviteButtons[i].get()) slot->Setup(i < others.size() ? others[i] : nullptr);
    // Judged on the whole party, not on `others`: a party holding only this player still counts.
    SetShown(RefreshButtonGo, inParty);
}

void PartyWindowEntity::LeaveParty() {
    StormvaleNetwork* net = Network();
    if (!net || !net->party) return;
    net->LeaveParty();
    ShowPartyMembers();
}

void PartyWindowEntity::ClearFriendRequestList() {
    for (size_t i = friendEntities.size(); i-- > 0;)
        if (PlayerFriendEntity* row = friendEntities[i].get()) engine::Destroy(&row->gameObject());
    friendEntities.clear();
}

}  // namespace quelmark::menus

using QmPartyWindowEntity = quelmark::menus::PartyWindowEntity;
QM_REFLECT(QmPartyWindowEntity) {
    using W = quelmark::menus::PartyWindowEntity;
    // The authored name playerFriendID fills playerFriendIDAsset; the member actually called
    // playerFriendID is resolved from it in Awake.
    engine::reflect::Type<W>("PartyWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("playerFriendID", &W::playerFriendIDAsset)
        .Field("inviteButtons", &W::inviteButtons)
        .Field("partyInviteTab", &W::partyInviteTab)
        .Field("partyMenuTab", &W::partyMenuTab)
        .Field("partyListTransform", &W::partyListTransform)
        .Field("inviteTransformTab", &W::inviteTransformTab)
        .Field("RefreshButtonGo", &W::RefreshButtonGo)
        .Method("SwitchToPartyMenuTab", &W::SwitchToPartyMenuTab)
        .Method("SwitchToPartyInviteTab", &W::SwitchToPartyInviteTab)
        .Method("RequestNewFriendList", &W::RequestNewFriendList)
        .Method("LeaveParty", &W::LeaveParty);
}

namespace quelmark::menus {
void RegisterPartyWindowTypes() { QmReflect_QmPartyWindowEntity(); }
}  // namespace quelmark::menus
