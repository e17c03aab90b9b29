/*
 * Builds two network namespaces joined by a shaped path, moves threads between them and cuts the
 * path with nftables rules. The constructor runs Build, which records each namespace, folder and
 * helper as soon as it exists, and TearDown removes what those records name. Short commands go
 * through Run, which waits and throws on failure; long-lived helpers are started by Spawn and
 * ended by Stop. A network namespace is a property of a thread, so the Enter and Leave calls act
 * on the calling thread, and homeNs_ is the way back for the thread that built the link.
 */
#include "net/support/netns_link.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

namespace fs = std::filesystem;

// Full paths, because execv does not search PATH. Unavailable checks this same list, so a tool
// used through Tool belongs here too.
const char* const kTools[] = {"/usr/sbin/ip", "/usr/sbin/nft", "/usr/bin/vde_switch", "/usr/bin/wirefilter"};

// Finds the full path by file name: "nft" gives "/usr/sbin/nft". A name that is not listed comes
// back unchanged.
std::string Tool(const std::string& name) {
    for (const char* t : kTools)
        if (fs::path(t).filename() == name) return t;
    return name;
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Keeps the last 600 bytes, since logs are appended to and the newest output is at the end. A file
// that cannot be read gives an empty string.
std::string Tail(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return s.size() > 600 ? s.substr(s.size() - 600) : s;
}

// Returns a descriptor the caller has to close, or a negative value that EnterNamespace turns into
// an exception.
int OpenNamespace(const std::string& name) {
    return ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
}

// Moves only the calling thread. The descriptor stays open and can be closed straight afterwards,
// as the thread itself keeps the namespace in use.
void EnterNamespace(int fd, const std::string& what) {
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
        throw std::runtime_error("cannot enter the network namespace " + what + ": " + std::strerror(errno));
}

// Waits for a child, at most timeoutMs; true when it ended (its status in status).
bool WaitChild(pid_t pid, int timeoutMs, int& status) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means the child was already reaped elsewhere, as shaping() does when it finds a
        // helper ended. That counts as ended too, but status is then left as the caller set it.
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Escalates from end of input (500 ms) to SIGTERM (2 s) to SIGKILL (5 s), so one helper holds up
// clean-up for about 7.5 s at worst. Both arguments end as -1, which makes a second call do
// nothing.
void Stop(pid_t& pid, int& stdinWrite) {
    if (stdinWrite >= 0) ::close(stdinWrite);  // the helpers end on end of input
    stdinWrite = -1;
    if (pid <= 0) return;
    int status = 0;
    if (!WaitChild(pid, 500, status)) {
        ::kill(pid, SIGTERM);
        if (!WaitChild(pid, 2000, status)) {
            ::kill(pid, SIGKILL);
            WaitChild(pid, 5000, status);
        }
    }
    pid = -1;
}

}  // namespace

std::string NetnsLink::Unavailable() {
    if (::geteuid() != 0) return "needs root to make network namespaces";
    for (const char* t : kTools)
        if (::access(t, X_OK) != 0) return std::string("no ") + t + " (scripts/deps.sh installs it)";
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun for the tap devices";
    return {};
}

// Only the exact value "1" counts; an unset variable or "true" gives false.
bool NetnsLink::Required() {
    const char* v = std::getenv("QM_REQUIRE_NETNS");
    return v && std::string(v) == "1";
}

NetnsLink::NetnsLink(const std::string& tag, const LinkShape& shape) {
    std::string id = std::to_string(::getpid());
    serverNs_ = "qm" + tag + "s" + id;
    clientNs_ = "qm" + tag + "c" + id;
    // Interface names are made in this namespace first: unique per process and link, at most
    // 15 characters.
    std::string shortId = id.substr(id.size() > 8 ? id.size() - 8 : 0);
    // With tag "loss" and process 12345 this gives "qlos12345s". The longest result is 1 + 3 + 8 +
    // 1 = 13 characters, within the kernel's limit of 15.
    vethServer_ = "q" + tag.substr(0, 3) + shortId + "s";
    vethClient_ = "q" + tag.substr(0, 3) + shortId + "c";
    // thread-self rather than self, because /proc/self would name the main thread's namespace,
    // which can differ from that of the thread building the link.
    homeNs_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    try {
        if (homeNs_ < 0) throw std::runtime_error("cannot open this thread's network namespace");
        Build(shape);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the partly built
        // link is removed here.
        TearDown();
        throw;
    }
}

NetnsLink::~NetnsLink() { TearDown(); }

