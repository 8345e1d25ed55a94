#pragma once
// One queued step of a route request: its owner, two doors, its due time, the step kind with its
// options, and two 32-bit parameters that also read as four 16-bit values.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Step kinds (command & 0xF800).
enum RouteStepKind : uint16_t {
    RA_CMD_BREAK = 0x0800,
    RA_CMD_IP_CLEAR = 0x1000,
    RA_CMD_IP_SETORIGIN = 0x1800,
    RA_CMD_IP_SETDESTINATION = 0x2000,
    RA_CMD_IP_PREPAREMAPS = 0x2800,
    RA_CMD_IP_FILLMAP = 0x3000,
    RA_CMD_IP_GETDESTINATION = 0x3800,
    RA_CMD_IP_FINDPATH = 0x4000,
    RA_CMD_IP_STRAIGHTENPATH = 0x4800,
    RA_CMD_IP_SMOOTHPATH = 0x5000,
    RA_CMD_IP_COPYPATH = 0x5800,
    RA_CMD_IP_COPYPATHTORECENT = 0x6000,
    RA_CMD_WAITFORSPEED0 = 0x6800,
    RA_CMD_SETFORMATIONWIDTH = 0x7000,
    RA_CMD_CLEARNAVPOINTS = 0x7800,
    RA_CMD_IP_SETORIGIN_OBJPOS = 0x8000,
    RA_CMD_SETERRORHANDLING = 0x8800,
    RA_CMD_STEPBEGIN = 0x9000,
    RA_CMD_IP_SETSECONDARYDEST = 0x9800,
    RA_CMD_IP_DELETELASTNPS = 0xA000,
    RA_CMD_IP_APPENDNP = 0xA800,
    RA_CMD_IP_KEEPPATHASOBSTACLE = 0xB000,
    RA_CMD_IP_SETDESTINATION_OFFSET = 0xB800,
};

inline constexpr uint16_t kRouteKindMask = 0xF800;

// Option bits of a step's command word.
enum RouteStepOption : uint16_t {
    kRouteNoBand = 0x0001,           // plan: no cost band around obstacles
    kRouteMarkFirstSegment = 0x0002, // send: flag 4 on the first segment
    kRouteSixteenDirs = 0x0004,      // extract: 16 directions
    kRouteDirect = 0x0008,           // plan: the straight corridor
    kRouteTerrainAtTarget = 0x0010,  // plan, direct: terrain restored around the target
    kRouteTerrainAtStart = 0x0020,   // plan, direct: terrain restored around the start
    kRouteKeepSquad = 0x0080,        // plan: no squad or flag filters on the obstacles
    kRouteNoBand2 = 0x0100,          // plan: no cost band either
    kRouteNoObjects = 0x0400,        // plan: no object obstacles
};

// A step's command word: its kind with option bits.
constexpr uint16_t operator|(RouteStepKind kind, RouteStepOption option)
{
    return uint16_t(uint16_t(kind) | uint16_t(option));
}

// The time of a step that is due now.
inline constexpr int32_t kRouteDueNow = INT32_MIN;

struct _ROUTESTEP {
    _REFOBJ owner;
    _REFOBJ refA;
    _REFOBJ refB;
    int32_t time = 0;
    uint16_t command = 0;
    int32_t p[2] = {0, 0};

    uint16_t kind() const { return command & kRouteKindMask; }
    uint16_t options() const { return command & uint16_t(~kRouteKindMask); }
    bool dueNow() const { return time == kRouteDueNow; }
    // What the steps read: the low 16 bits of each parameter.
    int16_t first() const { return int16_t(p[0]); }
    int16_t second() const { return int16_t(p[1]); }
    // The four-value form: a, b in the first parameter (low, high), c, d in the second.
    void setShorts(int16_t a, int16_t b, int16_t c, int16_t d)
    {
        p[0] = int32_t(uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16);
        p[1] = int32_t(uint32_t(uint16_t(c)) | uint32_t(uint16_t(d)) << 16);
    }
    int16_t shortAt(int32_t i) const
    {
        const uint32_t v = uint32_t(p[i / 2]);
        return int16_t(uint16_t((i % 2) ? v >> 16 : v));
    }
};

// The name of a step kind ("RA_CMD_BREAK" ...); null for a kind outside the table.
const char* routeStepName(uint16_t kind);

}  // namespace zq
