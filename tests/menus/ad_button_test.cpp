// The rewarded-ad button over a scripted ad network and a backend whose ad calls are held until
// the test answers them: its states and texts, and the order of its backend calls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"
#include "menus/ad_button.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using backend::AdActivity;
using backend::PlayFabError;

// The ad network as the tests drive it: records the calls (in the test's list, which outlives
// the ad), raises the events on request.
struct FakeAdProvider : AdProvider {
    explicit FakeAdProvider(std::vector<std::string>& c) : calls(c) {}
    std::vector<std::string>& calls;
    IAdListener* listener = nullptr;
    void Create(const std::string& unit) override { calls.push_back("Create " + unit); }
    void Subscribe(IAdListener* l) override { listener = l; }
    // The call is recorded even when the listener differs, but the stored pointer is cleared only
    // for the one that subscribed.
    void Unsubscribe(IAdListener* l) override {
        calls.push_back("Unsubscribe");
        if (listener == l) listener = nullptr;
    }
    void Load() override { calls.push_back("Load"); }
    void Show(const std::string& placement) override { calls.push_back("Show " + placement); }
    void Destroy() override { calls.push_back("Destroy"); }
};

// The backend's ad calls, held in order until answered.
struct HeldAdBackend : backend::IBackendService {
    struct Call {
        std::string what;
        AdActivity activity = AdActivity::Opened;
        std::string placementId, rewardId;
        // Holds copies of the request's callbacks, so a test can answer long after the request
        // returned. Nothing happens until it is invoked, and answering does not remove the call
        // from the list.
        std::function<void(bool)> answer;  // true: success
    };
    std::vector<Call> calls;
    backend::GetAdPlacementsResult placements;

    void GetAdPlacements(const backend::GetAdPlacementsRequest&,
                         backend::SuccessCallback<backend::GetAdPlacementsResult> s, backend::ErrorCallback e) override {
        // Captures this rather than a copy of the placements, so the result is read when the test
        // answers; placements may still be changed between the query and its answer. The empty
        // activity and ids are placeholders, as Kinds() reads the activity for "Activity" calls
        // alone.
        calls.push_back({"Placements", {}, {}, {}, [this, s, e](bool ok) { ok ? s(placements) : e(Error()); }});
    }
    void ReportAdActivity(const backend::ReportAdActivityRequest& r, backend::SuccessCallback<backend::EmptyResponse> s,
                          backend::ErrorCallback e) override {
        calls.push_back({"Activity", r.Activity, r.PlacementId, r.RewardId, Answer(s, e)});
    }
    void RewardAdActivity(const backend::RewardAdActivityRequest& r, backend::SuccessCallback<backend::EmptyResponse> s,
                          backend::ErrorCallback e) override {
        calls.push_back({"Reward", {}, r.PlacementId, r.RewardId, Answer(s, e)});
    }
    // One fixed error for refused calls; the reward test searches the log for its "refused"
    // message to see that the failure was reported.
    static PlayFabError Error() {
        PlayFabError err;
        err.ErrorName = "Refused";
        err.ErrorMessage = "refused";
        return err;
    }
    static std::function<void(bool)> Answer(backend::SuccessCallback<backend::EmptyResponse> s, backend::ErrorCallback e) {
        return [s, e](bool ok) { ok ? s(backend::EmptyResponse{}) : e(Error()); };
    }
    // Flattens the held calls into strings, so a test can compare kinds and order in one step.
    // Activity reports carry the enum's number: a placement query followed by a report with value
    // 0 reads "Placements", "Activity 0".
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            out.push_back(c.what == "Activity" ? "Activity " + std::to_string(int(c.activity)) : c.what);
        return out;
    }

    // The rest of the service is not used by the button.
    void SignInWithDevice(const backend::DeviceSignInRequest&, backend::SuccessCallback<backend::SignInResult>,
                          backend::ErrorCallback) override {}
    void SignInWithCustomId(const backend::CustomIdSignInRequest&, backend::SuccessCallback<backend::SignInResult>,
                            backend::ErrorCallback) override {}
    void SignInWithIdentityToken(const backend::IdentityTokenSignInRequest&,
                                 backend::SuccessCallback<backend::SignInResult>, backend::ErrorCallback) override {}
    void SignInWithServerAuthCode(const backend::ServerAuthCodeSignInRequest&,
                                  backend::SuccessCallback<backend::SignInResult>, backend::ErrorCallback) override {}
    void ExecuteFunction(const backend::ExecuteFunctionRequest&, backend::SuccessCallback<backend::ExecuteFunctionResult>,
                         backend::ErrorCallback) override {}
    void GetPlayerCombinedInfo(const backend::GetPlayerCombinedInfoRequest&,
                               backend::SuccessCallback<backend::GetPlayerCombinedInfoResult>,
                               backend::ErrorCallback) override {}
    void UpdateUserTitleDisplayName(const backend::UpdateUserTitleDisplayNameRequest&,
                                    backend::SuccessCallback<backend::UpdateUserTitleDisplayNameResult>,
                                    backend::ErrorCallback) override {}
    void UpdateUserData(const backend::UpdateUserDataRequest&, backend::SuccessCallback<backend::UpdateUserDataResult>,
                        backend::ErrorCallback) override {}
    void GetUserReadOnlyData(const backend::GetUserDataRequest&, backend::SuccessCallback<backend::GetUserDataResult>,
                             backend::ErrorCallback) override {}
    void GetFriendsList(const backend::GetFriendsListRequest&, backend::SuccessCallback<backend::GetFriendsListResult>,
                        backend::ErrorCallback) override {}
    void RegisterForPush(const backend::PushRegistrationRequest&, backend::SuccessCallback<backend::EmptyResponse>,
                         backend::ErrorCallback) override {}
    // A fixed signed-in player, so the button's backend calls are not held back for lack of a
    // sign-in.
    bool IsSignedIn() const override { return true; }
    std::string SignedInPlayerId() const override { return "P"; }
    backend::EntityKey SignedInEntity() const override { return {}; }
};

