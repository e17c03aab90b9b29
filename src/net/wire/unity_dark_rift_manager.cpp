/*
 * Sets up the networked value types when the manager component wakes and disposes of that setup
 * when it is destroyed. The default types are initialised first, then each configured entry is
 * turned into an attribute and appended to the supported custom types. The reflection blocks at
 * the end expose those entries by field name.
 */
#include "net/wire/unity_dark_rift_manager.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void UnityDarkRiftManager::Awake() {
    // The first manager to wake keeps the instance pointer; a later one does not displace it.
    if (!instance_) instance_ = this;
    engine::DontDestroyOnLoad(&gameObject());  // the registry lives as long as the manager
    Initialize();
}

void UnityDarkRiftManager::Initialize() {
    DarkRiftManager::InitializeDefaultTypes();
    for (auto& entry : customSerializeableTypeNames) {
        // Each entry has its own try, so one that cannot be created is logged and the rest are
        // still added.
        try {
            NetworkedValueAttribute a = NetworkedValueAttribute::CreateFrom(entry);
            // An entry without a bind name is bound under its default type name.
            if (a.BindToTypeName.empty()) a.BindToTypeName = a.DefaultTypeName;
            NetworkedValue::SupportedCustomTypes().push_back(std::move(a));
        } catch (const std::exception& e) {
            engine::Debug::LogError("Couldn't support " + entry.TypeName +
                                    " while trying to create a NetworkedValueAttribute in the UnityDarkRiftManager for it\n" +
                                    e.what());
        }
    }
    // Counts the configured entries, including those that failed above.
    engine::Debug::Log("Found " + std::to_string(customSerializeableTypeNames.size()) + " Custom Types for the network");
    initialized_ = true;
}

void UnityDarkRiftManager::OnDestroy() {
    // Only the manager that holds the pointer clears it.
    if (instance_ == this) instance_ = nullptr;
    DarkRiftManager::Dispose();
}

}  // namespace quelmark

using QmNetworkValueTypeData = quelmark::NetworkValueTypeData;
QM_REFLECT(QmNetworkValueTypeData) {
    engine::reflect::Type<quelmark::NetworkValueTypeData>("NetworkValueTypeData")
        .Field("BindToTypeName", &quelmark::NetworkValueTypeData::BindToTypeName)
        .Field("TypeName", &quelmark::NetworkValueTypeData::TypeName);
}

using QmUnityDarkRiftManager = quelmark::UnityDarkRiftManager;
QM_REFLECT(QmUnityDarkRiftManager) {
    // Describes the entry type first, so it is registered before the list field below.
    QmReflect_QmNetworkValueTypeData();
    engine::reflect::Type<quelmark::UnityDarkRiftManager>("UnityDarkRiftManager")
        .Base<engine::Component>()
        .Field("customSerializeableTypeNames", &quelmark::UnityDarkRiftManager::customSerializeableTypeNames);
}
