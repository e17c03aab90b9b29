// libFuzzer entry for the bots' tree-asset reader.
#include "ai_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    ai_fuzz::FeedTreeAsset(data, size);
    return 0;
}
