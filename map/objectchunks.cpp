// The objects of a save game: collecting, writing, parsing and applying `[chunks]`, and the
// canonical dump of the main pool.
#include "map/objectchunks.h"

#include "objects/commandlists.h"
#include "objects/objectptrs.h"
#include "objects/objectworld.h"
#include "objects/pathfollowing.h"
#include "objects/processfnindex.h"
#include "objects/typeprops.h"
#include "zqgen_lib/chunkfile.h"
#include "zqgen_lib/handlertable.h"
#include "zqgen_lib/littleendian.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <variant>

namespace zq {

// ---- the layout ----------------------------------------------------------------------------------
//
// Record: u16 type, u32 key, u32 size, size bytes of payload. All values little-endian.
//  0  object record, 1928 bytes: the record's image with these slots re-encoded:
//     1592, 1596, 1600, 1608, 1612  handler words: i32 index in the save games' handler table, -1 none
//     1620 selected flag, 1780, 1788 remembered target, 1812 back-link chain, the line members'
//     class words (1404, 1436), the graphics handles (184..199): 0
//     1744 path points (1), 1748 path lengths (2), 1784 three floats (11), 1792 holders (32),
//     1796 second set (37), 1800..1808 reference vectors 0..2 (33..35), 1824 member list (8),
//     1828 command list (5), 1832 current command (6), 1840 extension record (12),
//     1844 build list (3): keys
//     lObjAttribs4 (92) bit 16: the opsid map names the object; bit 19: it is on the party list
//  1  path points: f32 x, f32 y per point     2  path lengths: f32 length, u16 flags, u16 route
//  3  build list: 16 i16 types, 16 i16 counts, 16 i16 values, 16 i32 tags
//  5  command list: keys of the first, last and third command
//  6  command: the 92-byte command with keys at 56 (object list), 76, 80 (texts), 84, 88 (links)
//  7  text: its characters and the terminator (at most 256 bytes)
//  8  object list: u32 flags, i32 count, i32 capacity, 256 bytes reservation text, keys of the
//     head cell (268) and the tail cell (272), u32 1 when the list has a node table (276)
//  9  list item: keys of the next item, the previous item and the object
// 10  head or tail cell: key of the item it holds (0 empty)
// 11  three f32           12  extension record, 192 bytes field by field
// 32..35, 37  reference set: u16 object number per element, 0xFFFF for none

namespace {

// Turns the objects of the running world into a flat byte stream and back, and prints the world as
// text. For saving, Collector walks from objects to the blocks they reach and registers them in a
// CMemChunks, and Encoder then writes the registry's entries in order with live handles replaced
// by keys. For loading, sm_parseChunks decodes and checks the whole stream in a SavedObjects
// without touching the world, and Applier then places the records, creates the blocks and turns
// keys into new handles. Dumper reads the live world on its own and uses no registry.
constexpr int32_t kRecordHeaderBytes = 10;
constexpr int32_t kListHeaderBytes = kObjectPtrsHeaderBytes;
// Counts the terminator, so a saved text has at most 255 characters.
constexpr int32_t kMaxTextBytes = 256;
constexpr int32_t kNoSaveType = 72;
constexpr int32_t kPushCircleType = 903;
// Column of the type table that isSkipped() reads; values 2 to 7 there keep an object out of the
// save.
constexpr int32_t kColSkipKind = 115;
constexpr int32_t kColThreeFloats = 102;
// This bit and the next carry memberships through the file inside lObjAttribs4. Encoder sets them
// from the live maps, and Applier acts on them and clears them, so they have no meaning in a
// running object.
constexpr uint32_t kAttr4SavedOpsId = 1u << 16;
constexpr uint32_t kAttr4SavedPartyList = 1u << 19;
constexpr uint16_t kNoElement = 0xFFFF;
// The one lock value that survives a load; placeObject() sets others to -1.
constexpr int16_t kScriptLock = int16_t(0x8000);

// Handler words of the record and the kind each is registered with when it is read back.
struct HandlerSlot {
    size_t offset;
    // Used only when the function has no handle in the handler table yet.
    HandlerKind kind;
};
constexpr std::array<HandlerSlot, 5> kHandlerSlots = {{
    {offsetof(_OBJECT, hProcess), HandlerKind::Process},
    {offsetof(_OBJECT, hDraw), HandlerKind::Draw},
    {offsetof(_OBJECT, hClick), HandlerKind::InterfaceCommand},
    {offsetof(_OBJECT, hPointerEnter), HandlerKind::InterfaceCommand},
    {offsetof(_OBJECT, hPointerLeave), HandlerKind::InterfaceCommand},
}};

// Key slots of the record and the kinds of block they name.
struct KeySlot {
    size_t offset;
    int32_t type;
};
// Encoder, LinkChecker, Applier and Dumper all loop over this table. A handle field of the record
// that is missing here would go into the file as a live handle and come back meaningless. The five
// reference set slots are 4 bytes apart.
constexpr std::array<KeySlot, 13> kKeySlots = {{
    {offsetof(_OBJECT, hPathPoints), kChunkPathPoints},
    {offsetof(_OBJECT, hPathLengths), kChunkPathLengths},
    {offsetof(_OBJECT, hThreeFloats), kChunkThreeFloats},
    {offsetof(_OBJECT, hRefSets) + 0, kChunkHolders},
    {offsetof(_OBJECT, hRefSets) + 4, kChunkSecondSet},
    {offsetof(_OBJECT, hRefSets) + 8, kChunkRefVector0},
    {offsetof(_OBJECT, hRefSets) + 12, kChunkRefVector1},
    {offsetof(_OBJECT, hRefSets) + 16, kChunkRefVector2},
    {offsetof(_OBJECT, hSquad), kChunkObjectPtrs},
    {offsetof(_OBJECT, hCmdList), kChunkCmdList},
    {offsetof(_OBJECT, hCurrentCmd), kChunkGroupCmd},
    {offsetof(_OBJECT, hObjExt), kChunkObjExt},
    {offsetof(_OBJECT, hBuildList), kChunkBuildList},
}};

// The reference sets in collection order: record slot index and block kind.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kRefSetOrder = {{
    {2, kChunkRefVector0}, {0, kChunkHolders}, {3, kChunkRefVector1}, {4, kChunkRefVector2}, {1, kChunkSecondSet},
}};

int32_t refSetSlotOfType(int32_t type)
{
    // The order of the pairs is the collection order, not the slot order, so the slot has to be
    // searched for. kChunkHolders gives slot 0, kChunkRefVector0 gives slot 2.
    for (const auto& [slot, kind] : kRefSetOrder)
        if (kind == type)
            return slot;
    return -1;
}

bool isRefSetType(int32_t type)
{
    // checkSize() relies on this to refuse unknown kinds; the default branches further on take
    // whatever is left for a reference set.
    return refSetSlotOfType(type) >= 0;
}

// The tickers of the record: their flag bytes are read back as 0 or 1.
struct TickerRange {
    size_t offset;
    int32_t count;
};
// A ticker added to the record needs an entry here, or its flag bytes are taken from the file
// unchanged.
constexpr std::array<TickerRange, 4> kTickerRanges = {{
    {offsetof(_OBJECT, timers), kTimerSlots},
    {offsetof(_OBJECT, emitterTimers), kEmitters},
    {offsetof(_OBJECT, particleEmitterTimers), kParticleEmitters},
    {offsetof(_OBJECT, dmeTicker), 1},
}};
// decodeBlock() treats the two flags as neighbouring bytes starting at repeat, and the saved image
// depends on the same offsets.
static_assert(offsetof(_ticker, repeat) == 8 && offsetof(_ticker, paused) == 9);

uint32_t wordAt(const _OBJECT& object, size_t offset)
{
    return readRecordView<uint32_t>(object, offset);
}

void setWordAt(_OBJECT& object, size_t offset, uint32_t value)
{
    writeRecordView<uint32_t>(object, offset, value);
}

// ---- handler words ----

constexpr int32_t kHandlerUnknown = -2;

// The table index of a handler handle: -1 none, kHandlerUnknown outside the table.
int32_t handlerIndex(uint32_t handle)
{
    // No handler is a normal state and is kept apart from a handler that cannot be expressed in a
    // file: the first gives -1, the second -2, and isSkipped() rejects an object only for the
    // second.
    if (handle == 0)
        return -1;
    const HandlerEntry* entry = handlerTable().find(int32_t(handle));
    if (!entry)
        return kHandlerUnknown;
    const int16_t index = getProcessFnIndex(entry->function);
    // Index 0 counts as no handler, so a function found there is written as -1 like an empty slot.
    if (index == 0)
        return -1;
    return index < 0 ? kHandlerUnknown : index;
}

uint32_t handlerHandle(int32_t index, HandlerKind kind)
{
    // An index without a function, such as the -1 of an empty slot, gives handle 0.
    const GenericHandler function = processFnAt(index);
    if (!function)
        return 0;
    // An existing handle is reused, so loading repeatedly does not register the same function
    // again.
    if (const int32_t known = handlerTable().handleOf(function))
        return uint32_t(known);
    return uint32_t(handlerTable().addGeneric(kind, function, "saved handler"));
}

// ---- which objects are saved ----

bool isSavedEffectCode(uint16_t code)
{
    // Codes below 0x8000 are ordinary rows and are saved. Of those with the high bit set only the
    // five listed pass: 0x800A is saved, 0x800D is not.
    if (!(code & 0x8000))
        return true;
    return code == 0x8009 || code == 0x800A || code == 0x800B || code == 0x800C || code == 0x810F;
}

