// The placed-object table, its record codec and the small services on it.
#include "objects/placed/opstable.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/littleendian.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

// Borrowed, not owned: the table passed to setObjectTypeNames must outlive its use here. Null
// until then.
const CIdString* g_objectTypeNames = nullptr;

}  // namespace

int16_t _OPSRECORD::controlWord(int32_t index) const
{
    // Words are little-endian pairs of control bytes, so index 1 reads bytes 2 and 3.
    return int16_t(getLE16(control.data() + 2 * index));
}

void _OPSRECORD::setControlWord(int32_t index, int16_t word)
{
    putLE16(control.data() + 2 * index, uint16_t(word));
}

void encodeOpsRecord(const _OPSRECORD& record, uint8_t* out)
{
    // Clears the whole record first, so bytes that no field covers are written as 0. The buffer
    // must hold kOpsRecordSize bytes.
    std::memset(out, 0, kOpsRecordSize);
    putLE16(out + 0, uint16_t(record.group));
    putLE16(out + 2, uint16_t(record.party));
    putLE16(out + 4, uint16_t(record.x));
    putLE16(out + 6, uint16_t(record.y));
    putLE16(out + 8, uint16_t(record.opsId));
    putLE16(out + 10, uint16_t(record.parentOpsId));
    putLE32(out + 12, record.flags);
    putLE16(out + 16, uint16_t(record.value));
    putLE16(out + 18, record.direction);
    std::memcpy(out + 20, record.control.data(), record.control.size());
}

// Reads the offsets encodeOpsRecord writes. The name and the parameter pointers are not part of
// these bytes and keep what the record held before.
void decodeOpsRecord(const uint8_t* in, _OPSRECORD& record)
{
    record.group = int16_t(getLE16(in + 0));
    record.party = int16_t(getLE16(in + 2));
    record.x = int16_t(getLE16(in + 4));
    record.y = int16_t(getLE16(in + 6));
    record.opsId = int16_t(getLE16(in + 8));
    record.parentOpsId = int16_t(getLE16(in + 10));
    record.flags = getLE32(in + 12);
    record.value = int16_t(getLE16(in + 16));
    record.direction = getLE16(in + 18);
    std::memcpy(record.control.data(), in + 20, record.control.size());
}

// All slots exist from the start and the count alone says how many are in use, so adding a record
// moves none of the others.
COpsTable::COpsTable() : m_records(kMaxOpsRecords) {}

void COpsTable::clear()
{
    // Resets every slot, not just the counted ones, so a later setCount uncovers default records.
    for (_OPSRECORD& record : m_records)
        record = _OPSRECORD{};
    m_count = 0;
}

void COpsTable::setCount(int32_t count)
{
    m_count = std::clamp(count, 0, kMaxOpsRecords);
}

int32_t COpsTable::findIndex(int32_t opsId) const
{
    // Looks at counted records only; with duplicate opsids the lowest index wins.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_records[size_t(i)].opsId == opsId)
            return i;
    }
    return -1;
}

COpsTable& opsTable()
{
    static COpsTable table;
    return table;
}

void freeObjectDefinitions()
{
    opsTable().clear();
}

int32_t findOpsIdIndex(int32_t opsId)
{
    return opsTable().findIndex(opsId);
}

_OPSRECORD* addOpsRecord(int16_t group, int16_t party, int16_t x, int16_t y)
{
    COpsTable& table = opsTable();
    const int32_t count = table.count();
    if (count >= kMaxOpsRecords) {
        dbgLog("[E] addOpsRecord: the placed-object table is full (%d records), group %d at %d,%d not added\n",
               int(kMaxOpsRecords), int(group), int(x), int(y));
        return nullptr;
    }
    // Numbering goes on from the last record alone: after 41 comes 42. An empty table starts at 1,
    // because a parentOpsId of 0 means no parent. New ids stay unique as long as ids rise in table
    // order.
    const int16_t opsId = count > 0 ? int16_t(table.at(count - 1).opsId + 1) : int16_t(1);
    _OPSRECORD& record = table.at(count);
    // The slot may hold values from earlier use, so it is reset before the fields are filled.
    record = _OPSRECORD{};
    record.group = group;
    record.party = party;
    record.x = x;
    record.y = y;
    record.opsId = opsId;
    record.flags = kOpsCreateAtStart;
    table.setCount(count + 1);
    return &record;
}

void prepareOpsLinks(COpsTable& table)
{
    // Needs a pass of its own: a parent can stand after its child, and clearing flags in the loop
    // below would wipe one that was just set.
    for (int32_t i = 0; i < table.count(); ++i)
        table.at(i).flags &= ~kOpsIsParent;
    for (int32_t i = 0; i < table.count(); ++i) {
        _OPSRECORD& record = table.at(i);
        if (record.parentOpsId == 0)
            continue;
        const int32_t parent = table.findIndex(record.parentOpsId);
        // A parent id with no record in the table is cleared, so createOpsObjects treats the
        // record as having no parent.
        if (parent < 0)
            record.parentOpsId = 0;
        else
            table.at(parent).flags |= kOpsIsParent;
    }
}

void setObjectTypeNames(const CIdString* names)
{
    g_objectTypeNames = names;
}

const CIdString* objectTypeNames()
{
    return g_objectTypeNames;
}

const char* partyNameText(int32_t party)
{
    static const char* const kNames[] = {"NEUTRAL", "PARTY_1", "PARTY_2", "PARTY_3", "PARTY_4",
                                         "PARTY_5", "PARTY_6", "PARTY_7", "PARTY_8"};
    return party >= 0 && party <= 8 ? kNames[party] : "?";
}

}  // namespace zq
