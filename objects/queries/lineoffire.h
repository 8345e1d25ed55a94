#pragma once
// The line of fire over the terrain: a walk of the attribute grid's cells (16 by 16 map units)
// between two cells that builds the ground's height profile under the line (plateaus, ramps up
// and down) and answers whether the straight line between the two ends stays above it.

#include "zqgen_lib/geometry/memrectbuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zq {

class CIdString;

// Attribute-word bits the trace reads.
inline constexpr uint32_t kAttribFireBlocking = 0x40000000u;
inline constexpr uint32_t kAttribPlateau = 0x00400000u;
inline constexpr uint32_t kAttribPlateauLevelMask = 0x0001C000u;  // bits 14..16
inline constexpr int32_t kAttribPlateauLevelShift = 14;
inline constexpr uint32_t kAttribRampMask = 0x01800000u;  // bits 23, 24
inline constexpr uint32_t kRampPhaseA = 0x00800000u;
inline constexpr uint32_t kRampPhaseB = 0x01000000u;
inline constexpr uint32_t kRampPhaseC = 0x01800000u;

inline constexpr int32_t kLineOfFireCell = 16;
inline constexpr int32_t kProfilePoints = 256;
// The end height's magnitude above which a height difference counts as a high one.
inline constexpr int32_t kHighDifference = 100;

// The plateau height table: entry n's id is the height of level n.
const CIdString& plateauHeightTable();
// The height of a plateau level; 0 outside the table's heights (levels 2 and above).
int32_t plateauHeight(int32_t level);

// The outputs of a trace, written only when it runs.
struct LineOfFireResult {
    int32_t endBaseHeight = 0;  // the end's ground relative to the start's
    int32_t zero = 0;
    int32_t heightSum = 0;
    int32_t largestRunningSum = 0;
};

// A cell a marking trace walked: its centre in map units, and whether the profile took a point there.
struct LineOfFireCellMark {
    int32_t x = 0;
    int32_t y = 0;
    bool profilePoint = false;
    bool operator==(const LineOfFireCellMark&) const = default;
};

// A trace: the profile (x, y, height, fraction) and the walk's state. One per call.
class CLineOfFireTrace {
public:
    using Point = std::array<float, 4>;

    // Traces from (startColumn, startRow) at startHeight above its ground to the end cell at
    // endHeight; true when clear. Off the grid, or a blocking end or start cell not allowed, is
    // not clear and leaves out untouched. A profile that needs more than 256 points is not clear.
    bool trace(const CMemRectBuffer* grid, int32_t startColumn, int32_t startRow, int32_t startHeight,
               int32_t endColumn, int32_t endRow, int32_t endHeight, LineOfFireResult& out, bool allowBlockedEnd,
               bool allowBlockedStart, bool markCells = false);

    int32_t count() const { return m_count; }
    const Point& point(int32_t i) const { return m_points[size_t(i)]; }
    bool overflowed() const { return m_overflow; }
    // The cells of the last marking trace, in walk order.
    const std::vector<LineOfFireCellMark>& marks() const { return m_marks; }

private:
    void append(int32_t column, int32_t row, int32_t height);
    void step(uint32_t attribs, int32_t column, int32_t row, bool markCells);
    bool visible(float startHeight, float endHeight);

    std::array<Point, kProfilePoints> m_points{};
    int16_t m_count = 0;
    bool m_overflow = false;
    int32_t m_base = 0;
    int32_t m_plateau = -1;
    uint32_t m_lastPhase = 0;
    uint32_t m_prevPhase = 0;
    int32_t m_phaseCColumn = 0;
    int32_t m_phaseCRow = 0;
    int32_t m_phaseCLevel = 0;
    float m_k = 0.0f;
    std::vector<LineOfFireCellMark> m_marks;
};

// One trace on the running level's attribute grid (not clear before a level is loaded). While the
// developer variable 0x201 is on, every second trace is copied for the overlay.
bool traceLineOfFire(int32_t startColumn, int32_t startRow, int32_t startHeight, int32_t endColumn, int32_t endRow,
                     int32_t endHeight, LineOfFireResult& out, bool allowBlockedEnd, bool allowBlockedStart);

// How a line that is not clear is blocked: 1 by an obstacle, 2 by a difference in height, 3 by a
// difference of more than 100.
int32_t classifyBlockedLine(const LineOfFireResult& result);

// The copy of an earlier trace the overlay draws, with its heights and result.
struct LineOfFireDebugCopy {
    std::array<CLineOfFireTrace::Point, kProfilePoints> points{};
    int32_t count = 0;
    int32_t startHeight = 0;
    int32_t endHeight = 0;
    bool clear = false;
    bool valid = false;
    std::vector<LineOfFireCellMark> marks;
};
const LineOfFireDebugCopy& lineOfFireDebugCopy();
// The last trace's profile (the overlay's upper view).
const LineOfFireDebugCopy& lastLineOfFire();
// The developer console's test points: stores point 0 or 1 (another number changes neither) and
// traces from 0 to 1 at height 20.
bool setLineOfFireTestPoint(int32_t index, int32_t x, int32_t y);

}  // namespace zq
