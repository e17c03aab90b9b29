/*
 * Lets a scene's settings components bring in their working counterparts, which are known here
 * only by registered type name. On waking, each looks its counterpart up in the reflection
 * registry and adds it to its own object. The reflection blocks at the end list the settings'
 * fields by name, and the registration function runs both blocks.
 */
#include "core/services/influence_grid_services.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmMapInfluenceGrid);
QM_REFLECT_DECLARE(QmMapBotDirectory);

namespace quelmark {

namespace {
// Attaches the registered component of that type beside `self` once.
void AttachBeside(engine::Component& self, const char* typeName) {
    const engine::reflect::TypeInfo* type = engine::reflect::Find(typeName);
    // The lookup is made at this moment and not repeated here, so the counterpart has to be
    // registered before the settings wake.
    if (!type || !type->isComponent()) return;
    // Whatever the type's Cast accepts counts as already attached, so no second one is added.
    for (engine::Component* c : self.GetComponents<engine::Component>())
        if (type->Cast(c)) return;
    type->AddTo(self.gameObject());
}
}  // namespace

void MapInfluenceGrid::Awake() { AttachBeside(*this, kGridTypeName); }

void MapBotDirectory::Awake() { AttachBeside(*this, kDirectoryTypeName); }

void RegisterInfluenceGridServiceTypes() {
    QmReflect_QmMapInfluenceGrid();
    QmReflect_QmMapBotDirectory();
}

}  // namespace quelmark

QM_REFLECT(QmMapInfluenceGrid) {
    using M = quelmark::MapInfluenceGrid;
    engine::reflect::Type<M>("MapInfluenceGrid")
        .Base<engine::Component>()
        .Field("cellSize", &M::cellSize)
        .Field("genBatchSize", &M::genBatchSize)
        .Field("gridOffset", &M::gridOffset)
        .Field("defaultBlockingLayermask", &M::defaultBlockingLayermask)
        .Field("debugGizmos", &M::debugGizmos)
        .Field("debugPosition", &M::debugPosition);
}

QM_REFLECT(QmMapBotDirectory) {
    using M = quelmark::MapBotDirectory;
    engine::reflect::Type<M>("MapBotDirectory")
        .Base<engine::Component>()
        .Field("patrolPoints", &M::patrolPoints)
        .Field("testPositionVolume", &M::testPositionVolume);
}
