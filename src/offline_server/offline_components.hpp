#pragma once
// The in-process match server's authority components (base: OfflineComponent,
// net/replication/network_view.hpp). Each sits on a networked object in offline play only and
// does one concern of the server's work: health, knock-out and death of operators and other
// damageable objects; markers and detection; the objective item; explosions; destructible
// surfaces and fortifications; the spawn points and the capture area. Objects name them by
// their registered type names (RegisterOfflineComponentTypes).
//
// The server's health record of a damageable object is its own (a copy of the object's
// authored health): the client applies the health messages to the view's record, and the
// server's record is applied to the view after each change, so a hit is taken once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/event_manager.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "offline_server/classic.hpp"
#include "player/hitable.hpp"
#include "player/stats.hpp"

namespace quelmark::match {
class ClassicSpawnPoint;
}

namespace quelmark::offline_server {

class OfflineDetonationComponent;
class OfflineFortification;
class OfflineFortificationHitable;

// A component of an object that hears when the object's marker is detected.
class IOfflineDetectionListener {
public:
    virtual ~IOfflineDetectionListener() = default;
    virtual void Detected(const MatchPlayerPtr& player) = 0;
};

// ---------------------------------------------------------------- the small ones

// Marks a drone for the server.
class OfflineDrone : public OfflineComponent {
public:
    const char* typeName() const override { return "OfflineDrone"; }
};

// A spawn point the players vote for.
class OfflineSpawnpoint : public OfflineComponent {
public:
    int32_t votes() const { return votes_; }
    // Stores the count here and under "votes" in the object's table (no message).
    void SetVotes(int32_t value);
    const char* typeName() const override { return "OfflineSpawnpoint"; }

private:
    int32_t votes_ = 0;
};

// The capture progress (0 to 1) of the secure-the-area objective.
class OfflineAreaToCapture : public OfflineComponent {
public:
    float currentWeight() const { return currentWeight_; }
    // Publishes "currentWeight", then stores it.
    void SetCurrentWeight(float value);
    // Stores the current value under "currentWeight" without a message.
    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    const char* typeName() const override { return "OfflineAreaToCapture"; }

private:
    float currentWeight_ = 0;
};

// ---------------------------------------------------------------- damage, knock-out, death

class ValidateKnockedOutPlayersEvent : public EventManager<ValidateKnockedOutPlayersEvent, PlayerSide> {};
class OnObjectiveClaimedByPlayerEvent : public EventManager<OnObjectiveClaimedByPlayerEvent, MatchPlayerPtr> {};
class OnObjectiveUnclaimedByPlayerEvent : public EventManager<OnObjectiveUnclaimedByPlayerEvent, MatchPlayerPtr> {};

// A damageable object: hits and explosions take its health; at zero it is destroyed.
class OfflineHitable : public OfflineComponent {
public:
    // The intel line of an object destroyed by damage (the server's intel rule gives the amount).
    static constexpr const char* kDestroyedIntelText = "Destroyed";

    engine::Ref<player::Hitable> hitable;  // the object's damageable part, taken at creation
    NetworkedObjectPtr lastOffenderObject;  // the source of the last hit that was not lethal
    std::string lastOffenderWeapon;

    void Awake() override;
    // Stores the record and adds the health record under "healthStat" (an existing key is
    // reported by the table and kept).
    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;

    // A reported hit by the offender's object.
    virtual void ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest& request);
    // An explosion's verified result.
    virtual void ApplyDamage(OfflineDetonationComponent& offenderObject, float damage, engine::Vector3 hitPoint);
    // Full health; AddHealth (16) with the amount restored.
    virtual void ResetHealth();
    // The death record (PlayerDied, 17) after the server's OnPlayerDied and a silent removal.
    virtual void EmitDeathEvent(NetworkedObjectPtr offenderObj, std::string weaponID, bool headshot);
    virtual float RetrieveMaxHealth() const;
    // A hit on an object without body parts: the weapon's curve at the shooter's distance
    // times its Body factor (0 for an unknown weapon or another kind of hit).
    float GetDamage(const HitObjectRequest& request) const;