bool isSkipped(const CObjectWorld& world, const _OBJECT* object)
{
    // Must come first: the tests below read fields of the record, and only main pool records have
    // a number that the format can name.
    if (!object || !world.isMainRecord(object))
        return true;
    const int32_t kind = typeLong(object->sGroup, kColSkipKind);
    if (kind >= 2 && kind <= 7)
        return true;
    if (object->sGroup == kNoSaveType)
        return true;
    // The file stores handlers as table indexes, so an object whose draw or process function has
    // none could not be restored. The other three handlers do not decide; Encoder writes them as
    // -1 if they are unknown.
    if (handlerIndex(object->hDraw) == kHandlerUnknown || handlerIndex(object->hProcess) == kHandlerUnknown)
        return true;
    return !isSavedEffectCode(uint16_t(object->sGfxRow));
}

// ---- collecting ----

uint64_t cellIdentity(uint32_t list, bool tail)
{
    // A cell has no handle of its own, so it is named by its list's handle and one bit. List 5 has
    // head cell 10 and tail cell 11; Encoder's listCell() undoes this with a shift and a mask.
    return (uint64_t(list) << 1) | (tail ? 1u : 0u);
}

int32_t textBytes(const std::string& text)
{
    // Counts up to the first zero character and adds the terminator: "ab" takes 3 bytes, a text of
    // 300 characters is cut to 255 and takes 256. Collector and Encoder both use this, which keeps
    // registered and written sizes equal.
    return int32_t(std::min<size_t>(std::strlen(text.c_str()), kMaxTextBytes - 1)) + 1;
}

// The walks of the collection, run from an explicit stack in the order a recursive walk would
// take (so long chains and lists need no deep recursion).
class Collector {
public:
    Collector(CMemChunks& registry, CObjectWorld& world) : m_registry(registry), m_world(world) {}

    // Takes the newest task first, so a walk function pushes its followers in reverse of the order
    // wanted. The loop ends because the walks stop at blocks that are already registered or marked
    // as walked.
    void run(int32_t objectNumber)
    {
        push(Walk::Object, uint32_t(objectNumber));
        while (!m_stack.empty()) {
            const Task task = m_stack.back();
            m_stack.pop_back();
            switch (task.walk) {
            case Walk::Object: walkObject(int32_t(task.a)); break;
            case Walk::Chain: walkChain(task.a); break;
            case Walk::List: walkList(task.a); break;
            case Walk::Cell: walkCell(task.a, task.b != 0); break;
            case Walk::Item: walkItem(task.a); break;
            case Walk::ObjExt: addExt(task.a); break;
            }
        }
    }

private:
    enum class Walk : uint8_t { Object, Chain, List, Cell, Item, ObjExt };
    struct Task {
        Walk walk;
        // An object number, a handle or an item index, depending on the walk.
        uint32_t a;
        // Only the Cell walk reads it: 1 for the tail cell, 0 for the head cell.
        uint32_t b;
    };

    void push(Walk walk, uint32_t a, uint32_t b = 0) { m_stack.push_back({walk, a, b}); }

    void walkObject(int32_t number)
    {
        _OBJECT* object = m_world.mainObject(number);
        // Objects reached through a member list get the same test as the starting ones, so a
        // skipped member adds neither its record nor its blocks.
        if (isSkipped(m_world, object))
            return;
        m_registry.addLive(kChunkObject, kObjectRecordBytes, uint64_t(number));
        // The answer of addLive cannot stop the walk here, because sm_collectAllObjectChunks
        // registers the records before it walks them. A separate mark tells whether this object's
        // blocks have been visited.
        if (!m_registry.markWalked(number))
            return;
        // The type must have the column set as well; a handle left in an object of another type is
        // not followed.
        if (object->hThreeFloats && typeHas(object->sGroup, kColThreeFloats) && m_world.threeFloats.peek(object->hThreeFloats))
            m_registry.addLive(kChunkThreeFloats, 12, object->hThreeFloats);
        // Sized by the record's count and not by the array: 3 points register 24 bytes. Encoder
        // divides by 8 to get the count back and pads a shorter array.
        if (object->sPathCount > 0) {
            if (object->hPathPoints && pathPointStore().peek(object->hPathPoints))
                m_registry.addLive(kChunkPathPoints, 8 * object->sPathCount, object->hPathPoints);
            if (object->hPathLengths && pathSegmentStore().peek(object->hPathLengths))
                m_registry.addLive(kChunkPathLengths, 8 * object->sPathCount, object->hPathLengths);
        }
        if (object->hBuildList && m_world.buildLists.peek(object->hBuildList))
            m_registry.addLive(kChunkBuildList, int32_t(sizeof(_BUILDLIST)), object->hBuildList);
        for (const auto& [slot, type] : kRefSetOrder) {
            const uint32_t handle = object->hRefSets[slot];
            // Two bytes an element, since the file keeps only object numbers and not the unique
            // ids.
            if (const CObjectVector* set = handle ? m_world.refSets.peek(handle) : nullptr)
                m_registry.addLive(type, 2 * set->size(), handle);
        }
        // Pushed in reverse: the command list's chains, the current command, the member list,
        // then the extension record.
        push(Walk::ObjExt, object->hObjExt);
        push(Walk::List, object->hSquad);
        push(Walk::Chain, object->hCurrentCmd);
        const _CMDLISTHEADER* header = object->hCmdList ? m_world.cmdLists.peek(object->hCmdList) : nullptr;
        // A list header that was registered before pushes nothing, as its chains were pushed then.
        // The pops below give first, third and last, in that order.
        if (header && m_registry.addLive(kChunkCmdList, int32_t(sizeof(_CMDLISTHEADER)), object->hCmdList)) {
            push(Walk::Chain, header->hLast);
            push(Walk::Chain, header->hThird);
            push(Walk::Chain, header->hFirst);
        }
    }

    void walkChain(uint32_t handle)
    {
        const _GROUPCMD* cmd = handle ? m_world.groupCmds.peek(handle) : nullptr;
        // A command that is already registered ends the walk here. That is what stops next and
        // previous links, which lead back to each other, from running forever.
        if (!cmd || !m_registry.addLive(kChunkGroupCmd, int32_t(sizeof(_GROUPCMD)), handle))
            return;
        for (uint32_t text : cmd->hTexts) {
            if (const std::string* value = text ? m_world.cmdTexts.peek(text) : nullptr)
                m_registry.addLive(kChunkText, textBytes(*value), text);
        }
        // The object list is popped first, then the rest of the chain forwards, then backwards.
        // Walking both ways reaches the whole chain even if the start is the current command in
        // its middle.
        push(Walk::Chain, cmd->hPrev);
        push(Walk::Chain, cmd->hNext);
        push(Walk::List, cmd->hObjects);
    }

    void walkList(uint32_t handle)
    {
        // A list shared by several commands or objects is registered once; later references find
        // the same key.
        if (!handle || !objectPtrsFromHandle(handle) || !m_registry.addLive(kChunkObjectPtrs, kListHeaderBytes, handle))
            return;
        // The head is pushed last and so is walked first. The items are normally all reached from
        // it, and the tail then adds only its cell.
        push(Walk::Cell, handle, 1);
        push(Walk::Cell, handle, 0);
    }

    void walkCell(uint32_t listHandle, bool tail)
    {
        const _OBJECTPTRS* list = objectPtrsFromHandle(listHandle);
        // The cell is registered even when the list is empty; it is then written with key 0.
        if (!list || !m_registry.addLive(kChunkListCell, 4, cellIdentity(listHandle, tail)))
            return;
        if (const uint32_t item = tail ? list->tail : list->head)
            push(Walk::Item, item);
    }

    void walkItem(uint32_t index)
    {
        if (!index || !m_registry.addLive(kChunkListItem, 12, index))
            return;
        const _OBJECTPTRITEM& item = objectPtrItem(index);
        // This is how one object draws others into the save: members of its lists are walked as
        // objects in turn. The number is read only after the record is known to be in the main
        // pool.
        if (item.object && m_world.isMainRecord(item.object))
            push(Walk::Object, uint32_t(item.object->sObjNr));
        // The next item is popped first, so the items get registered along the chain before the
        // objects they hold are walked.
        push(Walk::Item, item.pPrev);
        push(Walk::Item, item.next);
    }

    void addExt(uint32_t handle)
    {
        // An extension record leads to no further blocks, so it needs no guard against being
        // visited twice.
        if (handle && m_world.objExts.peek(handle))
            m_registry.addLive(kChunkObjExt, int32_t(sizeof(_OBJEXT)), handle);
    }

    CMemChunks& m_registry;
    CObjectWorld& m_world;
    std::vector<Task> m_stack;
};

// ---- writing ----

class ByteWriter {
public:
    // Appends to the caller's vector, which must outlive the writer.
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v)
    {
        uint8_t b[2];
        putLE16(b, v);
        m_out.insert(m_out.end(), b, b + 2);
    }
    void u32(uint32_t v)
    {
        uint8_t b[4];
        putLE32(b, v);
        m_out.insert(m_out.end(), b, b + 4);
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    // Copies memory as it lies, without any byte order conversion; numbers written singly go
    // through the functions above.
    void bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }
    void zeros(size_t n) { m_out.insert(m_out.end(), n, 0); }
    size_t size() const { return m_out.size(); }
    // Overwrites four bytes that must already have been written; used for sizes known only
    // afterwards.
    void patch32(size_t at, uint32_t v) { putLE32(m_out.data() + at, v); }

private:
    std::vector<uint8_t>& m_out;
};

