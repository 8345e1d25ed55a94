#pragma once
// Game events: short notices for the local player (a finished construction, a research, a unit
// that left its factory) at a map position or on a placed object. The host announces each event;
// every machine keeps its own party's events for the keep time so the interface can jump to them.

#include <cstdint>
#include <vector>

namespace zq {

class _datastream;

// One event as the save game stores it (20 bytes).
struct _GAMEEVENT {
    int32_t x;       // map units; -1 for an object-bound event
    int32_t y;
    int32_t opsId;   // the object's opsid; -1 for a positional event
    int16_t type;
    int16_t value;
    int32_t time;    // game time (ms)
};

inline constexpr int32_t kGameEventKeepMs = 20000;
inline constexpr int32_t kGameEventBytes = 20;

// Event types the game raises.
inline constexpr int16_t kGameEventProductLeft = 1;
inline constexpr int16_t kGameEventConstructionDone = 2;
inline constexpr int16_t kGameEventResearchDone = 3;

class CGameEvents {
public:
    virtual ~CGameEvents() = default;
    // The mark "gev", the keep time, the count, each event's 20 bytes and the mark "/gev".
    virtual void write(_datastream& stream) const;
    // Replaces the list; false when a mark is missing (the list then holds what was read).
    virtual bool read(_datastream& stream);

    void append(const _GAMEEVENT& event) { m_events.push_back(event); }
    // Drops, oldest first, every event whose time plus the keep time is not later than now.
    void expire(int32_t now);
    void clear() { m_events.clear(); }

    const std::vector<_GAMEEVENT>& events() const { return m_events; }
    int32_t count() const { return int32_t(m_events.size()); }
    int32_t keepTime() const { return m_keepMs; }

private:
    std::vector<_GAMEEVENT> m_events;
    int32_t m_keepMs = kGameEventKeepMs;
};

CGameEvents& gameEvents();

// A positional event: the host tells the peers (NETMSG_ADDGAMEEVENT); a machine whose local party
// it is keeps it and posts the voice notice of types 2 and 3.
void addGameEvent(int16_t type, int16_t value, int16_t party, int32_t x, int32_t y);
// An event bound to the object that carries the opsid; nothing when none does.
void addGameEventForOpsId(int16_t type, int32_t opsId, int16_t party, int16_t value);
// The event's position: its point, or the map point of the object that carries its opsid (false
// when none does).
bool getGameEventPos(const _GAMEEVENT& event, int32_t& x, int32_t& y);

}  // namespace zq
