/*
 * The constructor opens the listener and starts a thread that takes connections in turn: an
 * optional TLS handshake, one request head, an entry in the record, the handler's answer, then the
 * close. The handler runs on that thread, so state it shares with the test needs its own guarding;
 * the record has a mutex. The destructor stops and joins the thread before it releases what the
 * thread uses.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks, plain or over TLS with
// certificates it generates (a CA and a leaf for chosen names): one thread, one connection at a
// time, each answered by the test's handler and closed. It records every request's head.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zq::test {

struct HttpRequest {
    std::string head;    // request line and header lines as received
    std::string target;  // the request line's target ("/file", or an absolute URL to a proxy)
};

struct HttpResponse {
    // Not explicit, so a handler can simply return a status code such as 404.
    HttpResponse(int code = 200, std::string text = {}) : status(code), body(std::move(text)) {}

    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra header lines, without line ends
    bool chunked = false;              // Transfer-Encoding: chunked, no Content-Length
    // Announced instead of the body's size (-1: the body's size); the connection closes after
    // the body, so a larger announcement makes a cut-short answer.
    int64_t announcedLength = -1;
};

// A self-signed CA and a leaf it signed, as OpenSSL objects and the CA as PEM text.
class TestCertificates {
public:
    // The leaf is issued for these subject-alternative names ("IP:127.0.0.1,DNS:localhost").
    explicit TestCertificates(const std::string& names = "IP:127.0.0.1,DNS:localhost")
    {
        m_caKey = EVP_EC_gen("P-256");
        m_leafKey = EVP_EC_gen("P-256");
        // The CA comes first, because the leaf takes its issuer name and authority key identifier
        // from it.
        m_ca = makeCert(m_caKey, m_caKey, nullptr, "zq test CA", "critical,CA:TRUE", "");
        m_leaf = makeCert(m_leafKey, m_caKey, m_ca, "zq test server", "CA:FALSE", names);
    }
    ~TestCertificates()
    {
        X509_free(m_leaf);
        X509_free(m_ca);
        EVP_PKEY_free(m_leafKey);
        EVP_PKEY_free(m_caKey);
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    X509* leaf() const { return m_leaf; }
    EVP_PKEY* leafKey() const { return m_leafKey; }
    X509* ca() const { return m_ca; }

    // Writes the CA certificate as PEM; true when written.
    bool writeCaPem(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = PEM_write_X509(f, m_ca) == 1;
        // The file is closed even after a failed write. The result of fclose counts too, since
        // buffered bytes may fail to reach the file only then.
        return std::fclose(f) == 0 && ok;
    }

private:
    // Builds and signs one certificate, valid from an hour ago until a day ahead. Without an
    // issuer it is self-signed: its own subject becomes the issuer name, and signKey must then be
    // its own key. The caller owns the result.
    static X509* makeCert(EVP_PKEY* key, EVP_PKEY* signKey, X509* issuer, const char* commonName,
                          const char* constraints, const std::string& names)
    {
        // Shared by all certificates of the process, so no two from the same issuer name carry the
        // same serial number.
        static std::atomic<long> serial{1};
        X509* cert = X509_new();
        // The field counts from zero: 2 means X.509 version 3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The key identifier extensions below read the subject's and the issuer's certificate from
        // this context.
        X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
        addExtension(cert, ctx, NID_basic_constraints, constraints);
        // Hashes the public key, so the key must be set by now. The CA needs this identifier as
        // well, because the leaf's authority key identifier copies it.
        addExtension(cert, ctx, NID_subject_key_identifier, "hash");
        if (issuer)
            addExtension(cert, ctx, NID_authority_key_identifier, "keyid:always");
        else
            addExtension(cert, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
        if (!names.empty())
            addExtension(cert, ctx, NID_subject_alt_name, names.c_str());
        // Signing comes last, as the signature covers every field and extension set above.
        X509_sign(cert, signKey, EVP_sha256());
        return cert;
    }
    static void addExtension(X509* cert, X509V3_CTX& ctx, int nid, const char* value)
    {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // A value OpenSSL cannot parse gives null, and the certificate then goes without that
        // extension. X509_add_ext adds a copy, so ext is freed here.
        if (ext) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }

    EVP_PKEY* m_caKey = nullptr;
    EVP_PKEY* m_leafKey = nullptr;
    X509* m_ca = nullptr;
    X509* m_leaf = nullptr;
};

class TestHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Plain HTTP; with certificates, HTTPS with their leaf.
    explicit TestHttpServer(Handler handler, const TestCertificates* tls = nullptr) : m_handler(std::move(handler))
    {
        if (tls) {
            // A TLS write to a client that hung up (one refusing the certificate does) raises
            // SIGPIPE, which would end the test process: the write fails instead.
            std::signal(SIGPIPE, SIG_IGN);
            m_tls = SSL_CTX_new(TLS_server_method());
            // The context takes its own references to the certificate and the key, so the
            // TestCertificates object need not outlive the server.
            SSL_CTX_use_certificate(m_tls, tls->leaf());
            SSL_CTX_use_PrivateKey(m_tls, tls->leafKey());
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back. If bind or listen
        // fails, m_port stays 0.
        a.sin_port = 0;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listener, 16) == 0) {
            socklen_t len = sizeof a;
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
        // Started last, since run uses the listener and the TLS context without a lock.
        m_thread = std::thread([this] { run(); });
    }
    ~TestHttpServer()
    {
        // An idle thread sees the flag when its 20 ms poll ends; a connection being served is
        // finished first. Only after the join may the listener and the context go.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        if (m_tls)
            SSL_CTX_free(m_tls);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:port" (or https), without a trailing '/'.
    std::string base() const { return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port); }
    std::vector<HttpRequest> requests() const
    {
        // Gives a copy, so the caller can read it while the server goes on recording.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            // The short timeout brings the loop back to m_stop even when no client connects.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        SSL* ssl = nullptr;
        if (m_tls) {
            ssl = SSL_new(m_tls);
            // SSL_free does not close a descriptor set this way; run closes it on every path.
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1) {
                SSL_free(ssl);
                // OpenSSL's error queue belongs to the thread, so leftovers would confuse the next
                // connection's calls.
                ERR_clear_error();
                return;
            }
        }
        HttpRequest request;
        if (readHead(fd, ssl, request.head)) {
            const size_t a = request.head.find(' ');
            // In "GET /file HTTP/1.1" the spaces are at 3 and 9, so the target is the 5 characters
            // from 4. Without any space, a + 1 wraps to 0 and this search finds nothing either.
            const size_t b = request.head.find(' ', a + 1);
            if (a != std::string::npos && b != std::string::npos)
                request.target = request.head.substr(a + 1, b - a - 1);
            {
                // Recorded before the answer goes out, so a client that has its answer finds its
                // request in the list. The lock ends before the handler runs, which may therefore
                // call requests() itself.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            answer(fd, ssl, m_handler(request));
        }
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }

    bool readHead(int fd, SSL* ssl, std::string& head)
    {
        char buffer[4096];
        // The head may also hold the start of a body that came in the same read. At 65,536 bytes
        // reading stops and the head counts as read, even without its blank line.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            // Bytes already decrypted inside the SSL object are invisible to poll, which would
            // wait up to 5 seconds for data that is already there.
            if ((!ssl || SSL_pending(ssl) == 0) && ::poll(&p, 1, 5000) <= 0)
                return false;
            const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : int(::recv(fd, buffer, sizeof buffer, 0));
            if (n <= 0)
                return false;
            head.append(buffer, size_t(n));
        }
        return true;
    }

    void answer(int fd, SSL* ssl, const HttpResponse& r)
    {
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
        if (r.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " +
                    std::to_string(r.announcedLength >= 0 ? r.announcedLength : int64_t(r.body.size())) + "\r\n";
        for (const std::string& h : r.headers)
            head += h + "\r\n";
        head += "\r\n";
        if (!write(fd, ssl, head.data(), head.size()))
            return;
        if (!r.chunked) {
            write(fd, ssl, r.body.data(), r.body.size());
            return;
        }
        // Chunks of uneven sizes, then the last chunk.
        size_t at = 0;
        // The sizes run 1, 4, 13, 40 and so on, the last one cut to what is left: a body of 10
        // bytes goes out as 1, 4 and 5. An empty body skips the loop, as a chunk of size 0 would
        // end the answer.
        for (size_t size = 1; at < r.body.size(); size = size * 3 + 1) {
            const size_t n = std::min(size, r.body.size() - at);
            char line[32];
            std::snprintf(line, sizeof line, "%zx\r\n", n);
            if (!write(fd, ssl, line, std::strlen(line)) || !write(fd, ssl, r.body.data() + at, n) ||
                !write(fd, ssl, "\r\n", 2))
                return;
            at += n;
        }
        write(fd, ssl, "0\r\n\r\n", 5);
    }

    static bool write(int fd, SSL* ssl, const char* data, size_t size)
    {
        while (size > 0) {
            // SSL_write takes an int length, so large bodies go out in parts of at most 1 MiB.
            const int part = int(std::min<size_t>(size, 1 << 20));
            // MSG_NOSIGNAL makes a send to a closed connection fail instead of raising SIGPIPE, as
            // plain HTTP does not set the signal to ignored.
            const int n = ssl ? SSL_write(ssl, data, part) : int(::send(fd, data, size_t(part), MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            // Either call may take less than offered, so the loop goes on from what was accepted.
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    Handler m_handler;
    SSL_CTX* m_tls = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    // Atomic, because the destructor sets it while the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_requests only; mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
};

}  // namespace zq::test
