/*
 * Reads a saved on/off value and applies it to two scene objects, then registers the reflected
 * types of the lighting components. LoadSavedData does the work and runs from two places, once
 * from Start and again each time the global load event fires, so it has to be repeatable and keeps
 * no state between runs.
 */
#include "core/lighting_load_data.hpp"

#include "core/dynamic_settings.hpp"
#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"

namespace quelmark {

void RealtimeLightingLoadData::LoadSavedData() {
    std::string text;
    // Without usable save data the scene keeps its authored state, and the same holds when the
    // parse below yields no record.
    if (!SaveLoadManager::ValidateSaveData(SAVE_KEY, text)) return;
    auto rec = engine::JsonUtility::FromJson<BoolSaveData>(text, "save data '" + SAVE_KEY + "'");
    if (!rec) return;
    // With savedData true the object is shown and the sun casts soft shadows; with false it is
    // hidden and shadows are off. A missing object is skipped silently, while a missing sun is
    // logged.
    if (engine::GameObject* go = toggleGameobject.get()) go->SetActive(rec->savedData);
    if (engine::Light* sun = realtimeSun.get())
        sun->shadows = rec->savedData ? engine::LightShadows::Soft : engine::LightShadows::None;
    else
        engine::Debug::LogError("Realtime Sun not set in RealtimeLightingLoadData");
}

void RealtimeLightingLoadData::Start() {
    LoadSavedData();
    GlobalTriggerLoadEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&RealtimeLightingLoadData::LoadSavedData>(this));
}

void RealtimeLightingLoadData::OnDestroy() {
    // Names the same method and object as the delegate added in Start, so the event keeps no call
    // into a destroyed component.
    GlobalTriggerLoadEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&RealtimeLightingLoadData::LoadSavedData>(this));
}

}  // namespace quelmark

using QmLightingLoadData = quelmark::RealtimeLightingLoadData;
QM_REFLECT(QmLightingLoadData) {
    using namespace quelmark;
    namespace r = engine::reflect;
    r::Type<RealtimeLightingLoadData>("RealtimeLightingLoadData")
        .Base<engine::Component>()
        .Field("SAVE_KEY", &RealtimeLightingLoadData::SAVE_KEY)
        .Field("toggleGameobject", &RealtimeLightingLoadData::toggleGameobject)
        .Field("realtimeSun", &RealtimeLightingLoadData::realtimeSun)
        .Method("LoadSavedData", &RealtimeLightingLoadData::LoadSavedData);
    r::Type<ApplyGraphicsSettings>("ApplyGraphicsSettings")
        .Base<engine::Component>()
        .Field("performanceShader", &ApplyGraphicsSettings::performanceShader)
        .Field("materials", &ApplyGraphicsSettings::materials)
        .Field("newMaterials", &ApplyGraphicsSettings::newMaterials)
        .Field("meshRenderers", &ApplyGraphicsSettings::meshRenderers)
        .Field("doNotAutoValidate", &ApplyGraphicsSettings::doNotAutoValidate);
    r::Type<RegenerateLights>("RegenerateLights").Base<engine::Component>();
    r::Type<UpdateLightmaprResolution>("UpdateLightmaprResolution").Base<engine::Component>();
}

void quelmark::RegisterLightingLoadDataTypes() { QmReflect_QmLightingLoadData(); }
