// libFuzzer entry for the item asset reader.
#include "backend_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    backend_fuzz::FeedItemAsset(data, size);
    return 0;
}
