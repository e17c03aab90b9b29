// libFuzzer entry for JsonManager's reader.
#include "core_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    core_fuzz::FeedJsonManager(data, size);
    return 0;
}
