#pragma once
// What the core needs of the match flow: the lobby match mode and the current match's map
// and mode. The network manager provides the real source; the stand-in holds a value.

#include <cstdint>
#include <optional>
#include <string>

namespace quelmark {

enum class MatchGameModeType : int32_t {
    FreeForAll = 0,
    BombDefuse = 1,
    Practice = 2,
    SecureTheArea = 3,
    TeamDeathmatch = 4,
    IntelGather = 5,
    Tutorial = 6,
};

// The member name ("BombDefuse"), or the number for values outside the enumeration.
std::string MatchGameModeTypeName(MatchGameModeType mode);

struct CurrentMatchInfo {
    std::string mapName;
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
};

class ICurrentMatchSource {
public:
    virtual ~ICurrentMatchSource() = default;
    // The lobby match the client is in, or nothing.
    virtual std::optional<CurrentMatchInfo> CurrentMatch() const = 0;
};

class StandInCurrentMatch : public ICurrentMatchSource {
public:
    std::optional<CurrentMatchInfo> match;
    std::optional<CurrentMatchInfo> CurrentMatch() const override { return match; }
};

// The registered `const ICurrentMatchSource` service, else the stand-in.
const ICurrentMatchSource& CurrentMatchSource();
StandInCurrentMatch& StandInMatch();

}  // namespace quelmark
