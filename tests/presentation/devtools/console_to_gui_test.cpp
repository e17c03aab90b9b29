// The error-log collector against a form endpoint on 127.0.0.1: one post per error or
// exception with the field "log" as composed, nothing for other entries, the address rules,
// and the on-screen view.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.hpp"
#include "engine/debug_gui.hpp"
#include "engine/runtime.hpp"
#include "presentation/devtools/console_to_gui.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using quelmark::presentation::ConsoleToGUI;

// Checks what the console uploads by running a real HTTP server inside the test process. The
// server answers on its own thread and records each request's log field and content type under a
// mutex, while the test thread sets the upload address, logs entries and runs frames until the
// answers come back. The server must be bound before Address() is used and stopped before its
// thread is joined. Other tests call the static functions directly or replay a debug GUI pass.
class ConsoleToGUITest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server.Post("/logs", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            posts.push_back(req.has_param("log") ? req.get_param_value("log") : "<no field>");
            contentTypes.push_back(req.get_header_value("Content-Type"));
            res.set_content("ignored", "text/plain");
        });
        // Binding comes first because it picks a free port and Address() needs the number;
        // listen_after_bind then blocks until stop(), hence the thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        console = ConsoleToGUI::instance();
        ASSERT_TRUE(console);
    }
    void TearDown() override {
        // stop() makes the listening call return. Joining first would wait for ever, and leaving
        // the thread joinable would end the process when the fixture is destroyed.
        server.stop();
        thread.join();
        EngineTest::TearDown();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port) + "/logs"; }
    // Frames until n answers were logged (or a few seconds passed).
    void WaitForSends(testing_support::LogCapture& log, int n) {
        // Gives up after 400 rounds, at least two seconds of sleeping, without failing; the
        // caller's own count check reports the shortfall.
        for (int i = 0; i < 400 && log.CountMessage("Send request") < n; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<std::string> Posts() {
        std::lock_guard lock(mutex);
        return posts;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> posts;
    std::vector<std::string> contentTypes;
    ConsoleToGUI* console = nullptr;
};

TEST_F(ConsoleToGUITest, TheTraceIsCutFromPosition400UpToItsLastCharacter) {
    const std::string t400(400, 'a');
    std::string t500(400, 'a');
    // The digits make a shift visible: position 400 holds 0 and position 499 holds 9, so the
    // expected 99 characters end in 8 at position 498.
    for (int i = 0; i < 100; ++i) t500.push_back(static_cast<char>('0' + i % 10));
    EXPECT_EQ(ConsoleToGUI::Compose("boom", t400), "myLog \n boom | ");
    // With 401 characters the one at position 400 is also the last, so it is dropped and nothing
    // is left.
    EXPECT_EQ(ConsoleToGUI::Compose("boom", t400 + "x"), "myLog \n boom | ");
    EXPECT_EQ(ConsoleToGUI::Compose("boom", t500), "myLog \n boom | " + t500.substr(400, 99));
    EXPECT_EQ(ConsoleToGUI::Compose("boom", ""), "myLog \n boom | ");
}

TEST_F(ConsoleToGUITest, OnePostPerErrorOrExceptionAndNothingForOtherEntries) {
    console->logCollectionAddress = Address();
    testing_support::LogCapture log;
    engine::Debug::Log("plain");
    engine::Debug::LogWarning("careful");
    engine::Debug::LogError("first & failed");
    engine::Debug::LogException(std::runtime_error("second"));
    WaitForSends(log, 2);
    Frames(3);
    const auto sent = Posts();
    ASSERT_EQ(sent.size(), 2u);
    // Each post is a request of its own: they may reach the server in either order.
    const bool firstFirst = sent[0].rfind("myLog \n first & failed | ", 0) == 0;
    const std::string& error = firstFirst ? sent[0] : sent[1];
    const std::string& exception = firstFirst ? sent[1] : sent[0];
    EXPECT_EQ(error.rfind("myLog \n first & failed | ", 0), 0u);
    EXPECT_NE(exception.find("second"), std::string::npos);
    EXPECT_EQ(exception.find("first & failed"), std::string::npos);
    EXPECT_EQ(contentTypes[0], "application/x-www-form-urlencoded");
    EXPECT_EQ(log.CountMessage("Send request"), 2) << "and the answers are not uploaded again";
    EXPECT_NE(console->shownLog().find("second"), std::string::npos) << "the last message is kept";
}

TEST_F(ConsoleToGUITest, ThePostedFieldHoldsTheComposedTextExactly) {
    console->logCollectionAddress = Address();
    testing_support::LogCapture log;
    std::string trace(400, 't');
    // The tail has the characters that form encoding treats specially, so a missing escape would
    // split or change the field. The closing newline is the last character and is what the cut
    // drops.
    trace += "0123456789 & = + %\n";
    // Log is called directly so that the test can choose the trace; of the three types only the
    // error is expected at the server.
    console->Log("broke: a=b & c", trace, engine::LogType::Error);
    console->Log("warned", trace, engine::LogType::Warning);
    console->Log("asserted", trace, engine::LogType::Assert);
    WaitForSends(log, 1);
    Frames(3);
    const auto sent = Posts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "myLog \n broke: a=b & c | 0123456789 & = + %");
}

TEST_F(ConsoleToGUITest, AnEmptyAddressUploadsNothingAndAForeignPlainAddressIsRefusedOnce) {
    testing_support::LogCapture log;
    engine::Debug::LogError("not sent");
    Frames(3);
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(log.CountMessage("Send request"), 0);

    // Plain http to a host other than the loopback one. Two errors follow, but the refusal must be
    // logged a single time.
    console->logCollectionAddress = "http://logs.example.com/collect";
    engine::Debug::LogError("refused one");
    engine::Debug::LogError("refused two");
    Frames(3);
    EXPECT_EQ(log.CountSubstring("log-collection address must be https"), 1);
    EXPECT_TRUE(Posts().empty());
}

TEST_F(ConsoleToGUITest, AddressRules) {
    struct Case {
        const char* address;
        bool allowed;
    };
    // https passes for a remote host, plain http only for the loopback names; another scheme is
    // refused even on loopback, and so is text that is no URL.
    const Case cases[] = {{"https://logs.example.com/c", true}, {"http://127.0.0.1:8080/c", true},
                          {"http://localhost/c", true},         {"http://logs.example.com/c", false},
                          {"ftp://127.0.0.1/c", false},         {"not a url", false}};
    for (const Case& c : cases) EXPECT_EQ(ConsoleToGUI::AddressAllowed(c.address), c.allowed) << c.address;
}

TEST_F(ConsoleToGUITest, TheLastMessageIsDrawnInTheScaledSpaceWhileShown) {
    console->doShow = true;
    engine::RecordingDebugGui gui;
    engine::Runtime::Get().RunDebugGUI(gui);
    const auto areas = gui.CallsOf(engine::DebugGuiCallKind::TextArea);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].text, "*begin log");
    // Each axis is scaled on its own against a 1200 by 900 layout: a 1280 by 720 screen would give
    // about 1.067 and 0.8.
    const engine::Vector2 scale{static_cast<float>(engine::Screen::width()) / 1200.0f,
                                static_cast<float>(engine::Screen::height()) / 900.0f};
    EXPECT_EQ(areas[0].scale, scale);
    console->doShow = false;
    engine::RecordingDebugGui hidden;
    engine::Runtime::Get().RunDebugGUI(hidden);
    EXPECT_TRUE(hidden.CallsOf(engine::DebugGuiCallKind::TextArea).empty());
}

}  // namespace
