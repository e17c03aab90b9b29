#pragma once
// HTTP requests on libcurl. Each request runs on a worker thread; its completion is handed
// over on the main thread in the owner's Poll (once per frame), exactly once per request.
// A destroyed client waits for its running requests and drops their completions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/worker_tasks.hpp"

namespace platform {

enum class HttpError {
    None,       // an answer arrived (any status)
    Timeout,    // no complete answer within the request's timeout
    Connect,    // the address could not be resolved or connected
    TooLarge,   // the body grew beyond the request's cap
    Transport,  // any other failure (bad address, TLS, broken connection)
};
const char* HttpErrorName(HttpError error);

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent with POST
    int64_t timeoutMs = 10000;
    size_t maxBodyBytes = 16u << 20;
    // Entries "host:port:address": connect there for that host and port while the URL's host
    // stays the name sent, offered to TLS and checked against the certificate.
    std::vector<std::string> resolve;
    // HTTPS trusts the certificates of this PEM file instead of the system store when set.
    // Certificates are always verified.
    std::string caFile;
};

struct HttpResponse {
    int64_t status = 0;  // 0 unless an answer arrived
    std::string body;
    HttpError error = HttpError::None;
    std::string errorText;  // what failed, for the log
};

class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;

    void Send(HttpRequest request, Completion onDone);
    void Get(std::string url, std::vector<std::pair<std::string, std::string>> headers, Completion onDone);
    void Post(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::string body,
              Completion onDone);

    // Main thread, once per frame: runs the completions of the finished requests.
    size_t Poll() { return tasks_.Poll(); }
    size_t pending() const { return tasks_.pending(); }

    // The blocking request itself (runs on the calling thread).
    static HttpResponse Perform(const HttpRequest& request);

private:
    engine::WorkerTasks tasks_;
};

}  // namespace platform