void NetnsLink::RemoveStale() {
    // Namespaces left by a test process that died before its clean-up ("qm<tag>s<pid>",
    // "qm<tag>c<pid>" whose process is gone); those of running processes stay.
    std::error_code ec;
    // Names are collected first and deleted afterwards, so the folder does not change while it is
    // being read. If /run/netns does not exist, ec takes the error and the loop has no entries.
    std::vector<std::string> stale;
    for (const auto& entry : fs::directory_iterator("/run/netns", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("qm", 0) != 0) continue;
        // For "qmlosss1234" the last non-digit is the "s" before 1234, so the process id is 1234.
        // Names without trailing digits, or with another letter before them, are left alone.
        size_t digits = name.find_last_not_of("0123456789");
        if (digits == std::string::npos || digits + 1 >= name.size() || (name[digits] != 's' && name[digits] != 'c')) continue;
        const long pid = std::strtol(name.c_str() + digits + 1, nullptr, 10);
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // it gone; a refusal such as EPERM means it is running.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
    }
    for (const auto& name : stale) {
        try {
            Run({Tool("ip"), "netns", "delete", name});
        } catch (const std::exception&) {
        }
    }
}

// Runs one command to its end, at most 30 s, and throws unless it exits with 0. argv[0] has to be
// a full path. Output is appended to commands.log in dir_, so the folder must exist before the
// first call.
void NetnsLink::Run(const std::vector<std::string>& argv, const std::string& stdinText) {
    fs::path log = fs::path(dir_) / "commands.log";
    std::string input;
    if (!stdinText.empty()) {
        // The text goes through a file rather than a pipe, so there is no writer that could block
        // while the parent waits for the child.
        input = (fs::path(dir_) / "input.nft").string();
        std::ofstream(input) << stdinText;
    }
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (in >= 0) ::dup2(in, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (!WaitChild(pid, 30000, status)) {
        ::kill(pid, SIGKILL);
        WaitChild(pid, 5000, status);
        throw std::runtime_error("timed out: " + Joined(argv));
    }
    // A failed execv shows up here as exit status 127, and a death by signal fails the WIFEXITED
    // test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + Joined(argv) + "\n" + Tail(log));
}

// Starts a helper inside the client's namespace and returns without waiting for it. On success the
// caller owns the pid and the write end of the pipe, and hands both to Stop.
pid_t NetnsLink::Spawn(const std::vector<std::string>& argv, const std::string& logName, int& stdinWrite) {
    int nsFd = OpenNamespace(clientNs_);
    int pipeFds[2];
    // Close-on-exec keeps the write end out of this and later helpers. Otherwise a copy held by
    // another process would keep the pipe open, and closing stdinWrite would not end the input.
    // The dup2 onto descriptor 0 clears the flag for the read end alone.
    if (nsFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (nsFd >= 0) ::close(nsFd);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::string log = (fs::path(dir_) / logName).string();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Dies with the test process; reads a pipe that only the test process writes, so it
        // also ends when that closes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no signal will come; the changed parent id
        // reveals that case.
        if (::getppid() != parent) ::_exit(1);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::dup2(pipeFds[0], 0);
        if (::setns(nsFd, CLONE_NEWNET) != 0) ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(nsFd);
    ::close(pipeFds[0]);
    if (pid < 0) {
        ::close(pipeFds[1]);
        throw std::runtime_error("fork failed");
    }
    stdinWrite = pipeFds[1];
    return pid;
}

void NetnsLink::Build(const LinkShape& shape) {
    char tmpl[] = "/tmp/qm-netns-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a folder for the link's helpers");
    dir_ = tmpl;
    madeDir_ = true;
    // Has to follow the making of dir_, because RemoveStale uses Run, which logs there.
    RemoveStale();
    // This check comes before any made flag is set, so when it throws, TearDown does not delete
    // the namespaces of the link that owns the names.
    for (const auto& ns : {serverNs_, clientNs_})
        if (fs::exists("/run/netns/" + ns)) throw std::runtime_error("the network namespace " + ns + " already exists");
    const std::string ip = Tool("ip");
    Run({ip, "netns", "add", serverNs_});
    // Set only after the command succeeded, so that TearDown deletes just the namespaces this
    // object made.
    madeServer_ = true;
    Run({ip, "netns", "add", clientNs_});
    madeClient_ = true;
    Run({ip, "link", "add", vethServer_, "netns", serverNs_, "type", "veth", "peer", "name", vethClient_, "netns", clientNs_});
    // Puts the namespace in front of the arguments: {"link", "set", "lo", "up"} runs as "ip -n
    // <serverNs_> link set lo up".
    auto inS = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {ip, "-n", serverNs_});
        Run(a);
    };
    auto inC = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {ip, "-n", clientNs_});
        Run(a);
    };
    inS({"link", "set", "lo", "up"});
    inS({"addr", "add", std::string(serverAddress()) + "/24", "dev", vethServer_});
    inS({"link", "set", vethServer_, "up"});
    inC({"link", "set", "lo", "up"});
    inC({"tuntap", "add", "dev", "qtapa", "mode", "tap"});
    inC({"tuntap", "add", "dev", "qtapb", "mode", "tap"});
    inC({"link", "add", "qbr", "type", "bridge"});
    // Only qtapb joins the bridge with the veth end. qtapa, which gets the client's address, stays
    // outside it, so packets can cross only through the hub and wirefilter.
    inC({"link", "set", "qtapb", "master", "qbr"});
    inC({"link", "set", vethClient_, "master", "qbr"});
    inC({"addr", "add", std::string(clientAddress()) + "/24", "dev", "qtapa"});
    for (const char* dev : {"qtapa", "qtapb", "qbr"}) inC({"link", "set", dev, "up"});
    inC({"link", "set", vethClient_, "up"});

    std::string sock = (fs::path(dir_) / "hub").string();
    switchPid_ = Spawn({Tool("vde_switch"), "--hub", "--tap", "qtapa", "--sock", sock}, "vde_switch.log", switchStdin_);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // wirefilter connects to this socket, so it may start only once the switch has made it. The
    // loop also notices a switch that ended, and reports its log instead of waiting out the 20 s.
    while (!fs::exists(fs::path(sock) / "ctl")) {
        int status = 0;
        if (::waitpid(switchPid_, &status, WNOHANG) == switchPid_) {
            // waitpid has reaped the process and its id may be reused, so Stop must not wait for
            // it or signal it.
            switchPid_ = -1;
            throw std::runtime_error("vde_switch ended:\n" + Tail(fs::path(dir_) / "vde_switch.log"));
        }
        if (std::chrono::steady_clock::now() > end) throw std::runtime_error("vde_switch made no socket");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Run directly (never through dpipe, which damages packets).
    std::vector<std::string> filter = {Tool("wirefilter"), "-v", sock + ":tap://qtapb"};
    // A delay of 40 with a jitter of 5 becomes "-d 40+5". Settings left at zero add no option.
    if (shape.delayMs > 0 || shape.jitterMs > 0)
        filter.insert(filter.end(), {"-d", std::to_string(shape.delayMs) + "+" + std::to_string(shape.jitterMs)});
    // Stream formatting gives "2.5" where std::to_string would give "2.500000".
    auto pct = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    if (shape.lossPercent > 0) filter.insert(filter.end(), {"-l", pct(shape.lossPercent)});
    if (shape.duplicatePercent > 0) filter.insert(filter.end(), {"-D", pct(shape.duplicatePercent)});
    if (shape.bytesPerSecond > 0) filter.insert(filter.end(), {"-b", std::to_string(shape.bytesPerSecond)});
    if (shape.reorder) filter.push_back("-N");
    filterPid_ = Spawn(filter, "wirefilter.log", filterStdin_);

    // The link is up when the server's host answers a connection to a closed port with a reset
    // (bounded: the link loses packets, and a busy machine is slow).
    int nsFd = OpenNamespace(clientNs_);
    bool answered = false;
    end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    try {
        EnterNamespace(nsFd, clientNs_);
        while (!answered && std::chrono::steady_clock::now() < end) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(9);
            ::inet_pton(AF_INET, serverAddress(), &a.sin_addr);
            const bool started = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EINPROGRESS;
            pollfd p{fd, POLLOUT, 0};
            if (started && ::poll(&p, 1, 1000) > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                // A refusal proves both directions work: the SYN reached the server's host and its
                // reset came back. A timeout or another error leads to a new attempt on a fresh
                // socket until the 30 s are over.
                answered = err == ECONNREFUSED;
            }
            ::close(fd);
        }
    } catch (...) {
        ::close(nsFd);
        throw;
    }
    ::close(nsFd);
    // Must come before the throw below: entered_ is still false, so TearDown would not bring this
    // thread back.
    EnterNamespace(homeNs_, "of this thread");
    if (!answered) throw std::runtime_error("the shaped link carries nothing");
}

