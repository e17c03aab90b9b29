#pragma once
// The Titan strike: held in hand, it winds up while the fire control is held and strikes when
// it is released. The arms animation's events time it: ReadyToThrow (wound up) and MiscTrigger
// (the contact), both heard globally. At the contact a damage box is put damageColliderOffset
// in front of the head camera and evaluated like an explosion by the gadget's own detonation
// component on this client, which sends the verified result under the holder's view. The
// gadget then counts as reloading until the reload animation ends (Reloaded).

#include "engine/physics.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/held_gadgets.hpp"

namespace quelmark::gadgets {

class TitanGadget : public Gadget {
public:
    engine::Ref<engine::BoxCollider> damageCollider;
    float damageColliderOffset = 1;
    engine::Ref<DetonationComponent> detonationComponent;
    bool isReadyToThrow = false;
    bool isHolding = false;
    bool hasReleasedBeforeReadyState = false;

    void Initialize() override;
    void Deinitialize() override;
    void Fire() override;
    void OnRelease() override;
    void OnDestroy() override;
    void Update() override;
    // Global ReadyToThrow: acts only for the local player's gadget.
    virtual void ReadyToThrowEvent();
    // Global MiscTrigger: the strike.
    void OnContact();
    // Bound to the end of the reload animation.
    void Reloaded();
    const char* typeName() const override { return "TitanGadget"; }

private:
    void Listen(bool on);
};

}  // namespace quelmark::gadgets
