#pragma once
// HttpTransfer: one HTTP(S) GET over libcurl whose body the caller pulls in reads of its own size
// from a bounded buffer; the transfer pauses while the buffer is full. Proxies come from the
// environment (http_proxy, https_proxy, no_proxy), at most 5 redirects are followed and never from
// https to http, certificates and host names are always checked; an extra CA file adds to the
// system's certificates.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zq::platform {

struct HttpOptions {
    std::string userAgent;
    std::string extraCaFile;      // PEM certificates trusted besides the system's (empty: none)
    int32_t connectTimeoutMs = 10000;
    // A transfer slower than 1 byte/s for this long fails (0: never).
    int32_t stallTimeoutMs = 30000;
};

class HttpTransfer {
public:
    // Bytes the transfer holds for the reader at most before it pauses.
    static constexpr size_t kBufferLimit = 256 * 1024;
    static constexpr long kMaxRedirects = 5;

    HttpTransfer();
    virtual ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Starts the GET and runs it until the final response's status is known (its first body
    // bytes, or its end). Returns 0 or libcurl's error code; the status is then status().
    int start(const std::string& url, const HttpOptions& options);
    // The final response's status code (0 before one arrived).
    long status() const { return m_status; }
    // The final response's Content-Length, -1 when it announced none.
    int64_t contentLength() const { return m_contentLength; }

    // Up to `size` body bytes; 0 with ended() at the end of the body, 0 with failed() after an
    // error (whose libcurl code is error()).
    size_t read(uint8_t* buffer, size_t size);
    bool ended() const { return m_ended; }
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }

    // Ends the transfer and frees its handles.
    void close();

private:
    struct Handles;

    static size_t onBody(char* data, size_t size, size_t count, void* self);
    // Runs the transfer until the buffer holds bytes, the transfer is done or it failed.
    void runUntilData();
    void finish();

    std::unique_ptr<Handles> m_handles;
    // Body bytes waiting for the reader: m_buffer[m_head, size()).
    std::string m_buffer;
    size_t m_head = 0;
    bool m_paused = false;
    bool m_done = false;
    bool m_ended = false;
    bool m_bodyStarted = false;
    int m_error = 0;
    long m_status = 0;
    int64_t m_contentLength = -1;
};

}  // namespace zq::platform
