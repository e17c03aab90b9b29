#pragma once
// Feeds one input to the backend service's reply readers: the input is served by the stand-in
// backend on 127.0.0.1 as the body of every call's reply, first with status 200 (the result
// readers), then with 400 (the error report reader), while the service signs in, calls a
// cloud function, asks for the combined info, the display name, the read-only data and the
// friends list. Bad replies must be reported to the call's error callback, never crash.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/http_backend_service.hpp"
#include "backend/backend_stand_in.hpp"  // under tests/

namespace backend_fuzz {

struct ReplyRig {
    backend_testing::BackendStandIn standIn;
    std::unique_ptr<quelmark::backend::HttpBackendService> service;
    ReplyRig() {
        if (standIn.Start() <= 0) return;
        quelmark::backend::HttpBackendOptions o;
        o.baseAddress = standIn.address();
        o.titleId = "T-fuzz";
        o.timeoutMs = 3000;
        o.maxReplyBytes = 64 * 1024;
        service = quelmark::backend::HttpBackendService::Create(o);
    }
};

inline ReplyRig& Rig() {
    static ReplyRig rig;
    return rig;
}

inline void FeedBackendReply(const uint8_t* data, size_t size) {
    using namespace quelmark::backend;
    ReplyRig& rig = Rig();
    if (!rig.service) return;
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (int status : {200, 400}) {
        for (const char* route : {"POST /v1/auth/device", "POST /v1/functions/GetPlayerLevel", "POST /v1/player/combined-info",
                                  "POST /v1/player/display-name", "POST /v1/player/read-only-data", "GET /v1/friends"})
            rig.standIn.Set(route, {status, body});
        int pending = 0;
        // Each call ends in exactly one of its callbacks; waited for with a bound.
        auto run = [&](const std::function<void(std::function<void()>)>& call) {
            ++pending;
            call([&pending] { --pending; });
        };
        auto ignore = [](auto done) { return [done](const auto&) { done(); }; };
        run([&](auto done) { rig.service->SignInWithDevice({"dev-1", "Model X", "Linux", true}, ignore(done), ignore(done)); });
        ExecuteFunctionRequest function;
        function.Entity = {"E-1", "title_player_account"};
        function.FunctionName = "GetPlayerLevel";
        run([&](auto done) { rig.service->ExecuteFunction(function, ignore(done), ignore(done)); });
        GetPlayerCombinedInfoRequest info;
        info.InfoRequestParameters.GetPlayerProfile = true;
        info.InfoRequestParameters.GetUserVirtualCurrency = true;
        info.InfoRequestParameters.GetUserData = true;
        run([&](auto done) { rig.service->GetPlayerCombinedInfo(info, ignore(done), ignore(done)); });
        run([&](auto done) { rig.service->UpdateUserTitleDisplayName({"Rook"}, ignore(done), ignore(done)); });
        GetUserDataRequest readOnly;
        readOnly.Keys = {"Rank"};
        run([&](auto done) { rig.service->GetUserReadOnlyData(readOnly, ignore(done), ignore(done)); });
        run([&](auto done) { rig.service->GetFriendsList({}, ignore(done), ignore(done)); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pending > 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            rig.service->Poll();
        }
    }
}

}  // namespace backend_fuzz