void writeTicker(ByteWriter& w, const _ticker& t)
{
    // Twelve bytes: two words, two flag bytes and a 16-bit value. readTicker() must take them in
    // the same order.
    w.i32(t.period);
    w.i32(t.elapsed);
    w.u8(t.repeat ? 1 : 0);
    w.u8(t.paused ? 1 : 0);
    w.i16(t.ticks);
}

void writeRef(ByteWriter& w, const _REFOBJ& ref)
{
    // Eight bytes, in the order that readRef() expects.
    w.i16(ref.sObjNr);
    w.i16(ref.sPad);
    w.i32(ref.lUniqueId);
}

void writeObjExt(ByteWriter& w, const _OBJEXT& e)
{
    // Field order and widths must match readObjExt() exactly, and the sum must stay at the 192
    // bytes that checkSize() demands. The pads are written too, so that later fields keep their
    // offsets.
    w.bytes(e.gpeTable, sizeof e.gpeTable);
    for (int32_t v : {e.sq_iImpulseId, e.sq_iBattleZoneId, e.sq_iState, e.sq_iPriority, e.sq_iPurpose,
                      e.lDefensiveDelay, e.lOffensiveDelay, e.lWord108, e.lWord112})
        w.i32(v);
    w.u8(e.cByte116);
    w.u8(e.cByte117);
    w.bytes(e.pad118, sizeof e.pad118);
    w.i16(e.sWord120);
    w.i16(e.sPreferredTargetType);
    w.i32(e.lWord124);
    w.u32(e.lFlags);
    w.i16(e.sFormationKind);
    w.i16(e.sFormationWidth);
    writeTicker(w, e.microAiTicker);
    w.i16(e.sMemberCount);
    w.bytes(e.pad150, sizeof e.pad150);
    w.i32(e.lWord152);
    w.i16(e.sAngle);
    w.bytes(e.pad158, sizeof e.pad158);
    w.i32(e.lLastPosX);
    w.i32(e.lLastPosY);
    writeRef(w, e.lastMember);
    writeRef(w, e.preferredTarget);
    w.i32(e.lTime);
    w.i32(e.lSettleTime);
}

class Encoder {
public:
    Encoder(const CMemChunks& registry, CObjectWorld& world, std::vector<uint8_t>& out)
        : m_registry(registry), m_world(world), m_w(out)
    {
    }

    // Writes the head with size 0, then the payload, and then puts the measured size in. A path of
    // 3 points gives 10 head bytes and 24 of payload, with 24 patched in at byte 6 of the record.
    void chunk(const CMemChunk& chunk)
    {
        m_w.u16(uint16_t(chunk.type));
        m_w.u32(chunk.key);
        const size_t sizeAt = m_w.size();
        m_w.u32(0);
        const size_t start = m_w.size();
        payload(chunk);
        m_w.patch32(sizeAt, uint32_t(m_w.size() - start));
    }

private:
    // Null handles become key 0, which the reader takes as no block.
    uint32_t key(int32_t type, uint32_t handle) const { return handle ? m_registry.keyOfLive(type, handle) : 0; }
    uint32_t objectKey(const _OBJECT* object) const
    {
        // The number is looked up only for main pool records; others count as no object.
        return object && m_world.isMainRecord(object) ? m_registry.keyOfLive(kChunkObject, uint64_t(object->sObjNr)) : 0;
    }

    void payload(const CMemChunk& chunk)
    {
        // The lookups below use their results without a null test. Collection has registered only
        // blocks that were there, so the world must not change between collecting and encoding.
        const uint32_t block = chunk.block;
        switch (chunk.type) {
        case kChunkObject: object(*m_world.mainObject(int32_t(block))); break;
        case kChunkPathPoints: pathPoints(block, chunk.size / 8); break;
        case kChunkPathLengths: pathLengths(block, chunk.size / 8); break;
        case kChunkBuildList: buildList(*m_world.buildLists.peek(block)); break;
        case kChunkCmdList: cmdList(*m_world.cmdLists.peek(block)); break;
        case kChunkGroupCmd: groupCmd(*m_world.groupCmds.peek(block)); break;
        case kChunkText: text(*m_world.cmdTexts.peek(block)); break;
        case kChunkObjectPtrs: listHeader(block); break;
        case kChunkListItem: listItem(objectPtrItem(block)); break;
        case kChunkListCell: listCell(block); break;
        case kChunkThreeFloats:
            for (float v : *m_world.threeFloats.peek(block))
                m_w.f32(v);
            break;
        case kChunkObjExt: writeObjExt(m_w, *m_world.objExts.peek(block)); break;
        // Takes the five reference set kinds. A new kind of block needs its own case above, or its
        // handle would be looked up in the set store.
        default: refSet(*m_world.refSets.peek(block)); break;
        }
    }

    void object(const _OBJECT& live)
    {
        // Works on a copy, so saving leaves the live object unchanged while handles are swapped
        // for keys.
        _OBJECT copy = live;
        for (const HandlerSlot& slot : kHandlerSlots) {
            const int32_t index = handlerIndex(wordAt(live, slot.offset));
            // Both negative answers, none and unknown, are written as -1; decodeBlock() would
            // refuse -2.
            setWordAt(copy, slot.offset, uint32_t(index < 0 ? -1 : index));
        }
        // State that means something only in the running process: selection, pointers to other
        // objects, class words and graphics handles. placeObject() clears most of these again on
        // loading.
        copy.bSelected = 0;
        copy.hAuxObject = 0;
        copy.hRememberedTarget = 0;
        copy.hBackLinks = 0;
        copy.line.lClassWord = 0;
        copy.line3D.lClassWord = 0;
        std::fill(std::begin(copy.hGfx), std::end(copy.hGfx), 0u);
        // Cleared before they are set, so that bits already present in the live word cannot pass
        // for memberships.
        copy.lObjAttribs4 &= ~(kAttr4SavedOpsId | kAttr4SavedPartyList);
        // Several objects can carry the same opsid while the map names one of them. Comparing
        // addresses marks just that one, and the load puts the same object back.
        if (m_world.opsIds.find(live.sOpsId) == &live)
            copy.lObjAttribs4 |= kAttr4SavedOpsId;
        if (isInObjectPtrs(&m_world.partyList, &live))
            copy.lObjAttribs4 |= kAttr4SavedPartyList;
        for (const KeySlot& slot : kKeySlots)
            setWordAt(copy, slot.offset, key(slot.type, wordAt(live, slot.offset)));
        // walkObject() registers path blocks only for a positive count, so without a path the
        // slots must not name any.
        if (live.sPathCount <= 0)
            copy.hPathPoints = copy.hPathLengths = 0;
        // The record is its own little-endian image (object.h asserts the byte order and every offset).
        m_w.bytes(&copy, sizeof copy);
    }

    void pathPoints(uint32_t handle, int32_t count)
    {
        const PathPointArray* points = pathPointStore().peek(handle);
        for (int32_t i = 0; i < count; ++i) {
            // Missing entries are written as zeros. The block thus always has as many entries as
            // sPathCount, which LinkChecker::checkPath() insists on.
            const _vector2D p = points && size_t(i) < points->size() ? (*points)[size_t(i)] : _vector2D{};
            m_w.f32(p.x);
            m_w.f32(p.y);
        }
    }

    void pathLengths(uint32_t handle, int32_t count)
    {
        const PathSegmentArray* segments = pathSegmentStore().peek(handle);
        for (int32_t i = 0; i < count; ++i) {
            // Padded in the same way as the points, so that both blocks agree with the record's
            // count.
            const _PATHSEGMENT s = segments && size_t(i) < segments->size() ? (*segments)[size_t(i)] : _PATHSEGMENT{};
            m_w.f32(s.length);
            m_w.u16(s.flags);
            m_w.u16(s.route);
        }
    }

    void buildList(const _BUILDLIST& list)
    {
        // Four arrays of 16: three of 2-byte values and one of 4-byte values, 96 + 64 = 160 bytes.
        for (int16_t v : list.sTypes)
            m_w.i16(v);
        for (int16_t v : list.sCounts)
            m_w.i16(v);
        for (int16_t v : list.sValues)
            m_w.i16(v);
        for (int32_t v : list.lTags)
            m_w.i32(v);
    }

    void cmdList(const _CMDLISTHEADER& header)
    {
        // The file order is first, last, third, unlike the order in which the walk visits them.
        m_w.u32(key(kChunkGroupCmd, header.hFirst));
        m_w.u32(key(kChunkGroupCmd, header.hLast));
        m_w.u32(key(kChunkGroupCmd, header.hThird));
    }

    void groupCmd(const _GROUPCMD& cmd)
    {
        // Ninety-two bytes: 8 for code and flags, 36 for the nine words, 8 for the parameters and
        // 4 for the opsid put the object list key at 56. The reference and the pad fill 60 to 75,
        // and the text and link keys follow. readGroupCmd() mirrors this.
        m_w.i16(cmd.sCode);
        m_w.i16(cmd.sWord2);
        m_w.u32(cmd.lFlags);
        for (int32_t v : {cmd.lX, cmd.lY, cmd.lDestX, cmd.lDestY, cmd.lSecondX, cmd.lSecondY, cmd.lPatrolX,
                          cmd.lPatrolY, cmd.lFormationSlot})
            m_w.i32(v);
        for (int16_t v : cmd.sParams)
            m_w.i16(v);
        m_w.i32(cmd.sOpsId);
        m_w.u32(key(kChunkObjectPtrs, cmd.hObjects));
        writeRef(m_w, cmd.ref);
        m_w.bytes(cmd.pad68, sizeof cmd.pad68);
        m_w.u32(key(kChunkText, cmd.hTexts[0]));
        m_w.u32(key(kChunkText, cmd.hTexts[1]));
        m_w.u32(key(kChunkGroupCmd, cmd.hNext));
        m_w.u32(key(kChunkGroupCmd, cmd.hPrev));
    }

