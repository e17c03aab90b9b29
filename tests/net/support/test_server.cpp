/*
 * Runs a loopback-style TCP and UDP server on its own thread, serving one client at a time. Each
 * connection gets a greeting, has its first datagram taken as the handshake, and then has its
 * messages decoded, recorded and answered from a reply table. Test threads send, drop or close
 * through the shared client descriptor, and whoever swaps it for -1 owns closing it. One mutex
 * guards recorded data and another keeps TCP writes whole. A pipe wakes the thread for shutdown.
 */
#include "net/support/test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace testing_support {

using platform::net::Message;
using platform::net::SendMode;

namespace {
std::mutex addressMutex;
std::string addressForNewServers = "127.0.0.1";

uint16_t Bind(int fd, const std::string& host) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return 0;
    // Port 0 lets the system choose a free port, and getsockname then tells which. A result of 0
    // means failure, since a bound socket has a nonzero port.
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}
}  // namespace

void TestServer::SetAddressForNewServers(const std::string& address) {
    std::lock_guard lock(addressMutex);
    addressForNewServers = address;
}

TestServer::TestServer() {
    {
        std::lock_guard lock(addressMutex);
        host_ = addressForNewServers;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    tcpPort_ = Bind(listenFd_, host_);
    ::listen(listenFd_, 4);
    udpFd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // TCP and UDP are bound separately, so their port numbers can differ and clients need both.
    udpPort_ = Bind(udpFd_, host_);
    if (::pipe(wakeFd_) != 0) wakeFd_[0] = wakeFd_[1] = -1;
    // Started last because Run uses both sockets and the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

TestServer::~TestServer() {
    // The flag is set before the wake byte, so the woken thread finds it. Joining before the
    // closes keeps descriptors from being closed while the thread still polls them.
    stop_ = true;
    char c = 1;
    if (::write(wakeFd_[1], &c, 1) < 0) {}
    thread_.join();
    for (int fd : {listenFd_, udpFd_, wakeFd_[0], wakeFd_[1]})
        if (fd >= 0) ::close(fd);
}

bool TestServer::WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return instead of a SIGPIPE that would end the test process.
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool TestServer::SendRawTcp(const std::vector<uint8_t>& bytes) {
    // Replies from the server thread and sends from tests share this socket; the lock keeps their
    // frames from mixing and the descriptor from being closed in mid-write.
    std::lock_guard lock(sendMutex_);
    int fd = clientFd_;
    return fd >= 0 && WriteAll(fd, bytes.data(), bytes.size());
}

bool TestServer::SendReliable(const Message& m) {
    std::vector<uint8_t> bytes;
    auto n = static_cast<uint32_t>(m.encodedSize());
    // The length goes out high byte first and leaves out its own four bytes: 300 becomes 00 00 01
    // 2C. ReadFrames expects the same form.
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
    m.EncodeTo(bytes);
    return SendRawTcp(bytes);
}

bool TestServer::SendUnreliable(const Message& m) {
    std::vector<uint8_t> addr;
    {
        std::lock_guard lock(mutex_);
        addr = clientUdpAddr_;
    }
    // No address is known before the handshake datagram arrives or after the connection has ended.
    if (addr.empty()) return false;
    auto bytes = m.Encode();
    return ::sendto(udpFd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(addr.data()),
                    static_cast<socklen_t>(addr.size())) == static_cast<ssize_t>(bytes.size());
}

bool TestServer::SendCommand(uint16_t tag, std::vector<uint8_t> payload, std::optional<uint16_t> pingCode) {
    Message m = Message::Create(tag);
    m.flags = platform::net::MessageFlags::Command;
    if (pingCode) {
        m.flags |= platform::net::MessageFlags::Ping;
        m.pingCode = *pingCode;
    }
    m.payload = std::move(payload);
    return SendReliable(m);
}

void TestServer::DropConnection() {
    std::lock_guard lock(sendMutex_);
    // The swap hands the descriptor to this call alone. Serve sees the changed value and returns,
    // and Run finds -1 and does not close it again.
    int fd = clientFd_.exchange(-1);
    if (fd >= 0) {
        linger l{1, 0};  // reset, not an orderly close
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }
}

void TestServer::CloseConnection() {
    std::lock_guard lock(sendMutex_);
    int fd = clientFd_.exchange(-1);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_WR);
    // Read what is still coming until the client closes too, so the close sends no reset.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    // Waits in slices of 20 ms for at most about a second; a recv result of 0 means the client has
    // closed its side.
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        uint8_t chunk[4096];
        if (::recv(fd, chunk, sizeof chunk, 0) <= 0) break;
    }
    ::close(fd);
}

void TestServer::Record(Message m, SendMode mode) {
    std::vector<Message> answers;
    {
        std::lock_guard lock(mutex_);
        auto it = replies.find(m.tag);
        // The reply function must run before the message is moved into received_. Commands get no
        // scripted reply, even when their tag has one.
        if (it != replies.end() && !m.isCommand()) answers = it->second(m);
        if (keepReceived) received_.push_back({std::move(m), mode});
    }
    // Sent after the lock is released, because SendUnreliable takes mutex_ itself. Answers travel
    // the way the request came.
    for (auto& a : answers) {
        if (mode == SendMode::Unreliable) SendUnreliable(a);
        else SendReliable(a);
    }
}

std::vector<TestServer::Received> TestServer::received() {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can walk it while the server thread goes on recording.
    return received_;
}

std::vector<TestServer::Received> TestServer::receivedWithTag(uint16_t tag) {
    std::vector<Received> out;
    for (auto& r : received())
        if (r.message.tag == tag) out.push_back(r);
    return out;
}

