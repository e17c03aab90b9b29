/*
 * Translates between dropdown entries and room settings by searching small fixed tables, with a
 * fallback for indices and values the tables lack. The label builders emit their lists in table
 * order, so entry i of a list names value i of its table, and a change to a table must keep both
 * in step. The room code check decodes the text first and counts characters, not bytes.
 */
#include "menus/custom_lobby_tables.hpp"

#include <algorithm>

#include "engine/text.hpp"

namespace quelmark::menus::custom_lobby {

namespace {
template <class A>
bool InRange(const A& table, int index) {
    return index >= 0 && size_t(index) < table.size();
}
template <class A, class V>
int IndexOf(const A& table, const V& value, int otherwise) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value) return int(i);
    return otherwise;
}

// The first code point of every run of ten decimal digits (the Unicode "Nd" category, which
// comes in runs of ten from zero to nine).
constexpr uint32_t kDigitRuns[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,
    0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50,
    0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0,
    0x1E950, 0x1FBF0};

bool IsDecimalDigit(uint32_t c) {
    // A run covers ten consecutive code points: 0x0665 lies in the run from 0x0660, while 0x066A
    // is just past it.
    for (uint32_t start : kDigitRuns)
        if (c >= start && c < start + 10) return true;
    return false;
}
}  // namespace

std::string FindMapByIndex(int index) { return InRange(kMaps, index) ? kMaps[size_t(index)] : "Mansion"; }

// The comparison is exact, so "oasis" misses "Oasis" and gives 2, the entry of Mansion, which is
// also what FindMapByIndex falls back to.
int FindIndexByMap(std::string_view name) {
    for (size_t i = 0; i < kMaps.size(); ++i)
        if (name == kMaps[i]) return int(i);
    return 2;
}

MatchGameModeType FindGamemodeByIndex(int index) {
    return InRange(kModes, index) ? kModes[size_t(index)] : MatchGameModeType::FreeForAll;
}

int FindIndexByGamemode(MatchGameModeType mode) { return IndexOf(kModes, mode, 0); }

int32_t FindMaxPlayersByIndex(int index) { return InRange(kMaxPlayers, index) ? kMaxPlayers[size_t(index)] : 2; }

int FindIndexByMaxPlayers(int32_t players) { return IndexOf(kMaxPlayers, players, 0); }

int32_t TimeFromIndex(int index) { return InRange(kTimes, index) ? kTimes[size_t(index)] : 60; }

// The fallback agrees with that of TimeFromIndex: 45 s gives entry 1, which reads back as 60.
int IndexFromTime(int32_t seconds) { return IndexOf(kTimes, seconds, 1); }

// The values are written out here and in RoundLabels, so a change to kMaxRounds has to be repeated
// in both.
int FindIndexByMaxRounds(int32_t rounds) { return rounds == 1 ? 0 : rounds == 5 ? 2 : 1; }

int32_t FindMaxKillsByIndex(int index) { return InRange(kMaxKills, index) ? kMaxKills[size_t(index)] : 2; }

int FindIndexByMaxKills(int32_t kills) { return IndexOf(kMaxKills, kills, 2); }

bool IsSixDigitCustomMatchCode(std::string_view text) {
    // UTF-8 takes at most four bytes a character, so six characters fit in 24 bytes and longer
    // text fails before any decoding.
    if (text.empty() || text.size() > 6 * 4) return false;
    std::vector<uint32_t> chars;
    // Seven is one more than a valid code has, so a longer text still fails the size test below.
    engine::DecodeUtf8(text, chars, 7);
    return chars.size() == 6 && std::all_of(chars.begin(), chars.end(), IsDecimalDigit);
}

std::vector<std::string> TimeLabels(const std::string& secondsWord, const std::string& minutesWord, bool chinese) {
    std::string minute = minutesWord;
    // "Minutes" to "Minute"; the Chinese word has no plural ending.
    if (!chinese && !minute.empty()) {
        std::vector<uint32_t> chars;
        engine::DecodeUtf8(minute, chars);
        // Removing a code point rather than a byte keeps the UTF-8 intact when the last letter
        // takes several bytes.
        chars.pop_back();
        minute.clear();
        for (uint32_t c : chars) engine::AppendUtf8(minute, c);
    }
    std::vector<std::string> out{"30 " + secondsWord, "1 " + minute};
    // Two entries above and seven here make the nine of kTimes, in the same order.
    for (const char* n : {"3 ", "5 ", "10 ", "15 ", "20 ", "25 ", "30 "}) out.push_back(n + minutesWord);
    return out;
}

std::vector<std::string> PlayerLabels(const std::string& playersWord) {
    std::vector<std::string> out;
    for (int32_t n : kMaxPlayers) out.push_back(std::to_string(n) + " " + playersWord);
    return out;
}

std::vector<std::string> RoundLabels(const std::string& roundWord) {
    return {"1 " + roundWord, "3 " + roundWord + "s", "5 " + roundWord + "s"};
}

std::vector<std::string> KillLabels() {
    std::vector<std::string> out;
    for (int32_t n : kMaxKills) out.push_back(std::to_string(n));
    return out;
}

}  // namespace quelmark::menus::custom_lobby
