// Command-list records: the group-command name table and a new command's defaults.
#include "objects/orders/groupcmd.h"
#include "objects/orders/groupcmdnames.h"

namespace zq {

// Supplies the two things other code needs about group commands: a lookup from code to name, and a
// record filled with creation defaults. The table is filled once, by a static object's constructor
// during start-up, and groupCmdName reads it afterwards. Record creation does not consult the
// table, so an unlisted code is accepted there without complaint.
CIdString g_idsGroupCmd;

namespace {

// In registration order; the two extractor-station locks are registered twice with the same code.
struct GroupCmdTableBuilder {
    GroupCmdTableBuilder()
    {
        // Kept by hand beside the GroupCmdCode enum, with nothing here checking that they agree; a
        // new command needs an entry in both. Entries need not be sorted by code: 120 follows 4.
        CIdString::build(g_idsGroupCmd, {
            {"GROUPCMD_GO", 1},
            {"GROUPCMD_GO_LAND", 2},
            {"GROUPCMD_GO_IMMEDIATE", 3},
            {"GROUPCMD_CUTPATH", 4},
            {"GROUPCMD_RECOMPUTEFORMATION", 120},
            {"GROUPCMD_ASSIGNGETROUTETIX", 121},
            {"GROUPCMD_LOCKFORTHREAD", 122},
            {"GROUPCMD_ATTACK", 202},
            {"GROUPCMD_ATTACK_REPRESS", 5},
            {"GROUPCMD_REPAIRUNIT", 17},
            {"GROUPCMD_BUILDBUILDING", 7},
            {"GROUPCMD_WAIT", 8},
            {"GROUPCMD_BEAMUNITSUP", 9},
            {"GROUPCMD_UNLOAD", 10},
            {"GROUPCMD_GO_TORESOURCE", 11},
            {"GROUPCMD_GO_TOEXTRACTORSTATION", 12},
            {"GROUPCMD_ISLASTMOVEMENTMAINCOMMAND", 13},
            {"GROUPCMD_ANALYZETECHNOLOGY", 14},
            {"GROUPCMD_DELIVERTECHNOLOGY", 15},
            {"GROUPCMD_SETBUILDING", 16},
            {"GROUPCMD_HALT", 18},
            {"GROUPCMD_UNHALT", 19},
            {"GROUPCMD_ISLASTCOMMAND", 20},
            {"GROUPCMD_SWITCHALTMODE", 30},
            {"GROUPCMD_SETGROUNDTARGET", 33},
            {"GROUPCMD_WAITFOROTHERS", 31},
            {"GROUPCMD_NOP", 60},
            {"GROUPCMD_IDLE", 61},
            {"GROUPCMD_EXTRACT", 21},
            {"GROUPCMD_DELIVERRESOURCE", 22},
            {"GROUPCMD_LOCKEXTRACTORSTATION", 23},
            {"GROUPCMD_UNLOCKEXTRACTORSTATION", 24},
            {"GROUPCMD_DECONSTRUCT", 25},
            {"GROUPCMD_QUEUEME", 26},
            {"GROUPCMD_ISFIRSTINQUEUE", 27},
            {"GROUPCMD_SETDESTINATION_TOMOSTDAMAGEDOBJECT", 52},
            {"GROUPCMD_SETDESTINATION_TOFIRSTOBJECT", 50},
            {"GROUPCMD_SETSECONDARYDESTINATION_TOFIRSTOBJECT", 51},
            {"GROUPCMD_LOCKEXTRACTORSTATION", 23},
            {"GROUPCMD_UNLOCKEXTRACTORSTATION", 24},
            {"GROUPCMD_JMP_ONSTATE_LABEL", 104},
            {"GROUPCMD_JMP_LABEL", 105},
            {"GROUPCMD_JMP", 100},
            {"GROUPCMD_JMP_MAINCMD", 103},
            {"GROUPCMD_JMP_ONSTATE", 101},
            {"GROUPCMD_ALL_JMP_ONSTATE", 110},
            {"GROUPCMD_JMP_ONSTATE_MAINCMD", 102},
            {"GROUPCMD_CONTINUE", 91},
            {"GROUPCMD_WAITFORDISTANCE", 92},
            {"GROUPCMD_WAITFORPATHCOMPLETE", 93},
            {"GROUPCMD_ASSIGNNEXTTARGET", 200},
            {"GROUPCMD_GO_ATTACKPOS", 201},
            {"GROUPCMD_ISINRANGE", 94},
            {"GROUPCMD_CHECKFORFOE", 203},
            {"GROUPCMD_CHECKMAPTHERE", 124},
            {"GROUPCMD_FIRETRIGGER", 71},
            {"GROUPCMD_WAITFORTRIGGER", 70},
            {"GROUPCMD_GROUPTO", 80},
            {"GROUPCMD_SETFORMATION", 81},
            {"GROUPCMD_ENDCOMMANDS", 90},
            {"GROUPCMD_ISINMOVEABLEOPMODE", 32},
            {"GROUPCMD_WAITFORNOMODESWITCHING", 34},
            {"GROUPCMD_JMP_PATROLBEGIN", 40},
            {"GROUPCMD_ENTER", 130},
            {"GROUPCMD_CASTEVENT", 140},
            {"GROUPCMD_SETDME", 141},
            {"GROUPCMD_SQUADACTION", 250},
            {"GROUPCMD_SQUADACTION_ISFINISHED", 251},
            {"GROUPCMD_SQUADACTION_ISPOSSIBLE", 252},
            {"GROUPCMD_DODGEBUILDINGS", 123},
            {"GROUPCMD_CANLAND", 150},
            {"GROUPCMD_STOPUNITANDEXIT", 255},
            {nullptr, 0},
        });
    }
};

// Constructed after g_idsGroupCmd (same file, later definition).
const GroupCmdTableBuilder g_groupCmdTableBuilder;

}  // namespace

// isGroupCmdCode rests on this lookup, so a code present only in the enum counts as unknown.
// Static initialisers in other source files may run before the table is filled and must not rely
// on it.
const char* groupCmdName(int32_t code)
{
    return g_idsGroupCmd.getName(code);
}

_GROUPCMD newGroupCmdRecord(int16_t code, int32_t x, int32_t y)
{
    // Zeroes the links, flags, object list and text handles, so the record starts unlinked and
    // owning nothing. The second point also stays (0, 0), not -1.
    _GROUPCMD cmd{};
    cmd.sCode = code;
    cmd.sWord2 = -1;
    cmd.lX = x;
    cmd.lY = y;
    // Set explicitly because the zero fill would leave (0, 0), which the patrol searches would
    // compare as a real point.
    cmd.lDestX = cmd.lDestY = -1;
    cmd.lPatrolX = cmd.lPatrolY = -1;
    // Index 3 is the header's parameter 4. The other three stay 0, which differs from
    // kCmdParamUnset: code 1 at (300, 400) starts with parameters 0, 0, 0, 90.
    cmd.sParams[3] = 90;
    cmd.ref = _REFOBJ{};
    return cmd;
}

}  // namespace zq
