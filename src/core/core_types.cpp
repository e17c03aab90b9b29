#include "core/core_types.hpp"

#include "core/save_load_manager.hpp"
#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmStartUp);
QM_REFLECT_DECLARE(QmFrameDelayManager);

namespace quelmark {

void RegisterCoreTypes() {
    QmReflect_QmStartUp();
    QmReflect_QmFrameDelayManager();
    RegisterSaveAndSettingsTypes();
}

}  // namespace quelmark
