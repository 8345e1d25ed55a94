// The line of fire over the terrain: the height profile under a line and its visibility test.
#include "objects/queries/lineoffire.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/effects/effectspawner.h"
#include "map/level/currentlevel.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/line.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq {

namespace {

// Builds a height profile of the ground between two cells and tests whether the straight line
// between the raised ends stays above it. traceLineOfFire runs trace on the current attribute
// grid; trace resets the walk state, feeds the crossed cells to step, closes the profile with the
// end point and hands it to visible. Ramps shift the running base height for the rest of the walk,
// while plateaus only add points on top of it. The trace object is a shared static, so calls must
// not overlap. With the developer overlay on, finished profiles are also copied into two debug
// records.
constexpr float kHeightScale = 1.176f;
constexpr int32_t kTestPointHeight = 20;

LineOfFireDebugCopy g_debugCopy;
LineOfFireDebugCopy g_lastTrace;
int32_t g_traceCounter = 0;
int32_t g_testPoints[2][2] = {};

// Does no bounds check, so callers test the cell with onGrid first. Rows are read as packed 32-bit
// words: in a grid 100 wide, column 3 of row 2 is word 203.
uint32_t cellAt(const CMemRectBuffer& grid, int32_t column, int32_t row)
{
    return static_cast<const uint32_t*>(grid.getCells())[size_t(row) * size_t(grid.getWidth()) + size_t(column)];
}

// Gives 0 to 7 from the three masked bits; 0x00404000, for example, gives level 1, which
// plateauHeight turns into 500.
int32_t plateauLevel(uint32_t attribs)
{
    return int32_t((attribs & kAttribPlateauLevelMask) >> kAttribPlateauLevelShift);
}

bool onGrid(const CMemRectBuffer& grid, int32_t column, int32_t row)
{
    return column >= 0 && row >= 0 && column < grid.getWidth() && row < grid.getHeight();
}

// Overwrites only the first count points, so entries past count may still hold an older, longer
// trace.
void copyTrace(LineOfFireDebugCopy& copy, const CLineOfFireTrace& trace, int32_t a, int32_t b, bool clear)
{
    copy.count = trace.count();
    for (int32_t i = 0; i < trace.count(); ++i)
        copy.points[size_t(i)] = trace.point(i);
    copy.startHeight = a;
    copy.endHeight = b;
    copy.clear = clear;
    copy.valid = true;
    copy.marks = trace.marks();
}

}  // namespace

const CIdString& plateauHeightTable()
{
    static CIdString table;
    // The static initialiser makes the build run once, on the first call; later calls only return
    // the filled table.
    static const bool built = [] {
        CIdString::build(table, {{"(1)100 - low plateau", 100},
                                 {"(2)500 - high plateau", 500},
                                 {"--- don't change ---", 0}});
        return true;
    }();
    (void)built;
    return table;
}

int32_t plateauHeight(int32_t level)
{
    const CIdString& table = plateauHeightTable();
    if (level < 0 || size_t(level) >= table.size())
        return 0;
    return table.at(size_t(level)).id;
}

// The height also shifts the point's y, so the distances in visible include it. Column 2, row 3,
// height 100 with m_k 0.5 gives x = 40 and y = 2 * (56 + 42.5), about 197. A full profile drops
// the point and sets m_overflow, which makes the whole trace not clear.
void CLineOfFireTrace::append(int32_t column, int32_t row, int32_t height)
{
    if (m_count >= kProfilePoints) {
        m_overflow = true;
        return;
    }
    const float x = float(kLineOfFireCell * column + kLineOfFireCell / 2);
    const float y = 2.0f * (float(kLineOfFireCell * row + kLineOfFireCell / 2) + m_k * float(height) / kHeightScale);
    m_points[size_t(m_count)] = {x, y, float(height), 0.0f};
    ++m_count;
}

