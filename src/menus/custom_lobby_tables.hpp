#pragma once
// The custom room's settings as the lobby page's dropdowns list them: each control's entries
// and the value of each entry, both ways, with the defaults for values no entry has, the
// entries' labels from the word files' words, and what counts as a room code (six decimal
// digits of any script).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/match_services.hpp"

namespace quelmark::menus::custom_lobby {

inline constexpr std::array<const char*, 4> kMaps{"Oasis", "Subway", "Mansion", "OasisBasement"};
inline constexpr std::array<MatchGameModeType, 5> kModes{MatchGameModeType::FreeForAll, MatchGameModeType::BombDefuse,
                                                         MatchGameModeType::SecureTheArea,
                                                         MatchGameModeType::IntelGather, MatchGameModeType::Practice};
// Word keys of the modes' labels, in entry order.
inline constexpr std::array<int32_t, 5> kModeWords{324, 325, 326, 327, 328};
inline constexpr std::array<int32_t, 6> kMaxPlayers{1, 2, 4, 6, 8, 10};
inline constexpr std::array<int32_t, 9> kTimes{30, 60, 180, 300, 600, 900, 1200, 1500, 1800};
inline constexpr std::array<int32_t, 3> kMaxRounds{1, 3, 5};
inline constexpr std::array<int32_t, 7> kMaxKills{10, 15, 20, 25, 50, 75, 100};
inline constexpr int32_t kSecondsWord = 354, kMinutesWord = 316, kPlayersWord = 355, kRoundWord = 356;

// "Mansion" for an index outside the list.
std::string FindMapByIndex(int index);
// 2 for a name not in the list.
int FindIndexByMap(std::string_view name);
// The mode of a dropdown entry: FreeForAll for an index outside 1..4.
MatchGameModeType FindGamemodeByIndex(int index);
// 0 for FreeForAll, TeamDeathmatch and any value outside the list.
int FindIndexByGamemode(MatchGameModeType mode);
// 2 for an index outside the list.
int32_t FindMaxPlayersByIndex(int index);
// 0 for a value not in the list other than 1.
int FindIndexByMaxPlayers(int32_t players);
// 60 for an index outside the list.
int32_t TimeFromIndex(int index);
// The entry of the time; a time no entry has shows the 60 s entry.
int IndexFromTime(int32_t seconds);
// 0 for 1, 2 for 5, 1 otherwise.
int FindIndexByMaxRounds(int32_t rounds);
// 2 for an index outside the list.
int32_t FindMaxKillsByIndex(int index);
// 2 for a value not in the list.
int FindIndexByMaxKills(int32_t kills);

// Not empty, exactly six characters, each a decimal digit of any script.
bool IsSixDigitCustomMatchCode(std::string_view text);

// The nine time entries' labels: "30 " + the seconds word; "1 " + the minutes word without
// its last character (the whole word in Chinese); "3 " … "30 " + the minutes word.
std::vector<std::string> TimeLabels(const std::string& secondsWord, const std::string& minutesWord, bool chinese);
// "1 " … "10 " + the players word.
std::vector<std::string> PlayerLabels(const std::string& playersWord);
// "1 " + the round word; "3 ", "5 " + the round word + "s".
std::vector<std::string> RoundLabels(const std::string& roundWord);
std::vector<std::string> KillLabels();

}  // namespace quelmark::menus::custom_lobby
