// Creating a level's placed objects from the placed-object table, and the opsid look-up.
#include "objects/placed/opsobjects.h"

#include "behaviour/combat/objectkill.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/shapeobjects.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "platform/msgbox/msgbox.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kColEnergy = 1;
constexpr int32_t kColAnchor = 9;
constexpr int32_t kResourceClass = 1;
constexpr int16_t kInvalidGroup = -1;

// The host tells the peers an energy value of a placed object at once.
template <uint16_t Op>
void writeHostObjectMessageNow(const _OBJECT& object, const NetMsg<Op>& msg)
{
    // Does nothing on a client or without a message layer.
    IObjectMessages* messages = objectMessages();
    CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr;
    if (!layer)
        return;
    // The object is selected on the same stream just before the message, which itself carries no
    // object number.
    layer->selectObject(NetStream::Immediate, object.sHostObjNr);
    netmsgWrite(*layer, NetStream::Immediate, msg);
}

// The energy of a placed class-1 object: column 1, or the number after the name's comma, or the
// name read as a number when it is not 0.
int32_t placedEnergy(const _OPSRECORD& record)
{
    int32_t energy = typeLong(record.group, kColEnergy);
    if (!record.name)
        return energy;
    const std::string& name = *record.name;
    const size_t comma = name.find(',');
    // The number after the comma wins even when it reads as 0: "ore,250" gives 250, while "ore,"
    // gives 0 and not the column value.
    if (comma != std::string::npos)
        return std::atoi(name.c_str() + comma + 1);
    // atoi gives 0 for text that does not start with a number, so "300" gives 300 and "ore" falls
    // back to column 1.
    const int32_t number = std::atoi(name.c_str());
    return number != 0 ? number : energy;
}

void setPlacedEnergy(_OBJECT& object, const _OPSRECORD& record)
{
    // Clamped before narrowing, so that 70000 becomes 65535 instead of wrapping round, and a
    // negative number becomes 0.
    const uint16_t energy = uint16_t(std::clamp(placedEnergy(record), 0, 65535));
    object.sMaxEnergy = energy;
    object.sEnergy = energy;
    // The message field is signed, so energies above 32767 travel as the same 16 bits: 40000 is
    // sent as -25536.
    writeHostObjectMessageNow(object, NetMsg<NETMSG_SETMAXENERGY>{int16_t(energy)});
    writeHostObjectMessageNow(object, NetMsg<NETMSG_SETENERGY>{int16_t(energy)});
}

// Records rewritten by convertInvalidGroup carry the navigation-point group, so they end here as
// well and get no live object.
bool isNeverCreated(int16_t group)
{
    return group == kInvalidGroup || group == kGroupNavigationPoint || group == kGroupMap;
}

// Kills every object of the main used list; the shape objects' shapes are copied first.
std::vector<std::unique_ptr<C3DShapePatch>> killAllKeepingShapes(CObjectWorld& world)
{
    std::vector<std::unique_ptr<C3DShapePatch>> shapes;
    std::vector<_OBJECT*> objects;
    // The objects are collected first, so the walk over the used list is finished before
    // do_obj_kill runs.
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* object) {
        objects.push_back(object);
        return 0;
    });
    for (_OBJECT* object : objects) {
        if (object->bDestroyed)
            continue;
        if (object->sGroup == kGroupShape) {
            // A copy, because the store that owns the shape is cleared below. The returned vector
            // owns the copies until recreateShapes hands them on.
            if (const C3DShapePatch* shape = shapeObjects().find(*object))
                shapes.push_back(std::make_unique<C3DShapePatch>(*shape));
        }
        do_obj_kill(object, 1);
    }
    shapeObjects().clear();
    return shapes;
}

// A record whose group the program does not name becomes an invisible navigation point.
void convertInvalidGroup(_OPSRECORD& record)
{
    char text[256];
    // Built before the group is overwritten, so the text shows the number that was found.
    std::snprintf(text, sizeof text, "invalid opsid (%d) found:\ngroup: %d\nx,y: %d,%d\n!!! converting it to invalid_dummy !!!\n",
                  int(record.opsId), int(record.group), int(record.x), int(record.y));
    messageBox(text, "warning only...", platform::kMbOk | platform::kMbIconError);
    record.group = kGroupNavigationPoint;
    record.name = "invalid_dummy";
    dbgLog("[W] invalid group found: opsid: %d\n", int(record.opsId));
}

// Without a name table every group counts as named, and repairRecord then converts nothing.
bool hasGroupName(int16_t group)
{
    const CIdString* names = objectTypeNames();
    return !names || names->getName(group) != nullptr;
}

// The repairs of one record before its object is created.
void repairRecord(_OPSRECORD& record, bool earthResources)
{
    static constexpr std::pair<int16_t, int16_t> kResourceReplacements[] = {{9, 699}, {10, 700}, {11, 698}, {12, 697}};
    if (!earthResources) {
        for (const auto& [from, to] : kResourceReplacements) {
            if (record.group == from) {
                record.group = to;
                // One replacement per record is enough: type 9 becomes 699 and the search ends.
                break;
            }
        }
    }
    if (record.group == kGroupMap)
        dbgLog("[W] invalid group GROUP_MAP found: opsid: %d => won't be created...\n", int(record.opsId));
    else if (record.group != kInvalidGroup && !hasGroupName(record.group))
        convertInvalidGroup(record);
    // A record that names itself as parent would otherwise be queued in createOpsObjects to join
    // its own group.
    if (record.parentOpsId == record.opsId)
        record.parentOpsId = 0;
    // Buildings keep their placed positions until building complexes snap them.
}

