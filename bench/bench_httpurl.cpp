// Reading a 64 MiB body from a loopback HTTP server: _httpUrl in 64 KB reads (the updater's loop)
// against libcurl's easy interface writing the body to memory.

#include "net/httpurl.h"
#include "net/tests/httpserver.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr size_t kBodySize = 64u << 20;
constexpr int32_t kReadSize = 64 * 1024;

// Both benchmarks share one server, started at the first call. The body is declared before the
// server and is therefore destroyed after it, so a late request still finds it.
test::TestHttpServer& server()
{
    static const std::string body(kBodySize, 'z');
    static test::TestHttpServer s([](const test::HttpRequest&) { return test::HttpResponse{200, body}; });
    return s;
}

// libcurl takes its proxy from these variables; with one set, the loopback request could leave by
// way of a proxy and spoil the comparison.
void noProxies()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

void BM_HttpUrl64KReads(benchmark::State& state)
{
    noProxies();
    const std::string url = server().base() + "/big.bin";
    std::vector<char> buffer(kReadSize);
    for (auto _ : state) {
        // A new object per iteration, so opening the URL is part of the measured time, as it is on
        // the curl side.
        _httpUrl http;
        if (http.open(url.c_str()) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        size_t total = 0;
        while (!http.isEndOfData() && !http.hasError())
            total += size_t(http.read(buffer.data(), kReadSize));
        if (total != kBodySize || http.hasError()) {
            state.SkipWithError("short body");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(kBodySize) * state.iterations());
}

// libcurl treats any return value other than the number of bytes offered as a write error and ends
// the transfer.
size_t toMemory(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_CurlToMemory(benchmark::State& state)
{
    noProxies();
    const std::string url = server().base() + "/big.bin";
    std::string body;
    // Room for the whole body is taken before timing, so the appends don't have to grow the
    // string.
    body.reserve(kBodySize);
    for (auto _ : state) {
        body.clear();
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &toMemory);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || body.size() != kBodySize) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(kBodySize) * state.iterations());
}

BENCHMARK(BM_HttpUrl64KReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlToMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
