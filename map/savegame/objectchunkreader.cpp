// The objects of a save game: reading `[chunks]` in two passes, parsing and checking every record
// into staging, then recreating the objects and their blocks in the object world.
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/placed/tileobjects.h"
#include "map/savegame/objectchunks.h"

#include "map/savegame/objectchunklayout.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <variant>

namespace zq {

using namespace chunklayout;

// ---- parsing ---------------------------------------------------------------------------------------

namespace {

// Turns the bytes of `[chunks]` into live objects in two stages. sm_parseChunks decodes the
// records into typed blocks in staging and checks sizes, limits, keys and links without touching
// the world. Applier then places the objects, creates the other blocks and finally swaps the saved
// keys for the new handles. SavedObjects::Data carries the records and their key index from one
// stage to the other. sm_readObjects joins the two and applies nothing when parsing fails.
struct SavedList {
    uint32_t flags = 0;
    // Kept as read. fillList rebuilds the membership by walking the items, not from this number.
    int32_t count = 0;
    int32_t capacity = 0;
    std::string reservation;
    // A key in the file, as is tailCell. The walk that rebuilds the list starts from the head
    // cell; the tail cell's key is just checked for its kind.
    uint32_t headCell = 0;
    uint32_t tailCell = 0;
    uint32_t nodeTable = 0;
};

// The three fields are keys in the file, 0 for none. Rebuilding a list follows next and object;
// prev is checked for kind and loops but takes no part in the rebuilding.
struct SavedItem {
    uint32_t next = 0;
    uint32_t prev = 0;
    uint32_t object = 0;
};

// Elements exactly as stored, so the marks are still in them: 5 is object 5, 0x8005 is the place
// of a gone object 5, and 0xFFFF is an element left out. createBlock tells them apart.
struct SavedSet {
    std::vector<uint16_t> numbers;
};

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
    return object ? object->get() : nullptr;
}

}  // namespace

// The type is kept beside the variant because one alternative can serve several kinds: 32 to 35
// and 37 all decode to SavedSet, and the link checks must still distinguish them.
struct SavedObjects::Data {
    struct Record {
        int32_t type = 0;
        uint32_t key = 0;
        int32_t size = 0;
        SavedBlock block;
    };
    std::vector<Record> records;
    // Holds indices instead of pointers, because the vector moves its records when it grows during
    // parsing.
    std::unordered_map<uint32_t, uint32_t> byKey;  // key -> record index
    int32_t objects = 0;
};

// Data is allocated at once, so both counts read 0 on an object that was never parsed into.
SavedObjects::SavedObjects() : data(std::make_unique<Data>()) {}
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

// A little-endian cursor over one payload. It knows no end and checks no bounds, so checkSize must
// have accepted the payload's length before decodeBlock reads through it.
class ByteReader {
public:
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
    // Reinterprets the four bytes without converting the value: 0x3F800000 reads as 1.0.
    float f32() { return std::bit_cast<float>(u32()); }
    void bytes(void* out, size_t n)
    {
        std::memcpy(out, m_p, n);
        m_p += n;
    }

private:
    const uint8_t* m_p;
};

