#pragma once
// The ACOG scope's model: the full and aimed scope objects and the shader and plain lens.

#include "core/services/weapon_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

class AcogAttachmentEntity : public AttachmentEntity {
public:
    engine::Ref<engine::GameObject> fullScope;
    engine::Ref<engine::GameObject> adsScope;
    engine::Ref<engine::GameObject> shaderObject;
    engine::Ref<engine::GameObject> nonShaderObject;

    // True shows the aimed scope and hides the full one; false the reverse.
    void SetScope(bool isADSScope);
    // True shows the shader lens and hides the plain one; false the reverse.
    void ToggleScope(bool toggle);

    const char* typeName() const override { return "AcogAttachmentEntity"; }
};

}  // namespace quelmark
