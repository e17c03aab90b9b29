#pragma once
// Fills the networked-value registry when created (default codecs, then the stored list of
// record classes) and empties it when destroyed.

#include <vector>

#include "engine/gameobject.hpp"
#include "net/wire/networked_value.hpp"

namespace quelmark {

class UnityDarkRiftManager : public engine::Component {
public:
    // One entry per registered record class (DarkRiftManager::InitializeForUnity makes it).
    std::vector<NetworkValueTypeData> customSerializeableTypeNames;

    static UnityDarkRiftManager* Instance() { return instance_.get(); }

    // Runs the start-up registration (called from Awake; call again after filling the list
    // when the component was created before its list).
    void Initialize();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<UnityDarkRiftManager> instance_;
    bool initialized_ = false;
};

}  // namespace quelmark
