/*
 * Checks how the network manager turns downloaded bytes into sprites and how it reports ping
 * times, using a local HTTP server, a scripted ping and a real loopback socket. Image requests
 * start from static calls and finish on later engine frames, so the tests settle all downloads
 * before they look at a result. The server's handlers run on other threads and leave the headers
 * they saw in fixture fields, which are read once the download is over. Pings move forward by
 * frames too, which lets a test decide exactly when an answer is noticed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "backend/network_api_manager.hpp"
#include "engine/services.hpp"
#include "platform/ping.hpp"
#include "support/engine_fixture.hpp"

namespace {

using quelmark::backend::ImageCategory;
using quelmark::backend::NetworkAPIManager;

// The callers use different sizes, 3x2, 5x4 and 64x64, so a sprite's dimensions tell which route
// served it.
std::string TinyPng(int w, int h) {
    engine::Texture2D t(w, h);
    t.SetPixel(0, 0, engine::Color{1, 0, 0, 1});
    std::vector<uint8_t> png = t.EncodeToPNG();
    return std::string(png.begin(), png.end());
}

// The image server stand-in on 127.0.0.1, on a port the system chooses.
class ImageLoadTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The category and the key arrive as request headers and not in the path, so one route
        // serves every image of the server.
        server.Get("/images/", [this](const httplib::Request& req, httplib::Response& res) {
            category = req.get_header_value("Category");
            key = req.get_header_value("Key");
            res.set_content(TinyPng(3, 2), "image/png");
        });
        // Stores the X-Token header in the same field that the image route uses for its key.
        server.Get("/img/a.png", [this](const httplib::Request& req, httplib::Response& res) {
            key = req.get_header_value("X-Token");
            res.set_content(TinyPng(5, 4), "image/png");
        });
        // The status is 200 and the type says PNG, so the failure has to come from decoding the
        // bytes.
        server.Get("/img/garbage.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not an image at all", "image/png");
        });
        server.Get("/img/huge.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(TinyPng(64, 64), "image/png");
        });
        // Binding comes before the thread starts, so the port is known to Url while the listening
        // loop runs elsewhere.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager = NetworkAPIManager::instance();
        ASSERT_TRUE(manager);
        manager->imageServerAddress = Url("/");
    }
    void TearDown() override {
        // listen_after_bind returns once the server is stopped, so joining first would block
        // forever. The join is needed because destroying a joinable std::thread ends the program.
        server.stop();
        if (thread.joinable()) thread.join();
        EngineTest::TearDown();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Runs frames until every download of the manager has been handed over (bounded in real time).
    void Settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The loop body runs before the first check, so at least one frame passes even if nothing
        // is pending yet. When the 10 s run out it simply returns, and the test's own checks then
        // fail.
        do {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (manager->http().pending() > 0 && std::chrono::steady_clock::now() < until);
        Frames(2);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string category, key;
    NetworkAPIManager* manager = nullptr;
};

TEST_F(ImageLoadTest, AnImageServerKeyBecomesASpriteOfTheWholeTexture) {
    std::shared_ptr<engine::Sprite> sprite;
    NetworkAPIManager::LoadImageFromAssetServer(ImageCategory::News, "banner01",
                                                [&](std::shared_ptr<engine::Sprite> s) { sprite = std::move(s); });
    Settle();
    EXPECT_EQ(category, "News");
    EXPECT_EQ(key, "banner01");
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->sourceTexture);
    EXPECT_EQ(sprite->sourceTexture->width, 3);
    EXPECT_EQ(sprite->sourceTexture->height, 2);
    // The rect spans all 3x2 pixels, and a pivot of 0.5 on both axes is the centre.
    EXPECT_EQ(sprite->rect.width, 3.0f);
    EXPECT_EQ(sprite->rect.height, 2.0f);
    EXPECT_EQ(sprite->pivot.x, 0.5f);
    EXPECT_EQ(sprite->pivot.y, 0.5f);
}

TEST_F(ImageLoadTest, AnAddressWithHeadersAndAParameter) {
    std::shared_ptr<engine::Sprite> sprite;
    int seen = 0;
    // The 7 passed with the request comes back as the callback's second argument, so a caller can
    // tell which load has finished.
    NetworkAPIManager::LoadImageFromURL<int>(
        Url("/img/a.png"),
        std::function<void(std::shared_ptr<engine::Sprite>, int)>([&](std::shared_ptr<engine::Sprite> s, int p) {
            sprite = std::move(s);
            seen = p;
        }),
        7, {{"X-Token", "t1"}});
    Settle();
    EXPECT_EQ(key, "t1");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect.width, 5.0f);
    EXPECT_EQ(seen, 7);
}

TEST_F(ImageLoadTest, FailuresAreLoggedAndNeverCallBack) {
    int calls = 0;
    auto count = [&](std::shared_ptr<engine::Sprite>) { ++calls; };
    // The server has no route for this path, so it answers 404.
    NetworkAPIManager::LoadImageFromURL(Url("/img/missing.png"), count);
    Settle();
    EXPECT_TRUE(log.Contains("(NetworkAPIManager - LoadImage) Error loading image from URL: HTTP 404"));

    NetworkAPIManager::LoadImageFromURL(Url("/img/garbage.png"), count);  // the decoder refuses it
    // The garbage body is 19 bytes and fits under this cap too, so it fails in the decoder no
    // matter when the limit is read.
    manager->maxImageBytes = 100;
    NetworkAPIManager::LoadImageFromURL(Url("/img/huge.png"), count);  // over the cap
    Settle();
    EXPECT_TRUE(log.ContainsSubstring("(NetworkAPIManager - LoadImage) Error loading image from URL: "));
    // The 404 message is still in the log, so a count of two means that just one of the two later
    // loads adds this text.
    EXPECT_EQ(log.CountSubstring("Error loading image from URL"), 2);

    // The next check compares the complete list of errors, so the earlier ones must go first.
    log.Clear();
    NetworkAPIManager::LoadImageFromURL("", count);
    NetworkAPIManager::LoadImageFromAssetServer(ImageCategory::Events, "", count);
    // The function passed here is empty and would throw if called, so the missing key has to be
    // caught before any callback runs.
    NetworkAPIManager::LoadImageFromAssetServer<int>(
        ImageCategory::Events, "", std::function<void(std::shared_ptr<engine::Sprite>, int)>(), 1);
    EXPECT_EQ(log.messages(engine::LogType::Error),
              (std::vector<std::string>{"(NetworkAPIManager - LoadImageFromURL) URL is null or empty",
                                        "ImageKey is null or empty",
                                        "(NetworkAPIManager - LoadImageFromAssetServer) ImageKey is null or empty"}));
    // There was no Settle after the empty requests, so zero pending shows that they were refused
    // before a download began.
    EXPECT_EQ(manager->http().pending(), 0u);
    EXPECT_EQ(calls, 0);
}

// A ping whose answer the test decides.
struct ScriptedPing : platform::IPing {
    bool done = false;
    // A ping that is done while this is still -1 stands for one that gave up without an answer.
    int32_t ms = -1;
    bool isDone() const override { return done; }
    int32_t time() const override { return done ? ms : -1; }
};

class PingTest : public testing_support::EngineTest {};

TEST_F(PingTest, AnAnswerIsPolledOncePerFrameAndSilenceGivesNoCallback) {
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    manager->pingPort = 8443;
    std::vector<std::string> asked;
    std::vector<ScriptedPing*> pings;
    engine::ServiceToken token = engine::RegisterService<platform::PingFactory>([&](const std::string& address) {
        asked.push_back(address);
        auto p = std::make_unique<ScriptedPing>();
        // The raw pointer is noted before ownership moves to the manager. It is good for as long
        // as the manager keeps the ping, and the test does not touch it after the final frame.
        pings.push_back(p.get());
        return std::unique_ptr<platform::IPing>(std::move(p));
    });
    std::vector<int32_t> answers;
    NetworkAPIManager::GetPing([&](int32_t ms) { answers.push_back(ms); }, "");
    EXPECT_TRUE(asked.empty());  // an empty address starts nothing and never calls back

    NetworkAPIManager::GetPing([&](int32_t ms) { answers.push_back(ms); }, "10.0.0.1");
    NetworkAPIManager::GetPing([&](int32_t ms) { answers.push_back(ms); }, "10.0.0.2");
    // The factory runs inside GetPing itself, since no frame has passed yet.
    ASSERT_EQ(pings.size(), 2u);
    Frames(3);
    EXPECT_TRUE(answers.empty());
    // Both pings finish in the same frame. The first reports 42 and is passed on; the second is
    // done with -1 and stays silent, so the answers end up as {42}.
    pings[0]->ms = 42;
    pings[0]->done = true;
    pings[1]->done = true;  // gave up: no answer
    Frames(1);
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(answers, (std::vector<int32_t>{42}));
}

TEST_F(PingTest, AListeningAndARefusingPortAnswerOnTheSettingsPort) {
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    // The defaults are read before this test replaces the port with its own.
    EXPECT_EQ(manager->pingPort, 443);  // the settings asset's values
    EXPECT_EQ(manager->pingTimeoutMs, 2000);
    // A listening socket, then the same port closed again (refused).
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname then
    // reads it back, and ntohs turns it into host byte order.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Nothing accepts the connection. The system completes the handshake from the backlog, which
    // is enough for a ping to be answered.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    manager->pingPort = ntohs(a.sin_port);

    auto await = [&](std::vector<int32_t>& answers) {
        // Five seconds is longer than the 2000 ms ping timeout, so a ping that gives up does so
        // within the wait, and the size checks below report it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (answers.empty() && std::chrono::steady_clock::now() < until) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    std::vector<int32_t> listening, refusing;
    NetworkAPIManager::GetPing([&](int32_t ms) { listening.push_back(ms); }, "127.0.0.1");
    await(listening);
    ::close(fd);
    // The port is closed now, so the connection is refused. A refusal still counts as an answer,
    // because the host replied.
    NetworkAPIManager::GetPing([&](int32_t ms) { refusing.push_back(ms); }, "127.0.0.1");
    await(refusing);
    ASSERT_EQ(listening.size(), 1u);
    ASSERT_EQ(refusing.size(), 1u);
    // Zero is allowed, as a loopback reply can take less than a millisecond.
    EXPECT_GE(listening[0], 0);
    EXPECT_GE(refusing[0], 0);
}

}  // namespace
