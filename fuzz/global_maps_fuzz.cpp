// libFuzzer entry for the reader of the package of every playable map.
#include "fuzz_support.hpp"
#include "match_fuzz_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    match_fuzz::FeedGlobalMaps(data, size);
    return 0;
}