// Fixture that owns the held backend and the list of ad calls, and builds one button per call of
// Build(). Tests play both outside parties: they raise ad events through ad->listener and answer
// backend calls by index, checking the button's text and the recorded calls between steps.
class AdButtonTest : public testing_support::EngineTest {
protected:
    // A button object with its text; the ad button beside it, enabled (with fake set: the fake
    // ad network, else the shipped one).
    void Build(bool fake) {
        RegisterAdButtonTypes();
        // The factory hands ownership to its caller and keeps a raw pointer for the test. That
        // pointer is good only while the button holds the ad, and a later call of the factory
        // replaces it.
        if (fake) factoryToken = engine::RegisterService<AdProviderFactory>(AdProviderFactory::ServiceValue([this] {
                      auto p = std::make_unique<FakeAdProvider>(adCalls);
                      ad = p.get();
                      return std::unique_ptr<AdProvider>(std::move(p));
                  }));
        backendToken = engine::RegisterService<backend::IBackendService>(&backend);
        engine::GameObject* go = engine::GameObject::Create("AdButton");
        // Kept inactive while the components are added and the fields filled, because enabling is
        // what creates and loads the ad. Activated earlier, the button would ask for an ad before
        // adUnitId was set.
        go->SetActive(false);
        button = go->AddComponent<engine::Button>();
        text = go->AddComponent<engine::Text>();
        adButton = go->AddComponent<AdButton>();
        adButton->placementName = "MenuReward";
        adButton->adUnitId = "unit-1";
        adButton->watchAdButton = engine::Ref<engine::Button>(button);
        adButton->adButtonText = engine::Ref<engine::Text>(text);
        go->SetActive(true);
    }
    void Placement(std::optional<int32_t> views) {
        // The wanted placement comes second, after one with other ids and 5 views, so a button
        // that took the first entry instead of matching by name would show the wrong ids. An empty
        // views value means no limit, which differs from 0.
        backend.placements.AdPlacements = {{"Other", "PL-0", "RW-0", 5}, {"MenuReward", "PL-1", "RW-1", views}};
    }
    // Loads the fake ad and shows it, the backend answering the placement query.
    void LoadAndDisplay(std::optional<int32_t> views) {
        // The fake Show() only records the call, so the opened event is raised by hand after the
        // tap. That event makes the button query the placements, and the answer fills in its
        // reward and placement ids. The ASSERT lines return from this helper alone; a calling test
        // still runs on after a failure here.
        Placement(views);
        ad->listener->RewardedVideoOnAdAvailable({"inst-7"});
        button->Press();
        ad->listener->RewardedVideoOnAdOpenedEvent({"inst-7"});
        ASSERT_FALSE(backend.calls.empty());
        ASSERT_EQ(backend.calls.back().what, "Placements");
        backend.calls.back().answer(true);
    }

