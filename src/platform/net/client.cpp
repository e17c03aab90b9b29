#include "platform/net/client.hpp"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::net {

const char* SocketErrorName(int code) {
    switch (code) {
        case SocketError::Success: return "Success";
        case SocketError::NetworkUnreachable: return "NetworkUnreachable";
        case SocketError::ConnectionAborted: return "ConnectionAborted";
        case SocketError::ConnectionReset: return "ConnectionReset";
        case SocketError::TimedOut: return "TimedOut";
        case SocketError::ConnectionRefused: return "ConnectionRefused";
        case SocketError::Disconnecting: return "Disconnecting";
        case SocketError::HostNotFound: return "HostNotFound";
        default: return "SocketError";
    }
}

int64_t UtcNowTicks() {
    using namespace std::chrono;
    constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochTicks + ns / 100;
}

std::string ResolveHost(const std::string& host) {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    asio::error_code ec;
    auto results = resolver.resolve(host, "", ec);
    if (ec || results.empty()) return {};
    return results.begin()->endpoint().address().to_string();
}

namespace {

using asio::ip::tcp;
using asio::ip::udp;

int ToSocketError(const asio::error_code& ec) {
    if (!ec) return SocketError::Success;
    if (ec == asio::error::eof || ec == asio::error::connection_reset) return SocketError::ConnectionReset;
    if (ec == asio::error::connection_aborted) return SocketError::ConnectionAborted;
    if (ec == asio::error::timed_out) return SocketError::TimedOut;
    if (ec == asio::error::connection_refused) return SocketError::ConnectionRefused;
    if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again)
        return SocketError::HostNotFound;
    if (ec == asio::error::network_unreachable || ec == asio::error::host_unreachable)
        return SocketError::NetworkUnreachable;
    return SocketError::Generic;
}

ConnectResult Failure(int code, std::string text) { return ConnectResult{false, code, std::move(text)}; }

}  // namespace

// One live connection: sockets, the worker thread and the receive loops.
struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(NetClient::Impl* o) : owner(o), tcpSocket(io), udpSocket(io) {}

    NetClient::Impl* owner;
    asio::io_context io;
    tcp::socket tcpSocket;
    udp::socket udpSocket;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread worker;

    std::array<uint8_t, 4> lengthHeader{};
    std::vector<uint8_t> frame;
    std::vector<uint8_t> datagram = std::vector<uint8_t>(65536);
    std::deque<std::vector<uint8_t>> tcpQueue;
    std::atomic<bool> closed{false};
    bool closeWhenWritten = false;  // io thread only

    // Runs one asynchronous operation on the calling thread with a time limit.
    template <class Start>
    asio::error_code Run(Start start, int timeoutMs, size_t& bytes, asio::error_code timeoutError) {
        std::optional<asio::error_code> result;
        start([&](const asio::error_code& ec, size_t n) {
            result = ec;
            bytes = n;
        });
        io.restart();
        io.run_for(std::chrono::milliseconds(timeoutMs));
        if (!result) {
            asio::error_code ignored;
            tcpSocket.cancel(ignored);
            udpSocket.cancel(ignored);
            io.restart();
            io.run();
            return timeoutError;
        }
        return *result;
    }

    void CloseSockets() {
        asio::error_code ignored;
        tcpSocket.shutdown(tcp::socket::shutdown_both, ignored);
        tcpSocket.close(ignored);
        udpSocket.close(ignored);
    }

    void StartReceiving();
    void ReadLength();
    void ReadFrame(uint32_t length);
    void ReceiveDatagram();
    void Handle(const uint8_t* data, size_t size, SendMode mode);
    void Fail(int socketError);
    void SendRaw(std::vector<uint8_t> bytes, SendMode mode);
    void WriteNext();
};

struct NetClient::Impl {
    ClientSettings settings;
    std::mutex handlersMutex;
    ClientHandlers handlers;

    std::mutex connMutex;
    std::shared_ptr<Connection> conn;
    std::thread background;

    std::atomic<int> state{static_cast<int>(ConnectionState::Disconnected)};
    std::atomic<uint16_t> clientId{0};
    std::atomic<int64_t> lastHealthCheck{0};
    std::atomic<double> lastRoundTrip{-1.0};
    std::mutex pingMutex;
    uint16_t outboundPingCode = 0;
    std::chrono::steady_clock::time_point outboundPingAt;

    // Handshake step 6: released by the client-id command or a failure.
    std::mutex waitMutex;
    std::condition_variable waitCv;
    bool idReceived = false;
    std::optional<int> handshakeFailure;

