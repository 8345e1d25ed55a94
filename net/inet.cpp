/*
 * Turns text into IPv4 addresses and back, keeps a list of network adapters, tests whether a host
 * name resolves, and wraps the UDP socket calls with status codes. Socket functions without an api
 * argument pass the system's sockets to the form that takes one, so a caller can supply its own
 * implementation. When creating, binding, receiving or sending fails in the system, a text goes to
 * one last error shared by all threads, which getLastError copies out. The adapter list is empty
 * until readAdapters or setAdapters fills it.
 */
#include "net/inet.h"

#include "platform/network/netinfo.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqgen_lib/system/lock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace zq {

namespace {

// The public host the start-up reachability test resolves.
constexpr const char* kReachabilityHost = "www.example.com";

// Read by resolve on whichever thread calls it, including the reachability thread, hence atomic.
// While it is false, only dotted addresses resolve, so checkConnectivity fails for a host name.
std::atomic<bool> g_lookupsAllowed{true};

// Guards lastError(). The create and bind functions take it while holding kLockSockets; taking the
// two in the opposite order elsewhere could deadlock.
std::mutex& lastErrorMutex()
{
    static std::mutex m;
    return m;
}

// The last error of the socket operations, shared by all threads.
CLastError& lastError()
{
    static CLastError holder;
    return holder;
}

// The attribute lets the compiler check the arguments against the format. It sits on a separate
// declaration because GCC rejects it in this position on a definition.
void setLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setLastError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::lock_guard lock(lastErrorMutex());
    lastError().setErrorV(format, args);
    va_end(args);
}

// What the reachability thread shares with the caller that waits for it; the last owner frees it.
struct ReachabilityReport {
    std::string host;
    // Written once by the thread and polled by the waiting caller; host is filled in before the
    // thread starts and isn't changed afterwards.
    std::atomic<int> result{0};  // 0 waiting, 1 resolved, -1 not resolved
};

// Takes over the heap-allocated shared_ptr passed as argument: the reference moves into a local
// and the holder is deleted, so the report lives until both this thread and the caller have let go
// of it.
void reachabilityThread(void* argument)
{
    auto* holder = static_cast<std::shared_ptr<ReachabilityReport>*>(argument);
    std::shared_ptr<ReachabilityReport> report = std::move(*holder);
    delete holder;
    report->result = _inet::resolve(report->host.c_str()) != 0 ? 1 : -1;
}

std::mutex& adapterMutex()
{
    static std::mutex m;
    return m;
}

// The reference may be used only while adapterMutex() is held, since readAdapters and setAdapters
// replace the whole list.
std::vector<_ADAPTER>& adapters()
{
    static std::vector<_ADAPTER> list;
    return list;
}

// A text cut to the address-text limit.
std::string limitedCopy(const char* text, size_t length)
{
    return std::string(text, length < _inet::kMaxAddressText ? length : _inet::kMaxAddressText);
}

// Text that doesn't begin with a number gives 0, which parseAddressList treats as no port.
uint16_t parsePort(const char* text)
{
    return uint16_t(std::strtoul(text, nullptr, 10));
}

}  // namespace

// Sockets on Linux need no process-wide set-up, so this reports success and cleanup has nothing to
// undo.
int _inet::startup()
{
    return 0;
}

void _inet::cleanup()
{
}

// The buffer belongs to the calling thread and is overwritten by its next call; a name longer than
// 256 characters is cut.
const char* _inet::getHostName()
{
    thread_local char buffer[257];
    std::snprintf(buffer, sizeof buffer, "%s", platform::hostName().c_str());
    return buffer;
}

uint32_t _inet::getLocalIp()
{
    // The host name often resolves to 127.0.1.1 on Linux: take the first real interface address.
    return platform::firstNonLoopbackIpv4();
}

// Null when no interface has an address. Otherwise the text is in ipToString's buffer, so that
// thread's next ipToString call replaces it.
const char* _inet::getLocalIpText()
{
    const uint32_t ip = getLocalIp();
    return ip ? ipToString(ip) : nullptr;
}

