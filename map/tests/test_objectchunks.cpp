// Tests of the object records of save games: a full pool written and read back, the sharing and
// reference cases, and damaged `[chunks]` data refused without touching the world.
#include "behaviour/handlers/defaulthandlers.h"
#include "map/savegame/memchunks.h"
#include "map/savegame/objectchunks.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/motion/pathfollowing.h"
#include "objects/processing/targetscan.h"
#include "objects/tests/objecttestworld.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

constexpr int16_t kUnit = 1;        // class 3 with the three floats (column 102)
constexpr int16_t kBuilding = 2;    // class 4
constexpr int16_t kSkippedKind = 3; // column 115 = 4: never saved
// The fixture sets no columns for this type; the tests expect its objects to be left out of a
// save.
constexpr int16_t kNoSaveType = 72;
constexpr int16_t kTileObject = 4;  // column 115 = 1: a tile object of the group "TG_door"
constexpr int16_t kShot = 5;        // class 2 whose row names routines outside the handler table

// The bodies are empty because no test here runs an object's tick; the addresses alone matter,
// registered as handlers the save format has no index for.
void processOutsideTheTable(_OBJECT*) {}
void processShot(_OBJECT*) {}
void drawShot(_OBJECT*) {}

// One record of an encoded `[chunks]`: where it starts and what its head says.
struct RecordAt {
    // The head takes 10 bytes, little-endian: the kind in 2, the key in 4 and the payload size in
    // 4. The payload follows directly, and the next record directly after that.
    size_t offset;
    int32_t type;
    uint32_t key;
    uint32_t size;
    size_t payload() const { return offset + 10; }
};

// Walks the data from head to head. The loop stops when fewer than 10 bytes remain, and sizes are
// taken as they stand, so this is meant for the output of encode() and not for damaged data.
std::vector<RecordAt> recordsOf(const std::vector<uint8_t>& data)
{
    std::vector<RecordAt> out;
    for (size_t pos = 0; pos + 10 <= data.size();) {
        RecordAt r{pos, getLE16(&data[pos]), getLE32(&data[pos + 2]), getLE32(&data[pos + 6])};
        out.push_back(r);
        pos = r.payload() + r.size;
    }
    return out;
}

int32_t countOfType(const std::vector<RecordAt>& records, int32_t type)
{
    int32_t n = 0;
    for (const RecordAt& r : records)
        n += r.type == type;
    return n;
}

