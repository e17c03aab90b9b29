#include "core/services/match_services.hpp"

namespace quelmark {

namespace {
const ICurrentMatchSource* g_source = nullptr;
}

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
    return std::to_string(static_cast<int32_t>(mode));
}

StandInCurrentMatch& StandInMatch() {
    static StandInCurrentMatch standIn;
    return standIn;
}

const ICurrentMatchSource& CurrentMatchSource() { return g_source ? *g_source : StandInMatch(); }

void SetCurrentMatchSource(const ICurrentMatchSource* source) { g_source = source; }

}  // namespace quelmark