uint32_t _inet::resolve(const char* text)
{
    if (!text)
        return 0;
    uint32_t address = 0;
    if (platform::parseDottedIpv4(text, address))
        return address;
    if (!lookupsAllowed())
        return 0;
    return platform::resolveIpv4(text, address) ? address : 0;
}

void _inet::disableLookups()
{
    g_lookupsAllowed = false;
}

void _inet::enableLookups()
{
    g_lookupsAllowed = true;
}

bool _inet::lookupsAllowed()
{
    return g_lookupsAllowed;
}

const char* _inet::addressToString(const PeerAddress& a)
{
    thread_local char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", int(a.address >> 24), int((a.address >> 16) & 0xFF),
                  int((a.address >> 8) & 0xFF), int(a.address & 0xFF));
    return buffer;
}

const char* _inet::addressPortToString(const PeerAddress& a)
{
    thread_local char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d:%d", int(a.address >> 24), int((a.address >> 16) & 0xFF),
                  int((a.address >> 8) & 0xFF), int(a.address & 0xFF), int(a.port));
    return buffer;
}

const char* _inet::ipToString(uint32_t ip)
{
    thread_local char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", int(ip >> 24), int((ip >> 16) & 0xFF),
                  int((ip >> 8) & 0xFF), int(ip & 0xFF));
    return buffer;
}

PeerAddress _inet::parseAddress(const char* text)
{
    PeerAddress result;
    if (!text)
        return result;
    std::string copy = limitedCopy(text, std::strlen(text));
    const size_t colon = copy.find(':');
    if (colon != std::string::npos) {
        result.port = parsePort(copy.c_str() + colon + 1);
        copy.resize(colon);
    }
    result.address = resolve(copy.c_str());
    return result;
}

std::vector<PeerAddress> _inet::parseAddressList(const char* text)
{
    std::vector<PeerAddress> result;
    if (!text)
        return result;
    const char* part = text;
    while (true) {
        const size_t length = std::strcspn(part, ";,");
        std::string copy = limitedCopy(part, length);
        const size_t colon = copy.find(':');
        if (colon != std::string::npos) {
            const uint16_t port = parsePort(copy.c_str() + colon + 1);
            if (port != 0) {
                copy.resize(colon);
                result.push_back({resolve(copy.c_str()), port});
            }
        }
        // Tested before stepping over the separator, so part never moves past the terminating
        // null.
        if (part[length] == '\0')
            break;
        part += length + 1;
    }
    return result;
}

void _inet::readAdapters()
{
    // Built without the lock, so readers aren't held up while the system is queried; the lock
    // covers only the swap.
    std::vector<_ADAPTER> list;
    for (const platform::NetAdapter& a : platform::listAdapters()) {
        _ADAPTER record;
        std::snprintf(record.description, sizeof record.description, "%s", a.name.c_str());
        std::memcpy(record.hardware, a.hardware.data(), sizeof record.hardware);
        record.address = a.address;
        record.mask = a.mask;
        list.push_back(record);
    }
    std::lock_guard lock(adapterMutex());
    adapters() = std::move(list);
}

void _inet::setAdapters(std::vector<_ADAPTER> list)
{
    std::lock_guard lock(adapterMutex());
    adapters() = std::move(list);
}

int32_t _inet::getAdapterCount()
{
    std::lock_guard lock(adapterMutex());
    return int32_t(adapters().size());
}

// Returns a copy, because the list may be replaced at any time, even between getAdapterCount and
// this call. An index out of range gives an empty record.
_ADAPTER _inet::getAdapter(int32_t n)
{
    std::lock_guard lock(adapterMutex());
    if (n < 0 || size_t(n) >= adapters().size())
        return {};
    return adapters()[size_t(n)];
}

bool _inet::checkConnectivity()
{
    return checkConnectivity(kReachabilityHost, 2000);
}