// Builds worlds by hand, encodes them and loads the bytes into a second world. The first world
// stays alive after a load, so a test can still read the objects it made and compare them with the
// loaded ones of the same number.
class ObjectChunksTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it provides the world and the tables that the lines
        // below fill.
        ObjectWorldTest::SetUp();
        // The shot's routines are registered before the type table is built, since the shot's
        // columns 111 and 112 hold their handles.
        m_shotProcess = uint32_t(handlerTable().add(HandlerKind::Process, &processShot, "processShot"));
        m_shotDraw = uint32_t(handlerTable().add(HandlerKind::Draw, &drawShot, "drawShot"));
        TypeTable()
            .set(kShot, 98, {2})
            .set(kShot, 111, {int32_t(m_shotProcess)})
            .set(kShot, 112, {int32_t(m_shotDraw)})
            .set(kUnit, 98, {3})
            .set(kUnit, 102, {1})
            .set(kBuilding, 98, {4})
            .set(kSkippedKind, 98, {6})
            .set(kSkippedKind, 115, {4})
            .set(kTileObject, 98, {1})
            .set(kTileObject, 115, {1})
            .setText(kTileObject, 170, "TG_door")
            .load();
        m_process = uint32_t(handlerTable().add(HandlerKind::Process, &ProcessDefaultClass3, "ProcessDefaultClass3"));
        m_draw = uint32_t(handlerTable().add(HandlerKind::Draw, &DrawDefaultClass3, "DrawDefaultClass3"));
    }
    void TearDown() override
    {
        // Lists are found by walking a world's objects, so they are freed while both worlds still
        // exist. The current world is then unset before the loaded one is destroyed, so that
        // nothing can reach a dead world through it.
        if (m_fresh)
            releaseLists(*m_fresh);
        releaseLists(world());
        setObjectWorld(nullptr);
        m_fresh.reset();
        ObjectWorldTest::TearDown();
    }

    // Frees the member lists and command object lists the world's objects name (the lists live
    // beside the world).
    static void releaseLists(CObjectWorld& w)
    {
        // A set, because a list is named more than once: the four members of a squad hold the same
        // handle, and it must be freed a single time.
        std::set<uint32_t> lists;
        for (int32_t n = 0; n < kMainPoolSize; ++n) {
            const _OBJECT* object = w.mainObject(n);
            if (object->hSquad)
                lists.insert(object->hSquad);
            const _CMDLISTHEADER* header = w.cmdLists.peek(object->hCmdList);
            // Squad members share a command list, so the same commands may be walked several
            // times; the set absorbs the repeats. A handle that names no command ends the walk.
            for (uint32_t h = header ? header->hFirst : 0; h;) {
                const _GROUPCMD* cmd = w.groupCmds.peek(h);
                if (!cmd)
                    break;
                if (cmd->hObjects)
                    lists.insert(cmd->hObjects);
                h = cmd->hNext;
            }
        }
        // Freed after the walk over the whole pool, when no object has to be looked at any more.
        for (uint32_t list : lists)
            freeObjectPtrs(objectPtrsFromHandle(list));
    }

    _OBJECT* make(int16_t party, int16_t type, int16_t x, int16_t y)
    {
        return world().allocObject(party, type, x, y, m_process, m_draw, &world().mainUsed, &world().mainFree);
    }

    // Makes a member list and names it in each member's hSquad. The members must not be empty, as
    // the first gives the reservation text its number. Appending a command to one member
    // afterwards gives the whole squad the command list.
    _OBJECTPTRS* squadOf(const std::vector<_OBJECT*>& members)
    {
        _OBJECTPTRS* list = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
        std::snprintf(list->reservation, sizeof list->reservation, "squad of %d", members.front()->sObjNr);
        for (_OBJECT* member : members) {
            addToObjectPtrs(member, list);
            member->hSquad = objectPtrsHandle(list);
        }
        return list;
    }

    uint32_t text(const char* value) { return world().cmdTexts.add(std::make_unique<std::string>(value)); }

    // With no members this still makes a set and a handle for it, which is how the tests get an
    // empty set that the save has to drop.
    uint32_t refSet(const std::vector<_OBJECT*>& members)
    {
        auto set = std::make_unique<CObjectVector>();
        for (_OBJECT* member : members)
            set->add(member);
        return world().refSets.add(std::move(set));
    }

    // Gives an object a path of count points with a segment for each, and sets the index to the
    // middle: 3 points give index 1. The object's number is part of the values, so paths swapped
    // between objects would show. The fractions are exact in binary and compare equal after a
    // load.
    void givePath(_OBJECT* object, int32_t count)
    {
        auto points = std::make_unique<PathPointArray>();
        auto lengths = std::make_unique<PathSegmentArray>();
        for (int32_t i = 0; i < count; ++i) {
            points->push_back({float(object->sObjNr + i), float(i * 3) + 0.5f});
            lengths->push_back({float(i) * 1.25f, uint16_t(i & 7), uint16_t(object->sObjNr)});
        }
        object->sPathCount = int16_t(count);
        object->sPathIndex = int16_t(count / 2);
        object->hPathPoints = pathPointStore().add(std::move(points));
        object->hPathLengths = pathSegmentStore().add(std::move(lengths));
    }

    // A full main pool: squads of four sharing a member list, an extension record and a command
    // list with texts (some null) and an object list; paths, build lists, reference sets and the
    // three floats on many; opsids and varied record contents.
    void buildFullPool()
    {
        std::vector<_OBJECT*> all;
        // The remainders by 5, 9, 7, 10 and 6 do not run in step, so the optional parts meet in
        // many combinations rather than on the same objects.
        for (int32_t i = 0; i < kMainPoolSize; ++i) {
            const int16_t type = i % 5 == 4 ? kBuilding : kUnit;
            _OBJECT* object = make(int16_t(i % 9), type, int16_t(i % 4000), int16_t(i / 2));
            ASSERT_NE(object, nullptr);
            // Numbers from 70000 up do not fit in 16 bits, so a save that shortened them would be
            // found out.
            object->sOpsId = 70000 + i;
            object->sEnergy = uint16_t(100 + i % 50);
            object->fSpeed = float(i) * 0.125f;
            object->timers[i % kTimerSlots].start(100 + i, i % 2 == 0);
            object->gpeTable[i % 80] = uint8_t(i);
            // One object in three enters the map, though each has a group key, so both a mapped
            // and an unmapped key must survive.
            if (i % 3 == 0)
                world().opsIds.insert(object->sOpsId, object);
            if (type == kUnit)
                object->hThreeFloats =
                    world().threeFloats.add(std::make_unique<ThreeFloats>(ThreeFloats{float(i), 1.5f, -2.0f}));
            all.push_back(object);
        }
        // Four neighbours form a squad. The pool size divides by 8, which the record counts in the
        // round trip test depend on.
        for (size_t i = 0; i + 4 <= all.size(); i += 4) {
            std::vector<_OBJECT*> members(all.begin() + long(i), all.begin() + long(i) + 4);
            squadOf(members);
            auto ext = std::make_unique<_OBJEXT>();
            // Leaves no field or padding byte undefined; the fields not set below then hold zero
            // in each run.
            std::memset(static_cast<void*>(ext.get()), 0, sizeof *ext);
            ext->sq_iPriority = int32_t(i);
            ext->sMemberCount = 4;
            // A reference to an object inside a shared record, which has to name the same object
            // after the load.
            setRefFromObject(ext->lastMember, members.back());
            ext->microAiTicker.start(250, true);
            const uint32_t extHandle = world().objExts.add(std::move(ext));
            for (_OBJECT* member : members)
                member->hObjExt = extHandle;
            // Every second squad gets three commands: the first has a text in slot 0, the second a
            // text in slot 1 and an object list, the third neither. That makes two texts and one
            // object list for eight objects.
            if (i % 8 == 0) {
                for (int16_t c = 0; c < 3; ++c) {
                    const uint32_t cmd = newGroupCmd(int16_t(GROUPCMD_GO + c), int32_t(i) + c, c * 10);
                    _GROUPCMD* record = groupCmdOf(cmd);
                    if (c == 0)
                        record->hTexts[0] = text(("go " + std::to_string(i)).c_str());
                    if (c == 1) {
                        record->hTexts[1] = text("second");
                        _OBJECTPTRS* targets = createObjectPtrs(false, 0);
                        // The targets lie 100 and 200 objects further on, wrapping at the end of
                        // the pool, so the list names objects outside the squad that owns the
                        // command.
                        addToObjectPtrs(all[(i + 100) % all.size()], targets);
                        addToObjectPtrs(all[(i + 200) % all.size()], targets);
                        record->hObjects = objectPtrsHandle(targets);
                    }
                    appendCmdToList(members.front(), cmd);
                }
                _CMDLISTHEADER* header = cmdListOf(members.front());
                // The header's third handle and the members' current commands point into the
                // middle, the start and the end of the chain, so one command is named from several
                // places.
                header->hThird = groupCmdOf(header->hFirst)->hNext;
                for (size_t m = 0; m < members.size(); ++m)
                    members[m]->hCurrentCmd = m % 2 ? header->hLast : header->hFirst;
            }
        }
        for (size_t i = 0; i < all.size(); ++i) {
            _OBJECT* object = all[i];
            // Lengths run from 1 to 11 points; the shortest has index 0.
            if (i % 7 == 0)
                givePath(object, 1 + int32_t(i % 11));
            if (i % 10 == 0) {
                auto list = std::make_unique<_BUILDLIST>();
                std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
                list->sTypes[0] = kUnit;
                list->sCounts[0] = int16_t(1 + i % 3);
                list->sValues[0] = 7;
                list->lTags[0] = int32_t(i) * 3;
                object->hBuildList = world().buildLists.add(std::move(list));
            }
            // The slot moves on with each holder: object 0 uses slot 0, object 6 slot 1, object 30
            // slot 0 again. The second member lies 4000 further on and wraps, so sets name objects
            // both after and before their holder.
            if (i % 6 == 0)
                object->hRefSets[int32_t(i / 6) % 5] = refSet({all[(i + 1) % all.size()], all[(i + 4000) % all.size()]});
        }
    }

    // Three objects, two of them a squad with a command list (one text), a path of three points
    // and a reference set; answers the first.
    _OBJECT* buildSmallWorld()
    {
        _OBJECT* a = make(1, kUnit, 10, 10);
        _OBJECT* b = make(2, kUnit, 20, 10);
        _OBJECT* c = make(3, kBuilding, 30, 10);
        // The squad comes before the commands, so that b shares the command list that a is given.
        squadOf({a, b});
        const uint32_t first = newGroupCmd(GROUPCMD_GO, 1, 2);
        groupCmdOf(first)->hTexts[0] = text("move");
        appendCmdToList(a, first);
        appendCmdToList(a, newGroupCmd(GROUPCMD_WAIT, 3, 4));
        givePath(a, 3);
        a->hRefSets[0] = refSet({b, c});
        return a;
    }

    std::vector<uint8_t> encode()
    {
        // Works on the current world, not on the fixture's own: after a load the same call encodes
        // the loaded world.
        CMemChunks registry;
        sm_collectAllObjectChunks(registry);
        return sm_encodeChunks(registry);
    }

    // Installs an empty world for a load.
    void freshWorld()
    {
        // Unset first, because on a second load the assignment below destroys the earlier loaded
        // world. Its lists must already have been freed by then, as they live outside it.
        setObjectWorld(nullptr);
        m_fresh = std::make_unique<CObjectWorld>();
        setObjectWorld(m_fresh.get());
    }

    bool load(const std::vector<uint8_t>& data, std::string& fault)
    {
        SavedObjects saved;
        // Parsing happens before any world is replaced, so refused data leaves the current world
        // installed and fault filled in.
        if (!sm_parseChunks(data.data(), data.size(), saved, fault))
            return false;
        freshWorld();
        sm_applyChunks(saved);
        return true;
    }

    uint32_t m_process = 0;
    uint32_t m_draw = 0;
    uint32_t m_shotProcess = 0;
    uint32_t m_shotDraw = 0;
    // The world of the latest load; null in a test that never loads through freshWorld().
    std::unique_ptr<CObjectWorld> m_fresh;
};

