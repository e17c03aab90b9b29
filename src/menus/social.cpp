/*
 * Fills friend rows and party slots, and sends friend requests by id. A row is filled from one
 * friend record, and its buttons are then bound to named backend functions; a success raises the
 * row's FriendListUpdate, which the list windows answer by loading again. Click listeners are
 * added on each setup and dropped in OnDisable, so a row set up twice without being disabled would
 * act twice per click. Callbacks hold an engine::Ref and test it, since the row or window may be
 * gone when they run.
 */
#include "menus/social.hpp"

#include <algorithm>

#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render/window_services.hpp"
#include "engine/rich_text.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {
StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }
bool Has(const std::vector<std::string>& tags, const char* tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
// Both overloads skip an unset reference, so setup code can show or hide parts without checking
// each one.
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (engine::GameObject* go = o.get()) go->SetActive(on);
}
void Show(const engine::Ref<engine::Button>& b, bool on) {
    if (engine::Button* button = b.get()) button->gameObject().SetActive(on);
}
}  // namespace

// Goes from id to cosmetic, to its identity, to a pooled sprite, and any missing step gives null.
// Callers assign the result directly, so an unknown id clears the old picture instead of leaving
// it.
std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string& id) {
    std::shared_ptr<backend::ProfileCosmeticObject> cosmetic = backend::ItemDatabaseManager::GetProfileCosmeticFromIDSync(id);
    IdentityPtr self = cosmetic ? cosmetic->SelfIdentity() : nullptr;
    return self ? PoolingManager::GetAssetFromPool<engine::Sprite>(self) : nullptr;
}

// Either side of a pending request counts. Which side it is matters later, when
// SetupButtonsForFriendRequest chooses the buttons.
bool ListedAsRequest(const std::vector<std::string>& tags) { return Has(tags, "Receiver") || Has(tags, "Sender"); }

bool ListedAsBlocked(const std::vector<std::string>& tags) { return Has(tags, "SenderBlocked"); }

