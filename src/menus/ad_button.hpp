#pragma once
// The rewarded-ad button: it drives one rewarded video ad of the ad network (loading, showing,
// its events) and reports the ad's life to the game backend: on display it looks up its
// placement (which says how many views remain), reports the ad's opening and end, and asks the
// backend for the placement's reward once the ad network says the ad earned it and the end
// report went through. The reward is the backend's decision; the client grants nothing.
//
// The ad network sits behind AdProvider. No ad network exists for this platform, so the
// shipped provider is NullAdProvider (every load fails: the button offers "Request Ad");
// a process that has one registers an AdProviderFactory service.

#include <functional>
#include <memory>
#include <string>

#include "backend/backend_service.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"

namespace quelmark::menus {

struct AdInfo {
    std::string instanceId;
};
struct AdError {
    std::string message;
};
struct AdReward {
    std::string name;
    int32_t amount = 0;
};

// The seven events of a rewarded ad.
class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void RewardedVideoOnAdAvailable(const AdInfo& info) = 0;
    virtual void RewardedVideoOnAdLoadFailed(const AdError& error) = 0;
    virtual void RewardedVideoOnAdOpenedEvent(const AdInfo& info) = 0;
    virtual void RewardedVideoOnAdShowFailedEvent(const AdInfo& info, const AdError& error) = 0;
    virtual void RewardedVideoOnAdClickedEvent(const AdInfo& info) = 0;
    virtual void RewardedVideoOnAdRewardedEvent(const AdInfo& info, const AdReward& reward) = 0;
    virtual void RewardedVideoOnAdClosedEvent(const AdInfo& info) = 0;
};

// One rewarded ad of the ad network. Events go to the subscribed listener (one at a time),
// on the main thread, possibly inside the call that caused them.
class AdProvider {
public:
    virtual ~AdProvider() = default;
    virtual void Create(const std::string& adUnitId) = 0;
    virtual void Subscribe(IAdListener* listener) = 0;
    virtual void Unsubscribe(IAdListener* listener) = 0;
    virtual void Load() = 0;
    virtual void Show(const std::string& placementName) = 0;
    virtual void Destroy() = 0;
};

// The platform without an ad network: every load fails at once.
class NullAdProvider final : public AdProvider {
public:
    static constexpr const char* kLoadFailure = "No ad network on this platform";
    void Create(const std::string&) override {}
    void Subscribe(IAdListener* listener) override { listener_ = listener; }
    void Unsubscribe(IAdListener* listener) override {
        if (listener_ == listener) listener_ = nullptr;
    }
    void Load() override;
    void Show(const std::string&) override;
    void Destroy() override {}

private:
    IAdListener* listener_ = nullptr;
};

// Makes the ad of a button; registered as a service by a process with an ad network.
struct AdProviderFactory {
    using ServiceValue = std::function<std::unique_ptr<AdProvider>()>;
};

class AdButton : public engine::Component, private IAdListener {
public:
    const char* typeName() const override { return "AdButton"; }
    static constexpr const char* kLoading = "Loading...";
    static constexpr const char* kWatchAd = "Watch Ad";
    static constexpr const char* kMaxViews = "Max views reached!";
    static constexpr const char* kRequestAd = "Request Ad";

    // ---- authored ----
    std::string placementName;
    std::string adUnitId;
    // The ad set-up's application id, sent with the placement query.
    std::string applicationId;
    engine::Ref<engine::Button> watchAdButton;
    engine::Ref<engine::Text> adButtonText;

    // ---- run-time ----
    std::string rewardId;
    std::string playfabPlacementId;
    const std::string& instanceId() const { return instanceId_; }
    AdProvider* rewardedAd() const { return rewardedAd_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void ShowAd();
    void PreLoadAd();

private:
    void RewardedVideoOnAdAvailable(const AdInfo& info) override;
    void RewardedVideoOnAdLoadFailed(const AdError& error) override;
    void RewardedVideoOnAdOpenedEvent(const AdInfo& info) override;
    void RewardedVideoOnAdShowFailedEvent(const AdInfo& info, const AdError& error) override;
    void RewardedVideoOnAdClickedEvent(const AdInfo& info) override;
    void RewardedVideoOnAdRewardedEvent(const AdInfo& info, const AdReward& reward) override;
    void RewardedVideoOnAdClosedEvent(const AdInfo& info) override;

    void SetText(const char* text);
    void SetInteractable(bool on);
    // Replaces the button's listeners by one of this button's operations.
    void ListenWith(void (AdButton::*operation)());
    void QueryPlacement();
    void Unavailable(const std::string& message);
    void ReportEnd(std::function<void()> onReported);

    std::unique_ptr<AdProvider> rewardedAd_;
    std::string instanceId_;
    bool warnedNoPlacement_ = false;
};

void RegisterAdButtonTypes();

}  // namespace quelmark::menus