TEST_F(ObjectChunksTest, RegistryKeepsEachKeyOnceAndResolvesLoadedBlocks)
{
    CMemChunks registry;
    // The first argument is the size and the second the key; a zero in either is refused. A key
    // counts as taken whatever the kind, so the list item with key 5 fails as well.
    EXPECT_FALSE(registry.add(0, 5, kChunkText));
    EXPECT_FALSE(registry.add(4, 0, kChunkText));
    EXPECT_TRUE(registry.add(4, 5, kChunkListCell, 77));
    EXPECT_FALSE(registry.add(12, 5, kChunkListItem, 78));
    EXPECT_TRUE(registry.findByKey(5));
    // Key 0 means no block and 6 is unknown: both resolve to 0 and leave the use count of the
    // entry alone. Only the hit on key 5 raises it.
    EXPECT_EQ(registry.resolve(0), 0u);
    EXPECT_EQ(registry.resolve(6), 0u);
    EXPECT_EQ(registry.entry(0).used, 0);
    EXPECT_EQ(registry.resolve(5), 77u);
    EXPECT_EQ(registry.entry(0).used, 1);
    // Live blocks get their keys counted up from 1. A repeated kind and identity answers 0, which
    // tells the collector that the block is already registered; identity 0 under another kind is a
    // new block.
    EXPECT_EQ(registry.addLive(kChunkObject, 1928, 0), 1u);  // object 0 is a valid identity
    EXPECT_EQ(registry.addLive(kChunkObject, 1928, 0), 0u);
    EXPECT_EQ(registry.addLive(kChunkGroupCmd, 92, 0), 2u);  // the same identity of another kind
    EXPECT_EQ(registry.keyOfLive(kChunkObject, 0), 1u);
    // One loaded block and two live ones; the refused calls added nothing.
    EXPECT_EQ(registry.count(), 3);
    registry.destroy();
    EXPECT_EQ(registry.count(), 0);
    EXPECT_FALSE(registry.findByKey(5));
}

TEST_F(ObjectChunksTest, FullPoolRoundTripsThroughAChunkFile)
{
    buildFullPool();
    ASSERT_EQ(world().mainUsed.lObjectCnt, kMainPoolSize);
    const std::string before = sm_dumpObjectWorld();
    const std::vector<uint8_t> first = encode();
    const std::vector<RecordAt> records = recordsOf(first);
    EXPECT_EQ(countOfType(records, kChunkObject), kMainPoolSize);
    // One member list for four objects, and one command target list for eight.
    EXPECT_EQ(countOfType(records, kChunkObjectPtrs), kMainPoolSize / 4 + kMainPoolSize / 8);
    // Eight objects share one command list with two texts; the null text slots add no record.
    EXPECT_EQ(countOfType(records, kChunkText), kMainPoolSize / 8 * 2);
    // Every record of the used list comes first, in list order.
    for (int32_t i = 0; i < kMainPoolSize; ++i)
        ASSERT_EQ(records[size_t(i)].type, kChunkObject) << i;

    platform::test::TempFolder temp;
    const std::string path = temp.path() + "/objects.sg";
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeCreate));
        CMemChunks registry;
        sm_collectAllObjectChunks(registry);
        ASSERT_TRUE(sm_writeChunks(registry, file)) << file.getError();
        ASSERT_TRUE(file.close());
    }
    // sm_readObjects fills the current world, so an empty one has to be installed before the file
    // is read.
    freshWorld();
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
        std::string fault;
        ASSERT_TRUE(sm_readObjects(file, &fault)) << fault;
    }
    EXPECT_EQ(objectWorld().mainUsed.lObjectCnt, kMainPoolSize);
    // The pool was full when saved, so no record may be left on the free list.
    EXPECT_EQ(objectWorld().mainFree.lObjectCnt, 0);
    const std::string after = sm_dumpObjectWorld();
    // The sizes are compared first for a readable failure. The texts and bytes are compared inside
    // EXPECT_TRUE, since EXPECT_EQ would print both in full.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);

    EXPECT_TRUE(encode() == first);  // the loaded world writes the same bytes
}