    void text(const std::string& value)
    {
        const int32_t n = textBytes(value);
        // One less than textBytes(), because the terminator is written by hand; a cut text has
        // none at that place.
        m_w.bytes(value.data(), size_t(n - 1));
        m_w.u8(0);
    }

    void listHeader(uint32_t handle)
    {
        const _OBJECTPTRS& list = *objectPtrsFromHandle(handle);
        m_w.u32(list.flags);
        m_w.i32(list.lObjectCnt);
        m_w.i32(list.capacity);
        m_w.bytes(list.reservation, sizeof list.reservation);
        // The cells are looked up by identity and not by handle. walkList() always pushes both
        // cells together with the list, so both have been registered.
        m_w.u32(m_registry.keyOfLive(kChunkListCell, cellIdentity(handle, false)));
        m_w.u32(m_registry.keyOfLive(kChunkListCell, cellIdentity(handle, true)));
        m_w.u32(list.nodes.empty() ? 0u : 1u);
    }

    void listItem(const _OBJECTPTRITEM& item)
    {
        m_w.u32(key(kChunkListItem, item.next));
        m_w.u32(key(kChunkListItem, item.pPrev));
        m_w.u32(objectKey(item.object));
    }

    void listCell(uint32_t identity)
    {
        const _OBJECTPTRS* list = objectPtrsFromHandle(identity >> 1);
        // An empty list has no item, and the cell is then written with key 0.
        const uint32_t item = list ? ((identity & 1) ? list->tail : list->head) : 0;
        m_w.u32(key(kChunkListItem, item));
    }

    // Only elements that name a live object the save holds keep their number.
    void refSet(const CObjectVector& set)
    {
        for (const _REFOBJ& ref : set.entries()) {
            // The reference is resolved first, so an element whose object is gone becomes 0xFFFF
            // even if its number is in use again. An object left out of the save is treated alike.
            const _OBJECT* object = getRefObject(ref);
            m_w.u16(object && objectKey(object) ? uint16_t(ref.sObjNr) : kNoElement);
        }
    }

    const CMemChunks& m_registry;
    CObjectWorld& m_world;
    ByteWriter m_w;
};

}  // namespace

void sm_collectObjectChunks(CMemChunks& registry, _OBJECT* object)
{
    CObjectWorld& world = objectWorld();
    if (isSkipped(world, object))
        return;
    // Saves the object together with all that its lists and commands lead to, which may include
    // other objects.
    Collector(registry, world).run(object->sObjNr);
}

void sm_collectAllObjectChunks(CMemChunks& registry)
{
    CObjectWorld& world = objectWorld();
    // The records of the used list come first, in list order, so that a load rebuilds the list
    // in the same order; then each object's blocks are walked.
    const std::vector<_OBJECT*> used = objectPtrsMembers(&world.mainUsed);
    for (_OBJECT* object : used) {
        // Registration order is file order, and loading adds the objects to the used list in file
        // order. Registering the records during the walks would instead order them by which object
        // refers to which.
        if (!isSkipped(world, object))
            registry.addLive(kChunkObject, kObjectRecordBytes, uint64_t(object->sObjNr));
    }
    Collector collector(registry, world);
    for (_OBJECT* object : used) {
        if (!isSkipped(world, object))
            collector.run(object->sObjNr);
    }
}

std::vector<uint8_t> sm_encodeChunks(CMemChunks& registry)
{
    std::vector<uint8_t> out;
    // Only a first guess at the size, to save reallocations; the vector grows if it is too small.
    out.reserve(size_t(registry.count()) * 64 + 1024);
    Encoder encoder(registry, objectWorld(), out);
    for (int32_t i = 0; i < registry.count(); ++i)
        encoder.chunk(registry.entry(i));
    return out;
}

bool sm_writeChunks(CMemChunks& registry, CChunkFile& file)
{
    const std::vector<uint8_t> data = sm_encodeChunks(registry);
    // The chunk file takes the length as a signed 32-bit value, so more than 2147483647 bytes
    // cannot be handed over.
    if (data.size() > size_t(std::numeric_limits<int32_t>::max())) {
        file.setError("sm_writeChunks: %zu bytes of objects do not fit a chunk", data.size());
        return false;
    }
    if (!file.addNamedChunk("[chunks]"))
        return false;
    // With no objects the chunk is still created, without data. sm_readObjects() accepts that as a
    // save with zero objects, whereas a missing chunk is an error there.
    return data.empty() || file.writeChunkData(data.data(), int32_t(data.size()));
}

// ---- parsing ---------------------------------------------------------------------------------------

namespace {

// A decoded list header. The cells are named by key, and the members are found from the head cell
// through the saved items, not through this record.
struct SavedList {
    uint32_t flags = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    std::string reservation;
    uint32_t headCell = 0;
    uint32_t tailCell = 0;
    uint32_t nodeTable = 0;
};

// All three are keys, with 0 for none; fillList() follows next and object.
struct SavedItem {
    uint32_t next = 0;
    uint32_t prev = 0;
    uint32_t object = 0;
};

// Object numbers as read, with 0xFFFF still in place for empty elements; createBlock() drops
// those.
struct SavedSet {
    std::vector<uint16_t> numbers;
};

// A type of its own around one key, so that the variant can tell a cell from the other kinds.
struct SavedCell {
    uint32_t item = 0;
};

using SavedBlock = std::variant<std::unique_ptr<_OBJECT>, PathPointArray, PathSegmentArray, _BUILDLIST, _CMDLISTHEADER,
                                _GROUPCMD, std::string, SavedList, SavedItem, SavedCell, ThreeFloats,
                                std::unique_ptr<_OBJEXT>, SavedSet>;

// The object record of a staged block; null for other kinds.
const _OBJECT* savedObject(const SavedBlock& block)
{
    const auto* object = std::get_if<std::unique_ptr<_OBJECT>>(&block);
    // The pointer is owned by the block and stays valid when the block is moved, as only the
    // unique_ptr changes hands.
    return object ? object->get() : nullptr;
}

}  // namespace

struct SavedObjects::Data {
    struct Record {
        int32_t type = 0;
        uint32_t key = 0;
        int32_t size = 0;
        SavedBlock block;
    };
    // In file order, which decides the order of the rebuilt used list.
    std::vector<Record> records;
    // Holds indexes because the vector may reallocate while records are added.
    std::unordered_map<uint32_t, uint32_t> byKey;  // key -> record index
    int32_t objects = 0;
};

SavedObjects::SavedObjects() : data(std::make_unique<Data>()) {}
// Defined here because Data is complete only in this place, and deleting it needs the complete
// type.
SavedObjects::~SavedObjects() = default;

int32_t SavedObjects::objectCount() const
{
    return data->objects;
}

int32_t SavedObjects::recordCount() const
{
    return int32_t(data->records.size());
}

namespace {

class ByteReader {
public:
    // Carries no end and checks no bounds: checkSize() must have accepted the payload before
    // anything is read from it.
    explicit ByteReader(const uint8_t* data) : m_p(data) {}
    uint8_t u8() { return *m_p++; }
    uint16_t u16()
    {
        const uint16_t v = getLE16(m_p);
        m_p += 2;
        return v;
    }
    uint32_t u32()
    {
        const uint32_t v = getLE32(m_p);
        m_p += 4;
        return v;
    }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    void bytes(void* out, size_t n)
    {
        std::memcpy(out, m_p, n);
        m_p += n;
    }

private:
    const uint8_t* m_p;
};

_ticker readTicker(ByteReader& r)
{
    _ticker t;
    t.period = r.i32();
    t.elapsed = r.i32();
    // Every non-zero byte counts as set, like the treatment of the tickers inside the object
    // record.
    t.repeat = r.u8() != 0;
    t.paused = r.u8() != 0;
    t.ticks = r.i16();
    return t;
}

_REFOBJ readRef(ByteReader& r)
{
    _REFOBJ ref;
    ref.sObjNr = r.i16();
    ref.sPad = r.i16();
    ref.lUniqueId = r.i32();
    return ref;
}

_OBJEXT readObjExt(ByteReader& r)
{
    // Reads the 192 bytes in the order writeObjExt() wrote them; changing one function means
    // changing the other and the size in checkSize().
    _OBJEXT e{};
    r.bytes(e.gpeTable, sizeof e.gpeTable);
    for (int32_t* v : {&e.sq_iImpulseId, &e.sq_iBattleZoneId, &e.sq_iState, &e.sq_iPriority, &e.sq_iPurpose,
                       &e.lDefensiveDelay, &e.lOffensiveDelay, &e.lWord108, &e.lWord112})
        *v = r.i32();
    e.cByte116 = r.u8();
    e.cByte117 = r.u8();
    r.bytes(e.pad118, sizeof e.pad118);
    e.sWord120 = r.i16();
    e.sPreferredTargetType = r.i16();
    e.lWord124 = r.i32();
    e.lFlags = r.u32();
    e.sFormationKind = r.i16();
    e.sFormationWidth = r.i16();
    e.microAiTicker = readTicker(r);
    e.sMemberCount = r.i16();
    r.bytes(e.pad150, sizeof e.pad150);
    e.lWord152 = r.i32();
    e.sAngle = r.i16();
    r.bytes(e.pad158, sizeof e.pad158);
    e.lLastPosX = r.i32();
    e.lLastPosY = r.i32();
    e.lastMember = readRef(r);
    e.preferredTarget = readRef(r);
    e.lTime = r.i32();
    e.lSettleTime = r.i32();
    return e;
}

_GROUPCMD readGroupCmd(ByteReader& r)
{
    // The object list, text and link fields hold file keys after this, not handles. They stay keys
    // until Applier::fixUp() resolves them.
    _GROUPCMD cmd{};
    cmd.sCode = r.i16();
    cmd.sWord2 = r.i16();
    cmd.lFlags = r.u32();
    for (int32_t* v : {&cmd.lX, &cmd.lY, &cmd.lDestX, &cmd.lDestY, &cmd.lSecondX, &cmd.lSecondY, &cmd.lPatrolX,
                       &cmd.lPatrolY, &cmd.lFormationSlot})
        *v = r.i32();
    for (int16_t& v : cmd.sParams)
        v = r.i16();
    cmd.sOpsId = r.i32();
    cmd.hObjects = r.u32();
    cmd.ref = readRef(r);
    r.bytes(cmd.pad68, sizeof cmd.pad68);
    cmd.hTexts[0] = r.u32();
    cmd.hTexts[1] = r.u32();
    cmd.hNext = r.u32();
    cmd.hPrev = r.u32();
    return cmd;
}

std::string faultText(const char* text, ...) __attribute__((format(printf, 1, 2)));
std::string faultText(const char* text, ...)
{
    // Longer messages are cut to 255 characters; vsnprintf writes the terminator in any case.
    char buffer[256];
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, sizeof buffer, text, args);
    va_end(args);
    return buffer;
}

