// libFuzzer entry for the input script reader.
#include "engine_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    engine_fuzz::FeedInputScript(data, size);
    return 0;
}
