#pragma once
// Scripted backend replies of the reward flows: one limited event of three tiers (100, 200
// and 400 points, each with a free and a premium reward) and three mails, oldest first (A read
// without rewards, B unread and claimable, C unread without rewards). Payloads only; wrap them
// with menus_test::Ok.

#include <string>

namespace menus_test {

// The event: the player has 300 points, nothing claimed, no premium; the track costs 500 SG.
inline std::string LimitedEventJson(int progress = 300, const std::string& claimedTiers = "[]",
                                    const std::string& claimedPremiumTiers = "[]", int premiumLevel = 0,
                                    int premiumPrice = 500) {
    return R"({"id":"EV1","name":"Winter Ops","progress":)" + std::to_string(progress) +
           R"(,"claimedTiers":)" + claimedTiers + R"(,"claimedPremiumTiers":)" + claimedPremiumTiers +
           R"(,"eventPremiumLevel":)" + std::to_string(premiumLevel) + R"(,"premiumPriceSG":)" +
           std::to_string(premiumPrice) +
           R"(,"startDate":"2026-12-20T00:00:00Z","endDate":"2027-01-10T00:00:00Z","tiers":[)"
           R"({"id":"T1","pointsRequired":100,"name":"Recruit","rewards":[)"
           R"({"isPremiumReward":false,"itemID":"AR00","amount":1,"rewardType":2},)"
           R"({"isPremiumReward":true,"itemID":"PS00","amount":1,"rewardType":2}]},)"
           R"({"id":"T2","pointsRequired":200,"name":"Veteran","rewards":[)"
           R"({"isPremiumReward":false,"itemID":"PS00","amount":2,"rewardType":2},)"
           R"({"isPremiumReward":true,"itemID":"AR00","amount":2,"rewardType":2}]},)"
           R"({"id":"T3","pointsRequired":400,"name":"Elite","rewards":[)"
           R"({"isPremiumReward":false,"itemID":"AR00","amount":3,"rewardType":2},)"
           R"({"isPremiumReward":true,"itemID":"SK001","amount":1,"rewardType":2}]}]})";
}
inline std::string EventListJson(int progress = 300, const std::string& claimedTiers = "[]",
                                 const std::string& claimedPremiumTiers = "[]", int premiumLevel = 0,
                                 int premiumPrice = 500) {
    return "[" + LimitedEventJson(progress, claimedTiers, claimedPremiumTiers, premiumLevel, premiumPrice) + "]";
}

// The granted rewards of a free claim of tier T1.
inline const char* kTierOneFreeRewards = R"([{"isPremiumReward":false,"itemID":"AR00","amount":1,"rewardType":2}])";

// Three mails, oldest first; claimedB marks B's rewards claimed (as after a claim).
inline std::string MailsJson(bool readB = false, bool claimedB = false) {
    return std::string(R"([)"
                       R"({"id":"A","title":"Welcome","content":"Welcome aboard.","rewards":[],"isClaimed":false,"isRead":true},)"
                       R"({"id":"B","title":"Season gift","content":"A gift for the season.","rewards":[)"
                       R"({"itemID":"AR00","amount":1,"rewardType":2},{"itemID":"PS00","amount":250,"rewardType":1}],"isClaimed":)") +
           (claimedB ? "true" : "false") + R"(,"isRead":)" + (readB ? "true" : "false") +
           R"(},{"id":"C","title":"Patch notes","content":"What changed.","rewards":[],"isClaimed":false,"isRead":false}])";
}

}  // namespace menus_test
