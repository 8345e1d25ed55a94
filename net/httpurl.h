#pragma once
// _httpUrl: downloads one resource by URL (http or https): open checks the status and reads the
// announced length, read hands out the body in reads of the caller's size; callers read while
// neither the end-of-data nor the error flag is set. Over the platform's HTTP transfer (libcurl):
// proxies from the environment, at most 5 redirects and never from https to http, certificates
// and host names checked against the system's CAs and an extra CA file of the settings.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zq {

namespace platform {
class HttpTransfer;
}

class _httpUrl {
public:
    static constexpr const char* kUserAgent = "zqAgent/1.0";

    _httpUrl();
    virtual ~_httpUrl();
    _httpUrl(const _httpUrl&) = delete;
    _httpUrl& operator=(const _httpUrl&) = delete;

    // Closes what was open, then opens the URL: 0 when it answered 200, -1 for any other status
    // (nothing stays open), else libcurl's error code.
    int32_t open(const char* url);
    // Up to size body bytes. 0 with no open URL (no flag set), after a failure (the error flag
    // set) and at the end of the body (the end-of-data flag set).
    int32_t read(void* buffer, int32_t size);
    // The response's Content-Length; -1 when it announced none, 0 while closed.
    int32_t getContentLength() const { return m_contentLength; }
    bool isEndOfData() const { return m_endOfData != 0; }
    bool hasError() const { return m_error != 0; }
    // libcurl's code of the failure that set the error flag (0 without one).
    int32_t getErrorCode() const { return m_errorCode; }
    void close();

    // PEM certificates trusted besides the system's for every later open ([MultiPlayer]
    // httpsCaFile); empty: the system's alone.
    static void setExtraCaFile(const std::string& path);
    static std::string getExtraCaFile();

private:
    std::unique_ptr<platform::HttpTransfer> m_transfer;
    uint8_t m_endOfData = 0;
    uint8_t m_error = 0;
    int32_t m_errorCode = 0;
    int32_t m_contentLength = 0;
};

}  // namespace zq
