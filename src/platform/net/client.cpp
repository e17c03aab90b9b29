/*
 * Keeps a client's current connection, a TCP stream for reliable messages paired with a UDP socket
 * for unreliable ones, and runs the handshake that sets both up. The handshake runs on the
 * connecting thread; from its fifth step a detached worker runs the connection's io_context, and
 * socket reads, writes and decoding happen there. Sends are posted to that context, while incoming
 * frames and datagrams meet in one handler that answers commands itself and gives other messages
 * to the client's callbacks. Shared client state is held by shared_ptr from connections and
 * background threads, so it can outlive the client object. waitMutex may be taken while connMutex
 * is held, not the other way round, and callbacks run with neither held.
 */
#include "platform/net/client.hpp"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::net {

// Returns string literals, so the caller must not free them. Codes without a case, such as
// Generic, share the default name.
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

// Counts in steps of 100 nanoseconds. One second after the Unix epoch, ns is 1000000000, which
// adds 10000000 ticks and gives 621355968010000000.
int64_t UtcNowTicks() {
    using namespace std::chrono;
    constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochTicks + ns / 100;
}

// Blocks the caller for the length of the name lookup. When a name has several addresses the first
// result is used, and a failed lookup gives an empty string.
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

// Folds asio's platform-dependent errors into the codes reported to the client. Because an end of
// stream maps to Success, a disconnected callback with Success means that the server closed the
// stream in order.
int ToSocketError(const asio::error_code& ec) {
    // An orderly close by the peer (end of stream) is no error; a reset is.
    if (!ec || ec == asio::error::eof) return SocketError::Success;
    if (ec == asio::error::connection_reset) return SocketError::ConnectionReset;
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

namespace {

// Covers connection workers as well as background connects, since both create a LiveThread. The
// exit hook waits for this to reach zero.
std::atomic<int> g_liveThreads{0};

// Counts a network thread for as long as it runs.
struct LiveThread {
    LiveThread() { ++g_liveThreads; }
    ~LiveThread() { --g_liveThreads; }
    // A copy would lower the count a second time without having raised it.
    LiveThread(const LiveThread&) = delete;
    LiveThread& operator=(const LiveThread&) = delete;
};

ConnectResult Cancelled() { return Failure(SocketError::ConnectionAborted, "Connection attempt cancelled."); }

}  // namespace

int LiveNetworkThreads() { return g_liveThreads; }

struct Connection;

namespace {
// Connections whose worker may still run. At exit they are closed and their workers given a
// moment to end, so no network thread outlives the library's statics.
std::mutex g_trackedMutex;
// The entries are weak so that tracking does not keep a finished connection and its sockets alive.
std::vector<std::weak_ptr<Connection>> g_tracked;
// Upper limit of the wait at exit; the wait ends earlier once the thread count is zero.
constexpr auto kExitWait = std::chrono::milliseconds(2000);

void CloseTrackedAtExit();
void Track(const std::shared_ptr<Connection>& c) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The error categories the workers use are made before the exit hook is registered,
        // so they are destroyed only after it ran.
        (void)asio::error::get_system_category();
        (void)asio::error::get_netdb_category();
        (void)asio::error::get_addrinfo_category();
        (void)asio::error::get_misc_category();
        // Exit hooks and destructors of statics run in reverse order of registration, which is why
        // this call has to come after the categories above have been created.
        std::atexit(CloseTrackedAtExit);
    });
    std::lock_guard lock(g_trackedMutex);
    // Dropping expired entries on each new connection keeps the list from growing with the number
    // of reconnects.
    std::erase_if(g_tracked, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
    g_tracked.push_back(c);
}
}  // namespace

