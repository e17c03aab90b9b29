#pragma once
// The match HUD's feedback state, advanced by the frame time: the hit marker's dissolve, the
// two damage-direction pointers with their shared fade timer, the kill feed, the kill popup's
// "Intro" / "Outro" timing, the death markers' colours, and the clock's texts and time voice
// lines. The HUD manager draws from this state; nothing here allocates per frame once warm.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::hud {

// ---------------------------------------------------------------- hit marker

// The marker at the crosshair when the local player's shot hits an enemy: a pulse restarts the
// dissolve at full length; a head hit shows green and blue at 0 (red on a red-1 image).
class HitMarker {
public:
    float dissolveTime = 0.35f;
    // Opacity over the remaining share of the dissolve (1 just pulsed, 0 dissolved); a straight
    // line unless authored.
    engine::AnimationCurve opacityCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);

    void Pulse(bool critical);
    struct Look {
        float green = 1;  // green and blue
        float alpha = 0;
    };
    // This frame's look, then the frame time is taken off the timer. Idle: alpha 0, the colour
    // kept as it was.
    Look Update(float deltaTime);
    bool critical() const { return critical_; }
    float timer() const { return timer_; }

private:
    float timer_ = 0;
    bool critical_ = false;
    float green_ = 1;
};

// ---------------------------------------------------------------- damage-direction pointers

// Who shot: the pose of the victim's object, when it still exists, this frame.
struct PointerVictim {
    engine::Vector3 position{};
    engine::Vector3 forward{0, 0, 1};
};

// The pointer toward the last shooter (hit) and the last near miss; both share one timer that
// either operation restarts and that each shown pointer advances every frame, so with both
// shown it runs twice as fast.
class DamagePointers {
public:
    float timeToFade = 3;
    struct Pointer {
        bool shown = false;
        float angle = 0;  // the holder's rotation is -angle about the screen normal
        engine::Vector3 offender{};
    };
    Pointer hit;
    Pointer nearHit;

    // The shared timer starts at the fade time, so nothing shows at start.
    DamagePointers() : timer_(timeToFade) {}
    void RenderHitImage(engine::Vector3 offender, const PointerVictim& victim);
    void HandleNearHit(engine::Vector3 offender, const PointerVictim& victim);
    // The local player's health reached 0.
    void HideHitPointer() { hit.shown = false; }
    // One frame: the hit pointer, then the near-hit pointer; a missing victim hides its pointer.
    void Update(float deltaTime, const std::optional<PointerVictim>& hitVictim,
                const std::optional<PointerVictim>& nearVictim);
    float timer() const { return timer_; }

private:
    void Step(Pointer& p, float deltaTime, const std::optional<PointerVictim>& victim);
    float timer_;
};

// ---------------------------------------------------------------- kill feed and popup

struct KillFeedPlayer {
    std::string name;
    PlayerTeam team = PlayerTeam::None;
};

// The name in upper case, escaped for rich text, in the team's colour when nameColors holds the
// team (a team without an entry leaves the text's colour as it is).
std::string KillFeedName(const KillFeedPlayer& player, const std::map<PlayerTeam, engine::Color>& nameColors);

class KillFeed {
public:
    static constexpr float kEntryLife = 5;
    std::map<PlayerTeam, engine::Color> nameColors;
    struct Entry {
        std::string offenderText;
        std::string victimText;
        std::string weaponID;
        bool fellDown = false;  // a death without a killer: the fell-down image, no offender
        float age = 0;
    };
    // A fresh entry on top; a death without a killer leaves the offender text empty.
    void AddKill(const std::optional<KillFeedPlayer>& killer, const KillFeedPlayer& victim, std::string_view weaponID);
    // Ages the entries and drops those of 5 seconds or more.
    void Update(float deltaTime);
    // Newest first.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The popup at each of the local player's kills: "Intro" at once, "Outro" two seconds later from
// each kill's own wait (an earlier kill's wait is not cancelled by a later one).
class KillPopup {
public:
    static constexpr float kOutroDelay = 2;
    std::string text;
    // Returns the text shown ("Killed " + the name, all upper case; the name escaped).
    void Show(std::string_view victimName);
    // The number of "Outro" triggers this frame sets.
    int Update(float deltaTime);
    size_t pending() const { return pendingCount_; }

private:
    static constexpr size_t kMaxPending = 16;
    std::array<float, kMaxPending> pending_{};
    size_t pendingCount_ = 0;
};

// The colour of a death marker: white on the local player's side (both sides equal and not
// None) or for the local player himself, red otherwise.
engine::Color DeathMarkerColor(PlayerSide localSide, PlayerSide victimSide, bool victimIsLocal);

// ---------------------------------------------------------------- the clock

// The overlay's timer: the time's whole minutes (over 59 wrap) and whole seconds, "MM:SS"
// (75.4 -> "01:15"). Writes into out, reusing its storage.
void FormatOverlayTimer(float seconds, std::string& out);
// The selection screen's timer: the total seconds rounded (halves to even), at least two digits
// (75 -> "75", 7.2 -> "07").
void FormatSelectionTimer(float seconds, std::string& out);

// The time voice lines a change of the match time from oldValue to newValue asks for, in
// GamePhase only: OneMinuteRemaining (11, not queued) while the old value lies in (59, 60] and
// differs; ThirtySecondsRemaining (12, queued) in (29, 30], followed by the victory check.
struct TimeVoiceLines {
    bool oneMinuteRemaining = false;
    bool thirtySecondsRemaining = false;
};
TimeVoiceLines TimeVoiceLinesFor(bool inGamePhase, float oldValue, float newValue);

inline constexpr int kOneMinuteRemainingLine = 11;
inline constexpr int kThirtySecondsRemainingLine = 12;
inline constexpr int kVictoryImminentLine = 7;
inline constexpr int kDefeatImminentLine = 8;

struct PlayerKills {
    std::string_view playerID;
    int kills = 0;
};
// Free for all only: the first player in match order with the most kills above 0 decides
// VictoryImminent (the local player) or DefeatImminent; none when nobody has a kill.
std::optional<int> VictoryCheckLine(const std::vector<PlayerKills>& playersInOrder, std::string_view localPlayerID);

}  // namespace quelmark::hud
