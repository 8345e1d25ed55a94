#pragma once
// The group-command builders: appending commands to an object's (squad's) shared command list,
// filling and completing the command appended last (the host mirrors it to the clients), the
// queries that find, count and step through commands, the simple one- and two-command builders
// and the movement orders that turn a destination into a block of commands.

#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct _OBJECTPTRS;
struct TileCommandCall;

// While on, the host records group and build-list changes for the clients.
extern bool g_cmdRecording;

// Command flags the builders set beyond the parameter bits of objects/orders/groupcmd.h.
inline constexpr uint32_t kCmdMark = 0x0040;
inline constexpr uint32_t kCmdHasDest = 0x0080;
inline constexpr uint32_t kCmdWaiting = 0x0100;
inline constexpr uint32_t kCmdJoinableDest = 0x0200;
inline constexpr uint32_t kCmdClosesDest = 0x0400;
inline constexpr uint32_t kCmdRoute = 0x0800;
inline constexpr uint32_t kCmdBlockEnd = 0x2000;

// Kind words of a destination block (stored in the GO command's p1).
inline constexpr int16_t kDestPlain = 0;
inline constexpr int16_t kDestJoinable = 0x200;
inline constexpr int16_t kDestPlanMode2 = 0x100;
inline constexpr int16_t kDestFirstWaypoint = 0x800;
inline constexpr int16_t kDestMiddleWaypoint = 0x1000;
inline constexpr int16_t kDestLastWaypoint = 0x2000;

// The command without a name that tells whose order a destination block is: parameters A and B
// the destination, p0 the slot of the player who has the object selected.
inline constexpr int16_t kGroupCmdSelectedBy = 6;
// The input mode of that player under which the command is appended.
inline constexpr int16_t kSelectedByInputMode = 1;

// Modifier bits of an order.
inline constexpr uint32_t kOrderAppend = 0x20;
inline constexpr uint32_t kOrderKeepHeading = 0x10;

// The timed entry every member of a squad gets when its list begins: key 15 for 4000 ms.
inline constexpr int32_t kListStartEntryTime = 4000;
// Destinations of the same open movement lie within this many units of each other.
inline constexpr int32_t kQueuedDestTolerance = 20;

class CGroupCmdUtils {
public:
    virtual ~CGroupCmdUtils() = default;

    // ---- list building ----
    // Links the command (by handle) at the tail of the object's (squad's) list and makes it the
    // current command; the first command of a squad's list starts every member's entry 15.
    static void appendCmd(_OBJECT* object, uint32_t handle);
    // Completes the current command of an object of class 3: the host mirrors it (400 to 403,
    // texts as 408), then every machine clears lObjAttribs2 bit 0x20 of the members, sets the
    // list's mark for a command with flag 0x40 and clears the extension record's bits 0x400 and
    // 0x800. Answers the current command (null when none).
    static _GROUPCMD* finishCmd(_OBJECT* object);
    // What every machine does on completing the command (by handle) in the object's list: the
    // part of finishCmd after the mirror, which a client runs on each mirrored command.
    static void completeCmd(_OBJECT* object, uint32_t handle);
    // A new command of the code with parameters -1, -1 (or A, B), appended; null when the code is
    // outside 0 to 255, without object or when the store is full.
    static _GROUPCMD* addCmd(int32_t code, _OBJECT* object);
    static _GROUPCMD* addCmdWithParams(int32_t code, int32_t paramA, int32_t paramB, _OBJECT* object);
    // The command appended last (null before the first or after its record was freed).
    static _GROUPCMD* currentCmd();

    // ---- setters of the current command ----
    static void setCmdDest(int32_t x, int32_t y, int32_t extra = 0);
    static void setCmdPatrolPoint(int32_t x, int32_t y);
    static void setCmdTarget(const _OBJECT* target);
    static void setCmdObjects(_OBJECTPTRS* list);
    static void addCmdObject(_OBJECT* object);
    static void setCmdFlags(uint32_t bits);
    static void clearCmdFlags(uint32_t bits);
    // p0 from the low and p1 from the high 16 bits.
    static void setCmdParamPair(int32_t value);
    // p0..p3 (note the order of the first two); flag 0x4 always, 0x8 / 0x10 / 0x20 for each of
    // p1, p2, p3 given (not 0x8000).
    static void setCmdParams(int32_t p1, int32_t p0, int32_t p2, int32_t p3);
    static void setCmdSearchParams(int32_t distance, int32_t opsId);
    // Copies each text given (null: keep), cut to 255 characters.
    static void setCmdTexts(const char* text1, const char* text2);

