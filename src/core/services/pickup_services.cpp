/*
 * Runs timed grabs: a taker asks for an object, a routine waits grabTime seconds, then the object
 * is handed over or taken back and removed. PickUp refuses when there is nothing to give, and
 * StartGrab starts the shared routine that ends in the type's Give; Grabbable runs a routine of
 * its own. Both routines hold engine references across the wait, and grabRoutine_ keeps a second
 * grab from starting while one runs.
 */
#include "core/services/pickup_services.hpp"

#include "core/services/gadget_services.hpp"
#include "engine/reflect.hpp"
#include "engine/routine.hpp"

using QmBasicInteractable = quelmark::BasicInteractable;
QM_REFLECT(QmBasicInteractable) {
    engine::reflect::Type<quelmark::BasicInteractable>("BasicInteractable")
        .Base<engine::Component>()
        .Field("grabTime", &quelmark::BasicInteractable::grabTime);
}
using QmPickupItem = quelmark::PickupItem;
QM_REFLECT(QmPickupItem) {
    engine::reflect::Type<quelmark::PickupItem>("PickupItem")
        .Base<quelmark::BasicInteractable>()
        .Field("ammoOverride", &quelmark::PickupItem::ammoOverride);
}
using QmPickupAttachment = quelmark::PickupAttachment;
QM_REFLECT(QmPickupAttachment) {
    engine::reflect::Type<quelmark::PickupAttachment>("PickupAttachment").Base<quelmark::BasicInteractable>();
}
using QmGrabbable = quelmark::Grabbable;
QM_REFLECT(QmGrabbable) {
    engine::reflect::Type<quelmark::Grabbable>("Grabbable")
        .Base<engine::Component>()
        .Field("ownerPlayerIDHash", &quelmark::Grabbable::ownerPlayerIDHash)
        .Field("grabTime", &quelmark::Grabbable::grabTime)
        .Field("ownerIGrabbable", &quelmark::Grabbable::ownerIGrabbable);
}

namespace quelmark {

void RegisterPickupServiceTypes() {
    QmReflect_QmBasicInteractable();
    QmReflect_QmPickupItem();
    QmReflect_QmPickupAttachment();
    QmReflect_QmGrabbable();
}

namespace {

// Both references are resolved after the wait because either object may be gone by then; in that
// case nothing is given and the item is not destroyed here. Otherwise giving comes before
// destroying, since Give still reads the item's fields.
engine::Routine GrabThenGive(engine::Ref<BasicInteractable> self, engine::Ref<engine::Component> receiver, float seconds,
                             void (*give)(BasicInteractable&, IPickupReceiver&)) {
    if (seconds > 0) co_await engine::WaitSeconds{seconds};
    BasicInteractable* item = self.get();
    auto* taker = dynamic_cast<IPickupReceiver*>(receiver.get());
    if (!item || !taker) co_return;
    give(*item, *taker);
    engine::Destroy(&item->gameObject());
}

}  // namespace

bool BasicInteractable::StartGrab(IPickupReceiver& receiver) {
    // The routine holds the receiver by engine reference, so one that is not a component is
    // refused.
    auto* component = dynamic_cast<engine::Component*>(&receiver);
    if (!component || grabRoutine_.running()) return false;
    grabRoutine_ = StartRoutine(GrabThenGive(engine::Ref<BasicInteractable>(this), engine::Ref<engine::Component>(component),
                                             grabTime, [](BasicInteractable& item, IPickupReceiver& taker) {
                                                 item.Give(taker);
                                             }));
    return true;
}

bool PickupItem::PickUp(IPickupReceiver& receiver) {
    if (!item) return false;
    return StartGrab(receiver);
}

void PickupItem::Give(IPickupReceiver& receiver) { receiver.PickUpItem(item, attachments, ammoOverride); }

bool PickupAttachment::PickUp(IPickupReceiver& receiver) {
    if (attachments.empty()) return false;
    return StartGrab(receiver);
}

void PickupAttachment::Give(IPickupReceiver& receiver) { receiver.PickupAttachment(attachments); }

bool Grabbable::Remove(IGrabTaker& gadget, int32_t playerIDHash) {
    auto* component = dynamic_cast<engine::Component*>(&gadget);
    if (!component || grabRoutine_.running()) return false;
    // A zero hash falls back to the gadget's own player. With owner 7 and hash 0, taker 7 may grab
    // and taker 9 is refused; owner 0 lets anyone take the object.
    const int32_t asker = playerIDHash != 0 ? playerIDHash : gadget.takerPlayerIDHash();
    if (ownerPlayerIDHash != 0 && asker != ownerPlayerIDHash) return false;
    // State is passed as parameters, which are copied into the coroutine frame; captures would end
    // with the temporary lambda while the routine still waits.
    grabRoutine_ = StartRoutine([](engine::Ref<Grabbable> self, engine::Ref<engine::Component> taker,
                                   float seconds) -> engine::Routine {
        if (seconds > 0) co_await engine::WaitSeconds{seconds};
        Grabbable* grabbable = self.get();
        if (!grabbable) co_return;
        // If the taker is gone, only the charge is skipped; the object is still removed.
        if (auto* charge = dynamic_cast<IGrabTaker*>(taker.get())) charge->TakeBackCharge();
        if (auto* own = dynamic_cast<IGrabbable*>(grabbable->ownerIGrabbable.get())) own->Remove();
        else engine::Destroy(&grabbable->gameObject());
    }(engine::Ref<Grabbable>(this), engine::Ref<engine::Component>(component), grabTime));
    return true;
}

}  // namespace quelmark