bool _inet::checkConnectivity(const char* host, int32_t limitMs)
{
    // The report is shared with the thread, so a thread that ends after we gave up writes into
    // storage that is still alive.
    auto report = std::make_shared<ReachabilityReport>();
    report->host = host ? host : "";
    // A started thread owns the holder and deletes it. If the thread can't start, nobody else
    // will, so it is deleted here.
    auto* holder = new std::shared_ptr<ReachabilityReport>(report);
    if (platform::startThread(&reachabilityThread, holder, 8192) == 0) {
        delete holder;
        return false;
    }
    // Polls in steps of 100 ms, so the limit is rounded up: 250 sleeps three times, about 300 ms.
    for (int32_t waited = 0; waited < limitMs; waited += 100) {
        const int value = report->result.load();
        if (value != 0)
            return value == 1;
        platform::sleepMs(100);
    }
    // Catches a result that arrived during the last sleep; a thread still waiting counts as not
    // connected.
    return report->result.load() == 1;
}

platform::SocketHandle _inet::udp_createSocket()
{
    return udp_createSocket(platform::systemUdpSockets());
}

// Returns 0 on failure. Non-blocking mode is required, since udp_recvFrom and udp_sendTo expect an
// immediate would-block answer, so failing to set it closes the socket. Failing to allow
// broadcasts only records an error and the socket is still returned.
platform::SocketHandle _inet::udp_createSocket(platform::UdpSockets& api)
{
    _lock lock(kLockSockets);
    int error = 0;
    const platform::SocketHandle socket = api.open(error);
    if (socket == 0) {
        setLastError("_inet::udp_createSocket: could not create socket... (socket():%d)", error);
        return 0;
    }
    if (!api.setNonBlocking(socket, error)) {
        setLastError("_inet::udp_createSocket: could not set to non-blocking mode... (ioctlsocket():%d)", error);
        api.close(socket);
        return 0;
    }
    // The session list sends its LAN query to broadcast addresses on this socket.
    if (!api.setBroadcast(socket, error))
        setLastError("_inet::udp_createSocket: could not allow broadcasts... (setsockopt():%d)", error);
    return socket;
}

int _inet::udp_bindSocket(platform::SocketHandle socket, uint16_t port)
{
    return udp_bindSocket(platform::systemUdpSockets(), socket, port);
}

// When the port can't be had, the socket is bound to port 0, for which the system picks a free
// one, but the result is still UDP_FAILED. udp_getLocalPort then tells which port it got.
int _inet::udp_bindSocket(platform::UdpSockets& api, platform::SocketHandle socket, uint16_t port)
{
    _lock lock(kLockSockets);
    int error = 0;
    if (api.bind(socket, port, error))
        return UDP_OK;
    // Kept apart so that the message reports why the requested port failed, not the outcome of the
    // second bind.
    int ignored = 0;
    api.bind(socket, 0, ignored);
    setLastError("_inet::udp_bindSocket: could not bind...(bind():%d)", error);
    return UDP_FAILED;
}

uint16_t _inet::udp_getLocalPort(platform::SocketHandle socket)
{
    return udp_getLocalPort(platform::systemUdpSockets(), socket);
}

uint16_t _inet::udp_getLocalPort(platform::UdpSockets& api, platform::SocketHandle socket)
{
    _lock lock(kLockSockets);
    return socket ? api.localPort(socket) : 0;
}

void _inet::udp_closeSocket(platform::SocketHandle socket)
{
    udp_closeSocket(platform::systemUdpSockets(), socket);
}

void _inet::udp_closeSocket(platform::UdpSockets& api, platform::SocketHandle socket)
{
    _lock lock(kLockSockets);
    if (socket != 0)
        api.close(socket);
}

int _inet::udp_recvFrom(platform::SocketHandle socket, uint8_t* buffer, size_t capacity, size_t& length,
                        PeerAddress& sender)
{
    return udp_recvFrom(platform::systemUdpSockets(), socket, buffer, capacity, length, sender);
}

