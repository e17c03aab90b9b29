#pragma once
// TutorialGamemode: the client mode of the scripted tutorial, always played against the
// in-process tutorial server. It stores "TutorialPlayed" on the player's backend data before
// anything spawns, spawns the player and the bots itself, plays the opening cut scene, hides
// and highlights the touch controls the script manages, runs the scripted breach (charges,
// then the bots come alive), respawns the player at the furthest checkpoint after 4 s of real
// time, and at the match end switches the bots off and closes the match connection. The
// script itself (timelines, trigger components) is scene data.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/item_object.hpp"
#include "core/services/hit_services.hpp"
#include "engine/assets.hpp"
#include "engine/routine.hpp"
#include "engine/timeline.hpp"
#include "match/game_mode.hpp"
#include "match/modifiable_input.hpp"
#include "match/tutorial_checkpoint.hpp"
#include "match/tutorial_events.hpp"

namespace quelmark::match {

class TutorialGamemode : public GameMode {
public:
    static constexpr const char* kPlayedKey = "TutorialPlayed";
    static constexpr const char* kNoTimelineError = "Could not find the initial timeline for tutorial";
    static constexpr const char* kNoButtonsWarning = "ButtonRefs are null";
    static constexpr float kRespawnSeconds = 4.0f;

    // ---- authored settings
    std::shared_ptr<ItemObject> playerControllerItem;
    engine::Ref<engine::Transform> playerSpawn;
    std::shared_ptr<ItemObject> botItem;
    std::vector<engine::Ref<engine::Transform>> botSpawns;
    float timeBeforeFirstTimelineStart = 1.0f;
    std::shared_ptr<const engine::TimelineAsset> tutorialStartTimeline;
    IdentityPtr cFourExplosiveID;
    std::vector<engine::Ref<engine::Transform>> explosionLocations;
    std::map<std::string, ModifiableInput> toggeableInputs;
    IdentityPtr buttonHighlighterID;
    float highlighterMoveSpeed = 5.0f;
    // The scene's references to the items, the timeline and the identities above (loaded at
    // creation, unless set in code).
    engine::AssetReference playerControllerItemAsset;
    engine::AssetReference botItemAsset;
    engine::AssetReference tutorialStartTimelineAsset;
    engine::AssetReference cFourExplosiveIDAsset;
    engine::AssetReference buttonHighlighterIDAsset;

    // ---- run-time state
    engine::Ref<engine::TimelineDirector> initialDirector;
    std::vector<engine::Ref<engine::Component>> tutorialBots;  // the bots' operator entities
    engine::Ref<TutorialCheckpoint> cachedCheckpoint;
    std::unique_ptr<TutorialDefuserPlantedEvent> tutorialDefuserPlantedEvent;

    // The player's loadout while no checkpoint is reached.
    static SelectionResult GetDefaultSelection();

    // ---- event handlers
    void CheckpointReached(TutorialCheckpoint* checkpoint);
    void BombBreach();
    void FetchAndHideInputs(StreamObjectType category);
    void ShowDisabledInputs(std::string inputName);
    void DisableHighlight(std::string inputName);
    void OnDefuserDefused() {}

    // ---- the mode's hooks
    engine::Routine InitializeGamemode() override;
    bool HandleSpectating() override { return false; }
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender, const std::string& weaponID,
                      engine::Vector3 originPos) override;
    void OnDefuserPlanted() override;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "TutorialGamemode"; }

    bool breachRunning() const { return breach_.running(); }
    bool respawnRunning() const { return respawn_.running(); }

private:
    engine::Routine MarkTutorialPlayed();
    engine::Routine Breach();
    engine::Routine Respawn();
    engine::Routine MoveHighlighter(engine::Ref<Entity> marker);
    engine::GameObject* SpawnOperator(const std::shared_ptr<ItemObject>& item, const SelectionResult& selection,
                                      const engine::Transform* at, int32_t playerIdHash);
    // The entry's control, when the input manager still feeds it (found by name otherwise).
    InputControl* LiveControl(const std::string& name, ModifiableInput& entry) const;
    // A marker from the pool on the button (local placement), or none.
    Entity* TakeMarker(FixedOnScreenButton& button);
    void Unsubscribe();

    // Keeps the opening timeline loaded, so the director's copy is the same asset.
    engine::AssetHandle<engine::TimelineAsset> timelineHandle_;
    engine::RoutineHandle breach_;
    engine::RoutineHandle respawn_;
};

void RegisterTutorialTypes();

}  // namespace quelmark::match
