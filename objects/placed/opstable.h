#pragma once
// The placed-object table: the records of the objects a level's author placed on the map (filled
// from the level's object-definition file), each keyed by its opsid. The table owns the records'
// names and parameters. Records are 44 bytes in files, read and written field by field.

#include "zqgen_lib/resources/resstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq {

class CIdString;

inline constexpr int32_t kMaxOpsRecords = 2048;
inline constexpr int32_t kOpsRecordSize = 44;
// Flags of a record.
inline constexpr uint32_t kOpsCreateAtStart = 0x2;
inline constexpr uint32_t kOpsIsParent = 0x8;
// Direction field: bit 15 marks a stored direction in the low 15 bits.
inline constexpr uint16_t kOpsHasDirection = 0x8000;
// Groups the table treats specially.
inline constexpr int16_t kGroupNavigationPoint = 72;
inline constexpr int16_t kGroupShape = 74;
inline constexpr int16_t kGroupTileGroupObject = 76;
inline constexpr int16_t kGroupMap = 81;

struct _OPSRECORD {
    int16_t group = 0;        // 0: object type; -1 none
    int16_t party = 0;        // 2: 0 neutral, 1..8 players
    int16_t x = 0;            // 4: map pixels
    int16_t y = 0;            // 6
    int16_t opsId = 0;        // 8: the record's key
    int16_t parentOpsId = 0;  // 10: 0 none
    uint32_t flags = 0;       // 12
    int16_t value = 0;        // 16: "value(time)"
    uint16_t direction = 0;   // 18
    std::array<uint8_t, 12> control{};  // 20: control code; group 76: four i16
    // 32, 36, 40: the owned name and parameters (pointer slots in the file).
    std::optional<std::string> name{};
    std::unique_ptr<CResString> param1{};
    std::unique_ptr<CResString> param2{};

    // The four i16 a tile-group object keeps at 20 .. 27.
    int16_t controlWord(int32_t index) const;
    void setControlWord(int32_t index, int16_t word);
};

// The 44 bytes of a record as files hold them; the pointer slots are written as 0 and ignored on
// reading (the reader fills them from their own chunks).
void encodeOpsRecord(const _OPSRECORD& record, uint8_t* out);
// Fills the plain fields; name and parameters stay as they are.
void decodeOpsRecord(const uint8_t* in, _OPSRECORD& record);

class COpsTable {
public:
    COpsTable();
    virtual ~COpsTable() = default;
    COpsTable(const COpsTable&) = delete;
    COpsTable& operator=(const COpsTable&) = delete;

    // Frees every name and parameter and zeroes all records; count 0.
    void clear();
    int32_t count() const { return m_count; }
    void setCount(int32_t count);
    _OPSRECORD& at(int32_t index) { return m_records[size_t(index)]; }
    const _OPSRECORD& at(int32_t index) const { return m_records[size_t(index)]; }
    // The index of the record with that opsid; -1 when none.
    int32_t findIndex(int32_t opsId) const;

private:
    int32_t m_count = 0;
    std::vector<_OPSRECORD> m_records;
};

// The game's table.
COpsTable& opsTable();

// Empties the game's table (names and parameters freed).
void freeObjectDefinitions();
// Index of the game table's record with that opsid; -1 when none.
int32_t findOpsIdIndex(int32_t opsId);
// Appends a record (group, party, x, y, opsid = last opsid + 1, create at level start); null with a
// log line when the table is full.
_OPSRECORD* addOpsRecord(int16_t group, int16_t party, int16_t x, int16_t y);
// Recomputes the parent flag of every record; a parent opsid that names no record becomes 0.
void prepareOpsLinks(COpsTable& table);

// The object-type name table (GROUP_... -> type number) the application installs at start-up;
// null until then.
void setObjectTypeNames(const CIdString* names);
const CIdString* objectTypeNames();
// "NEUTRAL", "PARTY_1" .. "PARTY_8"; "?" outside.
const char* partyNameText(int32_t party);

}  // namespace zq
