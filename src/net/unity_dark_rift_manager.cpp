#include "net/unity_dark_rift_manager.hpp"

#include "engine/log.hpp"

namespace quelmark {

void UnityDarkRiftManager::Awake() {
    if (!instance_) instance_ = this;
    Initialize();
}

void UnityDarkRiftManager::Initialize() {
    DarkRiftManager::InitializeDefaultTypes();
    for (auto& entry : customSerializeableTypeNames) {
        try {
            NetworkedValueAttribute a = NetworkedValueAttribute::CreateFrom(entry);
            if (a.BindToTypeName.empty()) a.BindToTypeName = a.DefaultTypeName;
            NetworkedValue::SupportedCustomTypes().push_back(std::move(a));
        } catch (const std::exception& e) {
            engine::Debug::LogError("Couldn't support " + entry.TypeName +
                                    " while trying to create a NetworkedValueAttribute in the UnityDarkRiftManager for it\n" +
                                    e.what());
        }
    }
    engine::Debug::Log("Found " + std::to_string(customSerializeableTypeNames.size()) + " Custom Types for the network");
    initialized_ = true;
}

void UnityDarkRiftManager::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
    DarkRiftManager::Dispose();
}

}  // namespace quelmark
