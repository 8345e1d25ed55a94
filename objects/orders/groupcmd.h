#pragma once
// Command-list records: one GROUPCMD_* command with its points, parameters and object reference
// (92 bytes, saved record by record), the list header and the command codes with their names.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace zq {

struct _GROUPCMD {
    int16_t sCode;          // 0: GROUPCMD_* code
    int16_t sWord2;         // 2: -1 at creation
    uint32_t lFlags;        // 4
    int32_t lX;             // 8: the command's own point
    int32_t lY;             // 12
    int32_t lDestX;         // 16: -1 none
    int32_t lDestY;         // 20
    int32_t lSecondX;       // 24
    int32_t lSecondY;       // 28
    int32_t lPatrolX;       // 32: -1 none
    int32_t lPatrolY;       // 36
    int32_t lFormationSlot; // 40: 0 none; a movement's approach distance, ATTACK_REPRESS's radius
    int16_t sParams[4];     // 44: 0x8000 not given; parameter 4 is 90 at creation
    int32_t sOpsId;         // 52: key of the objects the command refers to
    uint32_t hObjects;      // 56: object list, 0 none
    _REFOBJ ref;            // 60
    uint8_t pad68[8];
    uint32_t hTexts[2];     // 76: two optional texts
    uint32_t hNext;         // 84
    uint32_t hPrev;         // 88
};
static_assert(std::is_standard_layout_v<_GROUPCMD> && std::is_trivially_copyable_v<_GROUPCMD>);
static_assert(sizeof(_GROUPCMD) == 92);
static_assert(offsetof(_GROUPCMD, lFlags) == 4 && offsetof(_GROUPCMD, lDestX) == 16);
static_assert(offsetof(_GROUPCMD, lSecondX) == 24 && offsetof(_GROUPCMD, lPatrolX) == 32);
static_assert(offsetof(_GROUPCMD, lFormationSlot) == 40 && offsetof(_GROUPCMD, sParams) == 44);
static_assert(offsetof(_GROUPCMD, sOpsId) == 52 && offsetof(_GROUPCMD, hObjects) == 56);
static_assert(offsetof(_GROUPCMD, ref) == 60 && offsetof(_GROUPCMD, hTexts) == 76);
static_assert(offsetof(_GROUPCMD, hNext) == 84 && offsetof(_GROUPCMD, hPrev) == 88);

// The list header: first, last and a third command (0 at creation).
struct _CMDLISTHEADER {
    uint32_t hFirst;
    uint32_t hLast;
    uint32_t hThird;
};
static_assert(sizeof(_CMDLISTHEADER) == 12 && std::is_standard_layout_v<_CMDLISTHEADER>);

inline constexpr int16_t kCmdParamUnset = int16_t(0x8000);
inline constexpr int32_t kCmdTextMax = 255;

// Command flags.
inline constexpr uint32_t kCmdMain = 1u << 1;
inline constexpr uint32_t kCmdParamsSet = 1u << 2;
inline constexpr uint32_t kCmdParam2Valid = 1u << 3;
inline constexpr uint32_t kCmdParam3Valid = 1u << 4;
inline constexpr uint32_t kCmdParam4Valid = 1u << 5;
inline constexpr uint32_t kCmdStoreInExtension = 1u << 14;

