// libFuzzer entry for the asset manifest.
#include "engine_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine_fuzz::FeedManifest(data, size, fuzz_support::Prepare() / "assets");
    return 0;
}
