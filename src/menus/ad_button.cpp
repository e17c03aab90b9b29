/*
 * Takes one rewarded video at a time through load, show and reward, with the button's text and
 * click listener following its state. OnEnable makes a provider and starts a load; a loaded ad
 * makes the button call ShowAd, and a failure makes it call PreLoadAd. When the ad opens, the
 * backend is asked for the placement, and the two ids it returns go into the later end and reward
 * requests. A rewarded or closed ad reports its end and starts the next load, so the cycle goes on
 * until OnDisable drops the provider.
 */
#include "menus/ad_button.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::menus {

using backend::AdActivity;
using backend::Backend;
using backend::PlayFabError;

// The failure arrives inside the Load call, so the button already offers a retry when PreLoadAd
// returns.
void NullAdProvider::Load() {
    if (listener_) listener_->RewardedVideoOnAdLoadFailed({kLoadFailure});
}

void NullAdProvider::Show(const std::string&) {
    if (listener_) listener_->RewardedVideoOnAdShowFailedEvent({}, {kLoadFailure});
}

// ---------------------------------------------------------------- life

void AdButton::OnEnable() {
    const AdProviderFactory::ServiceValue* factory = engine::FindService<AdProviderFactory>();
    rewardedAd_ = factory && *factory ? (*factory)() : nullptr;
    // Covers a factory that is not registered, is empty or returns null, so the calls below have a
    // provider.
    if (!rewardedAd_) rewardedAd_ = std::make_unique<NullAdProvider>();
    rewardedAd_->Create(adUnitId);
    rewardedAd_->Subscribe(this);
    // Switched off before the load starts: a provider may answer inside Load, and its handler's
    // SetInteractable(true) has to come last.
    SetInteractable(false);
    PreLoadAd();
    if (engine::Button* button = watchAdButton.get())
        button->onClick.AddListener(engine::Delegate<>::Bind<&AdButton::ShowAd>(this));
}

// The provider exists only between OnEnable and OnDisable, so without one there is nothing to
// undo. Unsubscribing comes before Destroy, so tearing the ad down cannot call back into this
// button.
void AdButton::OnDisable() {
    if (!rewardedAd_) return;
    rewardedAd_->Unsubscribe(this);
    rewardedAd_->Destroy();
    rewardedAd_.reset();
}

// ---------------------------------------------------------------- the button

void AdButton::SetText(const char* text) {
    if (engine::Text* t = adButtonText.get()) t->text = text;
}

void AdButton::SetInteractable(bool on) {
    if (engine::Button* button = watchAdButton.get()) button->SetInteractable(on);
}

void AdButton::ListenWith(void (AdButton::*operation)()) {
    engine::Button* button = watchAdButton.get();
    if (!button) return;
    // Cleared first so that a click runs one operation; otherwise the load and show listeners
    // would pile up as the state changes.
    button->onClick.RemoveAllListeners();
    if (operation == &AdButton::ShowAd)
        button->onClick.AddListener(engine::Delegate<>::Bind<&AdButton::ShowAd>(this));
    else
        button->onClick.AddListener(engine::Delegate<>::Bind<&AdButton::PreLoadAd>(this));
}

void AdButton::PreLoadAd() {
    // Written before Load, since a provider that answers at once sets its own text, which
    // "Loading..." would then overwrite.
    SetText(kLoading);
    if (rewardedAd_) rewardedAd_->Load();
}

void AdButton::ShowAd() {
    engine::Button* button = watchAdButton.get();
    const bool interactable = button && button->interactable();
    // Refused only when the button is off or missing and no loaded ad's id is held; a held id is
    // enough for a caller other than the button.
    if (!interactable && instanceId_.empty()) return;
    if (rewardedAd_) rewardedAd_->Show(instanceId_);
    SetInteractable(false);
}

// Failed loads and failed shows both end here, and the next click loads again.
void AdButton::Unavailable(const std::string& message) {
    engine::Debug::LogError(message);
    SetInteractable(true);
    SetText(kRequestAd);
    ListenWith(&AdButton::PreLoadAd);
}

// ---------------------------------------------------------------- the ad's events

void AdButton::RewardedVideoOnAdAvailable(const AdInfo& info) {
    SetText(kWatchAd);
    instanceId_ = info.instanceId;
    ListenWith(&AdButton::ShowAd);
    SetInteractable(true);
    engine::Debug::Log("Ad has been loaded - " + instanceId_ + "!\n");
}

void AdButton::RewardedVideoOnAdLoadFailed(const AdError& error) { Unavailable(error.message); }

void AdButton::RewardedVideoOnAdShowFailedEvent(const AdInfo&, const AdError& error) { Unavailable(error.message); }

