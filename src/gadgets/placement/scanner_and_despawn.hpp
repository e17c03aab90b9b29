#pragma once
// The sticky scanner: thrown as a physics object, it sticks to a surface of collisionLayers
// with its up axis along the normal the thrower recorded ("normals"), and every frame marks
// each player this client runs (its own operator, except on the owner's client, and the bots
// it controls) who is in scanRadius, in sight, not a defender and not its owner: one count of
// DEVIL, and "PlayerSpotted" to all lights it for glowTime and pings.
// The structure despawn check: once started it tests at once and every checkInterval seconds
// whether anything of checkLayerMask is left within sphereRadius; when nothing is, it shows the
// despawn effect and asks the network to destroy the object.

#include <vector>

#include "core/services/audio_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/placeable.hpp"
#include "player/player_entity.hpp"

namespace quelmark::gadgets {

class DevilPlaceableGadget : public Placeable {
public:
    uint32_t collisionLayers = 0;
    uint32_t blockingLayers = 0;
    engine::Ref<engine::Rigidbody> rigidBody;
    float scanRadius = 0;
    GlobalFmodEvent stickSound;
    std::string pingSound;
    engine::Ref<engine::GameObject> detectLight;
    float glowTime = 0;
    engine::RoutineHandle pingTimerCoroutine;
    engine::Vector3 cachedNormals{};

    void Awake() override;
    void OnDestroy() override {
        scannerLinks_.Leave();
        Placeable::OnDestroy();
    }
    void ObjectInstantiated(const NetworkHashtable& hashtable) override;
    void DisposeObject() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Update() override;
    // The local player's operator, or none.
    virtual player::PlayerEntity* client() const;
    void CheckAllControlledPlayers();
    void CheckIfOperatorInRange(player::PlayerEntity* player);
    // A remote call: the light for glowTime and the ping.
    void PlayerSpotted();
    const char* typeName() const override { return "DevilPlaceableGadget"; }

private:
    engine::Routine GlowTimer();
    ViewLinks scannerLinks_;
};

class CheckForLayerDespawn : public engine::Component {
public:
    uint32_t checkLayerMask = 0;
    IdentityPtr despawnParticle;
    engine::AssetReference despawnParticleAsset;
    float checkInterval = 1;
    float sphereRadius = 1;
    engine::Ref<Placeable> placeable;
    engine::RoutineHandle checkForStructureCoroutine;

    void OnValidate();
    void Awake() override;
    void OnDisable() override;
    // Starts the test loop unless one runs.
    void OnPlace();
    void OnRemoved();
    const char* typeName() const override { return "CheckForLayerDespawn"; }

private:
    static engine::Routine CheckForStructure(engine::Ref<CheckForLayerDespawn> self);
};

}  // namespace quelmark::gadgets
