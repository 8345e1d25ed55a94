// The game-event list, its messages, voice notices and saved form.
#include "objects/interface/gameevents.h"

#include "commands/session/localparty.h"
#include "objects/messages/groupmessages.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/object.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>

namespace zq {

namespace {

// Raises, keeps, saves and locates game events. Both add functions write the host's message and
// then pass the event to keepForLocalParty, which drops it unless the party is local and otherwise
// posts a voice notice for two of the types and appends it to the one shared list. An event holds
// either a point or an opsid, with -1 in the unused fields, and getGameEventPos tells the two
// apart by the opsid.
constexpr int16_t kVoiceChannel = 40;
constexpr int32_t kVoiceConstructionDone = 6;
constexpr int32_t kVoiceResearchDone = 7;
constexpr int32_t kNone = -1;

// Keeps the event on the machine whose player owns the party, with its voice notice.
void keepForLocalParty(const _GAMEEVENT& event, int16_t party)
{
    if (!isLocalParty(party))
        return;
    if (event.type == kGameEventConstructionDone)
        _message::getInstance().postValues(kVoiceChannel, kVoiceConstructionDone, party);
    else if (event.type == kGameEventResearchDone)
        _message::getInstance().postValues(kVoiceChannel, kVoiceResearchDone, party);
    gameEvents().append(event);
}

}  // namespace

CGameEvents& gameEvents()
{
    static CGameEvents events;
    return events;
}

void CGameEvents::expire(int32_t now)
{
    // The search stops at the first event still within its keep time, so the list has to stay in
    // time order. With 20000 ms, an event of time 1000 survives at 20999 and goes at 21000.
    const auto kept = std::find_if(m_events.begin(), m_events.end(),
                                   [this, now](const _GAMEEVENT& e) { return e.time + m_keepMs > now; });
    m_events.erase(m_events.begin(), kept);
}

void CGameEvents::write(_datastream& stream) const
{
    stream.writeText("gev");
    stream << m_keepMs << int32_t(m_events.size());
    // The field order and widths must match read() and add up to kGameEventBytes: four 32-bit and
    // two 16-bit values.
    for (const _GAMEEVENT& e : m_events)
        stream << e.x << e.y << e.opsId << e.type << e.value << e.time;
    stream.writeText("/gev");
}

bool CGameEvents::read(_datastream& stream)
{
    if (!stream.checkMark("gev"))
        return false;
    int32_t count = 0;
    // The saved keep time replaces the current one, also when the end mark later turns out to be
    // missing.
    stream >> m_keepMs >> count;
    m_events.clear();
    // A count the stream cannot hold reads what is there.
    for (int32_t i = 0; i < count && stream.getRemaining() >= kGameEventBytes; ++i) {
        _GAMEEVENT e{};
        stream >> e.x >> e.y >> e.opsId >> e.type >> e.value >> e.time;
        m_events.push_back(e);
    }
    return stream.checkMark("/gev");
}

void addGameEvent(int16_t type, int16_t value, int16_t party, int32_t x, int32_t y)
{
    writeHostMessage(NetMsg<NETMSG_ADDGAMEEVENT>{party, x, y, kNone, type, value});
    // The message carries no time; the kept event is stamped with this machine's game time.
    keepForLocalParty(_GAMEEVENT{x, y, kNone, type, value, getGameTime()}, party);
}

void addGameEventForOpsId(int16_t type, int32_t opsId, int16_t party, int16_t value)
{
    if (!findObjectByOpsId(opsId))
        return;
    writeHostMessage(NetMsg<NETMSG_ADDGAMEEVENT>{party, kNone, kNone, opsId, type, value});
    keepForLocalParty(_GAMEEVENT{kNone, kNone, opsId, type, value, getGameTime()}, party);
}

bool getGameEventPos(const _GAMEEVENT& event, int32_t& x, int32_t& y)
{
    if (event.opsId == kNone) {
        x = event.x;
        y = event.y;
        return true;
    }
    // A bound event is looked up at each call, so its position follows the object. On failure x
    // and y stay untouched.
    const _OBJECT* object = findObjectByOpsId(event.opsId);
    if (!object)
        return false;
    x = int32_t(objectMapX(*object));
    y = int32_t(objectMapY(*object));
    return true;
}

}  // namespace zq
