/*
 * Splits, edits and classifies URL hosts. ParseUrl and ReplaceUrlHost both load the text into a
 * libcurl handle through Parse and read it back through Part, and the handle frees itself on every
 * return path. The two host tests work on the bare text with inet_pton and resolve no names.
 */
#include "platform/url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string Message(CURLUcode code) { return curl_url_strerror(code); }

// The parsed URL, or nothing with the parser's message.
UrlHandle Parse(const std::string& url, std::string* error) {
    UrlHandle u(curl_url());
    if (!u) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    // Flags of 0 leave scheme guessing off, so "example.com/a" without a scheme is an error.
    CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        if (error) *error = Message(rc);
        return nullptr;
    }
    return u;
}

std::optional<std::string> Part(CURLU* u, CURLUPart part, unsigned flags, std::string* error) {
    char* value = nullptr;
    CURLUcode rc = curl_url_get(u, part, &value, flags);
    if (rc != CURLUE_OK) {
        if (error) *error = Message(rc);
        return std::nullopt;
    }
    // libcurl allocates the string, so it is copied first and then released with curl_free. On
    // failure there is nothing to free.
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace

std::optional<UrlParts> ParseUrl(const std::string& url, std::string* error) {
    UrlHandle u = Parse(url, error);
    if (!u) return std::nullopt;
    auto scheme = Part(u.get(), CURLUPART_SCHEME, 0, error);
    auto host = Part(u.get(), CURLUPART_HOST, 0, error);
    // The flag supplies the scheme's port when the URL names none: an https URL without a port
    // yields "443". Without it the missing port would be an error.
    auto port = Part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, error);
    // The three parts are read before this check, so if several fail, `error` holds the message of
    // the last one.
    if (!scheme || !host || !port) return std::nullopt;
    UrlParts parts;
    parts.scheme = *scheme;
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    parts.host = *host;
    // libcurl returns an IPv6 host with its brackets: "[::1]" becomes "::1", the form inet_pton
    // accepts in the host tests below.
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    try {
        parts.port = std::stoi(*port);
    } catch (const std::exception&) {
        if (error) *error = "bad port";
        return std::nullopt;
    }
    return parts;
}

std::optional<std::string> ReplaceUrlHost(const std::string& url, const std::string& host, std::string* error) {
    UrlHandle u = Parse(url, error);
    if (!u) return std::nullopt;
    // An IPv6 address goes in brackets.
    const std::string value = host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    CURLUcode rc = curl_url_set(u.get(), CURLUPART_HOST, value.c_str(), 0);
    if (rc != CURLUE_OK) {
        if (error) *error = Message(rc);
        return std::nullopt;
    }
    return Part(u.get(), CURLUPART_URL, 0, error);
}

bool IsIpAddress(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

bool IsLoopbackHost(const std::string& host) {
    std::string h = host;
    // The cast to unsigned char matters, since tolower is undefined for negative values other than
    // EOF.
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (h == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

}  // namespace platform