// Takes 12 bytes: two 32-bit words, two flag bytes and a 16-bit count. Flag bytes are reduced to 0
// or 1 here, the same rule decodeBlock applies to the tickers inside an object record.
_ticker readTicker(ByteReader& r)
{
    _ticker t;
    t.period = r.i32();
    t.elapsed = r.i32();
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

// The order of the reads is the layout of the 192 bytes. Moving or dropping one shifts all the
// fields after it, and no later check would notice.
_OBJEXT readObjExt(ByteReader& r)
{
    _OBJEXT e{};
    r.bytes(e.gpeTable, sizeof e.gpeTable);
    for (int32_t* v : {&e.sq_iImpulseId, &e.sq_iBattleZoneId, &e.sq_iState, &e.sq_iPriority, &e.sq_iPurpose,
                       &e.lDefensiveDelay, &e.lOffensiveDelay})
        *v = r.i32();
    e.sGroundTargetX = r.i16();
    e.sGroundTargetY = r.i16();
    e.lWord112 = r.i32();
    e.sGroundTargetRadius = r.i16();
    e.sGroundLineX = r.i16();
    e.sWord120 = r.i16();
    e.sPreferredTargetType = r.i16();
    e.lWord124 = r.i32();
    e.lFlags = r.u32();
    e.sFormationKind = r.i16();
    e.sFormationWidth = r.i16();
    e.microAiTicker = readTicker(r);
    e.sMemberCount = r.i16();
    e.sGroundLineY = r.i16();
    e.lWord152 = r.i32();
    e.sAngle = r.i16();
    e.sGroundLineValue = r.i16();
    e.lLastPosX = r.i32();
    e.lLastPosY = r.i32();
    e.lastMember = readRef(r);
    e.preferredTarget = readRef(r);
    e.lTime = r.i32();
    e.lSettleTime = r.i32();
    return e;
}

// Reads the 92 bytes in file order. hObjects, hTexts, hNext and hPrev still hold keys of the file
// afterwards; fixUp replaces them with handles once the blocks they name exist.
_GROUPCMD readGroupCmd(ByteReader& r)
{
    _GROUPCMD cmd{};
    cmd.sCode = r.i16();
    cmd.sWord2 = r.i16();
    cmd.lFlags = r.u32();
    // Nine 32-bit values, bytes 8 to 43, following the 2 + 2 + 4 bytes already read.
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
    // A longer message is cut to 255 characters, and vsnprintf still terminates it.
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
    // Serves the kinds that have a single legal size and words their fault.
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
        // Whole 8-byte entries, from 1 to 32767 of them: 24 bytes make 3 entries, while 20 bytes
        // are refused.
        if (size > 0 && size % 8 == 0 && size / 8 <= uint32_t(INT16_MAX))
            return true;
        fault = faultText("a path block of %u bytes", size);
        return false;
    case kChunkText:
        // At least one byte is required because decodeBlock looks at the last byte for the
        // terminator.
        if (size >= 1 && size <= uint32_t(kMaxTextBytes))
            return true;
        fault = faultText("a text of %u bytes", size);
        return false;
    default:
        // Kinds outside the switch must be reference sets. Refusing the rest here is what lets
        // decodeBlock treat its own default case as a reference set.
        if (!isRefSetType(type)) {
            fault = faultText("unknown block kind %d", type);
            return false;
        }
        // Two bytes per element, and at least one element: a set without elements gets no record
        // when saving, its slot simply reads 0.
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
        std::memcpy(image, p, sizeof image);
        for (const TickerRange& range : kTickerRanges) {
            for (int32_t i = 0; i < range.count; ++i) {
                // Points at the repeat byte of ticker i; paused is the byte after it, as the
                // static_assert in the layout header guarantees. That is why flags[0] and flags[1]
                // cover both.
                uint8_t* flags = image + range.offset + size_t(i) * sizeof(_ticker) + offsetof(_ticker, repeat);
                flags[0] = flags[0] != 0;
                flags[1] = flags[1] != 0;
            }
        }
        auto saved = std::make_unique<_OBJECT>();
        std::memcpy(static_cast<void*>(saved.get()), image, sizeof *saved);
        const _OBJECT& object = *saved;
        // The number later indexes the table of seen objects, the placed flags and the world's
        // records, so it has to be in range before anything else uses it.
        if (!isObjectNumber(object.sObjNr)) {
            fault = faultText("object number %d out of range", object.sObjNr);
            return false;
        }
        // The remembered target is the object number plus 1 (0 none), as the record holds it.
        if (object.hRememberedTarget > uint32_t(kObjectNumbers)) {
            fault = faultText("object %d: remembered target %u out of range", object.sObjNr, object.hRememberedTarget);
            return false;
        }
        // In the file these words are table indices, not handles: -1 for none, otherwise below
        // kProcessFnCount. placeObject turns them into handles and relies on this range.
        for (const HandlerSlot& slot : kHandlerSlots) {
            const int32_t index = int32_t(wordAt(object, slot.offset));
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
        // Three arrays of 16 short values and one of 16 long ones: 3 * 32 + 64 gives the 160 bytes
        // checkSize demands.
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
        // The three words stay keys of the file until fixUp resolves them.
        _CMDLISTHEADER header{};
        header.hFirst = r.u32();
        header.hLast = r.u32();
        header.hThird = r.u32();
        out = header;
        return true;
    }
    case kChunkGroupCmd: out = readGroupCmd(r); return true;
    case kChunkText:
        // With a zero in the last byte, building the string below must stop inside the payload. A
        // zero further forward ends the text earlier.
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
        // The field may be filled to its last byte, so a terminator is forced before it is read as
        // a string.
        reservation[sizeof reservation - 1] = 0;
        list.reservation = reservation;
        list.headCell = r.u32();
        list.tailCell = r.u32();
        list.nodeTable = r.u32();
        // fillList adds members to a live list that gets this capacity, so it must lie between 1
        // and kObjectPtrsCapacity.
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
            // The gone-object mark is stripped before the comparison, so 0x8005 is judged as 5.
            // 0xFFFF is let through first, as it names no object. createBlock indexes the placed
            // flags with the plain numbers that pass here.
            if (number != kNoElement && (number & ~kStaleElement) >= kObjectNumbers) {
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
        for (const auto& record : m_data.records) {
            if (!checkRecord(record))
                break;
        }
        // Loops are looked for only when all links have passed. checkChains takes the linked
        // blocks by key and type without testing them, and a missing key or a wrong kind would
        // make it throw.
        if (m_fault.empty())
            checkLoops();
        fault = m_fault;
        return m_fault.empty();
    }

private:
    // Key 0 means no block and passes. Once a fault is recorded, further calls do nothing, so the
    // message kept is that of the first fault; the result says whether the check is still free of
    // faults.
    bool expect(uint32_t key, int32_t type, const char* what, uint32_t owner)
    {
        if (key == 0 || !m_fault.empty())
            return m_fault.empty();
        const auto found = m_data.byKey.find(key);
        if (found == m_data.byKey.end()) {
            m_fault = faultText("%s of block %u: key %u names no block", what, owner, key);
            return false;
        }
        const int32_t actual = m_data.records[found->second].type;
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
            for (const KeySlot& slot : kKeySlots)
                expect(wordAt(*object, slot.offset), slot.type, "an object slot", owner);
            // Must follow the slot checks: checkPath assumes that a block found under a path key
            // is a point array or a segment array.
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
        if (!m_fault.empty())
            return;
        // An index equal to the count is accepted. With 3 points, 0 to 3 pass and 4 is a fault.
        if (object.sPathCount < 0 || object.sPathIndex < 0 || object.sPathIndex > object.sPathCount) {
            m_fault = faultText("object %d: path index %d of %d points", object.sObjNr, object.sPathIndex,
                                object.sPathCount);
            return;
        }
        // Gives the number of entries in the block, or size_t(-1) when the slot names none.
        const auto entries = [this](uint32_t key) -> size_t {
            const auto found = m_data.byKey.find(key);
            if (key == 0 || found == m_data.byKey.end())
                return size_t(-1);
            const SavedBlock& block = m_data.records[found->second].block;
            if (const auto* points = std::get_if<PathPointArray>(&block))
                return points->size();
            // expect has already confirmed the kinds, so what is not a point array is a segment
            // array.
            return std::get<PathSegmentArray>(block).size();
        };
        for (uint32_t key : {object.hPathPoints, object.hPathLengths}) {
            const size_t n = entries(key);
            // An empty slot is not compared, so a record may count points without having a path
            // block. A block that exists must match the count exactly.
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
        // fillList follows next links until it meets key 0, so a loop let through here would keep
        // it running forever.
        std::unordered_map<uint32_t, uint8_t> state;  // 1 on the current walk, 2 finished
        std::vector<uint32_t> walk;
        for (const auto& record : m_data.records) {
            // Blocks passed in an earlier walk are skipped, so a long chain is not walked again
            // from each of its members.
            if (!std::holds_alternative<T>(record.block) || state.count(record.key))
                continue;
            walk.clear();
            for (uint32_t key = record.key; key;) {
                // Marks the key as on this walk or finds its earlier mark. With 1 -> 2 -> 3 -> 1
                // the walk marks three blocks, meets 1 again in state 1 and reports a loop. With 3
                // -> 0 all three finish in state 2, and a later 4 -> 2 stops at 2, whose chain is
                // known to end.
                const auto [where, fresh] = state.emplace(key, 1);
                if (!fresh) {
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
            // Set to finished only after the walk has ended. Done earlier, a block of the current
            // walk would look like part of a finished chain and its loop would be missed.
            for (uint32_t key : walk)
                state[key] = 2;
        }
    }

    // Next and previous links are followed in separate passes. Mixed together, any proper
    // neighbours would look like a loop: 1 leads to 2 by next, and 2 back to 1 by prev.
    void checkLoops()
    {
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

// Everything is built in staged and moved to out at the very end, so a failed parse leaves out as
// it was and gives the reason in fault.
bool sm_parseChunks(const uint8_t* data, size_t size, SavedObjects& out, std::string& fault)
{
    auto staged = std::make_unique<SavedObjects::Data>();
    std::vector<uint8_t> seen(kObjectNumbers, 0);
    size_t pos = 0;
    fault.clear();
    for (int32_t n = 0; pos < size; ++n) {
        // pos never exceeds size, so the subtraction cannot wrap. Comparing what is left, here and
        // for the payload below, avoids a sum of position and length that could overflow.
        if (size - pos < size_t(kRecordHeaderBytes)) {
            fault = faultText("[chunks] ends inside the head of record %d", n);
            return false;
        }
        const int32_t type = getLE16(data + pos);
        const uint32_t key = getLE32(data + pos + 2);
        const uint32_t blockSize = getLE32(data + pos + 6);
        pos += kRecordHeaderBytes;
        if (blockSize > size - pos) {
            fault = faultText("[chunks] ends inside record %d (kind %d, %u bytes, %zu left)", n, type, blockSize,
                           size - pos);
            return false;
        }
        std::string why;
        SavedBlock block;
        // The order matters: decodeBlock reads as many bytes as the kind implies and depends on
        // checkSize having compared that with the record's size.
        if (!checkSize(type, blockSize, why) || !decodeBlock(type, data + pos, blockSize, block, why)) {
            fault = faultText("record %d: %s", n, why.c_str());
            return false;
        }
        pos += blockSize;
        if (key == 0) {
            fault = faultText("record %d: key 0", n);
            return false;
        }
        // The index registered is the one the record gets from push_back below; in between, the
        // loop either fails or goes on to that push.
        if (!staged->byKey.emplace(key, uint32_t(staged->records.size())).second) {
            fault = faultText("key %u saved twice", key);
            return false;
        }
        if (const _OBJECT* object = savedObject(block)) {
            // The old count is tested and then raised: 0 for the first record of a number, 1 for a
            // second one, which is refused because both would land in the same slot of the world.
            if (seen[size_t(object->sObjNr)]++) {
                fault = faultText("object %d saved twice", object->sObjNr);
                return false;
            }
            ++staged->objects;
        }
        staged->records.push_back({type, key, int32_t(blockSize), std::move(block)});
    }
    // Waits until all records are read, since a record may name a key that comes later in the
    // file.
    if (!LinkChecker(*staged).run(fault))
        return false;
    out.data = std::move(staged);
    return true;
}

// ---- applying ----------------------------------------------------------------------------------------

namespace {

// Recreates parsed records in the world. It repeats none of the parser's checks and dereferences
// lookups on the strength of them, so it must be given data that sm_parseChunks accepted.
class Applier {
public:
    Applier(SavedObjects::Data& data, CObjectWorld& world) : m_data(data), m_world(world) {}

    // The order of the passes is essential. Objects come first because reference sets point at
    // them; the other blocks follow, so that each key has a handle; only then are keys replaced,
    // as a record may name one that comes later. The free list is put in order last, from the
    // numbers placed.
    void run()
    {
        m_placed.assign(kObjectNumbers, 0);
        for (const auto& record : m_data.records)
            if (const _OBJECT* object = savedObject(record.block))
                placeObject(record, *object);
        for (auto& record : m_data.records)
            createBlock(record);
        for (auto& record : m_data.records)
            fixUp(record);
        m_registry.destroy();
        orderFreeRecords();
    }

private:
    uint32_t resolve(uint32_t key) { return m_registry.resolve(key); }

    _OBJECT* resolveObject(uint32_t key)
    {
        const CMemChunk* chunk = m_registry.chunkOfKey(key);
        // An object's chunk holds its number plus 1, so 1 leads back to object 0. A key of another
        // kind, or an unknown one, gives null.
        return chunk && chunk->type == kChunkObject ? m_world.mainObject(int32_t(chunk->block) - 1) : nullptr;
    }

    // New objects take the head of the free list and deleted ones join its tail, so a running level
    // hands out the numbers above every one it has used before any it has freed. The save keeps no
    // order of the free records: they follow that rule from the highest number loaded, so the
    // objects made after a load (shots, effects, units) get the numbers an uninterrupted run
    // gives them as long as that run had not freed a record above it.
    void orderFreeRecords()
    {
        // Stays -1 when no object was loaded, and the loop below then does nothing.
        int32_t highest = -1;
        for (int32_t n = 0; n < int32_t(m_placed.size()); ++n)
            if (m_placed[size_t(n)])
                highest = n;
        // Moves the unused numbers below the highest to the tail, in rising order. With 0, 2 and 5
        // loaded, records 1, 3 and 4 go behind those above 5, which are then handed out first.
        for (int32_t n = 0; n < highest; ++n) {
            if (m_placed[size_t(n)])
                continue;
            _OBJECT* slot = m_world.mainObject(n);
            if (!isInObjectPtrs(&m_world.mainFree, slot))
                continue;
            removeFromObjectPtrs(&m_world.mainFree, slot);
            addToObjectPtrs(slot, &m_world.mainFree);
        }
    }

    // Copies the record into the slot of its own number and enters it in the world's lists. The
    // key slots still hold keys of the file when this returns; fixUp resolves them.
    void placeObject(const SavedObjects::Data::Record& record, const _OBJECT& saved)
    {
        _OBJECT* slot = m_world.mainObject(saved.sObjNr);
        *slot = saved;
        // The index is read from the saved record and the handle written to the live one. Index -1
        // means either no handler or a Process or Draw routine outside the table, which
        // typeOnlyHandler finds from the object's type; for other slots it yields 0.
        for (const HandlerSlot& handler : kHandlerSlots) {
            const int32_t index = int32_t(wordAt(saved, handler.offset));
            const uint32_t handle =
                index == -1 ? typeOnlyHandler(saved.sGroup, handler.kind) : handlerHandle(index, handler.kind);
            setWordAt(*slot, handler.offset, handle);
        }
        // Only the script lock survives a load; any other value is reset to -1.
        if (slot->sLockParty != kScriptLock)
            slot->sLockParty = -1;
        // The format stores these fields as 0. They are cleared whatever the record holds, so a
        // loaded object starts unselected and without back-links.
        slot->hBackLinks = 0;
        slot->hAuxObject = 0;
        slot->bSelected = 0;
        slot->line.lClassWord = 0;
        slot->line3D.lClassWord = 0;
        // The record has to leave the free list, or the next new object could be given the number
        // of a loaded one.
        removeFromObjectPtrs(&m_world.mainFree, slot);
        addToObjectPtrs(slot, &m_world.mainUsed);
        addToObjectPtrs(slot, &m_world.drawList);
        // It is processed every tick or one tick in 32 as before the save; older saves do not say,
        // and their objects wait for the next balancing in the every-tick list.
        addToObjectPtrs(slot, (slot->lObjAttribs4 & kAttr4SavedNcvp) ? &m_world.ncvpList : &m_world.cvpList);
        // The opsid map gets back exactly the objects it named: members of a group share their
        // key, and only the holder carried bit 16.
        if (slot->lObjAttribs4 & kAttr4SavedPartyList)
            addToObjectPtrs(slot, &m_world.partyList);
        if (slot->sGroup == kPushCircleType || (slot->lObjAttribs4 & kAttr4SavedOpsId))
            m_world.opsIds.insert(slot->sOpsId, slot);
        // Bits 16, 19 and 21 carry list membership through the file. They are cleared here, after
        // the last test that needs them.
        slot->lObjAttribs4 &= ~kAttr4SavedBits;
        // Registers the number plus 1, because 0 in a chunk's block reads as none and object 0
        // must stay distinguishable.
        m_registry.add(record.size, record.key, kChunkObject, uint32_t(saved.sObjNr) + 1);
        m_placed[size_t(saved.sObjNr)] = 1;
    }

    template <typename T>
    static std::unique_ptr<T> copyOf(const SavedBlock& block)
    {
        return std::make_unique<T>(std::get<T>(block));
    }

    // Gives a staged block its live counterpart and registers the new handle under the saved key.
    // The stores receive copies, so staging stays whole for fillList, and keys inside the copies
    // are not resolved yet.
    void createBlock(SavedObjects::Data::Record& record)
    {
        uint32_t handle = 0;
        switch (record.type) {
        // Objects were already registered by placeObject.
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
            // The staged extension record sits behind a unique_ptr, which copyOf cannot copy, so
            // the record it points to is copied instead.
            handle = m_world.objExts.add(std::make_unique<_OBJEXT>(*std::get<std::unique_ptr<_OBJEXT>>(record.block)));
            break;
        case kChunkObjectPtrs: {
            const SavedList& saved = std::get<SavedList>(record.block);
            // The list is created empty, with its capacity and reservation text. Members and flags
            // follow in fillList, when all blocks are registered.
            _OBJECTPTRS* list = createObjectPtrs(false, 0);
            list->capacity = saved.capacity;
            std::snprintf(list->reservation, sizeof list->reservation, "%s", saved.reservation.c_str());
            handle = objectPtrsHandle(list);
            break;
        }
        // No store holds these kinds. The 1 is merely a nonzero entry for the registry; fillList
        // reads the links from staging.
        case kChunkListItem:
        case kChunkListCell:
            // Items and cells become memberships of their lists in the fix-up.
            handle = 1;
            break;
        default: {
            auto set = std::make_unique<CObjectVector>();
            for (uint16_t number : std::get<SavedSet>(record.block).numbers) {
                // Must be tested first: 0xFFFF also has the 0x8000 bit and would otherwise be
                // added as gone object 32767.
                if (number == kNoElement)
                    continue;
                // 0x8007 is added as the gone object 7 and so keeps its place in the set. A plain
                // number is added when the file held that object and dropped when it did not.
                if (number & kStaleElement)
                    set->addStale(int16_t(number & ~kStaleElement));
                else if (m_placed[number])
                    set->add(m_world.mainObject(number));
            }
            handle = m_world.refSets.add(std::move(set));
            break;
        }
        }
        // This cannot be refused: the parser has ruled out size 0, key 0 and repeated keys. fixUp
        // depends on that when it dereferences the chunk of a record's own key.
        m_registry.add(record.size, record.key, record.type, handle);
    }

    // Replaces keys with handles in the live blocks, in place. It may run only once per record,
    // because a second pass would take the new handles for keys.
    void fixUp(SavedObjects::Data::Record& record)
    {
        switch (record.type) {
        case kChunkObject: {
            _OBJECT* object = m_world.mainObject(savedObject(record.block)->sObjNr);
            // The slots still hold the keys copied by placeObject. Key 0 resolves to 0, so an
            // empty slot stays empty.
            for (const KeySlot& slot : kKeySlots)
                setWordAt(*object, slot.offset, resolve(wordAt(*object, slot.offset)));
            // Graphics handles are not saved: an effect's come from its code (or its row), a tile
            // object's group from its type.
            if (isEffectObject(*object))
                resolveEffectGfx(*object);
            else
                resolveTileObjectGroup(*object);
            break;
        }
        case kChunkCmdList: {
            // The header's own key leads to its live copy, whose three words are then resolved. An
            // empty command list keeps its zeros.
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
        // The remaining kinds have no links to resolve here: they are plain values, reference sets
        // already tied to objects, or items and cells that fillList reads.
        default: break;
        }
    }

    // The members in the order of the items from the head cell; then the saved flags.
    void fillList(const SavedObjects::Data::Record& record)
    {
        const SavedList& saved = std::get<SavedList>(record.block);
        _OBJECTPTRS* list = objectPtrsFromHandle(m_registry.chunkOfKey(record.key)->block);
        const SavedCell* head = blockOf<SavedCell>(saved.headCell);
        // The free-when-empty bit is held back while members are added, and the assignment after
        // the loop restores it. The in-use bit is dropped both times.
        list->flags = saved.flags & ~(kObjectPtrsInUse | kObjectPtrsFreeWhenEmpty);
        // Walks the staged items, not live ones. A head cell naming item 7, with 7 -> 9 -> 0, adds
        // the object of 7 and then that of 9. The walk ends because the parser refused loops of
        // next links.
        for (uint32_t key = head ? head->item : 0; key;) {
            const SavedItem& item = *blockOf<SavedItem>(key);
            // An item that names no object is passed over and the walk goes on to the next.
            if (_OBJECT* object = resolveObject(item.object))
                addToObjectPtrs(object, list);
            key = item.next;
        }
        list->flags = saved.flags & ~kObjectPtrsInUse;
    }

    template <typename T>
    const T* blockOf(uint32_t key) const
    {
        // Null for key 0, which is never indexed, for an unknown key and for a block of another
        // kind.
        const auto found = m_data.byKey.find(key);
        return found == m_data.byKey.end() ? nullptr : std::get_if<T>(&m_data.records[found->second].block);
    }

    SavedObjects::Data& m_data;
    CObjectWorld& m_world;
    // Leads from saved keys to live handles, while m_data.byKey leads from the same keys to the
    // staged records. It is needed only during run, which empties it.
    CMemChunks m_registry;
    std::vector<uint8_t> m_placed;  // object numbers the file holds
};

}  // namespace

// Expects data that sm_parseChunks filled. It does not empty the world first: loaded objects are
// written straight over the records with their numbers.
void sm_applyChunks(SavedObjects& saved)
{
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
        // A negative size would turn into a huge one in the conversion; it is raised to 0 here and
        // reported as a failure just below.
        data.resize(size_t(std::max(size, 0)));
        // An empty chunk is valid and is not read at all; it parses to no records.
        ok = size >= 0 && (size == 0 || (file.seekChunkData(0) && file.readChunkData(size, data.data())));
        if (!ok)
            why = faultText("[chunks] cannot be read: %s", file.getError());
    }
    SavedObjects saved;
    // Parsing is skipped after a failed read, so the first reason found stays in why.
    ok = ok && sm_parseChunks(data.data(), data.size(), saved, why);
    if (ok)
        sm_applyChunks(saved);
    // The caller may pass null to ignore the reason. On success the string is cleared, so no older
    // message is left in it.
    if (fault)
        *fault = ok ? std::string() : why;
    return ok;
}

}  // namespace zq
