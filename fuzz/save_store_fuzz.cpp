// libFuzzer entry for the save store's reader.
#include "core_fuzz_body.hpp"
#include "engine/gameobject.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs for the first input only, because the component must be created after Prepare has reset
    // the runtime; later inputs reuse it and overwrite the same file.
    static const std::string path = [] {
        const auto& dir = fuzz_support::Prepare();
        engine::GameObject::Create("SaveLoadManager")->AddComponent<quelmark::SaveLoadManager>();
        return (dir / "fuzz.saveloadmanager").string();
    }();
    core_fuzz::FeedSaveFile(data, size, path);
    return 0;
}
