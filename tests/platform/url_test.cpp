/*
 * Checks URL parsing, loopback detection and host replacement as plain calls, with refused input
 * reported through an empty result and an error text.
 */
#include <gtest/gtest.h>

#include "platform/url.hpp"

namespace {

TEST(Url, PartsWithTheSchemesDefaultPort) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
    };
    // Without a port, https gives 443. "HTTP" comes back in lower case with its explicit 8080, and
    // the brackets around an IPv6 host are removed.
    const Case cases[] = {
        {"https://lobby.example.com/x", "https", "lobby.example.com", 443},
        {"HTTP://127.0.0.1:8080/a?b=1", "http", "127.0.0.1", 8080},
        {"https://[::1]:9443/", "https", "::1", 9443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto parts = platform::ParseUrl(c.url);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
    }
    std::string error;
    // The error pointer is optional: the loop above parses without one.
    EXPECT_FALSE(platform::ParseUrl("no scheme here", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Url, LoopbackHosts) {
    for (const char* h : {"localhost", "LOCALHOST", "127.0.0.1", "127.0.0.2", "127.255.0.9", "::1"})
        EXPECT_TRUE(platform::IsLoopbackHost(h)) << h;
    for (const char* h : {"128.0.0.1", "10.0.0.1", "lobby.example.com", "localhost.example.com", "::2", ""})
        EXPECT_FALSE(platform::IsLoopbackHost(h)) << h;
}

TEST(Url, ABadHostIsRefused) {
    std::string error;
    EXPECT_FALSE(platform::ReplaceUrlHost("https://a.example/x", "bad host/with slash", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
