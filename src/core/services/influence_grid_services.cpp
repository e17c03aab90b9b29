#include "core/services/influence_grid_services.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmMapInfluenceGrid);

namespace quelmark {

void MapInfluenceGrid::Awake() {
    const engine::reflect::TypeInfo* grid = engine::reflect::Find(kGridTypeName);
    if (!grid || !grid->isComponent()) return;
    for (engine::Component* c : GetComponents<engine::Component>())
        if (grid->Cast(c)) return;
    grid->AddTo(gameObject());
}

void RegisterInfluenceGridServiceTypes() { QmReflect_QmMapInfluenceGrid(); }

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
