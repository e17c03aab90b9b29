/*
 * Turns hits, kills and clock values into state the HUD can draw. Event calls such as Pulse,
 * RenderHitImage, AddKill and Show record what happened, and each type's Update then moves that
 * state on by the frame time and retires what has run out. The types share nothing with one
 * another. The colour, clock and voice-line functions keep no state and depend on their arguments
 * alone.
 */
#include "hud/screens/hud_feedback.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/rich_text.hpp"
#include "hud/screens/hud_geometry.hpp"

namespace quelmark::hud {

namespace {
// Bytes outside a-z pass through untouched, so multi-byte UTF-8 characters stay intact.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Clamping first keeps the result in 0..255, which the two-digit hex fields in KillFeedName rely
// on; 0.5 gives 128.
int ColorByte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Two digits at least ("00"), written after what out holds.
void AppendTwoDigits(long v, std::string& out) {
    if (v >= 0 && v < 10) out.push_back('0');
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    if (ec == std::errc()) out.append(buf.data(), end);
}
}  // namespace

// ---------------------------------------------------------------- hit marker

void HitMarker::Pulse(bool critical) {
    critical_ = critical;
    timer_ = dissolveTime;
}

HitMarker::Look HitMarker::Update(float deltaTime) {
    // A timer at or below 0 means idle, so a dissolveTime of 0 shows nothing and never reaches the
    // division in Map.
    if (timer_ <= 0) return {green_, 0};
    green_ = critical_ ? 0.0f : 1.0f;
    const float share = Map(timer_, 0, dissolveTime, 0, 1, true);
    const Look look{green_, std::clamp(opacityCurve.Evaluate(share), 0.0f, 1.0f)};
    // Taken off after the look is computed, so the first frame after a pulse shows the full share
    // of 1.
    timer_ -= deltaTime;
    return look;
}

// ---------------------------------------------------------------- pointers

void DamagePointers::RenderHitImage(engine::Vector3 offender, const PointerVictim& victim) {
    hit.offender = offender;
    hit.angle = PointerAngle(victim.position, victim.forward, offender);
    timer_ = 0;
    hit.shown = true;
}

void DamagePointers::HandleNearHit(engine::Vector3 offender, const PointerVictim& victim) {
    nearHit.offender = offender;
    nearHit.angle = PointerAngle(victim.position, victim.forward, offender);
    // Restarting the shared timer also prolongs a hit pointer that is still up.
    timer_ = 0;
    nearHit.shown = true;
}

void DamagePointers::Step(Pointer& p, float deltaTime, const std::optional<PointerVictim>& victim) {
    // A hidden pointer neither advances the timer nor returns by itself; only a new hit or near
    // miss shows it again.
    if (timer_ < timeToFade && victim && p.shown) {
        timer_ += deltaTime;
        // Measured again from the stored shooter position, so the pointer turns as the victim
        // moves or looks around.
        p.angle = PointerAngle(victim->position, victim->forward, p.offender);
    } else {
        p.shown = false;
    }
}

void DamagePointers::Update(float deltaTime, const std::optional<PointerVictim>& hitVictim,
                            const std::optional<PointerVictim>& nearVictim) {
    // The near-hit step sees the timer already advanced by the hit step, so when both expire the
    // near-hit pointer can vanish one frame earlier.
    Step(hit, deltaTime, hitVictim);
    Step(nearHit, deltaTime, nearVictim);
}

// ---------------------------------------------------------------- kill feed

std::string KillFeedName(const KillFeedPlayer& player, const std::map<PlayerTeam, engine::Color>& nameColors) {
    // Upper-casing comes before escaping so that it cannot alter what the escape inserts.
    std::string name = engine::EscapeMarkup(UpperAscii(player.name));
    auto it = nameColors.find(player.team);
    if (it == nameColors.end()) return name;
    char tag[24];
    std::snprintf(tag, sizeof tag, "<color=#%02X%02X%02X%02X>", ColorByte(it->second.r), ColorByte(it->second.g),
                  ColorByte(it->second.b), ColorByte(it->second.a));
    return std::string(tag) + name + "</color>";
}

void KillFeed::AddKill(const std::optional<KillFeedPlayer>& killer, const KillFeedPlayer& victim,
                       std::string_view weaponID) {
    Entry e;
    if (killer) e.offenderText = KillFeedName(*killer, nameColors);
    e.fellDown = !killer;
    e.victimText = KillFeedName(victim, nameColors);
    e.weaponID = std::string(weaponID);
    entries_.insert(entries_.begin(), std::move(e));
}

void KillFeed::Update(float deltaTime) {
    // Ageing precedes the removal, so an entry reaching exactly 5 seconds goes in the same frame.
    for (Entry& e : entries_) e.age += deltaTime;
    std::erase_if(entries_, [](const Entry& e) { return e.age >= kEntryLife; });
}

// ---------------------------------------------------------------- kill popup

void KillPopup::Show(std::string_view victimName) {
    text = "KILLED " + engine::EscapeMarkup(UpperAscii(victimName));
    // More kills within two seconds than the waits held: the oldest wait ends now instead.
    if (pendingCount_ == kMaxPending) pending_[0] = 0;
    else pending_[pendingCount_++] = kOutroDelay;
}

int KillPopup::Update(float deltaTime) {
    int outros = 0;
    size_t kept = 0;
    // Running waits are compacted in place; kept never passes i, so no unread wait is overwritten.
    // Their order survives, which keeps the oldest at index 0, where Show expects it.
    for (size_t i = 0; i < pendingCount_; ++i) {
        pending_[i] -= deltaTime;
        if (pending_[i] <= 0) ++outros;
        else pending_[kept++] = pending_[i];
    }
    pendingCount_ = kept;
    return outros;
}

engine::Color DeathMarkerColor(PlayerSide localSide, PlayerSide victimSide, bool victimIsLocal) {
    // Two None sides do not count as allies, but the local player's own marker is white even then.
    const bool sameSide = victimIsLocal || (localSide == victimSide && localSide != PlayerSide::None);
    return sameSide ? engine::Color::white() : engine::Color::red();
}

// ---------------------------------------------------------------- clock

void FormatOverlayTimer(float seconds, std::string& out) {
    out.clear();
    const double v = std::isfinite(seconds) ? std::max(0.0, static_cast<double>(seconds)) : 0.0;
    // The cap keeps the cast within long long's range. Fractions are cut off, not rounded: 59.9
    // gives "00:59", and 3675 gives 61 minutes, wrapped to "01:15".
    const auto whole = static_cast<long long>(std::min(v, 9.0e15));
    AppendTwoDigits(static_cast<long>((whole / 60) % 60), out);
    out.push_back(':');
    AppendTwoDigits(static_cast<long>(whole % 60), out);
}

void FormatSelectionTimer(float seconds, std::string& out) {
    out.clear();
    AppendTwoDigits(RoundHalfEven(seconds), out);
}

TimeVoiceLines TimeVoiceLinesFor(bool inGamePhase, float oldValue, float newValue) {
    TimeVoiceLines lines;
    if (!inGamePhase || oldValue == newValue) return lines;
    // The new value only has to differ. In whole-second steps 60 -> 59 asks for the line, while 59
    // -> 58 does not.
    lines.oneMinuteRemaining = oldValue > 59 && oldValue <= 60;
    lines.thirtySecondsRemaining = oldValue > 29 && oldValue <= 30;
    return lines;
}

std::optional<int> VictoryCheckLine(const std::vector<PlayerKills>& playersInOrder, std::string_view localPlayerID) {
    int best = 0;
    const PlayerKills* leader = nullptr;
    for (const PlayerKills& p : playersInOrder) {
        // The strict comparison keeps the earlier player on a tie: kills of 3, 5, 5 make the
        // second player the leader. Starting from 0 leaves no leader when nobody has scored.
        if (p.kills > best) {
            best = p.kills;
            leader = &p;
        }
    }
    if (!leader) return std::nullopt;
    return leader->playerID == localPlayerID ? kVictoryImminentLine : kDefeatImminentLine;
}

}  // namespace quelmark::hud
