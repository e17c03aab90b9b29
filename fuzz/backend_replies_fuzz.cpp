// libFuzzer entry for the backend service's reply readers.
#include "backend_replies_fuzz_body.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    backend_fuzz::FeedBackendReply(data, size);
    return 0;
}