TEST_F(ObjectChunksTest, SharedListsNullTextsAndMembersOffTheUsedList)
{
    _OBJECT* a = make(1, kUnit, 10, 10);
    _OBJECT* b = make(1, kUnit, 20, 10);
    _OBJECT* c = make(1, kUnit, 30, 10);
    squadOf({a, b, c});
    // From here c can be reached only through the squad's member list, and the save has to find it
    // that way.
    removeFromObjectPtrs(&world().mainUsed, c);  // a member the used list does not hold
    appendCmdToList(a, newGroupCmd(GROUPCMD_GO, 5, 5));
    const int16_t na = a->sObjNr, nb = b->sObjNr, nc = c->sObjNr;
    const int32_t uidC = c->lUniqueId;

    const std::vector<uint8_t> data = encode();
    const std::vector<RecordAt> records = recordsOf(data);
    // Three, although the used list holds two: the member list brought in c.
    EXPECT_EQ(countOfType(records, kChunkObject), 3);
    EXPECT_EQ(countOfType(records, kChunkObjectPtrs), 1);  // the shared member list once
    EXPECT_EQ(countOfType(records, kChunkCmdList), 1);
    EXPECT_EQ(countOfType(records, kChunkText), 0);        // null texts write nothing

    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    CObjectWorld& loaded = objectWorld();
    _OBJECT* a2 = loaded.mainObject(na);
    _OBJECT* b2 = loaded.mainObject(nb);
    _OBJECT* c2 = loaded.mainObject(nc);
    ASSERT_NE(a2->hSquad, 0u);
    EXPECT_EQ(b2->hSquad, a2->hSquad);
    EXPECT_EQ(c2->hSquad, a2->hSquad);
    // The members keep their order and are the loaded world's own objects, not those of the world
    // saved.
    EXPECT_EQ(objectPtrsMembers(objectPtrsFromHandle(a2->hSquad)), (std::vector<_OBJECT*>{a2, b2, c2}));
    EXPECT_EQ(c2->lUniqueId, uidC);
    // Being saved at all puts an object on the used list of the loaded world, even one that was
    // off it before.
    EXPECT_TRUE(isInObjectPtrs(&loaded.mainUsed, c2));
    // The link from the object back to its lists is not just cosmetic: the loaded member list must
    // be among them, as it is for a list filled by addToObjectPtrs.
    const std::vector<_OBJECTPTRS*>* links = objectBackLinks(c2);
    ASSERT_NE(links, nullptr);
    EXPECT_NE(std::find(links->begin(), links->end(), objectPtrsFromHandle(a2->hSquad)), links->end());
    ASSERT_NE(cmdListOf(a2), nullptr);
    // No command was appended to b itself; it has the list because it belongs to a's squad.
    EXPECT_EQ(b2->hCmdList, a2->hCmdList);
    const _GROUPCMD* cmd = groupCmdOf(cmdListOf(a2)->hFirst);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->sCode, GROUPCMD_GO);
    EXPECT_EQ(cmd->hTexts[0], 0u);
    EXPECT_EQ(cmd->hTexts[1], 0u);
}

// An element whose object is gone (deleted, its number taken by another object, or never saved)
// keeps its number's place: the loaded set refuses the number and erases the element where the
// number's object is removed, as the set before the save did. Saves written before (0xFFFF for
// such an element) leave the element out.
TEST_F(ObjectChunksTest, ReferenceSetsKeepTheirGoneElementsInPlace)
{
    // The set gets five members: live, one whose slot changes its object, two of kinds the save
    // leaves out, and late, which is saved after the set. The order of the five is checked
    // throughout.
    _OBJECT* holder = make(1, kUnit, 10, 10);
    _OBJECT* live = make(1, kUnit, 20, 10);
    _OBJECT* gone = make(1, kUnit, 30, 10);
    _OBJECT* effect = make(1, kSkippedKind, 40, 10);
    _OBJECT* special = make(1, kNoSaveType, 50, 10);
    _OBJECT* leader = make(1, kUnit, 60, 10);
    _OBJECT* late = make(1, kUnit, 70, 10);  // reached only through its squad, after the set
    // The leader keeps late reachable once late has left the used list, and places its record
    // behind those of the used list's objects.
    squadOf({leader, late});
    removeFromObjectPtrs(&world().mainUsed, late);
    holder->hRefSets[2] = refSet({live, gone, effect, special, late});
    const int16_t goneNr = gone->sObjNr;
    const int16_t effectNr = effect->sObjNr;
    const int16_t specialNr = special->sObjNr;
    gone->lUniqueId = 12345;  // the slot now holds another object: the element names a deleted one
    const int16_t nh = holder->sObjNr, nl = live->sObjNr, nlate = late->sObjNr;
    const int32_t uidLive = live->lUniqueId, uidLate = late->lUniqueId;

    const std::vector<uint8_t> data = encode();
    const std::vector<RecordAt> records = recordsOf(data);
    size_t setAt = 0, lateAt = 0;
    std::vector<uint16_t> elements;
    for (const RecordAt& r : records) {
        if (r.type == kChunkRefVector0) {
            setAt = r.offset;
            // An element is a 16-bit object number, so the record holds size / 2 of them.
            for (uint32_t i = 0; i < r.size; i += 2)
                elements.push_back(getLE16(&data[r.payload() + i]));
        }
        // An object's payload begins with its number, which is enough to find the record of late.
        if (r.type == kChunkObject && int16_t(getLE16(&data[r.payload()])) == nlate)
            lateAt = r.offset;
    }
    // The top bit marks a gone element and the rest is its number: 2 becomes 0x8002. Pool numbers
    // stay below 8192 and never reach that bit.
    const auto goneElement = [](int16_t number) { return uint16_t(0x8000 | number); };
    EXPECT_EQ(elements, (std::vector<uint16_t>{uint16_t(nl), goneElement(goneNr), goneElement(effectNr),
                                               goneElement(specialNr), uint16_t(nlate)}));
    ASSERT_NE(lateAt, 0u);
    EXPECT_LT(setAt, lateAt);  // the set is read before the object it names

    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    {
        CObjectWorld& loaded = objectWorld();
        CObjectVector* set = loaded.refSets.peek(loaded.mainObject(nh)->hRefSets[2]);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->size(), 5);
        EXPECT_EQ(set->entries()[0].sObjNr, nl);
        EXPECT_EQ(set->entries()[0].lUniqueId, uidLive);
        // The number is kept but the identity matches no object, so looking up the reference
        // answers null even where the slot is in use, as for goneNr.
        for (size_t i : {1u, 2u, 3u})
            EXPECT_EQ(getRefObject(set->entries()[i]), nullptr) << i;
        EXPECT_EQ(set->entries()[1].sObjNr, goneNr);
        EXPECT_EQ(set->entries()[2].sObjNr, effectNr);
        EXPECT_EQ(set->entries()[4].sObjNr, nlate);
        EXPECT_EQ(set->entries()[4].lUniqueId, uidLate);
        // The save left this object out, so its slot stays free although the set still holds the
        // number.
        EXPECT_FALSE(isInObjectPtrs(&loaded.mainUsed, loaded.mainObject(effectNr)));
        _OBJECT* successor = loaded.mainObject(goneNr);  // the slot's new object
        EXPECT_TRUE(isInObjectPtrs(&loaded.mainUsed, successor));
        // As before the save: the number is taken, and removing its new object erases the element.
        EXPECT_TRUE(set->contains(successor));
        // Sets go by number: the successor counts as contained and cannot be added. Removing it
        // erases the old element but answers false, as the element stood for another object, and
        // the size drops from 5 to 4.
        EXPECT_FALSE(set->add(successor));
        EXPECT_FALSE(set->remove(successor));
        EXPECT_EQ(set->size(), 4);
        EXPECT_FALSE(set->contains(successor));
    }

    // The same save as an older writer wrote it: the gone elements were 0xFFFF.
    releaseLists(objectWorld());
    // Elements 1 to 3 are the gone ones, in bytes 2 to 7 of the payload; both bytes of each become
    // 0xFF. The first load's lists were freed just above, before its world is replaced.
    std::vector<uint8_t> older = data;
    for (const RecordAt& r : recordsOf(older))
        if (r.type == kChunkRefVector0)
            for (uint32_t i = 2; i < 8; i += 2)
                older[r.payload() + i] = older[r.payload() + i + 1] = 0xFF;
    ASSERT_TRUE(load(older, fault)) << fault;
    CObjectWorld& loaded = objectWorld();
    const CObjectVector* set = loaded.refSets.peek(loaded.mainObject(nh)->hRefSets[2]);
    ASSERT_NE(set, nullptr);
    // Without a number there is no place to keep, so the three elements vanish and late moves up
    // from index 4 to 1.
    ASSERT_EQ(set->size(), 2);
    EXPECT_EQ(set->entries()[0].sObjNr, nl);
    EXPECT_EQ(set->entries()[1].sObjNr, nlate);
}

