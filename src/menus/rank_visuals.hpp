#pragma once
// Alert dots on menu buttons (a pending incoming friend request, unread mail), each checked
// once when its component starts, and the look-ups of the rank visuals asset (tier and
// division icons).

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/profile_records.hpp"
#include "engine/gameobject.hpp"

namespace quelmark::menus {

using backend::DivisionVisualData;
using backend::MajorRankVisualData;
using backend::RankDivision;
using backend::RankTier;
using backend::RankVisualDatabase;

const char* RankTierName(RankTier tier);
const char* RankDivisionName(RankDivision division);

// The first entry of the tier, or none.
const MajorRankVisualData* GetMajorRank(const RankVisualDatabase& db, RankTier tier);
// The first division entry of the rank, or none.
const DivisionVisualData* GetDivision(const MajorRankVisualData* rank, RankDivision division);
const DivisionVisualData* GetDivision(const RankVisualDatabase& db, RankTier tier, RankDivision division);
// The icon of a tier and division: the unranked icon for Unranked, the tier icon for a tier
// with one division, else the division's; none (after one logged error) when missing.
const engine::AssetReference* GetRankSprite(const RankVisualDatabase& db, RankTier tier, RankDivision division);
const engine::AssetReference* GetRankSprite(const RankVisualDatabase& db, int32_t tier, int32_t division);
// The tier named by the text, case ignored; Unranked when none is.
RankTier ParseTierName(std::string_view text);
// The division itself when defined, else I.
RankDivision ParseDivision(int32_t value);

// Shows alertDot when some friend's first tag is "Receiver".
class FriendNotification : public engine::Component {
public:
    engine::Ref<engine::GameObject> alertDot;
    void Start() override;
    const char* typeName() const override { return "FriendNotification"; }
};

// Shows alertDot when some mail is unread ("FetchMails", no waiting window).
class MailNotification : public engine::Component {
public:
    engine::Ref<engine::GameObject> alertDot;
    void Start() override;
    const char* typeName() const override { return "MailNotification"; }
};

void RegisterAlertDotTypes();

}  // namespace quelmark::menus