    // The server's health record.
    player::Stats& health() const { return *health_; }
    const player::StatsPtr& healthRecord() const { return health_; }

    const char* typeName() const override { return "OfflineHitable"; }

protected:
    // Applies the server's health record to the view's synchronised "healthStat".
    void ApplyHealthToView();
    // The object's owner id and the offender's (none for a missing record).
    static std::string OwnerIdOf(const NetworkedObjectPtr& record) { return record ? record->playerID : std::string(); }
    static Guid GuidOf(const NetworkedObjectPtr& record) { return record ? record->gameobjectID : Guid(); }
    // The explosive's position now.
    static engine::Vector3 PositionOf(const OfflineComponent& component);
    void SendDeath(const NetworkedObjectPtr& offender, std::shared_ptr<PlayerDiedEvent> death, bool removeFirst);

    player::StatsPtr health_ = std::make_shared<player::Stats>(0.0f, 100.0f, 100.0f);

private:
    player::StatsPtr applied_ = std::make_shared<player::Stats>();  // handed to the view, reused
};

// An operator's health: body parts, spawn protection, tiers, knock-out, bleed-out and revive.
class OfflinePlayerHitable : public OfflineHitable {
public:
    static constexpr float kKnockedOutHealth = 25.0f;
    static constexpr float kBleedOutSeconds = 25.0f;

    engine::RoutineHandle spawnProtectionRoutine;
    engine::RoutineHandle knockedOutCoroutine;
    bool wasKnockedOutAlready = false;  // set by a revive: one knock-out per life
    BodyPartTypes lastBodyPartHit = BodyPartTypes::Body;
    std::unique_ptr<ValidateKnockedOutPlayersEvent> validateKnockedOutPlayersEvent =
        std::make_unique<ValidateKnockedOutPlayersEvent>();

    bool isKnockedOut() const { return isKnockedOut_; }
    // Publishes "isKnockedOut"; false also stops the bleed-out.
    void SetIsKnockedOut(bool value);
    // "inSpawnProtection" in the object's table (false when absent); writing publishes it.
    bool inSpawnProtection() const;
    void SetInSpawnProtection(bool value);

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    // Handles only "Revive".
    bool RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                     const std::vector<std::shared_ptr<NetworkedValue>>& arguments) override;
    void ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest& request) override;
    void ApplyDamage(OfflineDetonationComponent& offenderObject, float damage, engine::Vector3 hitPoint) override;
    // (Re)starts spawn protection for the mode data's time.
    void EnableSpawnProtection();
    // Knocks the player out, or ends the life when no teammate stands.
    void HandleKnockOutOnHit();

    const char* typeName() const override { return "OfflinePlayerHitable"; }

private:
    engine::Routine SpawnProtection(float seconds);
    engine::Routine BleedOut();
    bool HasStandingTeammate(const MatchPlayer& owner) const;
    bool isKnockedOut_ = false;
};

// An operator's objective and spawn-protection flags.
class OfflineOperator : public OfflineComponent {
public:
    static constexpr float kSpawnProtectionRealSeconds = 3.0f;

    std::unique_ptr<OnObjectiveClaimedByPlayerEvent> onObjectiveClaimedByPlayerEvent =
        std::make_unique<OnObjectiveClaimedByPlayerEvent>();
    // Raised when the operator's player lets his objective go (his "Drop" control).
    std::unique_ptr<OnObjectiveUnclaimedByPlayerEvent> onObjectiveUnclaimedByPlayerEvent =
        std::make_unique<OnObjectiveUnclaimedByPlayerEvent>();
    engine::RoutineHandle spawnProtectionCoroutine;

    bool hasObjective() const { return hasObjective_; }
    // Stores it and publishes "hasObjective".
    void SetHasObjective(bool value);
    bool inSpawnProtection() const;
    bool isInSpawnProtection() const { return inSpawnProtection(); }
    void SetInSpawnProtection(bool value);
    // Ends spawn protection now (the running wait is stopped).
    void EndSpawnProtection();
    // true: raises the claimed event with the player controlling the operator; then writes.
    void SetObjectiveState(bool value);

