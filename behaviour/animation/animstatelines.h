/*
 * Reads the database cell of an animation state as a table of twelve-value lines. The constructor
 * finds the cell by the object's type and the state's column, and lineFor() finds the line of a
 * channel. value() and list() need a line from 0 to count() - 1, which also guarantees that there
 * is a cell.
 */
#pragma once
// The twelve-value lines of an animation state's cell, read value by value.

#include "objects/records/object.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kAnimStateLineValues = 12;

// The values of a line.
enum AnimStateValue : int16_t {
    kAsFrames = 0,
    kAsOffsetX = 1,
    kAsOffsetY = 2,
    kAsOffsetZ = 3,
    kAsDirectionMode = 4,
    kAsTimeSource = 5,
    kAsFrameTime = 6,
    kAsChannel = 7,
    kAsPartTable = 8,
    kAsEndMode = 9,
    kAsNext = 10,
    kAsEndEvent = 11,
};

class AnimStateLines {
public:
    AnimStateLines(const _OBJECT& object, uint16_t column)
        : m_cell(column ? g_itemDb.getCell(object.sGroup, int16_t(column)) : nullptr)
    {
    }
    // An incomplete last line is dropped: 30 values give 30 / 12 = 2 lines.
    int32_t count() const { return m_cell ? m_cell->getCount() / kAnimStateLineValues : 0; }
    int32_t value(int32_t line, AnimStateValue field) const
    {
        return m_cell->getLong(int16_t(line * kAnimStateLineValues + field));
    }
    const CIDbCell* list(int32_t line, AnimStateValue field) const
    {
        return m_cell->getCell(int16_t(line * kAnimStateLineValues + field));
    }
    // The first line for the channel; -1 when none.
    int32_t lineFor(int32_t channel) const
    {
        for (int32_t line = 0; line < count(); ++line)
            if (value(line, kAsChannel) == channel)
                return line;
        return -1;
    }

private:
    const CIDbCell* m_cell;
};

}  // namespace zq
