#pragma once
// Limited-time events with their tiers and rewards, and mail: JSON replies of cloud functions
// read by the engine's JSON utility (keys as declared, enumerations as numbers). The events
// are also kept in a small cache in the preference store (LimitedEventCache).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/inventory_records.hpp"
#include "core/date_time.hpp"
#include "core/event_manager.hpp"
#include "engine/object.hpp"
#include "net/protocol/match_records.hpp"  // RewardObject

namespace quelmark::backend {

struct LimitedEventTier {
    std::string id;
    int32_t pointsRequired = 0;
    std::string name;
    std::string description;
    std::string imageKey;
    std::string startDate;
    std::string endDate;
    std::vector<RewardObject> rewards;
};

struct LimitedEventPlayer {
    int32_t progress = 0;
    std::vector<std::string> claimedTiers;
    std::vector<std::string> claimedPremiumTiers;
    int32_t eventPremiumLevel = 0;
    std::string joinedAt;
    std::string id;
    std::string name;
    std::string description;
    std::string imageKey;
    int32_t premiumPriceSG = 0;
    std::string startDate;
    std::string endDate;
    std::vector<LimitedEventTier> tiers;

    // The date texts read as UTC dates; a text that is no date logs
    // "(LimitedEventPlayer) Failed to parse StartDate: <text>" (EndDate, joinedAt) and gives
    // the minimum date.
    DateTime startDateTime() const;
    DateTime endDateTime() const;
    DateTime joinedAtDateTime() const;
};

struct LimitedEvent {
    std::string Id;
    std::string Name;
    std::string Description;
    std::string ImageKey;
    std::string StartDate;
    std::string EndDate;
    std::vector<LimitedEventTier> Tiers;
};

// Parameter of "ClaimEventTier" (its reply: a ComplexList of RewardObject).
struct ClaimEventTierRequest {
    std::string EventId;
    std::string TierId;
    std::string Track;  // "Free" or "Premium"
};

// The engine's JSON utility has no date form, so `created` keeps its default in a reply.
struct PlayerMail {
    std::string id;
    DateTime created{};
    std::string title;
    std::string content;
    std::vector<RewardObject> rewards;
    bool isClaimed = false;
    bool isRead = false;
};

// Raised for the first menu page with the rewards of the sign-in cloud function.
class OnLoginRewardsReceivedEvent : public EventManager<OnLoginRewardsReceivedEvent, LoginResponse> {};

// The news entry and its page dot that the first menu page keeps per news index.
struct NewsPanel {
    engine::Ref<engine::Component> promoContentEntity;
    engine::Ref<engine::Component> dotEntity;
};

// A date text: "yyyy-mm-dd", optionally followed by "T" or a space and "hh:mm[:ss[.fffffff]]"
// and "Z" or an offset "+hh:mm"/"-hh:mm" (the date is then moved to UTC); or the invariant
// culture's general form "M/d/yyyy[ H:mm[:ss][ AM|PM]]" (UTC). Nothing otherwise.
std::optional<DateTime> ParseDateText(std::string_view text);

// The cached event list in the preference store.
class LimitedEventCache {
public:
    static constexpr const char* CACHE_KEY = "LimitedEventCache.v1";
    static constexpr const char* CACHE_TIME_KEY = "LimitedEventCache.v1.time";

    // The stored form of the list.
    struct LimitedEventListWrapper {
        std::vector<LimitedEventPlayer> events;
    };

    // Stores the list as JSON and the current UTC ticks, then writes the store.
    static void Save(const std::vector<LimitedEventPlayer>& events);
    // False when nothing (or an empty text) is stored, or the text is not a wrapper with a list.
    static bool TryLoad(std::vector<LimitedEventPlayer>& events);
    // False with the minimum date when the time is missing or not a 64-bit tick count in range.
    static bool TryLoadTimestamp(DateTime& timestampUtc);
    // Deletes both keys and writes the store.
    static void Clear();
};

// Registers every record of the backend's replies, requests, catalogue data and mirror with
// the type registry and JsonManager (idempotent; any thread). It also runs with the first
// lookup in the type registry (Result<T>::Register makes one) once this file is linked.
void RegisterBackendRecords();

}  // namespace quelmark::backend
