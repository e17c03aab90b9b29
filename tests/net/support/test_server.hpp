#pragma once
// A scripted server on 127.0.0.1 (or the address set for new servers) that speaks the server side of the connection handshake:
// greeting (version, token), the UDP acknowledgement, the client-id command, then framed
// messages. It can misbehave on request and records everything the client sends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/message.hpp"

namespace testing_support {

class TestServer {
public:
    enum class Greeting { Normal, Short, CloseWithoutSending, Silent };
    enum class Ack { Normal, Wrong, Empty, Silent };

    struct Script {
        uint8_t version = 1;
        int64_t token = 0x0102030405060708LL;
        Greeting greeting = Greeting::Normal;
        Ack ack = Ack::Normal;
        bool sendClientId = true;
        uint16_t clientId = 7;
        // Off: after the handshake the server stops reading TCP (a peer that never reads).
        bool readAfterHandshake = true;
    };

    struct Received {
        platform::net::Message message;
        platform::net::SendMode mode;
    };

    TestServer();
    ~TestServer();

    // The address that servers made from now on listen on (127.0.0.1 unless a test host in a
    // network namespace sets its own), and the one this server listens on.
    static void SetAddressForNewServers(const std::string& address);
    const std::string& host() const { return host_; }
    uint16_t tcpPort() const { return tcpPort_; }
    uint16_t udpPort() const { return udpPort_; }
    Script script;  // read at each new connection
    // Scripted answers: a message with this tag (from the client) gets these replies, on the
    // channel it arrived on.
    std::map<uint16_t, std::function<std::vector<platform::net::Message>(const platform::net::Message&)>> replies;
    // Off: received messages are answered but not kept (long runs such as benchmarks).
    std::atomic<bool> keepReceived{true};

    // Sends on the current connection (false when there is none).
    bool SendReliable(const platform::net::Message& m);
    bool SendUnreliable(const platform::net::Message& m);
    bool SendCommand(uint16_t tag, std::vector<uint8_t> payload = {}, std::optional<uint16_t> pingCode = {});
    // Sends raw bytes on TCP (framing is the caller's).
    bool SendRawTcp(const std::vector<uint8_t>& bytes);
    // Closes the current connection abruptly (the client sees a reset).
    void DropConnection();
    // Closes the current connection in an orderly way: shutdown, then close (end of stream).
    void CloseConnection();

    // What the client sent after the handshake, in arrival order.
    std::vector<Received> received();
    std::vector<Received> receivedWithTag(uint16_t tag);
    // The first datagram of each handshake (the authentication message or the echo).
    std::vector<std::vector<uint8_t>> authDatagrams();
    int connectionCount() const { return connections_; }
    bool connected() const { return clientFd_ >= 0; }
    // Waits (really) until pred holds or timeoutMs pass.
    bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000);

private:
    void Run();
    void Serve(int fd);
    bool ReadFrames(int fd, std::vector<uint8_t>& buffer);
    void Record(platform::net::Message m, platform::net::SendMode mode);
    bool WriteAll(int fd, const uint8_t* p, size_t n);

    int listenFd_ = -1, udpFd_ = -1, wakeFd_[2] = {-1, -1};
    std::atomic<int> clientFd_{-1};
    std::string host_;
    uint16_t tcpPort_ = 0, udpPort_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<Received> received_;
    std::vector<std::vector<uint8_t>> auth_;
    std::vector<uint8_t> clientUdpAddr_;
    std::mutex sendMutex_;
    std::thread thread_;
};

}  // namespace testing_support