    ClientHandlers Handlers() {
        std::lock_guard lock(handlersMutex);
        return handlers;
    }
    void SetState(ConnectionState s) { state = static_cast<int>(s); }
    ConnectionState GetState() const { return static_cast<ConnectionState>(state.load()); }
    void ReportError(const std::string& text) {
        auto h = Handlers();
        if (h.error) h.error(text);
    }
    void ReleaseWait(bool gotId, std::optional<int> failure) {
        {
            std::lock_guard lock(waitMutex);
            if (gotId) idReceived = true;
            if (failure && !handshakeFailure) handshakeFailure = failure;
        }
        waitCv.notify_all();
    }
    ConnectResult DoConnect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                            const AuthWriter& auth);
    void Retire(std::shared_ptr<Connection> c);
};

void Connection::StartReceiving() {
    ReadLength();
    ReceiveDatagram();
}

void Connection::ReadLength() {
    auto self = shared_from_this();
    asio::async_read(tcpSocket, asio::buffer(lengthHeader), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->Fail(ToSocketError(ec));
        uint32_t len = (uint32_t(self->lengthHeader[0]) << 24) | (uint32_t(self->lengthHeader[1]) << 16) |
                       (uint32_t(self->lengthHeader[2]) << 8) | self->lengthHeader[3];
        if (len > kMaxFrameLength) {
            self->owner->ReportError("Protocol error: frame length " + std::to_string(len) +
                                     " exceeds the limit of " + std::to_string(kMaxFrameLength) +
                                     " bytes; closing the connection");
            return self->Fail(SocketError::ConnectionAborted);
        }
        self->ReadFrame(len);
    });
}

void Connection::ReadFrame(uint32_t length) {
    frame.resize(length);
    auto self = shared_from_this();
    asio::async_read(tcpSocket, asio::buffer(frame), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->Fail(ToSocketError(ec));
        self->Handle(self->frame.data(), self->frame.size(), SendMode::Reliable);
        if (!self->closed) self->ReadLength();
    });
}

void Connection::ReceiveDatagram() {
    auto self = shared_from_this();
    udpSocket.async_receive(asio::buffer(datagram), [self](const asio::error_code& ec, size_t n) {
        if (self->closed) return;
        if (ec == asio::error::operation_aborted) return;
        // Errors of a connected datagram socket (an ICMP "port unreachable") do not end the
        // connection; the reliable channel decides that.
        if (!ec) self->Handle(self->datagram.data(), n, SendMode::Unreliable);
        if (!self->closed) self->ReceiveDatagram();
    });
}

void Connection::Handle(const uint8_t* data, size_t size, SendMode mode) {
    Message m;
    try {
        m = Message::Decode(data, size);
    } catch (const WireError& e) {
        owner->ReportError(std::string("Dropped a malformed message: ") + e.what());
        return;
    }
    if (m.isPingAcknowledgement()) {
        std::lock_guard lock(owner->pingMutex);
        if (m.pingCode == owner->outboundPingCode && owner->outboundPingAt.time_since_epoch().count() != 0)
            owner->lastRoundTrip =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - owner->outboundPingAt).count();
    }
    if (m.isCommand()) {
        switch (m.tag) {
            case CommandTags::ClientId: {
                try {
                    auto r = m.GetReader();
                    owner->clientId = r.ReadUInt16();
                } catch (const WireError& e) {
                    owner->ReportError(std::string("Dropped a malformed client-id command: ") + e.what());
                    return;
                }
                owner->ReleaseWait(true, std::nullopt);
                return;
            }
            case CommandTags::ReconnectRequest: {
                auto h = owner->Handlers();
                if (h.reconnectRequested) h.reconnectRequested();
                return;
            }
            case CommandTags::HealthCheck: {
                Message answer = Message::Create(CommandTags::HealthCheck);
                answer.flags = MessageFlags::HealthCheck;
                answer.MakePingAcknowledgement(m.pingCode);
                SendRaw(answer.Encode(), SendMode::Unreliable);
                owner->lastHealthCheck = UtcNowTicks();
                return;
            }
            default:
                return;
        }
    }
    auto h = owner->Handlers();
    if (h.messageReceived) h.messageReceived(std::move(m), mode);
}

void Connection::Fail(int socketError) {
    bool already = closed.exchange(true);
    CloseSockets();
    work.reset();
    if (already) return;
    ConnectionState was = owner->GetState();
    owner->SetState(ConnectionState::Disconnected);
    if (was == ConnectionState::Connecting) {
        owner->ReleaseWait(false, socketError);
        return;
    }
    if (was != ConnectionState::Connected) return;
    auto h = owner->Handlers();
    if (h.disconnected) h.disconnected(false, socketError);
}

void Connection::SendRaw(std::vector<uint8_t> bytes, SendMode mode) {
    auto self = shared_from_this();
    asio::post(io, [self, bytes = std::move(bytes), mode]() mutable {
        if (self->closed) return;
        if (mode == SendMode::Unreliable) {
            asio::error_code ignored;
            self->udpSocket.send(asio::buffer(bytes), 0, ignored);
            return;
        }
        self->tcpQueue.push_back(std::move(bytes));
        if (self->tcpQueue.size() == 1) self->WriteNext();
    });
}