// The size a record of the kind must have; false with the fault when it has another.
bool checkSize(int32_t type, uint32_t size, std::string& fault)
{
    // Shared by the kinds with one possible size. These sizes are what allows decodeBlock() to
    // read without bounds checks.
    const auto fixed = [&](uint32_t want) {
        if (size == want)
            return true;
        fault = faultText("a block of kind %d has %u bytes, not %u", type, size, want);
        return false;
    };
    switch (type) {
    case kChunkObject: return fixed(kObjectRecordBytes);
    case kChunkBuildList: return fixed(160);
    case kChunkCmdList: return fixed(12);
    case kChunkGroupCmd: return fixed(92);
    case kChunkObjectPtrs: return fixed(kListHeaderBytes);
    case kChunkListItem: return fixed(12);
    case kChunkListCell: return fixed(4);
    case kChunkThreeFloats: return fixed(12);
    case kChunkObjExt: return fixed(192);
    case kChunkPathPoints:
    case kChunkPathLengths:
        // Whole entries of 8 bytes, at least one and at most 32767, which is 262136 bytes. A size
        // of 20 fails because it would end inside the third entry.
        if (size > 0 && size % 8 == 0 && size / 8 <= uint32_t(INT16_MAX))
            return true;
        fault = faultText("a path block of %u bytes", size);
        return false;
    case kChunkText:
        // At least the terminator must be there, since decodeBlock() looks at the last byte.
        if (size >= 1 && size <= uint32_t(kMaxTextBytes))
            return true;
        fault = faultText("a text of %u bytes", size);
        return false;
    default:
        // Must be tested here: decodeBlock() takes the remaining kinds for reference sets without
        // asking again.
        if (!isRefSetType(type)) {
            fault = faultText("unknown block kind %d", type);
            return false;
        }
        if (size > 0 && size % 2 == 0)
            return true;
        fault = faultText("a reference set of %u bytes", size);
        return false;
    }
}

// Decodes one record's payload (size already checked); false with the fault when its contents
// break the format's limits.
bool decodeBlock(int32_t type, const uint8_t* p, uint32_t size, SavedBlock& out, std::string& fault)
{
    ByteReader r(p);
    switch (type) {
    case kChunkObject: {
        // Copy of the image; the tickers' flag bytes become 0 or 1 first.
        uint8_t image[kObjectRecordBytes];
        // The flags are corrected in a byte copy, before the bytes become an _OBJECT whose flags
        // are read as true or false. A flag byte of 7 becomes 1.
        std::memcpy(image, p, sizeof image);
        for (const TickerRange& range : kTickerRanges) {
            for (int32_t i = 0; i < range.count; ++i) {
                // Base of the range, plus 12 bytes for each ticker before this one, plus the
                // offset of repeat; paused is the next byte.
                uint8_t* flags = image + range.offset + size_t(i) * sizeof(_ticker) + offsetof(_ticker, repeat);
                flags[0] = flags[0] != 0;
                flags[1] = flags[1] != 0;
            }
        }
        auto saved = std::make_unique<_OBJECT>();
        std::memcpy(static_cast<void*>(saved.get()), image, sizeof *saved);
        const _OBJECT& object = *saved;
        // Checked before anything else uses it: the number later indexes the table of seen objects
        // and selects the pool slot to overwrite.
        if (!isObjectNumber(object.sObjNr)) {
            fault = faultText("object number %d out of range", object.sObjNr);
            return false;
        }
        for (const HandlerSlot& slot : kHandlerSlots) {
            const int32_t index = int32_t(wordAt(object, slot.offset));
            // -1 stands for no handler and is allowed; others must lie inside the handler table.
            if (index < -1 || index >= kProcessFnCount) {
                fault = faultText("object %d: handler index %d out of range", object.sObjNr, index);
                return false;
            }
        }
        out = std::move(saved);
        return true;
    }
    case kChunkPathPoints: {
        PathPointArray points(size / 8);
        for (_vector2D& point : points) {
            point.x = r.f32();
            point.y = r.f32();
        }
        out = std::move(points);
        return true;
    }
    case kChunkPathLengths: {
        PathSegmentArray segments(size / 8);
        for (_PATHSEGMENT& segment : segments) {
            segment.length = r.f32();
            segment.flags = r.u16();
            segment.route = r.u16();
        }
        out = std::move(segments);
        return true;
    }
    case kChunkBuildList: {
        _BUILDLIST list{};
        for (int16_t& v : list.sTypes)
            v = r.i16();
        for (int16_t& v : list.sCounts)
            v = r.i16();
        for (int16_t& v : list.sValues)
            v = r.i16();
        for (int32_t& v : list.lTags)
            v = r.i32();
        out = list;
        return true;
    }
    case kChunkCmdList: {
        _CMDLISTHEADER header{};
        header.hFirst = r.u32();
        header.hLast = r.u32();
        header.hThird = r.u32();
        out = header;
        return true;
    }
    case kChunkGroupCmd: out = readGroupCmd(r); return true;
    case kChunkText:
        // Tested before the string is built, because the constructor reads up to the first zero
        // byte and would otherwise run past the payload.
        if (p[size - 1] != 0) {
            fault = "a text without its terminator";
            return false;
        }
        out = std::string(reinterpret_cast<const char*>(p));
        return true;
    case kChunkObjectPtrs: {
        SavedList list;
        list.flags = r.u32();
        list.count = r.i32();
        list.capacity = r.i32();
        char reservation[kObjectPtrsReservationBytes];
        r.bytes(reservation, sizeof reservation);
        // The last byte is forced to zero, so the conversion to a string ends inside the buffer
        // even if the file has no terminator.
        reservation[sizeof reservation - 1] = 0;
        list.reservation = reservation;
        list.headCell = r.u32();
        list.tailCell = r.u32();
        list.nodeTable = r.u32();
        // The capacity is copied into the live list later, so it has to be positive and within the
        // limit here.
        if (list.capacity <= 0 || list.capacity > kObjectPtrsCapacity) {
            fault = faultText("an object list of capacity %d", list.capacity);
            return false;
        }
        out = list;
        return true;
    }
    case kChunkListItem: {
        SavedItem item;
        item.next = r.u32();
        item.prev = r.u32();
        item.object = r.u32();
        out = item;
        return true;
    }
    case kChunkListCell: out = SavedCell{r.u32()}; return true;
    case kChunkThreeFloats: {
        ThreeFloats floats{};
        for (float& v : floats)
            v = r.f32();
        out = floats;
        return true;
    }
    case kChunkObjExt: out = std::make_unique<_OBJEXT>(readObjExt(r)); return true;
    default: {
        SavedSet set;
        set.numbers.resize(size / 2);
        for (uint16_t& number : set.numbers) {
            number = r.u16();
            // createBlock() indexes its table of placed objects with this number; 0xFFFF is let
            // through because it is filtered out there.
            if (number != kNoElement && number >= kObjectNumbers) {
                fault = faultText("a reference set names object %u", number);
                return false;
            }
        }
        out = std::move(set);
        return true;
    }
    }
}

// Checks that the keys of the records name blocks of the right kinds and that no chain of
// links loops.
class LinkChecker {
public:
    explicit LinkChecker(const SavedObjects::Data& data) : m_data(data) {}

