// zq_udprelay: a UDP relay on the loopback that drops and delays datagrams, for network tests on
// machines without the kernel's traffic shaping.
//
//   zq_udprelay -target:<port> [-port:<port>] [-loss:<percent>] [-delay:<ms>] [-seed:<n>] [-for:<s>]
//               [-dropservice:<n>]
//
// It listens on 127.0.0.1 (-port:0, the default, takes a free port; the first line says which:
// "zq_udprelay: port 41234 -> 27015 loss 5% delay 20 ms"). Each sender gets its own socket
// towards the target, so the target sees one peer per sender and its answers go back to that
// sender. Every datagram, either way, is dropped with the given chance and otherwise delivered
// after the delay; with -dropservice:<n> every datagram of that service (its first byte, e.g. 255
// for the game's sessions) is dropped, so that a test can let a peer find a session but never
// reach it. Only loopback addresses are used. It ends on SIGINT or SIGTERM (or after
// -for:<seconds>) and prints its counts ("zq_udprelay: forwarded 1200 dropped 63").
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

struct Options {
    int port = 0;
    int target = 0;
    double loss = 0.0;
    int delayMs = 0;
    unsigned seed = 1;
    int forSeconds = 0;
    int dropService = -1;  // a service whose datagrams all go (-1: none)
};

bool parseInt(const char* text, int& out, int low, int high)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high)
        return false;
    out = int(value);
    return true;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const std::string key = arg.substr(0, colon);
        const char* value = colon == std::string::npos ? "" : argv[i] + colon + 1;
        int number = 0;
        bool ok = false;
        if (key == "-port")
            ok = parseInt(value, options.port, 0, 65535);
        else if (key == "-target")
            ok = parseInt(value, options.target, 1, 65535);
        else if (key == "-loss" && parseInt(value, number, 0, 100)) {
            options.loss = number / 100.0;
            ok = true;
        } else if (key == "-delay")
            ok = parseInt(value, options.delayMs, 0, 10000);
        else if (key == "-seed" && parseInt(value, number, 0, 1 << 30)) {
            options.seed = unsigned(number);
            ok = true;
        } else if (key == "-for")
            ok = parseInt(value, options.forSeconds, 1, 1 << 20);
        else if (key == "-dropservice")
            ok = parseInt(value, options.dropService, 0, 255);
        if (!ok) {
            std::fprintf(stderr, "zq_udprelay: bad switch '%s'\n", argv[i]);
            return false;
        }
    }
    if (options.target == 0) {
        std::fprintf(stderr, "zq_udprelay: -target:<port> is needed\n");
        return false;
    }
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

int openSocket(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    // Room for bursts: what waits in the kernel while the relay sleeps is not lost there.
    const int room = 1 << 22;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    const sockaddr_in address = loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

struct Pending {
    Clock::time_point due;
    int fd;  // the socket it leaves by
    sockaddr_in to;
    std::vector<uint8_t> bytes;
};

uint64_t keyOf(const sockaddr_in& address)
{
    return (uint64_t(address.sin_addr.s_addr) << 16) | address.sin_port;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 1;
    const int listener = openSocket(options.port);
    if (listener < 0) {
        std::fprintf(stderr, "zq_udprelay: cannot bind 127.0.0.1:%d\n", options.port);
        return 1;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    std::printf("zq_udprelay: port %d -> %d loss %d%% delay %d ms\n", boundPort(listener), options.target,
                int(options.loss * 100.0 + 0.5), options.delayMs);
    std::fflush(stdout);

    const sockaddr_in target = loopback(options.target);
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::map<uint64_t, int> upstream;        // sender -> its socket towards the target
    std::map<int, sockaddr_in> senderOf;     // that socket -> the sender
    std::deque<Pending> queue;               // in due order: the delay is the same for all
    uint64_t forwarded = 0, dropped = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(options.forSeconds);

    auto enqueue = [&](int fd, const sockaddr_in& to, const uint8_t* data, ssize_t n) {
        if ((options.dropService >= 0 && n > 0 && data[0] == uint8_t(options.dropService)) ||
            (options.loss > 0.0 && chance(random) < options.loss)) {
            ++dropped;
            return;
        }
        queue.push_back({Clock::now() + std::chrono::milliseconds(options.delayMs), fd, to,
                         std::vector<uint8_t>(data, data + n)});
    };

    std::vector<uint8_t> buffer(65536);
    while (!g_stop && (options.forSeconds == 0 || Clock::now() < end)) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const auto& [fd, sender] : senderOf)
            fds.push_back({fd, POLLIN, 0});
        int timeout = 100;
        if (!queue.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - Clock::now());
            timeout = int(std::max<int64_t>(0, std::min<int64_t>(wait.count(), 100)));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            // Everything the socket holds, so that a burst does not wait a poll round per datagram.
            for (;;) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t n = recvfrom(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &length);
                if (n < 0)
                    break;
                if (p.fd == listener) {
                    if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
                        continue;  // loopback peers only
                    int& out = upstream[keyOf(from)];
                    if (out == 0) {
                        out = openSocket(0);
                        if (out < 0) {
                            out = 0;
                            continue;
                        }
                        senderOf[out] = from;
                    }
                    enqueue(out, target, buffer.data(), n);
                } else {
                    if (from.sin_port != target.sin_port)
                        continue;  // only the target answers through a sender's socket
                    enqueue(listener, senderOf[p.fd], buffer.data(), n);
                }
            }
        }
        const Clock::time_point now = Clock::now();
        while (!queue.empty() && queue.front().due <= now) {
            const Pending& next = queue.front();
            sendto(next.fd, next.bytes.data(), next.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&next.to),
                   sizeof next.to);
            ++forwarded;
            queue.pop_front();
        }
    }
    for (const auto& [fd, sender] : senderOf)
        close(fd);
    close(listener);
    std::printf("zq_udprelay: forwarded %llu dropped %llu\n", static_cast<unsigned long long>(forwarded),
                static_cast<unsigned long long>(dropped));
    return 0;
}
