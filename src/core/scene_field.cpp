/*
 * Registers the three fields of a scene reference; Reflect is a static member because those fields
 * are private to the class.
 */
#include "core/scene_field.hpp"

#include "engine/reflect.hpp"

namespace quelmark {

void SceneField::Reflect() {
    engine::reflect::Type<SceneField>("SceneField")
        .Field("sceneAsset", &SceneField::sceneAsset_)
        .Field("sceneName", &SceneField::sceneName_)
        .Field("assetPath", &SceneField::assetPath_);
}

}  // namespace quelmark

using QmSceneField = quelmark::SceneField;
QM_REFLECT(QmSceneField) { quelmark::SceneField::Reflect(); }
