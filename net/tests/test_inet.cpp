/*
 * Exercises _inet from address texts through host lookup and adapters to UDP datagrams sent
 * between two loopback sockets. Tests that parse or resolve hold a LookupsOff while they run, so
 * dotted numbers still convert while host names give address 0. The last error text is state
 * shared by the socket calls, which is why one test clears it before expecting it empty.
 */
#include "net/inet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zq;

namespace {

// Tests never resolve a host name: the name service could send traffic.
struct LookupsOff {
    // The destructor also runs when an ASSERT returns early, so the switch does not stay off for
    // the tests that follow.
    LookupsOff() { _inet::disableLookups(); }
    ~LookupsOff() { _inet::enableLookups(); }
};

}  // namespace

TEST(Inet, AddressTexts)
{
    // An address is a number with its first octet in the top byte: 0xC0 is 192, 0xA8 is 168, then
    // 0 and 1.
    const PeerAddress a{0xC0A80001, 27960};
    EXPECT_STREQ(_inet::addressToString(a), "192.168.0.1");
    EXPECT_STREQ(_inet::addressPortToString(a), "192.168.0.1:27960");
    EXPECT_STREQ(_inet::ipToString(0x0A000005), "10.0.0.5");
    PeerAddress b;
    _inet::setAddress(b, 0xC0A80001, 27960);
    EXPECT_TRUE(_inet::addressEquals(a, b));
    _inet::clearAddress(b);
    EXPECT_TRUE(b.isNone());
    const platform::SockAddr4 sa = _inet::toSockaddr(a);
    EXPECT_EQ(_inet::fromSockaddr(sa), a);
}

TEST(Inet, ParseAddress)
{
    LookupsOff off;
    struct Case {
        const char* text;
        PeerAddress expected;
    } cases[] = {
        {"10.0.0.5:27960", {0x0A000005, 27960}},
        {"10.0.0.5:0", {0x0A000005, 0}},
        {"127.0.0.1:70000", {0x7F000001, uint16_t(70000)}},  // kept as u16
        {"somehost:5", {0, 5}},                              // lookups off
        {"10.0.0.5", {0x0A000005, 0}},
    };
    // 70000 does not fit a 16-bit port and wraps to 70000 - 65536 = 4464. A text without a colon
    // gives port 0.
    for (const Case& c : cases)
        EXPECT_EQ(_inet::parseAddress(c.text), c.expected) << c.text;
}

TEST(Inet, ParseAddressList)
{
    LookupsOff off;
    const auto list = _inet::parseAddressList("a:1;10.0.0.1:2,10.0.0.2");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (PeerAddress{0, 1}));
    EXPECT_EQ(list[1], (PeerAddress{0x0A000001, 2}));
    EXPECT_TRUE(_inet::parseAddressList("").empty());
    EXPECT_TRUE(_inet::parseAddressList("1.2.3.4:0;;,").empty());
}

TEST(Inet, OverlongTextsAreCutAtTheLimit)
{
    LookupsOff off;
    // A port beyond the 1023-character copy is never seen.
    std::string text(1100, '1');
    text[1030] = ':';
    // The colon at index 1030 lies past the copied part, so only digits are seen and the port is
    // 0. For the same reason the list drops the entry.
    EXPECT_EQ(_inet::parseAddress(text.c_str()).port, 0);
    EXPECT_TRUE(_inet::parseAddressList(text.c_str()).empty());
}

TEST(Inet, HostNameIsNotResolvedWithLookupsOff)
{
    LookupsOff off;
    EXPECT_FALSE(_inet::lookupsAllowed());
    EXPECT_EQ(_inet::resolve("localhost"), 0u);
    EXPECT_EQ(_inet::resolve("127.0.0.1"), 0x7F000001u);
}

TEST(Inet, ReachabilityThreadReportsThroughSharedStorage)
{
    LookupsOff off;
    // Dotted numbers resolve without the name service.
    EXPECT_TRUE(_inet::checkConnectivity("127.0.0.1", 2000));
    EXPECT_FALSE(_inet::checkConnectivity("unreachable.invalid", 2000));
}

