/*
 * Turns the date texts of event records into UTC ticks, keeps the last event list as JSON in the
 * preference store, and tells the type registry and JsonManager which records and fields exist.
 * The small readers at the top share one cursor into the text; both date forms are built from them
 * and end in the same tick arithmetic. The cache functions register the records before they touch
 * JSON, because the JSON utility works from the field lists at the end of the file. Those lists
 * also fix the key names, so they decide whether an already stored cache can still be read.
 */
#include "backend/event_records.hpp"

#include <charconv>
#include <chrono>
#include <limits>

#include "backend/custom_data_modifiers.hpp"
#include "backend/offline_records.hpp"
#include "backend/result.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"
#include "backend/record_fields.hpp"
#include "net/wire/records.hpp"  // DateTimeTicks

// Both stand at global scope because RegisterBackendRecords, inside the namespace, calls the
// functions they declare with a leading "::".
QM_REFLECT_DECLARE(QmLimitedEventTier);
QM_REFLECT_DECLARE(QmPlayerDataObject);

namespace quelmark::backend {

namespace {

// Reads `digits` decimal digits at text[i]; false when they are not all digits.
bool Digits(std::string_view text, size_t& i, size_t digits, int& out) {
    // The cursor moves only after all the digits have been read, so a failed call leaves i where
    // it was; out may already hold part of the number by then.
    if (i + digits > text.size()) return false;
    out = 0;
    for (size_t k = 0; k < digits; ++k) {
        const char c = text[i + k];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    i += digits;
    return true;
}

// Steps over c when it is next and otherwise leaves the cursor alone, which lets the callers chain
// readers with || and stop at the first mismatch.
bool Expect(std::string_view text, size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

// One or two decimal digits at text[i].
bool ShortNumber(std::string_view text, size_t& i, int& out) {
    // Takes two digits at the most: "7/" gives 7 and "12/" gives 12, while "123/" gives 12 and
    // leaves the 3 for the following Expect to refuse.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    out = text[i++] - '0';
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') out = out * 10 + (text[i++] - '0');
    return true;
}

// The invariant culture's general date form: "M/d/yyyy", optionally followed by a space and
// "H:mm[:ss]" and an optional " AM"/" PM" (taken as UTC). Nothing otherwise.
std::optional<DateTime> ParseInvariantDateText(std::string_view text) {
    using namespace std::chrono;
    size_t i = 0;
    int Y = 0, M = 0, D = 0, h = 0, m = 0, s = 0;
    // The month comes before the day, and the year needs four digits. The || chain runs strictly
    // left to right, because every reader starts where the one before it stopped.
    if (!ShortNumber(text, i, M) || !Expect(text, i, '/') || !ShortNumber(text, i, D) || !Expect(text, i, '/') ||
        !Digits(text, i, 4, Y))
        return std::nullopt;
    // Digits and ShortNumber check no calendar. ok() refuses dates such as 2/30/2024 or month 13,
    // and Y < 1 refuses year 0000, which chrono itself would accept.
    const year_month_day ymd{year{Y}, month{unsigned(M)}, day{unsigned(D)}};
    if (Y < 1 || !ymd.ok()) return std::nullopt;
    if (i < text.size()) {
        if (!Expect(text, i, ' ') || !ShortNumber(text, i, h) || !Expect(text, i, ':') || !Digits(text, i, 2, m))
            return std::nullopt;
        // The comma expression steps over the colon first and then demands two digits, so "1:05:"
        // fails instead of counting as zero seconds.
        if (i < text.size() && text[i] == ':' && (++i, !Digits(text, i, 2, s))) return std::nullopt;
        // Whatever is left must be exactly " AM" or " PM"; trailing text of any other kind makes
        // the whole date invalid.
        if (i < text.size()) {
            const std::string_view rest = text.substr(i);
            const bool pm = rest == " PM";
            if (!pm && rest != " AM") return std::nullopt;
            if (h < 1 || h > 12) return std::nullopt;
            // Taking the hour modulo 12 handles both twelves: 12 AM becomes 0, 12 PM becomes 0 +
            // 12 = 12, and 1 PM becomes 13.
            h = h % 12 + (pm ? 12 : 0);
        }
        // Two digits can read up to 99, so the ranges are checked here; for the form without AM or
        // PM this is also the one check on the hour.
        if (h > 23 || m > 59 || s > 59) return std::nullopt;
    }
    constexpr int64_t kPerSecond = 10000000;
    // Days are counted from 1970-01-01 and are negative before it; adding kUnixEpochTicks moves
    // the count to the origin DateTime uses.
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    return DateTime::FromTicks(DateTime::kUnixEpochTicks + days * 86400 * kPerSecond +
                               (int64_t(h) * 3600 + int64_t(m) * 60 + s) * kPerSecond);
}

// Never fails towards the caller: a bad or empty text is logged and becomes the default DateTime,
// so callers can't tell it from a real date of that value.
DateTime ParseOrLog(const std::string& text, const char* what) {
    if (auto d = ParseDateText(text)) return *d;
    engine::Debug::LogError(std::string("(LimitedEventPlayer) Failed to parse ") + what + ": " + text);
    return DateTime{};
}

}  // namespace

std::optional<DateTime> ParseDateText(std::string_view text) {
    using namespace std::chrono;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // The position of the first slash picks the form: "3/9/2024" has it at 1 and "12/31/2024" at
    // 2. A text like "2024/03/09" has it at 4, goes on to the dashed form and is refused there at
    // the first separator.
    if (const size_t slash = text.find('/'); slash == 1 || slash == 2) return ParseInvariantDateText(text);
    size_t i = 0;
    int Y = 0, M = 0, D = 0, h = 0, m = 0, s = 0;
    if (!Digits(text, i, 4, Y) || !Expect(text, i, '-') || !Digits(text, i, 2, M) || !Expect(text, i, '-') ||
        !Digits(text, i, 2, D))
        return std::nullopt;
    const year_month_day ymd{year{Y}, month{unsigned(M)}, day{unsigned(D)}};
    if (Y < 1 || !ymd.ok()) return std::nullopt;
    int64_t frac = 0;
    int64_t offsetMinutes = 0;
    if (i < text.size()) {
        if (text[i] != 'T' && text[i] != ' ') return std::nullopt;
        ++i;
        if (!Digits(text, i, 2, h) || !Expect(text, i, ':') || !Digits(text, i, 2, m)) return std::nullopt;
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!Digits(text, i, 2, s)) return std::nullopt;
            if (i < text.size() && text[i] == '.') {
                ++i;
                // A tick is a ten-millionth of a second, so the first fraction digit is worth
                // 1000000 ticks and the seventh is worth 1. For ".25" the loop adds 2 * 1000000 +
                // 5 * 100000 = 2500000 ticks, a quarter of a second.
                int64_t scale = 1000000;
                const size_t start = i;
                for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
                    frac += (text[i] - '0') * scale;
                    scale /= 10;
                }
                // Refuses a dot without digits, and more than seven digits; by the eighth digit
                // scale has dropped to 0, so it could not be represented anyway.
                if (i == start || i - start > 7) return std::nullopt;
            }
        }
        if (h > 23 || m > 59 || s > 59) return std::nullopt;
        if (i < text.size() && text[i] == 'Z') {
            ++i;
        } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            const bool minus = text[i] == '-';
            ++i;
            int oh = 0, om = 0;
            if (!Digits(text, i, 2, oh) || !Expect(text, i, ':') || !Digits(text, i, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            // The offset is how far the local time is ahead of UTC, so the sum below subtracts it:
            // "12:00+02:00" gives 120 minutes and ends as 10:00 UTC, while "12:00-05:30" gives
            // -330 and ends as 17:30 UTC.
            offsetMinutes = (minus ? -1 : 1) * (int64_t(oh) * 60 + om);
        }
        // Without this check, text after a complete time, such as a second zone mark, would be
        // dropped silently.
        if (i != text.size()) return std::nullopt;
    }
    constexpr int64_t kPerSecond = 10000000;
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    const int64_t ticks = DateTime::kUnixEpochTicks + days * 86400 * kPerSecond +
                          (int64_t(h) * 3600 + int64_t(m) * 60 + s - offsetMinutes * 60) * kPerSecond + frac;
    // FromTicks has the last word, since it returns nothing for a tick count it can't hold; an
    // offset can push a date near the limits past them.
    return DateTime::FromTicks(ticks);
}

// The three accessors keep no result: each call parses its text again, and a bad text is logged
// again each time. Code that runs often should hold on to the value.
DateTime LimitedEventPlayer::startDateTime() const { return ParseOrLog(startDate, "StartDate"); }
DateTime LimitedEventPlayer::endDateTime() const { return ParseOrLog(endDate, "EndDate"); }
DateTime LimitedEventPlayer::joinedAtDateTime() const { return ParseOrLog(joinedAt, "joinedAt"); }

// ---------------------------------------------------------------- cache

void LimitedEventCache::Save(const std::vector<LimitedEventPlayer>& events) {
    // Registration comes first so the wrapper and the records inside it are known before ToJson
    // walks them.
    RegisterBackendRecords();
    LimitedEventListWrapper wrapper;
    wrapper.events = events;
    engine::PlayerPrefs::SetString(CACHE_KEY, engine::JsonUtility::ToJson(wrapper));
    // The ticks are stored as decimal text, the form TryLoadTimestamp parses back. Both keys are
    // set before the single Save below, so the list and its time are written together.
    engine::PlayerPrefs::SetString(CACHE_TIME_KEY, std::to_string(DateTimeTicks::UtcNow()));
    engine::PlayerPrefs::Save();
}

bool LimitedEventCache::TryLoad(std::vector<LimitedEventPlayer>& events) {
    RegisterBackendRecords();
    // Cleared before the first check, so a false return leaves the caller with an empty list and
    // never with its old entries.
    events.clear();
    if (!engine::PlayerPrefs::HasKey(CACHE_KEY)) return false;
    const std::string text = engine::PlayerPrefs::GetString(CACHE_KEY);
    if (text.empty()) return false;
    // A text without "events" leaves the marker entry in place: no list.
    LimitedEventListWrapper wrapper;
    // FromJsonOverwrite leaves members alone that the text does not mention. For a stored "{}"
    // this one entry therefore survives with both numbers at the 32-bit minimum, which the check
    // below recognises as "no list".
    wrapper.events.resize(1);
    wrapper.events[0].progress = std::numeric_limits<int32_t>::min();
    wrapper.events[0].eventPremiumLevel = std::numeric_limits<int32_t>::min();
    if (!engine::JsonUtility::IsObjectText(text)) {
        engine::Debug::LogError("LimitedEventCache: the cached event list is not a JSON object");
        return false;
    }
    engine::JsonUtility::FromJsonOverwrite(text, wrapper, CACHE_KEY);
    // Size and both numbers must match, so an empty stored list is not taken for the marker: it
    // loads as a success with no events.
    if (wrapper.events.size() == 1 && wrapper.events[0].progress == std::numeric_limits<int32_t>::min() &&
        wrapper.events[0].eventPremiumLevel == std::numeric_limits<int32_t>::min())
        return false;
    events = std::move(wrapper.events);
    return true;
}

bool LimitedEventCache::TryLoadTimestamp(DateTime& timestampUtc) {
    timestampUtc = DateTime{};
    if (!engine::PlayerPrefs::HasKey(CACHE_TIME_KEY)) return false;
    const std::string text = engine::PlayerPrefs::GetString(CACHE_TIME_KEY);
    int64_t ticks = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text has to be the number: "123x" stops at the x and is refused, and a value
    // beyond 64 bits sets r.ec. from_chars skips no leading blanks either.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    auto d = DateTime::FromTicks(ticks);
    if (!d) return false;
    timestampUtc = *d;
    return true;
}

// Both keys go together, so no time stays behind that would describe a list that is gone.
void LimitedEventCache::Clear() {
    engine::PlayerPrefs::DeleteKey(CACHE_KEY);
    engine::PlayerPrefs::DeleteKey(CACHE_TIME_KEY);
    engine::PlayerPrefs::Save();
}

// ---------------------------------------------------------------- registration

void RegisterBackendRecords() {
    // The initialiser of a local static runs once, even when several threads arrive together; the
    // others wait until it has finished, so a caller that returns from here finds the registration
    // complete.
    static const bool once = [] {
        RegisterPlayFabRecords();
        // Keep the registering files linked.
        ::QmReflect_QmLimitedEventTier();
        ::QmReflect_QmPlayerDataObject();
        JsonManager::RegisterValueTypes<Scarcity, TypeOfWeapon, TypeOfAttachment, CosmeticType, TypeOfCosmetic,
                                        BundleType, RankSeasonStatus, PlayerSide, RewardType>();
        // A list or map is a C++ type of its own, so naming LimitedEventTier does not cover
        // std::vector<LimitedEventTier>. A new record that travels inside a container needs both
        // entries.
        JsonManager::RegisterValueTypes<
            // inventory, store, ranks
            PlayerDataObject, InventoryItemData, InventoryItem, InventoryTicketItemData, TicketCustomData, TicketItem,
            OperatorInvData, OperatorCustomData, WeaponInvData, WeaponCustomData, AttachmentInvData, CosmeticInvData,
            CosmeticCustomData, AttachmentDataList, CosmeticData, CosmeticPlayerServerData, PlayerInvData,
            CosmeticBase, CosmeticServerObject, BundleCaseInfo, BundleContent, Bundle, BundleCustomData,
            BundleServerObject, PurchaseItemRequest, RedeemTicketRequest, CaseResultResponse, RewardObject,
            LoginResponse, PlayerStatisticsResponse, PlayerLevelStage, PlayerLevelProfile, CustomTitleNewsItem,
            SubRank, MajorRank, PrimeConfig, RankReward, PrimeRewards, RPModifiers, UnrankedConfig,
            RankConfiguration, RankSeason, RankSeasonResponse, RankStatistics, RankPlayerData,
            // events, mail, mirror
            LimitedEventTier, LimitedEventPlayer, LimitedEvent, ClaimEventTierRequest,
            LimitedEventCache::LimitedEventListWrapper, PlayerMail, InventoryItemAPIData, OfflinePlayerAPIData,
            // their lists and maps
            std::vector<OperatorInvData>, std::vector<InventoryItemData>, std::vector<InventoryTicketItemData>,
            std::vector<WeaponInvData>, std::vector<AttachmentInvData>, std::vector<CosmeticInvData>,
            std::vector<CosmeticData>, std::vector<CosmeticBase>, std::vector<BundleContent>, std::vector<Bundle>,
            std::vector<RewardObject>, std::vector<PlayerLevelStage>, std::vector<CustomTitleNewsItem>,
            std::vector<SubRank>, std::vector<MajorRank>, std::vector<RankReward>, std::vector<LimitedEventTier>,
            std::vector<LimitedEventPlayer>, std::vector<PlayerMail>, std::vector<InventoryItemAPIData>,
            std::map<std::string, std::vector<std::string>>, std::map<std::string, std::string>,
            std::map<std::string, PropertyMap>, std::map<std::string, std::vector<RewardObject>>,
            std::map<std::string, int32_t>, ComplexList<RewardObject>, ComplexList<WeaponInvData>,
            ComplexList<AttachmentInvData>, ComplexList<CosmeticInvData>, ComplexList<LimitedEventPlayer>,
            ComplexList<PlayerMail>, ComplexList<CustomTitleNewsItem>>();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::backend

namespace {
using namespace quelmark::backend;
using engine::reflect::Type;
}  // namespace

using QmLimitedEventTier = LimitedEventTier;
// QM_REFLECT forms a function name from its argument, as the call to QmReflect_QmLimitedEventTier
// above shows, so it needs a plain identifier; the global aliases supply one for each namespaced
// type.
QM_REFLECT(QmLimitedEventTier) {
    using T = LimitedEventTier;
    Type<T>("PlayerNetworking.LimitedEventTier") QM_FIELD(T, id) QM_FIELD(T, pointsRequired) QM_FIELD(T, name)
        QM_FIELD(T, description) QM_FIELD(T, imageKey) QM_FIELD(T, startDate) QM_FIELD(T, endDate)
            QM_FIELD(T, rewards);
}
using QmLimitedEventPlayer = LimitedEventPlayer;
// This record is read from replies and also stored by LimitedEventCache, so renaming a field
// changes the reply key and the cache key alike. TryLoad tells its marker from a real event by
// progress and eventPremiumLevel, so both have to stay in this list.
QM_REFLECT(QmLimitedEventPlayer) {
    using T = LimitedEventPlayer;
    Type<T>("PlayerNetworking.LimitedEventPlayer") QM_FIELD(T, progress) QM_FIELD(T, claimedTiers)
        QM_FIELD(T, claimedPremiumTiers) QM_FIELD(T, eventPremiumLevel) QM_FIELD(T, joinedAt) QM_FIELD(T, id)
            QM_FIELD(T, name) QM_FIELD(T, description) QM_FIELD(T, imageKey) QM_FIELD(T, premiumPriceSG)
                QM_FIELD(T, startDate) QM_FIELD(T, endDate) QM_FIELD(T, tiers);
}
using QmLimitedEvent = LimitedEvent;
// The keys start with capitals here ("Id", "Tiers"), unlike the lower-case ones of
// LimitedEventPlayer, so the two records can't be read from the same JSON text.
QM_REFLECT(QmLimitedEvent) {
    using T = LimitedEvent;
    Type<T>("PlayerNetworking.LimitedEvent") QM_FIELD(T, Id) QM_FIELD(T, Name) QM_FIELD(T, Description)
        QM_FIELD(T, ImageKey) QM_FIELD(T, StartDate) QM_FIELD(T, EndDate) QM_FIELD(T, Tiers);
}
using QmClaimEventTierRequest = ClaimEventTierRequest;
QM_REFLECT(QmClaimEventTierRequest) {
    using T = ClaimEventTierRequest;
    Type<T>("PlayerNetworking.ClaimEventTierRequest") QM_FIELD(T, EventId) QM_FIELD(T, TierId) QM_FIELD(T, Track);
}
using QmLimitedEventListWrapper = LimitedEventCache::LimitedEventListWrapper;
// Gives the cached text an object at its top with the list under "events"; TryLoad refuses a text
// that is not an object.
QM_REFLECT(QmLimitedEventListWrapper) {
    using T = LimitedEventCache::LimitedEventListWrapper;
    Type<T>("PlayerNetworking.LimitedEventCache.LimitedEventListWrapper") QM_FIELD(T, events);
}
using QmPlayerMail = PlayerMail;
QM_REFLECT(QmPlayerMail) {
    using T = PlayerMail;
    // The engine's JSON utility has no date form; the date travels only through JsonManager.
    Type<T>("PlayerNetworking.PlayerMail") QM_FIELD(T, id) .Ignore("created", &T::created) QM_FIELD(T, title)
        QM_FIELD(T, content) QM_FIELD(T, rewards) QM_FIELD(T, isClaimed) QM_FIELD(T, isRead);
}
using QmInventoryItemAPIData = InventoryItemAPIData;
QM_REFLECT(QmInventoryItemAPIData) {
    using T = InventoryItemAPIData;
    Type<T>("Offline.InventoryItemAPIData") QM_FIELD(T, InstanceId) QM_FIELD(T, CatalogItemId)
        QM_FIELD(T, CatalogVersion) QM_FIELD(T, DisplayName) QM_FIELD(T, ClassName) QM_FIELD(T, RemainingUses)
            QM_FIELD(T, CustomData);
}
using QmOfflinePlayerAPIData = OfflinePlayerAPIData;
QM_REFLECT(QmOfflinePlayerAPIData) {
    using T = OfflinePlayerAPIData;
    Type<T>("Offline.OfflinePlayerAPIData") QM_FIELD(T, Id) QM_FIELD(T, DisplayName) QM_FIELD(T, LastLogin)
        QM_FIELD(T, FirstLogin) QM_FIELD(T, CustomData) QM_FIELD(T, VirtualCurrencyBalances) QM_FIELD(T, Inventory);
}
// Any lookup in the type registry also makes the records' field types known to JsonManager.
QM_REFLECT(QmBackendRecordTypes) { quelmark::backend::RegisterBackendRecords(); }