// Recognises a ramp only when its three phases follow each other in the walk; a cell of another
// phase in between, even a flat one, breaks the sequence. The phase history is updated after the
// ramp tests, because they need the two phases before this cell.
void CLineOfFireTrace::step(uint32_t attribs, int32_t column, int32_t row, bool markCells)
{
    const uint32_t phase = attribs & kAttribRampMask;
    const int16_t before = m_count;
    if (markCells)
        addOtao(int16_t(kLineOfFireCell * column + 8), int16_t(kLineOfFireCell * row + 8), kOtaoDebugMark);
    // A descending ramp ends: C, B, then A.
    if (phase == kRampPhaseA && m_lastPhase == kRampPhaseB && m_prevPhase == kRampPhaseC) {
        const int32_t drop = plateauHeight(m_phaseCLevel);
        // Two points on the same cell form a vertical step, placed at the remembered C cell and
        // not at the A cell where the descent is recognised.
        append(m_phaseCColumn, m_phaseCRow, m_base);
        append(m_phaseCColumn, m_phaseCRow, m_base - drop);
        m_base -= drop;
        // Clearing the history keeps a finished ramp from being counted again. The current phase
        // is stored again further down, so it can start the next ramp.
        m_lastPhase = m_prevPhase = 0;
    }
    if (phase == kRampPhaseC) {
        m_phaseCColumn = column;
        m_phaseCRow = row;
        // Caps the level at 1, so a ramp changes the base by 100 or 500 and never by the 0 of the
        // higher levels.
        m_phaseCLevel = std::min(plateauLevel(attribs), 1);
        // An ascending ramp ends: A, B, then C.
        if (m_lastPhase == kRampPhaseB && m_prevPhase == kRampPhaseA) {
            const int32_t rise = plateauHeight(m_phaseCLevel);
            append(column, row, m_base);
            append(column, row, m_base + rise);
            m_base += rise;
            m_lastPhase = m_prevPhase = 0;
        }
    }
    // Comes after the ramp tests so that a plateau is measured from the new base. Only entering
    // and leaving add a point; crossing from one plateau level straight to another adds none.
    if ((attribs & kAttribPlateau) && m_plateau == -1) {
        append(column, row, m_base + plateauHeight(plateauLevel(attribs)));
        m_plateau = plateauLevel(attribs);
    } else if (!(attribs & kAttribPlateau) && m_plateau != -1) {
        append(column, row, m_base);
        m_plateau = -1;
    }
    if (phase != m_lastPhase) {
        m_prevPhase = m_lastPhase;
        m_lastPhase = phase;
    }
    if (!markCells)
        return;
    const int32_t x = kLineOfFireCell * column + kLineOfFireCell / 2;
    const int32_t y = kLineOfFireCell * row + kLineOfFireCell / 2;
    m_marks.push_back({x, y, m_count != before});
    if (m_count != before)
        addOtao(int16_t(x), int16_t(y), kOtaoDebugCross);
}

// Fills in each inner point's fraction of the way, then follows the sight line from point to
// point. With both ends 20 above flat ground and a plateau point of 100 halfway, the line is at 20
// there and the result is false. Ground exactly as high as the line does not block.
bool CLineOfFireTrace::visible(float a, float b)
{
    if (m_count < 2)
        return true;
    const Point& first = m_points[0];
    Point& last = m_points[size_t(m_count - 1)];
    const auto distance = [&first](const Point& p) { return std::hypot(p[0] - first[0], p[1] - first[1]); };
    const float length = distance(last);
    // A line within one cell has no length: nothing lies between its ends.
    if (!(length > 0.0f))
        return true;
    last[3] = 1.0f;
    const float slope = (last[2] + b - first[2] - a) / length;
    for (int32_t i = 1; i < m_count - 1; ++i) {
        m_points[size_t(i)][3] = distance(m_points[size_t(i)]) / length;
        // A point farther from the start than the end lies outside the line, and counts as
        // blocked.
        if (m_points[size_t(i)][3] > 1.0f)
            return false;
    }
    float line = a + first[2];
    for (int32_t j = 1; j < m_count - 1; ++j) {
        line += slope * length * (m_points[size_t(j)][3] - m_points[size_t(j - 1)][3]);
        // Takes the higher of the two neighbouring points, so a plateau still counts at the point
        // where the profile has already dropped back to the base.
        if (std::max(m_points[size_t(j - 1)][2], m_points[size_t(j)][2]) > line)
            return false;
    }
    return true;
}

