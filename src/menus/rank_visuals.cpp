/*
 * Looks up rank icons in the visuals database, converts between tier names and values, and drives
 * two alert dots. The look-ups return pointers into the database passed in, so they stay valid
 * only while it lives and its lists are unchanged. The sprite look-up builds on the tier and
 * division searches, which signal a miss with null. Each dot component hides its dot at start,
 * sends one request and lets the reply decide whether the dot appears.
 */
#include "menus/rank_visuals.hpp"

#include <cctype>

#include "backend/event_records.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/result.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::menus {

namespace {
// The tiers that ParseTierName tries. A tier missing from this list could not be parsed from its
// name and would read as Unranked.
constexpr RankTier kTiers[] = {RankTier::Unranked, RankTier::Iron,    RankTier::Gold,  RankTier::Diamond,
                               RankTier::Emerald,  RankTier::Ruby,    RankTier::Prime};
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
// The Ref is resolved at the time of the call, so a late reply for a dot that has gone does
// nothing.
void SetDot(const engine::Ref<engine::GameObject>& dot, bool shown) {
    if (engine::GameObject* go = dot.get()) go->SetActive(shown);
}
}  // namespace

const char* RankTierName(RankTier tier) {
    switch (tier) {
        case RankTier::Unranked: return "Unranked";
        case RankTier::Iron: return "Iron";
        case RankTier::Gold: return "Gold";
        case RankTier::Diamond: return "Diamond";
        case RankTier::Emerald: return "Emerald";
        case RankTier::Ruby: return "Ruby";
        case RankTier::Prime: return "Prime";
    }
    // Reached by a value that names no tier, which the integer overload of GetRankSprite can pass
    // on. The empty text keeps the log calls working.
    return "";
}

const char* RankDivisionName(RankDivision division) {
    switch (division) {
        case RankDivision::I: return "I";
        case RankDivision::II: return "II";
        case RankDivision::III: return "III";
    }
    return "";
}

const MajorRankVisualData* GetMajorRank(const RankVisualDatabase& db, RankTier tier) {
    for (const auto& rank : db.majorRanks)
        if (rank.tier == tier) return &rank;
    return nullptr;
}

// Accepts a null rank, so the result of GetMajorRank can be passed straight in and a missing tier
// becomes a missing division.
const DivisionVisualData* GetDivision(const MajorRankVisualData* rank, RankDivision division) {
    if (!rank) return nullptr;
    for (const auto& d : rank->divisions)
        if (d.division == division) return &d;
    return nullptr;
}

const DivisionVisualData* GetDivision(const RankVisualDatabase& db, RankTier tier, RankDivision division) {
    return GetDivision(GetMajorRank(db, tier), division);
}

// The order of the checks matters: Unranked is answered before the search and so needs no entry in
// majorRanks. A tier with one division ignores the division asked for.
const engine::AssetReference* GetRankSprite(const RankVisualDatabase& db, RankTier tier, RankDivision division) {
    if (tier == RankTier::Unranked) return &db.unrankedSprite;
    const MajorRankVisualData* rank = GetMajorRank(db, tier);
    if (!rank) {
        engine::Debug::LogErrorf("Rank data not found for tier: {}", RankTierName(tier));
        return nullptr;
    }
    if (rank->hasOnlyOneDivision) return &rank->tierIcon;
    const DivisionVisualData* d = GetDivision(rank, division);
    // An entry whose sprite reference is empty counts as missing, so it is logged like an absent
    // division.
    if (d && !d->sprite.empty()) return &d->sprite;
    engine::Debug::LogErrorf("Division sprite not found for tier: {} division: {}", RankTierName(tier),
                             RankDivisionName(division));
    return nullptr;
}

// The numbers are cast without a range check. A tier number with no entry in the database ends in
// the logged miss and null of the overload above.
const engine::AssetReference* GetRankSprite(const RankVisualDatabase& db, int32_t tier, int32_t division) {
    return GetRankSprite(db, static_cast<RankTier>(tier), static_cast<RankDivision>(division));
}

// "gold" and "GOLD" both give Gold. An empty text matches no name and gives Unranked, so a caller
// cannot tell it from the text "Unranked".
RankTier ParseTierName(std::string_view text) {
    for (RankTier t : kTiers)
        if (EqualsIgnoringCase(text, RankTierName(t))) return t;
    return RankTier::Unranked;
}

// Accepts 0 to 2 and relies on the divisions having exactly those values; -1 and 3 both become I.
RankDivision ParseDivision(int32_t value) {
    return value >= 0 && value <= 2 ? static_cast<RankDivision>(value) : RankDivision::I;
}

// ---------------------------------------------------------------- alert dots

void FriendNotification::Start() {
    // Hidden before the request goes out, so the dot does not show its authored state while the
    // answer is pending.
    SetDot(alertDot, false);
    // The callbacks capture this copy of the Ref instead of the component, which may be destroyed
    // before the reply comes.
    engine::Ref<engine::GameObject> dot = alertDot;
    backend::NetworkAPIManager::GetFriendsList(
        backend::GetFriendsListRequest{},
        [dot](const backend::GetFriendsListResult& result) {
            bool incoming = false;
            // Only the first tag counts, and the emptiness test must come before front(), which is
            // undefined on an empty list. A friend with "Receiver" as the second tag does not
            // light the dot.
            for (const auto& f : result.Friends)
                if (!f.Tags.empty() && f.Tags.front() == "Receiver") incoming = true;
            SetDot(dot, incoming);
        },
        [dot](const backend::PlayFabError& error) {
            engine::Debug::LogError(error.GenerateErrorReport());
            SetDot(dot, false);
        });
}

void MailNotification::Start() {
    SetDot(alertDot, false);
    engine::Ref<engine::GameObject> dot = alertDot;
    // One unread mail is enough to show the dot; an empty list hides it. A failed request is
    // logged and hides it as well.
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::ComplexList<backend::PlayerMail>>(
        "FetchMails",
        [dot](const backend::ComplexList<backend::PlayerMail>& mails) {
            bool unread = false;
            for (const auto& m : mails)
                if (!m.isRead) unread = true;
            SetDot(dot, unread);
        },
        [dot](const std::string& error) {
            engine::Debug::LogError(error);
            SetDot(dot, false);
        },
        false);
}

}  // namespace quelmark::menus

using QmFriendNotification = quelmark::menus::FriendNotification;
QM_REFLECT(QmFriendNotification) {
    using C = quelmark::menus::FriendNotification;
    engine::reflect::Type<C>("FriendNotification").Base<engine::Component>().Field("alertDot", &C::alertDot);
}
using QmMailNotification = quelmark::menus::MailNotification;
QM_REFLECT(QmMailNotification) {
    using C = quelmark::menus::MailNotification;
    engine::reflect::Type<C>("MailNotification").Base<engine::Component>().Field("alertDot", &C::alertDot);
}

namespace quelmark::menus {
// Runs the reflection functions that the two macros above define.
void RegisterAlertDotTypes() {
    QmReflect_QmFriendNotification();
    QmReflect_QmMailNotification();
}
}  // namespace quelmark::menus
