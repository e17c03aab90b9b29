#include "core/services/gadget_services.hpp"

#include "core/services/destruction_services.hpp"
#include "engine/reflect.hpp"

using QmFortificationZone = quelmark::IFortificationZone;
QM_REFLECT(QmFortificationZone) {
    engine::reflect::Type<quelmark::IFortificationZone>("IFortificationZone").Base<engine::Component>();
}
using QmShardexSurface = quelmark::IShardexSurface;
QM_REFLECT(QmShardexSurface) {
    engine::reflect::Type<quelmark::IShardexSurface>("IShardexSurface").Base<engine::Component>();
}

namespace quelmark {
void RegisterGadgetServiceTypes() {
    QmReflect_QmFortificationZone();
}
void RegisterDestructionServiceTypes() {
    QmReflect_QmShardexSurface();
}
}  // namespace quelmark
