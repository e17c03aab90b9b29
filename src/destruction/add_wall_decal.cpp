/*
 * Hides a wall shard's object through a short routine and describes two component types to the
 * engine's reflection, the second one taken from the conversion jobs. RegisterDecalTypes runs both
 * descriptions.
 */
#include "destruction/add_wall_decal.hpp"

#include "destruction/conversion_jobs.hpp"
#include "engine/reflect.hpp"

namespace quelmark::destruction {

engine::Routine AddWallDecal::AddWallDecals(engine::Ref<engine::GameObject> currentShard) {
    // An empty reference skips the hiding, but the routine still waits its 0.01 s.
    if (engine::GameObject* shard = currentShard.get()) shard->SetActive(false);
    co_await engine::WaitSecondsRealtime{0.01f};
}

}  // namespace quelmark::destruction

using QmAddWallDecal = quelmark::destruction::AddWallDecal;
// The unqualified alias gives the macro a plain name to build QmReflect_QmAddWallDecal from.
QM_REFLECT(QmAddWallDecal) {
    using T = quelmark::destruction::AddWallDecal;
    engine::reflect::Type<T>("AddWallDecal").Base<engine::Component>();
}
using QmDestructionObject = quelmark::destruction::DestructionObject;
QM_REFLECT(QmDestructionObject) {
    using T = quelmark::destruction::DestructionObject;
    engine::reflect::Type<T>("DestructionObject")
        .Base<engine::Component>()
        .Field("disableViewPlanePreview", &T::disableViewPlanePreview)
        .Field("disableOnStart", &T::disableOnStart)
        .Field("disableOnEnable", &T::disableOnEnable);
}

namespace quelmark::destruction {
void RegisterDecalTypes() {
    QmReflect_QmAddWallDecal();
    QmReflect_QmDestructionObject();
}
}  // namespace quelmark::destruction