// Squad start-up for every party-list object without a squad, alone in one or first in its squad.
void startSquads(CObjectWorld& world)
{
    forEachObjectPtr(&world.partyList, [](_OBJECT* object) {
        // Members that do not lead are passed over; the start-up steps are called on the leader
        // only.
        if (!do_squad_isLeader(object))
            return 0;
        do_squad_assignLanes(object);
        do_squad_spreadTimes(object);
        do_squad_formationStep(object);
        return 0;
    });
}

void recreateShapes(CObjectWorld& world, std::vector<std::unique_ptr<C3DShapePatch>>& shapes)
{
    const int32_t anchor = typeLong(kGroupShape, kColAnchor);
    for (std::unique_ptr<C3DShapePatch>& shape : shapes) {
        // The anchor column is taken off the shape's stored position: with an anchor of 8, an sX
        // of 100 creates the object at x 92.
        _OBJECT* object = createMainObject(world, 0, kGroupShape, int16_t(shape->sX - anchor), int16_t(shape->sY - anchor));
        // Ownership moves to the new object's entry. If creation fails, the copy stays in the
        // vector and is freed with it.
        if (object)
            shapeObjects().attach(*object, std::move(shape));
    }
}

}  // namespace

_OBJECT* findObjectByOpsId(int32_t opsId)
{
    return objectWorld().opsIds.find(opsId);
}

_OBJECT* createFromOpsRecord(_OPSRECORD& record)
{
    if (isNeverCreated(record.group))
        return nullptr;
    const bool resource = getTypeClass(record.group) == kResourceClass;
    // Written into the record itself, before the creation flag is tested, so the table changes
    // even when no object is made.
    if (resource)
        record.party = 0;
    if (!(record.flags & kOpsCreateAtStart))
        return nullptr;
    CObjectWorld& world = objectWorld();
    // Set only around this one creation, so that the new object gets the opsid as its key. It goes
    // back to -1 before the failure check; otherwise a later creation would still see this opsid.
    world.presetKey = record.opsId;
    _OBJECT* object = createMainObject(world, record.party, record.group, record.x, record.y);
    world.presetKey = -1;
    if (!object)
        return nullptr;
    // The flag comes from prepareOpsLinks, which has to run before the records are created. A
    // parent gets formation offset 0,0.
    if (record.flags & kOpsIsParent) {
        object->sFormationX = 0;
        object->sFormationY = 0;
    }
    object->sState = 1;
    object->controlCode[0] = char(record.control[0]);
    object->controlCode[1] = char(record.control[1]);
    // The mask drops bit 15, leaving a direction from 0 to 32767.
    if (record.direction & kOpsHasDirection)
        do_obj_setAllDirections(object, record.direction & 0x7FFF, true);
    // Needs the live object, since the energy messages are addressed by its host object number.
    if (resource)
        setPlacedEnergy(*object, record);
    if (record.group == kGroupTileGroupObject)
        setupTileGroupObject(object);
    return object;
}

void setupTileGroupObject(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t index = findOpsIdIndex(object->sOpsId);
    // An object whose opsid is not in the table keeps its tile data unchanged.
    if (index < 0)
        return;
    _OPSRECORD& record = opsTable().at(index);
    if (record.param1) {
        // Called before the table index is read, so that the index is that of the resolved group.
        record.param1->getTileGroup(true);
        writeRecordView<int32_t>(*object, kTileObjectTableIndex, record.param1->tableIndex());
    }
    // The words go to offsets 244, 246, 248 and 250 of the object record.
    for (int32_t i = 0; i < 4; ++i)
        writeRecordView<int16_t>(*object, kTileObjectWords + size_t(2 * i), record.controlWord(i));
}

void createOpsObjects(bool usesEarthResources)
{
    COpsTable& table = opsTable();
    CObjectWorld& world = objectWorld();
    // Must come before the creation loop, which reads the parent flags and the cleaned parent ids
    // set here.
    prepareOpsLinks(table);
    // The shapes have to be copied out before deleteAllObjects removes their objects.
    std::vector<std::unique_ptr<C3DShapePatch>> shapes = killAllKeepingShapes(world);
    world.deleteAllObjects();
    for (int32_t i = 0; i < table.count(); ++i) {
        // An object still found under one of the table's opsids after the deletion is marked for
        // removal before that id is given out again.
        if (_OBJECT* leftover = world.opsIds.find(table.at(i).opsId))
            leftover->bDeleted = 1;
    }
    const bool earthResources = usesEarthResources;
    std::vector<std::pair<_OBJECT*, int16_t>> children;
    for (int32_t i = 0; i < table.count(); ++i) {
        _OPSRECORD& record = table.at(i);
        repairRecord(record, earthResources);
        _OBJECT* object = createFromOpsRecord(record);
        // Joining waits until the whole table is created, because a parent may stand after its
        // child: a record with opsid 3 can name parent 7.
        if (object && record.parentOpsId != 0)
            children.emplace_back(object, record.parentOpsId);
    }
    for (const auto& [child, parent] : children)
        joinGroupByKey(child, parent);
    // Runs after the joins, since who leads a squad is known only once the children are in their
    // groups.
    startSquads(world);
    recreateShapes(world, shapes);
}

}  // namespace zq
