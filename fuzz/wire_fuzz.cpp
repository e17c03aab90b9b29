// libFuzzer entry for the message reader.
#include "wire_fuzz_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wire_fuzz::FeedWireInput(data, size);
    return 0;
}