// One live connection: sockets, the worker thread and the receive loops. The worker owns the
// connection (it is never joined), so closing never waits for the peer.
struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(std::shared_ptr<NetClient::Impl> o)
        : owner(std::move(o)), tcpSocket(io), udpSocket(io), closeTimer(io) {}

    // While Impl::conn points here, the two objects hold each other. Resetting conn breaks that
    // cycle, so code that gives up a connection must also clear conn.
    std::shared_ptr<NetClient::Impl> owner;
    // Must stay declared before the sockets and the timer: they are built on it, and members are
    // destroyed in reverse order, so it outlives them.
    asio::io_context io;
    tcp::socket tcpSocket;
    udp::socket udpSocket;
    asio::steady_timer closeTimer;
    // Keeps io.run() from returning while no operation is pending. Resetting it lets the worker
    // end once the remaining handlers have run.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;

    // The read buffers are members because asio writes into them after the starting function has
    // returned. One read per socket is pending at a time, so reusing them is possible.
    std::array<uint8_t, 4> lengthHeader{};
    std::vector<uint8_t> frame;
    // Larger than the biggest payload a UDP datagram can carry, so a datagram is not cut off.
    std::vector<uint8_t> datagram = std::vector<uint8_t>(65536);
    // Touched on the io thread alone, hence no lock. The front element is the one being written
    // and stays here until its write has completed.
    std::deque<std::vector<uint8_t>> tcpQueue;
    std::atomic<bool> closed{false};      // the sockets are closed
    std::atomic<bool> localClose{false};  // the client closed it: nothing more is reported
    bool closeWhenWritten = false;        // io thread only

    // Runs one asynchronous operation on the calling thread with a time limit.
    template <class Start>
    asio::error_code Run(Start start, int timeoutMs, size_t& bytes, asio::error_code timeoutError) {
        std::optional<asio::error_code> result;
        // This handler refers to result and bytes on the caller's stack, so Run must not return
        // before it has been called.
        start([&](const asio::error_code& ec, size_t n) {
            result = ec;
            bytes = n;
        });
        // An io_context that ran out of work stays stopped, and run_for would then return at once.
        // Each handshake step therefore restarts it first.
        io.restart();
        io.run_for(std::chrono::milliseconds(timeoutMs));
        // No result means the time ran out. Run does not know which socket the operation uses, so
        // it cancels both.
        if (!result) {
            asio::error_code ignored;
            tcpSocket.cancel(ignored);
            udpSocket.cancel(ignored);
            io.restart();
            // Waits for the cancelled handler, which still points at the locals above. If the
            // operation succeeded just before the cancel, its result is dropped and the caller
            // sees the timeout.
            io.run();
            return timeoutError;
        }
        return *result;
    }

    void CloseSockets() {
        // Errors are ignored because the sockets may never have been opened, or may be closed
        // already.
        asio::error_code ignored;
        tcpSocket.shutdown(tcp::socket::shutdown_both, ignored);
        tcpSocket.close(ignored);
        udpSocket.close(ignored);
    }
    // io thread (or before the worker runs): closes at once and lets the worker end.
    void CloseNow() {
        // Set before the sockets close: closing completes the pending reads with an error, and
        // their handlers must find the connection already closed so that they report nothing.
        closed = true;
        CloseSockets();
        // A pending wait would keep io.run() busy until the flush timeout expired.
        closeTimer.cancel();
        work.reset();
    }
    // Any thread: closes on the io thread as soon as it gets there. Queued work holds the
    // connection weakly, so a connection whose worker has ended is simply destroyed.
    void Abort() {
        asio::post(io, [w = weak_from_this()] {
            if (auto self = w.lock()) self->CloseNow();
        });
    }
    void CloseAfterFlush(int timeoutMs);

    void StartReceiving();
    void ReadLength();
    void ReadFrame(uint32_t length);
    void ReceiveDatagram();
    void Handle(const uint8_t* data, size_t size, SendMode mode);
    void Fail(int socketError);
    void SendRaw(std::vector<uint8_t> bytes, SendMode mode);
    void WriteNext();
};

// Whether a finished background connect may still call its owner back.
struct OwnerToken {
    // Held while the done callback runs. It is recursive because that callback may destroy the
    // client, whose destructor locks the same mutex on the same thread.
    std::recursive_mutex mutex;
    bool alive = true;
};

struct ConnectAttempt {
    // Set under connMutex but also read without it between handshake steps, therefore atomic.
    std::atomic<bool> cancelled{false};
};

