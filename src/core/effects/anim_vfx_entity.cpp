/*
 * Registers the overlay effect entity for reflection on top of its Entity base, exposing its
 * animators.
 */
#include "core/effects/anim_vfx_entity.hpp"

#include "engine/reflect.hpp"

using QmAnimVFXEntity = quelmark::AnimVFXEntity;
QM_REFLECT(QmAnimVFXEntity) {
    engine::reflect::Type<quelmark::AnimVFXEntity>("AnimVFXEntity")
        .Base<quelmark::Entity>()
        .Field("animators", &quelmark::AnimVFXEntity::animators);
}
