#pragma once
// Networking client: one reliable (TCP) and one unreliable (UDP) channel per connection.
// Connect runs the handshake (greeting with version and token, the authentication datagram,
// the UDP acknowledgement, the client-id command); afterwards a worker thread receives on
// both channels and raises the handlers there. Server commands (client id, reconnect
// request, health check) are handled here and never reach the message handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/message.hpp"

namespace platform::net {

enum class ConnectionState : int { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Interrupted = 4 };

// Socket error codes reported with disconnections and failed connects.
namespace SocketError {
inline constexpr int Success = 0;
inline constexpr int Generic = -1;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int Disconnecting = 10101;
inline constexpr int HostNotFound = 11001;
}  // namespace SocketError
const char* SocketErrorName(int code);

struct ClientSettings {
    int greetingTimeoutMs = 5000;       // TCP greeting and UDP acknowledgement, each
    int clientIdTimeoutMs = 10000;      // the client-id command after the handshake
    int closeTimeoutMs = 2000;          // a disconnect's time to write what was sent before it
};

struct ConnectResult {
    bool ok = false;
    int socketError = SocketError::Success;
    std::string message;  // failure text; empty on success
};

struct ClientHandlers {
    // Network thread. Commands never arrive here. Returning false refuses the message as a
    // protocol error (the handler logs why): the connection is closed and reported as broken
    // with error 10053, and nothing more it received is handed on.
    std::function<bool(Message&& message, SendMode mode)> messageReceived;
    // Network thread for broken connections (socket error 0 when the server closed in an
    // orderly way); the caller's thread for Disconnect().
    std::function<void(bool localDisconnect, int socketError)> disconnected;
    std::function<void()> reconnectRequested;
    // Protocol faults (malformed or oversized messages); network thread.
    std::function<void(const std::string& text)> error;
};

class NetClient {
public:
    // Writes the authentication payload once the server's token is known.
    using AuthWriter = std::function<void(int64_t token, MessageWriter& writer)>;

    explicit NetClient(ClientSettings settings = {});
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    void SetHandlers(ClientHandlers handlers);
    void ClearHandlers() { SetHandlers({}); }

    ConnectionState connectionState() const;
    uint16_t id() const;
    bool hasConnection() const;
    // UTC .NET ticks of the last health check received (0 before any).
    int64_t lastHealthCheckTicks() const;
    // Round trip of the last acknowledged ping, in seconds (negative before any).
    double lastRoundTripSeconds() const;

    // None of these wait for the network except Connect, which runs the handshake; the
    // destructor cancels a background connect (done is then never called) and closes the
    // connection in the background.

    // Blocking connect with the handshake. Without an auth writer the greeting is echoed.
    ConnectResult Connect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                          AuthWriter auth = nullptr);
    // Runs Connect on a background thread (the host name is looked up there); done is called
    // there. A connect still running is cancelled first and reports "Connection attempt cancelled.".
    void ConnectInBackground(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                             AuthWriter auth, std::function<void(const ConnectResult&)> done);

    // Frames and sends one message; false when there is no live connection.
    bool SendMessage(const Message& message, SendMode mode);
    // Closes the connection; reported as a local disconnection with error 10101. Reliable
    // messages sent before it are still written, for at most closeTimeoutMs.
    bool Disconnect();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Network threads (connection workers, background connects) still running; for tests.
int LiveNetworkThreads();

// First address of a host name ("" when it does not resolve). Blocks on the lookup.
std::string ResolveHost(const std::string& host);

// Current UTC time in .NET ticks (100 ns since 0001-01-01).
int64_t UtcNowTicks();

}  // namespace platform::net
