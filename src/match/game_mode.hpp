#pragma once
// GameMode: the client's component of the match being played, one per match scene (each map
// and mode scene carries one of its subclasses), reached through GameMode::instance(). As a
// network listener it turns the server's match-state changes into one phase hook per state
// and the phase events of game_mode_events.hpp, hands deaths to the victim's operator and
// returned hits to the hit presentation (game_mode_hits.cpp), reads the match settings it
// cares about, and is the scene loader's custom loader: while the loading screen shows
// "Preloading gamemode assets..." it pre-pools every player's selection, tells the server the
// client has loaded and runs the mode's initialisation. While it lives it also answers the
// network manager's IMatchFrontend service (the HUD and the modal windows).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/packaged_level.hpp"
#include "core/pooling.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/effects_fx_services.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/player_character_services.hpp"
#include "core/services/scene_loading_services.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "engine/timeline.hpp"
#include "engine/transform.hpp"
#include "match/game_mode_events.hpp"
#include "match/game_mode_hits.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/match_frontend.hpp"
#include "net/session/network_static_behaviour.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/networked_controller.hpp"

namespace quelmark {
class BulletHoleEntity;  // a pooled bullet-hole decal (destruction)
}

namespace quelmark::match {

class SpawnPointLogic;  // a networked scene spawn point (spawn_point_logic.hpp)

// What the spawn points read of the round-based client mode.
class IRoundBasedMode {
public:
    virtual ~IRoundBasedMode() = default;
    virtual bool isMainObjectiveDetected() const = 0;
};

// Identity -> count of objects to pool before the match starts.
using PrePool = IdentityCounts;

class GameMode : public NetworkStaticBehaviour,
                 public ICustomSceneLoader,
                 public IMatchFrontend,
                 public IBulletHoleSource,
                 public IBulletImpactSpawner,
                 public player::IControllableGameMode,
                 public IFortifyRules {
public:
    static constexpr int kBulletHoleCount = 100;
    static constexpr const char* kLoadingText = "Preloading gamemode assets...";

    // The live mode (set at creation, never cleared by the mode), or none.
    static GameMode* instance();

    // ---- authored settings (from the scene)
    PoolMatchInitialize preloadPool;
    std::shared_ptr<VoiceLineManifest> preloadVoiceLine;
    // The asset address of the generic manifest, loaded while the mode loads when none is set.
    std::string preloadVoiceLineAddress;
    EnvironmentSounds environmentAmbience;
    // Hit presentation: pool identities, the impact per surface, the near-miss capsule.
    IdentityPtr hitSphereID;
    IdentityPtr projectileTracerID;
    IdentityPtr muzzleFlashID;
    IdentityPtr bulletHoleIdentity;
    IdentityPtr tempShotgunImpact;
    std::map<ImpactMaterial, IdentityPtr> bulletImpactID;
    // The scene's references to the five pool identities above (loaded at creation, unless set
    // in code).
    engine::AssetReference hitSphereIDAsset;
    engine::AssetReference projectileTracerIDAsset;
    engine::AssetReference muzzleFlashIDAsset;
    engine::AssetReference bulletHoleIdentityAsset;
    engine::AssetReference tempShotgunImpactAsset;
    int32_t nearHitLayerCheck = -1;
    float nearHitRadius = 2.0f;
    std::vector<StreamObjectType> controllersToIgnoreInterface;
    engine::Ref<engine::Transform> operatorShowcasePosTrans;
    // Level packages of the menu and of the after-match screen (loaded from the addresses
    // when the mode is created, unless set in code).
    engine::AssetReference menuSceneAsset;
    engine::AssetReference afterMatchSceneAsset;
    std::shared_ptr<PackagedLevel> MenuScene;
    std::shared_ptr<PackagedLevel> afterMatchScene;
    engine::Ref<engine::TimelineDirector> playableDirector;
    std::map<PlayerSide, std::shared_ptr<const engine::TimelineAsset>> timelines;
    // The scene's intro cut scene per side name ("None", "Attacker", "Defender") and its
    // pre-pool (catalogue item address -> count); read into timelines and preloadPool at creation
    // (a side set in code stays). A bad entry is skipped with one error.
    std::map<std::string, engine::AssetReference> timelineAssets;
    std::map<std::string, int32_t> preloadPoolAssets;
    // The impact effect's identity per surface material name ("CONCRETE", "MEAT", ...), read into
    // bulletImpactID at creation (a material set in code stays). A bad entry is skipped with one error.
    std::map<std::string, engine::AssetReference> bulletImpactIDAssets;
    engine::AnimationCurve fadeInCurveForPlayerSpawn;
    // The scene camera (its child canvas carries the waiting-for-players text) and the
    // cameras of the spawn selection screens.
    engine::Ref<engine::GameObject> sceneCam;
    engine::Ref<engine::Camera> spawnPointSelectionCam;
    engine::Ref<engine::Camera> spawnPointTOPRenderCam;
    std::string mapName;
    engine::AssetReference mapOverlay;
    std::vector<PlayerSide> allowedSidesForFortifying;
    // Audio events; an empty path is absent.
    GlobalFmodEvent endMatchMusic;
    GlobalFmodEvent endPreparationSFX;
    GlobalFmodEvent roundEndingTension;

    // ---- run-time state
    std::vector<engine::Ref<Entity>> objectives;
    std::array<engine::Ref<BulletHoleEntity>, kBulletHoleCount> bulletHoles;
    int32_t _bulletIterator = -1;
    // The messages being presented (game_mode_hits.hpp).
    HitPresentationState hitState;
    std::map<Fortifications, int32_t> fortificationsLeft;
    // The fortify rules (IFortifyRules) read from the two fields above; a kind without a count
    // has none left.
    bool SideMayFortify(int32_t side) const override;
    int32_t FortificationsLeft(Fortifications kind) const override;
    engine::Ref<FortificationPopupBinder> fortificationPopupBinder;
    // The volume control (VCA path) the free-for-all mode fades.
    std::string gamePhaseAudio;
    // The looping round-ending tension sound while it plays.
    platform::EventInstance lastManTensionInstance;

    // One instance of each event the mode raises.
    CinematicsStateChanged cinematicsStateChanged;
    CinematicsPhaseStarted cinematicsPhaseStarted;
    match::WaitingForPlayersToBeReadyInMatch waitingForPlayersToBeReadyInMatch;
    PreparationPhaseStarted preparationPhaseStarted;
    GamePhaseStarted gamePhaseStarted;
    match::RoundEndedPhase roundEndedPhase;
    match::MatchEndedPhase matchEndedPhase;
    AllPlayersAreReadyInMatchScene allPlayersAreReadyInMatchScene;
    PlayersLoadedIntoScene playersLoadedIntoScene;
    SpottedPlayers spottedPlayers;
    OnPlayerDiedEvent onPlayerDiedEvent;
    GamemodeSceneLoadedEvent gamemodeSceneLoadedEvent;
    InitializeSelection initializeSelection;
    DeInitializeSelection deInitializeSelection;
    OnDisableDeathCam onDisableDeathCam;
    ShowDynamicPopupEvent showDynamicPopupEvent;
    UpdateButton hideButton;
    StartLoadingScenesWithActionsEvent startLoadingScenesWithActionsEvent;

    // ---- access
    // Every SpawnPointLogic of the scene, found on first request and cached (defined with
    // the spawn points).
    const std::vector<engine::Ref<SpawnPointLogic>>& spawnPoints();
    GameplayUIManager* uiManager() const { return uiManager_.get(); }
    void SetUiManager(GameplayUIManager* manager) { uiManager_ = manager; }
    // The in-process match server behind the match connection; none online.
    IMatchServer* offlineGamemode() const;
    // The local player's current selection (an empty one without a local player).
    std::shared_ptr<SelectionResult> selectionResult() const;

    // ---- ICustomSceneLoader
    std::string loadingText() const override { return kLoadingText; }
    engine::Routine OnSceneLoad() override;

    // ---- routines and operations of the mode
    virtual engine::Routine InitializeGamemode();
    virtual engine::Routine PreloadAssets();
    virtual void PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable);
    virtual void CCTVGotDestroyed(ISecurityCamera* camera);
    // What the dead or waiting local player looks at; true when handled.
    bool HandleSpectating() override = 0;
    // The attack-and-defence mode answers true (controllables hide the markers of the other side).
    bool isClassicMode() const override { return false; }
    void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer& player, const INetworkedController* keep) override;
    virtual void OnDroneDestroyed();
    virtual void SelectionResultReceived(std::shared_ptr<SelectionResult> result);
    virtual void ReadMatchSettings(const NetworkHashtable& table);
    virtual void OnCinematics();
    virtual void OnGamePhase();
    virtual void WaitingForPlayersToBeReadyInMatch();
    virtual void OnRoundEnded(const NetworkHashtable& stateData);
    virtual void OnMatchEnded();
    virtual void OnPreparationPhase();
    virtual void CinematicStateChanged(CinematicState state);
    void OnDisable() override {}

    // Damage the local player took: the hit-direction indicator toward the object hit.
    void DecreaseHealth(const DecreaseHealthEvent& event);
    void FadeInOutForPlayerSpawn(std::function<void()> callback);
    // The pool of one selection added to pool (a new pool when none is given); an empty
    // selection gives a new empty pool and leaves pool as it was.
    static std::shared_ptr<PrePool> CreatePreLoadPoolFromPlayerSelection(const SelectionResult* selection,
                                                                         std::shared_ptr<PrePool> pool);
    std::shared_ptr<PrePool> CreatePreLoadPoolFromAllPlayerSelections() const;
    static void AddIdentityTypeToPrePool(PrePool& pool, const IdentityPtr& identity, int32_t count);
    // Switches the renderer features "AttackerHighlight" and "DefenderHighlight" by the local
    // player's side.
    void UpdatePlayerHighlights();
    void ToggleWaitingForPlayersText(bool enable);

    // ---- returned hits (game_mode_hits.cpp)
    void OnHitObject(const std::vector<std::shared_ptr<HitObjectReponse>>& hitObjects) override;
    // Evaluates a pooled hit sphere at the hit; false when the rest of the message must be
    // dropped (no catalogue entry or no radius for the hit type; logged).
    bool ExecuteHitSphere(TypeOfHit typeOfHit, engine::Vector3 hit, engine::Vector3 normal, const std::string& weaponID,
                          float damage, ImpactMaterial& material, bool allowSound);
    void SpawnBulletImpact(TypeOfHit type, engine::Vector3 hitPosition, engine::Vector3 normal, ImpactMaterial material,
                           bool isBreakable) override;
    BulletHoleEntity* GetBulletHole() override;
    void RemoveAllBulletholes();
    void CheckNearHit(engine::Vector3 sourcePosition, engine::Vector3 hitPosition);
    // Creation: takes the 100 bullet holes from the pool.
    void FillBulletHoles();

    // ---- network listener operations
    void OnMatchCustomSettingsUpdated(const NetworkHashtable& table) override;
    void OnMatchCanceled() override;
    void OnMatchStarted() override;
    void OnMatchStreamReceived() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender, const std::string& weaponID,
                      engine::Vector3 originPos) override;
    void OnSpottedEnemies(const NetworkHashtable& table) override;

    // ---- IMatchFrontend (the network manager's view of the mode and its HUD)
    bool gameModeExists() const override { return true; }
    bool hudExists() const override { return uiManager() != nullptr; }
    void ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                        int languageKey) override;
    void SetHudTime(float seconds) override;
    void ShowSimpleModal(const SimpleModal& modal) override;

    // ---- lifecycle
    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "GameMode"; }

    // The texts of the two fatal messages.
    static constexpr const char* kNoMatchTitle = "No match detected while initializing gamemode";
    static constexpr const char* kNoMatchText =
        "There was an issue while you tried to initialize the gamemode, you either got disconnected or there was an "
        "fatal error.";
    static constexpr const char* kDisbandedTitle = "Lobby has been disbanded";
    static constexpr const char* kDisbandedText =
        "The minimum amount of players the match required weren't connected anymore, so the match closed. Please "
        "requeue to find another match!";

    // Opens a simple modal window with the title and text.
    static void OpenModal(const std::string& title, const std::string& text);

protected:
    // The victim's operator (one not in use included), or none.
    static IOperatorDeathHandler* FindOperatorOf(const MatchPlayer& victim);

private:
    void LoadAuthoredTimelinesAndPrePool();
    void LoadAuthoredImpacts();
    void Subscribe();
    void Unsubscribe();
    void StopTension();
    engine::Ref<GameplayUIManager> uiManager_;
    // The HUD manager the match stream writes the clock to (kept once found).
    GameplayUIManager* StreamUiManager();
    std::vector<engine::Ref<SpawnPointLogic>> _spawnPoints;
    bool spawnPointsFound_ = false;
    bool setUp_ = false;
    engine::ServiceToken frontendService_;
    engine::ServiceToken preloaderService_;
    engine::ServiceToken controllableService_;
    engine::ServiceToken fortifyService_;
    engine::ServiceToken impactService_;  // the shots' impacts (IBulletImpactSpawner)
};

}  // namespace quelmark::match