// The colour is written only when the result is true, so callers must test it before using the
// value. Offline is red, online green and playing blue, all fully opaque.
bool StatusColour(FriendStatus status, engine::Color& out) {
    switch (status) {
        case FriendStatus::Offline: out = {1, 0, 0, 1}; return true;
        case FriendStatus::Online: out = {0, 1, 0, 1}; return true;
        case FriendStatus::Playing: out = {0, 0, 1, 1}; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- rows

void PlayerFriendEntity::SetupFriendPreview(const SvlFriendInfo& info) {
    // Stored first because the bound actions read it when clicked, not when they are bound; it
    // always names the friend the row was last set up for.
    friendId_ = info.id;
    if (engine::Image* image = profileImage.get()) {
        image->gameObject().SetActive(true);
        image->sprite = ProfileCosmeticSprite(info.avatarId);
    }
    if (engine::Image* image = profileBanner.get()) image->sprite = ProfileCosmeticSprite(info.bannerId);
    // The name is chosen by the player, so its markup is escaped and shows as plain characters
    // instead of styling the label.
    if (engine::Text* t = playerName.get()) t->text = engine::EscapeMarkup(info.username);
    if (engine::Text* t = playerTag.get()) t->text.clear();
    engine::Image* dot = alertDot.get();
    if (dot) dot->gameObject().SetActive(info.status != FriendStatus::None);
    // A record without a status gets only pictures and name. The friend buttons and the invite,
    // block and remove bindings below are skipped, which leaves the row to the request buttons if
    // tags are given.
    if (info.status == FriendStatus::None) return;
    Show(friendButtons, true);
    engine::Color colour;
    if (dot && StatusColour(info.status, colour)) dot->color = colour;
    SetupButtonsForParty(info);
}

// The plain preview has to run here as well, because it stores the id that the request buttons
// send.
void PlayerFriendEntity::SetupFriendPreview(const SvlFriendInfo& info, const std::vector<std::string>& tags) {
    SetupFriendPreview(info);
    SetupButtonsForFriendRequest(info, tags);
}

// Only success raises the event and so reloads the list. A failure is logged and the row stays as
// it was.
void PlayerFriendEntity::RunFriendFunction(const char* function, const char* waitingText) {
    // The answer may come after the row was destroyed; the reference then yields null and no event
    // is raised.
    engine::Ref<PlayerFriendEntity> self(this);
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        function, backend::FunctionParameter(friendId_),
        [self](const backend::EmptyResponse&) {
            if (PlayerFriendEntity* row = self.get()) row->friendListUpdate.Invoke();
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, waitingText);
}

// The two texts are kept as bare pointers until the click, so they must outlive the listener. The
// calls in this class pass string literals, which do; a temporary string's c_str() would not.
void PlayerFriendEntity::Bind(const engine::Ref<engine::Button>& button, const char* function, const char* waitingText) {
    engine::Button* b = button.get();
    if (!b) return;
    engine::Ref<PlayerFriendEntity> self(this);
    b->onClick.AddListener(engine::Delegate<>([self, function, waitingText] {
        if (PlayerFriendEntity* row = self.get()) row->RunFriendFunction(function, waitingText);
    }));
}

void PlayerFriendEntity::SetupButtonsForParty(const SvlFriendInfo& info) {
    // Only a friend who is online can be invited: one who is offline or already playing gets no
    // button, though the listener below is bound regardless.
    Show(inviteFriendButton, info.status == FriendStatus::Online);
    if (engine::Button* invite = inviteFriendButton.get()) {
        engine::Ref<PlayerFriendEntity> self(this);
        // A copy, because info is only a reference to the caller's record and may be gone by the
        // time of the click.
        const std::string id = info.id;
        invite->onClick.AddListener(engine::Delegate<>([self, id] {
            if (StormvaleNetwork* net = Network()) net->Invite(id);
            // The invite above goes out even if the row has vanished; only the visual feedback
            // needs the row.
            if (PlayerFriendEntity* row = self.get()) row->StartRoutine(row->SendInviteRoutine());
        }));
    }
    Bind(blockButton, "BlockFriend", "Blocking player...");
    Bind(removeFriendButton, "RemoveFriend", "Removing friend...");
}

// The order of the tests decides the row. "SenderBlocked" wins and offers only unblocking;
// "Sender" leaves only the cancel button; other tags, such as "Receiver", also get accept and
// block.
void PlayerFriendEntity::SetupButtonsForFriendRequest(const SvlFriendInfo&, const std::vector<std::string>& tags) {
    if (ListedAsBlocked(tags)) {
        Show(unblockRequestButtons, true);
        Bind(unblockFriendButton, "UnBlockFriend", "Unblocking user...");
        return;
    }
    Show(friendRequestButtons, true);
    Show(unblockRequestButtons, false);
    // The same backend function serves both sides: it withdraws a request that was sent and turns
    // down one that was received.
    Bind(cancelFriendButton, "RemoveFriend", "Removing friend...");
    if (Has(tags, "Sender")) {
        // A request the local player sent can only be withdrawn.
        Show(acceptFriendButton, false);
        Show(blockFriendButton, false);
        return;
    }
    // Reached only for a request from someone else, the one case in which accepting makes sense.
    Bind(acceptFriendButton, "AcceptFriendRequest", "Adding friend...");
    Bind(blockFriendButton, "BlockFriend", "Blocking player...");
}

// Swaps the invite button for the sent mark for 2 seconds, which also keeps the player from
// inviting again at once. If the row is disabled meanwhile, OnDisable sets the same end state.
engine::Routine PlayerFriendEntity::SendInviteRoutine() {
    Show(inviteFriendButton, false);
    Show(inviteSentButton, true);
    co_await engine::WaitSeconds{kInviteSentSeconds};
    Show(inviteFriendButton, true);
    Show(inviteSentButton, false);
}

void PlayerFriendEntity::OnDisable() {
    // Setup switches on only the groups it needs, so all four go off here; otherwise a row used
    // again could show the buttons of its former entry.
    for (auto* o : {&friendRequestButtons, &unblockRequestButtons, &partyMenuButtons, &friendButtons}) Show(*o, false);
    Show(inviteFriendButton, true);
    Show(inviteSentButton, false);
    // Holds each button that setup binds. A newly bound button must be added here too, or its
    // listeners pile up with every reuse and one click sends several requests.
    for (auto* b : {&acceptFriendButton, &cancelFriendButton, &blockFriendButton, &blockButton, &unblockFriendButton,
                    &removeFriendButton, &inviteFriendButton})
        if (engine::Button* button = b->get()) button->onClick.RemoveAllListeners();
    Entity::OnDisable();
}

// ---------------------------------------------------------------- party slots

void PartyInviteButton::Setup(const LobbyPlayerPtr& member) {
    // A null member means an empty slot, which shows the add tab instead of the player's details.
    partyMember = member;
    StormvaleNetwork* net = Network();
    // The checks run left to right, so a missing session or party ends them early. A host alone in
    // the party has nobody to kick: one player gives false, two give true.
    const bool kickable = net && net->party && net->party->players.size() > 1 && net->party->IsHost();
    if (member) {
        Show(partyMemberInfoTab, true);
        Show(addPartyMemberTab, false);
        Show(kickPartyMemberTab, kickable);
        if (engine::Image* image = partyMemberAvatar.get()) image->sprite = ProfileCosmeticSprite(member->avatarId);
        if (engine::Text* t = partyMemberNameText.get()) t->text = engine::EscapeMarkup(member->playerName);
    } else {
        Show(partyMemberInfoTab, false);
        Show(addPartyMemberTab, true);
    }
}

// Sends only the request. The slot isn't changed here; it follows with the next Setup or when it
// is disabled.
void PartyInviteButton::KickFromParty() {
    if (!partyMember) return;
    if (StormvaleNetwork* net = Network()) net->KickMember(partyMember->playerID);
}

void PartyInviteButton::OnDisable() {
    // Forgetting the member means KickFromParty does nothing until Setup assigns a new one.
    partyMember.reset();
    Show(partyMemberInfoTab, false);
    Show(addPartyMemberTab, false);
}

// ---------------------------------------------------------------- search

frontend::IWindow* SearchUsersWindowID::Show(bool) {
    // The caller's argument is ignored: this window passes false to the base whatever was asked.
    frontend::IWindow* shown = WindowEntity::Show(false);
    // Read again on each showing, so the label follows the id the session currently reports.
    if (engine::Text* t = idText.get()) t->text = StormvaleNetwork::playfabId();
    return shown;
}

void SearchUsersWindowID::AddUser() {
    engine::InputField* field = searchField.get();
    // The id goes as typed (an empty one too): the backend decides.
    const std::string typed = field ? field->text() : std::string();
    engine::Ref<SearchUsersWindowID> self(this);
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "SendFriendRequest", backend::FunctionParameter(typed),
        [self](const backend::EmptyResponse&) {
            // The field is emptied only on success, so after a failure the typed id is still there
            // to correct or send again.
            if (SearchUsersWindowID* w = self.get())
                if (engine::InputField* f = w->searchField.get()) f->SetText("");
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, "");
}

// Copies the id from its source rather than from the label, so it works even when idText is unset.
void SearchUsersWindowID::CopyId() { engine::WindowServices::current().SetClipboardText(StormvaleNetwork::playfabId()); }

}  // namespace quelmark::menus

using QmPlayerFriendEntity = quelmark::menus::PlayerFriendEntity;
// friendId_ is left out because it is run-time state, written by SetupFriendPreview.
QM_REFLECT(QmPlayerFriendEntity) {
    using R = quelmark::menus::PlayerFriendEntity;
    engine::reflect::Type<R>("PlayerFriendEntity")
        .Base<quelmark::Entity>()
        .Field("profileImage", &R::profileImage)
        .Field("profileBanner", &R::profileBanner)
        .Field("playerName", &R::playerName)
        .Field("playerTag", &R::playerTag)
        .Field("alertDot", &R::alertDot)
        .Field("friendRequestButtons", &R::friendRequestButtons)
        .Field("unblockRequestButtons", &R::unblockRequestButtons)
        .Field("partyMenuButtons", &R::partyMenuButtons)
        .Field("friendButtons", &R::friendButtons)
        .Field("acceptFriendButton", &R::acceptFriendButton)
        .Field("cancelFriendButton", &R::cancelFriendButton)
        .Field("blockFriendButton", &R::blockFriendButton)
        .Field("unblockFriendButton", &R::unblockFriendButton)
        .Field("kickFriendButton", &R::kickFriendButton)
        .Field("inviteFriendButton", &R::inviteFriendButton)
        .Field("inviteSentButton", &R::inviteSentButton)
        .Field("removeFriendButton", &R::removeFriendButton)
        .Field("blockButton", &R::blockButton);
}
using QmPartyInviteButton = quelmark::menus::PartyInviteButton;
QM_REFLECT(QmPartyInviteButton) {
    using P = quelmark::menus::PartyInviteButton;
    engine::reflect::Type<P>("PartyInviteButton")
        .Base<engine::Component>()
        .Field("addPartyMemberTab", &P::addPartyMemberTab)
        .Field("partyMemberInfoTab", &P::partyMemberInfoTab)
        .Field("kickPartyMemberTab", &P::kickPartyMemberTab)
        .Field("partyMemberNameText", &P::partyMemberNameText)
        .Field("partyMemberAvatar", &P::partyMemberAvatar)
        .Method("KickFromParty", &P::KickFromParty);
}
using QmSearchUsersWindowID = quelmark::menus::SearchUsersWindowID;
// The registered base is WindowEntityBase, not the WindowEntity<WindowInfo> template that the
// class derives from directly.
QM_REFLECT(QmSearchUsersWindowID) {
    using W = quelmark::menus::SearchUsersWindowID;
    engine::reflect::Type<W>("SearchUsersWindowID")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("searchField", &W::searchField)
        .Field("idText", &W::idText)
        .Method("AddUser", &W::AddUser)
        .Method("CopyId", &W::CopyId);
}

namespace quelmark::menus {
// Each type reflected above is registered by its own call here.
void RegisterSocialTypes() {
    QmReflect_QmPlayerFriendEntity();
    QmReflect_QmPartyInviteButton();
    QmReflect_QmSearchUsersWindowID();
}
}  // namespace quelmark::menus
