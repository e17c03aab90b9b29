/*
 * Runs HttpClient against a real httplib server that lives on its own thread inside the test
 * process. The handlers store what they received in fixture members, while the test thread steps
 * virtual frames and polls the client until its completion fills an optional slot. A test reads
 * the recorded request values after that slot is filled, by which time the handler has finished
 * writing them. The table test sends requests with their own time limit and body cap, and compares
 * the status and kind of error that come back.
 */
#include "platform/http_client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "support/engine_fixture.hpp"

namespace {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpResponse;

// A local HTTP server on 127.0.0.1, on a port the system chooses.
class HttpClientTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The route is matched on the path alone, so "?v=3" still lands here and arrives as the
        // parameter "v".
        server.Get("/images/a.png", [this](const httplib::Request& req, httplib::Response& res) {
            seenHeader = req.get_header_value("X-Token");
            seenQuery = req.get_param_value("v");
            res.set_content("PNGDATA", "image/png");
        });
        server.Post("/call", [this](const httplib::Request& req, httplib::Response& res) {
            seenBody = req.body;
            seenHeader = req.get_header_value("Content-Type");
            res.status = 201;
            res.set_content("{\"ok\":true}", "application/json");
        });
        // The 5000-byte body serves two cases: a cap of 4000 must refuse it and a cap of exactly
        // 5000 must let it through.
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        // Sleeps in real time, well past the 200 ms limit of the timeout case, so the client has
        // to give up before this answer exists.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        // Binding is split from listening so that the port is known here, before the server thread
        // starts and before Url() is called.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The loop after this line holds the test back until the accept loop runs; otherwise the
        // stop() of a very short test could come before there is anything to stop.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind() return, which lets the thread end; joining first would wait
    // forever. The join must also come before the fixture's members go, because the thread uses
    // them.
    void TearDown() override {
        server.stop();
        // The thread was never started if the port check in SetUp failed, since TearDown still
        // runs then, and joining such a thread would throw.
        if (thread.joinable()) thread.join();
        EngineTest::TearDown();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Polls once per virtual frame until the completion ran (bounded in real time).
    std::optional<HttpResponse> Await(HttpClient& client, std::optional<HttpResponse>& slot) {
        // The limit uses the steady clock because Frames() advances virtual time, which says
        // nothing about how long the server thread really needs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!slot && std::chrono::steady_clock::now() < until) {
            Frames(1);
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Still empty if the ten seconds ran out, so callers assert on the result before they look
        // into the slot.
        return slot;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string seenHeader, seenQuery, seenBody;
};

TEST_F(HttpClientTest, GetSendsHeadersAndPathAndAnswersOnTheMainThread) {
    HttpClient client;
    std::optional<HttpResponse> got;
    int calls = 0;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id doneThread;
    client.Get(Url("/images/a.png?v=3"), {{"X-Token", "abc"}}, [&](HttpResponse r) {
        ++calls;
        doneThread = std::this_thread::get_id();
        got = std::move(r);
    });
    ASSERT_TRUE(Await(client, got));
    EXPECT_EQ(got->error, HttpError::None);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "PNGDATA");
    EXPECT_EQ(seenHeader, "abc");
    EXPECT_EQ(seenQuery, "3");
    // The completion must run inside Poll() on the polling thread, not on a thread that does the
    // network work.
    EXPECT_EQ(doneThread, mainThread);
    // Further frames and one more Poll() give a repeated completion the chance to show itself; the
    // count has to stay at 1.
    Frames(3);
    client.Poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, PostSendsItsBody) {
    HttpClient client;
    std::optional<HttpResponse> got;
    client.Post(Url("/call"), {{"Content-Type", "application/json"}}, R"({"FunctionName":"x"})",
                [&](HttpResponse r) { got = std::move(r); });
    ASSERT_TRUE(Await(client, got));
    // 201 rather than 200 shows that the server's own status is passed through.
    EXPECT_EQ(got->status, 201);
    EXPECT_EQ(got->body, R"({"ok":true})");
    EXPECT_EQ(seenBody, R"({"FunctionName":"x"})");
    EXPECT_EQ(seenHeader, "application/json");
}

// Every kind of outcome, one table.
TEST_F(HttpClientTest, StatusAndKindsOfError) {
    // An expected status of 0 goes with the cases that end in an error. A 404 is a complete
    // answer, so it keeps its status and counts as HttpError::None.
    struct Case {
        const char* what;
        std::string url;
        int64_t timeoutMs;
        size_t cap;
        int64_t status;
        HttpError error;
    };
    const Case cases[] = {
        {"missing page", Url("/nothing"), 5000, 1u << 20, 404, HttpError::None},
        {"body over the cap", Url("/big"), 5000, 4000, 0, HttpError::TooLarge},
        {"body at the cap", Url("/big"), 5000, 5000, 200, HttpError::None},
        {"timeout", Url("/slow"), 200, 1u << 20, 0, HttpError::Timeout},
        {"refused", "http://127.0.0.1:1/x", 5000, 1u << 20, 0, HttpError::Connect},
        {"not http", "file:///etc/passwd", 5000, 1u << 20, 0, HttpError::Transport},
    };
    for (const Case& c : cases) {
        // A fresh client for each case keeps a late answer, such as the one from /slow, away from
        // the next case.
        HttpClient client;
        platform::HttpRequest req;
        req.url = c.url;
        req.timeoutMs = c.timeoutMs;
        req.maxBodyBytes = c.cap;
        std::optional<HttpResponse> got;
        client.Send(req, [&](HttpResponse r) { got = std::move(r); });
        ASSERT_TRUE(Await(client, got)) << c.what;
        EXPECT_EQ(got->status, c.status) << c.what;
        EXPECT_EQ(got->error, c.error) << c.what << ": " << got->errorText;
        // A failed request hands over no partial body: even the page that ran over its cap arrives
        // empty, with a text that says why.
        if (c.error != HttpError::None) {
            EXPECT_TRUE(got->body.empty()) << c.what;
            EXPECT_FALSE(got->errorText.empty()) << c.what;
        }
    }
}

}  // namespace
