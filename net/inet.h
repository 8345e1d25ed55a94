#pragma once
// _inet: the thin socket layer under the network subsystem. Start-up of the socket library, IPv4
// addresses and their texts, host names, the adapter list, the start-up reachability test and the
// five operations of a non-blocking UDP socket. Socket operations never raise: they give
// 0 done, 1 would block (send), 2 no socket, 3 failed, and keep the failure text as the last error.

#include "net/peeraddress.h"
#include "platform/network/udpsockets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

struct _ADAPTER {
    char description[256] = {};
    uint8_t hardware[6] = {};
    uint32_t address = 0;  // host order
    uint32_t mask = 0;     // host order
};

class _inet {
public:
    static constexpr int UDP_OK = 0;
    static constexpr int UDP_WOULDBLOCK = 1;
    static constexpr int UDP_NOSOCKET = 2;
    static constexpr int UDP_FAILED = 3;
    static constexpr int UDP_TOOLONG = 4;  // a received datagram longer than the limit, dropped

    static constexpr size_t kMaxDatagram = 16374;
    static constexpr size_t kMaxAddressText = 1023;

    virtual ~_inet() = default;

    // Library and host.
    static int startup();
    static void cleanup();
    static const char* getHostName();
    static uint32_t getLocalIp();
    static const char* getLocalIpText();
    static uint32_t resolve(const char* text);
    static void disableLookups();
    static void enableLookups();
    static bool lookupsAllowed();

    // Texts; each writes into a buffer of its own (per thread) that its next call overwrites.
    static const char* addressToString(const PeerAddress& address);
    static const char* addressPortToString(const PeerAddress& address);
    static const char* ipToString(uint32_t ip);

    static bool addressEquals(const PeerAddress& a, const PeerAddress& b) { return a == b; }
    static void clearAddress(PeerAddress& a) { a = {}; }
    static void setAddress(PeerAddress& a, uint32_t ip, uint16_t port) { a = {ip, port}; }
    static PeerAddress fromSockaddr(const platform::SockAddr4& sa) { return {sa.address, sa.port}; }
    static platform::SockAddr4 toSockaddr(const PeerAddress& a) { return {a.address, a.port}; }

    // Parsing of "host:port" texts and of lists of them separated by ';' or ','.
    static PeerAddress parseAddress(const char* text);
    static std::vector<PeerAddress> parseAddressList(const char* text);

    // Adapters.
    static void readAdapters();
    // Replaces the list (tests keep their datagrams on loopback with their own).
    static void setAdapters(std::vector<_ADAPTER> list);
    static int32_t getAdapterCount();
    static _ADAPTER getAdapter(int32_t n);

    // Resolves the reachability-test host in a thread; true when it resolved within the limit.
    static bool checkConnectivity();
    static bool checkConnectivity(const char* host, int32_t limitMs);

    // UDP socket operations on the system's sockets, or on the given ones (a test's shim).
    // Creating, binding, sizing and closing hold the socket lock (named lock 2); sending and
    // receiving do not: the system serialises them on a socket itself, and a send on loopback runs
    // the receiver's side of the network stack, which no other thread should wait for.
    static platform::SocketHandle udp_createSocket();
    static platform::SocketHandle udp_createSocket(platform::UdpSockets& api);
    static int udp_bindSocket(platform::SocketHandle socket, uint16_t port);
    static int udp_bindSocket(platform::UdpSockets& api, platform::SocketHandle socket, uint16_t port);
    static uint16_t udp_getLocalPort(platform::SocketHandle socket);
    static uint16_t udp_getLocalPort(platform::UdpSockets& api, platform::SocketHandle socket);
    static void udp_closeSocket(platform::SocketHandle socket);
    static void udp_closeSocket(platform::UdpSockets& api, platform::SocketHandle socket);
    // The buffer holds `capacity` bytes; at most kMaxDatagram are received.
    static int udp_recvFrom(platform::SocketHandle socket, uint8_t* buffer, size_t capacity,
                            size_t& length, PeerAddress& sender);
    static int udp_recvFrom(platform::UdpSockets& api, platform::SocketHandle socket, uint8_t* buffer,
                            size_t capacity, size_t& length, PeerAddress& sender);
    static int udp_sendTo(platform::SocketHandle socket, const PeerAddress& address, const uint8_t* data,
                          size_t length);
    static int udp_sendTo(platform::UdpSockets& api, platform::SocketHandle socket,
                          const PeerAddress& address, const uint8_t* data, size_t length);

    // Reads up to `count` waiting datagrams into the slots in one system call (each slot's buffer
    // holds at most kMaxDatagram); `received` gives how many. A slot whose datagram was longer
    // than the limit is reported as truncated with the sender's address. Returns 0, 2 or 3 as
    // udp_recvFrom does.
    static int udp_recvBatch(platform::UdpSockets& api, platform::SocketHandle socket, platform::RecvSlot* slots,
                             size_t count, size_t& received);
    // Asks for send and receive buffers of the size; gives the receive buffer the system granted.
    static int udp_setBufferSizes(platform::UdpSockets& api, platform::SocketHandle socket, int bytes);

    // Waits up to the time for a datagram on the socket (without the socket lock); true when one waits.
    static bool udp_waitReadable(platform::UdpSockets& api, platform::SocketHandle socket, uint32_t milliseconds);

    static const char* getLastError();
    static void clearLastError();
};

}  // namespace zq