namespace {
void CloseTrackedAtExit() {
    // Strong references are collected under the lock and used after it, so the list is not locked
    // while the connections are being closed.
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(g_trackedMutex);
        for (auto& w : g_tracked)
            if (auto c = w.lock()) open.push_back(std::move(c));
        g_tracked.clear();
    }
    for (auto& c : open) {
        // Set before the abort so that no client callback is started for a connection closed at
        // exit.
        c->localClose = true;
        c->Abort();
    }
    // Gives up these references so that the workers can release their connections while this
    // thread waits.
    open.clear();
    auto end = std::chrono::steady_clock::now() + kExitWait;
    while (g_liveThreads != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

struct NetClient::Impl : std::enable_shared_from_this<NetClient::Impl> {
    ClientSettings settings;
    std::mutex handlersMutex;
    ClientHandlers handlers;

    // conn: the established connection (or the one in the last handshake step);
    // pendingConn: the connection of a handshake that runs; attempt: the latest background connect.
    std::mutex connMutex;
    std::shared_ptr<Connection> conn;
    std::shared_ptr<Connection> pendingConn;
    std::shared_ptr<ConnectAttempt> attempt;
    std::thread background;  // the latest background connect; it joins the one before it
    std::shared_ptr<OwnerToken> token = std::make_shared<OwnerToken>();

    std::atomic<int> state{static_cast<int>(ConnectionState::Disconnected)};
    std::atomic<uint16_t> clientId{0};
    std::atomic<int64_t> lastHealthCheck{0};
    // Seconds; stays at -1 until a ping has been acknowledged.
    std::atomic<double> lastRoundTrip{-1.0};
    std::mutex pingMutex;
    uint16_t outboundPingCode = 0;
    // A default value, zero since the clock's epoch, means that no ping has been sent yet.
    std::chrono::steady_clock::time_point outboundPingAt;

    // Handshake step 6: released by the client-id command or a failure.
    std::mutex waitMutex;
    std::condition_variable waitCv;
    // This flag and handshakeFailure are guarded by waitMutex and cleared at the start of each
    // handshake.
    bool idReceived = false;
    std::optional<int> handshakeFailure;

    // Returns a copy so that callbacks run without the lock and may themselves call SetHandlers. A
    // copy taken just before a change can still be called after it.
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
            // The first failure wins: if a reset is followed by a cancel, the reset is the one
            // kept.
            if (failure && !handshakeFailure) handshakeFailure = failure;
        }
        waitCv.notify_all();
    }
    // Handshake step 6: the connection counts as connected from here on, before the connecting
    // thread wakes up, so what the server sends next can be answered at once.
    void ClientIdReceived(Connection* c);
    // A connection's receive loop ended with a socket error. During the handshake that is the
    // connect's failure, reported by the connecting thread.
    void ConnectionLost(Connection* c, int socketError) {
        {
            std::lock_guard lock(connMutex);
            if (pendingConn.get() == c) {
                // Takes waitMutex while connMutex is held. DoConnect keeps to this order by
                // leaving its wait block before it locks connMutex.
                ReleaseWait(false, socketError);
                return;
            }
            // Ignores a connection that has been replaced or given up, and one whose disconnect
            // has already been recorded.
            if (conn.get() != c || GetState() != ConnectionState::Connected) return;
            // conn is left in place, so hasConnection() stays true after a loss until a new
            // connect, Disconnect or the destructor clears it.
            SetState(ConnectionState::Disconnected);
        }
        // Called after connMutex is released, because the handler may call Disconnect, which locks
        // it.
        auto h = Handlers();
        if (h.disconnected) h.disconnected(false, socketError);
    }
    // Stops a running handshake of a background connect (it reports itself as cancelled).
    void CancelAttempt() {
        {
            std::lock_guard lock(connMutex);
            // The flag and pendingConn are handled under one lock. A handshake that has not yet
            // published its connection sees the flag when it tries to; one that has is aborted
            // here.
            if (attempt) attempt->cancelled = true;
            if (pendingConn) pendingConn->Abort();
        }
        // Wakes a connecting thread that is waiting in step 6, where no socket operation of its
        // own would notice the abort.
        ReleaseWait(false, SocketError::ConnectionAborted);
    }
    ConnectResult Connect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                          const AuthWriter& auth, const ConnectAttempt* attempt);
    ConnectResult DoConnect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                            const AuthWriter& auth, const ConnectAttempt* attempt);
};

