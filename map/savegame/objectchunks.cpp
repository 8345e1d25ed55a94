// The objects of a save game: which objects are saved, collecting them and their blocks into the
// registry, and writing `[chunks]`.
#include "map/savegame/objectchunks.h"

#include "map/savegame/objectchunklayout.h"
#include "behaviour/effects/objectsounds.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace zq {

using namespace chunklayout;

namespace {

// Compared with an object's sGroup: a match keeps the object out of the save whatever its handlers
// or effect code.
constexpr int32_t kNoSaveType = 72;
// Column of the type table read by isSkipped; values 2 to 7 in it leave the object out, any other
// value lets the remaining tests decide.
constexpr int32_t kColSkipKind = 115;
constexpr int32_t kColThreeFloats = 102;

// ---- which objects are saved ----

bool isSavedEffectCode(uint16_t code)
{
    // Codes without the top bit pass at once. Among those with it, just the five listed below are
    // saved: 0x8009 passes, 0x8008 does not.
    if (!(code & 0x8000))
        return true;
    return code == 0x8009 || code == 0x800A || code == 0x800B || code == 0x800C || code == 0x810F;
}

// Shared by both entry points and the collector, so the same objects are left out whether they are
// named directly or reached through a list. The null test must stay first, since the later tests
// read the record.
bool isSkipped(const CObjectWorld& world, const _OBJECT* object)
{
    if (!object || !world.isMainRecord(object))
        return true;
    const int32_t kind = typeLong(object->sGroup, kColSkipKind);
    if (kind >= 2 && kind <= 7)
        return true;
    if (object->sGroup == kNoSaveType)
        return true;
    // A handler outside the table is saved as -1; only the one the type's row names comes back.
    for (const HandlerSlot& slot : kHandlerSlots) {
        // Just the process and draw handlers can disqualify an object. An unknown handler in a
        // slot of another kind does not keep the object from being saved.
        if (slot.kind != HandlerKind::Process && slot.kind != HandlerKind::Draw)
            continue;
        const uint32_t handle = wordAt(*object, slot.offset);
        if (handlerIndex(handle) == kHandlerUnknown && handle != typeOnlyHandler(object->sGroup, slot.kind))
            return true;
    }
    return !isSavedEffectCode(uint16_t(object->sGfxRow));
}

// ---- collecting ----

uint64_t cellIdentity(uint32_t list, bool tail)
{
    // Packs a list handle and the choice of end into one identity, so both cells of a list can be
    // registered apart. List 5 gives 10 for the head and 11 for the tail; Encoder::listCell undoes
    // it with a shift and a mask.
    return (uint64_t(list) << 1) | (tail ? 1u : 0u);
}

// Size of a text as saved, terminator included: "abc" gives 4 and an empty text 1. Counting stops
// at the first zero byte and is capped so that the total never exceeds kMaxTextBytes.
// Encoder::text uses the same function, so registered and written sizes agree.
int32_t textBytes(const std::string& text)
{
    return int32_t(std::min<size_t>(std::strlen(text.c_str()), kMaxTextBytes - 1)) + 1;
}

// The walks of the collection, run from an explicit stack in the order a recursive walk would
// take (so long chains and lists need no deep recursion).
class Collector {
public:
    Collector(CMemChunks& registry, CObjectWorld& world) : m_registry(registry), m_world(world) {}

