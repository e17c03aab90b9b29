#include "match/classic_gamemode.hpp"

#include "match/spawn_point_logic.hpp"

namespace quelmark::match {

bool ClassicGamemode::isMainObjectiveDetected() const { return false; }
void ClassicGamemode::RegisterObjectiveSpawn(CQBSpawnPointLogic*) {}
engine::Routine ClassicGamemode::OnSceneLoad() { co_await GameMode::OnSceneLoad(); }
engine::Routine ClassicGamemode::InitializeGamemode() { co_return; }
void ClassicGamemode::PopupCondition(ShowPopupOnTrigger*, PopupType, bool) {}
bool ClassicGamemode::HandleSpectating() { return false; }
void ClassicGamemode::OnDroneDestroyed() { GameMode::OnDroneDestroyed(); }
void ClassicGamemode::SelectionResultReceived(std::shared_ptr<SelectionResult>) {}
void ClassicGamemode::OnCinematics() { GameMode::OnCinematics(); }
void ClassicGamemode::OnGamePhase() { GameMode::OnGamePhase(); }
void ClassicGamemode::WaitingForPlayersToBeReadyInMatch() { GameMode::WaitingForPlayersToBeReadyInMatch(); }
void ClassicGamemode::OnRoundEnded(const NetworkHashtable& d) { GameMode::OnRoundEnded(d); }
void ClassicGamemode::OnPreparationPhase() {}
void ClassicGamemode::OnMatchCustomSettingsUpdated(const NetworkHashtable& t) { ReadMatchSettings(t); }
void ClassicGamemode::OnMatchStarted() { GameMode::OnMatchStarted(); }
void ClassicGamemode::OnMatchStateChanged(MatchState o, MatchState n, const NetworkHashtable& d) {
    GameMode::OnMatchStateChanged(o, n, d);
}
void ClassicGamemode::OnPlayerDied(const MatchPlayerPtr& v, const MatchPlayerPtr& o, const std::string& w,
                                   engine::Vector3 p) {
    GameMode::OnPlayerDied(v, o, w, p);
}
void ClassicGamemode::OnDestroy() { GameMode::OnDestroy(); }
void ClassicGamemode::EndOfRoundDisabling() {}
engine::Routine ClassicGamemode::SpectateAfterDeath() { co_return; }
engine::Routine ClassicGamemode::EndOfRound() { co_return; }

}  // namespace quelmark::match