// Runs on the worker thread. The wait is released even if the checks fail; DoConnect then finds
// the connection closed or replaced and reports the failure.
void NetClient::Impl::ClientIdReceived(Connection* c) {
    {
        std::lock_guard lock(connMutex);
        if (pendingConn.get() == c && conn.get() == c && !c->closed && !c->localClose &&
            GetState() == ConnectionState::Connecting)
            SetState(ConnectionState::Connected);
    }
    ReleaseWait(true, std::nullopt);
}

// Starts two loops that re-arm themselves after each message. One worker runs both, so their
// handlers do not overlap.
void Connection::StartReceiving() {
    ReadLength();
    ReceiveDatagram();
}

void Connection::ReadLength() {
    // The captured pointer keeps the connection alive as long as the read is pending.
    auto self = shared_from_this();
    asio::async_read(tcpSocket, asio::buffer(lengthHeader), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->Fail(ToSocketError(ec));
        // The length is big-endian: header bytes 0, 0, 1, 44 give 256 + 44 = 300.
        uint32_t len = (uint32_t(self->lengthHeader[0]) << 24) | (uint32_t(self->lengthHeader[1]) << 16) |
                       (uint32_t(self->lengthHeader[2]) << 8) | self->lengthHeader[3];
        // Checked before ReadFrame resizes its buffer, so a wrong header cannot cause a huge
        // allocation. A length equal to the limit is accepted.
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
        // Handle may have closed the connection. The next read starts only after it returns, since
        // that read will overwrite the frame buffer.
        if (!self->closed) self->ReadLength();
    });
}

void Connection::ReceiveDatagram() {
    auto self = shared_from_this();
    udpSocket.async_receive(asio::buffer(datagram), [self](const asio::error_code& ec, size_t n) {
        if (self->closed) return;
        // The socket was cancelled or closed, so the loop ends here instead of re-arming.
        if (ec == asio::error::operation_aborted) return;
        // Errors of a connected datagram socket (an ICMP "port unreachable") do not end the
        // connection; the reliable channel decides that.
        if (!ec) self->Handle(self->datagram.data(), n, SendMode::Unreliable);
        if (!self->closed) self->ReceiveDatagram();
    });
}

// Both receive loops end up here on the io thread. Commands are consumed; other messages,
// including ping acknowledgements that are not commands, go on to the client.
void Connection::Handle(const uint8_t* data, size_t size, SendMode mode) {
    if (localClose || closed) return;  // closing: nothing more reaches the client
    Message m;
    try {
        // A message that cannot be decoded is dropped by itself. The frame length has already
        // marked where the next one starts, so the connection can continue.
        m = Message::Decode(data, size);
    } catch (const WireError& e) {
        owner->ReportError(std::string("Dropped a malformed message: ") + e.what());
        return;
    }
    if (m.isPingAcknowledgement()) {
        std::lock_guard lock(owner->pingMutex);
        // Only the latest ping is remembered, so an answer carrying another code changes nothing.
        // An answer after 25 milliseconds stores 0.025.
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
                    // The wait in step 6 is not released here, so the connect times out unless a
                    // valid id follows.
                    owner->ReportError(std::string("Dropped a malformed client-id command: ") + e.what());
                    return;
                }
                owner->ClientIdReceived(this);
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
                // The answer goes out as a datagram even if the check arrived over TCP.
                SendRaw(answer.Encode(), SendMode::Unreliable);
                owner->lastHealthCheck = UtcNowTicks();
                return;
            }
            // Unknown commands are ignored and do not reach the client's handler.
            default:
                return;
        }
    }
    auto h = owner->Handlers();
    // A handler that returns false closes the connection, and the client sees ConnectionAborted.
    // With no handler set, the message is dropped and the connection stays open.
    if (h.messageReceived && !h.messageReceived(std::move(m), mode)) Fail(SocketError::ConnectionAborted);
}

