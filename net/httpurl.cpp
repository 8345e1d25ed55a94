// _httpUrl: one download by URL over the platform's HTTP transfer.
#include "net/httpurl.h"

#include "platform/network/httptransfer.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cstdint>
#include <mutex>

namespace zq {

namespace {

// A function-local static is built on the first call, so setExtraCaFile also works when it is
// called while other files' globals are still being initialised.
std::mutex& caFileMutex()
{
    static std::mutex m;
    return m;
}

// Hands out the shared string itself, so a caller must hold caFileMutex() for as long as it uses
// the reference.
std::string& caFile()
{
    static std::string path;
    return path;
}

}  // namespace

_httpUrl::_httpUrl() = default;

_httpUrl::~_httpUrl()
{
    close();
}

void _httpUrl::setExtraCaFile(const std::string& path)
{
    std::lock_guard lock(caFileMutex());
    caFile() = path;
}

std::string _httpUrl::getExtraCaFile()
{
    std::lock_guard lock(caFileMutex());
    return caFile();
}

// Closing first clears the flags and length of the previous download. Each failing path closes
// again, so getErrorCode() is 0 after a failed open and only the return value carries the code.
int32_t _httpUrl::open(const char* url)
{
    close();
    if (!url)
        return -1;
    platform::HttpOptions options;
    options.userAgent = kUserAgent;
    options.extraCaFile = getExtraCaFile();
    m_transfer = std::make_unique<platform::HttpTransfer>();
    const int result = m_transfer->start(url, options);
    if (result != 0) {
        dbgLog("[_httpUrl] %s: error %d\n", url, result);
        close();
        return result;
    }
    const long status = m_transfer->status();
    if (status != 200) {
        dbgLog("[_httpUrl] %s: status %ld\n", url, status);
        close();
        return -1;
    }
    const int64_t length = m_transfer->contentLength();
    // Clamped to 32 bits: a body of 3221225472 bytes is reported as 2147483647. read doesn't use
    // this value, so the clamp doesn't cut the download short.
    m_contentLength = length < 0 ? -1 : length > INT32_MAX ? INT32_MAX : int32_t(length);
    return 0;
}

int32_t _httpUrl::read(void* buffer, int32_t size)
{
    if (!m_transfer || !buffer || size <= 0)
        return 0;
    const size_t n = m_transfer->read(static_cast<uint8_t*>(buffer), size_t(size));
    if (n > 0)
        return int32_t(n);
    // Zero bytes can mean a failure or the end of the body; only the transfer knows which, and
    // exactly one flag is set.
    if (m_transfer->failed()) {
        m_error = 1;
        m_errorCode = m_transfer->error();
        dbgLog("[_httpUrl] read failed: error %d\n", m_errorCode);
    } else {
        m_endOfData = 1;
    }
    return 0;
}

void _httpUrl::close()
{
    m_transfer.reset();
    m_endOfData = 0;
    m_error = 0;
    m_errorCode = 0;
    m_contentLength = 0;
}

}  // namespace zq