    bool run(std::string& fault)
    {
        // Stops at the first record with a fault, so the message names the earliest one in the
        // file.
        for (const auto& record : m_data.records) {
            if (!checkRecord(record))
                break;
        }
        // Only with all keys proven good: the loop search uses lookups that throw for a missing
        // key or a block of the wrong kind.
        if (m_fault.empty())
            checkLoops();
        fault = m_fault;
        return m_fault.empty();
    }

private:
    bool expect(uint32_t key, int32_t type, const char* what, uint32_t owner)
    {
        // Key 0 means no link and is fine. Once a fault is recorded later calls do nothing, so the
        // first message is kept and callers may ignore the answers.
        if (key == 0 || !m_fault.empty())
            return m_fault.empty();
        const auto found = m_data.byKey.find(key);
        if (found == m_data.byKey.end()) {
            m_fault = faultText("%s of block %u: key %u names no block", what, owner, key);
            return false;
        }
        const int32_t actual = m_data.records[found->second].type;
        // The kind matters as much as the existence, since the later steps take the block out of
        // the variant by its expected type.
        if (actual != type) {
            m_fault = faultText("%s of block %u: key %u names a block of kind %d, not %d", what, owner, key, actual, type);
            return false;
        }
        return true;
    }

    bool checkRecord(const SavedObjects::Data::Record& record)
    {
        const uint32_t owner = record.key;
        if (const _OBJECT* object = savedObject(record.block)) {
            // The slots still hold the keys from the file, in the places where the live record has
            // handles.
            for (const KeySlot& slot : kKeySlots)
                expect(wordAt(*object, slot.offset), slot.type, "an object slot", owner);
            checkPath(*object);
        } else if (const auto* header = std::get_if<_CMDLISTHEADER>(&record.block)) {
            for (uint32_t k : {header->hFirst, header->hLast, header->hThird})
                expect(k, kChunkGroupCmd, "a command list", owner);
        } else if (const auto* cmd = std::get_if<_GROUPCMD>(&record.block)) {
            expect(cmd->hObjects, kChunkObjectPtrs, "a command's object list", owner);
            expect(cmd->hTexts[0], kChunkText, "a command's text", owner);
            expect(cmd->hTexts[1], kChunkText, "a command's text", owner);
            expect(cmd->hNext, kChunkGroupCmd, "a command's link", owner);
            expect(cmd->hPrev, kChunkGroupCmd, "a command's link", owner);
        } else if (const auto* list = std::get_if<SavedList>(&record.block)) {
            expect(list->headCell, kChunkListCell, "an object list's head", owner);
            expect(list->tailCell, kChunkListCell, "an object list's tail", owner);
        } else if (const auto* item = std::get_if<SavedItem>(&record.block)) {
            expect(item->next, kChunkListItem, "a list item's link", owner);
            expect(item->prev, kChunkListItem, "a list item's link", owner);
            expect(item->object, kChunkObject, "a list item's object", owner);
        } else if (const auto* cell = std::get_if<SavedCell>(&record.block)) {
            expect(cell->item, kChunkListItem, "a list cell", owner);
        }
        return m_fault.empty();
    }

    // The path blocks hold as many entries as the record counts, and the index lies inside them.
    void checkPath(const _OBJECT& object)
    {
        // After a failed expect() a path key may name any kind of block, and the std::get below
        // would throw.
        if (!m_fault.empty())
            return;
        // The index may equal the count: with 5 points 0 to 5 are accepted, where 5 is one past
        // the last.
        if (object.sPathCount < 0 || object.sPathIndex < 0 || object.sPathIndex > object.sPathCount) {
            m_fault = faultText("object %d: path index %d of %d points", object.sObjNr, object.sPathIndex,
                                object.sPathCount);
            return;
        }
        const auto entries = [this](uint32_t key) -> size_t {
            const auto found = m_data.byKey.find(key);
            // The largest size_t marks a slot without a block, which is allowed; only blocks that
            // exist are compared with the count.
            if (key == 0 || found == m_data.byKey.end())
                return size_t(-1);
            const SavedBlock& block = m_data.records[found->second].block;
            if (const auto* points = std::get_if<PathPointArray>(&block))
                return points->size();
            return std::get<PathSegmentArray>(block).size();
        };
        for (uint32_t key : {object.hPathPoints, object.hPathLengths}) {
            const size_t n = entries(key);
            // A count of 5 needs a block of 5 entries, that is 40 bytes. A path block attached to
            // a record with count 0 fails here as well.
            if (n != size_t(-1) && n != size_t(object.sPathCount)) {
                m_fault = faultText("object %d: a path block of %zu entries for %d points", object.sObjNr, n,
                                    object.sPathCount);
                return;
            }
        }
    }

    // Follows every chain of next links and of previous links; a chain that comes back to a
    // block it passed loops.
    template <typename T>
    void checkChains(uint32_t T::*link, const char* what)
    {
        // Shared by all walks of one call, so a block is walked once even when many records lead
        // to it, and long chains cost linear time.
        std::unordered_map<uint32_t, uint8_t> state;  // 1 on the current walk, 2 finished
        std::vector<uint32_t> walk;
        for (const auto& record : m_data.records) {
            // A block visited by an earlier walk is finished and needs no walk of its own.
            if (!std::holds_alternative<T>(record.block) || state.count(record.key))
                continue;
            walk.clear();
            for (uint32_t key = record.key; key;) {
                const auto [where, fresh] = state.emplace(key, 1);
                if (!fresh) {
                    // State 1 means that this same walk passed the block before. For A to B to C
                    // and back to B, the walk from A marks all three and then finds B in state 1.
                    // State 2 means an earlier walk followed the rest to its end, so this one can
                    // stop.
                    if (where->second == 1) {
                        m_fault = faultText("%s loop at block %u", what, key);
                        return;
                    }
                    break;
                }
                walk.push_back(key);
                const auto& next = m_data.records[m_data.byKey.at(key)];
                key = std::get<T>(next.block).*link;
            }
            // Marked only after the walk has ended; during it the 1 is what makes a loop visible.
            for (uint32_t key : walk)
                state[key] = 2;
        }
    }

    void checkLoops()
    {
        // Next and previous links are followed separately. Two neighbours that point at each other
        // are normal, and only a loop along one direction would keep fillList() or a chain walk
        // from ending.
        checkChains(&SavedItem::next, "list items");
        if (m_fault.empty())
            checkChains(&SavedItem::prev, "list items");
        if (m_fault.empty())
            checkChains(&_GROUPCMD::hNext, "commands");
        if (m_fault.empty())
            checkChains(&_GROUPCMD::hPrev, "commands");
    }

    const SavedObjects::Data& m_data;
    std::string m_fault;
};

}  // namespace

bool sm_parseChunks(const uint8_t* data, size_t size, SavedObjects& out, std::string& fault)
{
    // All decoding goes into a private stage, so on any fault out keeps what it had.
    auto staged = std::make_unique<SavedObjects::Data>();
    std::vector<uint8_t> seen(kObjectNumbers, 0);
    size_t pos = 0;
    fault.clear();
    for (int32_t n = 0; pos < size; ++n) {
        // pos never exceeds size, so the unsigned subtraction cannot wrap.
        if (size - pos < size_t(kRecordHeaderBytes)) {
            fault = faultText("[chunks] ends inside the head of record %d", n);
            return false;
        }
        const int32_t type = getLE16(data + pos);
        const uint32_t key = getLE32(data + pos + 2);
        const uint32_t blockSize = getLE32(data + pos + 6);
        pos += kRecordHeaderBytes;
        // Compared with the bytes that are left and not by adding to pos, so a huge size from the
        // file cannot overflow a sum.
        if (blockSize > size - pos) {
            fault = faultText("[chunks] ends inside record %d (kind %d, %u bytes, %zu left)", n, type, blockSize,
                           size - pos);
            return false;
        }
        std::string why;
        SavedBlock block;
        // The size check must run first; decodeBlock() trusts the size it is given.
        if (!checkSize(type, blockSize, why) || !decodeBlock(type, data + pos, blockSize, block, why)) {
            fault = faultText("record %d: %s", n, why.c_str());
            return false;
        }
        pos += blockSize;
        // 0 is the mark for no block in all links, so no block may carry it.
        if (key == 0) {
            fault = faultText("record %d: key 0", n);
            return false;
        }
        // The index is that of the record appended below, so nothing may be added to the vector in
        // between.
        if (!staged->byKey.emplace(key, uint32_t(staged->records.size())).second) {
            fault = faultText("key %u saved twice", key);
            return false;
        }
        if (const _OBJECT* object = savedObject(block)) {
            // Two records with one number would both be placed in the same pool slot and enter it
            // in the lists twice.
            if (seen[size_t(object->sObjNr)]++) {
                fault = faultText("object %d saved twice", object->sObjNr);
                return false;
            }
            ++staged->objects;
        }
        staged->records.push_back({type, key, int32_t(blockSize), std::move(block)});
    }
    // Links can point forwards in the file, so they are checked only when all records are known.
    if (!LinkChecker(*staged).run(fault))
        return false;
    out.data = std::move(staged);
    return true;
}

// ---- applying ----------------------------------------------------------------------------------------

namespace {

class Applier {
public:
    Applier(SavedObjects::Data& data, CObjectWorld& world) : m_data(data), m_world(world) {}

    void run()
    {
        // Three passes, whose order matters. Objects come first because reference sets are built
        // from placed objects. All blocks are created before any link is resolved, because a key
        // may name a record further on. The registry maps keys to new blocks and is of no use
        // afterwards.
        m_placed.assign(kObjectNumbers, 0);
        for (const auto& record : m_data.records)
            if (const _OBJECT* object = savedObject(record.block))
                placeObject(record, *object);
        for (auto& record : m_data.records)
            createBlock(record);
        for (auto& record : m_data.records)
            fixUp(record);
        m_registry.destroy();
    }

private:
    uint32_t resolve(uint32_t key) { return m_registry.resolve(key); }