void Connection::Fail(int socketError) {
    // Closing makes the other pending operations fail as well, and they may come back here. The
    // exchange lets just the first caller report the loss.
    bool already = closed.exchange(true);
    CloseSockets();
    closeTimer.cancel();
    work.reset();
    if (already || localClose) return;
    owner->ConnectionLost(this, socketError);
}

// May be called from any thread. Posting moves the bytes to the io thread, which keeps messages
// from one thread in order and leaves the queue to a single thread.
void Connection::SendRaw(std::vector<uint8_t> bytes, SendMode mode) {
    asio::post(io, [w = weak_from_this(), bytes = std::move(bytes), mode]() mutable {
        auto self = w.lock();
        if (!self || self->closed) return;
        if (mode == SendMode::Unreliable) {
            asio::error_code ignored;
            self->udpSocket.send(asio::buffer(bytes), 0, ignored);
            return;
        }
        self->tcpQueue.push_back(std::move(bytes));
        // A size of one means that the queue was empty and no write is running. With two or more,
        // the handler of the running write continues with the next, so writes never overlap on the
        // stream.
        if (self->tcpQueue.size() == 1) self->WriteNext();
    });
}

void Connection::WriteNext() {
    auto self = shared_from_this();
    asio::async_write(tcpSocket, asio::buffer(tcpQueue.front()), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->Fail(ToSocketError(ec));
        // Removed only now because asio reads from the front buffer until the write completes.
        self->tcpQueue.pop_front();
        if (!self->tcpQueue.empty()) self->WriteNext();
        else if (self->closeWhenWritten) self->CloseNow();
    });
}

// Everything sent before the close was posted ahead of this, so it is in the queue (or
// already written): write it out, but give up after timeoutMs.
void Connection::CloseAfterFlush(int timeoutMs) {
    asio::post(io, [w = weak_from_this(), timeoutMs] {
        auto self = w.lock();
        if (!self || self->closed) return;
        // Nothing is waiting to be written, so no write handler would come to close the connection
        // later.
        if (self->tcpQueue.empty()) return self->CloseNow();
        self->closeWhenWritten = true;
        // A negative timeout counts as zero, which makes the timer expire at once.
        self->closeTimer.expires_after(std::chrono::milliseconds(std::max(0, timeoutMs)));
        self->closeTimer.async_wait([self](const asio::error_code& ec) {
            // CloseNow cancels this timer when the queue empties first; the wait then ends with an
            // error and nothing is left to do.
            if (!ec && !self->closed) self->CloseNow();
        });
    });
}

ConnectResult NetClient::Impl::Connect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                       const AuthWriter& auth, const ConnectAttempt* attempt) {
    auto s = GetState();
    if (s == ConnectionState::Connecting || s == ConnectionState::Connected)
        return Failure(SocketError::Generic, "Already connected or connecting.");
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(connMutex);
        // A connection that broke earlier is still held here. It is closed silently before a new
        // one is made.
        old = std::move(conn);
        conn.reset();
    }
    if (old) {
        old->localClose = true;
        old->Abort();
    }
    return DoConnect(host, tcpPort, udpPort, noDelay, auth, attempt);
}