std::vector<std::vector<uint8_t>> TestServer::authDatagrams() {
    std::lock_guard lock(mutex_);
    return auth_;
}

bool TestServer::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last check counts a condition that came true during the final sleep.
    return pred();
}

void TestServer::Run() {
    while (!stop_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0) continue;
        // The wake byte is left unread in the pipe, so when it ends Serve it is still there to end
        // this loop too.
        if (stop_ || (p[1].revents & POLLIN)) break;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        Serve(fd);
        // -1 here means that Serve closed the socket itself or a test took it over; otherwise it
        // is closed now.
        int open = clientFd_.exchange(-1);
        if (open >= 0) ::close(open);
        // Datagrams go to a client of a live connection only: a later client may get the
        // same port, and a stray datagram in its handshake would break it.
        std::lock_guard lock(mutex_);
        clientUdpAddr_.clear();
    }
}

void TestServer::Serve(int fd) {
    Script s;
    {
        std::lock_guard lock(mutex_);
        // The connection works on its own copy, so later script changes apply from the next
        // connection on.
        s = script;
    }
    // Greeting.
    uint8_t greeting[9];
    greeting[0] = s.version;
    // The token follows the version byte, high byte first: a token of 1 gives seven zero bytes and
    // then 01.
    for (int i = 0; i < 8; ++i) greeting[1 + i] = static_cast<uint8_t>(static_cast<uint64_t>(s.token) >> (56 - 8 * i));
    switch (s.greeting) {
        case Greeting::Normal: WriteAll(fd, greeting, 9); break;
        case Greeting::Short: WriteAll(fd, greeting, 5); break;
        // Returns before clientFd_ is set, so no send can reach the closed socket and Run does not
        // close it twice.
        case Greeting::CloseWithoutSending: ::close(fd); return;
        case Greeting::Silent: break;
    }
    clientFd_ = fd;

    std::vector<uint8_t> buffer;
    bool handshaken = false;
    while (!stop_ && clientFd_ == fd) {
        // With readAfterHandshake off, the TCP socket is left out of the poll after the handshake,
        // as poll ignores a negative descriptor, and the client's bytes stay unread.
        bool reading = !handshaken || s.readAfterHandshake;
        pollfd p[3] = {{reading ? fd : -1, POLLIN, 0}, {udpFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        // The 20 ms limit lets the loop notice a drop made by a test even when no traffic arrives.
        int r = ::poll(p, 3, 20);
        if (r < 0 || stop_ || (p[2].revents & POLLIN)) break;
        if (clientFd_ != fd) return;  // dropped by the test
        if (p[1].revents & POLLIN) {
            uint8_t d[65536];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(udpFd_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            if (!handshaken) {
                std::lock_guard lock(mutex_);
                // The first datagram of a connection counts as the handshake whatever it holds,
                // and its sender becomes the target of unreliable sends.
                auth_.emplace_back(d, d + n);
                clientUdpAddr_.assign(reinterpret_cast<uint8_t*>(&from), reinterpret_cast<uint8_t*>(&from) + len);
            }
            if (!handshaken) {
                handshaken = true;
                std::vector<uint8_t> ack;
                // Version 0 is acknowledged with a single zero byte; other versions get the eight
                // token bytes as greeted plus four zeros, 12 bytes in all.
                if (s.version == 0) ack = {0};
                else {
                    ack.assign(greeting + 1, greeting + 9);
                    ack.insert(ack.end(), {0, 0, 0, 0});
                }
                // Flipping the first byte spoils the content but keeps the length right.
                if (s.ack == Ack::Wrong) ack[0] ^= 0xFF;
                if (s.ack == Ack::Empty) ack.clear();
                if (s.ack != Ack::Silent)
                    ::sendto(udpFd_, ack.data(), ack.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
                // The id follows over TCP, high byte first: 258 is sent as 01 02. Any other kind
                // of acknowledgement goes without it.
                if (s.ack == Ack::Normal && s.sendClientId)
                    SendCommand(platform::net::CommandTags::ClientId,
                                {static_cast<uint8_t>(s.clientId >> 8), static_cast<uint8_t>(s.clientId)});
                continue;
            }
            try {
                Record(Message::Decode(d, static_cast<size_t>(n)), SendMode::Unreliable);
            } catch (const std::exception&) {
            }
        }
        // Hang-ups and errors are passed to recv as well, whose result then ends the connection.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!ReadFrames(fd, buffer)) break;
        }
    }
}

// False means that the client closed or the read failed. The buffer belongs to the connection, so
// a frame split over several reads is completed by later calls.
bool TestServer::ReadFrames(int fd, std::vector<uint8_t>& buffer) {
    uint8_t chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.insert(buffer.end(), chunk, chunk + n);
    while (buffer.size() >= 4) {
        uint32_t len = (uint32_t(buffer[0]) << 24) | (uint32_t(buffer[1]) << 16) | (uint32_t(buffer[2]) << 8) | buffer[3];
        // A frame is taken once its prefix and body are both there: with length 10 and 20 buffered
        // bytes, 14 are consumed and 6 wait.
        if (buffer.size() < 4 + len) break;
        try {
            Record(Message::Decode(buffer.data() + 4, len), SendMode::Reliable);
        } catch (const std::exception&) {
        }
        // The frame is removed even when it could not be decoded, so the next one still starts at
        // its length prefix.
        buffer.erase(buffer.begin(), buffer.begin() + 4 + len);
    }
    return true;
}

}  // namespace testing_support
