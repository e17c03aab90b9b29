/*
 * Swaps the scope's models in pairs, showing one and hiding its counterpart; an unset object is
 * skipped, so its partner still changes.
 */
#include "weapons/attachment_entity.hpp"

namespace quelmark {

namespace {
void Show(const engine::Ref<engine::GameObject>& object, bool visible) {
    if (engine::GameObject* go = object.get()) go->SetActive(visible);
}
}  // namespace

void AcogAttachmentEntity::SetScope(bool isADSScope) {
    Show(adsScope, isADSScope);
    Show(fullScope, !isADSScope);
}

void AcogAttachmentEntity::ToggleScope(bool toggle) {
    Show(shaderObject, toggle);
    Show(nonShaderObject, !toggle);
}

}  // namespace quelmark
