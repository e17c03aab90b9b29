/*
 * Measures TcpPing against loopback sockets that accept, refuse or ignore a connection, and checks
 * that a registered factory can replace it. The fixture opens raw sockets on ports the kernel
 * picks and keeps their descriptors until TearDown. Tests start a ping, step frames until it
 * reports done, and then read its time, where -1 means that no answer came.
 */
#include "platform/ping.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using platform::IPing;
using platform::PingSettings;
using platform::TcpPing;

class PingTest : public testing_support::EngineTest {
protected:
    void TearDown() override {
        // The list must hold open descriptors only. A test that closes one early also has to
        // remove it, or its number would be closed a second time here.
        for (int fd : fds) ::close(fd);
        EngineTest::TearDown();
    }
    // A listening loopback socket; its port.
    uint16_t Listen(int backlog) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        fds.push_back(fd);
        // The zeroed port asks bind() for a free one; getsockname() below then reads back which
        // port was given.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd, backlog), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // A port whose full accept queue drops further connection requests without a word.
    uint16_t SilentPort() {
        // Nothing ever calls accept() on this socket, so the few connections made below stay in
        // its minimal queue and keep it full.
        const uint16_t port = Listen(0);
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, because connect() on a full queue would otherwise hang the test
            // itself. The result is ignored, as a connection still in progress is expected.
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fds.push_back(c);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        // Gives the kernel time to finish the handshakes that fill the queue before a ping tries
        // the port.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return port;
    }
    // Polls once per frame until the ping is done (bounded in real time).
    void Await(const IPing& ping) {
        // Ends after ten real seconds even if the ping never finishes, so tests check isDone()
        // again afterwards.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ping.isDone() && std::chrono::steady_clock::now() < until) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<int> fds;
};

TEST_F(PingTest, AListeningPortAnswersWithItsRoundTrip) {
    TcpPing ping("127.0.0.1", PingSettings{Listen(8), 2000});
    Await(ping);
    ASSERT_TRUE(ping.isDone());
    EXPECT_GE(ping.time(), 0);
    EXPECT_LT(ping.time(), 1000);
}

TEST_F(PingTest, ARefusingPortAnswersToo) {
    // The port is noted while the socket is open; closing it then leaves a number that was valid a
    // moment ago and now refuses.
    const uint16_t port = Listen(8);
    ::close(fds.back());  // nothing listens there now: the host answers with a reset
    fds.pop_back();
    TcpPing ping("127.0.0.1", PingSettings{port, 2000});
    Await(ping);
    ASSERT_TRUE(ping.isDone());
    // A refusal still proves that the host was reached, so it counts as a round trip and not as
    // -1.
    EXPECT_GE(ping.time(), 0);
}

TEST_F(PingTest, ASilentPortAndAnEmptyAddressGiveNoAnswer) {
    const uint16_t port = SilentPort();
    const auto start = std::chrono::steady_clock::now();
    TcpPing silent("127.0.0.1", PingSettings{port, 300});
    TcpPing empty("", PingSettings{443, 300});
    Await(silent);
    Await(empty);
    EXPECT_TRUE(silent.isDone());
    EXPECT_EQ(silent.time(), -1);
    // The clock starts before the ping is made. The bound is 290 ms for a limit of 300, which
    // leaves 10 ms for rounding between clocks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    EXPECT_TRUE(empty.isDone());
    EXPECT_EQ(empty.time(), -1);
}

TEST_F(PingTest, DestroyingARunningPingStopsItPromptly) {
    const uint16_t port = SilentPort();
    // The inner scope destroys the ping right after it starts. With a limit of 2000 ms, a
    // destructor that waited for the attempt to run out would miss the 500 ms bound.
    const auto start = std::chrono::steady_clock::now();
    { TcpPing ping("127.0.0.1", PingSettings{port, 2000}); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// A scripted ping stands in through the service registry (virtual time, no sockets).
TEST_F(PingTest, TheRegisteredFactoryMakesThePings) {
    // Done from the start, with the fixed time 37, which lets the test recognise that StartPing
    // returned this object.
    struct Scripted : IPing {
        bool isDone() const override { return true; }
        int32_t time() const override { return 37; }
    };
    std::string asked;
    // Declared after the string it captures, so on leaving the test the token is destroyed first.
    engine::ServiceToken token = engine::RegisterService<platform::PingFactory>([&asked](const std::string& a) {
        asked = a;
        return std::unique_ptr<IPing>(std::make_unique<Scripted>());
    });
    auto ping = platform::StartPing("10.0.0.1");
    EXPECT_EQ(asked, "10.0.0.1");
    EXPECT_EQ(ping->time(), 37);
}

}  // namespace
