// The system's non-blocking IPv4 datagram sockets over POSIX calls.
#include "platform/network/udpsockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zq::platform {

namespace {

// Carries IPv4 datagrams between the program and the kernel, sorting each failed send or receive
// into one that may be tried again and one that failed with the code in `error`. Addresses and
// ports are host-order numbers on the caller's side and are swapped to network order right at the
// system calls. A wake signal is a kernel counter that poll watches beside the socket, so another
// thread can cut a wait short; it stays readable until drained. The socket class keeps no state,
// so everything about a socket hangs on the handle passed in.
sockaddr_in toSockaddr(const SockAddr4& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.address);
    sa.sin_port = htons(a.port);
    return sa;
}

// POSIX lets the two codes differ, so both are tested.
bool wouldBlock(int code)
{
    return code == EAGAIN || code == EWOULDBLOCK;
}

// A send that may succeed a moment later: the socket's buffer, or the system's, is full.
bool sendWouldBlock(int code)
{
    return wouldBlock(code) || code == ENOBUFS;
}

// Bounds the arrays recvBatch keeps on the stack: a request for 100 slots gets at most 64
// datagrams, and the rest stay queued in the socket for the next call.
constexpr size_t kMaxBatch = 64;

class PosixUdpSockets final : public UdpSockets {
public:
    SocketHandle open(int& error) override
    {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0) {
            error = errno;
            return 0;
        }
        if (fd == 0) {
            // Handle 0 means "no socket": move the descriptor.
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
            ::close(fd);
            if (moved < 0) {
                error = errno;
                return 0;
            }
            // The duplicate refers to the same socket, so closing descriptor 0 above loses
            // nothing.
            fd = moved;
        }
        return fd;
    }

    bool setNonBlocking(SocketHandle socket, int& error) override
    {
        const int flags = ::fcntl(socket, F_GETFL, 0);
        // F_SETFL replaces the whole set of status flags, so the new one is added to those just
        // read.
        if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
            error = errno;
            return false;
        }
        return true;
    }

    bool setBroadcast(SocketHandle socket, int& error) override
    {
        const int on = 1;
        if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0) {
            error = errno;
            return false;
        }
        return true;
    }

    int setBufferSizes(SocketHandle socket, int bytes) override
    {
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        int granted = 0;
        socklen_t len = sizeof granted;
        // The results of both requests above are ignored, so the size read back is the only word
        // on what took effect; 0 means it could not be read.
        if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &granted, &len) < 0)
            return 0;
        return granted;
    }

    bool bind(SocketHandle socket, uint16_t port, int& error) override
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        sa.sin_port = htons(port);
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
            error = errno;
            return false;
        }
        return true;
    }

    uint16_t localPort(SocketHandle socket) override
    {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &len) < 0)
            return 0;
        // After a bind to port 0 this is the port the system chose.
        return ntohs(sa.sin_port);
    }

    void close(SocketHandle socket) override
    {
        // Handle 0 stands for no socket, so closing one that never opened must not touch
        // descriptor 0.
        if (socket > 0)
            ::close(socket);
    }

    int recvFrom(SocketHandle socket, uint8_t* buffer, size_t capacity, SockAddr4& from,
                 bool& truncated, int& error) override
    {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // MSG_TRUNC makes the call return the datagram's full length even when it did not fit:
        // 1500 bytes arriving for a 1200-byte buffer return 1500, which sets `truncated` and
        // yields 1200.
        const ssize_t n = ::recvfrom(socket, buffer, capacity, MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0) {
            error = errno;
            return wouldBlock(error) ? kSockWouldBlock : kSockFailed;
        }
        truncated = size_t(n) > capacity;
        from.address = ntohl(sa.sin_addr.s_addr);
        from.port = ntohs(sa.sin_port);
        return truncated ? int(capacity) : int(n);
    }

    int recvBatch(SocketHandle socket, RecvSlot* slots, size_t count, int& error) override
    {
        count = count < kMaxBatch ? count : kMaxBatch;
        mmsghdr headers[kMaxBatch] = {};
        iovec parts[kMaxBatch];
        sockaddr_in senders[kMaxBatch];
        // Header i points at the buffer of slot i and at sender i, so the results can be matched
        // by index afterwards.
        for (size_t i = 0; i < count; ++i) {
            parts[i] = {slots[i].buffer, slots[i].capacity};
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof senders[i];
        }
        // MSG_DONTWAIT keeps the call from blocking even on a socket that was not set
        // non-blocking.
        const int n = ::recvmmsg(socket, headers, unsigned(count), MSG_DONTWAIT, nullptr);
        if (n < 0) {
            error = errno;
            return wouldBlock(error) ? kSockWouldBlock : kSockFailed;
        }
        for (int i = 0; i < n; ++i) {
            RecvSlot& slot = slots[i];
            // Unlike in recvFrom, the cut shows in the header's own flags, since msg_len here
            // counts only the bytes stored.
            slot.truncated = (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
            slot.length = slot.truncated ? slot.capacity : headers[i].msg_len;
            slot.from.address = ntohl(senders[i].sin_addr.s_addr);
            slot.from.port = ntohs(senders[i].sin_port);
        }
        return n > 0 ? n : kSockWouldBlock;
    }

    bool waitReadable(SocketHandle socket, uint32_t milliseconds) override
    {
        pollfd p{socket, POLLIN, 0};
        // poll also returns for an error condition alone, so its count does not yet prove that a
        // datagram waits.
        return ::poll(&p, 1, int(milliseconds)) > 0 && (p.revents & POLLIN);
    }

    bool waitReadableOrWoken(SocketHandle socket, const WakeSignal& wake, uint32_t milliseconds) override
    {
        pollfd p[2] = {{socket, POLLIN, 0}, {wake.handle(), POLLIN, 0}};
        // Only the socket's readiness gives true. A raise ends the wait with false and is left
        // standing, so the caller must drain it or the next wait ends at once.
        return ::poll(p, wake.handle() >= 0 ? 2 : 1, int(milliseconds)) > 0 && (p[0].revents & POLLIN);
    }

    int sendTo(SocketHandle socket, const SockAddr4& to, const uint8_t* data, size_t length,
               int& error) override
    {
        const sockaddr_in sa = toSockaddr(to);
        const ssize_t n = ::sendto(socket, data, length, MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n < 0) {
            error = errno;
            return sendWouldBlock(error) ? kSockWouldBlock : kSockFailed;
        }
        return int(n);
    }
};

}  // namespace

