#pragma once
// A UTC date and time in 100 ns ticks since 0001-01-01T00:00:00, the span and unit of the
// backend's dates and of the wire's ticks: 0001-01-01T00:00:00 to 9999-12-31T23:59:59.9999999.
// The default value is the first of those (the backend's "no date").

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <ratio>

namespace quelmark {

struct DateTime {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    using SysTime = std::chrono::sys_time<Ticks>;
    // 9999-12-31T23:59:59.9999999.
    static constexpr int64_t kMaxTicks = 3155378975999999999LL;
    // 1970-01-01T00:00:00.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

    // Ticks since 0001-01-01T00:00:00 UTC, within [0, kMaxTicks].
    int64_t ticks = 0;

    // The date of the wire's ticks; nothing outside the span.
    static constexpr std::optional<DateTime> FromTicks(int64_t t) {
        if (t < 0 || t > kMaxTicks) return std::nullopt;
        DateTime d;
        d.ticks = t;
        return d;
    }
    // The date of a system-clock time; nothing outside the span.
    template <class D>
    static std::optional<DateTime> FromSysTime(std::chrono::sys_time<D> t) {
        using namespace std::chrono;
        // Compare in days first, so that far-away times cannot overflow the tick count.
        const auto day = floor<days>(t);
        if (day < sys_days{year{1} / 1 / 1} || day > sys_days{year{9999} / 12 / 31}) return std::nullopt;
        return FromTicks(floor<Ticks>(t).time_since_epoch().count() + kUnixEpochTicks);
    }
    SysTime ToSysTime() const { return SysTime{Ticks{ticks - kUnixEpochTicks}}; }

    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
};

}  // namespace quelmark