enum GroupCmdCode : int16_t {
    GROUPCMD_GO = 1, GROUPCMD_GO_LAND = 2, GROUPCMD_GO_IMMEDIATE = 3, GROUPCMD_CUTPATH = 4,
    GROUPCMD_ATTACK_REPRESS = 5, GROUPCMD_BUILDBUILDING = 7, GROUPCMD_WAIT = 8, GROUPCMD_BEAMUNITSUP = 9,
    GROUPCMD_UNLOAD = 10, GROUPCMD_GO_TORESOURCE = 11, GROUPCMD_GO_TOEXTRACTORSTATION = 12,
    GROUPCMD_ISLASTMOVEMENTMAINCOMMAND = 13, GROUPCMD_ANALYZETECHNOLOGY = 14, GROUPCMD_DELIVERTECHNOLOGY = 15,
    GROUPCMD_SETBUILDING = 16, GROUPCMD_REPAIRUNIT = 17, GROUPCMD_HALT = 18, GROUPCMD_UNHALT = 19,
    GROUPCMD_ISLASTCOMMAND = 20, GROUPCMD_EXTRACT = 21, GROUPCMD_DELIVERRESOURCE = 22,
    GROUPCMD_LOCKEXTRACTORSTATION = 23, GROUPCMD_UNLOCKEXTRACTORSTATION = 24, GROUPCMD_DECONSTRUCT = 25,
    GROUPCMD_QUEUEME = 26, GROUPCMD_ISFIRSTINQUEUE = 27, GROUPCMD_SWITCHALTMODE = 30,
    GROUPCMD_WAITFOROTHERS = 31, GROUPCMD_ISINMOVEABLEOPMODE = 32, GROUPCMD_SETGROUNDTARGET = 33,
    GROUPCMD_WAITFORNOMODESWITCHING = 34, GROUPCMD_JMP_PATROLBEGIN = 40,
    GROUPCMD_SETDESTINATION_TOFIRSTOBJECT = 50, GROUPCMD_SETSECONDARYDESTINATION_TOFIRSTOBJECT = 51,
    GROUPCMD_SETDESTINATION_TOMOSTDAMAGEDOBJECT = 52, GROUPCMD_NOP = 60, GROUPCMD_IDLE = 61,
    GROUPCMD_WAITFORTRIGGER = 70, GROUPCMD_FIRETRIGGER = 71, GROUPCMD_GROUPTO = 80, GROUPCMD_SETFORMATION = 81,
    GROUPCMD_ENDCOMMANDS = 90, GROUPCMD_CONTINUE = 91, GROUPCMD_WAITFORDISTANCE = 92,
    GROUPCMD_WAITFORPATHCOMPLETE = 93, GROUPCMD_ISINRANGE = 94, GROUPCMD_JMP = 100, GROUPCMD_JMP_ONSTATE = 101,
    GROUPCMD_JMP_ONSTATE_MAINCMD = 102, GROUPCMD_JMP_MAINCMD = 103, GROUPCMD_JMP_ONSTATE_LABEL = 104,
    GROUPCMD_JMP_LABEL = 105, GROUPCMD_ALL_JMP_ONSTATE = 110, GROUPCMD_RECOMPUTEFORMATION = 120,
    GROUPCMD_ASSIGNGETROUTETIX = 121, GROUPCMD_LOCKFORTHREAD = 122, GROUPCMD_DODGEBUILDINGS = 123,
    GROUPCMD_CHECKMAPTHERE = 124, GROUPCMD_ENTER = 130, GROUPCMD_CASTEVENT = 140, GROUPCMD_SETDME = 141,
    GROUPCMD_CANLAND = 150, GROUPCMD_ASSIGNNEXTTARGET = 200, GROUPCMD_GO_ATTACKPOS = 201, GROUPCMD_ATTACK = 202,
    GROUPCMD_CHECKFORFOE = 203, GROUPCMD_SQUADACTION = 250, GROUPCMD_SQUADACTION_ISFINISHED = 251,
    GROUPCMD_SQUADACTION_ISPOSSIBLE = 252, GROUPCMD_STOPUNITANDEXIT = 255,
};

// The name of a code ("GROUPCMD_GO"); null for a code outside the table.
const char* groupCmdName(int32_t code);
// Whether a code is in the table.
inline bool isGroupCmdCode(int32_t code) { return groupCmdName(code) != nullptr; }

// A new command: destination and patrol point -1, parameters 0, 0, 0, 90, reference -1, no links.
_GROUPCMD newGroupCmdRecord(int16_t code, int32_t x, int32_t y);

}  // namespace zq
