// The session list on loopback: a host registered at a master is found through the master's relay
// and by the direct query that follows, listed once; records without a name, relays and host lists
// from strangers and nodes without server 6 are ignored; the list's limits.
#include "net/appsessions.h"
#include "net/tests/servicenodes.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace zq {
namespace {

using test::LogCapture;
using test::ServiceHarness;
using test::ServiceNode;

// Tests the session list in two ways: whole exchanges, where the fake clock runs until a count is
// reached, and single datagrams built with datagram() and ServiceNode::packet() and handed
// straight to onPacket. The fixture holds a master, a host registered there and a querier, each on
// its own node. Registration needs clock steps, so tests that query the master first wait for its
// client count. What went over the wire is read from the shim's list of sent datagrams, which
// keeps growing until a test clears it.
AppSessionBytes named(const char* name, int32_t id)
{
    // The zero fill ends the name, because the copy below leaves out the terminator.
    AppSessionBytes r{};
    std::memcpy(r.data(), name, std::strlen(name));
    putLE32(r.data() + AppSessionFields::kUniqueId, uint32_t(id));
    return r;
}

std::vector<uint8_t> datagram(uint16_t type, const std::vector<uint8_t>& fields)
{
    std::vector<uint8_t> d;
    d.reserve(3 + fields.size());
    // A three-byte head, service id and then the type with its low byte first, so field offsets in
    // a sent datagram start at 3.
    d.push_back(UDP_SERVICE_SESSIONLIST);
    d.push_back(uint8_t(type));
    d.push_back(uint8_t(type >> 8));
    d.insert(d.end(), fields.begin(), fields.end());
    return d;
}

// Counts by type and exact destination, over everything sent since the list was last cleared.
size_t sentTo(const ServiceHarness& h, uint16_t type, const PeerAddress& to)
{
    size_t n = 0;
    for (const test::SentDatagram& d : h.udp.sentOfType(type))
        if (d.to.address == to.address && d.to.port == to.port)
            ++n;
    return n;
}

class AppSessions : public ::testing::Test {
protected:
    AppSessions()
        : masterNode(h.add()), hostNode(h.add()), querierNode(h.add()),
          master(*masterNode.layer, &masterNode.bus), host(*hostNode.layer, &hostNode.bus),
          querier(*querierNode.layer, &querierNode.bus)
    {
        master.hostSession("");  // a master: server 6 open, registered nowhere
        host.hostSession(masterNode.text().c_str());
    }

    // The order of these members matters: the nodes live in the harness, and the three session
    // objects use the nodes' layers and buses, so they are built last and destroyed first. The
    // references stay valid when a test adds nodes, since a deque does not move its elements when
    // it grows at the end.
    ServiceHarness h;
    ServiceNode& masterNode;
    ServiceNode& hostNode;
    ServiceNode& querierNode;
    CUSHAppSessions master;
    CUSHAppSessions host;
    CUSHAppSessions querier;
};

TEST_F(AppSessions, AHostAtTheMasterIsFoundByRelayAndDirectQueryAndListedOnce)
{
    host.setHostedName("Alpha");
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 1; }));
    querier.querySessionsAt(masterNode.text().c_str());
    ASSERT_TRUE(h.until([&] { return querier.getSessionCount() == 1; }));
    // The wait above ends with the first record. The extra time lets the other answers arrive, so
    // a count of 1 shows that they were merged.
    h.run(200);
    EXPECT_EQ(querier.getSessionCount(), 1);
    // Both paths answered: the relayed record and the direct query's.
    EXPECT_EQ(sentTo(h, ZQP_SESSIONS_RELAY, hostNode.address), 1u);  // for the address the query came from
    EXPECT_EQ(sentTo(h, ZQP_SESSIONS_DIRECTQUERY, hostNode.address), 2u);
    // One record for the relay and one for each of the two direct queries.
    EXPECT_EQ(sentTo(h, ZQP_SESSIONS_SESSION, querierNode.address), 3u);
    AppSessionBytes found;
    ASSERT_TRUE(querier.getSession(0, found));
    EXPECT_EQ(appSessionName(found), "Alpha");
    // The test gives the host nothing but a name; address, port and version were filled in without
    // its help.
    EXPECT_EQ(getLE32(found.data() + AppSessionFields::kAddress), hostNode.address.address);
    EXPECT_EQ(getLE16(found.data() + AppSessionFields::kPort), hostNode.address.port);
    EXPECT_EQ(getLE16(found.data() + AppSessionFields::kVersion), 1098);
}

TEST_F(AppSessions, ARecordWithoutANameIsNeverListed)
{
    LogCapture log;
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 1; }));
    querier.querySessionsAt(masterNode.text().c_str());
    // A fixed time instead of until(), because there is no event to wait for when nothing should
    // be listed.
    h.run(300);
    EXPECT_EQ(querier.getSessionCount(), 0);
    // The relay made the host answer with its empty record; the direct query got nothing.
    EXPECT_EQ(sentTo(h, ZQP_SESSIONS_SESSION, querierNode.address), 1u);
    EXPECT_TRUE(log.contains("[err] "));
}

