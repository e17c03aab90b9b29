/*
 * Drives NetworkAPIManager's request runner against a scripted backend and checks which windows
 * and callbacks follow, and in what order. A case puts a reply in api->next, sends a request and
 * steps frames; the recording window system and the callbacks' marks fill one history that is
 * compared as a whole. The expected path is waiting window, reply, follow-up routine, window
 * closed, then success or error, with the error window before the error callback when it is
 * switched on. Other tests cover the awaited form, the plain operations, replacing the
 * implementation and the log helpers.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/network_api_manager.hpp"
#include "backend_fixture.hpp"
#include "engine/time.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_popup_windows.hpp"

namespace runner_test {

// A reply payload with a dictionary: the engine's utility passes it over, JsonManager reads it.
struct Loadout {
    std::string name;
    std::map<std::string, std::string> tags;
};

}  // namespace runner_test

using RunnerLoadout = runner_test::Loadout;
// Both members are registered, so when a plain reply leaves tags empty this is the reader's doing
// and not a missing field.
QM_REFLECT(RunnerLoadout) {
    engine::reflect::Type<runner_test::Loadout>("RunnerLoadout")
        .Field("name", &runner_test::Loadout::name)
        .Field("tags", &runner_test::Loadout::tags);
}

namespace {

using backend_testing::ScriptedAPI;
using backend_testing::ScriptedReply;
using testing_support::RecordingPopupWindows;
using runner_test::Loadout;
using namespace quelmark::backend;

// Chooses the type that Run is instantiated with: Loadout, ComplexList<Loadout> or int64_t. The
// first two take different JSON readers, the last has no members at all.
enum class Payload { Plain, Extended, Value };

// Turns a payload into text for the history. With name "a" and tags k=v it gives "a|k=v;", and
// with no tags "a|". The map is sorted, so the text is stable.
std::string Describe(const Loadout& l) {
    std::string s = l.name + "|";
    for (const auto& [k, v] : l.tags) s += k + "=" + v + ";";
    return s;
}
std::string Describe(const ComplexList<Loadout>& list) {
    std::string s = "[";
    for (const Loadout& l : list) s += Describe(l) + ",";
    return s + "]";
}
std::string Describe(int64_t v) { return std::to_string(v); }

// A failure of the request itself, as opposed to an "error" member in a reply. The runner is
// expected to join the two texts as "endpoint: message".
PlayFabError Transport() {
    PlayFabError e;
    e.ApiEndpoint = "/CloudScript/ExecuteFunction";
    e.ErrorMessage = "Request timed out";
    return e;
}

struct Case {
    const char* name;
    Payload payload;
    ScriptedReply reply;
    bool showErrorWindow;
    bool withRoutine;
    // The calls on the window system and the test's own marks, in order. "routine" is the
    // follow-up routine's end, "success:<payload>" and "error:<message>" the callbacks.
    std::vector<std::string> expected;
    bool errorWindowWaits = false;  // the error callback comes only after 3 s of real time
};

// Has to stay above kCases: both are filled at start-up in the order they are defined, and the
// table's rows call Opened, which reads this list.
const std::vector<std::string> kOpen = {"ShowWaitingWindow F text"};
std::vector<std::string> Opened(std::vector<std::string> rest) {
    std::vector<std::string> all = kOpen;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}
// The three entries that a shown error adds: window opened, window closed, callback. The " server"
// suffix tells the server-error form from the ordinary one.
std::vector<std::string> ErrorWindow(const std::string& message, bool server) {
    return {"ShowErrorWindow " + message + (server ? " server" : ""), "CloseErrorWindow", "error:" + message};
}
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reply is its JSON text, a transport error and the frames to wait; the two flags after it are
// showErrorWindow and withRoutine. Messages carry the function name as "(F) ", but an empty
// message stays empty without it. In the parse error, the text {"success": has 11 characters, so
// the input ends at column 12; the rest of that line is the JSON library's own wording. With
// neither text nor error the reply counts as having no function result.
const Case kCases[] = {
    {"success, the dictionary of a plain reply stays empty", Payload::Plain,
     {R"({"success":{"name":"a","tags":{"k":"v"},"rank":3},"error":null})", {}, 2}, true, true,
     Opened({"routine", "CloseWaitingWindow", "success:a|"})},
    {"a ComplexList reply reads the dictionary", Payload::Extended,
     {R"({"success":[{"name":"a","tags":{"k":"v"}},{"name":"b"}]})", {}, 1}, true, false,
     Opened({"CloseWaitingWindow", "success:[a|k=v;,b|,]"})},
    {"error set: window for 3 s, then the callback", Payload::Plain, {R"({"error":"Not enough SC"})", {}, 0}, true,
     true, Join(Opened({"routine", "CloseWaitingWindow"}), ErrorWindow("(F) Not enough SC", false)), true},
    {"transport failure: the server-error form", Payload::Plain, {std::nullopt, Transport(), 1}, true, false,
     Join(Opened({"CloseWaitingWindow"}),
          ErrorWindow("(F) /CloudScript/ExecuteFunction: Request timed out", true)),
     true},
    {"empty error and no success: a failure with an empty message", Payload::Plain, {R"({"error":""})", {}, 0}, true,
     false, Join(Opened({"CloseWaitingWindow"}), ErrorWindow("", false)), true},
    {"a null success is no payload", Payload::Extended, {R"({"success":null})", {}, 0}, false, false,
     Opened({"CloseWaitingWindow", "error:"})},
    {"no function result", Payload::Plain, {std::nullopt, {}, 0}, false, true,
     Opened({"routine", "CloseWaitingWindow", "error:(F) Couldnt parse FunctionResult"})},
    {"an unparseable reply fails with the parse error and closes the window", Payload::Plain,
     {"{\"success\":", {}, 1}, false, true,
     Opened({"routine", "CloseWaitingWindow",
             "error:(F) [json.exception.parse_error.101] parse error at line 1, column 12: syntax error while parsing "
             "value - unexpected end of input; expected '[', '{', or a literal"})},
    {"a reply that is no object", Payload::Extended, {"[1]", {}, 0}, false, false,
     Opened({"CloseWaitingWindow", "error:(F) expected a JSON object, got an array"})},
    {"a value-type payload", Payload::Value, {R"({"success":42})", {}, 0}, true, false,
     Opened({"CloseWaitingWindow", "success:42"})},
    {"a failed value-type payload never calls success", Payload::Value, {R"({"success":0,"error":"e"})", {}, 0},
     false, false, Opened({"CloseWaitingWindow", "error:(F) e"})},
    {"error window off: the callback at once, after the routine", Payload::Plain, {std::nullopt, Transport(), 0},
     false, true,
     Opened({"routine", "CloseWaitingWindow", "error:(F) /CloudScript/ExecuteFunction: Request timed out"})},
};

class RequestRunnerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The result is not needed here; the call comes before any request so that the recording
        // window system is in place to take the first window call.
        testing_support::RecordingPopupWindows::instance();
        manager = NetworkAPIManager::instance();
        // Ends the set-up before the next line would call through a null pointer.
        ASSERT_TRUE(manager);
        api = manager->Initialize<ScriptedAPI>({});
        quelmark::JsonManager::RegisterValueTypes<Loadout, std::map<std::string, std::string>>();
    }

    static void Mark(const std::string& what) { RecordingPopupWindows::instance()->Mark(what); }

    // The waiting and error window calls and the marks, in order.
    static std::vector<std::string> History() { return RecordingPopupWindows::instance()->calls(); }

    // Sends one request built from the case, with T as payload type. The callbacks may run after
    // this function has returned, so they capture nothing from c or r; the error callback takes
    // the fixture, which lives as long as the test.
    template <class T>
    void Run(const Case& c) {
        ExecutePlayfabRequest<T> r;
        r.FunctionName = "F";
        r.Parameter = std::string("arg");
        r.LoadingText = "F text";
        r.ShowErrorWindow = c.showErrorWindow;
        r.SuccessCallback = [](const T& v) { Mark("success:" + Describe(v)); };
        r.ErrorCallback = [this](const std::string& m) {
            // Noted with the mark so that the test can tell a callback that waited for the error
            // window from one that came at once.
            errorAt = engine::Time::realtimeSinceStartup();
            Mark("error:" + m);
        };
        if (c.withRoutine)
            r.RoutinesAfterRequest = {[]() -> engine::Routine {
                // Yields a frame before the mark. A runner that started the routine but did not
                // wait for its end would close the waiting window first, and the order in the
                // history would differ.
                co_await engine::NextFrame{};
                Mark("routine");
            }};
        NetworkAPIManager::ExecutePlayFabRequest<T>(std::move(r));
    }

    NetworkAPIManager* manager = nullptr;
    ScriptedAPI* api = nullptr;
    double errorAt = -1;
};

// Runs the table against a fresh fixture per row, since history, log and recorded calls pile up
// otherwise. The first row uses the fixture that the framework has just set up, hence the test on
// the address.
TEST_F(RequestRunnerTest, EachReplyEndsAsItsCaseSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (&c != kCases) {
            TearDown();
            SetUp();
        }
        api->next = c.reply;
        const double start = engine::Time::realtimeSinceStartup();
        switch (c.payload) {
            case Payload::Plain: Run<Loadout>(c); break;
            case Payload::Extended: Run<ComplexList<Loadout>>(c); break;
            case Payload::Value: Run<int64_t>(c); break;
        }
        // The wait must exceed the 3 s of the error window, or the closing entry and the error
        // callback would be absent from the history.
        Frames(200);  // 3.3 s: every case has ended
        EXPECT_EQ(History(), c.expected);
        // Unknown members and nulls in a reply are no errors; only the decoder's refusals log.
        EXPECT_EQ(log.Count(engine::LogType::Error), 0);
        // One call per request, with the parameter and the signed-in entity; nothing is retried.
        ASSERT_EQ(api->calls.size(), 1u);
        EXPECT_EQ(api->calls[0].FunctionName, "F");
        // The parameter travels as JSON, so the text arg comes with its quotation marks.
        EXPECT_EQ(api->calls[0].FunctionParameter.ToJson(), "\"arg\"");
        if (c.errorWindowWaits) {
            // The small tolerance allows for rounding when frame times are added up.
            EXPECT_GE(errorAt - start, 3.0 - 1e-6);
        } else if (errorAt >= 0) {
            EXPECT_LT(errorAt - start, 0.2);
        }
    }
}

// A reply may carry a usable success and still fail: an "error" member that is not null decides,
// whatever its type. A text is used as it is, other values by their JSON text, so 503 gives "(F)
// 503" and an object gives "(F) " and the object.
TEST_F(RequestRunnerTest, AnErrorMemberOfAnotherTypeFailsTheCallForBothReadersWithItsJsonText) {
    const struct {
        const char* name;
        Payload payload;
        const char* reply;
        const char* message;
    } cases[] = {
        {"a number", Payload::Plain, R"({"success":{"name":"a"},"error":503})", "(F) 503"},
        {"an object", Payload::Plain, R"({"success":{"name":"a"},"error":{"code":7}})", R"((F) {"code":7})"},
        {"a bool", Payload::Plain, R"({"success":{"name":"a"},"error":true})", "(F) true"},
        {"a number, the extended reader", Payload::Extended, R"({"success":[],"error":503})", "(F) 503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        api->next = {c.reply, {}, 0};
        // Its expected list is left empty because Run does not read it; the comparison below
        // builds its own.
        Case run{c.name, c.payload, api->next, false, false, {}};
        if (c.payload == Payload::Plain) Run<Loadout>(run);
        else Run<ComplexList<Loadout>>(run);
        Frames(20);
        EXPECT_EQ(History(), Opened({"CloseWaitingWindow", std::string("error:") + c.message}));
    }
}

// The window is up as soon as the call returns, before a frame has passed. The reply takes 3
// frames, so after 5 the window must be gone, even though no callbacks were given.
TEST_F(RequestRunnerTest, AnEmptyLoadingTextHidesTheTextLine) {
    api->next = {R"({"success":1})", {}, 3};
    NetworkAPIManager::ExecutePlayFabRequest<int64_t>("F", nullptr, nullptr);
    RecordingPopupWindows* popups = RecordingPopupWindows::instance();
    EXPECT_EQ(popups->waitingWindowsShown(), 1);
    EXPECT_TRUE(popups->waitingShown());
    EXPECT_EQ(popups->waitingText(), "");
    EXPECT_FALSE(popups->waitingBlocking());
    Frames(5);
    EXPECT_FALSE(popups->waitingShown());
}

// Awaiting the nested form must suspend the caller until the success callback has run, so "7"
// stands between "before" and "after".
TEST_F(RequestRunnerTest, TheNestedFormResumesTheCallerWhenTheCallHasEnded) {
    api->next = {R"({"success":7})", {}, 2};
    std::vector<std::string> order;
    struct Caller : engine::Component {};
    Caller* caller = engine::GameObject::Create("caller")->AddComponent<Caller>();
    // The list is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, a temporary that is gone when the
    // routine resumes.
    caller->StartRoutine([](std::vector<std::string>* order) -> engine::Routine {
        order->push_back("before");
        co_await NetworkAPIManager::ExecutePlayFabRequestIEnumerator<int64_t>(
            "F", FunctionParameter(int32_t(5)), [order](const int64_t& v) { order->push_back(std::to_string(v)); },
            nullptr, false);
        order->push_back("after");
    }(&order));
    Frames(5);
    EXPECT_EQ(order, (std::vector<std::string>{"before", "7", "after"}));
    ASSERT_EQ(api->calls.size(), 1u);
    // The parameter keeps its C++ type, so it can be read back as the int32_t it was made from.
    EXPECT_EQ(*api->calls[0].FunctionParameter.As<int32_t>(), 5);
    // Without the waiting window nothing was shown.
    EXPECT_EQ(RecordingPopupWindows::instance()->waitingWindowsShown(), 0);
}

// No frames are stepped before the result is compared, so the scripted implementation must answer
// inside the call; this is also why the callbacks may capture locals by reference. The read-only
// request goes the error way with a null success callback.
TEST_F(RequestRunnerTest, ThePlainOperationsGoToTheActiveImplementation) {
    std::vector<std::string> seen;
    NetworkAPIManager::GetFriendsList({}, [&](const GetFriendsListResult& r) { seen.push_back(std::to_string(r.Friends.size())); }, nullptr);
    NetworkAPIManager::ChangeTitleUsername({"Neo"}, [&](const UpdateUserTitleDisplayNameResult& r) { seen.push_back(r.DisplayName); }, nullptr);
    UpdateUserDataRequest data;
    data.Data = {{"a", "1"}, {"b", "2"}};
    NetworkAPIManager::UpdateUserData(data, [&](const UpdateUserDataResult& r) { seen.push_back(std::to_string(r.DataVersion)); }, nullptr);
    NetworkAPIManager::GetUserReadOnlyData({}, nullptr, [&](const PlayFabError& e) { seen.push_back(e.ErrorMessage); });
    manager->GetPlayerCombinedInfo({}, [&](const GetPlayerCombinedInfoResult& r) { seen.push_back(r.PlayFabId); }, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "Neo", "2", "read-only data refused", "P1"}));
    EXPECT_EQ(manager->GetNetworkAPI<ScriptedAPI>(), api);
    EXPECT_EQ(api->initializeCount, 1);

    // A new implementation replaces the old one, which goes at the end of the frame.
    bool completed = false;
    ScriptedAPI* second = manager->Initialize<ScriptedAPI>([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(manager->GetNetworkAPI<ScriptedAPI>(), second);
    // Taken after the replacement but before the frame ends, while the old object still exists.
    // The reference then turns false once the object is destroyed, which the raw pointer api could
    // not show.
    engine::Ref<ScriptedAPI> first(api);
    Frames(1);
    EXPECT_FALSE(first);
}

// A call that is under way must end exactly once when its implementation goes: with an error, and
// with the waiting window closed. Otherwise the caller would wait for an answer that cannot come
// and the window would stay up.
TEST_F(RequestRunnerTest, ReplacingTheImplementationDuringACallFailsTheCallAndClosesTheWindow) {
    api->next = {R"({"success":1})", {}, 30};  // the old implementation would answer 30 frames on
    std::vector<std::string> ends;
    ExecutePlayfabRequest<int64_t> r;
    r.FunctionName = "F";
    r.LoadingText = "F text";
    r.ShowErrorWindow = false;
    r.SuccessCallback = [&](const int64_t&) { ends.push_back("success"); };
    r.ErrorCallback = [&](const std::string& m) { ends.push_back("error:" + m); };
    NetworkAPIManager::ExecutePlayFabRequest<int64_t>(std::move(r));
    Frames(2);
    EXPECT_TRUE(ends.empty());
    manager->Initialize<ScriptedAPI>({});
    // Runs well past the 30 frames after which the old reply was due, so a late success would
    // appear as a second entry in ends.
    Frames(60);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(ends[0].find(NetworkAPIManager::kImplementationGoneMessage), std::string::npos) << ends[0];
    // rfind with position 0 tests whether the text starts with the prefix.
    EXPECT_EQ(ends[0].rfind("error:(F) ", 0), 0u) << ends[0];
    ASSERT_FALSE(History().empty());
    EXPECT_EQ(History().back(), "CloseWaitingWindow");
}

// Destroying the implementation leaves the manager with nothing to send to. The request must still
// reach its error callback, with the usual function name in front, and not be dropped in silence.
TEST_F(RequestRunnerTest, WithoutAnImplementationACallFailsAsAServerError) {
    engine::DestroyImmediate(api);
    std::string error;
    ExecutePlayfabRequest<int64_t> r;
    r.FunctionName = "F";
    r.ShowErrorWindow = false;
    r.ErrorCallback = [&](const std::string& m) { error = m; };
    NetworkAPIManager::ExecutePlayFabRequest(std::move(r));
    Frames(1);
    EXPECT_EQ(error, "(F) No backend implementation is initialised");
}

// DisplayError writes endpoint and message, while OnErrorDefault has two forms with prefixes of
// their own and leaves the endpoint out. The warning list holds exactly two lines, so the
// DisplayError line must be logged at another level.
TEST_F(RequestRunnerTest, ErrorHelpersLogTheirLines) {
    PlayFabError e;
    e.ErrorMessage = "Invalid ticket";
    e.ApiEndpoint = "/Client/Login";
    NetworkAPIManager::DisplayError(e);
    NetworkAPIManager::OnErrorDefault(std::string("offline"));
    NetworkAPIManager::OnErrorDefault(e);
    EXPECT_TRUE(log.Contains("ERROR WAS ENCOUNTERED: /Client/Login: Invalid ticket"));
    EXPECT_EQ(log.messages(engine::LogType::Warning),
              (std::vector<std::string>{"(NETWORK ERROR) offline", "[PlayFab] Invalid ticket"}));
}

}  // namespace
