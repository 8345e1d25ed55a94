#pragma once
// Formations: rows of slots around a centre, chosen by the formation kind and the unit count; the
// slot of a unit index in half-slot coordinates, and turning slot offsets into map offsets.

#include "objects/records/object.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zq {

struct _OBJEXT;

class CFormation {
public:
    static constexpr int16_t kSpacing = 48;
    // Row codes.
    static constexpr uint16_t kRowCenter = 0x01;
    static constexpr uint16_t kRowWingLeft = 0x10;
    static constexpr uint16_t kRowWingRight = 0x11;
    static constexpr uint16_t kRowFrontLeft = 0x20;
    static constexpr uint16_t kRowFrontRight = 0x21;
    static constexpr uint16_t kRowMain = 0x30;
    static constexpr uint16_t kRowBackLeft = 0x40;
    static constexpr uint16_t kRowBackRight = 0x41;
    static constexpr uint16_t kRowRear = 0x100;

    CFormation() = default;
    virtual ~CFormation() = default;

    void setUnitCount(int16_t n) { m_units = n; }
    void setWidth(int16_t w) { m_width = w < 1 ? 1 : w; }
    void setKind(int16_t kind) { m_kind = kind; }
    void setRearUnit(bool on, int16_t rearOffset)
    {
        m_rearUnit = on ? 1 : 0;
        m_rearOffset = rearOffset;
    }
    int16_t unitCount() const { return m_units; }
    int16_t width() const { return m_width; }
    int16_t kind() const { return m_kind; }

    // The row codes of this formation.
    std::vector<uint16_t> rows() const;
    int32_t rowCount() const { return int32_t(rows().size()); }
    uint16_t rowCode(int32_t row) const;
    // Units and width of a row code; another code reports and counts 0.
    int32_t sf_getUnits(uint16_t code) const;
    int32_t sf_getWidth(uint16_t code) const;
    int32_t unitsBefore(int32_t row) const;
    int32_t unitsInRow(int32_t row) const;
    int32_t lastUnitOfRow(int32_t row) const;
    // The first row whose running unit sum exceeds the index; the last row for larger indices.
    int32_t rowOfUnit(int32_t index) const;
    int32_t ranksOfRow(int32_t row) const;

    // The slot of unit index i: slotX(), slotY() in half slots, spacing() in map units.
    void getSlotPos(int32_t i);
    // The centre slot of a row.
    void setRowCenterSlot(int32_t row);
    int16_t slotX() const { return m_slotX; }
    int16_t slotY() const { return m_slotY; }
    int16_t spacing() const { return m_spacing; }

private:
    void singleRowSlot(int32_t i);
    // The row offset (in slots) of a code, given the units of the previous row.
    void rowOffset(uint16_t code, int32_t previousUnits, int32_t& x, int32_t& y) const;

    int16_t m_slotX = 0;
    int16_t m_slotY = 0;
    int16_t m_spacing = kSpacing;
    int16_t m_units = 0;
    int16_t m_reserved1 = 0;
    int16_t m_kind = 0;
    int16_t m_reserved2 = 0;
    int16_t m_width = 1;
    int16_t m_rearOffset = 0;
    int32_t m_reserved3 = 0;
    int32_t m_reserved4 = 0;
    uint8_t m_rearUnit = 0;
    bool m_singleRow = false;  // a sub-formation of one row
};

// The sine and cosine of a whole degree (taken modulo 360) from tables of 360 entries.
float sinDegree(int32_t degrees);
float cosDegree(int32_t degrees);

// A slot offset turned by the angle (degrees) and scaled, map y drawn half as tall as map x:
// ((x sin a - y cos a) s / 2, (y sin a + x cos a) s / 4), truncated.
void rotateFormationOffset(int32_t angle, int32_t x, int32_t y, int32_t scale, int32_t& outX, int32_t& outY);

// Units that fit on a line between two points: min(maximum, (distance - 100) * 2 / spacing + 1);
// spacing 32 when 0.
int32_t formationLineUnits(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t spacing, int32_t maximum);

// The formation of a squad of `members` units as every caller reads the extension record: units
// per rank from word 132 (`sFormationKind`, column 31 value 1 when the record was made; at least
// 1), the row layout from word 120, the rear unit from the record's flag bit 0 with its distance
// from column 492 of the object's type. Without a record: one rank of one, layout 0.
CFormation squadFormationOf(const _OBJECT& object, const _OBJEXT* ext, int32_t members);

// The map point of the middle unit of the main row of the object's squad formation (the midpoint
// of the two middle units for an even row), lifted by the object's height shift; the object's own
// lifted position without a squad or main row. None when the member list is shorter than the row.
std::optional<_vector2D> getSquadFormationCenter(const _OBJECT& object);

// The direction angle in degrees (0 .. 360) of (x1 - x2, y1 - y2).
float angleBetweenPoints(float x1, float y1, float x2, float y2);

}  // namespace zq
