// Host name, IPv4 name resolution and the list of network adapters.
#include "platform/network/netinfo.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zq::platform {

std::string hostName()
{
    // One byte more than gethostname may fill: the last stays zero, so the name is terminated even
    // when it is cut off.
    char name[257] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool parseDottedIpv4(const std::string& text, uint32_t& address)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

bool resolveIpv4(const std::string& name, uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type;
    // no socket is opened here.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET)
            continue;
        address = ntohl(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
        found = true;
        break;
    }
    ::freeaddrinfo(result);
    return found;
}

std::vector<NetAdapter> listAdapters()
{
    std::vector<NetAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    // First pass: one record per interface with an IPv4 address, in listing order.
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // getifaddrs lists an entry for each address, not each interface, and an entry may have no
        // address at all.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        // An interface with several IPv4 addresses comes up several times under its name; the
        // first one is kept and the later ones are skipped.
        bool known = false;
        for (const NetAdapter& a : adapters)
            known = known || a.name == ifa->ifa_name;
        if (known)
            continue;
        NetAdapter a;
        a.name = ifa->ifa_name;
        a.address = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr);
        if (ifa->ifa_netmask)
            a.mask = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr);
        a.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
        adapters.push_back(a);
    }
    // Second pass: the link-layer addresses.
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // Link-layer addresses come as separate entries, matched to the records by interface name.
        // Interfaces without IPv4 have no record from the first pass, so theirs are passed over.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
        for (NetAdapter& a : adapters) {
            if (a.name != ifa->ifa_name)
                continue;
            // Longer addresses are cut to the six bytes of the array; shorter ones leave the
            // remaining bytes zero.
            const size_t n = ll->sll_halen < 6 ? ll->sll_halen : 6;
            std::memcpy(a.hardware.data(), ll->sll_addr, n);
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

uint32_t firstNonLoopbackIpv4()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    uint32_t address = 0;
    // The loop stops at the first address found, as 0 doubles as "none yet". Unlike listAdapters,
    // it also requires the interface to be up.
    for (ifaddrs* ifa = list; ifa && address == 0; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        if ((ifa->ifa_flags & IFF_LOOPBACK) || !(ifa->ifa_flags & IFF_UP))
            continue;
        address = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return address;
}

}  // namespace zq::platform