    _OBJECT* resolveObject(uint32_t key)
    {
        const CMemChunk* chunk = m_registry.chunkOfKey(key);
        // Blocks of objects are registered as number + 1, so object 0 has block 1 and cannot be
        // confused with 0 for none.
        return chunk && chunk->type == kChunkObject ? m_world.mainObject(int32_t(chunk->block) - 1) : nullptr;
    }

    void placeObject(const SavedObjects::Data::Record& record, const _OBJECT& saved)
    {
        // Overwrites the pool slot that belongs to the saved number, so objects keep their numbers
        // across a save.
        _OBJECT* slot = m_world.mainObject(saved.sObjNr);
        *slot = saved;
        // The indexes are read from the saved record, as the slot's own words are being replaced.
        // The key slots still hold file keys until fixUp().
        for (const HandlerSlot& handler : kHandlerSlots)
            setWordAt(*slot, handler.offset, handlerHandle(int32_t(wordAt(saved, handler.offset)), handler.kind));
        if (slot->sLockParty != kScriptLock)
            slot->sLockParty = -1;
        // Cleared whatever the file says, since these words would name things of the process that
        // wrote it.
        slot->hBackLinks = 0;
        slot->hRememberedTarget = 0;
        slot->hAuxObject = 0;
        slot->bSelected = 0;
        slot->line.lClassWord = 0;
        slot->line3D.lClassWord = 0;
        // Moves the record from the free list to the used list and enters it in the draw and cvp
        // lists. Nothing here empties those lists first; the objects are added to the world as it
        // stands.
        removeFromObjectPtrs(&m_world.mainFree, slot);
        addToObjectPtrs(slot, &m_world.mainUsed);
        addToObjectPtrs(slot, &m_world.drawList);
        addToObjectPtrs(slot, &m_world.cvpList);
        // The opsid map gets back exactly the objects it named: members of a group share their
        // key, and only the holder carried bit 16.
        if (slot->lObjAttribs4 & kAttr4SavedPartyList)
            addToObjectPtrs(slot, &m_world.partyList);
        // Objects of the push circle type go into the map even without the saved bit.
        if (slot->sGroup == kPushCircleType || (slot->lObjAttribs4 & kAttr4SavedOpsId))
            m_world.opsIds.insert(slot->sOpsId, slot);
        // Both bits have done their work and must not remain in the running object.
        slot->lObjAttribs4 &= ~(kAttr4SavedOpsId | kAttr4SavedPartyList);
        m_registry.add(record.size, record.key, kChunkObject, uint32_t(saved.sObjNr) + 1);
        m_placed[size_t(saved.sObjNr)] = 1;
    }

    template <typename T>
    static std::unique_ptr<T> copyOf(const SavedBlock& block)
    {
        // The store gets its own copy. The staged records stay complete, which matters because the
        // fix-up still reads lists, items and cells from them.
        return std::make_unique<T>(std::get<T>(block));
    }

    void createBlock(SavedObjects::Data::Record& record)
    {
        uint32_t handle = 0;
        switch (record.type) {
        case kChunkObject: return;
        case kChunkPathPoints:
            handle = pathPointStore().add(copyOf<PathPointArray>(record.block));
            break;
        case kChunkPathLengths:
            handle = pathSegmentStore().add(copyOf<PathSegmentArray>(record.block));
            break;
        case kChunkBuildList: handle = m_world.buildLists.add(copyOf<_BUILDLIST>(record.block)); break;
        case kChunkCmdList: handle = m_world.cmdLists.add(copyOf<_CMDLISTHEADER>(record.block)); break;
        case kChunkGroupCmd: handle = m_world.groupCmds.add(copyOf<_GROUPCMD>(record.block)); break;
        case kChunkText: handle = m_world.cmdTexts.add(copyOf<std::string>(record.block)); break;
        case kChunkThreeFloats: handle = m_world.threeFloats.add(copyOf<ThreeFloats>(record.block)); break;
        case kChunkObjExt:
            handle = m_world.objExts.add(std::make_unique<_OBJEXT>(*std::get<std::unique_ptr<_OBJEXT>>(record.block)));
            break;
        case kChunkObjectPtrs: {
            const SavedList& saved = std::get<SavedList>(record.block);
            // Created empty: the members can be added only when all blocks are registered, so
            // fillList() does that in the next pass.
            _OBJECTPTRS* list = createObjectPtrs(false, 0);
            list->capacity = saved.capacity;
            std::snprintf(list->reservation, sizeof list->reservation, "%s", saved.reservation.c_str());
            handle = objectPtrsHandle(list);
            break;
        }
        case kChunkListItem:
        case kChunkListCell:
            // Items and cells become memberships of their lists in the fix-up.
            handle = 1;
            break;
        default: {
            auto set = std::make_unique<CObjectVector>();
            for (uint16_t number : std::get<SavedSet>(record.block).numbers) {
                // Empty elements and objects that the file does not hold are dropped, so positions
                // are not kept. {4, 0xFFFF, 9} becomes a set of two when both objects were placed.
                if (number != kNoElement && m_placed[number])
                    set->add(m_world.mainObject(number));
            }
            handle = m_world.refSets.add(std::move(set));
            break;
        }
        }
        // From here on the key resolves to the new handle.
        m_registry.add(record.size, record.key, record.type, handle);
    }

    void fixUp(SavedObjects::Data::Record& record)
    {
        switch (record.type) {
        case kChunkObject: {
            // The record in the pool is changed in place, each key word being replaced by the new
            // handle. This may happen only once, as a second pass would take handles for keys.
            _OBJECT* object = m_world.mainObject(savedObject(record.block)->sObjNr);
            for (const KeySlot& slot : kKeySlots)
                setWordAt(*object, slot.offset, resolve(wordAt(*object, slot.offset)));
            break;
        }
        case kChunkCmdList: {
            // The block is found through its own key, since the staged record does not know the
            // handle it was given.
            _CMDLISTHEADER* header = m_world.cmdLists.peek(m_registry.chunkOfKey(record.key)->block);
            header->hFirst = resolve(header->hFirst);
            header->hLast = resolve(header->hLast);
            header->hThird = resolve(header->hThird);
            break;
        }
        case kChunkGroupCmd: {
            _GROUPCMD* cmd = m_world.groupCmds.peek(m_registry.chunkOfKey(record.key)->block);
            cmd->hObjects = resolve(cmd->hObjects);
            cmd->hTexts[0] = resolve(cmd->hTexts[0]);
            cmd->hTexts[1] = resolve(cmd->hTexts[1]);
            cmd->hNext = resolve(cmd->hNext);
            cmd->hPrev = resolve(cmd->hPrev);
            break;
        }
        case kChunkObjectPtrs: fillList(record); break;
        default: break;
        }
    }

    // The members in the order of the items from the head cell; then the saved flags.
    void fillList(const SavedObjects::Data::Record& record)
    {
        const SavedList& saved = std::get<SavedList>(record.block);
        _OBJECTPTRS* list = objectPtrsFromHandle(m_registry.chunkOfKey(record.key)->block);
        const SavedCell* head = blockOf<SavedCell>(saved.headCell);
        // The free-when-empty flag is held back while the list is being filled and comes back with
        // the saved flags at the end. The in-use flag is never taken from the file.
        list->flags = saved.flags & ~(kObjectPtrsInUse | kObjectPtrsFreeWhenEmpty);
        for (uint32_t key = head ? head->item : 0; key;) {
            // The pointer can be used without a test, and the loop ends, because LinkChecker has
            // verified each link's kind and found no loop in the next links.
            const SavedItem& item = *blockOf<SavedItem>(key);
            m_registry.resolve(key);
            // An item whose object is not in the save is passed over, and the walk goes on with
            // the one after it.
            if (_OBJECT* object = resolveObject(item.object))
                addToObjectPtrs(object, list);
            key = item.next;
        }
        list->flags = saved.flags & ~kObjectPtrsInUse;
    }

    template <typename T>
    const T* blockOf(uint32_t key) const
    {
        const auto found = m_data.byKey.find(key);
        // Gives null both for an unknown key, 0 included, and for a block of another type.
        return found == m_data.byKey.end() ? nullptr : std::get_if<T>(&m_data.records[found->second].block);
    }

    SavedObjects::Data& m_data;
    CObjectWorld& m_world;
    CMemChunks m_registry;
    // Indexed by object number; 1 once placeObject() has filled the slot.
    std::vector<uint8_t> m_placed;  // object numbers the file holds
};

}  // namespace

void sm_applyChunks(SavedObjects& saved)
{
    // Expects the result of a successful sm_parseChunks(): the links are followed here without
    // being checked again.
    Applier(*saved.data, objectWorld()).run();
}

bool sm_readObjects(CChunkFile& file, std::string* fault)
{
    std::string why;
    std::vector<uint8_t> data;
    bool ok = file.findChunk("[chunks]");
    if (!ok) {
        why = "no [chunks]";
    } else {
        const int32_t size = file.getChunkDataSize();
        // A negative size means failure; it is clamped so that it does not become a huge unsigned
        // length before the test below.
        data.resize(size_t(std::max(size, 0)));
        // Size 0 skips the read and leads to a successful load of no objects.
        ok = size >= 0 && (size == 0 || (file.seekChunkData(0) && file.readChunkData(size, data.data())));
        if (!ok)
            why = faultText("[chunks] cannot be read: %s", file.getError());
    }
    SavedObjects saved;
    // After a failed read the parser is not called, so the reason found above is kept. The world
    // is changed only if the whole chunk has passed.
    ok = ok && sm_parseChunks(data.data(), data.size(), saved, why);
    if (ok)
        sm_applyChunks(saved);
    if (fault)
        *fault = ok ? std::string() : why;
    return ok;
}

