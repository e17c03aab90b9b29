#pragma once
// The operator's controllable view: the first-person body the player steers, and on other
// clients the receiving end of the operator's stream (camera angles, lean, stance and the roll
// of the body root). It carries the operator's synchronised state record (OperatorStateData).
//
// The operator's part of each stream tick is 30 bytes: camera pitch and yaw, lean control and
// lean selector (four float32), the stance (uint16), then the x, y and z of the body root's
// local rotation (three float32). The sender writes the quaternion with w >= 0 (all four
// negated otherwise); the receiver rebuilds w = sqrt(max(0, 1 - x² - y² - z²)) and normalises,
// so the rest pose and the half-turn roll arrive exactly.

#include <cstdint>
#include <memory>
#include <string>

#include "core/event_manager.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/math.hpp"
#include "net/replication/streams.hpp"
#include "player/networked_controller.hpp"
#include "player/operator_state_data.hpp"

namespace quelmark {
class Useable;
class OperatorInputsComponent;
}  // namespace quelmark
namespace quelmark::weapons {
class WeaponController;
}

namespace quelmark::player {

class PlayerEntity;
class MovementController;

// Raised with the new stance whenever the streamed stance changes.
class StanceStateChanged : public EventManager<StanceStateChanged, StanceState> {};

// One tick of the operator stream.
struct OperatorStreamSample {
    float cameraRotationX = 0;
    float cameraRotationY = 0;
    float leanControl = 0;
    float leanSelector = 0;
    uint16_t stance = 0;
    engine::Quaternion rootRotation = engine::Quaternion::identity();
};
inline constexpr size_t kOperatorStreamBytes = 30;

void WriteOperatorStream(MessageWriter& w, const OperatorStreamSample& sample);
// Reads one tick. Fewer than 30 bytes left: WireError (nothing read). Non-finite values or a
// stance outside 0..4: false after one warning, the 30 bytes consumed.
bool ReadOperatorStream(MessageReader& r, OperatorStreamSample& sample);
// The body root rotation from the three streamed components.
engine::Quaternion RootRotationFromStream(float x, float y, float z);
// The catalogue item id of an item's identity; empty without one.
std::string ItemIdOf(const Useable* item);

class OperatorController : public NetworkedController<OperatorInputsComponent, OperatorStateData>,
                           public IOperatorDeathHandler {
public:
    static constexpr const char* kControllerTypeName = "OperatorController";

    float cameraRotationX = 0;
    float cameraRotationY = 0;
    engine::Ref<PlayerEntity> playerEntity;
    engine::Ref<MovementController> movementController;
    engine::Ref<weapons::WeaponController> weaponController;
    float leanSelector = 0;
    float leanControl = 0;
    StanceState stanceState = StanceState::Stand;
    std::unique_ptr<StanceStateChanged> stanceStateChanged = std::make_unique<StanceStateChanged>();

    // ---- overrides
    engine::Routine Select(bool ignoreFade) override;
    engine::Routine Deselect(bool ignoreFade) override;
    void ControllerUICompleted(StreamObjectType type) override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // The per-frame stance step of remote copies is the movement controller's own (it runs the
    // transition for every copy not in use here), so this class adds none.
    engine::Routine OnPlayerSpectateInitialize() override;
    void OnPlayerSpectateDeInitalize() override;
    void OnStateDataChanged(std::shared_ptr<OperatorStateData> oldData, std::shared_ptr<OperatorStateData> newData) override;
    virtual void SetCurrentUseable(Useable* prevWeapon, Useable* newWeapon);

    void Awake() override;

    // ---- operations
    void GrappleStanceChanged(StanceState state);
    void ToggleSyncForwardRightAnimatorValues(bool enable);
    void OnStanceStateChanged(StanceState state);
    // Remote call "Revive": raises the health component's onRevived on the owner's client only.
    void Revive();
    void SwitchWeaponFP(const std::string* weaponID);
    Useable* GetUsable(const std::string& id) const;
    void UpdateAmmoInfoOnWeapons(Useable* useable);
    void SwitchToSecurityCamera();
    void HandleDeath(const MatchPlayerPtr& offender, engine::Vector3 position, const std::string& weaponID) override;
    void SwitchThirdPersonWeaponLayer(engine::Component* thirdPersonWeapon, bool enable);

    const char* typeName() const override { return "OperatorController"; }

private:
    engine::Routine OperatorSelect(bool ignoreFade);
    engine::Routine OperatorDeselect(bool ignoreFade);
    engine::Transform* masterParent() const;
    MovementController* movement() const;
    weapons::WeaponController* weapons() const;
};

}  // namespace quelmark::player
