#pragma once
// Two test hosts in network namespaces made for one test: a server namespace and a client
// namespace joined by a veth pair, with addresses of a private test range (198.18.89.0/24)
// that exist only inside the two. On the client's side the link runs through a hub
// (vde_switch) and a wirefilter between two tap devices, which delays, jitters, loses,
// duplicates and reorders packets in user space:
//
//   client address on tap A -> vde_switch hub -> wirefilter -> tap B -> bridge -> veth -> server
//
// A cut is an nftables table in the client's namespace: with a reset, the client's TCP is
// answered with a reset both ways and everything else dropped; without, everything is dropped.
// Traffic never leaves the two namespaces: the client's namespace has no route but the link.
//
// Everything made is removed by the destructor, also when the constructor fails half-way; the
// helper processes also die with the test process (parent-death signal, stdin pipe), and the
// namespaces of a test process that died are removed by the next link made. A second link with
// the same names (same tag in the same process) is refused.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct LinkShape {
    int delayMs = 0;     // one way, added in each direction
    int jitterMs = 0;    // the delay varies by up to this much either side
    double lossPercent = 0;
    double duplicatePercent = 0;
    bool reorder = false;  // packets with different delays may leave out of order
    int bytesPerSecond = 0;  // 0: no rate limit
};

class NetnsLink {
public:
    // Why these tests cannot run on this machine (no root, a tool missing), or empty.
    static std::string Unavailable();
    // QM_REQUIRE_NETNS=1: a test that cannot run fails instead of skipping.
    static bool Required();

    // Builds both hosts and the shaped link; throws std::runtime_error (after removing what
    // it made) when a step fails or the names are in use. The tag keeps links of one process
    // apart; the process id keeps parallel test processes apart.
    NetnsLink(const std::string& tag, const LinkShape& shape);
    ~NetnsLink();
    NetnsLink(const NetnsLink&) = delete;
    NetnsLink& operator=(const NetnsLink&) = delete;

    const std::string& serverNamespace() const { return serverNs_; }
    const std::string& clientNamespace() const { return clientNs_; }
    static const char* serverAddress() { return "198.18.89.1"; }
    static const char* clientAddress() { return "198.18.89.2"; }

    // Runs f with the calling thread in the server's namespace: sockets made there stay there
    // (threads started there too), then the thread returns to where it was.
    void InServer(const std::function<void()>& f);
    // Moves the calling thread into the client's namespace until LeaveClient (or the
    // destructor, for the thread that entered). Threads it starts afterwards are there too.
    void EnterClient();
    // The same for the server's namespace (to make servers whose members open sockets).
    void EnterServer();
    // Back to the namespace the building thread was in.
    void LeaveClient();

    // Cuts the link (see above) until Restore: all traffic to and from the server's host, or
    // only that of the server's ports given.
    void Cut(bool withReset, const std::vector<uint16_t>& serverPorts = {});
    void Restore();
    bool cut() const { return cut_; }

    // The helper processes still run.
    bool shaping() const;
    // The helper processes' ids (for the fixture's own test).
    std::vector<pid_t> helpers() const { return {switchPid_, filterPid_}; }

private:
    void Build(const LinkShape& shape);
    void TearDown();
    void RemoveStale();
    void Run(const std::vector<std::string>& argv, const std::string& stdinText = {});
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& logName, int& stdinWrite);

    std::string serverNs_, clientNs_, vethServer_, vethClient_, dir_;
    bool madeServer_ = false, madeClient_ = false, madeDir_ = false, cut_ = false;
    pid_t switchPid_ = -1, filterPid_ = -1;
    int switchStdin_ = -1, filterStdin_ = -1;
    int homeNs_ = -1;         // the namespace of the thread that built the link
    bool entered_ = false;
};

}  // namespace testing_support