    // "hasObjective" false from the operator's own player while he carries the objective: the
    // carrier dropped it (stored, then the unclaimed event with him); anything else is not taken.
    bool OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value) override;
    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    const char* typeName() const override { return "OfflineOperator"; }

private:
    engine::Routine SpawnProtectionTimeout();
    bool hasObjective_ = false;
};

// ---------------------------------------------------------------- detection

// A marker: scores and announces a detection of its object.
class OfflineMarkerComponent : public OfflineComponent {
public:
    engine::Ref<MarkerMaintainer> markerMaintainer;
    bool onlyDetectableOnce = true;
    std::vector<IOfflineDetectionListener*> listeners;  // components of the same object

    bool hasBeenDetected() const { return hasBeenDetected_; }
    // A different value publishes "hasBeenDetected", then it is stored.
    void SetHasBeenDetected(bool value);

    // Finds the marker and collects the object's detection listeners in component order.
    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    // The detection score is written to detectionScore (0 for a plain marker).
    virtual void Detected(const MatchPlayerPtr& player, int32_t& detectionScore, bool isOutsideBuilding);

    const char* typeName() const override { return "OfflineMarkerComponent"; }

protected:
    bool hasBeenDetected_ = false;
};

// The marker on an operator: scores 100 (10 when detected before) and marks its owner spotted.
class OfflinePlayerMarker : public OfflineMarkerComponent {
public:
    void Detected(const MatchPlayerPtr& player, int32_t& detectionScore, bool isOutsideBuilding) override;
    const char* typeName() const override { return "OfflinePlayerMarker"; }
};

// ---------------------------------------------------------------- objective item

class OfflineObjectivePlaceable : public OfflineComponent, public IOfflineDetectionListener {
public:
    bool isMainObjective = true;
    // The server as round-based server (none in other modes), asked of the live server.
    IClassic* cqb() const;

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    void Detected(const MatchPlayerPtr& player) override;
    // Handles only "Remove" from an attacker.
    bool RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                     const std::vector<std::shared_ptr<NetworkedValue>>& arguments) override;
    const char* typeName() const override { return "OfflineObjectivePlaceable"; }
};

// ---------------------------------------------------------------- explosions

class OfflineDetonationComponent : public OfflineComponent {
public:
    std::shared_ptr<backend::ExplosiveObject> explosiveObject;  // none when the item is no explosive
    // An explosion under its holder's own view (a grenade going off in the hand): this copy sits
    // on the holder's object for the holder's explosive; it answers no "ExplosionImpact" and the
    // holder is not removed after the damage.
    bool heldByHolder = false;

    // The explosive the holder carries: the first item of the selection the server handed the
    // holder's player that is an explosive (or a gadget whose item is one); none without one.
    static std::shared_ptr<backend::ExplosiveObject> HeldExplosive(const MatchPlayer& holder);
    // The holder's copy for its held explosive, made on first use; none when the object has no
    // owner in the match, no view, or the owner's selection holds no explosive.
    static OfflineDetonationComponent* ForHolder(const NetworkedObjectPtr& holder, const Match* match);

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    // Handles "ExplosionImpact": answers it to all with the position and the blast's reach.
    bool RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                     const std::vector<std::shared_ptr<NetworkedValue>>& arguments) override;
    // Damages each result's object among availableObjects, then destroys itself.
    virtual void VerifiedObjectsInRange(const std::vector<NetworkedObjectPtr>& availableObjects,
                                const std::vector<std::shared_ptr<ExplosiveHitableResult>>& result);
    // The blast's reach: the time of the damage curve's last key (0 without an explosive).
    float Reach() const;
    // The explosive's item id (its record's object id; the held explosive's for a holder).
    std::string ItemId() const;
    engine::Vector3 CurrentPosition() const;

    const char* typeName() const override { return "OfflineDetonationComponent"; }
};

// ---------------------------------------------------------------- surfaces and fortifications

// A destructible surface: keeps the destroyed-shard list the client reports.
class OfflineShardex : public OfflineComponent {
public:
    engine::Ref<IShardexSurface> shardexObject;
    std::shared_ptr<WallSharedIndexer> shardIndexer;
    int32_t totalAmountOfShards = 0;

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    // Takes only "shardIndexer".
    bool OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value) override;
    const char* typeName() const override { return "OfflineShardex"; }
};