// A query names a local address besides coming from its real one. The master relays only the real
// one, so a forged query (a victim's address named, or sent with it) makes no host send its record
// anywhere the query did not come from; the host list goes back to the sender too.
TEST_F(AppSessions, TheMasterRelaysTheAddressAQueryCameFromNeverTheOneItNames)
{
    host.setHostedName("Alpha");
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 1; }));
    const PeerAddress sender{test::kLoopback, 31000};
    const PeerAddress named{0x0A000001, 4000};
    // Ten bytes of query: the address at 0, the port at 4 and the marker at 6.
    std::vector<uint8_t> fields(10);
    putLE32(fields.data(), named.address);
    putLE16(fields.data() + 4, named.port);
    putLE32(fields.data() + 6, uint32_t(kOnlineServiceMarker));
    // Forgets the registration traffic, so the counts below belong to this one query.
    h.udp.sent.clear();
    const std::vector<uint8_t> p = masterNode.packet(sender, datagram(ZQP_SESSIONS_QUERY, fields));
    // Goes past the sockets, which lets the test choose a sender that has no node. The relay and
    // the host list are sent within this call, so they can be checked before the clock moves.
    master.onPacket(p.data(), p.size());
    const std::vector<test::SentDatagram> relays = h.udp.sentOfType(ZQP_SESSIONS_RELAY);
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(relays[0].to.port, hostNode.address.port);
    // Head 3, address 4 and port 2 make 9 bytes, with the address at offset 3 and the port at 7.
    ASSERT_GE(relays[0].bytes.size(), 9u);
    EXPECT_EQ(getLE32(relays[0].bytes.data() + 3), sender.address);
    EXPECT_EQ(getLE16(relays[0].bytes.data() + 7), sender.port);
    const std::vector<test::SentDatagram> lists = h.udp.sentOfType(ZQP_SESSIONS_HOSTLIST);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].to.port, sender.port);
    // Now the host receives the relay and answers it.
    h.run(200);
    for (const test::SentDatagram& d : h.udp.sentOfType(ZQP_SESSIONS_SESSION))
        EXPECT_FALSE(d.to.address == named.address && d.to.port == named.port) << "a record went to the named address";
    EXPECT_EQ(sentTo(h, ZQP_SESSIONS_SESSION, sender), 1u);
}

TEST_F(AppSessions, ANodeWithoutServer6StaysSilent)
{
    // Has a session object and a name but never calls hostSession, so its server 6 is not open.
    ServiceNode& plainNode = h.add();
    CUSHAppSessions plain(*plainNode.layer, &plainNode.bus);
    plain.setHostedName("Not hosted");
    querier.querySessionsAt(plainNode.text().c_str());
    h.run(200);
    for (uint16_t type : {ZQP_SESSIONS_RELAY, ZQP_SESSIONS_HOSTLIST, ZQP_SESSIONS_SESSION})
        EXPECT_EQ(sentTo(h, type, querierNode.address), 0u) << type;
}

TEST_F(AppSessions, GetSessionPastTheEndLeavesTheRecord)
{
    ASSERT_TRUE(querier.addSession(named("One", 1)));
    // The unique id decides what a duplicate is, not the name: the second record is refused and
    // "One" stays.
    EXPECT_FALSE(querier.addSession(named("One again", 1)));
    AppSessionBytes out = named("kept", 9);
    const AppSessionBytes before = out;
    // With one session listed, index 1 is the first one past the end.
    EXPECT_FALSE(querier.getSession(1, out));
    EXPECT_FALSE(querier.getSession(-1, out));
    EXPECT_EQ(out, before);
    ASSERT_TRUE(querier.getSession(0, out));
    EXPECT_EQ(appSessionName(out), "One");
}

TEST_F(AppSessions, AMastersHostListNamesAtMost32Hosts)
{
    // Raised because 41 clients are to register, the 40 made here and the fixture's own host.
    masterNode.layer->server_setClientLimit(UDP_SERVICE_SESSIONLIST, 64);
    std::vector<std::unique_ptr<CUSHAppSessions>> hosts;
    for (int i = 0; i < 40; ++i) {
        ServiceNode& n = h.add();
        hosts.push_back(std::make_unique<CUSHAppSessions>(*n.layer, &n.bus));
        hosts.back()->hostSession(masterNode.text().c_str());
    }
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 41; }));
    h.udp.sent.clear();
    querier.querySessionsAt(masterNode.text().c_str());
    h.run(50);
    const std::vector<test::SentDatagram> lists = h.udp.sentOfType(ZQP_SESSIONS_HOSTLIST);
    ASSERT_EQ(lists.size(), 1u);
    // The head, 4 bytes and 32 entries of 12 bytes, 391 in all, although 41 hosts are registered.
    EXPECT_EQ(lists[0].bytes.size(), 3u + 4u + 32u * 12u);
}