void Connection::WriteNext() {
    auto self = shared_from_this();
    asio::async_write(tcpSocket, asio::buffer(tcpQueue.front()), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->Fail(ToSocketError(ec));
        self->tcpQueue.pop_front();
        if (!self->tcpQueue.empty()) self->WriteNext();
        else if (self->closeWhenWritten) {
            self->CloseSockets();
            self->work.reset();
        }
    });
}

ConnectResult NetClient::Impl::DoConnect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                         const AuthWriter& auth) {
    SetState(ConnectionState::Connecting);
    {
        std::lock_guard lock(waitMutex);
        idReceived = false;
        handshakeFailure.reset();
    }
    auto c = std::make_shared<Connection>(this);
    auto fail = [&](ConnectResult r) {
        c->closed = true;
        c->CloseSockets();
        SetState(ConnectionState::Disconnected);
        return r;
    };

    // 1. TCP connection, then the UDP socket on the same local address.
    asio::error_code ec;
    tcp::resolver resolver(c->io);
    auto endpoints = resolver.resolve(host, std::to_string(tcpPort), ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    size_t n = 0;
    ec = c->Run([&](auto h) { asio::async_connect(c->tcpSocket, endpoints, [h](const asio::error_code& e, const tcp::endpoint&) { h(e, 0); }); },
                settings.greetingTimeoutMs, n, asio::error::timed_out);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    c->tcpSocket.set_option(tcp::no_delay(noDelay), ec);
    auto local = c->tcpSocket.local_endpoint(ec);
    auto remote = c->tcpSocket.remote_endpoint(ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    c->udpSocket.open(local.protocol() == tcp::v4() ? udp::v4() : udp::v6(), ec);
    if (!ec) c->udpSocket.bind(udp::endpoint(local.address(), 0), ec);
    if (!ec) c->udpSocket.connect(udp::endpoint(remote.address(), udpPort), ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));

    // 2. Greeting: version byte and 8-byte token.
    std::array<uint8_t, 64> greeting{};
    ec = c->Run([&](auto h) { c->tcpSocket.async_read_some(asio::buffer(greeting), h); }, settings.greetingTimeoutMs,
                n, asio::error::timed_out);
    if (ec == asio::error::eof) n = 0;
    else if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    if (n == 0) return fail(Failure(SocketError::ConnectionAborted, "Timeout waiting for TCP auth token from server."));
    if (n != 9) return fail(Failure(SocketError::ConnectionAborted, "Malformatted TCP auth token from server."));
    uint8_t version = greeting[0];
    if (version >= 2)
        return fail(Failure(SocketError::ConnectionAborted,
                            "The server speaks protocol version " + std::to_string(version) +
                                ", which this client does not support. Please update the client."));
    int64_t token = 0;
    for (int i = 1; i <= 8; ++i) token = static_cast<int64_t>((static_cast<uint64_t>(token) << 8) | greeting[i]);

    // 3. Authentication datagram, or the greeting echoed.
    std::vector<uint8_t> first;
    if (auth) {
        MessageWriter w;
        auth(token, w);
        Message m = Message::Create(0, w);
        first = m.Encode();
    } else {
        first.assign(greeting.begin(), greeting.begin() + 9);
    }
    c->udpSocket.send(asio::buffer(first), 0, ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));

    // 4. Acknowledgement.
    std::array<uint8_t, 64> ack{};
    ec = c->Run([&](auto h) { c->udpSocket.async_receive(asio::buffer(ack), h); }, settings.greetingTimeoutMs, n,
                asio::error::timed_out);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    if (n == 0) return fail(Failure(SocketError::ConnectionAborted, "Timeout waiting for UDP acknowledgment from server."));
    bool ackOk = version == 0 ? (n == 1 && ack[0] == 0)
                              : (n == 12 && std::equal(ack.begin(), ack.begin() + 8, greeting.begin() + 1));
    if (!ackOk) return fail(Failure(SocketError::ConnectionAborted, "Malformatted UDP acknowledgement from server."));

    // 5. Receive loops on the worker thread.
    {
        std::lock_guard lock(connMutex);
        conn = c;
    }
    c->work.emplace(c->io.get_executor());
    c->io.restart();
    c->StartReceiving();
    c->worker = std::thread([c] { c->io.run(); });

    // 6. The client-id command.
    std::optional<int> failure;
    bool gotId = false;
    {
        std::unique_lock lock(waitMutex);
        waitCv.wait_for(lock, std::chrono::milliseconds(settings.clientIdTimeoutMs),
                        [&] { return idReceived || handshakeFailure.has_value(); });
        gotId = idReceived;
        failure = handshakeFailure;
    }
    if (!gotId) {
        c->closed = true;
        asio::post(c->io, [c] {
            c->CloseSockets();
            c->work.reset();
        });
        Retire(c);
        SetState(ConnectionState::Disconnected);
        if (failure) return Failure(*failure, std::string("Connection lost during the handshake: ") + SocketErrorName(*failure));
        return Failure(SocketError::TimedOut, "Timeout waiting for the client id from server.");
    }
    SetState(ConnectionState::Connected);
    if (c->closed) {  // lost right after the id arrived
        SetState(ConnectionState::Disconnected);
        Retire(c);
        return Failure(SocketError::ConnectionReset, "Connection lost during the handshake.");
    }
    return ConnectResult{true, SocketError::Success, {}};
}

