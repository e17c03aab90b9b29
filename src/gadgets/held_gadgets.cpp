/*
 * Shared behaviour of the held gadgets, written once as a template and instantiated here for each
 * face. Ammunition changes go through SetCurrentAmmo, which stores the count in the useable and
 * then tells the local player's HUD. Overrides that extend a useable step also call the useable's
 * own version.
 */
#include "gadgets/held_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {


template <class Face>
void GadgetOf<Face>::CompleteUse() {
    useCompleted.Invoke();
}

template <class Face>
void GadgetOf<Face>::SetAllowPooling(bool value) {
    // The refill comes before the base call, so the item already has full counts when it is
    // released for pooling.
    if (value) {
        this->SetCurrentAmmoInClip(this->maxAmmoInClip());
        SetCurrentAmmo(this->maxAmmoInTotal());
        this->isReloading = false;
    }
    Useable::SetAllowPooling(value);
}

template <class Face>
void GadgetOf<Face>::SetCurrentAmmo(float value) {
    Useable::SetCurrentAmmo(value);
    const player::PlayerEntity* e = this->playerEntity.get();
    const NetworkView* v = e ? e->view.get() : nullptr;
    // Reads the count back instead of passing value on, because the stored total may have been
    // clamped.
    if (v && v->isMine()) onAmmoChanged.Invoke(this->currentAmmo());
}

template <class Face>
void GadgetOf<Face>::Initialize() {
    Useable::Initialize();
    player::PlayerEntity* e = this->playerEntity.get();
    if (!e) return;
    // Uses find, since operator[] would add an empty entry for a player without an arms animator.
    auto it = e->playerAnimators.find(AnimatorType::ARMS_ANIMATOR);
    if (it != e->playerAnimators.end() && it->second) armsAnimator = it->second;
}

template <class Face>
void GadgetOf<Face>::Unprepare() {
    if (player::PlayerEntity* e = this->playerEntity.get()) e->SetBoolAnimator("Aiming", false, false, true, true);
    Useable::Unprepare();
}

template <class Face>
void GadgetOf<Face>::OnBindingButtonSetup() {
    // Gives a newly bound button its starting count, without waiting for the next change.
    onAmmoChanged.Invoke(this->currentAmmo());
}

template <class Face>
int32_t GadgetOf<Face>::takerPlayerIDHash() const {
    const player::PlayerEntity* e = this->playerEntity.get();
    const NetworkView* v = e ? e->view.get() : nullptr;
    return v ? v->currentPlayerIDHash() : 0;
}

}  // namespace quelmark::gadgets

namespace quelmark::gadgets {

// The member definitions are in this file, so a face without a line here fails to link where those
// members are used. These lines must stay below the definitions: an explicit instantiation covers
// only members already defined.
template class GadgetOf<quelmark::Gadget>;
template class GadgetOf<quelmark::ThrowableGadget>;
template class GadgetOf<quelmark::UtilityUseable>;
template class GadgetOf<quelmark::EmpUtilities>;
template class GadgetOf<quelmark::FortificationUseable>;
template class GadgetOf<quelmark::GrappleGadget>;
template class GadgetOf<ObjectiveUtilityFace>;

namespace {
// A held gadget kind on the useable base, with the gadget's authored event.
template <class T>
engine::reflect::Type<T> GadgetType(const char* name) {
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>().Field("useCompleted", &T::useCompleted);
    return type;
}
}  // namespace

void RegisterHeldGadgetTypes() {
    GadgetType<Gadget>("Gadget");
    RegisterThrowableTypes();
    RegisterUtilityGadgetTypes();
}

}  // namespace quelmark::gadgets
