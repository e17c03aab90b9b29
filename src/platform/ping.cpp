/*
 * Times a TCP connect on a worker thread and leaves the result for an owner that polls. StartPing
 * returns either a registered factory's ping or a TcpPing, whose thread runs Measure and writes
 * into a State shared with the object. The destructor raises the cancel flag and then joins, so
 * the thread does not outlive its TcpPing.
 */
#include "platform/ping.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "engine/services.hpp"

namespace platform {

namespace {

constexpr int kSliceMs = 20;  // how often a waiting attempt looks at its cancel flag

// The round-trip in ms, or -1 for no answer (silence, no address, cancelled).
int32_t Measure(const std::string& address, PingSettings settings, const std::atomic<bool>& cancel) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The deadline also covers the name lookup, while the reported time starts at the connect: a
    // 300 ms lookup leaves 1700 ms of the default 2000 for connecting.
    const auto deadline = start + std::chrono::milliseconds(settings.timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(settings.port).c_str(), &hints, &found) != 0 || !found) return -1;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        return -1;
    }
    const auto connectStart = Clock::now();
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    int32_t result = -1;
    auto elapsed = [&] {
        return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connectStart).count());
    };
    // A non-blocking connect may finish or be refused at once. Durations are cut to whole
    // milliseconds, so 0 is a valid answer and only -1 means none.
    if (rc == 0 || errno == ECONNREFUSED) {
        result = elapsed();
    } else if (errno == EINPROGRESS) {
        while (!cancel.load() && Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, int(std::min<long long>(left, kSliceMs)));
            if (n < 0 && errno != EINTR) break;
            if (n <= 0) continue;
            // Writable only means the connect has ended; SO_ERROR tells whether it succeeded or
            // was refused.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0 || err == ECONNREFUSED) result = elapsed();
            break;  // any other error (unreachable, ...) is no answer
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

std::unique_ptr<IPing> StartPing(const std::string& address, PingSettings settings) {
    // A factory gets the address alone; `settings` reach only the TcpPing.
    if (const PingFactory::ServiceValue* factory = engine::FindService<PingFactory>()) return (*factory)(address);
    return std::make_unique<TcpPing>(address, settings);
}

TcpPing::TcpPing(std::string address, PingSettings settings) {
    worker_ = std::thread([state = state_, address = std::move(address), settings] {
        state->ms.store(Measure(address, settings, state->cancel));
        // Stored after `ms` with release order, so a reader that sees `done` through isDone also
        // sees the final time.
        state->done.store(true, std::memory_order_release);
    });
}

TcpPing::~TcpPing() {
    state_->cancel.store(true);
    if (worker_.joinable()) worker_.join();
}

}  // namespace platform