void NetnsLink::TearDown() {
    // Goes first because it needs homeNs_, which is closed at the end. The helpers are stopped
    // next, since they live in the client's namespace and would keep it in existence after its
    // name is deleted.
    if (entered_) LeaveClient();
    Stop(filterPid_, filterStdin_);
    Stop(switchPid_, switchStdin_);
    const std::string ip = Tool("ip");
    // Deleting a namespace deletes the devices in it (veth pair, taps, bridge) and its rules.
    for (auto [made, ns] : {std::pair{&madeClient_, &clientNs_}, std::pair{&madeServer_, &serverNs_}}) {
        if (!*made) continue;
        // One failed deletion must not stop the rest of the clean-up. A namespace left behind can
        // be collected by RemoveStale once this process has ended.
        try {
            Run({ip, "netns", "delete", *ns});
        } catch (const std::exception&) {
        }
        *made = false;
    }
    if (madeDir_) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        madeDir_ = false;
    }
    if (homeNs_ >= 0) ::close(homeNs_);
    homeNs_ = -1;
}

void NetnsLink::InServer(const std::function<void()>& f) {
    int fd = OpenNamespace(serverNs_);
    EnterNamespace(fd, serverNs_);
    ::close(fd);
    // The exception from f is passed on only after the thread has been moved out of the server's
    // namespace.
    try {
        f();
    } catch (...) {
        EnterNamespace(entered_ ? OpenNamespace(clientNs_) : homeNs_, "to return to");
        throw;
    }
    if (entered_) {
        int c = OpenNamespace(clientNs_);
        EnterNamespace(c, clientNs_);
        ::close(c);
    } else {
        EnterNamespace(homeNs_, "of this thread");
    }
}