    // Drains the stack completely before returning, so one collector can serve many objects in
    // turn. Every walk accepts a zero handle or finds out for itself that there is nothing to do,
    // which lets callers push links unchecked.
    void run(int32_t objectNumber)
    {
        push(Walk::Object, uint32_t(objectNumber));
        while (!m_stack.empty()) {
            // The task is copied out before the pop, because the walk it starts pushes onto the
            // same vector and may move its storage.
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
    // The meaning of a depends on the walk: an object number, a block handle or an item index.
    // Only Walk::Cell uses b, where 1 means the tail and 0 the head.
    struct Task {
        Walk walk;
        uint32_t a;
        uint32_t b;
    };

    void push(Walk walk, uint32_t a, uint32_t b = 0) { m_stack.push_back({walk, a, b}); }

    void walkObject(int32_t number)
    {
        _OBJECT* object = m_world.mainObject(number);
        if (isSkipped(m_world, object))
            return;
        // The result is ignored here, unlike in the other walks: sm_collectAllObjectChunks
        // registers the records beforehand, so being in the registry does not mean the blocks were
        // walked. markWalked answers that and stops objects that refer to each other from looping.
        m_registry.addLive(kChunkObject, kObjectRecordBytes, uint64_t(number));
        if (!m_registry.markWalked(number))
            return;
        // The handle alone is not enough: the type must have the column and the store must still
        // know the block. The 12 bytes are three floats of 4.
        if (object->hThreeFloats && typeHas(object->sGroup, kColThreeFloats) && m_world.threeFloats.peek(object->hThreeFloats))
            m_registry.addLive(kChunkThreeFloats, 12, object->hThreeFloats);
        // Both path blocks take 8 bytes an entry, two floats for a point or a float and two 16-bit
        // words for a segment. The size follows sPathCount and not the array's length, so a count
        // of 5 registers 40 bytes.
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
            // Two bytes for each element, as refSet writes one 16-bit word for each; a set of 7
            // takes 14. An empty set is still registered, with size 0.
            if (const CObjectVector* set = handle ? m_world.refSets.peek(handle) : nullptr)
                m_registry.addLive(type, 2 * set->size(), handle);
        }
        // Pushed in reverse: the command list's chains, the current command, the member list,
        // then the extension record.
        push(Walk::ObjExt, object->hObjExt);
        push(Walk::List, object->hSquad);
        push(Walk::Chain, object->hCurrentCmd);
        const _CMDLISTHEADER* header = object->hCmdList ? m_world.cmdLists.peek(object->hCmdList) : nullptr;
        // The header is registered at once, ahead of everything pushed above. Its chains are
        // pushed last and therefore walked first, in the order hFirst, hThird, hLast.
        if (header && m_registry.addLive(kChunkCmdList, int32_t(sizeof(_CMDLISTHEADER)), object->hCmdList)) {
            push(Walk::Chain, header->hLast);
            push(Walk::Chain, header->hThird);
            push(Walk::Chain, header->hFirst);
        }
    }

    void walkChain(uint32_t handle)
    {
        const _GROUPCMD* cmd = handle ? m_world.groupCmds.peek(handle) : nullptr;
        // Neighbouring commands point at each other through hNext and hPrev, so the walk ends only
        // because addLive returns false for a command it already holds.
        if (!cmd || !m_registry.addLive(kChunkGroupCmd, int32_t(sizeof(_GROUPCMD)), handle))
            return;
        for (uint32_t text : cmd->hTexts) {
            if (const std::string* value = text ? m_world.cmdTexts.peek(text) : nullptr)
                m_registry.addLive(kChunkText, textBytes(*value), text);
        }
        // Popping reverses these three: the command's object list is walked first, then the
        // commands after it, then those before it.
        push(Walk::Chain, cmd->hPrev);
        push(Walk::Chain, cmd->hNext);
        push(Walk::List, cmd->hObjects);
    }

    void walkList(uint32_t handle)
    {
        if (!handle || !objectPtrsFromHandle(handle) || !m_registry.addLive(kChunkObjectPtrs, kListHeaderBytes, handle))
            return;
        // The head is pushed last, so its cell and all that is reached from it are registered
        // before the tail's cell.
        push(Walk::Cell, handle, 1);
        push(Walk::Cell, handle, 0);
    }

    void walkCell(uint32_t listHandle, bool tail)
    {
        const _OBJECTPTRS* list = objectPtrsFromHandle(listHandle);
        // The cell is registered even when the list is empty, because the list header refers to
        // both cells. Its 4 bytes hold the key of one item, or 0.
        if (!list || !m_registry.addLive(kChunkListCell, 4, cellIdentity(listHandle, tail)))
            return;
        if (const uint32_t item = tail ? list->tail : list->head)
            push(Walk::Item, item);
    }

    // Twelve bytes stand for three keys: next, previous and object. As in walkChain, a false
    // return from addLive ends the run around the two-way links.
    void walkItem(uint32_t index)
    {
        if (!index || !m_registry.addLive(kChunkListItem, 12, index))
            return;
        const _OBJECTPTRITEM& item = objectPtrItem(index);
        // Pushed before the links, so the whole list is registered before any member is walked,
        // and members then come up from the far end. For items A, B, C entered at A, the objects
        // are walked in the order C, B, A.
        if (item.object && m_world.isMainRecord(item.object))
            push(Walk::Object, uint32_t(item.object->sObjNr));
        push(Walk::Item, item.pPrev);
        push(Walk::Item, item.next);
    }

    void addExt(uint32_t handle)
    {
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
    // Appends to a vector owned by the caller, which must outlive the writer.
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
    // Stores the bit pattern, not a converted number, so negative zero and NaN payloads go through
    // as they are.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }
    size_t size() const { return m_out.size(); }
    // Overwrites four bytes already written at that offset. It takes an offset and not a pointer
    // because the vector may have moved since the place was reserved.
    void patch32(size_t at, uint32_t v) { putLE32(m_out.data() + at, v); }

private:
    std::vector<uint8_t>& m_out;
};

// Always 12 bytes: two 32-bit values, two flags of one byte and a 16-bit count. The flags are
// normalised to 0 or 1.
void writeTicker(ByteWriter& w, const _ticker& t)
{
    w.i32(t.period);
    w.i32(t.elapsed);
    w.u8(t.repeat ? 1 : 0);
    w.u8(t.paused ? 1 : 0);
    w.i16(t.ticks);
}

void writeRef(ByteWriter& w, const _REFOBJ& ref)
{
    w.i16(ref.sObjNr);
    w.i16(ref.sPad);
    w.i32(ref.lUniqueId);
}

// Written field by field in a fixed order that is itself the format: moving, adding or dropping a
// line shifts everything after it. Only gpeTable is copied as raw memory.
void writeObjExt(ByteWriter& w, const _OBJEXT& e)
{
    w.bytes(e.gpeTable, sizeof e.gpeTable);
    for (int32_t v : {e.sq_iImpulseId, e.sq_iBattleZoneId, e.sq_iState, e.sq_iPriority, e.sq_iPurpose,
                      e.lDefensiveDelay, e.lOffensiveDelay})
        w.i32(v);
    w.i16(e.sGroundTargetX);
    w.i16(e.sGroundTargetY);
    w.i32(e.lWord112);
    w.i16(e.sGroundTargetRadius);
    w.i16(e.sGroundLineX);
    w.i16(e.sWord120);
    w.i16(e.sPreferredTargetType);
    w.i32(e.lWord124);
    w.u32(e.lFlags);
    w.i16(e.sFormationKind);
    w.i16(e.sFormationWidth);
    writeTicker(w, e.microAiTicker);
    w.i16(e.sMemberCount);
    w.i16(e.sGroundLineY);
    w.i32(e.lWord152);
    w.i16(e.sAngle);
    w.i16(e.sGroundLineValue);
    w.i32(e.lLastPosX);
    w.i32(e.lLastPosY);
    writeRef(w, e.lastMember);
    writeRef(w, e.preferredTarget);
    w.i32(e.lTime);
    w.i32(e.lSettleTime);
}

class Encoder {
public:
    Encoder(const CMemChunks& registry, CObjectWorld& world, std::vector<uint8_t>& out, bool presentation)
        : m_registry(registry), m_world(world), m_w(out), m_presentation(presentation)
    {
    }

    // Each chunk is a 10-byte header (16-bit type, 32-bit key, 32-bit size) followed by its
    // payload. The size goes out as 0 and is patched once the payload is written, so it counts the
    // real bytes: the text "abc" gives size 4 and 14 bytes in all.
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
    // Turns a live handle into the key by which the saved chunks refer to each other. Handle 0
    // stays 0 without a lookup.
    uint32_t key(int32_t type, uint32_t handle) const { return handle ? m_registry.keyOfLive(type, handle) : 0; }
    uint32_t objectKey(const _OBJECT* object) const
    {
        return object && m_world.isMainRecord(object) ? m_registry.keyOfLive(kChunkObject, uint64_t(object->sObjNr)) : 0;
    }

    void payload(const CMemChunk& chunk)
    {
        // What block identifies depends on the type: an object number, a store handle, an item
        // index or a packed cell identity. The cases below dereference the result directly, so no
        // registered block may be released between collecting and encoding.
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
        // Reference sets have several chunk types, listed in kRefSetOrder, and all arrive here. A
        // new chunk type therefore needs a case of its own, or it would be looked up as a
        // reference set.
        default: refSet(*m_world.refSets.peek(block)); break;
        }
    }

    void object(const _OBJECT& live)
    {
        // All changes go to a copy; the live record keeps its handles and handlers and the game
        // can run on after a save.
        _OBJECT copy = live;
        for (const HandlerSlot& slot : kHandlerSlots) {
            const int32_t index = handlerIndex(wordAt(live, slot.offset));
            // Handler words mean something only in the running game, so the table index is stored
            // instead. Index 3 is saved as 3, any negative index as 0xFFFFFFFF.
            setWordAt(copy, slot.offset, uint32_t(index < 0 ? -1 : index));
        }
        copy.bSelected = 0;
        copy.hAuxObject = 0;
        copy.hBackLinks = 0;
        copy.line.lClassWord = 0;
        copy.line3D.lClassWord = 0;
        std::fill(std::begin(copy.hGfx), std::end(copy.hGfx), 0u);
        // Cleared first, so that the bits set below tell only what the lookups find now and
        // nothing left over from before.
        copy.lObjAttribs4 &= ~kAttr4SavedBits;
        // Comparing addresses matters when objects share an sOpsId: only the one the index returns
        // gets the bit.
        if (m_world.opsIds.find(live.sOpsId) == &live)
            copy.lObjAttribs4 |= kAttr4SavedOpsId;
        if (isInObjectPtrs(&m_world.partyList, &live))
            copy.lObjAttribs4 |= kAttr4SavedPartyList;
        // Which processing list the object is on is decided every fifth tick from what held then:
        // the record as saved cannot tell it, so a load could not give the object its rhythm back.
        if (isInObjectPtrs(&m_world.ncvpList, &live))
            copy.lObjAttribs4 |= kAttr4SavedNcvp;
        // Replaces each handle in the record by the registry key of its block, looked up under the
        // chunk type belonging to that slot. The registry must therefore be complete before any
        // object is encoded.
        for (const KeySlot& slot : kKeySlots)
            setWordAt(copy, slot.offset, key(slot.type, wordAt(live, slot.offset)));
        // The looped sounds the mixer plays for the object are the player's to hear, not the
        // world's: a game with sound and one without keep the same record.
        copy.lSoundWord = 0;
        copy.lObjAttribs2 &= ~kAttr2LoopedSounds;
        // What a window's drawing writes (a dedicated server draws nothing) and whether the object
        // went to the peers yet are the machine's, not the world's: the state hash leaves them out.
        if (!m_presentation) {
            std::fill(std::begin(copy.lScreenRect), std::end(copy.lScreenRect), 0);
            copy.fFade = 0.0f;
            copy.lNetFlags &= ~kNetFlagAnnounced;
        }
        // Same condition as in walkObject, which registers no path blocks for such an object; the
        // saved record then refers to none.
        if (live.sPathCount <= 0)
            copy.hPathPoints = copy.hPathLengths = 0;
        // The record is its own little-endian image (object.h asserts the byte order and every offset).
        m_w.bytes(&copy, sizeof copy);
    }

    void pathPoints(uint32_t handle, int32_t count)
    {
        const PathPointArray* points = pathPointStore().peek(handle);
        for (int32_t i = 0; i < count; ++i) {
            // The payload must fill the registered count even if the array is shorter or gone.
            // With a count of 5 and 3 stored points, two default points follow; points beyond the
            // count are not written.
            const _vector2D p = points && size_t(i) < points->size() ? (*points)[size_t(i)] : _vector2D{};
            m_w.f32(p.x);
            m_w.f32(p.y);
        }
    }

    void pathLengths(uint32_t handle, int32_t count)
    {
        const PathSegmentArray* segments = pathSegmentStore().peek(handle);
        for (int32_t i = 0; i < count; ++i) {
            // Padded in the same way as pathPoints; length, flags and route make up the 8 bytes of
            // an entry.
            const _PATHSEGMENT s = segments && size_t(i) < segments->size() ? (*segments)[size_t(i)] : _PATHSEGMENT{};
            m_w.f32(s.length);
            m_w.u16(s.flags);
            m_w.u16(s.route);
        }
    }

    void buildList(const _BUILDLIST& list)
    {
        // The arrays have fixed lengths, so no counts are written and a reader has to know them.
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
        // The order here is first, last, third, which differs from the order in which walkObject
        // visits the chains.
        m_w.u32(key(kChunkGroupCmd, header.hFirst));
        m_w.u32(key(kChunkGroupCmd, header.hLast));
        m_w.u32(key(kChunkGroupCmd, header.hThird));
    }

    void groupCmd(const _GROUPCMD& cmd)
    {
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
        // The referenced object goes out as its number and unique id, not as a registry key, so it
        // need not be part of the save.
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
        // Copies all but the terminator, which is added by hand, since a text cut at the cap has
        // no zero byte at that place.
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
        // These identities must be built exactly as in walkCell, or the lookup would miss the
        // registered cells.
        m_w.u32(m_registry.keyOfLive(kChunkListCell, cellIdentity(handle, false)));
        m_w.u32(m_registry.keyOfLive(kChunkListCell, cellIdentity(handle, true)));
        // Records only whether the list has nodes of its own, not how many.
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
        // Undoes cellIdentity: 11 gives list 5 and its tail. An empty list yields item 0 and so
        // key 0.
        const _OBJECTPTRS* list = objectPtrsFromHandle(identity >> 1);
        const uint32_t item = list ? ((identity & 1) ? list->tail : list->head) : 0;
        m_w.u32(key(kChunkListItem, item));
    }

    // Only elements that name a live object the save holds keep their number.
    void refSet(const CObjectVector& set)
    {
        // An element whose object is gone still holds its number's place (the set refuses the
        // number and a removal of the number's next object erases it): it is saved with its number.
        for (const _REFOBJ& ref : set.entries()) {
            const _OBJECT* object = getRefObject(ref);
            const bool saved = object && objectKey(object);
            // The mark is combined with the number by OR, so the number can be recovered only
            // while object numbers leave those bits clear. One word is written for every element,
            // which keeps the payload at the registered two bytes each.
            m_w.u16(saved ? uint16_t(ref.sObjNr) : uint16_t(kStaleElement | uint16_t(ref.sObjNr)));
        }
    }

    const CMemChunks& m_registry;
    CObjectWorld& m_world;
    ByteWriter m_w;
    bool m_presentation = true;
};

}  // namespace

// Collects more than the one object: members of its squad and of its commands' object lists are
// walked too, and so are theirs in turn. A null object adds nothing.
void sm_collectObjectChunks(CMemChunks& registry, _OBJECT* object)
{
    CObjectWorld& world = objectWorld();
    if (isSkipped(world, object))
        return;
    Collector(registry, world).run(object->sObjNr);
}

void sm_collectAllObjectChunks(CMemChunks& registry)
{
    CObjectWorld& world = objectWorld();
    // The records of the used list come first, in list order, so that a load rebuilds the list
    // in the same order; then each object's blocks are walked.
    const std::vector<_OBJECT*> used = objectPtrsMembers(&world.mainUsed);
    for (_OBJECT* object : used) {
        if (!isSkipped(world, object))
            registry.addLive(kChunkObject, kObjectRecordBytes, uint64_t(object->sObjNr));
    }
    Collector collector(registry, world);
    for (_OBJECT* object : used) {
        // An object already reached through another one's lists costs little here, as markWalked
        // ends its second walk at once.
        if (!isSkipped(world, object))
            collector.run(object->sObjNr);
    }
}

std::vector<uint8_t> sm_encodeChunks(CMemChunks& registry, bool presentation)
{
    std::vector<uint8_t> out;
    // Only an estimate to save reallocations, for example 7424 bytes for 100 entries; the vector
    // grows if more is needed.
    out.reserve(size_t(registry.count()) * 64 + 1024);
    Encoder encoder(registry, objectWorld(), out, presentation);
    for (int32_t i = 0; i < registry.count(); ++i)
        encoder.chunk(registry.entry(i));
    return out;
}

bool sm_writeChunks(CMemChunks& registry, CChunkFile& file)
{
    const std::vector<uint8_t> data = sm_encodeChunks(registry);
    // writeChunkData takes a 32-bit signed length. The test comes before addNamedChunk, so an
    // oversized result fails without starting a chunk in the file.
    if (data.size() > size_t(std::numeric_limits<int32_t>::max())) {
        file.setError("sm_writeChunks: %zu bytes of objects do not fit a chunk", data.size());
        return false;
    }
    if (!file.addNamedChunk("[chunks]"))
        return false;
    // With nothing to save, the named chunk is still added and the call succeeds without passing
    // on an empty buffer.
    return data.empty() || file.writeChunkData(data.data(), int32_t(data.size()));
}

}  // namespace zq
