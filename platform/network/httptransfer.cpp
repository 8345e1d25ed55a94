// HttpTransfer: an HTTP(S) GET over libcurl's multi interface, read through a bounded buffer.
#include "platform/network/httptransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zq::platform {

namespace {

// libcurl's process-wide set-up, done once before the first transfer and never undone (the
// transfers of late exit code still find it).
void initialiseCurl()
{
    static std::once_flag once;
    // call_once also makes transfers starting at the same time on other threads wait until the
    // set-up is finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Adds the certificates of the extra CA file to the ones libcurl already loaded into the TLS
// context (the system's), so that both are trusted.
CURLcode addExtraCa(CURL*, void* sslContext, void* file)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    const char* path = static_cast<const char*>(file);
    // Loading adds to the context's certificate store instead of replacing it. A file that cannot
    // be loaded fails the connection, rather than going on with the system's certificates alone.
    if (SSL_CTX_load_verify_locations(context, path, nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

}  // namespace

struct HttpTransfer::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string caFile;  // outlives the transfer: the TLS set-up reads it
    char errorText[CURL_ERROR_SIZE] = {};

    // The order matters: libcurl wants the easy handle taken out of the multi handle before either
    // is cleaned up, and the header list must live as long as the easy handle that refers to it.
    // The null checks cover a start() that got only one of the two handles.
    ~Handles()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

HttpTransfer::HttpTransfer() = default;

HttpTransfer::~HttpTransfer()
{
    close();
}

int HttpTransfer::start(const std::string& url, const HttpOptions& options)
{
    // Starting again on a used object drops the former transfer and its unread bytes first.
    close();
    initialiseCurl();
    m_handles = std::make_unique<Handles>();
    Handles& h = *m_handles;
    h.multi = curl_multi_init();
    h.easy = curl_easy_init();
    if (!h.multi || !h.easy) {
        close();
        return CURLE_OUT_OF_MEMORY;
    }
    CURL* e = h.easy;
    // A reload from the server: no cache on the way may answer for it.
    h.headers = curl_slist_append(h.headers, "Cache-Control: no-cache");
    h.headers = curl_slist_append(h.headers, "Pragma: no-cache");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    // libcurl keeps this pointer and does not copy the text, so the buffer lives in Handles beside
    // the easy handle; the same holds for the header list and the CA path.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h.errorText);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // What began secure stays secure: an https transfer follows only https redirects.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, startsWithNoCase(url, "https:") ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!options.extraCaFile.empty()) {
        h.caFile = options.extraCaFile;
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, h.caFile.c_str());
    }
    if (options.connectTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    if (options.stallTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this time in whole seconds: 30000 ms gives 30. Anything under 1000 ms
        // would divide to 0, which switches the check off, so it is raised to 1.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(options.stallTimeoutMs / 1000)));
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    // The callback gets this object's address, so the object must stay where it is while the
    // transfer lives.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(h.multi, e) != CURLM_OK) {
        close();
        return CURLE_FAILED_INIT;
    }

    // Ends at the first body bytes or at the end of the transfer, so a response with an empty body
    // does not hang here.
    while (!m_bodyStarted && !m_done)
        runUntilData();
    // Only an error before any body byte is returned from here. If bytes have already arrived,
    // start() returns 0 and the reader meets the error through failed() once the buffer is empty.
    if (m_done && m_error != 0 && !m_bodyStarted) {
        // Copied first because close() resets m_error to 0.
        const int error = m_error;
        close();
        return error;
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &m_status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    m_contentLength = length < 0 ? -1 : int64_t(length);
    return 0;
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const size_t n = size * count;
    const size_t pending = t.m_buffer.size() - t.m_head;
    // With 250000 bytes waiting, a block of 16384 would make 266384, over the limit of 262144, so
    // the transfer pauses; libcurl keeps the refused block and delivers it again after the resume.
    // An empty buffer takes a block of any size, since refusing it would stall the transfer for
    // good.
    if (pending > 0 && pending + n > kBufferLimit) {
        t.m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (pending == 0) {
        t.m_buffer.clear();
        t.m_head = 0;
    } else if (t.m_head > kBufferLimit / 2) {
        // Bytes already read are dropped only once they exceed half the limit (131072), so the
        // rest is not moved on every call.
        t.m_buffer.erase(0, t.m_head);
        t.m_head = 0;
    }
    t.m_buffer.append(data, n);
    if (n > 0)
        t.m_bodyStarted = true;
    return n;
}

void HttpTransfer::runUntilData()
{
    Handles& h = *m_handles;
    if (m_paused) {
        // Cleared before the resume because curl_easy_pause may call onBody at once, which can
        // fill the buffer or set the flag again; the loop below then sees the new state.
        m_paused = false;
        curl_easy_pause(h.easy, CURLPAUSE_CONT);
    }
    while (m_buffer.size() == m_head && !m_done && !m_paused) {
        int running = 0;
        if (curl_multi_perform(h.multi, &running) != CURLM_OK) {
            m_error = CURLE_FAILED_INIT;
            m_done = true;
            break;
        }
        // Must run after each perform: it is what sets m_done, and without it the loop would not
        // notice the end of the transfer.
        finish();
        if (m_buffer.size() != m_head || m_done || m_paused)
            break;
        // Waits up to 100 ms for network activity instead of spinning; the check above skips the
        // wait when there is already something to hand over.
        curl_multi_poll(h.multi, nullptr, 0, 100, nullptr);
    }
}

void HttpTransfer::finish()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_handles->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        m_done = true;
        m_error = int(message->data.result);
    }
}

size_t HttpTransfer::read(uint8_t* buffer, size_t size)
{
    if (!m_handles || !buffer || size == 0)
        return 0;
    // Blocks until bytes arrive or the transfer ends, but only when nothing is buffered; otherwise
    // the waiting bytes are returned at once, even if fewer than asked for.
    if (m_buffer.size() == m_head && !m_done)
        runUntilData();
    const size_t pending = m_buffer.size() - m_head;
    if (pending > 0) {
        const size_t n = std::min(pending, size);
        std::memcpy(buffer, m_buffer.data() + m_head, n);
        m_head += n;
        return n;
    }
    // The end is reported only after the buffer has been emptied and the transfer succeeded.
    // failed() can turn true earlier, while bytes still wait, so a reader should go on until
    // read() returns 0.
    if (m_done && m_error == 0)
        m_ended = true;
    return 0;
}

void HttpTransfer::close()
{
    m_handles.reset();
    m_buffer.clear();
    m_head = 0;
    m_paused = false;
    m_done = false;
    m_ended = false;
    m_bodyStarted = false;
    m_error = 0;
    m_status = 0;
    m_contentLength = -1;
}

}  // namespace zq::platform
