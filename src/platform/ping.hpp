#pragma once
// Round-trip timing of an address: a TCP connect to the ping port. A connection accepted or
// refused (the host answered with a reset) is an answer, timed from the start of the connect;
// no answer within the timeout is no answer. Polled by its owner once per frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class IPing {
public:
    virtual ~IPing() = default;
    // True once the ping has answered or given up.
    virtual bool isDone() const = 0;
    // The round-trip in milliseconds, or -1 while not done or when no answer came.
    virtual int32_t time() const = 0;
};

struct PingSettings {
    uint16_t port = 443;
    int32_t timeoutMs = 2000;
};

// Starts a ping; the service `PingFactory` (engine::Services) makes them, so tests can stand
// in a scripted one.
struct PingFactory {
    using ServiceValue = std::function<std::unique_ptr<IPing>(const std::string& address)>;
};
// The registered factory's ping, else a TcpPing with the default settings.
std::unique_ptr<IPing> StartPing(const std::string& address, PingSettings settings = {});

class TcpPing final : public IPing {
public:
    TcpPing(std::string address, PingSettings settings);
    ~TcpPing() override;  // stops the attempt (within a few milliseconds)
    TcpPing(const TcpPing&) = delete;
    TcpPing& operator=(const TcpPing&) = delete;

    bool isDone() const override { return state_->done.load(std::memory_order_acquire); }
    int32_t time() const override { return isDone() ? state_->ms.load() : -1; }

private:
    struct State {
        std::atomic<bool> done{false};
        std::atomic<bool> cancel{false};
        std::atomic<int32_t> ms{-1};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;
};

}  // namespace platform