void NetnsLink::EnterClient() {
    int fd = OpenNamespace(clientNs_);
    EnterNamespace(fd, clientNs_);
    ::close(fd);
    entered_ = true;
}

void NetnsLink::EnterServer() {
    int fd = OpenNamespace(serverNs_);
    EnterNamespace(fd, serverNs_);
    ::close(fd);
    entered_ = true;
}

// Also ends EnterServer, which sets the same flag.
void NetnsLink::LeaveClient() {
    EnterNamespace(homeNs_, "of this thread");
    entered_ = false;
}

void NetnsLink::Cut(bool withReset, const std::vector<uint16_t>& serverPorts) {
    std::string s = serverAddress();
    std::string ports;
    for (uint16_t p : serverPorts) ports += (ports.empty() ? "" : ", ") + std::to_string(p);
    auto match = [&](const char* dir, const char* portDir) {
        std::string m = std::string("ip ") + dir + " " + s;
        if (!ports.empty()) m += std::string(" meta l4proto { tcp, udp } th ") + portDir + " { " + ports + " }";
        return m;
    };
    std::string rules = "table inet qm_cut {\n"
                        "  chain egress {\n"
                        "    type filter hook output priority 0;\n";
    // The reject has to stand before the drop, because the first verdict that matches ends the
    // chain. TCP then gets its reset and the drop takes what is left.
    if (withReset) rules += "    " + match("daddr", "dport") + " meta l4proto tcp reject with tcp reset\n";
    rules += "    " + match("daddr", "dport") + " drop\n  }\n"
             "  chain ingress {\n"
             "    type filter hook input priority 0;\n";
    // The resets the egress rule makes reach the client's own sockets through lo.
    if (withReset) rules += "    iif lo accept\n";
    if (withReset) rules += "    " + match("saddr", "sport") + " meta l4proto tcp reject with tcp reset\n";
    rules += "    " + match("saddr", "sport") + " drop\n  }\n}\n";
    // Loading a table that already exists appends to its chains, so the old rules would still
    // match first. Removing the table lets a new cut replace the old one.
    if (cut_) Restore();
    Run({Tool("ip"), "netns", "exec", clientNs_, Tool("nft"), "-f", "-"}, rules);
    cut_ = true;
}

void NetnsLink::Restore() {
    if (!cut_) return;
    Run({Tool("ip"), "netns", "exec", clientNs_, Tool("nft"), "delete", "table", "inet", "qm_cut"});
    cut_ = false;
}

// waitpid with WNOHANG returns 0 only for a child that is still running. A helper that has ended
// is reaped by this call, and Stop copes with that later.
bool NetnsLink::shaping() const {
    for (pid_t p : {switchPid_, filterPid_}) {
        if (p <= 0) return false;
        int status = 0;
        if (::waitpid(p, &status, WNOHANG) != 0) return false;
    }
    return true;
}

}  // namespace testing_support