TEST(Inet, AdaptersAndLocalAddress)
{
    // Fills the list that the count and getAdapter read, so it has to come first.
    _inet::readAdapters();
    const int32_t count = _inet::getAdapterCount();
    ASSERT_GE(count, 1);  // loopback at least
    bool loopback = false;
    for (int32_t i = 0; i < count; ++i)
        loopback = loopback || _inet::getAdapter(i).address == 0x7F000001;
    EXPECT_TRUE(loopback);
    // The count itself is one past the last index; it and -1 both give an empty entry.
    const _ADAPTER none = _inet::getAdapter(count);
    EXPECT_EQ(none.address, 0u);
    EXPECT_EQ(none.description[0], '\0');
    EXPECT_EQ(_inet::getAdapter(-1).mask, 0u);
    EXPECT_NE(_inet::getLocalIp() >> 24, 127u);
}

TEST(Inet, SocketOperations)
{
    _inet::clearLastError();
    const platform::SocketHandle a = _inet::udp_createSocket();
    const platform::SocketHandle b = _inet::udp_createSocket();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_STREQ(_inet::getLastError(), "");
    // Port 0 lets the system pick a free port, which is then read back.
    ASSERT_EQ(_inet::udp_bindSocket(a, 0), _inet::UDP_OK);
    const uint16_t taken = _inet::udp_getLocalPort(a);

    // A bind to a port in use leaves the socket working on another port.
    EXPECT_EQ(_inet::udp_bindSocket(b, taken), _inet::UDP_FAILED);
    // 48 is the length of the expected prefix and must change with it; the text after it is not
    // compared.
    EXPECT_EQ(std::strncmp(_inet::getLastError(), "_inet::udp_bindSocket: could not bind...(bind():", 48), 0);
    const uint16_t other = _inet::udp_getLocalPort(b);
    EXPECT_NE(other, 0);
    EXPECT_NE(other, taken);

    uint8_t buffer[_inet::kMaxDatagram];
    // Starts at 99 so that the 0 below proves the call wrote it: an empty socket is UDP_OK with
    // length 0, not an error.
    size_t length = 99;
    PeerAddress sender;
    EXPECT_EQ(_inet::udp_recvFrom(a, buffer, sizeof buffer, length, sender), _inet::UDP_OK);
    EXPECT_EQ(length, 0u);

    const uint8_t payload[3] = {1, 2, 3};
    EXPECT_EQ(_inet::udp_sendTo(b, {0x7F000001, taken}, payload, 3), _inet::UDP_OK);
    // The datagram may not have arrived yet, so receiving is repeated until a length is reported,
    // 1000 times at most.
    for (int i = 0; i < 1000 && length == 0; ++i)
        _inet::udp_recvFrom(a, buffer, sizeof buffer, length, sender);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(sender, (PeerAddress{0x7F000001, other}));

    // Handle 0 means no socket and has its own result, apart from UDP_FAILED.
    EXPECT_EQ(_inet::udp_sendTo(0, {0x7F000001, taken}, payload, 3), _inet::UDP_NOSOCKET);
    EXPECT_EQ(_inet::udp_recvFrom(0, buffer, sizeof buffer, length, sender), _inet::UDP_NOSOCKET);
    _inet::udp_closeSocket(a);
    _inet::udp_closeSocket(b);
    _inet::udp_closeSocket(0);
}

TEST(Inet, FailuresSetTheirTexts)
{
    // A send on a closed descriptor fails fatally, without raising.
    const platform::SocketHandle s = _inet::udp_createSocket();
    // Nothing may open a descriptor between this close and the calls below, or the system could
    // give the same number out again.
    _inet::udp_closeSocket(s);
    const uint8_t byte = 0;
    EXPECT_EQ(_inet::udp_sendTo(s, {0x7F000001, 9}, &byte, 1), _inet::UDP_FAILED);
    EXPECT_EQ(std::strncmp(_inet::getLastError(), "_inet::udp_sendTo: failed fatally...(sentTo():", 46), 0);
    uint8_t buffer[16];
    size_t length = 0;
    PeerAddress sender;
    EXPECT_EQ(_inet::udp_recvFrom(s, buffer, sizeof buffer, length, sender), _inet::UDP_FAILED);
    EXPECT_EQ(std::strncmp(_inet::getLastError(), "_inet::udp_recvFrom failed fatally (recvfrom (", 46), 0);
}