class OfflineWallDestruction : public OfflineShardex {
public:
    engine::Ref<IShardexSurface> shardexCustomMesh;
    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    const char* typeName() const override { return "OfflineWallDestruction"; }
};

class OfflineFortification : public OfflineShardex {
public:
    engine::Ref<IFortificationZone> fortificationZone;
    engine::Ref<IShardexSurface> shardexCutMesh;  // the zone's cut-mesh surface
    engine::Ref<OfflineFortificationHitable> offlineFortificationHitable;

    // "constructed" in the object's table (false when absent).
    bool constructed() const;
    // Publishes "constructed", clears and publishes the shard list, resets the melee count.
    void SetConstructed(bool value);
    // Takes "constructed" from any client (a broken barricade's clients set it false) through
    // SetConstructed; a value that is not a boolean is logged and ignored. Else as the surface.
    bool OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value) override;
    // A build gadget's "UpdateFortificationManually" (a build or a take-down committed on its
    // client): the state is kept through SetConstructed, so a late joiner spawns the zone as it
    // stands and the surface starts whole; a non-boolean argument is logged and ignored.
    bool RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                     const std::vector<std::shared_ptr<NetworkedValue>>& arguments) override;

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    // Constructed, in a match, and the server's fortification module allows this zone's kind.
    virtual bool AllowDeconstructing(const MatchPlayerPtr& sender) const;
    // The zone's kind (window when there is no zone).
    virtual Fortifications kind() const;

    const char* typeName() const override { return "OfflineFortification"; }
};

class OfflineFortificationHitable : public OfflineHitable {
public:
    int32_t meleeHitsReceived = 0;
    int32_t maxMeleeHitsCanReceive = 3;
    engine::Ref<OfflineFortification> fortification;

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    void ApplyDamage(const NetworkedObjectPtr& offender, const HitObjectRequest& request) override;
    void ApplyDamage(OfflineDetonationComponent& offenderObject, float damage, engine::Vector3 hitPoint) override;
    const char* typeName() const override { return "OfflineFortificationHitable"; }
};

// ---------------------------------------------------------------- round-based spawn points

class OnSpawnTriggerEnter : public EventManager<OnSpawnTriggerEnter, NetworkedObjectPtr> {};
class OnSpawnTriggerExit : public EventManager<OnSpawnTriggerExit, NetworkedObjectPtr> {};

class OfflineClassicSpawnPoint : public OfflineSpawnpoint, public IOfflineDetectionListener {
public:
    static constexpr int32_t kDetectionIntel = 50;

    OnSpawnTriggerEnter onTriggerEnter;
    OnSpawnTriggerExit onTriggerExit;
    IClassic* cqb() const;
    engine::Ref<match::CQBSpawnPointLogic> cqbSpawnPointLogic;

    bool showInSelection() const { return showInSelection_; }
    void SetShowInSelection(bool value);
    bool isActiveCollider() const { return isActiveCollider_; }
    // A new value publishes and is stored; true builds the trigger volumes.
    void SetIsActiveCollider(bool value);

    void InitializeOfflineServerObject(const NetworkedObjectPtr& record) override;
    void Detected(const MatchPlayerPtr& player) override;
    // Adds a trigger box per box of this point's entry in the mode data.
    virtual void SpawnColliders();
    // This point's entry in the mode data (its side, boxes and child spawns); none when absent.
    std::shared_ptr<match::ClassicSpawnPoint> MapRecord() const;
    // The trigger volumes built so far.
    const std::vector<engine::Ref<engine::BoxCollider>>& triggers() const { return triggers_; }

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    const char* typeName() const override { return "OfflineClassicSpawnPoint"; }

private:
    bool showInSelection_ = false;
    bool isActiveCollider_ = false;
    std::vector<engine::Ref<engine::BoxCollider>> triggers_;
};

// Declares every component above to the type registry (idempotent).
void RegisterOfflineComponentTypes();

}  // namespace quelmark::offline_server