TEST_F(ObjectChunksTest, LoadRestoresListsOpsIdsAndHandlers)
{
    _OBJECT* a = make(1, kUnit, 10, 10);
    _OBJECT* b = make(0, kBuilding, 20, 10);
    _OBJECT* c = make(2, kUnit, 30, 10);
    b->sOpsId = 901;  // not in the opsid map
    _OBJECT* holder = make(1, kUnit, 40, 10);  // a and holder share a group key; the map names holder
    // Two objects carry the key 950 while the map can name one. The load has to restore the map's
    // choice and not take the first object it finds with the key.
    a->sOpsId = holder->sOpsId = 950;
    world().opsIds.insert(950, holder);
    c->sLockParty = 3;   // a player's lock does not survive a load
    a->sLockParty = int16_t(0x8000);  // the script's does
    a->bSelected = 1;
    b->hRefSets[1] = refSet({});  // an empty set is not saved
    // Stored as the object number plus 1, so that 0 can mean no target while object 0 remains a
    // valid one.
    c->hRememberedTarget = uint32_t(b->sObjNr) + 1;  // the target of its last shot
    const std::vector<uint8_t> data = encode();
    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    CObjectWorld& loaded = objectWorld();
    _OBJECT* a2 = loaded.mainObject(a->sObjNr);
    _OBJECT* b2 = loaded.mainObject(b->sObjNr);
    _OBJECT* c2 = loaded.mainObject(c->sObjNr);
    _OBJECT* holder2 = loaded.mainObject(holder->sObjNr);
    EXPECT_EQ(objectPtrsMembers(&loaded.mainUsed), (std::vector<_OBJECT*>{a2, b2, c2, holder2}));
    EXPECT_TRUE(isInObjectPtrs(&loaded.drawList, b2));
    EXPECT_TRUE(isInObjectPtrs(&loaded.cvpList, c2));
    // The object of party 0 is absent here, though it is on the draw list like an ordinary object.
    EXPECT_EQ(objectPtrsMembers(&loaded.partyList), (std::vector<_OBJECT*>{a2, c2, holder2}));
    EXPECT_EQ(loaded.opsIds.find(950), holder2);
    // A key in an object that was not in the map must not enter it through the load.
    EXPECT_EQ(loaded.opsIds.find(901), nullptr);
    EXPECT_FALSE(isInObjectPtrs(&loaded.mainFree, a2));
    // Four records are in use, and the rest of the pool has to be back on the free list.
    EXPECT_EQ(loaded.mainFree.lObjectCnt, kMainPoolSize - 4);
    // Both bits must be clear in the loaded object, and in the live one as checked at the end.
    EXPECT_EQ(a2->lObjAttribs4 & ((1u << 16) | (1u << 19)), 0u);
    EXPECT_EQ(a2->sLockParty, int16_t(0x8000));
    // The party lock of 3 comes back as -1, while the value with the top bit set returns
    // unchanged.
    EXPECT_EQ(c2->sLockParty, -1);
    EXPECT_EQ(a2->bSelected, 0);
    EXPECT_EQ(a2->hProcess, m_process);
    EXPECT_EQ(a2->hDraw, m_draw);
    EXPECT_EQ(a2->hClick, 0u);
    EXPECT_EQ(b2->hRefSets[1], 0u);
    EXPECT_EQ(rememberedTarget(c2), b2);
    EXPECT_EQ(a2->hRememberedTarget, 0u);
    // The live objects keep their bits: saving changes nothing.
    EXPECT_EQ(a->lObjAttribs4 & ((1u << 16) | (1u << 19)), 0u);
    EXPECT_EQ(a->bSelected, 1);
}

// Each object goes back to the processing list it was on: the one-in-32 list keeps its objects
// (their catch-up rhythm runs on), the others are processed every tick; a record without the mark
// (an older save) loads into the every-tick list. The mark is the save's alone.
TEST_F(ObjectChunksTest, LoadPutsEachObjectBackOnItsProcessingList)
{
    _OBJECT* seen = make(1, kUnit, 10, 10);
    _OBJECT* idle = make(1, kUnit, 20, 10);
    _OBJECT* building = make(0, kBuilding, 30, 10);
    // New objects start on cvpList, so they are taken off it before they join ncvpList; an object
    // on both would blur which list the save recorded.
    for (_OBJECT* object : {idle, building}) {
        removeFromObjectPtrs(&world().cvpList, object);
        addToObjectPtrs(object, &world().ncvpList);
    }
    const std::vector<uint8_t> data = encode();
    EXPECT_EQ(idle->lObjAttribs4 & (1u << 21), 0u);  // saving changes nothing on the live object
    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    CObjectWorld& loaded = objectWorld();
    _OBJECT* seen2 = loaded.mainObject(seen->sObjNr);
    _OBJECT* idle2 = loaded.mainObject(idle->sObjNr);
    _OBJECT* building2 = loaded.mainObject(building->sObjNr);
    // Whole lists are compared, so an object put on both lists would fail as well as one on the
    // wrong list.
    EXPECT_EQ(objectPtrsMembers(&loaded.cvpList), (std::vector<_OBJECT*>{seen2}));
    EXPECT_EQ(objectPtrsMembers(&loaded.ncvpList), (std::vector<_OBJECT*>{idle2, building2}));
    for (const _OBJECT* object : {seen2, idle2, building2})
        EXPECT_EQ(object->lObjAttribs4 & (1u << 21), 0u) << object->sObjNr;
}

