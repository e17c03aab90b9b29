#include "net/support/netns_link.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "net/netns/netns_skip.hpp"

namespace {

using testing_support::LinkShape;
using testing_support::NetnsLink;

sockaddr_in Address(const char* host, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

// A TCP echo server on the server's host (its socket and thread made there).
struct EchoServer {
    int listenFd = -1;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    explicit EchoServer(NetnsLink& link) {
        link.InServer([&] {
            listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            int one = 1;
            ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            auto a = Address(NetnsLink::serverAddress(), 0);
            if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "bind failed";
            socklen_t len = sizeof a;
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
            ::listen(listenFd, 8);
            thread = std::thread([this] { Run(); });
        });
    }
    ~EchoServer() {
        stop = true;
        thread.join();
        ::close(listenFd);
    }
    void Run() {
        std::vector<int> clients;
        while (!stop) {
            std::vector<pollfd> p{{listenFd, POLLIN, 0}};
            for (int c : clients) p.push_back({c, POLLIN, 0});
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            if (p[0].revents & POLLIN) clients.push_back(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
            for (size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (n > 0) ::send(p[i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        }
        for (int c : clients) ::close(c);
    }
};

// Starts a connect; the socket, non-blocking.
int StartConnect(const char* host, uint16_t port, int& error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    auto a = Address(host, port);
    error = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    return fd;
}

// Waits at most ms for a connect to finish: 0 connected, an errno, or -1 still pending.
int ConnectResult(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    return err;
}

// One round trip of a few bytes; its time in ms, or -1.
double RoundTrip(int fd) {
    auto start = std::chrono::steady_clock::now();
    const char ping[] = "ping";
    if (::send(fd, ping, 4, MSG_NOSIGNAL) != 4) return -1;
    size_t got = 0;
    char buf[16];
    while (got < 4) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return -1;
        ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
        if (n <= 0) return -1;
        got += static_cast<size_t>(n);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(NetnsLinkTest, BuildsTwoHostsShapesTheLinkCutsItAndCleansUp) {
    QM_NETNS_OR_SKIP();
    std::string serverNs, clientNs;
    std::vector<pid_t> helpers;
    {
        LinkShape shape;
        shape.delayMs = 60;
        NetnsLink link("fx", shape);
        serverNs = link.serverNamespace();
        clientNs = link.clientNamespace();
        helpers = link.helpers();
        EXPECT_TRUE(std::filesystem::exists("/run/netns/" + serverNs));
        EXPECT_TRUE(std::filesystem::exists("/run/netns/" + clientNs));
        EXPECT_TRUE(link.shaping());
        EchoServer echo(link);
        link.EnterClient();

        // The link delays both ways: a round trip takes at least twice the delay (a busy machine
        // only adds to it).
        int err = 0;
        int fd = StartConnect(NetnsLink::serverAddress(), echo.port, err);
        ASSERT_EQ(ConnectResult(fd, 20000), 0);
        double rtt = RoundTrip(fd);
        EXPECT_GE(rtt, 2 * 60 * 0.9);
        // Nothing else is reachable from the client's host: no route leaves it.
        int other = StartConnect("198.18.90.1", 80, err);
        EXPECT_EQ(err, ENETUNREACH);
        ::close(other);

        // A cut with a reset: the open connection is reset at its next send, a new one refused.
        link.Cut(true);
        EXPECT_EQ(RoundTrip(fd), -1);
        ::close(fd);
        fd = StartConnect(NetnsLink::serverAddress(), echo.port, err);
        EXPECT_EQ(ConnectResult(fd, 20000), ECONNREFUSED);
        ::close(fd);
        link.Restore();
        fd = StartConnect(NetnsLink::serverAddress(), echo.port, err);
        ASSERT_EQ(ConnectResult(fd, 20000), 0);
        EXPECT_GT(RoundTrip(fd), 0);

        // A cut without a reset: nothing answers, and the connection resumes afterwards.
        link.Cut(false);
        int pending = StartConnect(NetnsLink::serverAddress(), echo.port, err);
        EXPECT_EQ(ConnectResult(pending, 1500), -1);
        link.Restore();
        EXPECT_EQ(ConnectResult(pending, 30000), 0);
        EXPECT_GT(RoundTrip(fd), 0);
        ::close(pending);
        ::close(fd);
    }
    EXPECT_FALSE(std::filesystem::exists("/run/netns/" + serverNs));
    EXPECT_FALSE(std::filesystem::exists("/run/netns/" + clientNs));
    for (pid_t p : helpers) EXPECT_TRUE(Gone(p)) << p;
}

TEST(NetnsLinkTest, RefusesToRunTwiceInTheSameNames) {
    QM_NETNS_OR_SKIP();
    NetnsLink first("dup", LinkShape{});
    EXPECT_THROW(NetnsLink("dup", LinkShape{}), std::runtime_error);
    // The refused second link removed nothing of the first.
    EXPECT_TRUE(std::filesystem::exists("/run/netns/" + first.serverNamespace()));
    EXPECT_TRUE(std::filesystem::exists("/run/netns/" + first.clientNamespace()));
    EXPECT_TRUE(first.shaping());
}

TEST(NetnsLinkTest, RemovesTheNamespacesOfATestProcessThatDied) {
    QM_NETNS_OR_SKIP();
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // its id now names no process
    const std::string stale = "qmdeads" + std::to_string(child);
    ASSERT_EQ(std::system(("/usr/sbin/ip netns add " + stale).c_str()), 0);
    {
        NetnsLink link("gone", LinkShape{});
        EXPECT_FALSE(std::filesystem::exists("/run/netns/" + stale));
    }
    if (std::filesystem::exists("/run/netns/" + stale)) (void)std::system(("/usr/sbin/ip netns delete " + stale).c_str());
}

}  // namespace