bool UdpSockets::waitReadableOrWoken(SocketHandle socket, const WakeSignal&, uint32_t milliseconds)
{
    return waitReadable(socket, milliseconds);
}

// EFD_NONBLOCK lets drain return at once when nothing was raised.
WakeSignal::WakeSignal() : m_handle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void WakeSignal::raise()
{
    if (m_handle < 0)
        return;
    const uint64_t one = 1;
    // A write refused because the counter is full finds the signal raised already, so the result
    // can be ignored.
    [[maybe_unused]] const ssize_t n = ::write(m_handle, &one, sizeof one);
}

void WakeSignal::drain()
{
    if (m_handle < 0)
        return;
    uint64_t count = 0;
    // One read takes the whole count and resets it to 0, so three raises are cleared together.
    [[maybe_unused]] const ssize_t n = ::read(m_handle, &count, sizeof count);
}

int UdpSockets::recvBatch(SocketHandle socket, RecvSlot* slots, size_t count, int& error)
{
    size_t n = 0;
    for (; n < count; ++n) {
        RecvSlot& slot = slots[n];
        const int got = recvFrom(socket, slot.buffer, slot.capacity, slot.from, slot.truncated, error);
        if (got < 0) {
            // Datagrams already in the slots must not be lost to a later error, so their count is
            // returned; only an error on the first slot reaches the caller as a result.
            if (n > 0)
                break;
            return got;
        }
        slot.length = size_t(got);
    }
    return int(n);
}

UdpSockets& systemUdpSockets()
{
    static PosixUdpSockets sockets;
    return sockets;
}

}  // namespace zq::platform
