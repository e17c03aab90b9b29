#pragma once
// URL parts on libcurl's URL parser.

#include <optional>
#include <string>

namespace platform {

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // without brackets for IPv6
    int port = 0;        // the explicit port, else the scheme's default
};

// The parts of an absolute URL; nothing (error set to the parser's message) when it cannot be
// parsed or has no host.
std::optional<UrlParts> ParseUrl(const std::string& url, std::string* error = nullptr);
// The URL with only its host replaced (scheme, port, path and query stay); nothing (error
// set) when either cannot be parsed.
std::optional<std::string> ReplaceUrlHost(const std::string& url, const std::string& host,
                                          std::string* error = nullptr);
// "localhost", 127.0.0.0/8 or ::1.
bool IsLoopbackHost(const std::string& host);
// A numeric IPv4 or IPv6 address (no host name).
bool IsIpAddress(const std::string& host);

}  // namespace platform
