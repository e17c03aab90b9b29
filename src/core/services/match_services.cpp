#include "core/services/match_services.hpp"

#include "engine/services.hpp"

namespace quelmark {

std::string MatchGameModeTypeName(MatchGameModeType mode) {
    switch (mode) {
        case MatchGameModeType::FreeForAll: return "FreeForAll";
        case MatchGameModeType::BombDefuse: return "BombDefuse";
        case MatchGameModeType::Practice: return "Practice";
        case MatchGameModeType::SecureTheArea: return "SecureTheArea";
        case MatchGameModeType::TeamDeathmatch: return "TeamDeathmatch";
        case MatchGameModeType::IntelGather: return "IntelGather";
        case MatchGameModeType::Tutorial: return "Tutorial";
    }
    // A value without a case above comes out as its decimal number, so the result is never empty.
    return std::to_string(static_cast<int32_t>(mode));
}

StandInCurrentMatch& StandInMatch() {
    static StandInCurrentMatch standIn;
    return standIn;
}

const ICurrentMatchSource& CurrentMatchSource() {
    const ICurrentMatchSource* s = engine::GetService<const ICurrentMatchSource>();
    return s ? *s : StandInMatch();
}

}  // namespace quelmark
