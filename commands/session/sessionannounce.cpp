// The announce datagram of a hosted session and its sending to the master servers.
#include "commands/session/sessionannounce.h"

#include "commands/netmsg.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "net/appsessions.h"
#include "net/inet.h"
#include "net/udp.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

// The layout is the service byte at offset 0, the type in little-endian order at 1 and 2 and the
// encoded record from offset 3, so a datagram begins 06 05 FA and is 151 bytes long with the
// 148-byte record.
std::vector<uint8_t> css_announceDatagram(const _APPSESSION& session)
{
    std::vector<uint8_t> datagram(3 + kAppSessionSize);
    datagram[0] = kSessionServiceId;
    putLE16(datagram.data() + 1, kSessionAnnounceType);
    appSessionEncode(session, datagram.data() + 3);
    return datagram;
}

int32_t css_announceSessionStart(platform::SocketHandle socket, const char* masterAddresses)
{
    if (!css_isHost())
        return 0;
    // The mark comes before the encoding, so the datagram is built from the hosted record as it
    // stands after the start.
    css_setSessionStarted();
    const std::vector<uint8_t> datagram = css_announceDatagram(netmsgLayer().session().hosted);
    int32_t sent = 0;
    for (const PeerAddress& master : _inet::parseAddressList(masterAddresses)) {
        if (master.isNone())
            continue;
        if (_inet::udp_sendTo(socket, master, datagram.data(), datagram.size()) == _inet::UDP_OK)
            ++sent;
    }
    return sent;
}

int32_t css_announceSessionStart()
{
    if (!css_isHost())
        return 0;
    css_setSessionStarted();
    // The session is already marked started here, so a result of 0 from the next check means only
    // that no announce went out.
    CUSHAppSessions* list = css_sessionList();
    if (!list || !list->isHosting())
        return 0;
    const std::vector<uint8_t> datagram = css_announceDatagram(netmsgLayer().session().hosted);
    int32_t sent = 0;
    for (const PeerAddress& master : _inet::parseAddressList(list->hostedAt().c_str())) {
        // Entries without an address or a port are skipped and do not count as sent; the overload
        // with a socket tests the address alone.
        if (master.isNone() || master.port == 0)
            continue;
        if (list->udp().sendRaw(master, datagram.data(), datagram.size()) == _inet::UDP_OK)
            ++sent;
    }
    if (sent > 0)
        dbgLog("[session] session start announced to %d master server(s)\n", int(sent));
    return sent;
}

}  // namespace zq