void AdButton::RewardedVideoOnAdOpenedEvent(const AdInfo&) { QueryPlacement(); }

void AdButton::RewardedVideoOnAdClickedEvent(const AdInfo&) { QueryPlacement(); }

void AdButton::QueryPlacement() {
    // The answer may come after this button is destroyed; the Ref then yields null and the
    // callback stops.
    engine::Ref<AdButton> self(this);
    Backend().GetAdPlacements(
        backend::GetAdPlacementsRequest{applicationId},
        [self](const backend::GetAdPlacementsResult& result) {
            AdButton* b = self.get();
            if (!b) return;
            const backend::AdPlacementDetails* placement = nullptr;
            for (const auto& p : result.AdPlacements)
                if (p.PlacementName == b->placementName) {
                    placement = &p;
                    break;
                }
            if (!placement) {
                // The button stays as it is; nothing is reported for a placement it cannot name.
                if (!b->warnedNoPlacement_)
                    engine::Debug::LogErrorf("(AdButton) The backend has no ad placement named '{}'", b->placementName);
                b->warnedNoPlacement_ = true;
                return;
            }
            // Stored before the view limit is checked, because ReportEnd and the reward request
            // read them later.
            b->rewardId = placement->RewardId;
            b->playfabPlacementId = placement->PlacementId;
            engine::Debug::Logf("{} - {}", b->rewardId, b->playfabPlacementId);
            // A missing count means no limit. With a count of 0 the text changes and the opening
            // is not reported.
            if (placement->PlacementViewsRemaining && *placement->PlacementViewsRemaining <= 0) {
                b->SetText(kMaxViews);
                return;
            }
            b->SetInteractable(true);
            Backend().ReportAdActivity(
                backend::ReportAdActivityRequest{b->playfabPlacementId, b->rewardId, AdActivity::Opened},
                [](const backend::EmptyResponse&) {},
                [](const PlayFabError& e) { engine::Debug::LogError(e.GenerateErrorReport()); });
        },
        [](const PlayFabError& e) { engine::Debug::LogError(e.GenerateErrorReport()); });
}

// onReported runs only when the report succeeds. A failed report is just logged, so a reward
// request chained to it is not sent.
void AdButton::ReportEnd(std::function<void()> onReported) {
    Backend().ReportAdActivity(
        backend::ReportAdActivityRequest{playfabPlacementId, rewardId, AdActivity::End},
        [onReported = std::move(onReported)](const backend::EmptyResponse&) { onReported(); },
        [](const PlayFabError& e) { engine::Debug::LogError(e.GenerateErrorReport()); });
}

void AdButton::RewardedVideoOnAdRewardedEvent(const AdInfo&, const AdReward& reward) {
    // Copied because the callbacks run later, when another placement query may have changed the
    // members or the button may be gone.
    const std::string placementId = playfabPlacementId, reward_ = rewardId;
    // The reward is asked for only once the end of the ad has been reported.
    ReportEnd([placementId, reward_, reward] {
        Backend().RewardAdActivity(
            backend::RewardAdActivityRequest{placementId, reward_},
            [reward](const backend::EmptyResponse&) {
                engine::Debug::Logf("(AdButton - RewardedVideoOnAdRewardedEvent) Ad reward was distributed - {}: {}",
                                    reward.name, reward.amount);
            },
            [](const PlayFabError& e) { engine::Debug::LogError(e.GenerateErrorReport()); });
    });
    // Cleared before PreLoadAd, which may receive the next ad's id inside the call; clearing
    // afterwards would erase that new id.
    instanceId_.clear();
    PreLoadAd();
}

void AdButton::RewardedVideoOnAdClosedEvent(const AdInfo&) {
    ReportEnd([] { engine::Debug::Log("Updated Activity"); });
    instanceId_.clear();
    PreLoadAd();
}

}  // namespace quelmark::menus

using QmAdButton = quelmark::menus::AdButton;
// Registers the authored fields and the two button operations; the ids filled in at run time are
// left out.
QM_REFLECT(QmAdButton) {
    using B = quelmark::menus::AdButton;
    engine::reflect::Type<B>("AdButton")
        .Base<engine::Component>()
        .Field("placementName", &B::placementName)
        .Field("adUnitId", &B::adUnitId)
        .Field("applicationId", &B::applicationId)
        .Field("watchAdButton", &B::watchAdButton)
        .Field("adButtonText", &B::adButtonText)
        .Method("ShowAd", &B::ShowAd)
        .Method("PreLoadAd", &B::PreLoadAd);
}

namespace quelmark::menus {
// The macro builds this function's name from its argument, which is why an unqualified alias is
// declared for the class.
void RegisterAdButtonTypes() { QmReflect_QmAdButton(); }
}  // namespace quelmark::menus
