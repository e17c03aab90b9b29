/*
 * Describes the fortification zone, the grab handle and the destructible surface to the type
 * registry, each as a kind of Component with no fields listed.
 */
#include "core/services/gadget_services.hpp"

#include "core/services/destruction_services.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/reflect.hpp"

using QmFortificationZone = quelmark::IFortificationZone;
QM_REFLECT(QmFortificationZone) {
    engine::reflect::Type<quelmark::IFortificationZone>("IFortificationZone").Base<engine::Component>();
}
using QmGrabbableFace = quelmark::GrabbableFace;
QM_REFLECT(QmGrabbableFace) {
    // The defuser's template names the gadgets' grab handle ("Grabbable" is theirs).
    engine::reflect::Type<quelmark::GrabbableFace>("GrabbableBase").Base<engine::Component>();
}
using QmShardexSurface = quelmark::IShardexSurface;
QM_REFLECT(QmShardexSurface) {
    engine::reflect::Type<quelmark::IShardexSurface>("IShardexSurface").Base<engine::Component>();
}

namespace quelmark {
void RegisterGadgetServiceTypes() {
    QmReflect_QmFortificationZone();
}
// Declared in destruction_services.hpp; it sits here beside the surface's registration body, which
// it runs.
void RegisterDestructionServiceTypes() {
    QmReflect_QmShardexSurface();
}
}  // namespace quelmark
