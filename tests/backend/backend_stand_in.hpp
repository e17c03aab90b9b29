#pragma once
// A stand-in game-backend service on cpp-httplib at 127.0.0.1 (any free port), speaking the
// REST contract from scripted routes: a canned status and body, a delay, or a connection
// closed mid-answer. Unscripted sign-ins answer with a new guest account, unscripted cloud
// functions with an empty payload (a list for the list functions). Every request is recorded.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backend_testing {

class BackendStandIn {
public:
    struct Route {
        int status = 200;
        std::string body = "{}";
        int delayMs = 0;     // wait before answering
        bool close = false;  // promise a body, then close the connection
    };
    struct Seen {
        std::string method;
        std::string path;  // the request target as sent
        std::string body;
        std::string contentType;
        std::string titleId;
        std::string ticket;  // "X-Session-Ticket"; empty when not sent
        bool hasTicket = false;
    };

    static constexpr const char* kTicket = "TICKET-7f3a-secret";
    static constexpr const char* kSignIn =
        R"({"playerId":"P-100","sessionTicket":"TICKET-7f3a-secret","newlyCreated":true,"entity":{"id":"E-100","type":"title_player_account"}})";

    BackendStandIn() {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Route route;
            {
                std::lock_guard lock(mutex_);
                Seen s;
                s.method = req.method;
                s.path = req.target;  // as sent, escapes kept
                s.body = req.body;
                s.contentType = req.get_header_value("Content-Type");
                s.titleId = req.get_header_value("X-Title-Id");
                s.hasTicket = req.has_header("X-Session-Ticket");
                s.ticket = req.get_header_value("X-Session-Ticket");
                seen_.push_back(std::move(s));
                route = RouteFor(req.method + " " + req.target, req.target);
            }
            if (route.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(route.delayMs));
            res.status = route.status;
            if (route.close) {
                res.set_content_provider(100, "application/json",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            res.set_content(route.body, "application/json");
        };
        server_.Post(R"(/v1/.*)", handle);
        server_.Get(R"(/v1/.*)", handle);
    }
    ~BackendStandIn() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    // Starts listening; the port, or -1.
    int Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return -1;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the listening loop runs would be lost: wait for it (bounded).
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server_.is_running() ? port_ : -1;
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Scripts "METHOD /path".
    void Set(const std::string& methodPath, Route route) {
        std::lock_guard lock(mutex_);
        routes_[methodPath] = std::move(route);
    }
    // The JSON of a function's reply: {functionName, functionResult}.
    static std::string FunctionReply(const std::string& name, const std::string& result) {
        return R"({"functionName":")" + name + R"(","functionResult":)" + result + "}";
    }
    void SetFunction(const std::string& name, const std::string& result) {
        Set("POST /v1/functions/" + name, Route{200, FunctionReply(name, result)});
    }

    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<Seen> seen(const std::string& path) {
        std::vector<Seen> out;
        for (Seen& s : seen())
            if (s.path == path) out.push_back(std::move(s));
        return out;
    }
    // The function names called, in order.
    std::vector<std::string> functions() {
        std::vector<std::string> out;
        const std::string prefix = "/v1/functions/";
        for (const Seen& s : seen())
            if (s.path.rfind(prefix, 0) == 0) out.push_back(s.path.substr(prefix.size()));
        return out;
    }

private:
    Route RouteFor(const std::string& key, const std::string& path) const {
        if (auto it = routes_.find(key); it != routes_.end()) return it->second;
        if (path.rfind("/v1/auth/", 0) == 0) return Route{200, kSignIn};
        const std::string prefix = "/v1/functions/";
        if (path.rfind(prefix, 0) == 0) {
            static const std::vector<std::string> lists = {"GetPlayerWeaponInfo", "GetPlayerCosmeticsInfo",
                                                           "GetPlayerAttachmentsInfo", "GetPlayerMissions",
                                                           "GetEventsForPlayer"};
            const std::string name = path.substr(prefix.size());
            const bool list = std::find(lists.begin(), lists.end(), name) != lists.end();
            return Route{200, FunctionReply(name, list ? R"({"success":[]})" : R"({"success":{}})")};
        }
        if (path == "/v1/player/combined-info")
            return Route{200, R"({"playerId":"P-100","payload":{"profile":{"playerId":"P-100","displayName":"Rook"}}})"};
        if (path == "/v1/friends") return Route{200, R"({"friends":[]})"};
        return Route{200, "{}"};
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Seen> seen_;
};

}  // namespace backend_testing
