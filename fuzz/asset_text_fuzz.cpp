// libFuzzer entry for the engine's asset-text readers (clips, animator and override
// controllers, prefabs, materials, timelines, input axes, sprite atlases, audio mixers; the
// first byte picks one).
#include "engine_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    engine_fuzz::FeedAssetText(data, size, fuzz_support::Prepare() / "assets");
    return 0;
}