ConnectResult NetClient::Impl::DoConnect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                         const AuthWriter& auth, const ConnectAttempt* attempt) {
    SetState(ConnectionState::Connecting);
    {
        std::lock_guard lock(waitMutex);
        idReceived = false;
        // A release left over from an earlier attempt would otherwise end the wait in step 6
        // immediately.
        handshakeFailure.reset();
    }
    auto c = std::make_shared<Connection>(shared_from_this());
    Track(c);
    auto cancelled = [&] { return attempt && attempt->cancelled; };
    {
        std::lock_guard lock(connMutex);
        // Checked under the lock CancelAttempt uses, so a cancel cannot slip between this test and
        // the publishing of pendingConn.
        if (cancelled()) {
            SetState(ConnectionState::Disconnected);
            return Cancelled();
        }
        pendingConn = c;
    }
    auto fail = [&](ConnectResult r) {
        // Closing directly is allowed because no worker runs yet and this thread alone drives the
        // io_context. Once step 5 has started the worker, Abort must be used instead.
        c->CloseNow();
        std::lock_guard lock(connMutex);
        if (pendingConn == c) pendingConn.reset();
        SetState(ConnectionState::Disconnected);
        // An abort shows up as some socket error, so the cancel takes precedence over the error it
        // caused.
        return cancelled() ? Cancelled() : r;
    };

    // 1. TCP connection, then the UDP socket on the same local address. The name is looked
    // up here, on the connecting thread.
    asio::error_code ec;
    tcp::resolver resolver(c->io);
    auto endpoints = resolver.resolve(host, std::to_string(tcpPort), ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    // The blocking lookup is not interrupted by an abort, so a cancel made meanwhile is noticed
    // here.
    if (cancelled()) return fail(Cancelled());
    size_t n = 0;
    // Addresses are tried in turn, and all of them share one timeout. The wrapper adds a byte
    // count of 0, since a connect handler receives an endpoint instead.
    ec = c->Run([&](auto h) { asio::async_connect(c->tcpSocket, endpoints, [h](const asio::error_code& e, const tcp::endpoint&) { h(e, 0); }); },
                settings.greetingTimeoutMs, n, asio::error::timed_out);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    c->tcpSocket.set_option(tcp::no_delay(noDelay), ec);
    auto local = c->tcpSocket.local_endpoint(ec);
    auto remote = c->tcpSocket.remote_endpoint(ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    c->udpSocket.open(local.protocol() == tcp::v4() ? udp::v4() : udp::v6(), ec);
    // Port 0 lets the system pick a free local port.
    if (!ec) c->udpSocket.bind(udp::endpoint(local.address(), 0), ec);
    // Connecting a datagram socket fixes its peer: send needs no address, and datagrams from other
    // senders are not delivered.
    if (!ec) c->udpSocket.connect(udp::endpoint(remote.address(), udpPort), ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));

    // 2. Greeting: version byte and 8-byte token.
    std::array<uint8_t, 64> greeting{};
    ec = c->Run([&](auto h) { c->tcpSocket.async_read_some(asio::buffer(greeting), h); }, settings.greetingTimeoutMs,
                n, asio::error::timed_out);
    if (cancelled()) return fail(Cancelled());
    if (ec == asio::error::eof) n = 0;
    else if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    if (n == 0) return fail(Failure(SocketError::ConnectionAborted, "Timeout waiting for TCP auth token from server."));
    if (n != 9) return fail(Failure(SocketError::ConnectionAborted, "Malformatted TCP auth token from server."));
    uint8_t version = greeting[0];
    // Versions 0 and 1 are accepted; they differ in the acknowledgement checked in step 4.
    if (version >= 2)
        return fail(Failure(SocketError::ConnectionAborted,
                            "The server speaks protocol version " + std::to_string(version) +
                                ", which this client does not support. Please update the client."));
    int64_t token = 0;
    // Big-endian: token bytes ending in 1, 2 after six zeros give 258. The shift is done unsigned
    // because the top bit may be set.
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
    // Sent once, without a retry, so a lost datagram shows up as a timeout in step 4.
    c->udpSocket.send(asio::buffer(first), 0, ec);
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));

    // 4. Acknowledgement.
    std::array<uint8_t, 64> ack{};
    ec = c->Run([&](auto h) { c->udpSocket.async_receive(asio::buffer(ack), h); }, settings.greetingTimeoutMs, n,
                asio::error::timed_out);
    if (cancelled()) return fail(Cancelled());
    if (ec) return fail(Failure(ToSocketError(ec), ec.message()));
    if (n == 0) return fail(Failure(SocketError::ConnectionAborted, "Timeout waiting for UDP acknowledgment from server."));
    // Version 0 answers with a single zero byte. Version 1 answers with 12 bytes, of which the
    // first 8 must repeat the token; the last 4 are not examined.
    bool ackOk = version == 0 ? (n == 1 && ack[0] == 0)
                              : (n == 12 && std::equal(ack.begin(), ack.begin() + 8, greeting.begin() + 1));
    if (!ackOk) return fail(Failure(SocketError::ConnectionAborted, "Malformatted UDP acknowledgement from server."));

    // 5. Receive loops on the worker thread, which owns the connection from here on.
    {
        std::lock_guard lock(connMutex);
        // Does its own cleanup because fail() locks connMutex, which is already held and not
        // recursive.
        if (cancelled()) {
            pendingConn.reset();
            c->CloseNow();
            SetState(ConnectionState::Disconnected);
            return Cancelled();
        }
        conn = c;
        c->work.emplace(c->io.get_executor());
        // The last Run left the context stopped, and the worker's run() would return at once
        // without this.
        c->io.restart();
        // The reads are set up before the thread exists, so no handler runs during the setup. One
        // that needs connMutex then waits until this block is left.
        c->StartReceiving();
        std::thread([c] {
            LiveThread live;
            c->io.run();
        }).detach();
    }

    // 6. The client-id command.
    std::optional<int> failure;
    bool gotId = false;
    {
        std::unique_lock lock(waitMutex);
        // The predicate also covers an id that arrived before the wait began. After a timeout both
        // values are still unset.
        waitCv.wait_for(lock, std::chrono::milliseconds(settings.clientIdTimeoutMs),
                        [&] { return idReceived || handshakeFailure.has_value(); });
        gotId = idReceived;
        failure = handshakeFailure;
    }
    std::lock_guard lock(connMutex);
    if (pendingConn == c) pendingConn.reset();
    // conn differs from c when Disconnect has taken the connection away during the wait.
    bool lost = c->closed || c->localClose || conn != c;
    if (!gotId || lost || cancelled()) {
        c->localClose = true;
        // The worker now runs the io_context, so the close is posted to it.
        c->Abort();
        if (conn == c) conn.reset();
        SetState(ConnectionState::Disconnected);
        // The order picks the most telling reason: a cancel, a loss after the id arrived, a
        // recorded failure, and otherwise the timeout.
        if (cancelled()) return Cancelled();
        if (gotId) return Failure(SocketError::ConnectionReset, "Connection lost during the handshake.");
        if (failure) return Failure(*failure, std::string("Connection lost during the handshake: ") + SocketErrorName(*failure));
        return Failure(SocketError::TimedOut, "Timeout waiting for the client id from server.");
    }
    // ClientIdReceived has normally set this state already, on the worker thread.
    SetState(ConnectionState::Connected);
    return ConnectResult{true, SocketError::Success, {}};
}