// Stops a connection's worker and forgets it (the worker thread itself cannot be joined here).
void NetClient::Impl::Retire(std::shared_ptr<Connection> c) {
    {
        std::lock_guard lock(connMutex);
        if (conn == c) conn.reset();
    }
    if (c->worker.joinable()) {
        if (c->worker.get_id() == std::this_thread::get_id()) c->worker.detach();
        else c->worker.join();
    }
}

NetClient::NetClient(ClientSettings settings) : impl_(std::make_shared<Impl>()) { impl_->settings = settings; }

NetClient::~NetClient() {
    ClearHandlers();
    if (impl_->background.joinable()) {
        if (impl_->background.get_id() == std::this_thread::get_id()) impl_->background.detach();
        else impl_->background.join();
    }
    Disconnect();
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl_->connMutex);
        c = impl_->conn;
    }
    if (c) impl_->Retire(c);
}

void NetClient::SetHandlers(ClientHandlers handlers) {
    std::lock_guard lock(impl_->handlersMutex);
    impl_->handlers = std::move(handlers);
}

ConnectionState NetClient::connectionState() const { return impl_->GetState(); }
uint16_t NetClient::id() const { return impl_->clientId; }
int64_t NetClient::lastHealthCheckTicks() const { return impl_->lastHealthCheck; }
double NetClient::lastRoundTripSeconds() const { return impl_->lastRoundTrip; }

bool NetClient::hasConnection() const {
    std::lock_guard lock(impl_->connMutex);
    return impl_->conn != nullptr;
}

ConnectResult NetClient::Connect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                 AuthWriter auth) {
    auto s = impl_->GetState();
    if (s == ConnectionState::Connecting || s == ConnectionState::Connected)
        return Failure(SocketError::Generic, "Already connected or connecting.");
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(impl_->connMutex);
        old = impl_->conn;
    }
    if (old) impl_->Retire(old);
    return impl_->DoConnect(host, tcpPort, udpPort, noDelay, auth);
}

void NetClient::ConnectInBackground(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                    AuthWriter auth, std::function<void(const ConnectResult&)> done) {
    if (impl_->background.joinable()) impl_->background.join();
    impl_->background = std::thread([this, host, tcpPort, udpPort, noDelay, auth = std::move(auth),
                                     done = std::move(done)] {
        ConnectResult r = Connect(host, tcpPort, udpPort, noDelay, auth);
        if (done) done(r);
    });
}

bool NetClient::SendMessage(const Message& message, SendMode mode) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl_->connMutex);
        c = impl_->conn;
    }
    if (!c || c->closed || impl_->GetState() != ConnectionState::Connected) return false;
    if (message.isPing()) {
        std::lock_guard lock(impl_->pingMutex);
        impl_->outboundPingCode = message.pingCode;
        impl_->outboundPingAt = std::chrono::steady_clock::now();
    }
    std::vector<uint8_t> bytes;
    size_t size = message.encodedSize();
    if (mode == SendMode::Reliable) {
        bytes.reserve(size + 4);
        for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
    } else {
        bytes.reserve(size);
    }
    message.EncodeTo(bytes);
    c->SendRaw(std::move(bytes), mode);
    return true;
}

bool NetClient::Disconnect() {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl_->connMutex);
        c = impl_->conn;
    }
    if (!c) return false;
    bool wasConnected = impl_->GetState() == ConnectionState::Connected;
    if (c->closed.exchange(true)) {
        impl_->Retire(c);
        return false;
    }
    impl_->SetState(ConnectionState::Disconnecting);
    asio::post(c->io, [c] {
        // Reliable sends queued before the disconnect still go out first.
        if (!c->tcpQueue.empty()) {
            c->closeWhenWritten = true;
            return;
        }
        c->CloseSockets();
        c->work.reset();
    });
    impl_->Retire(c);
    impl_->SetState(ConnectionState::Disconnected);
    if (wasConnected) {
        auto h = impl_->Handlers();
        if (h.disconnected) h.disconnected(true, SocketError::Disconnecting);
    }
    return true;
}

}  // namespace platform::net