// UDP_OK with length 0 means that nothing was waiting or that an empty datagram came; only the
// latter sets sender. A datagram that doesn't fit is dropped with UDP_TOOLONG, its sender filled
// in and length left at 0.
int _inet::udp_recvFrom(platform::UdpSockets& api, platform::SocketHandle socket, uint8_t* buffer,
                        size_t capacity, size_t& length, PeerAddress& sender)
{
    length = 0;
    if (socket == 0)
        return UDP_NOSOCKET;
    platform::SockAddr4 from;
    bool truncated = false;
    int error = 0;
    const int n = api.recvFrom(socket, buffer, capacity < kMaxDatagram ? capacity : kMaxDatagram, from,
                               truncated, error);
    if (n == platform::kSockWouldBlock)
        return UDP_OK;
    if (n < 0) {
        setLastError("_inet::udp_recvFrom failed fatally (recvfrom (%d))...", error);
        return UDP_FAILED;
    }
    // Set before the truncation check, whose message names the sender.
    sender = fromSockaddr(from);
    if (truncated) {
        setLastError("_inet::udp_recvFrom: datagram from %s longer than %d bytes dropped...",
                     addressPortToString(sender), int(capacity < kMaxDatagram ? capacity : kMaxDatagram));
        return UDP_TOOLONG;
    }
    length = size_t(n);
    return UDP_OK;
}

int _inet::udp_sendTo(platform::SocketHandle socket, const PeerAddress& address, const uint8_t* data,
                      size_t length)
{
    return udp_sendTo(platform::systemUdpSockets(), socket, address, data, length);
}

// A full send queue gives UDP_WOULDBLOCK and stores no error text, so the caller can tell a
// datagram that wasn't taken from a failed socket.
int _inet::udp_sendTo(platform::UdpSockets& api, platform::SocketHandle socket, const PeerAddress& address,
                      const uint8_t* data, size_t length)
{
    if (socket == 0)
        return UDP_NOSOCKET;
    int error = 0;
    const int n = api.sendTo(socket, toSockaddr(address), data, length, error);
    if (n == platform::kSockWouldBlock)
        return UDP_WOULDBLOCK;
    if (n < 0) {
        setLastError("_inet::udp_sendTo: failed fatally...(sentTo():%d)", error);
        return UDP_FAILED;
    }
    return UDP_OK;
}

// Fills up to count slots in one call; only the first received slots are meaningful. As in
// udp_recvFrom, nothing waiting is UDP_OK with received at 0.
int _inet::udp_recvBatch(platform::UdpSockets& api, platform::SocketHandle socket, platform::RecvSlot* slots,
                         size_t count, size_t& received)
{
    received = 0;
    if (socket == 0)
        return UDP_NOSOCKET;
    int error = 0;
    const int n = api.recvBatch(socket, slots, count, error);
    if (n == platform::kSockWouldBlock)
        return UDP_OK;
    if (n < 0) {
        setLastError("_inet::udp_recvFrom failed fatally (recvfrom (%d))...", error);
        return UDP_FAILED;
    }
    received = size_t(n);
    return UDP_OK;
}

int _inet::udp_setBufferSizes(platform::UdpSockets& api, platform::SocketHandle socket, int bytes)
{
    if (socket == 0)
        return 0;
    _lock lock(kLockSockets);
    return api.setBufferSizes(socket, bytes);
}

bool _inet::udp_waitReadable(platform::UdpSockets& api, platform::SocketHandle socket, uint32_t milliseconds)
{
    // Sleeping for the full time keeps a loop that polls without a socket from spinning.
    if (socket == 0) {
        platform::sleepMs(milliseconds);
        return false;
    }
    // kLockSockets isn't taken here: held through the wait, it would block creating, binding or
    // closing any socket for up to that time.
    return api.waitReadable(socket, milliseconds);
}

// The returned text stays valid until the same thread calls this again.
const char* _inet::getLastError()
{
    // A copy per thread: another thread may replace the text at any time.
    thread_local std::string copy;
    std::lock_guard lock(lastErrorMutex());
    copy = lastError().getError();
    return copy.c_str();
}

// Empties the shared error only; texts already returned by getLastError keep their contents.
void _inet::clearLastError()
{
    std::lock_guard lock(lastErrorMutex());
    lastError().clear();
}

}  // namespace zq
