#include "player/controllers.hpp"

#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_model_entity.hpp"

QM_REFLECT(QmUpperIKRotation) {
    using T = quelmark::player::UpperIKRotation;
    engine::reflect::Type<T>("UpperIKRotation")
        .Base<engine::Component>()
        .Field("entity", &T::entity)
        .Field("aimSolverTarget", &T::aimSolverTarget)
        .Field("lookAtSolverTarget", &T::lookAtSolverTarget);
}