TEST_F(ObjectChunksTest, SkipsObjectsTheSaveLeavesOut)
{
    make(1, kUnit, 10, 10);
    make(1, kSkippedKind, 10, 10);
    make(1, kNoSaveType, 10, 10);
    _OBJECT* effect = make(1, kUnit, 10, 10);
    // Effects are told apart by the row number with its top bit set; type and handlers are those
    // of an ordinary unit here.
    effect->sGfxRow = int16_t(0x8001);
    _OBJECT* explosion = make(1, kUnit, 10, 10);
    explosion->sGfxRow = int16_t(0x8009);
    _OBJECT* stranger = make(1, kUnit, 10, 10);
    // A registered handler that is neither in the save's table nor the routine of the object's
    // type cannot be written as an index.
    stranger->hProcess = uint32_t(handlerTable().add(HandlerKind::Process, &processOutsideTheTable, "outside"));
    _OBJECT* unknown = make(1, kUnit, 10, 10);
    unknown->hDraw = 0x7fff0000;  // no handler at all
    // Of the seven objects made above, two are saved.
    EXPECT_EQ(countOfType(recordsOf(encode()), kChunkObject), 2);
}

TEST_F(ObjectChunksTest, AShotInFlightIsSavedWithoutItsRoutinesAndGetsThemBackFromItsType)
{
    // These handlers are the very ones the shot's type row names, which is what allows the save to
    // leave them out.
    _OBJECT* shot = world().allocObject(0, kShot, 100, 50, m_shotProcess, m_shotDraw, &world().mainUsed,
                                        &world().mainFree);
    // The shot's own progress has to come from the record, since the type row can restore the
    // routines but not these values.
    shot->fFlown = 123.5f;
    shot->sState = 3;
    // A shot whose routine is not its type's cannot be given back: it stays out of the save.
    _OBJECT* foreign = world().allocObject(0, kShot, 100, 50, m_shotProcess, m_draw, &world().mainUsed,
                                           &world().mainFree);
    foreign->hProcess = uint32_t(handlerTable().add(HandlerKind::Process, &processOutsideTheTable, "outside"));
    _OBJECT* unit = make(1, kUnit, 10, 10);
    // An unsaveable click handler is dropped and the unit is still saved, unlike an object whose
    // process routine cannot be given back.
    unit->hClick = m_shotProcess;  // outside the table, no type routine: none after the load
    const std::vector<uint8_t> data = encode();
    const std::vector<RecordAt> records = recordsOf(data);
    // The shot and the unit; foreign stays out.
    ASSERT_EQ(countOfType(records, kChunkObject), 2);
    for (const RecordAt& r : records) {
        if (r.type != kChunkObject || getLE16(&data[r.payload()]) != uint16_t(shot->sObjNr))
            continue;
        // The format's -1 in the Process and Draw words.
        EXPECT_EQ(int32_t(getLE32(&data[r.payload() + offsetof(_OBJECT, hProcess)])), -1);
        EXPECT_EQ(int32_t(getLE32(&data[r.payload() + offsetof(_OBJECT, hDraw)])), -1);
    }
    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    const _OBJECT* shot2 = objectWorld().mainObject(shot->sObjNr);
    EXPECT_TRUE(isInObjectPtrs(&objectWorld().mainUsed, shot2));
    // Both words were -1 in the record, so these handles can only come from columns 111 and 112 of
    // the type.
    EXPECT_EQ(shot2->hProcess, m_shotProcess);
    EXPECT_EQ(shot2->hDraw, m_shotDraw);
    EXPECT_EQ(shot2->fFlown, 123.5f);
    EXPECT_EQ(shot2->sState, 3);
    const _OBJECT* unit2 = objectWorld().mainObject(unit->sObjNr);
    EXPECT_EQ(unit2->hProcess, m_process);
    EXPECT_EQ(unit2->hClick, 0u);
    EXPECT_FALSE(isInObjectPtrs(&objectWorld().mainUsed, objectWorld().mainObject(foreign->sObjNr)));
}

TEST_F(ObjectChunksTest, ObjectsMadeAfterALoadTakeTheNumbersAboveTheHighestLoadedFirst)
{
    // Saving with gaps in the numbers tests how the free list is rebuilt: first the numbers above
    // the highest loaded one, then the gaps from low to high.
    std::vector<_OBJECT*> made;
    for (int32_t i = 0; i < 6; ++i)
        made.push_back(make(1, kUnit, int16_t(10 + i), 10));
    // Records 0, 2 and 4 are freed; 1, 3 and 5 are saved.
    for (int32_t i : {0, 2, 4})
        deleteObject(world(), made[size_t(i)]->sObjNr, &world().mainUsed, &world().mainFree);
    const std::vector<uint8_t> data = encode();
    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    CObjectWorld& loaded = objectWorld();
    const int16_t highest = made[5]->sObjNr;
    // As in the running level: the numbers never used come first, the freed ones last.
    const auto makeLoaded = [&] {
        return loaded.allocObject(1, kUnit, 50, 50, m_process, m_draw, &loaded.mainUsed, &loaded.mainFree);
    };
    EXPECT_EQ(makeLoaded()->sObjNr, highest + 1);
    EXPECT_EQ(makeLoaded()->sObjNr, highest + 2);
    // Three loaded objects and the two just made are off the free list.
    EXPECT_EQ(loaded.mainFree.lObjectCnt, kMainPoolSize - 5);
    std::vector<int16_t> tail;
    // Answering 0 lets the walk go on. The filter keeps the numbers below the highest loaded one,
    // which are the three gaps.
    forEachObjectPtr(&loaded.mainFree, [&](_OBJECT* o) {
        if (o->sObjNr < highest)
            tail.push_back(o->sObjNr);
        return 0;
    });
    EXPECT_EQ(tail, (std::vector<int16_t>{made[0]->sObjNr, made[2]->sObjNr, made[4]->sObjNr}));
}