NetClient::NetClient(ClientSettings settings) : impl_(std::make_shared<Impl>()) { impl_->settings = settings; }

// Never waits for the network: a running connect is cancelled and left to end on its own
// thread (it no longer calls back), an open connection is closed in the background.
NetClient::~NetClient() {
    ClearHandlers();
    {
        std::lock_guard lock(impl_->token->mutex);
        // Once this is set, no done callback can start. A callback already running on another
        // thread is waited for, because it holds the mutex.
        impl_->token->alive = false;
    }
    impl_->CancelAttempt();
    // Destroying a joinable std::thread would end the program. The detached thread has its own
    // reference to Impl.
    if (impl_->background.joinable()) impl_->background.detach();
    Disconnect();
    std::lock_guard lock(impl_->connMutex);
    if (impl_->conn) {  // a connection that broke is still held: let its worker go
        impl_->conn->localClose = true;
        impl_->conn->Abort();
        impl_->conn.reset();
    }
}

void NetClient::SetHandlers(ClientHandlers handlers) {
    std::lock_guard lock(impl_->handlersMutex);
    impl_->handlers = std::move(handlers);
}

ConnectionState NetClient::connectionState() const { return impl_->GetState(); }
uint16_t NetClient::id() const { return impl_->clientId; }
int64_t NetClient::lastHealthCheckTicks() const { return impl_->lastHealthCheck; }
double NetClient::lastRoundTripSeconds() const { return impl_->lastRoundTrip; }

// Means that a connection is held, not that it works: it is already true while the client id is
// awaited and still true after a loss.
bool NetClient::hasConnection() const {
    std::lock_guard lock(impl_->connMutex);
    return impl_->conn != nullptr;
}

