// The session list, direct queries and the master-server datagrams of session control.
#include "commands/session/sessionlist.h"

#include "commands/session/sessions.h"
#include "net/appsessions.h"
#include "net/inet.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <vector>

namespace zq {

namespace {

// Finds sessions by sending queries and reads what the session list has collected. Most functions
// reach the list and its UDP layer through one accessor that sets the session objects up on
// demand. Queries either go through the list object or are built here as a raw 13-byte datagram,
// sent to named hosts or to each adapter's broadcast address. UDP does not guarantee delivery, so
// each query is repeated. Nothing here waits for an answer.
constexpr int32_t kQueryRepeats = 3;
constexpr uint16_t kLanQuery = 0xFA02;
constexpr size_t kLanQueryBytes = 13;

// The reference is taken from css_sessionList after css_init, so it relies on initialisation
// having created the list.
CUSHAppSessions& sessionList()
{
    if (!css_isInitialised())
        css_init();
    return *css_sessionList();
}

}  // namespace

bool css_getSession(int32_t n, _APPSESSION& out)
{
    AppSessionBytes record;
    if (!sessionList().getSession(n, record))
        return false;
    out = appSessionDecode(record.data());
    return true;
}

int32_t css_getSessionCount()
{
    return sessionList().getSessionCount();
}

void css_clearSessions()
{
    sessionList().clearSessions();
}

void css_querySessionsAt(int32_t address, uint16_t port)
{
    const PeerAddress peer{uint32_t(address), port};
    // The address goes out as text through the list variant, which does the repeating; a loop here
    // as well would send nine queries instead of three.
    css_querySessionsAtList(_inet::addressPortToString(peer));
}

void css_querySessionsAtList(const char* addressList)
{
    CUSHAppSessions& list = sessionList();
    for (int32_t i = 0; i < kQueryRepeats; ++i)
        list.querySessionsAt(addressList);
}

namespace {

// The direct query: service 6, 0xFA02, the local IPv4 address, the bound port and the marker.
void fillDirectQuery(_udp& layer, uint8_t (&datagram)[kLanQueryBytes])
{
    // Little-endian fields without padding: service at 0, query at 1, address at 3, port at 7,
    // marker at 9, which ends at byte 13. A change of any field must move the later offsets and
    // kLanQueryBytes with it.
    datagram[0] = UDP_SERVICE_SESSIONLIST;
    putLE16(datagram + 1, kLanQuery);
    putLE32(datagram + 3, _inet::getLocalIp());
    putLE16(datagram + 7, layer.getLocalPort());
    putLE32(datagram + 9, uint32_t(kOnlineServiceMarker));
}

}  // namespace

void css_querySessionsDirectAtList(const char* addressList)
{
    _udp& layer = sessionList().udp();
    uint8_t datagram[kLanQueryBytes];
    fillDirectQuery(layer, datagram);
    for (const PeerAddress& to : _inet::parseAddressList(addressList)) {
        if (to.isNone() || to.port == 0)
            continue;
        for (int32_t i = 0; i < kQueryRepeats; ++i)
            layer.sendRaw(to, datagram, sizeof datagram);
    }
}

void css_querySessionsLan()
{
    _udp& layer = sessionList().udp();
    uint8_t datagram[kLanQueryBytes];
    fillDirectQuery(layer, datagram);
    for (int32_t n = 0; n < _inet::getAdapterCount(); ++n) {
        const _ADAPTER adapter = _inet::getAdapter(n);
        const PeerAddress broadcast{adapter.address | ~adapter.mask, layer.getConfiguredPort()};
        for (int32_t i = 0; i < kQueryRepeats; ++i) {
            // Without a socket no other adapter can succeed either, so the whole broadcast ends
            // here.
            if (layer.sendRaw(broadcast, datagram, sizeof datagram) == _inet::UDP_NOSOCKET)
                return;
        }
    }
}

void css_unregisterSession(const char* addressList)
{
    if (!css_isHost())
        return;
    _udp& layer = sessionList().udp();
    for (const PeerAddress& master : _inet::parseAddressList(addressList))
        layer.client_leave(master, UDP_SERVICE_SESSIONLIST, false);
}

// The service byte is put in front once and the same datagram serves every master, so 5 bytes of
// data travel as 6. Entries without an address are skipped, and a failed send does not stop the
// rest: two masters with one failure return 1.
int32_t css_sendToMaster(const char* masterAddresses, const uint8_t* data, int32_t length)
{
    if (!data || length <= 0)
        return 0;
    std::vector<uint8_t> datagram;
    datagram.reserve(size_t(length) + 1);
    datagram.push_back(UDP_SERVICE_MASTER);
    datagram.insert(datagram.end(), data, data + length);
    _udp& layer = sessionList().udp();
    int32_t sent = 0;
    for (const PeerAddress& master : _inet::parseAddressList(masterAddresses)) {
        if (master.isNone())
            continue;
        if (layer.sendRaw(master, datagram.data(), datagram.size()) == _inet::UDP_OK)
            ++sent;
    }
    return sent;
}

bool css_dispatchOnePacket()
{
    return css_bus().dispatchOne(_message::kKeyedType);
}

}  // namespace zq
