#pragma once
// Host name, name resolution and the list of network adapters (IPv4).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq::platform {

struct NetAdapter {
    std::string name;                       // interface name
    std::array<uint8_t, 6> hardware{};      // first 6 bytes of the link-layer address
    uint32_t address = 0;                   // first IPv4 address, host order
    uint32_t mask = 0;                      // its net mask, host order
    bool loopback = false;
};

// The local host name ("" when unavailable).
std::string hostName();

// Resolves a host name to its first IPv4 address (host order); false when it does not resolve.
// This may ask the name service: callers decide whether lookups are allowed.
bool resolveIpv4(const std::string& name, uint32_t& address);

// Parses a dotted IPv4 number ("10.0.0.5"); false when the text is not one.
bool parseDottedIpv4(const std::string& text, uint32_t& address);

// Every interface with an IPv4 address, in the order the system lists them.
std::vector<NetAdapter> listAdapters();

// The first IPv4 address of a non-loopback interface that is up, 0 when there is none.
uint32_t firstNonLoopbackIpv4();

}  // namespace zq::platform
