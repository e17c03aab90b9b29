#include "core/services/gadget_services.hpp"

#include "core/services/destruction_services.hpp"
#include "engine/reflect.hpp"

using QmFortificationZone = quelmark::FortificationZone;
QM_REFLECT(QmFortificationZone) {
    engine::reflect::Type<quelmark::FortificationZone>("FortificationZone")
        .Base<engine::Component>()
        .Field("fortification", &quelmark::FortificationZone::fortification)
        .Field("constructed", &quelmark::FortificationZone::constructed)
        .Field("inAiUse", &quelmark::FortificationZone::inAiUse);
}
using QmShardexObject = quelmark::ShardexObject;
QM_REFLECT(QmShardexObject) {
    engine::reflect::Type<quelmark::ShardexObject>("ShardexObject").Base<engine::Component>();
}
using QmShardexCustomMesh = quelmark::ShardexCustomMesh;
QM_REFLECT(QmShardexCustomMesh) {
    engine::reflect::Type<quelmark::ShardexCustomMesh>("ShardexCustomMesh").Base<engine::Component>();
}
using QmShardexCutMesh = quelmark::ShardexCutMesh;
QM_REFLECT(QmShardexCutMesh) {
    engine::reflect::Type<quelmark::ShardexCutMesh>("ShardexCutMesh").Base<engine::Component>();
}

namespace quelmark {
void RegisterGadgetServiceTypes() {
    QmReflect_QmFortificationZone();
}
void RegisterDestructionServiceTypes() {
    QmReflect_QmShardexObject();
    QmReflect_QmShardexCustomMesh();
    QmReflect_QmShardexCutMesh();
}
}  // namespace quelmark
