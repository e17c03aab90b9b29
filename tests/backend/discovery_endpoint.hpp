#pragma once
// A stand-in lobby-address discovery endpoint on cpp-httplib (plain or TLS).

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backend_testing {

// One stand-in discovery endpoint: answers "/lobby" with a status and a body, records the
// requests it saw.
class Endpoint {
public:
    explicit Endpoint(std::unique_ptr<httplib::Server> s) : server_(std::move(s)) {
        server_->Get("/lobby", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back(req.path + "?" + req.get_param_value("region") + " host=" + req.get_header_value("Host") +
                            " type=" + req.get_header_value("Content-Type"));
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    ~Endpoint() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    // Port 0: any free port. Returns the port, or -1.
    int Start(const std::string& host, int port) {
        int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
        if (bound <= 0) return -1;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        return bound;
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    int status = 200;
    std::string body = R"({"isInMaintenance":false,"ipAddress":"10.1.2.3","tcpPort":"4296","udpPort":"4297"})";

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> seen_;
};

}  // namespace backend_testing
