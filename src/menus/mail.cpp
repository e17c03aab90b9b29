/*
 * Fetches the player's mail from the backend and shows it in two places, a mailbox page and a
 * mailing window, each turning the reply into pooled envelope prompts. Tapping an envelope fills a
 * reading view, sends "ReadMail" and, for unclaimed rewards, wires a claim button whose success
 * fetches the list again. Each mail lives in a shared record held by the list and by the button
 * and request callbacks, so a flag set by a reply is seen by them all. Envelopes, tiles and
 * windows are reused, so listeners and tiles of the previous mail must be removed before the next
 * one is filled in. The reflection blocks at the end expose the types, and RegisterMailTypes runs
 * them.
 */
#include "menus/mail.hpp"

#include <algorithm>
#include <utility>

#include "backend/network_api_manager.hpp"
#include "backend/record_fields.hpp"
#include "backend/result.hpp"
#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::menus {

using backend::ComplexList;
using backend::NetworkAPIManager;

namespace {

constexpr const char* kNullMail = "The mail tried to preview was null";
constexpr const char* kClaimingText = "Claiming rewards from Mail...";

// An empty reference is skipped, so a layout without this text widget still works.
void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* w = t.get()) w->text = text;
}

// Marks the mail read on the backend, without a waiting window.
void SendReadMail(const MailPtr& mail) {
    // The flag changes on success alone; a failed request is logged and the mail stays unread
    // locally. The callback holds its own MailPtr, so the record outlives a ClearAllEnvelopes that
    // runs before the reply. Envelopes already on screen are not restyled here; they take the new
    // state when the list is next built.
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "ReadMail", mail->id, [mail](const backend::EmptyResponse&) { mail->isRead = true; },
        [](const std::string& error) { engine::Debug::LogError(error); }, false);
}

// Hides the objects and forgets the references without destroying anything, since they came from
// the pool. References whose object is gone are passed over, so this can run at any time, also on
// an empty list.
template <class T>
void DeactivateAll(std::vector<engine::Ref<T>>& list) {
    for (auto& ref : list)
        if (T* e = ref.get()) e->gameObject().SetActive(false);
    list.clear();
}

MailEnvelopePrompt* MakeEnvelope(const IdentityPtr& identity, engine::Transform* parent, const PlayerMail& mail, bool archived) {
    auto* envelope = PoolingManager::GetFromPool<MailEnvelopePrompt>(identity, true, false, false, parent);
    if (!envelope) return nullptr;
    // A reused envelope may still carry the tap listener of an earlier mail. It has to go before
    // the caller adds its own, or one tap would open both mails.
    if (engine::Button* b = envelope->promptButton.get()) b->onClick.RemoveAllListeners();
    SetText(envelope->mailPromptHeader, mail.title);
    envelope->SetArchived(archived);
    return envelope;
}

}  // namespace

// A read mail with two unclaimed rewards gives false and keeps its unread look; once isClaimed is
// set it gives true. A read mail without rewards gives true at once, and an unread mail gives
// false whatever its rewards.
bool MailLooksArchived(const PlayerMail& mail) { return mail.isRead && (mail.rewards.empty() || mail.isClaimed); }

// Sets the header colour and exactly one of the two markers, so a reused envelope loses the look
// of its previous mail. Both markers are written on every call for that reason.
void MailEnvelopePrompt::SetArchived(bool isArchived) {
    if (engine::Text* t = mailPromptHeader.get()) t->color = isArchived ? readColor : unreadColor;
    if (engine::GameObject* g = archivedUI.get()) g->SetActive(isArchived);
    if (engine::GameObject* g = unreadUI.get()) g->SetActive(!isArchived);
}

// ---------------------------------------------------------------- envelope window

void EnvelopeWindowEntity::Awake() {
    // Close strips the listeners of the claim button but not those of the close button, so this
    // one stays in place through every reuse of the window.
    WindowEntity::Awake();
    if (engine::Button* b = closeButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&EnvelopeWindowEntity::OnCloseClicked>(this));
}