TEST_F(ObjectChunksTest, AnEffectAndATileObjectSurviveALoadWithTheirGraphicsResolvedAgain)
{
    // A textured square (a saved effect code) half through its life.
    _OBJECT* square = world().allocObject(0, 0, 300, 200, 0,
                                          uint32_t(handlerTable().add(HandlerKind::Draw, &drawQuadParticle, "q")),
                                          &world().mainUsed, &world().mainFree);
    // The row number carries the effect code, from which the load tells which graphics to resolve
    // again.
    square->sGfxRow = int16_t(kFxQuad);
    setFxLifetime(*square, 500);
    fxElapsed(*square) = 200;
    // Graphics handles are looked up from the effect code. The mesh found here is the one the load
    // must find again by itself.
    resolveEffectGfx(*square);
    const uint32_t mesh = square->hGfx[2];
    ASSERT_NE(mesh, 0u);
    _OBJECT* door = make(0, kTileObject, 64, 64);
    const std::vector<uint8_t> data = encode();
    std::string fault;
    ASSERT_TRUE(load(data, fault)) << fault;
    const _OBJECT* square2 = objectWorld().mainObject(square->sObjNr);
    const _OBJECT* door2 = objectWorld().mainObject(door->sObjNr);
    EXPECT_EQ(effectCode(*square2), kFxQuad);
    EXPECT_EQ(fxLifetime(*square2), 500);
    // fxElapsed() gives access to lCounter, so this is the 200 set above.
    EXPECT_EQ(square2->lCounter, 200);
    // The handle is followed to its function, because it is the routine that must match; the
    // registered name plays no part.
    EXPECT_EQ(handlerTable().find(int32_t(square2->hDraw))->function, reinterpret_cast<GenericHandler>(&drawQuadParticle));
    EXPECT_EQ(square2->hGfx[2], mesh);
    EXPECT_EQ(door2->sGroup, kTileObject);
    // A tile object's graphic comes from its group name in column 170, so the expected handle is
    // looked up by that name.
    EXPECT_EQ(door2->hGfx[3], effectGfxHandle("TG_door"));
}

TEST_F(ObjectChunksTest, DamagedChunksAreRefusedWithTheirFault)
{
    _OBJECT* a = buildSmallWorld();
    // Taken before any damage is parsed and compared at the end, to show that parsing never
    // touches the world.
    const std::string worldBefore = sm_dumpObjectWorld();
    const std::vector<uint8_t> base = encode();
    const std::vector<RecordAt> records = recordsOf(base);
    // A kind that does not occur fails the test and answers the first record, so that the offsets
    // computed below still lie inside the data.
    const auto firstOf = [&](int32_t type) {
        for (const RecordAt& r : records)
            if (r.type == type)
                return r;
        ADD_FAILURE() << "no record of kind " << type;
        return records.front();
    };
    const auto put32 = [](std::vector<uint8_t>& d, size_t at, uint32_t v) { putLE32(&d[at], v); };
    const RecordAt object = firstOf(kChunkObject);
    const RecordAt cmdList = firstOf(kChunkCmdList);
    const RecordAt cmd = firstOf(kChunkGroupCmd);
    const RecordAt item = firstOf(kChunkListItem);
    const RecordAt cell = firstOf(kChunkListCell);
    const RecordAt list = firstOf(kChunkObjectPtrs);
    const RecordAt textRecord = firstOf(kChunkText);
    // The set of slot 0 is saved as kChunkHolders; a set in slot 2 is saved as kChunkRefVector0.
    // buildSmallWorld() fills slot 0.
    const RecordAt set = firstOf(kChunkHolders);
    // In the saved object the handle fields hold record keys, so overwriting this word redirects
    // the squad to another block or to none.
    const size_t squadSlot = object.payload() + offsetof(_OBJECT, hSquad);

    struct Case {
        const char* name;
        // Each damage changes a private copy, and the fault is searched for as part of the
        // message, so the text around it may vary.
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string fault;
    };
    // The values sit just past a limit where there is one: handler index -2 where -1 means none,
    // target 8193 where 8192 stands for object 8191, and 40960, which is 0x8000 plus 8192.
    // Relabelling a 4-byte cell as a list item makes its size wrong for its kind.
    const std::vector<Case> cases = {
        {"cut in a record's head", [&](auto& d) { d.resize(records[3].offset + 5); },
         "[chunks] ends inside the head of record 3"},
        {"cut in a payload", [&](auto& d) { d.resize(records[1].payload() + 100); }, "[chunks] ends inside record 1"},
        {"cut at a record boundary", [&](auto& d) { d.resize(records[2].offset); }, "names no block"},
        {"a record twice",
         [&](auto& d) { d.insert(d.end(), base.begin() + long(cmd.offset), base.begin() + long(cmd.payload() + cmd.size)); },
         "key " + std::to_string(cmd.key) + " saved twice"},
        {"an object number twice",
         [&](auto& d) {
             // The old end is where the copied record will start, so it is noted before the
             // insertion moves it.
             const size_t at = d.size();
             d.insert(d.end(), base.begin() + long(object.offset), base.begin() + long(object.payload() + object.size));
             // Without a new key the copy would be refused as a repeated key and the check of
             // object numbers would not be reached.
             put32(d, at + 2, 999999);
         },
         "object " + std::to_string(a->sObjNr) + " saved twice"},
        {"an object number out of range", [&](auto& d) { putLE16(&d[object.payload()], 8192); },
         "object number 8192 out of range"},
        {"a handler index past the table", [&](auto& d) { put32(d, object.payload() + 1592, 41); },
         "handler index 41 out of range"},
        {"a handler index below -1", [&](auto& d) { put32(d, object.payload() + 1608, uint32_t(-2)); },
         "handler index -2 out of range"},
        {"an unknown kind", [&](auto& d) { putLE16(&d[cmdList.offset], 4); }, "unknown block kind 4"},
        {"a size that does not fit the kind", [&](auto& d) { putLE16(&d[cell.offset], kChunkListItem); },
         "a block of kind 9 has 4 bytes, not 12"},
        {"key 0", [&](auto& d) { put32(d, cmd.offset + 2, 0); }, "key 0"},
        {"a key naming another kind", [&](auto& d) { put32(d, squadSlot, cmdList.key); },
         "key " + std::to_string(cmdList.key) + " names a block of kind 5, not 8"},
        {"a key naming no block", [&](auto& d) { put32(d, squadSlot, 777777); }, "key 777777 names no block"},
        {"an item naming a command as its object", [&](auto& d) { put32(d, item.payload() + 8, cmd.key); },
         "names a block of kind 6, not 0"},
        {"a set element past the pool", [&](auto& d) { putLE16(&d[set.payload()], 8192); },
         "a reference set names object 8192"},
        {"a gone set element past the pool", [&](auto& d) { putLE16(&d[set.payload()], 0x8000 | 8192); },
         "a reference set names object 40960"},
        {"a remembered target past the pool", [&](auto& d) { put32(d, object.payload() + 1788, 8193); },
         "remembered target 8193 out of range"},
        {"a text without its terminator", [&](auto& d) { d[textRecord.payload() + textRecord.size - 1] = 'x'; },
         "a text without its terminator"},
        {"a list of capacity 0", [&](auto& d) { put32(d, list.payload() + 8, 0); }, "an object list of capacity 0"},
        {"a list of capacity 9000", [&](auto& d) { put32(d, list.payload() + 8, 9000); },
         "an object list of capacity 9000"},
        {"a path index past the path", [&](auto& d) { putLE16(&d[object.payload() + 1754], 4); },
         "path index 4 of 3 points"},
        {"a path count the blocks do not hold", [&](auto& d) { putLE16(&d[object.payload() + 1752], 2); },
         "a path block of 3 entries for 2 points"},
        {"list items in a loop", [&](auto& d) { put32(d, item.payload(), item.key); }, "list items loop"},
        {"commands in a loop", [&](auto& d) { put32(d, cmd.payload() + 84, cmd.key); }, "commands loop"},
    };
    // The undamaged bytes must parse, or the refusals below would prove nothing about the damage.
    SavedObjects intact;
    std::string fault;
    ASSERT_TRUE(sm_parseChunks(base.data(), base.size(), intact, fault)) << fault;
    EXPECT_EQ(intact.objectCount(), 3);
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = base;
        c.damage(damaged);
        SavedObjects saved;
        fault.clear();
        EXPECT_FALSE(sm_parseChunks(damaged.data(), damaged.size(), saved, fault)) << c.name;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        // A refusal must leave no half-read records behind that could be applied by mistake.
        EXPECT_EQ(saved.recordCount(), 0) << c.name;
    }
    EXPECT_EQ(sm_dumpObjectWorld(), worldBefore);
}