bool CLineOfFireTrace::trace(const CMemRectBuffer* grid, int32_t startColumn, int32_t startRow, int32_t startHeight,
                             int32_t endColumn, int32_t endRow, int32_t endHeight, LineOfFireResult& out,
                             bool allowBlockedEnd, bool allowBlockedStart, bool markCells)
{
    m_count = 0;
    m_overflow = false;
    m_base = 0;
    m_plateau = -1;
    m_lastPhase = m_prevPhase = 0;
    m_phaseCColumn = m_phaseCRow = m_phaseCLevel = 0;
    m_marks.clear();
    const int32_t theta = int32_t(CDirection32::vectorToAngle(float(endColumn - startColumn), float(endRow - startRow)));
    // Folds the angle into 0 to 179, so opposite directions share one value: -30 becomes 150 and
    // 200 becomes 20. m_k then falls from 1 at 0 to 0 at 90 and rises again, giving 0.5 at 45 and
    // at 135.
    const int32_t phi = ((theta + 360) % 180 + 180) % 180;
    m_k = phi < 90 ? 1.0f - float(phi) / 90.0f : float(phi) / 90.0f - 1.0f;
    // Added before the grid checks, so even a refused trace holds this one point.
    append(startColumn, startRow, 0);

    // The cells are read as 32-bit words, so a grid with another cell size is refused.
    if (!grid || !grid->hasCells() || grid->getCellSize() != 4 || !onGrid(*grid, startColumn, startRow) ||
        !onGrid(*grid, endColumn, endRow))
        return false;
    const uint32_t startCell = cellAt(*grid, startColumn, startRow);
    if ((cellAt(*grid, endColumn, endRow) & kAttribFireBlocking) && !allowBlockedEnd)
        return false;
    if ((startCell & kAttribFireBlocking) && !allowBlockedStart)
        return false;
    // Starting as if already on the plateau keeps the walk from adding a step up at the shooter's
    // own ground.
    if ((allowBlockedEnd || allowBlockedStart) && (startCell & kAttribPlateau))
        m_plateau = plateauLevel(startCell);

    const CLine line{float(startColumn), float(startRow), float(endColumn), float(endRow)};
    line.traverseCells(
        [&](int32_t column, int32_t row) {
            if (onGrid(*grid, column, row))
                step(cellAt(*grid, column, row), column, row, markCells);
            return true;
        },
        false);
    // Drops the last point taken, such as the step up onto the plateau the end stands on, so that
    // the end's own plateau does not block. The count test keeps the start point.
    if (allowBlockedEnd && m_plateau != -1 && m_count > 1)
        --m_count;
    append(endColumn, endRow, m_base);

    bool clear = !m_overflow && visible(float(startHeight), float(endHeight));
    out.endBaseHeight = m_base;
    out.zero = 0;
    int32_t sum = 0;
    int32_t largest = 0;
    // Heights of 0, 100, 0, -500, -500 give a final sum of -900 and a largest running sum of 100;
    // classifyBlockedLine reads a peak above the final sum as an obstacle.
    for (int32_t i = 0; i < m_count; ++i) {
        sum = int32_t(float(sum) + m_points[size_t(i)][2]);
        largest = std::max(largest, sum);
    }
    out.heightSum = sum;
    out.largestRunningSum = largest;
    return clear;
}

bool traceLineOfFire(int32_t startColumn, int32_t startRow, int32_t startHeight, int32_t endColumn, int32_t endRow,
                     int32_t endHeight, LineOfFireResult& out, bool allowBlockedEnd, bool allowBlockedStart)
{
    static CLineOfFireTrace trace;
    const bool debug = g_devVars.lineOfFireOverlay != 0;
    const bool clear = trace.trace(currentAttributeGrid(), startColumn, startRow, startHeight, endColumn, endRow,
                                   endHeight, out, allowBlockedEnd, allowBlockedStart, debug);
    if (debug) {
        copyTrace(g_lastTrace, trace, startHeight, endHeight, clear);
        if (++g_traceCounter % 2 == 0)
            copyTrace(g_debugCopy, trace, startHeight, endHeight, clear);
    }
    return clear;
}

// Meaningful only after a trace that wrote its result. An end base of 100 without an earlier peak
// gives 2, one of -500 gives 3.
int32_t classifyBlockedLine(const LineOfFireResult& result)
{
    if (result.endBaseHeight == 0 ||
        (result.largestRunningSum > 0 && result.largestRunningSum > result.heightSum))
        return 1;
    return std::abs(result.endBaseHeight) <= kHighDifference ? 2 : 3;
}

const LineOfFireDebugCopy& lineOfFireDebugCopy()
{
    return g_debugCopy;
}

const LineOfFireDebugCopy& lastLineOfFire()
{
    return g_lastTrace;
}

// Both points persist between calls, so each call traces with the other point as last stored, (0,
// 0) at first. Map units become cells by division: x = 40 is column 2.
bool setLineOfFireTestPoint(int32_t index, int32_t x, int32_t y)
{
    if (index == 0 || index == 1) {
        g_testPoints[index][0] = x;
        g_testPoints[index][1] = y;
    }
    LineOfFireResult result;
    return traceLineOfFire(g_testPoints[0][0] / kLineOfFireCell, g_testPoints[0][1] / kLineOfFireCell,
                           kTestPointHeight, g_testPoints[1][0] / kLineOfFireCell,
                           g_testPoints[1][1] / kLineOfFireCell, kTestPointHeight, result, false, false);
}

}  // namespace zq