void EnvelopeWindowEntity::Close(bool destroy) {
    WindowEntity::Close(destroy);
    // Clean for the next mail: the claim button back, no tiles of this mail.
    if (engine::Button* b = claimButton.get()) {
        b->onClick.RemoveAllListeners();
        b->gameObject().SetActive(true);
    }
    // The tiles are found through the content's children, not through the page's
    // cachedRewardDisplays. That matters for a mail already claimed: the page adds no close
    // listener for it, so its tiles are hidden here.
    if (engine::RectTransform* content = rewardContent.get())
        for (RewardDisplay* tile : content->GetComponentsInChildren<RewardDisplay>(true))
            if (tile->gameObject().activeSelf()) tile->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- mailbox page

void MailboxPageEntity::Awake() {
    PageModule::Awake();
    // An identity assigned beforehand wins; the asset is loaded only when there is none and a
    // reference was given. The same holds for the reward identity below.
    if (!mailEnvelopeIdentity && !mailEnvelopeIdentityAsset.empty())
        mailEnvelopeIdentity = LoadAuthoredIdentity(mailEnvelopeIdentityAsset, "MailboxPageEntity", "mailEnvelopeIdentity");
    if (!rewardIdentity && !rewardIdentityAsset.empty())
        rewardIdentity = LoadAuthoredIdentity(rewardIdentityAsset, "MailboxPageEntity", "rewardIdentity");
}

void MailboxPageEntity::Initialize() {
    SpawnMail();
    PageModule::Initialize();
}

void MailboxPageEntity::Clear() {
    ClearAllEnvelopes();
    DeactivateAll(cachedRewardDisplays);
}

// Both lists go together, because entry i of one belongs to entry i of the other. Clearing mails_
// drops just this share of each record; callbacks still in flight keep theirs.
void MailboxPageEntity::ClearAllEnvelopes() {
    DeactivateAll(cachedPlayerMails);
    mails_.clear();
}

void MailboxPageEntity::SpawnMail() {
    // The old list goes before the request is sent, so a failed fetch leaves the page empty, with
    // the error in the log.
    ClearAllEnvelopes();
    engine::Ref<MailboxPageEntity> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<ComplexList<PlayerMail>>(
        "FetchMails",
        [self](const ComplexList<PlayerMail>& reply) {
            // The page may be gone by the time the reply arrives, so it is looked up through the
            // reference instead of a captured this.
            MailboxPageEntity* p = self.get();
            if (!p) return;
            // The reply is const, so it is copied before being reversed and moved from. Records
            // arriving as A, B, C become envelopes C, B, A, which puts the newest first.
            std::vector<PlayerMail> list(reply.begin(), reply.end());
            std::reverse(list.begin(), list.end());
            for (PlayerMail& m : list) p->SetupMailEnvelope(std::make_shared<PlayerMail>(std::move(m)));
            // The loop above moved the contents out of the elements but left the elements in
            // place, so empty() still tells whether any mail came.
            if (!list.empty())
                if (engine::GameObject* none = p->NoMailText.get()) none->SetActive(false);
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, "Fetching mails...");
    showingUnread = true;
}

void MailboxPageEntity::SetupMailEnvelope(const MailPtr& mail) {
    MailEnvelopePrompt* envelope = MakeEnvelope(mailEnvelopeIdentity, mailContent.get(), *mail, MailLooksArchived(*mail));
    // Without an envelope the mail is left out of both lists, which keeps their indexes in step.
    if (!envelope) return;
    engine::Ref<MailboxPageEntity> self(this);
    // The listener shares the record with mails_, so a second tap sees isRead and isClaimed as
    // earlier replies left them, without a new fetch.
    if (engine::Button* b = envelope->promptButton.get())
        b->onClick.AddListener([self, mail] {
            if (MailboxPageEntity* p = self.get()) p->OnTapMail(mail);
        });
    cachedPlayerMails.emplace_back(envelope);
    mails_.push_back(mail);
}

// Fills the envelope window completely before showing it: texts, claim button, close listener,
// tiles. The read request goes out on every tap, also for a mail already read.
void MailboxPageEntity::OnTapMail(const MailPtr& mail) {
    if (!mail) {
        engine::Debug::LogError(kNullMail);
        return;
    }
    selectedMailId = mail->id;
    auto* window = frontend::WindowManager::SetupWindow<EnvelopeWindowEntity>(false, false);
    if (!window) return;
    // Kept so that the claim reply can hide this window's button and ClearRewards can strip its
    // listeners.
    cachedMailWindow = engine::Ref<EnvelopeWindowEntity>(window);
    SetText(window->mailPromptHeader, mail->title);
    SetText(window->mailPromptBody, mail->content);
    engine::Button* claim = window->claimButton.get();
    if (claim) claim->onClick.RemoveAllListeners();
    // With nothing to claim the button is hidden, and the window's own Close brings it back for
    // the next mail. A mail with one unclaimed reward takes the other branch and gets both a claim
    // and a close listener.
    if (mail->isClaimed || mail->rewards.empty()) {
        if (claim) claim->gameObject().SetActive(false);
    } else {
        engine::Ref<MailboxPageEntity> self(this);
        if (claim)
            claim->onClick.AddListener([self, mail] {
                if (MailboxPageEntity* p = self.get()) p->OnTapRewardClaim(mail);
            });
        window->onCloseWindowEvent.AddListener([self] {
            if (MailboxPageEntity* p = self.get()) p->ClearRewards();
        });
    }
    // The content is a RectTransform reference and may be empty; the tiles are then requested with
    // a null parent.
    engine::Transform* parent = window->rewardContent ? &window->rewardContent->transform() : nullptr;
    for (const RewardObject& r : mail->rewards) SpawnReward(r, *mail, parent);
    SendReadMail(mail);
    window->Show(true);
}

void MailboxPageEntity::SpawnReward(const RewardObject& reward, const PlayerMail& mail, engine::Transform* parent) {
    auto* tile = PoolingManager::GetFromPool<RewardDisplay>(rewardIdentity, true, false, false, parent);
    if (!tile) return;
    // A pooled tile can come back with the position and scale of its last use, so both are reset
    // under the new parent.
    tile->transform().SetLocalPosition(engine::Vector3{0, 0, 0});
    tile->transform().SetLocalScale(engine::Vector3{1, 1, 1});
    tile->InitializeReward(reward, mail.isClaimed, true);
    cachedRewardDisplays.emplace_back(tile);
}

// Success marks the record, rebuilds the envelopes and hides the claim button in the open window.
// On failure the error is logged and the button keeps its listener, so the player can tap again.
void MailboxPageEntity::OnTapRewardClaim(const MailPtr& mail) {
    engine::Ref<MailboxPageEntity> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "ClaimMail", mail->id,
        [self, mail](const backend::EmptyResponse&) {
            // Set before the page check, so everyone sharing the record sees the claim even when
            // the page no longer exists.
            mail->isClaimed = true;
            MailboxPageEntity* p = self.get();
            if (!p) return;
            // This empties mails_, yet the open window's callbacks stay valid because they hold
            // the record themselves.
            p->SpawnMail();
            if (EnvelopeWindowEntity* w = p->cachedMailWindow.get())
                if (engine::Button* b = w->claimButton.get()) b->gameObject().SetActive(false);
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, kClaimingText);
}

// Runs from the window's close event when the mail had rewards to claim.
void MailboxPageEntity::ClearRewards() {
    DeactivateAll(cachedRewardDisplays);
    if (EnvelopeWindowEntity* w = cachedMailWindow.get()) {
        // The window is reused, so the close listener added for this mail must go; otherwise each
        // further mail would add another one.
        w->onCloseWindowEvent.RemoveAllListeners();
        if (engine::Button* b = w->claimButton.get()) b->onClick.RemoveAllListeners();
    }
}

// ---------------------------------------------------------------- mailing window

void MailingWindow::Awake() {
    WindowEntity::Awake();
    if (!mailEnevelopeIdentity && !mailEnevelopeIdentityAsset.empty())
        mailEnevelopeIdentity = LoadAuthoredIdentity(mailEnevelopeIdentityAsset, kWindowName, "mailEnevelopeIdentity");
    if (!rewardIdentity && !rewardIdentityAsset.empty())
        rewardIdentity = LoadAuthoredIdentity(rewardIdentityAsset, kWindowName, "rewardIdentity");
}

frontend::IWindow* MailingWindow::Show(bool /*blocking*/) {
    // An empty selection makes BuildList open the newest mail. The claim path calls SpawnMail
    // directly instead, which leaves the selection alone.
    selectedMailId.clear();
    SpawnMail();
    return WindowEntity::Show(false);
}

void MailingWindow::SpawnMail() {
    ClearAllEnvelopes();
    engine::Ref<MailingWindow> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<ComplexList<PlayerMail>>(
        "FetchMails",
        [self](const ComplexList<PlayerMail>& reply) {
            if (MailingWindow* w = self.get()) w->BuildList(std::vector<PlayerMail>(reply.begin(), reply.end()));
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, Localization::QuickFetch(kFetchingWordKey));
    showingUnread = true;
}

// Builds the envelopes newest first, then opens one mail in the reading pane.
void MailingWindow::BuildList(std::vector<PlayerMail> reply) {
    std::reverse(reply.begin(), reply.end());
    for (PlayerMail& m : reply) {
        auto mail = std::make_shared<PlayerMail>(std::move(m));
        // The column depends on isRead alone, unlike the page, which asks MailLooksArchived. A
        // read mail with unclaimed rewards therefore sits in the archived column here. Opening a
        // mail does not move its envelope; the next fetch does.
        engine::Transform* parent = mail->isRead ? archivedContent.get() : unreadContent.get();
        MailEnvelopePrompt* envelope = MakeEnvelope(mailEnevelopeIdentity, parent, *mail, mail->isRead);
        if (!envelope) continue;
        engine::Ref<MailingWindow> self(this);
        if (engine::Button* b = envelope->promptButton.get())
            b->onClick.AddListener([self, mail] {
                if (MailingWindow* w = self.get()) w->OnTapMail(mail);
            });
        cachedPlayerMails.emplace_back(envelope);
        mails_.push_back(mail);
    }
    MailPtr chosen;
    // For a reply A, B, C the list is C, B, A. With no selection C is chosen; after a claim on B
    // the stored id picks the fresh record of B. An empty reply, or an id that is no longer
    // listed, leaves chosen null.
    if (selectedMailId.empty() && !cachedPlayerMails.empty()) {
        chosen = mails_.empty() ? nullptr : mails_.front();
    } else {
        for (const MailPtr& m : mails_)
            if (m->id == selectedMailId) chosen = m;
    }
    // Goes through the same path as a tap, so merely opening the window marks the newest mail
    // read. A null mail is logged there and leaves the pane as it was.
    OnTapMail(chosen);
}

void MailingWindow::OnHeaderTap() {
    // The flag says what the next tap will show: with true, the unread column appears, the
    // archived one hides, and the flag turns false. It must be flipped after both columns are set,
    // or they would read different values.
    if (engine::Transform* t = unreadColumn.get()) t->gameObject().SetActive(showingUnread);
    if (engine::Transform* t = archivedColumn.get()) t->gameObject().SetActive(!showingUnread);
    showingUnread = !showingUnread;
}

void MailingWindow::OnTapMail(const MailPtr& mail) {
    if (!mail) {
        engine::Debug::LogError(kNullMail);
        return;
    }
    selectedMailId = mail->id;
    // The pane is permanent and has no close event between two mails, so the tiles of the previous
    // mail are hidden here first.
    ClearRewards();
    SetText(mailPromptHeader, mail->title);
    SetText(mailPromptBody, mail->content);
    if (engine::Button* b = claimButton.get()) {
        // Removed for every mail, claimable or not. Without this, a tap could still claim the mail
        // shown before.
        b->onClick.RemoveAllListeners();
        if (!mail->isClaimed && !mail->rewards.empty()) {
            engine::Ref<MailingWindow> self(this);
            b->onClick.AddListener([self, mail] {
                if (MailingWindow* w = self.get()) w->OnTapRewardClaim(mail);
            });
        }
    }
    for (const RewardObject& r : mail->rewards) {
        auto* tile = PoolingManager::GetFromPool<RewardDisplay>(rewardIdentity, true, false, true, mailRewardsContent.get());
        if (!tile) continue;
        tile->InitializeReward(r, mail->isClaimed, true);
        cachedRewardDisplays.emplace_back(tile);
    }
    SendReadMail(mail);
}

// The selection is kept, so the new fetch ends in OnTapMail for the same id. That refills the pane
// from the backend's fresh record, and no claim listener is added once it says claimed.
void MailingWindow::OnTapRewardClaim(const MailPtr& mail) {
    engine::Ref<MailingWindow> self(this);
    NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(
        "ClaimMail", mail->id,
        [self, mail](const backend::EmptyResponse&) {
            mail->isClaimed = true;
            if (MailingWindow* w = self.get()) w->SpawnMail();
        },
        [](const std::string& error) { engine::Debug::LogError(error); }, true, kClaimingText);
}

void MailingWindow::ClearAllEnvelopes() {
    DeactivateAll(cachedPlayerMails);
    mails_.clear();
}

void MailingWindow::ClearRewards() { DeactivateAll(cachedRewardDisplays); }

// The selection, envelopes, tiles and claim listener are dropped, since the same window object is
// shown again later.
void MailingWindow::Close(bool /*destroy*/) {
    selectedMailId.clear();
    ClearAllEnvelopes();
    ClearRewards();
    if (engine::Button* b = claimButton.get()) b->onClick.RemoveAllListeners();
    WindowEntity::Close(false);
}

void MailButtonMenu::OpenMailWindow() {
    if (auto* w = frontend::WindowManager::SetupWindow<MailingWindow>(true, true)) w->Show(false);
}

}  // namespace quelmark::menus

namespace qmm = quelmark::menus;
using QmMailEnvelopePrompt = qmm::MailEnvelopePrompt;
QM_REFLECT(QmMailEnvelopePrompt) {
    using T = QmMailEnvelopePrompt;
    engine::reflect::Type<T>("MailEnvelopePrompt")
        .Base<quelmark::Entity>() QM_FIELD(T, mailPromptHeader) QM_FIELD(T, archivedUI) QM_FIELD(T, unreadUI)
        QM_FIELD(T, promptButton) QM_FIELD(T, unreadColor) QM_FIELD(T, readColor);
}
using QmEnvelopeWindowEntity = qmm::EnvelopeWindowEntity;
QM_REFLECT(QmEnvelopeWindowEntity) {
    using T = QmEnvelopeWindowEntity;
    engine::reflect::Type<T>("EnvelopeWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>() QM_FIELD(T, mailPromptHeader) QM_FIELD(T, mailPromptBody)
        QM_FIELD(T, rewardContent) QM_FIELD(T, claimButton) QM_FIELD(T, closeButton);
}
using QmMailboxPageEntity = qmm::MailboxPageEntity;
QM_REFLECT(QmMailboxPageEntity) {
    using T = QmMailboxPageEntity;
    // The two identity names are bound to the AssetReference members, not to the IdentityPtr
    // members of the same name; Awake turns the references into identities. The mailing window
    // below does likewise.
    engine::reflect::Type<T>("MailboxPageEntity")
        .Base<quelmark::frontend::PageModule>() QM_FIELD(T, mailContent)
        .Field("mailEnvelopeIdentity", &T::mailEnvelopeIdentityAsset) .Field("rewardIdentity", &T::rewardIdentityAsset)
        QM_FIELD(T, NoMailText);
}
using QmMailingWindow = qmm::MailingWindow;
QM_REFLECT(QmMailingWindow) {
    using T = QmMailingWindow;
    engine::reflect::Type<T>("MailingWindow")
        .Base<quelmark::frontend::WindowEntityBase>() QM_FIELD(T, unreadColumn) QM_FIELD(T, archivedColumn)
        QM_FIELD(T, unreadContent) QM_FIELD(T, archivedContent)
        .Field("mailEnevelopeIdentity", &T::mailEnevelopeIdentityAsset) .Field("rewardIdentity", &T::rewardIdentityAsset)
        QM_FIELD(T, claimButton) QM_FIELD(T, mailPromptHeader) QM_FIELD(T, mailPromptBody) QM_FIELD(T, mailRewardsContent)
        .Method("OnHeaderTap", &T::OnHeaderTap);
}
using QmMailButtonMenu = qmm::MailButtonMenu;
QM_REFLECT(QmMailButtonMenu) {
    engine::reflect::Type<QmMailButtonMenu>("MailButtonMenu").Base<engine::Component>().Method("OpenMailWindow", &QmMailButtonMenu::OpenMailWindow);
}

namespace quelmark::menus {
// QM_REFLECT(X) defines the function QmReflect_X called here, so a type added above needs its own
// call in this list.
void RegisterMailTypes() {
    RegisterRewardTypes();
    QmReflect_QmMailEnvelopePrompt();
    QmReflect_QmEnvelopeWindowEntity();
    QmReflect_QmMailboxPageEntity();
    QmReflect_QmMailingWindow();
    QmReflect_QmMailButtonMenu();
}
}  // namespace quelmark::menus
