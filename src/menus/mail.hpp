#pragma once
// Mail: the mailbox page (envelopes newest first, each unread or archived; a tap opens the
// envelope window, marks the mail read and offers the claim of unclaimed rewards), the mailing
// window opened from the menu's mail button (unread and archived columns, a reading pane with
// the newest mail, "ReadMail" whenever a mail is shown, the claim keeping the selection) and the
// passive envelope window the page fills. Every change goes through the backend ("FetchMails",
// "ReadMail", "ClaimMail"); after a claim the list is fetched again.

#include <memory>
#include <string>
#include <vector>

#include "backend/event_records.hpp"
#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"
#include "menus/rewards.hpp"

namespace quelmark::menus {

using backend::PlayerMail;
using MailPtr = std::shared_ptr<PlayerMail>;

// Archived: read and with nothing left to claim; every other mail shows as unread.
bool MailLooksArchived(const PlayerMail& mail);

class MailEnvelopePrompt : public Entity {
public:
    engine::Ref<engine::Text> mailPromptHeader;
    engine::Ref<engine::GameObject> archivedUI, unreadUI;
    engine::Ref<engine::Button> promptButton;
    engine::Color unreadColor = engine::Color::white();
    engine::Color readColor{0.6f, 0.6f, 0.6f, 1};

    void SetArchived(bool isArchived);
    const char* typeName() const override { return "MailEnvelopePrompt"; }
};

// A passive window for one mail, filled by the mailbox page. A window handed out again comes
// back clean: its Close shows the claim button again and hides and forgets its reward tiles.
class EnvelopeWindowEntity : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "EnvelopeWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> mailPromptHeader, mailPromptBody;
    engine::Ref<engine::RectTransform> rewardContent;
    engine::Ref<engine::Button> claimButton, closeButton;

    void Awake() override;
    frontend::IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    void Close(bool destroy) override;
    void OnCloseClicked() { Close(false); }
};

class MailboxPageEntity : public frontend::PageModule {
public:
    engine::Ref<engine::Transform> mailContent;
    IdentityPtr mailEnvelopeIdentity, rewardIdentity;
    engine::AssetReference mailEnvelopeIdentityAsset, rewardIdentityAsset;
    engine::Ref<engine::GameObject> NoMailText;
    std::string selectedMailId;
    std::vector<engine::Ref<MailEnvelopePrompt>> cachedPlayerMails;
    std::vector<engine::Ref<RewardDisplay>> cachedRewardDisplays;
    bool showingUnread = false;
    engine::Ref<EnvelopeWindowEntity> cachedMailWindow;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void SpawnMail();
    void ClearAllEnvelopes();
    void SetupMailEnvelope(const MailPtr& mail);
    void OnTapMail(const MailPtr& mail);
    void SpawnReward(const RewardObject& reward, const PlayerMail& mail, engine::Transform* parent);
    void OnTapRewardClaim(const MailPtr& mail);
    void ClearRewards();
    const char* typeName() const override { return "MailboxPageEntity"; }

    // The mails of the last fetch, in the order shown.
    const std::vector<MailPtr>& mails() const { return mails_; }

private:
    std::vector<MailPtr> mails_;
};

class MailingWindow : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "MailingWindow";
    static constexpr int32_t kFetchingWordKey = 290;
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Transform> unreadColumn, archivedColumn, unreadContent, archivedContent;
    IdentityPtr mailEnevelopeIdentity, rewardIdentity;
    engine::AssetReference mailEnevelopeIdentityAsset, rewardIdentityAsset;
    engine::Ref<engine::Button> claimButton;
    bool showingUnread = true;
    engine::Ref<engine::Text> mailPromptHeader, mailPromptBody;
    engine::Ref<engine::Transform> mailRewardsContent;
    std::vector<engine::Ref<RewardDisplay>> cachedRewardDisplays;
    std::vector<engine::Ref<MailEnvelopePrompt>> cachedPlayerMails;
    std::string selectedMailId;

    void Awake() override;
    frontend::IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return this; }
    // Forgets the selection and fetches the mail anew, then the base Show (never blocking).
    frontend::IWindow* Show(bool blocking) override;
    void SpawnMail();
    void OnHeaderTap();
    void OnTapMail(const MailPtr& mail);
    void OnTapRewardClaim(const MailPtr& mail);
    // Always kept for reuse (closes without destroying).
    void Close(bool destroy) override;

    const std::vector<MailPtr>& mails() const { return mails_; }

private:
    void BuildList(std::vector<PlayerMail> reply);
    void ClearAllEnvelopes();
    void ClearRewards();
    std::vector<MailPtr> mails_;
};

class MailButtonMenu : public engine::Component {
public:
    // Shows the mailing window (cached, one at a time), not blocking.
    void OpenMailWindow();
    const char* typeName() const override { return "MailButtonMenu"; }
};

void RegisterMailTypes();

}  // namespace quelmark::menus
