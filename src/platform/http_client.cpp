/*
 * Carries out an HTTP request on its own libcurl handle and turns the outcome into a status or an
 * error kind. Get and Post fill a request and pass it to Send, which runs Perform as a worker
 * task. Perform keeps nothing between requests, so several can run at once, sharing just the
 * one-time libcurl setup. Received bytes go through the write callback straight into the response
 * body.
 */
#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

struct Sink {
    std::string* body;
    size_t cap;
    bool overflow = false;
};

// libcurl calls this for each received chunk and aborts when the return value differs from the
// chunk's size. The check precedes the append, so the body stays within the cap: with a cap of 10
// and 8 bytes held, a chunk of 2 is taken and one of 3 is refused whole.
size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

// Requests may start on several workers at once; call_once makes the later ones wait until the
// setup is complete.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpError ErrorOf(CURLcode code) {
    switch (code) {
        case CURLE_OK: return HttpError::None;
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return HttpError::Connect;
        case CURLE_FILESIZE_EXCEEDED: return HttpError::TooLarge;
        default: return HttpError::Transport;
    }
}

}  // namespace

const char* HttpErrorName(HttpError error) {
    switch (error) {
        case HttpError::None: return "none";
        case HttpError::Timeout: return "timeout";
        case HttpError::Connect: return "connect";
        case HttpError::TooLarge: return "too large";
        case HttpError::Transport: return "transport";
    }
    return "transport";
}

HttpResponse HttpClient::Perform(const HttpRequest& request) {
    GlobalInit();
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = HttpError::Transport;
        response.errorText = "curl_easy_init failed";
        return response;
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        // A header line may not carry line breaks (they would start another header).
        if ((name + value).find_first_of("\r\n") != std::string::npos) continue;
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_slist* resolve = nullptr;
    for (const std::string& entry : request.resolve)
        if (entry.find_first_of("\r\n") == std::string::npos) resolve = curl_slist_append(resolve, entry.c_str());
    Sink sink{&response.body, request.maxBodyBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which do not suit worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.0/8,localhost,::1");  // loopback never goes through a proxy
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
    // Refuses a body whose announced length is above the cap; Write covers lengths that were not
    // announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (resolve) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    // Compared exactly: another method, "post" included, goes out as a GET without the body.
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so the request must outlive the transfer; the explicit
        // size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    // An HTTP error status still counts as success here: a 404 gives status 404 with error None.
    // Redirects are reported, not followed.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = status;
    } else {
        // A transfer stopped by Write ends as a write error, which ErrorOf would call Transport,
        // so the overflow flag is checked first.
        response.error = sink.overflow ? HttpError::TooLarge : ErrorOf(code);
        response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        response.body.clear();
    }
    // The transfer reads these lists, so they are freed only after it; null is accepted.
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    curl_easy_cleanup(curl);
    return response;
}

void HttpClient::Send(HttpRequest request, Completion onDone) {
    tasks_.Run<HttpResponse>([request = std::move(request)] { return Perform(request); }, std::move(onDone));
}

void HttpClient::Get(std::string url, std::vector<std::pair<std::string, std::string>> headers, Completion onDone) {
    HttpRequest r;
    r.url = std::move(url);
    r.headers = std::move(headers);
    Send(std::move(r), std::move(onDone));
}

void HttpClient::Post(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::string body,
                      Completion onDone) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.body = std::move(body);
    Send(std::move(r), std::move(onDone));
}

}  // namespace platform
