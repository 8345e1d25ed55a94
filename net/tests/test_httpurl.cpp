// _httpUrl against the test's own HTTP and HTTPS servers on 127.0.0.1.
#include "net/httpurl.h"
#include "net/tests/httpserver.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zq {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::TestCertificates;
using test::TestHttpServer;

// The i / 251 term shifts the values as the data goes on; i * 7 alone would repeat every 256
// bytes. Byte 0 is 0 but byte 256 is 1, so a block that is lost, doubled or misplaced shows up in
// the comparison.
std::string pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads as the updater does: while neither flag is set.
std::string readAll(_httpUrl& url, int32_t size)
{
    // Ends only when read() sets a flag; a return of 0 is not taken as the end. It must not be
    // called after a failed open, which sets neither flag and would leave it looping.
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(size));
    while (!url.isEndOfData() && !url.hasError()) {
        const int32_t n = url.read(buffer.data(), size);
        out.append(buffer.data(), size_t(n));
    }
    return out;
}

// No proxy of the machine may stand between the tests and their servers.
class HttpUrlTest : public ::testing::Test {
protected:
    // libcurl reads these variables by itself. no_proxy is among them because it could switch off
    // the proxy that the last test sets up.
    platform::test::ScopedEnv m_proxies[8] = {
        {"http_proxy", nullptr},  {"HTTP_PROXY", nullptr}, {"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr},
        {"all_proxy", nullptr},   {"ALL_PROXY", nullptr},  {"no_proxy", nullptr},    {"NO_PROXY", nullptr},
    };
    // The extra CA file is a static setting shared by all _httpUrl objects, so it is put back
    // after each test and does not reach the next.
    void TearDown() override { _httpUrl::setExtraCaFile(""); }
};

TEST_F(HttpUrlTest, DownloadsTheBodyAndSendsItsAgentAndNoCacheHeaders)
{
    const std::string body = pattern(700 * 1024);  // more than the transfer buffers at once
    TestHttpServer server([&](const HttpRequest&) { return HttpResponse{200, body}; });
    _httpUrl url;
    ASSERT_EQ(url.open((server.base() + "/files/a.bin").c_str()), 0);
    EXPECT_EQ(url.getContentLength(), int32_t(body.size()));
    // 4093 does not divide the body's size, so the reads fall across the transfer's own block
    // borders and the last one is short.
    EXPECT_EQ(readAll(url, 4093), body);
    EXPECT_TRUE(url.isEndOfData());
    EXPECT_FALSE(url.hasError());
    EXPECT_EQ(url.read(nullptr, 0), 0);

    const std::vector<HttpRequest> seen = server.requests();
    // Opening and reading must take a single request, with no extra one to ask for the length.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/files/a.bin");
    EXPECT_NE(seen[0].head.find("User-Agent: zqAgent/1.0\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST_F(HttpUrlTest, StatusOtherThan200GivesMinusOneAndLeavesNothingOpen)
{
    // 204 and 206 are success codes in HTTP but are refused here like the errors; only 200 counts.
    for (int status : {404, 500, 204, 206}) {
        TestHttpServer server([&](const HttpRequest&) { return HttpResponse{status, "not this"}; });
        _httpUrl url;
        EXPECT_EQ(url.open((server.base() + "/missing").c_str()), -1) << status;
        EXPECT_EQ(url.getContentLength(), 0);
        char b[16];
        EXPECT_EQ(url.read(b, sizeof b), 0);
        // After a failed open neither flag is set, so a caller has to look at the result of open()
        // and not wait for a flag.
        EXPECT_FALSE(url.isEndOfData());
        EXPECT_FALSE(url.hasError());
    }
}

TEST_F(HttpUrlTest, ChunkedAnswerHasLengthMinusOneAndReadsToTheEnd)
{
    const std::string body = pattern(100000);
    TestHttpServer server([&](const HttpRequest&) {
        HttpResponse r{200, body};
        // A chunked answer carries no Content-Length, so the length is -1 for unknown. 0 stands
        // for an empty body or for nothing open.
        r.chunked = true;
        return r;
    });
    _httpUrl url;
    ASSERT_EQ(url.open((server.base() + "/feed").c_str()), 0);
    EXPECT_EQ(url.getContentLength(), -1);
    EXPECT_EQ(readAll(url, 65536), body);
    EXPECT_TRUE(url.isEndOfData());
}

TEST_F(HttpUrlTest, EmptyBodyEndsAtTheFirstRead)
{
    TestHttpServer server([&](const HttpRequest&) { return HttpResponse{200, ""}; });
    _httpUrl url;
    ASSERT_EQ(url.open((server.base() + "/empty").c_str()), 0);
    EXPECT_EQ(url.getContentLength(), 0);
    char b[8];
    // Even an empty body needs one read: that call returns 0 and sets the end flag.
    EXPECT_EQ(url.read(b, sizeof b), 0);
    EXPECT_TRUE(url.isEndOfData());
    EXPECT_FALSE(url.hasError());
}

TEST_F(HttpUrlTest, ReadBeforeOpenGivesZeroAndSetsNoFlag)
{
    _httpUrl url;
    char b[8];
    EXPECT_EQ(url.read(b, sizeof b), 0);
    EXPECT_FALSE(url.isEndOfData());
    EXPECT_FALSE(url.hasError());
    EXPECT_EQ(url.getContentLength(), 0);
}

TEST_F(HttpUrlTest, CutShortBodySetsTheErrorFlag)
{
    TestHttpServer server([&](const HttpRequest&) {
        HttpResponse r{200, pattern(500)};
        // The server announces 1000 bytes but sends only 500.
        r.announcedLength = 1000;
        return r;
    });
    _httpUrl url;
    ASSERT_EQ(url.open((server.base() + "/cut").c_str()), 0);
    EXPECT_EQ(url.getContentLength(), 1000);
    // The bytes that did arrive are still handed out before the error shows, so a caller must
    // check hasError() before using what it has read.
    EXPECT_EQ(readAll(url, 64), pattern(500));
    EXPECT_TRUE(url.hasError());
    EXPECT_FALSE(url.isEndOfData());
    EXPECT_EQ(url.getErrorCode(), CURLE_PARTIAL_FILE);
}

TEST_F(HttpUrlTest, RefusedConnectionAnswersLibcurlsCode)
{
    uint16_t port = 0;
    {
        // The server is started only to get a port and is gone at the end of the block, so the
        // connection is refused.
        TestHttpServer closed([](const HttpRequest&) { return HttpResponse{}; });
        port = closed.port();
    }
    _httpUrl url;
    EXPECT_EQ(url.open(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str()), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(url.getContentLength(), 0);
    // The same object is opened again after a failure. Failures inside libcurl return its positive
    // codes, which keeps them apart from the -1 for a wrong status.
    EXPECT_EQ(url.open("ftp://127.0.0.1/x"), CURLE_UNSUPPORTED_PROTOCOL);
}

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" is the file.
HttpResponse hops(const HttpRequest& request)
{
    const std::string prefix = "/hop/";
    const int n = std::stoi(request.target.substr(prefix.size()));
    if (n == 0)
        return HttpResponse{200, "arrived"};
    HttpResponse r{302, ""};
    r.headers.push_back("Location: /hop/" + std::to_string(n - 1));
    return r;
}

TEST_F(HttpUrlTest, FollowsAtMostFiveRedirects)
{
    TestHttpServer server(&hops);
    struct Case {
        int hops;
        int32_t result;
    };
    // "/hop/5" needs exactly five redirects and arrives. "/hop/6" gets as far as "/hop/1" after
    // five, and the sixth redirect is not followed.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{6, CURLE_TOO_MANY_REDIRECTS}}) {
        _httpUrl url;
        EXPECT_EQ(url.open((server.base() + "/hop/" + std::to_string(c.hops)).c_str()), c.result) << c.hops;
        if (c.result == 0) {
            EXPECT_EQ(readAll(url, 100), "arrived");
        }
    }
}

// The TLS servers use a CA of their own, given to _httpUrl as the extra CA file.
class HttpsUrlTest : public HttpUrlTest {
protected:
    void SetUp() override
    {
        m_caFile = m_folder.path() + "/ca.pem";
        // A fatal failure in SetUp keeps the test body from running. The file is only written
        // here; each test decides itself when to hand it to _httpUrl.
        ASSERT_TRUE(m_certs.writeCaPem(m_caFile));
    }
    platform::test::TempFolder m_folder;
    TestCertificates m_certs;
    std::string m_caFile;
};

TEST_F(HttpsUrlTest, DownloadsWithTheExtraCaAndFailsWithoutIt)
{
    const std::string body = pattern(300 * 1024);
    TestHttpServer server([&](const HttpRequest&) { return HttpResponse{200, body}; }, &m_certs);
    {
        _httpUrl url;
        // The server's certificate comes from the test's own CA, which the machine's store does
        // not know, so verification fails until the extra file is set.
        EXPECT_EQ(url.open((server.base() + "/update.bin").c_str()), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(url.getContentLength(), 0);
    }
    _httpUrl::setExtraCaFile(m_caFile);
    _httpUrl url;
    ASSERT_EQ(url.open((server.base() + "/update.bin").c_str()), 0);
    EXPECT_EQ(readAll(url, 65536), body);
    ASSERT_EQ(server.requests().size(), 1u);  // the refused handshake sent no request
    EXPECT_NE(server.requests()[0].head.find("User-Agent: zqAgent/1.0\r\n"), std::string::npos);
}

TEST_F(HttpsUrlTest, CertificateForAnotherHostFails)
{
    TestCertificates other("DNS:updates.example.invalid");
    // Overwrites ca.pem with the CA of the other certificate. The chain then verifies, and the
    // host name is the only thing left that can make the connection fail.
    ASSERT_TRUE(other.writeCaPem(m_caFile));
    _httpUrl::setExtraCaFile(m_caFile);
    TestHttpServer server([&](const HttpRequest&) { return HttpResponse{200, "x"}; }, &other);
    _httpUrl url;
    EXPECT_EQ(url.open((server.base() + "/f").c_str()), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsUrlTest, UnreadableExtraCaFileFails)
{
    _httpUrl::setExtraCaFile(m_folder.path() + "/missing.pem");
    TestHttpServer server([&](const HttpRequest&) { return HttpResponse{200, "x"}; }, &m_certs);
    _httpUrl url;
    // Only asks that open() fails, not with which code.
    EXPECT_NE(url.open((server.base() + "/f").c_str()), 0);
}

TEST_F(HttpsUrlTest, NeverFollowsHttpsToHttp)
{
    TestHttpServer plain([&](const HttpRequest&) { return HttpResponse{200, "plain text"}; });
    TestHttpServer secure(
        [&](const HttpRequest&) {
            HttpResponse r{301, ""};
            r.headers.push_back("Location: " + plain.base() + "/file");
            return r;
        },
        &m_certs);
    _httpUrl::setExtraCaFile(m_caFile);
    _httpUrl url;
    // The redirect itself is received, but its target's protocol is not allowed after https. The
    // plain server must not see a request at all.
    EXPECT_EQ(url.open((secure.base() + "/file").c_str()), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(plain.requests().empty());

    // The other way round is an upgrade and is followed.
    TestHttpServer secureFile([&](const HttpRequest&) { return HttpResponse{200, "secure"}; }, &m_certs);
    TestHttpServer up([&](const HttpRequest&) {
        HttpResponse r{302, ""};
        r.headers.push_back("Location: " + secureFile.base() + "/x");
        return r;
    });
    _httpUrl url2;
    ASSERT_EQ(url2.open((up.base() + "/x").c_str()), 0);
    EXPECT_EQ(readAll(url2, 64), "secure");
}

TEST_F(HttpUrlTest, TakesTheProxyFromTheEnvironment)
{
    TestHttpServer proxy([&](const HttpRequest&) { return HttpResponse{200, "via proxy"}; });
    // Set on top of the fixture's own values and undone before them, as this object is destroyed
    // first.
    platform::test::ScopedEnv viaProxy("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str());
    _httpUrl url;
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    ASSERT_EQ(url.open("http://updates.example.invalid/feed.txt"), 0);
    EXPECT_EQ(readAll(url, 64), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // A proxy is sent the full URL in the request line, where a server asked directly would see
    // just the path.
    EXPECT_EQ(proxy.requests()[0].target, "http://updates.example.invalid/feed.txt");
}

}  // namespace
}  // namespace zq