    HeldAdBackend backend;
    // Stays null after Build(false), where the fake factory is not registered.
    FakeAdProvider* ad = nullptr;
    std::vector<std::string> adCalls;
    engine::Button* button = nullptr;
    engine::Text* text = nullptr;
    AdButton* adButton = nullptr;
    // Declared last and so destroyed first, before the backend whose address one of them
    // registered.
    engine::ServiceToken factoryToken, backendToken;
};

// The shipped provider reports its failure during the load call itself, so the button has already
// passed through loading and is tappable again when Build() returns. No ad opens, hence the empty
// backend list.
TEST_F(AdButtonTest, WithoutAnAdNetworkTheButtonOffersRequestAdAndATapLoadsAgain) {
    Build(false);
    EXPECT_EQ(text->text, AdButton::kRequestAd);
    EXPECT_TRUE(button->interactable());
    EXPECT_TRUE(log.Contains(NullAdProvider::kLoadFailure));
    log.Clear();
    button->Press();
    // The load ran again ("Loading...") and failed again at once.
    EXPECT_EQ(log.CountMessage(NullAdProvider::kLoadFailure), 1);
    EXPECT_EQ(text->text, AdButton::kRequestAd);
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(AdButtonTest, ALoadFailureThenATapShowsLoadingAndLoadsAgain) {
    Build(true);
    // Both must be set: the factory ran and the button subscribed. Subscribe() is not recorded, so
    // the call list below shows only the creation and the load.
    ASSERT_TRUE(ad && ad->listener);
    EXPECT_EQ(ad->calls, (std::vector<std::string>{"Create unit-1", "Load"}));
    EXPECT_EQ(text->text, AdButton::kLoading);
    EXPECT_FALSE(button->interactable());
    ad->listener->RewardedVideoOnAdLoadFailed({"no fill"});
    EXPECT_TRUE(log.Contains("no fill"));
    EXPECT_EQ(text->text, AdButton::kRequestAd);
    button->Press();
    EXPECT_EQ(text->text, AdButton::kLoading);
    EXPECT_EQ(ad->calls.back(), "Load");
    ad->listener->RewardedVideoOnAdAvailable({"inst-7"});
    EXPECT_EQ(text->text, AdButton::kWatchAd);
    EXPECT_TRUE(button->interactable());
    EXPECT_TRUE(log.Contains("Ad has been loaded - inst-7!\n"));
    button->Press();
    // The ad is shown by the instance id from the available event, not by the placement name.
    EXPECT_EQ(ad->calls.back(), "Show inst-7");
    // Locked after the tap, so a second tap cannot show the same ad again.
    EXPECT_FALSE(button->interactable());
}

TEST_F(AdButtonTest, APlacementWithNoViewsLeftReadsMaxViewsAndReportsNothing) {
    Build(true);
    // Zero is a present value meaning no views left, so the button stops after the query and sends
    // no opening report. The ids of the matched placement are stored all the same, as the checks
    // below show.
    LoadAndDisplay(0);
    EXPECT_EQ(text->text, AdButton::kMaxViews);
    EXPECT_EQ(backend.Kinds(), (std::vector<std::string>{"Placements"}));
    EXPECT_EQ(adButton->rewardId, "RW-1");
    EXPECT_EQ(adButton->playfabPlacementId, "PL-1");
    EXPECT_TRUE(log.Contains("RW-1 - PL-1"));
}

TEST_F(AdButtonTest, AClosedAdReportsOneEndAndLoadsTheNextWithoutAReward) {
    Build(true);
    LoadAndDisplay(3);
    EXPECT_TRUE(button->interactable());
    // With views left, the answered query leads straight to the opening report, which carries the
    // ids just looked up.
    ASSERT_EQ(backend.Kinds(), (std::vector<std::string>{"Placements", "Activity 0"}));
    EXPECT_EQ(backend.calls[1].placementId, "PL-1");
    EXPECT_EQ(backend.calls[1].rewardId, "RW-1");
    backend.calls[1].answer(true);
    // Closed without a rewarded event before it. The button forgets the shown instance, starts
    // loading the next ad and sends its end report, activity 3, which the test answers as a
    // success to show that even then no reward is requested.
    ad->listener->RewardedVideoOnAdClosedEvent({"inst-7"});
    EXPECT_EQ(text->text, AdButton::kLoading);
    EXPECT_EQ(ad->calls.back(), "Load");
    EXPECT_TRUE(adButton->instanceId().empty());
    ASSERT_EQ(backend.Kinds(), (std::vector<std::string>{"Placements", "Activity 0", "Activity 3"}));
    backend.calls[2].answer(true);
    EXPECT_TRUE(log.Contains("Updated Activity"));
    EXPECT_EQ(backend.Kinds().size(), 3u) << "no reward request";
}

TEST_F(AdButtonTest, ARewardIsRequestedOnlyAfterTheEndReportSucceeded) {
    // Both outcomes run in one test, each on a newly built button. The log is not cleared between
    // rounds; success goes first, so the "refused" text looked for in the second round cannot come
    // from the first.
    for (bool reportSucceeds : {true, false}) {
        SCOPED_TRACE(reportSucceeds);
        Build(true);
        LoadAndDisplay(std::nullopt);  // no limit
        // Drops the calls made while the ad was being displayed, so index 0 below is the end
        // report.
        backend.calls.clear();
        ad->listener->RewardedVideoOnAdRewardedEvent({"inst-7"}, {"Gold", 25});
        // The next ad loads at once, without waiting for the report.
        EXPECT_EQ(text->text, AdButton::kLoading);
        EXPECT_TRUE(adButton->instanceId().empty());
        // Checked before the report is answered: the reward request must not be sent alongside it.
        ASSERT_EQ(backend.Kinds(), (std::vector<std::string>{"Activity 3"}));
        backend.calls[0].answer(reportSucceeds);
        if (!reportSucceeds) {
            EXPECT_EQ(backend.Kinds().size(), 1u) << "no reward after a failed report";
            EXPECT_TRUE(log.ContainsSubstring("refused"));
        } else {
            ASSERT_EQ(backend.Kinds(), (std::vector<std::string>{"Activity 3", "Reward"}));
            EXPECT_EQ(backend.calls[1].placementId, "PL-1");
            EXPECT_EQ(backend.calls[1].rewardId, "RW-1");
            backend.calls[1].answer(true);
            EXPECT_TRUE(log.Contains("(AdButton - RewardedVideoOnAdRewardedEvent) Ad reward was distributed - Gold: 25"));
        }
        // Clears the way for the next round: the old button is destroyed, a frame runs so that the
        // destruction takes effect, and calls left from this round are dropped. The tokens are
        // then emptied so that Build() registers its services anew.
        engine::Destroy(&adButton->gameObject());
        Frames(1);
        backend.calls.clear();
        factoryToken = {};
        backendToken = {};
    }
}

TEST_F(AdButtonTest, AnAnswerWithoutThePlacementIsLoggedOnceAndChangesNothing) {
    Build(true);
    backend.placements.AdPlacements = {{"Other", "PL-0", "RW-0", 5}};
    ad->listener->RewardedVideoOnAdAvailable({"inst-7"});
    // Opens the ad twice against the same answer. The query is repeated each time, but the message
    // about the missing placement must appear once in total, and no activity report follows either
    // answer.
    for (int i = 0; i < 2; ++i) {
        ad->listener->RewardedVideoOnAdOpenedEvent({"inst-7"});
        backend.calls.back().answer(true);
    }
    EXPECT_EQ(log.CountSubstring("no ad placement named 'MenuReward'"), 1);
    EXPECT_EQ(backend.Kinds(), (std::vector<std::string>{"Placements", "Placements"}));
    // The text set by the available event survives, since a failed lookup touches neither the text
    // nor the ids.
    EXPECT_EQ(text->text, AdButton::kWatchAd);
    EXPECT_TRUE(adButton->rewardId.empty());
}

TEST_F(AdButtonTest, DisablingUnsubscribesAndDestroysTheAd) {
    Build(true);
    adButton->gameObject().SetActive(false);
    // Reads the fixture's own list, because the ad object is gone by now. The order matters: the
    // button stops listening before it destroys the ad, so no event can reach it during the
    // teardown.
    EXPECT_EQ(adCalls, (std::vector<std::string>{"Create unit-1", "Load", "Unsubscribe", "Destroy"}));
    EXPECT_EQ(adButton->rewardedAd(), nullptr);
    // Enabled again: a new ad, loading.
    adButton->gameObject().SetActive(true);
    // The list keeps growing across both ads, so only its last entry is compared here.
    EXPECT_EQ(adCalls.back(), "Load");
    EXPECT_EQ(text->text, AdButton::kLoading);
}

}  // namespace menus_test
