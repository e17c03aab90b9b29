// libFuzzer entry for the network manager's handling of the game-server catalogue.
#include "fuzz_support.hpp"
#include "net_fuzz_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Prepare();
    net_fuzz::FeedMessage(net_fuzz::Catalogue::GameServer, data, size);
    return 0;
}
