/*
 * Checks which addresses count as local and which URL paths climb, then runs real transfers
 * against servers on loopback to see the address rule applied to redirects. A transfer is added,
 * then wait and poll are repeated until its callback delivers the outcome. The refusal depends on
 * where the chain starts: a public origin may not lead to a local address, a loopback origin may.
 */
#include "host/desktop/CurlMulti.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "Loopback.h"

using host::CurlMulti;
using Kind = CurlMulti::AddressKind;

TEST(CurlMulti, AddressesAreClassifiedByTheirBlock) {
    struct Case {
        std::string host;
        std::optional<Kind> kind;
    };
    const std::vector<Case> cases = {
        {"8.8.8.8", Kind::Public},
        {"172.32.0.1", Kind::Public},
        {"100.128.0.1", Kind::Public},
        {"127.0.0.1", Kind::Loopback},
        {"127.255.1.2", Kind::Loopback},
        {"localhost", Kind::Loopback},
        {"LocalHost.", Kind::Loopback},
        {"api.localhost", Kind::Loopback},
        {"10.1.2.3", Kind::Private},
        {"172.16.0.1", Kind::Private},
        {"172.31.255.255", Kind::Private},
        {"192.168.1.1", Kind::Private},
        {"100.64.0.1", Kind::Private},
        {"169.254.169.254", Kind::LinkLocal},
        {"0.0.0.0", Kind::Unspecified},
        {"224.0.0.1", Kind::Reserved},
        {"255.255.255.255", Kind::Reserved},
        {"2001:4860:4860::8888", Kind::Public},
        {"[2001:db8::1]", Kind::Public},
        {"::1", Kind::Loopback},
        {"[::1]", Kind::Loopback},
        {"::", Kind::Unspecified},
        {"::ffff:127.0.0.1", Kind::Loopback},
        {"[::ffff:169.254.169.254]", Kind::LinkLocal},
        {"::ffff:8.8.8.8", Kind::Public},
        {"64:ff9b::10.0.0.1", Kind::Private},
        {"::127.0.0.1", Kind::Reserved},
        {"fe80::1", Kind::LinkLocal},
        {"fe80::1%eth0", Kind::LinkLocal},
        {"fd00::1", Kind::Private},
        {"fec0::1", Kind::Private},
        {"ff02::1", Kind::Reserved},
        {"example.com", std::nullopt},
        {"localhost.example.com", std::nullopt},
        {"127.1", std::nullopt},  // not numeric to the parser; libcurl's URL parser writes it out in full
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CurlMulti::addressKind(c.host), c.kind) << c.host;
}

TEST(CurlMulti, PathsThatClimbOutAreFoundInUrlsAndRelativeReferences) {
    struct Case {
        std::string url;
        bool climbs;
    };
    // Only a whole segment of two dots counts, with each dot plain or as %2e and the separator as
    // a slash, backslash or %2f. So ..b and b... pass, and so do dots in the query, fragment or
    // host.
    const std::vector<Case> cases = {
        {"http://h/a/../b", true},
        {"http://h/..", true},
        {"http://h/a/%2e%2E/b", true},
        {"http://h/a/..%2fb", true},
        {"http://h/a\\..\\b", true},
        {"/dl/../../etc/passwd", true},
        {"../x", true},
        {"a/%2e%2e", true},
        {"//other/../x", true},
        {"http:../x", true},
        {"http://h/a/..b/c", false},
        {"http://h/a/b...", false},
        {"http://h/a?up=../..", false},
        {"http://h/a#../..", false},
        {"http://h..example/x", false},  // in the host, not the path
        {"//h../x", false},
        {"/a/b", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CurlMulti::climbsOut(c.url), c.climbs) << c.url;
}

namespace {

// A name that resolves to loopback, as a hostile name server would answer.
const std::string kLoopbackName = "loopback.test";

CurlMulti::Outcome run(CurlMulti& multi, const std::string& url, int port) {
    std::optional<CurlMulti::Outcome> outcome;
    CURL* easy = CurlMulti::newEasy();
    // Gives libcurl the address for this host and port directly, so no name server is asked.
    // libcurl does not copy the list, so it is freed only after the loop.
    curl_slist* resolve =
        curl_slist_append(nullptr, (kLoopbackName + ":" + std::to_string(port) + ":127.0.0.1").c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
    // Returning the full size tells libcurl the data was taken; a smaller count would fail the
    // transfer.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    EXPECT_NE(multi.add(easy, [&](int, const CurlMulti::Outcome& o) { outcome = o; }), 0);
    // A transfer that never reports ends in the -1 outcome after 1000 rounds instead of hanging
    // the test.
    for (int i = 0; i < 1000 && !outcome; ++i) {
        multi.wait(10);
        multi.poll();
    }
    curl_slist_free_all(resolve);
    return outcome.value_or(CurlMulti::Outcome{-1, 0, "never ended"});
}

}  // namespace

TEST(CurlMulti, ARedirectFromAPublicOriginMayNotReachALocalAddress) {
    testutil::Loopback server;
    const std::string port = std::to_string(server.backend.port());
    testutil::Redirector hops({
        {"/to-loopback", {302, server.url("v2/user")}},
        {"/to-localhost", {302, "http://localhost:" + port + "/v2/user"}},
        {"/to-name", {302, "http://" + kLoopbackName + ":" + port + "/v2/user"}},
        {"/to-mapped", {302, "http://[::ffff:127.0.0.1]:" + port + "/v2/user"}},
        {"/to-metadata", {302, "http://169.254.169.254/latest/meta-data/"}},
        {"/to-private", {307, "http://10.0.0.1/admin"}},
    });
    struct Case {
        std::string path;
        std::string refused;  // empty: followed
    };
    const std::vector<Case> cases = {
        {"/to-loopback", "leaves a public host for the loopback address 127.0.0.1"},
        {"/to-localhost", "leaves a public host for the loopback address localhost"},
        {"/to-name", "leaves a public host for the loopback address 127.0.0.1"},
        {"/to-mapped", "leaves a public host for the loopback address"},
        {"/to-metadata", "leaves a public host for the link-local address 169.254.169.254"},
        {"/to-private", "leaves a public host for the private address 10.0.0.1"},
    };
    // The test server is on loopback: taken for a public host here.
    CurlMulti fromPublic([](std::string_view) { return true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto outcome = run(fromPublic, hops.url(c.path), server.backend.port());
        EXPECT_NE(outcome.curlCode, CURLE_OK);
        EXPECT_TRUE(outcome.refused.starts_with("the redirect to http")) << outcome.refused;
        EXPECT_NE(outcome.refused.find(c.refused), std::string::npos) << outcome.refused;
    }
    // An error code alone could also come after a request was sent; the empty list shows that none
    // of the refused redirects reached the server.
    EXPECT_TRUE(server.backend.requests().empty());
    // From a loopback origin the same redirect is followed.
    CurlMulti fromLoopback;
    auto outcome = run(fromLoopback, hops.url("/to-name"), server.backend.port());
    EXPECT_EQ(outcome.curlCode, CURLE_OK);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.refused, "");
    EXPECT_EQ(server.backend.requests().size(), 1u);
}