ConnectResult NetClient::Connect(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                 AuthWriter auth) {
    // Blocks the caller for the whole handshake. There is no cancel flag without an attempt,
    // though CancelAttempt can still abort the pending connection.
    return impl_->Connect(host, tcpPort, udpPort, noDelay, auth, nullptr);
}

void NetClient::ConnectInBackground(const std::string& host, uint16_t tcpPort, uint16_t udpPort, bool noDelay,
                                    AuthWriter auth, std::function<void(const ConnectResult&)> done) {
    auto impl = impl_;
    // A connect still running is cancelled (it reports so); this one starts once it ended.
    impl->CancelAttempt();
    auto attempt = std::make_shared<ConnectAttempt>();
    {
        std::lock_guard lock(impl->connMutex);
        impl->attempt = attempt;
    }
    // The new thread joins the old one, so the caller does not wait and background connects run
    // one after another. Moving it out also leaves background empty, as assigning to a joinable
    // thread would end the program.
    std::thread previous = std::move(impl->background);
    impl->background = std::thread([impl, attempt, token = impl->token, previous = std::move(previous), host, tcpPort,
                                    udpPort, noDelay, auth = std::move(auth), done = std::move(done)]() mutable {
        LiveThread live;
        if (previous.joinable()) previous.join();
        // With three quick calls, the third cancels the second while it still waits for the first;
        // the second then reports the cancel without opening a socket.
        ConnectResult r = attempt->cancelled ? Cancelled() : impl->Connect(host, tcpPort, udpPort, noDelay, auth, attempt.get());
        std::lock_guard lock(token->mutex);
        if (token->alive && done) done(r);
    });
}

// True means that the message was handed to the worker, not that it was sent or arrived.
bool NetClient::SendMessage(const Message& message, SendMode mode) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(impl_->connMutex);
        c = impl_->conn;
    }
    if (!c || c->closed || c->localClose || impl_->GetState() != ConnectionState::Connected) return false;
    if (message.isPing()) {
        // Noted before the send, so that the acknowledgement cannot be handled before its code and
        // time are stored. A newer ping replaces an older one.
        std::lock_guard lock(impl_->pingMutex);
        impl_->outboundPingCode = message.pingCode;
        impl_->outboundPingAt = std::chrono::steady_clock::now();
    }
    std::vector<uint8_t> bytes;
    size_t size = message.encodedSize();
    if (mode == SendMode::Reliable) {
        bytes.reserve(size + 4);
        // Writes the big-endian length that ReadLength expects: a size of 70000 becomes 0, 1, 17,
        // 112. Datagrams carry no prefix because they keep their own boundaries.
        for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
    } else {
        bytes.reserve(size);
    }
    message.EncodeTo(bytes);
    c->SendRaw(std::move(bytes), mode);
    return true;
}

// Returns at once: what was sent before is still written (for at most closeTimeoutMs), then
// the connection closes on its worker.
bool NetClient::Disconnect() {
    std::shared_ptr<Connection> c;
    bool wasConnected = false;
    {
        std::lock_guard lock(impl_->connMutex);
        c = std::move(impl_->conn);
        impl_->conn.reset();
        if (!c) return false;
        // The exchange lets one caller do the closing. A connection that already broke is
        // released, but the result is false because nothing was left to close.
        if (c->localClose.exchange(true) || c->closed) return false;
        // The state can already be Connected while DoConnect is finishing. pendingConn still
        // equals c then, and the connection counts as a running handshake.
        wasConnected = impl_->GetState() == ConnectionState::Connected && impl_->pendingConn != c;
        if (wasConnected) impl_->SetState(ConnectionState::Disconnected);
    }
    if (!wasConnected) {
        // An unfinished handshake has nothing to flush and gets no disconnected callback; the
        // connect call reports its failure.
        c->Abort();
        return true;
    }
    c->CloseAfterFlush(impl_->settings.closeTimeoutMs);
    auto h = impl_->Handlers();
    // Called on the thread that called Disconnect, possibly before the worker has written the
    // remaining data.
    if (h.disconnected) h.disconnected(true, SocketError::Disconnecting);
    return true;
}

}  // namespace platform::net