    // ---- queries ----
    static _GROUPCMD* findEnterCmd(_GROUPCMD* cmd);
    static _GROUPCMD* findCmdBackward(_GROUPCMD* cmd, int32_t code, bool includeThis);
    static _GROUPCMD* findMainCmdBackward(_GROUPCMD* cmd);
    // The nearest command before this one (excluded) with all bits of mask and the code (-1 any);
    // null when the command is not in the object's list.
    static _GROUPCMD* findCmd(_OBJECT* object, _GROUPCMD* cmd, uint32_t mask, int32_t code);
    // The same forwards for main commands; a JMP_PATROLBEGIN continues at the patrol's start.
    static _GROUPCMD* findCmdForward(_OBJECT* object, _GROUPCMD* cmd, int32_t code);
    // Mode 0 steps over every command, 1 over block ends (0x2000), 2 over main commands (0x2).
    static _GROUPCMD* getOfsCmd(int32_t mode, _GROUPCMD* cmd, int32_t n);
    static bool isLastMovementMainCmd(_GROUPCMD* cmd);
    static bool isLastMainCmd(_GROUPCMD* cmd);
    static bool isQueuedDestination(_OBJECT* object, int32_t x, int32_t y);
    static bool hasOpenDestination(_OBJECT* object);
    static void getGroupPos(_OBJECT* object, int32_t& x, int32_t& y);
    static void getListEndPos(_OBJECT* object, int32_t& x, int32_t& y);
    static int32_t getLastGoHeading(_OBJECT* object);
    static void landToGo(_OBJECT* object);
    static void endWaitForDistance(_OBJECT* object);
    static int32_t countMembersAtCmd(_OBJECT* object, const _GROUPCMD* cmd);
    // "[%d(%d)] " for every squad member at the command: its index and its state word.
    static std::string dumpCmdList(_OBJECT* object, const _GROUPCMD* cmd);

    // ---- simple builders ----
    static void addFireTrigger(_OBJECT* object, int32_t trigger);
    static void addWaitForTrigger(int32_t trigger, _OBJECT* object);
    static void addWait(_OBJECT* object, int32_t ticks);
    static void addIdle(_OBJECT* object);
    static void addGroupTo(_OBJECT* object, const _OBJECT* other);
    static void addJmpOnState(int32_t a, _OBJECT* object, int32_t b);
    static void addEndCommands(_OBJECT* object);
    static void addWaitForOthers(_OBJECT* object);
    static void addSetFormation(_OBJECT* object, int32_t a, int32_t b);
    static void addSwitchAltMode(_OBJECT* object, int32_t mode);
    static void addEnsureMoveableMode(_OBJECT* object);
    static void addSetGroundTarget(_OBJECT* object, int32_t a, int32_t b, int32_t c);
    static void addSetDme(int32_t a, _OBJECT* object, int32_t b);
    static void addDodgeBuildings(_OBJECT* object);