TEST_F(AppSessions, AHostThatGoesLeavesTheMaster)
{
    ServiceNode& goneNode = h.add();
    auto gone = std::make_unique<CUSHAppSessions>(*goneNode.layer, &goneNode.bus);
    gone->hostSession(masterNode.text().c_str());
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 2; }));
    gone.reset();
    // The node's own server entry is gone as soon as the object is destroyed. The master only
    // learns of it over the network, so its count needs clock steps.
    EXPECT_EQ(goneNode.layer->findServer(UDP_SERVICE_SESSIONLIST), nullptr);
    ASSERT_TRUE(h.until([&] { return masterNode.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST) == 1; }));
}

TEST_F(AppSessions, TheListHoldsAtMost256Sessions)
{
    // Each id is different, so the 44 records that find no place are refused by the limit and not
    // as duplicates.
    for (int32_t id = 0; id < 300; ++id)
        querier.addSession(named("S", id));
    EXPECT_EQ(querier.getSessionCount(), 256);
    querier.clearSessions();
    EXPECT_EQ(querier.getSessionCount(), 0);
}

TEST_F(AppSessions, BadInputIsDropped)
{
    const PeerAddress stranger{test::kLoopback, 9};
    const PeerAddress target{test::kLoopback, 10};
    // Makes the querier accept host lists from this address. The host needs no such call, as it
    // named its master in hostSession.
    querier.addMaster(masterNode.address);
    host.setHostedName("Alpha");
    std::vector<uint8_t> relay(10);
    putLE32(relay.data(), target.address);
    putLE16(relay.data() + 4, target.port);
    // Four leading bytes, then 6 bytes for each address and port.
    std::vector<uint8_t> manyHosts(4);
    for (uint16_t n = 0; n < 100; ++n) {
        manyHosts.resize(manyHosts.size() + 6);
        putLE32(manyHosts.data() + manyHosts.size() - 6, test::kLoopback);
        putLE16(manyHosts.data() + manyHosts.size() - 2, uint16_t(20000 + n));
    }
    // A record of full length in which even the name field has no terminator; only the unique id
    // is set on purpose.
    std::vector<uint8_t> longName(148, 'N');
    putLE32(longName.data() + AppSessionFields::kUniqueId, 77);
    struct Case {
        const char* what;
        CUSHAppSessions* to;
        ServiceNode* node;
        PeerAddress from;
        std::vector<uint8_t> datagram;
        uint16_t sentType;
        size_t sent;
    };
    // The same relay and the same host list come once from a stranger and once from the master, so
    // the sender alone makes the difference. Of the 100 addresses in the list, 64 are queried.
    const Case cases[] = {
        {"relay from a stranger", &host, &hostNode, stranger, datagram(ZQP_SESSIONS_RELAY, relay), ZQP_SESSIONS_SESSION, 0},
        {"relay from the master", &host, &hostNode, masterNode.address, datagram(ZQP_SESSIONS_RELAY, relay),
         ZQP_SESSIONS_SESSION, 1},
        {"short relay", &host, &hostNode, masterNode.address, datagram(ZQP_SESSIONS_RELAY, {1, 2, 3}),
         ZQP_SESSIONS_SESSION, 0},
        {"host list from a stranger", &querier, &querierNode, stranger, datagram(ZQP_SESSIONS_HOSTLIST, manyHosts),
         ZQP_SESSIONS_DIRECTQUERY, 0},
        {"100 hosts from the master", &querier, &querierNode, masterNode.address,
         datagram(ZQP_SESSIONS_HOSTLIST, manyHosts), ZQP_SESSIONS_DIRECTQUERY, 64},
        {"short query", &master, &masterNode, stranger, datagram(ZQP_SESSIONS_QUERY, {1, 2}), ZQP_SESSIONS_HOSTLIST, 0},
    };
    for (const Case& c : cases) {
        h.udp.sent.clear();
        const std::vector<uint8_t> p = c.node->packet(c.from, c.datagram);
        // Any answer is sent inside onPacket, so the count is final without a clock step.
        c.to->onPacket(p.data(), p.size());
        EXPECT_EQ(h.udp.sentOfType(c.sentType).size(), c.sent) << c.what;
    }

    // Records: cut short, and a name that fills its field (forced to end at 63 characters).
    const std::vector<uint8_t> shortRecord = querierNode.packet(hostNode.address, datagram(ZQP_SESSIONS_SESSION, {'A', 0}));
    querier.onPacket(shortRecord.data(), shortRecord.size());
    EXPECT_EQ(querier.getSessionCount(), 0);
    const std::vector<uint8_t> full = querierNode.packet(hostNode.address, datagram(ZQP_SESSIONS_SESSION, longName));
    querier.onPacket(full.data(), full.size());
    AppSessionBytes found;
    ASSERT_TRUE(querier.getSession(0, found));
    EXPECT_EQ(appSessionName(found), std::string(63, 'N'));
    // Shorter than the 10-byte packet header itself; the session already listed must remain the
    // only one.
    const uint8_t headerOnly[5] = {1, 2, 3, 4, 5};
    querier.onPacket(headerOnly, sizeof headerOnly);
    EXPECT_EQ(querier.getSessionCount(), 1);
}

}  // namespace
}  // namespace zq
