/*
 * Lets a test script the backend: it fills next, makes calls through the facade, then reads calls
 * and initializeCount to see what was asked. ExecuteFunction records the request and starts the
 * coroutine Answer, which waits out the scripted frames and then takes either the error or the
 * success path. The remaining requests ignore next and answer with fixed data before they return,
 * and a read-only data request is always refused.
 */
#pragma once
// A backend implementation for the facade's tests: every function call is answered from a
// script (a reply text, no function result, or a transport failure), after a number of frames.

#include <optional>
#include <string>
#include <vector>

#include "backend/network_api.hpp"
#include "engine/routine.hpp"

namespace backend_testing {

using namespace quelmark::backend;

// When both are set, failure wins and text is ignored. An empty string in text is still a result,
// unlike nullopt.
struct ScriptedReply {
    std::optional<std::string> text;      // the function result; nothing: the reply carries none
    std::optional<PlayFabError> failure;  // set: the service reports this failure instead
    int frames = 0;                       // frames until the answer (0: at once)
};

class ScriptedAPI : public NetworkAPI {
public:
    using NetworkAPI::cachedData;

    // Not used up by a call: the same reply answers each later function call until the test
    // assigns another.
    ScriptedReply next;
    std::vector<ExecuteFunctionRequest> calls;
    int initializeCount = 0;

    engine::Routine Initialize(std::function<void()> onComplete) override {
        ++initializeCount;
        if (onComplete) onComplete();
        co_return;
    }
    engine::Routine OnEnteringGame() override { co_return; }
    void GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult> success,
                        ErrorCallback) override {
        GetFriendsListResult r;
        r.Friends.resize(2);
        if (success) success(r);
    }
    void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                             SuccessCallback<UpdateUserTitleDisplayNameResult> success, ErrorCallback) override {
        if (success) success({request.DisplayName});
    }
    void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                         ErrorCallback error) override {
        calls.push_back(request);
        // The reply is copied here, so changing next afterwards does not alter an answer still
        // waiting for its frames.
        StartRoutine(Answer(next, request.FunctionName, std::move(success), std::move(error)));
    }
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&, SuccessCallback<GetPlayerCombinedInfoResult> success,
                               ErrorCallback) override {
        GetPlayerCombinedInfoResult r;
        r.PlayFabId = "P1";
        if (success) success(r);
    }
    void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                        ErrorCallback) override {
        // The result carries the number of entries sent: three keys give 3.
        if (success) success({static_cast<uint32_t>(request.Data.size())});
    }
    void GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>, ErrorCallback error) override {
        PlayFabError e;
        e.ErrorMessage = "read-only data refused";
        if (error) error(e);
    }

private:
    // Parameters are taken by value because the coroutine can outlive ExecuteFunction; a reference
    // to the request's name could dangle after the first wait.
    static engine::Routine Answer(ScriptedReply reply, std::string name, SuccessCallback<ExecuteFunctionResult> success,
                                  ErrorCallback error) {
        // With frames at 0 the loop is skipped and nothing suspends here.
        for (int i = 0; i < reply.frames; ++i) co_await engine::NextFrame{};
        if (reply.failure) {
            if (error) error(*reply.failure);
            co_return;
        }
        ExecuteFunctionResult r;
        r.FunctionName = name;
        r.FunctionResult = reply.text;
        if (success) success(r);
    }
};

}  // namespace backend_testing
