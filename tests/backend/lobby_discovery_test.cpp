/*
 * Drives the lobby discovery against two local HTTP or HTTPS servers that listen on different
 * loopback addresses under one port. A test picks a server entry with Choose, runs the retrieval
 * as an engine routine with Discover, and then compares the outcome with the requests each
 * endpoint recorded. The status and body set on an endpoint decide whether the first fetch
 * succeeds, so the order is start the pair, script the answers, choose, discover. The HTTPS tests
 * add a freshly made certificate, and the last tests check the URL rewriting without a network.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/network_api_manager.hpp"
#include "backend/server_selection.hpp"
#include "discovery_endpoint.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::backend;
using backend_testing::Endpoint;

// A self-signed certificate for one host name, written as PEM files (made per test run).
struct TestCertificate {
    std::string certFile, keyFile;

    // Writes <hostName>.crt and <hostName>.key into dir. The paths are kept as strings because the
    // TLS server and discoveryCaFile take file names, not OpenSSL objects.
    static TestCertificate Make(const std::filesystem::path& dir, const std::string& hostName) {
        TestCertificate out;
        out.certFile = (dir / (hostName + ".crt")).string();
        out.keyFile = (dir / (hostName + ".key")).string();
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago to an hour ahead, so the certificate is already valid when the
        // handshake checks it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(hostName.c_str()),
                                   -1, -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The subjectAltName entry is what a client compares with the host it asked for; CA:TRUE
        // lets the same file serve as the trust anchor.
        for (const std::string& ext : {std::string("subjectAltName=DNS:") + hostName, std::string("basicConstraints=critical,CA:TRUE")}) {
            // Splits at the first '=' only: "basicConstraints=critical,CA:TRUE" gives the name
            // "basicConstraints" and the value "critical,CA:TRUE".
            const auto eq = ext.find('=');
            X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &ctx, ext.substr(0, eq).c_str(), ext.substr(eq + 1).c_str());
            X509_add_ext(cert, e, -1);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_EXTENSION_free(e);
        }
        // The signature covers every field and extension, so signing has to come after the last
        // change to the certificate.
        X509_sign(cert, key, EVP_sha256());
        FILE* f = std::fopen(out.certFile.c_str(), "wb");
        PEM_write_X509(f, cert);
        std::fclose(f);
        f = std::fopen(out.keyFile.c_str(), "wb");
        // No cipher and no passphrase: the key is written unencrypted, so the server can load it
        // without a prompt.
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(cert);
        EVP_PKEY_free(key);
        return out;
    }
};

class DiscoveryTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        manager = NetworkAPIManager::instance();
        handler = ServerSelectionHandler::instance();
    }
    // Both endpoints, plain or over TLS with the certificate; false when they cannot start.
    bool StartPair(const TestCertificate* cert = nullptr) {
        // A factory rather than one server, because each endpoint takes ownership of its own
        // instance.
        auto make = [cert]() -> std::unique_ptr<httplib::Server> {
            if (cert) return std::make_unique<httplib::SSLServer>(cert->certFile.c_str(), cert->keyFile.c_str());
            return std::make_unique<httplib::Server>();
        };
        primary = std::make_unique<Endpoint>(make());
        fallback = std::make_unique<Endpoint>(make());
        port = primary->Start("127.0.0.1", 0);
        return port > 0 && fallback->Start("127.0.0.2", port) == port;
    }
    // fetchApi is the URL of the first request and address the host for the second; an empty
    // address means there is no second request.
    void Choose(const std::string& fetchApi, const std::string& address) {
        handler->currentSelectedData = ServerDataSet{"Main", address, fetchApi, false};
    }
    struct Outcome {
        // Kept apart from result and error, so a run that ended without calling either callback
        // differs from one that never ended.
        bool done = false;
        std::optional<LobbyFetchResult> result;
        std::optional<std::string> error;
    };
    // Runs the discovery to its end (real network: frames with a short pause).
    Outcome Discover() {
        // Shared with the routine and its callbacks, so they still write to valid memory if the
        // wait below gives up first.
        auto out = std::make_shared<Outcome>();
        // The lambda captures nothing and takes the outcome as a parameter: parameters are copied
        // into the coroutine frame, while captures would die with the temporary lambda at the
        // first suspension.
        manager->StartRoutine([](std::shared_ptr<Outcome> o) -> engine::Routine {
            std::function<void(const LobbyFetchResult&)> onResult = [o](const LobbyFetchResult& r) { o->result = r; };
            std::function<void(const std::string&)> onError = [o](const std::string& e) { o->error = e; };
            co_await NetworkAPIManager::RetrieveLobbyServerFromAPI(std::move(onResult), std::move(onError));
            o->done = true;
        }(out));
        runtime().RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return out->done;
            },
            3000);
        return *out;
    }
    // The query string is there so that the tests can see it survive the change of host.
    std::string Url(const std::string& scheme, const std::string& host) const {
        return scheme + "://" + host + ":" + std::to_string(port) + "/lobby?region=eu";
    }

    NetworkAPIManager* manager = nullptr;
    ServerSelectionHandler* handler = nullptr;
    std::unique_ptr<Endpoint> primary, fallback;
    int port = 0;
};

TEST_F(DiscoveryTest, AnAnswerIsReadAndTheRequestIsAJsonGet) {
    ASSERT_TRUE(StartPair());
    Choose(Url("http", "127.0.0.1"), "127.0.0.2");
    Outcome o = Discover();
    ASSERT_TRUE(o.done);
    ASSERT_TRUE(o.result);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.result->ipAddress, "10.1.2.3");
    EXPECT_EQ(o.result->tcpPort, "4296");
    EXPECT_EQ(o.result->udpPort, "4297");
    EXPECT_EQ(primary->seen().size(), 1u);
    // The recorded line carries the region value alone, hence "?eu" for a request of "?region=eu".
    EXPECT_EQ(primary->seen().at(0), "/lobby?eu host=127.0.0.1:" + std::to_string(port) + " type=application/json");
    EXPECT_TRUE(fallback->seen().empty());
}

TEST_F(DiscoveryTest, AFailedFetchGoesOnceToTheSameUrlWithOnlyTheHostReplaced) {
    ASSERT_TRUE(StartPair());
    primary->status = 503;
    Choose(Url("http", "127.0.0.1"), "127.0.0.2");
    Outcome o = Discover();
    ASSERT_TRUE(o.result);
    EXPECT_EQ(primary->seen().size(), 1u);
    ASSERT_EQ(fallback->seen().size(), 1u);
    EXPECT_EQ(fallback->seen()[0], "/lobby?eu host=127.0.0.2:" + std::to_string(port) + " type=application/json");
    // The first failure is logged even though the run as a whole succeeds and reports no error.
    EXPECT_TRUE(log.Contains("(NetworkAPIManager - FetchLobbyServer) Error: HTTP/1.1 503"));

    // Both failing: the second fetch's error, no third try.
    fallback->status = 500;
    Outcome both = Discover();
    EXPECT_FALSE(both.result);
    EXPECT_EQ(both.error, "HTTP/1.1 500");
    // The recorded requests add up over both runs: one from the first and one from this.
    EXPECT_EQ(primary->seen().size(), 2u);
    EXPECT_EQ(fallback->seen().size(), 2u);
}

TEST_F(DiscoveryTest, WithoutAnAddressThereIsNoSecondRequest) {
    ASSERT_TRUE(StartPair());
    primary->status = 500;
    Choose(Url("http", "127.0.0.1"), "");
    Outcome o = Discover();
    EXPECT_EQ(o.error, "HTTP/1.1 500");
    EXPECT_EQ(primary->seen().size(), 1u);
    EXPECT_TRUE(fallback->seen().empty());
}

// No endpoint is started here. The routine must still finish, so a caller awaiting it is not left
// hanging.
TEST_F(DiscoveryTest, WithNoChosenEntryNothingIsFetchedAndNeitherCallbackRuns) {
    handler->currentSelectedData.reset();
    Outcome o = Discover();
    EXPECT_TRUE(o.done);
    EXPECT_FALSE(o.result);
    EXPECT_FALSE(o.error);
}

TEST_F(DiscoveryTest, ARepliesThatIsNoJsonOrLacksAKeyFailsOnItsPorts) {
    ASSERT_TRUE(StartPair());
    struct Case {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"<html>busy</html>", "the discovery reply is not a JSON object"},
        {"[1,2]", "the discovery reply is not a JSON object"},
        {R"({"ipAddress":"10.1.2.3","tcpPort":"4296"})", "the discovery reply has no \"udpPort\""},
        {R"({"tcpPort":"1","udpPort":"2"})", "the discovery reply has no \"ipAddress\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        primary->body = fallback->body = c.body;
        // The empty address limits each case to one request, so the error comes from the first
        // reply.
        Choose(Url("http", "127.0.0.1"), "");
        Outcome o = Discover();
        EXPECT_FALSE(o.result);
        ASSERT_TRUE(o.error);
        // rfind from position 0 is a starts-with test; the message may go on after the expected
        // text.
        EXPECT_EQ(o.error->rfind(c.error, 0), 0u) << *o.error;
    }
}

TEST_F(DiscoveryTest, PlainHttpIsRefusedForAHostOffThisDevice) {
    Choose("http://lobby.example.com/lobby", "");
    Outcome o = Discover();
    ASSERT_TRUE(o.error);
    EXPECT_NE(o.error->find("refused"), std::string::npos);
}

TEST_F(DiscoveryTest, OverHttpsTheFallbackKeepsTheNameForTheCertificate) {
    const TestCertificate cert = TestCertificate::Make(dataDir(), "localhost");
    ASSERT_TRUE(StartPair(&cert));
    // The self-signed certificate is its own trust anchor, so this file alone makes the handshake
    // verifiable.
    manager->discoveryCaFile = cert.certFile;
    primary->status = 503;
    Choose(Url("https", "localhost"), "127.0.0.2");
    Outcome o = Discover();
    ASSERT_TRUE(o.result) << o.error.value_or("");
    EXPECT_EQ(o.result->ipAddress, "10.1.2.3");
    ASSERT_EQ(fallback->seen().size(), 1u);
    // Sent to 127.0.0.2 under the original name.
    EXPECT_EQ(fallback->seen()[0], "/lobby?eu host=localhost:" + std::to_string(port) + " type=application/json");
}

TEST_F(DiscoveryTest, OverHttpsAFallbackHostNameIsNotPinnedAndTheLogSaysTheOriginalHostIsTried) {
    const TestCertificate cert = TestCertificate::Make(dataDir(), "localhost");
    ASSERT_TRUE(StartPair(&cert));
    manager->discoveryCaFile = cert.certFile;
    primary->status = 503;
    // A host name cannot stand in as the connection address, so both attempts reach the primary,
    // which answers 503 each time.
    Choose(Url("https", "localhost"), "fallback.invalid");
    Outcome o = Discover();
    EXPECT_FALSE(o.result);
    // The second attempt went to the original host again, as the log says.
    EXPECT_EQ(primary->seen().size(), 2u);
    EXPECT_TRUE(fallback->seen().empty());
    EXPECT_TRUE(log.ContainsSubstring("The fallback address 'fallback.invalid' is no IP address; the fallback goes to "
                                      "the original host of " + Url("https", "localhost")));
}

TEST_F(DiscoveryTest, OverHttpsAnotherNamesCertificateFailsTheAttempt) {
    // The certificate is trusted through the CA file but names another host. The handshake fails
    // before any request is sent, which is why both endpoints have recorded nothing.
    const TestCertificate cert = TestCertificate::Make(dataDir(), "other.test");
    ASSERT_TRUE(StartPair(&cert));
    manager->discoveryCaFile = cert.certFile;
    Choose(Url("https", "localhost"), "127.0.0.2");
    Outcome o = Discover();
    EXPECT_FALSE(o.result);
    ASSERT_TRUE(o.error);
    EXPECT_TRUE(primary->seen().empty());
    EXPECT_TRUE(fallback->seen().empty());
}

TEST_F(DiscoveryTest, AnUntrustedCertificateFailsWithoutTheCaFile) {
    const TestCertificate cert = TestCertificate::Make(dataDir(), "localhost");
    ASSERT_TRUE(StartPair(&cert));
    manager->discoveryCaFile.clear();  // the system store does not know it
    Choose(Url("https", "localhost"), "127.0.0.2");
    Outcome o = Discover();
    EXPECT_FALSE(o.result);
    // The fallback presents the same unknown certificate, so no request gets through to it either.
    EXPECT_TRUE(fallback->seen().empty());
}

TEST(BuildFallbackUrl, OnlyTheHostChanges) {
    struct Case {
        const char* url;
        const char* address;
        const char* expected;
    };
    const Case cases[] = {
        {"https://lobby.example.com:8443/api/v1/lobby?region=eu&x=1", "203.0.113.7",
         "https://203.0.113.7:8443/api/v1/lobby?region=eu&x=1"},
        {"http://127.0.0.1/lobby", "127.0.0.2", "http://127.0.0.2/lobby"},
        {"https://lobby.example.com/x", "2001:db8::1", "https://[2001:db8::1]/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(NetworkAPIManager::BuildFallbackUrl(c.url, c.address), c.expected);
}

TEST(BuildFallbackUrl, AnUnparseableUrlComesBackUnchangedWithOneError) {
    // These tests use no fixture, so the log is captured locally.
    testing_support::LogCapture log;
    EXPECT_EQ(NetworkAPIManager::BuildFallbackUrl("not a url", "10.0.0.1"), "not a url");
    EXPECT_EQ(log.CountSubstring("(NetworkAPIManager - BuildFallbackUrl) Failed to parse URL: not a url. "), 1);
}

}  // namespace