    // ---- movement orders ----
    // A new destination for the object or its squad; a squad going further than 1024 units has
    // one path planned at once and gets waypoint blocks along it.
    static void newDestination(_OBJECT* object, uint32_t modifiers, int32_t x, int32_t y, int32_t heading);
    // One destination block of the kind word.
    static void addNewDestination(_OBJECT* object, uint32_t modifiers, int32_t x, int32_t y, int32_t kind,
                                  int32_t heading);
    // Moves (x, y) to where the squad's formation fits and the start can reach it; may narrow the
    // formation width.
    static void placeFormation(_OBJECT* object, int32_t heading, int32_t startX, int32_t startY, int32_t& x,
                               int32_t& y);
    // Lines the object's squad up on the line from (x1, y1) to (x2, y2) (the host's answer to a
    // dragged line): the width is the units that fit on a line of 100 units or more, else kept.
    static void addNewDestinationLine(_OBJECT* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Gives the object's squad another formation kind and re-forms it where it stands.
    static void setFormationKind(_OBJECT* object, int32_t kind);
    // The point on the line from (x, y) toward the object at the distance of its type's column 129
    // value 1 (the range); (x, y) itself when the object stands there.
    static void pointTowardObject(_vector2D& point, const _OBJECT* object, int32_t x, int32_t y);
    static void pointTowardSelf(_vector2D& point, const _OBJECT* object);
    // The crowding measure the last push-circle placement left.
    static float getPushResult();
    // The waypoints of a planned path of the length with the spacing: length / spacing, one fewer
    // when the rest is below half the spacing; 0 for a spacing of 0 or less.
    static int32_t waypointCount(int32_t length, int32_t spacing);

    // ---- complexes, upgrades and delivery points ----
    // Builds the variant ("01": sub-group "CTYPE_01") of the named complex ("Complex_<type name>")
    // for the building type at map point (x, y) for the party: the point snaps to the doubled
    // building-grid lattice, the host (or single play) with test set refuses tiles the level does
    // not accept, the host records NETMSG_BUILDCOMPLEX, and the variant's "c_initbuild" commands
    // run (else the tile set's "c_default/c_initbuild" with the variant's "c_controls" as their
    // group). The objects the commands create are listed in `created` (when given) and in
    // lastComplexObjects(). False, nothing changed, without the complex, its variant or commands.
    static bool buildComplex(int32_t type, const char* name, const char* variant, int16_t party, int32_t x,
                             int32_t y, bool test, std::vector<_OBJECT*>* created = nullptr);
    // The variant code of the type's complex placed at tile (x / 32, y / 32) (the part of its
    // variant's name after "CTYPE_"); false when none stands there.
    static bool getComplexVariantAt(int32_t type, int32_t x, int32_t y, std::string& variant);
    // Swaps the building's upgrade slot for the upgrade type: false without resource network, or
    // (host and single play) when the party holds no free unit of the type and the network cannot
    // pay its price. The host pays (or takes the free unit), mirrors the network and records
    // NETMSG_UPGRADEUPGRADESLOT; every machine applies the building's "c_delete" control point; a
    // client ends there. Otherwise the building is killed and the upgrade's complex (variant "01")
    // is built 32 units below its place.
    static bool upgradeUpgradeSlot(_OBJECT* building, int32_t upgrade);
    // Buys the upgrade for the building's party: false once the party's state of the upgrade is
    // not 0; a client sends the purchase to the host. Elsewhere, with checkPrice, the building's
    // network must afford its price; an upgrade already queued (or a full queue) is refused;
    // otherwise it is queued for the party and paid from the network, which the host mirrors.
    static bool buyUpgrade(int32_t upgrade, _OBJECT* building, bool checkPrice);
    // Takes a queued upgrade out of the party's queue and refunds its price into the building's
    // network (not capped); a client sends the cancel to the host. False when it is not queued.
    static bool cancelUpgrade(int32_t upgrade, _OBJECT* building);
    // The factory's delivery point: destination mode 20 at (x, y), or at the target when given.
    // Without target the host (or single play) moves the point to the nearest free building-grid
    // position when there is one. The host records NETMSG_SETOBJECTLONG code 8 with the point.
    static void setObjectLong(int32_t y, int32_t x, _OBJECT* factory, const _OBJECT* target);
    // The objects that the last complex build created, in creation order.
    static const std::vector<_REFOBJ>& lastComplexObjects();

    // Whether the complex variant of the type fits the level's tiles at map point (x, y) (snapped as
    // buildComplex snaps it); false without the complex, its variant or a level.
    static bool complexFits(int32_t type, const char* name, const char* variant, int32_t x, int32_t y);
    // The map point that the complex's own point (0, 0) lands on when buildComplex builds the
    // variant at map point (x, y): its groups' tiles go there plus their own positions, so a
    // preview drawn from it covers the building's footprint. False without the complex or variant.
    static bool complexOrigin(int32_t type, const char* name, const char* variant, int32_t x, int32_t y,
                              int32_t& originX, int32_t& originY);

    // ---- checks for other builders' work ----
    // Whether an operating-mode switch may be queued for the object: a live object whose command
    // list holds no switch from its current entry on.
    static bool canQueueModeSwitch(const _OBJECT* object);
    // Merges two idle squads: the object's squad joins the other's (joinSquad: all of it, or as
    // many members as the other has room for) and the object that carries on is answered.
    static _OBJECT* mergeSquads(_OBJECT* object, _OBJECT* other);
    // The object's squad gives members to the other's squad (or the other way round) by their
    // relation (do_obj_relationTo); answers the first member that was not taken, or the object.
    static _OBJECT* joinSquad(_OBJECT* object, _OBJECT* other);

    // ---- work, attack and transport orders ----
    // Each appends its fixed block to the object's (squad's) list. The modifier word's bit 0x20
    // appends behind the present list, where a group movement under way that takes the point ends
    // the order; without it the squad is stopped first.
    //
    // A squad of two or more splits: each member harvests (delivers) on its own, the object last.
    static void addHarvest(_OBJECT* extractor, _OBJECT* resource, int32_t modifiers);
    static void addExtractorToStation(_OBJECT* extractor, _OBJECT* station, int32_t modifiers);
    // Marks the target for the object's weapon: a ground target for weapon kind 1; for kind 0 and 2
    // the preferred target, or for a target type with column 454 the preferred target group, where
    // the player's record of the slot (-1: the local player) remembers the target marked first and
    // a second order on it makes it the preferred target.
    static void setNewTarget(_OBJECT* object, _OBJECT* target, int32_t slot = -1);
    // Orders the object's squad to build the building type at (x, y): the construction site, or
    // null when the party cannot pay (unless free), a restriction or the tiles refuse the place, no
    // path leads there or a group movement under way took the point; nothing changes then.
    static _OBJECT* addBuildBuilding(_OBJECT* object, uint32_t modifiers, int32_t buildingType, int32_t x, int32_t y,
                                     bool free);
    static void addContinueBuilding(_OBJECT* building, uint32_t modifiers, _OBJECT* object);
    static void addRepairUnit(_OBJECT* unit, uint32_t modifiers, _OBJECT* object);
    static void addDeconstruct(uint32_t modifiers, _OBJECT* object, _OBJECT* building);
    // Attacks every live object of the party and type within the radius of (x, y), one after the
    // other; nothing is appended when none stands there.
    static void addNewTargets(_OBJECT* object, int32_t x, int32_t y, int32_t radius, int32_t type, int32_t party,
                              bool withArea, uint32_t modifiers);
    // The transporter fetches the units object's squad near (x, y) (its 16-unit cell's middle).
    static void addTransporterToUnits(int32_t x, int32_t y, uint32_t modifiers, _OBJECT* units, _OBJECT* transporter);
    static void addUnitsUnload(_OBJECT* transporter);
    // The members the transporter (hub) takes in squad order enter it; when it takes only some, they
    // leave as a squad of their own led by the first. Members with column 102 never enter a hub.
    static void addEnterTransporter(_OBJECT* object, _OBJECT* transporter, uint32_t modifiers);
    static void addEnterHub(_OBJECT* object, _OBJECT* hub, uint32_t modifiers);
    // Moves the object 128 units down the map from where it stands.
    static void addStepDown(_OBJECT* object);
};

// The destination mode of a factory's delivery point.
inline constexpr int16_t kDestModeDelivery = 20;

// What the tile commands of the complex being built read: its origin (map units, the variant's
// bounds corner taken off) and the party that builds it. Valid while buildComplex runs them.
struct ComplexPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int16_t party = 0;
};
const ComplexPlacement& complexPlacement();

// Creates the objects of a complex's ADDOBJECTS tile command (the building's placement installs
// it) and appends them to `created`; without one the command creates nothing.
using ComplexObjectMaker = void (*)(const TileCommandCall& call, const ComplexPlacement& placement,
                                    std::vector<_OBJECT*>& created);
void setComplexObjectMaker(ComplexObjectMaker maker);

// "Complex_" and the type's name in the group-name table; empty when it has none.
std::string complexNameOfType(int32_t type);

// The offset the last push-circle placement left.
int32_t cui_getPushOffsetX();
int32_t cui_getPushOffsetY();

class CGCU : public CGroupCmdUtils {
public:
    ~CGCU() override = default;
};

}  // namespace zq