// ---- the canonical dump ------------------------------------------------------------------------------

namespace {

uint64_t fnv1a(const void* data, size_t n)
{
    // The result depends on the order of the bytes and not just on their values; with n 0 it is
    // the starting value.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        hash ^= static_cast<const uint8_t*>(data)[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

class Dumper {
public:
    explicit Dumper(CObjectWorld& world) : m_world(world) {}

    std::string run()
    {
        // The list order is printed first; the objects then follow by number, so their sections do
        // not depend on that order.
        line("used:");
        forEachObjectPtr(&m_world.mainUsed, [this](_OBJECT* object) {
            append(" %d", object->sObjNr);
            return 0;
        });
        line("\nparty list:");
        forEachObjectPtr(&m_world.partyList, [this](_OBJECT* object) {
            append(" %d", object->sObjNr);
            return 0;
        });
        line("\n");
        for (int32_t number = 0; number < kObjectNumbers; ++number) {
            _OBJECT* object = m_world.mainObject(number);
            if (isInObjectPtrs(&m_world.mainUsed, object))
                dumpObject(*object);
            // Emptied after each object, so a shared block is printed under the first object that
            // mentions it.
            drain();
        }
        return std::move(m_out);
    }

private:
    // The order must match the letters in name(): a command list is "C", a command "K", a list
    // "L", an extension record "E" and a set "S".
    enum Kind { kCmdList, kCmd, kList, kExt, kSet };

    void append(const char* text, ...) __attribute__((format(printf, 2, 3)))
    {
        // One call adds at most 511 characters; longer output is put together from several calls.
        char buffer[512];
        va_list args;
        va_start(args, text);
        std::vsnprintf(buffer, sizeof buffer, text, args);
        va_end(args);
        m_out += buffer;
    }
    // Adds the text without a length limit and without a line break of its own.
    void line(const char* text) { m_out += text; }

    // The dump's name of a shared block: its kind and the order of its first mention.
    std::string name(Kind kind, uint32_t handle)
    {
        static const char* const kLetters = "CKLES";
        if (!handle)
            return "-";
        // Handles can differ between two runs, so they are replaced by a running number shared by
        // all kinds: the first block named gets 0, the next 1, whatever their letters. Only a
        // first mention queues the block for printing.
        auto [where, fresh] = m_ids.emplace(std::make_pair(int32_t(kind), handle), int32_t(m_ids.size()));
        if (fresh)
            m_queue.emplace_back(kind, handle);
        return std::string(1, kLetters[kind]) + std::to_string(where->second);
    }

    void dumpObject(const _OBJECT& object)
    {
        // A copy for the hash. Words that hold handles are replaced by table indexes or zeros, so
        // that the hash does not change just because a block got another handle.
        _OBJECT blank = object;
        for (const HandlerSlot& slot : kHandlerSlots)
            setWordAt(blank, slot.offset, uint32_t(handlerIndex(wordAt(object, slot.offset))));
        for (const KeySlot& slot : kKeySlots)
            setWordAt(blank, slot.offset, 0);
        blank.bSelected = 0;
        blank.hRememberedTarget = 0;
        blank.hBackLinks = 0;
        blank.hAuxObject = 0;
        append("object %d uid %d type %d party %d at %.3f,%.3f handlers %d,%d,%d,%d,%d record %016llx\n",
               object.sObjNr, object.lUniqueId, object.sGroup, object.sParty, double(object.fSubX),
               double(object.fSubY), int32_t(blank.hProcess), int32_t(blank.hDraw), int32_t(blank.hClick),
               int32_t(blank.hPointerEnter), int32_t(blank.hPointerLeave),
               static_cast<unsigned long long>(fnv1a(&blank, sizeof blank)));
        append("  opsid %d mapped %d\n", object.sOpsId, m_world.opsIds.find(object.sOpsId) == &object);
        if (const ThreeFloats* floats = m_world.threeFloats.peek(object.hThreeFloats))
            append("  floats %g %g %g\n", double((*floats)[0]), double((*floats)[1]), double((*floats)[2]));
        if (object.sPathCount > 0) {
            line("  path");
            for (const _vector2D& p : pathPointList(object))
                append(" %g,%g", double(p.x), double(p.y));
            line("\n  lengths");
            for (const _PATHSEGMENT& s : pathSegmentList(object))
                append(" %g/%u/%u", double(s.length), s.flags, s.route);
            line("\n");
        }
        if (const _BUILDLIST* list = m_world.buildLists.peek(object.hBuildList)) {
            line("  build");
            for (int32_t i = 0; i < kBuildListEntries; ++i)
                append(" %d*%d/%d/%d", list->sTypes[i], list->sCounts[i], list->sValues[i], list->lTags[i]);
            line("\n");
        }
        for (int32_t slot = 0; slot < 5; ++slot) {
            const CObjectVector* set = m_world.refSets.peek(object.hRefSets[slot]);
            // A set with no living element is left out, the same as a slot without a set.
            if (set && hasLiveEntry(*set))
                append("  set%d %s\n", slot, name(kSet, object.hRefSets[slot]).c_str());
        }
        append("  commands %s current %s squad %s ext %s\n", name(kCmdList, object.hCmdList).c_str(),
               name(kCmd, object.hCurrentCmd).c_str(), name(kList, object.hSquad).c_str(),
               name(kExt, object.hObjExt).c_str());
    }

    static bool hasLiveEntry(const CObjectVector& set)
    {
        return std::any_of(set.entries().begin(), set.entries().end(),
                           [](const _REFOBJ& ref) { return getRefObject(ref) != nullptr; });
    }

    void drain()
    {
        // Printing a block may name new ones, which join the end of the queue, so the blocks come
        // out breadth first. The loop ends because a block is queued only once.
        while (!m_queue.empty()) {
            const auto [kind, handle] = m_queue.front();
            m_queue.pop_front();
            dumpBlock(kind, handle);
        }
    }

    void dumpBlock(Kind kind, uint32_t handle)
    {
        // The block was named when it was queued, so this finds the old name and queues nothing.
        const std::string self = name(kind, handle);
        switch (kind) {
        case kCmdList:
            if (const _CMDLISTHEADER* header = m_world.cmdLists.peek(handle)) {
                // Each new name has an append of its own. Arguments within one call are evaluated
                // in no fixed order, which would leave the numbering open.
                append("%s first %s", self.c_str(), name(kCmd, header->hFirst).c_str());
                append(" last %s", name(kCmd, header->hLast).c_str());
                append(" third %s\n", name(kCmd, header->hThird).c_str());
            }
            break;
        case kCmd:
            if (const _GROUPCMD* cmd = m_world.groupCmds.peek(handle)) {
                append("%s code %d flags %u at %d,%d dest %d,%d second %d,%d patrol %d,%d slot %d params %d,%d,%d,%d "
                       "opsid %d ref %d/%d",
                       self.c_str(), cmd->sCode, cmd->lFlags, cmd->lX, cmd->lY, cmd->lDestX, cmd->lDestY,
                       cmd->lSecondX, cmd->lSecondY, cmd->lPatrolX, cmd->lPatrolY, cmd->lFormationSlot,
                       cmd->sParams[0], cmd->sParams[1], cmd->sParams[2], cmd->sParams[3], cmd->sOpsId,
                       cmd->ref.sObjNr, cmd->ref.lUniqueId);
                for (uint32_t text : cmd->hTexts) {
                    const std::string* value = m_world.cmdTexts.peek(text);
                    // A missing text prints null without quotes, so it differs from a text that
                    // consists of that word.
                    append(" text %s%s%s", value ? "\"" : "", value ? value->c_str() : "null", value ? "\"" : "");
                }
                append(" objects %s", name(kList, cmd->hObjects).c_str());
                append(" next %s", name(kCmd, cmd->hNext).c_str());
                append(" prev %s\n", name(kCmd, cmd->hPrev).c_str());
            }
            break;
        case kList:
            if (const _OBJECTPTRS* list = objectPtrsFromHandle(handle)) {
                append("%s flags %u capacity %d '%s' members", self.c_str(), list->flags, list->capacity,
                       list->reservation);
                forEachObjectPtr(list, [this](_OBJECT* member) {
                    append(" %d", member->sObjNr);
                    return 0;
                });
                line("\n");
            }
            break;
        case kExt:
            if (const _OBJEXT* ext = m_world.objExts.peek(handle)) {
                // Only a hash of the bytes is printed, so the dump shows that two extension
                // records differ but not in which field.
                append("%s %016llx\n", self.c_str(), static_cast<unsigned long long>(fnv1a(ext, sizeof *ext)));
            }
            break;
        case kSet:
            if (const CObjectVector* set = m_world.refSets.peek(handle)) {
                line(self.c_str());
                for (const _REFOBJ& ref : set->entries())
                    if (getRefObject(ref))
                        append(" %d/%d", ref.sObjNr, ref.lUniqueId);
                line("\n");
            }
            break;
        }
    }

    CObjectWorld& m_world;
    std::string m_out;
    // From kind and handle to the printed number. The kind is part of the key because handles of
    // different stores may be equal.
    std::map<std::pair<int32_t, uint32_t>, int32_t> m_ids;
    std::deque<std::pair<Kind, uint32_t>> m_queue;
};

}  // namespace

std::string sm_dumpObjectWorld()
{
    // Reads the world without changing it, so dumps taken before saving and after loading can be
    // compared as text.
    return Dumper(objectWorld()).run();
}

}  // namespace zq
