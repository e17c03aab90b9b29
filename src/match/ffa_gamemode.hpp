#pragma once
// FFAGamemode: the free-for-all client mode. No rounds: the player picks a loadout when the
// game phase starts and after each death, and respawns. The first confirmed selection plays
// the local side's intro cut scene and is sent to the server when that has run its length;
// later ones only store the choice and close the screen. Game-phase sounds (the volume control
// "vca:/GamePhaseAudio") are muted from each selection opening until the local operator spawns.

#include <memory>

#include "engine/routine.hpp"
#include "match/game_mode.hpp"

namespace quelmark::match {

class FFAGamemode : public GameMode {
public:
    static constexpr const char* kGamePhaseAudio = "vca:/GamePhaseAudio";

    bool firstTimeInSelection = true;

    // The local operator spawned: game-phase sounds back to full volume.
    void OnPlayerSpawn(engine::GameObject* spawned);
    // The mode opened the selection: game-phase sounds muted.
    void SelectionInitialized();

    bool HandleSpectating() override;
    void OnDroneDestroyed() override;
    void SelectionResultReceived(std::shared_ptr<SelectionResult> result) override;
    void OnGamePhase() override;
    void CinematicStateChanged(CinematicState state) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender,
                      const std::string& weaponID, engine::Vector3 originPos) override;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "FFAGamemode"; }

    bool cutSceneRunning() const { return cutScene_.running(); }

private:
    engine::Routine CutScene();
    void SetGamePhaseVolume(float volume);
    void RemoveSubscriptions();
    bool subscribed_ = false;
    engine::RoutineHandle cutScene_;
};

}  // namespace quelmark::match