// Seeded damage anywhere in the data: every file is refused or loads into a world that can be
// dumped and written again, never read out of bounds.
TEST_F(ObjectChunksTest, SeededDamageIsRefusedOrLoadsSafely)
{
    buildSmallWorld();
    const std::vector<uint8_t> base = encode();
    const std::vector<RecordAt> records = recordsOf(base);
    // Damage aimed at the record heads and the key slots as well as anywhere.
    std::vector<size_t> targets;
    // A list of byte positions to pick from. In a large object record most bytes are plain values,
    // so bytes 1744 to 1847 stand for it, the part with the key slots; the other records count in
    // full.
    for (const RecordAt& r : records) {
        for (size_t i = 0; i < 10; ++i)
            targets.push_back(r.offset + i);
        if (r.type == kChunkObject)
            for (size_t slot = 1744; slot < 1848; ++slot)
                targets.push_back(r.payload() + slot);
        else
            for (size_t i = 0; i < r.size; ++i)
                targets.push_back(r.payload() + i);
    }
    // A fixed seed repeats the same damage in each run, so a failing round can be reproduced.
    CRandom random(99);
    int32_t accepted = 0;
    for (int32_t round = 0; round < 150; ++round) {
        std::vector<uint8_t> damaged = base;
        // From 1 to 4 bytes are changed. One draw in three writes 0, which makes null keys and
        // zero sizes more common than chance would.
        const int32_t flips = 1 + random.next() % 4;
        for (int32_t i = 0; i < flips; ++i) {
            const size_t at = targets[size_t(random.next()) % targets.size()];
            damaged[at] = uint8_t(random.next() % 3 == 0 ? 0 : random.next());
        }
        // Every tenth round also cuts the data at a random length, possibly to nothing.
        if (round % 10 == 0)
            damaged.resize(size_t(random.next()) % damaged.size());
        SavedObjects saved;
        std::string fault;
        if (!sm_parseChunks(damaged.data(), damaged.size(), saved, fault)) {
            EXPECT_FALSE(fault.empty());
            continue;
        }
        ++accepted;
        std::unique_ptr<CObjectWorld> loaded = std::make_unique<CObjectWorld>();
        // The loaded world must be current for the apply, the dump and the encoding, which all
        // work on the current world. Afterwards its lists are freed and the fixture's world is put
        // back before this one is destroyed.
        setObjectWorld(loaded.get());
        sm_applyChunks(saved);
        EXPECT_FALSE(sm_dumpObjectWorld().empty());
        // The bytes are thrown away; the point is that damaged values which passed the parser can
        // be collected and written.
        encode();
        releaseLists(*loaded);
        setObjectWorld(&world());
        loaded.reset();
    }
    // If each round were refused, the part that applies a damaged save would never have run.
    EXPECT_GT(accepted, 0);  // some damage only changes values
}

TEST_F(ObjectChunksTest, ReadingADamagedFileLeavesTheWorldAsItWas)
{
    // Two objects and the two path blocks of b give four records, so the cut of 3 bytes below
    // falls in the last one, record 3 counted from 0.
    make(1, kUnit, 10, 10);
    _OBJECT* b = make(1, kUnit, 20, 10);
    givePath(b, 4);
    std::vector<uint8_t> data = encode();
    data.resize(data.size() - 3);
    platform::test::TempFolder temp;
    const std::string path = temp.path() + "/cut.sg";
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeCreate));
        // The shortened bytes go into a complete chunk of a properly closed file, so the object
        // reader has to find the fault and not the chunk file.
        ASSERT_TRUE(file.addNamedChunk("[chunks]"));
        ASSERT_TRUE(file.writeChunkData(data.data(), int32_t(data.size())));
        ASSERT_TRUE(file.close());
    }
    const std::string before = sm_dumpObjectWorld();
    CChunkFile file;
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
    std::string fault;
    EXPECT_FALSE(sm_readObjects(file, &fault));
    EXPECT_NE(fault.find("[chunks] ends inside record 3"), std::string::npos) << fault;
    // No empty world was installed here: the read ran against the living one and had to refuse
    // before changing it.
    EXPECT_EQ(sm_dumpObjectWorld(), before);
}

}  // namespace
