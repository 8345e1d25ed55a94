// Formation rows, slots of unit indices and the turning of slot offsets.
#include "movement/formation.h"

#include "behaviour/drawing/screengeometry.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq {

namespace {

constexpr int32_t kWingThreshold = 5;
constexpr int16_t kColRearOffset = 492;
constexpr uint32_t kSquadPlainList = 1;  // a list that only frees itself when empty: no formation
constexpr int32_t kBlockThreshold = 12;

struct DegreeTables {
    std::array<float, 360> sine{};
    std::array<float, 360> cosine{};
    DegreeTables()
    {
        for (int32_t d = 0; d < 360; ++d) {
            sine[size_t(d)] = float(std::sin(double(d) * kDegToRad));
            cosine[size_t(d)] = float(std::cos(double(d) * kDegToRad));
        }
        // In floating point the sine of 180 and the cosines of 90 and 270 degrees come out as tiny
        // non-zero values; exact zeros keep quarter turns free of drift.
        sine[0] = sine[180] = cosine[90] = cosine[270] = 0.0f;
    }
};

const DegreeTables& degreeTables()
{
    static const DegreeTables tables;
    return tables;
}

int32_t degreeIndex(int32_t degrees)
{
    // The remainder keeps the sign of the dividend, so -90 gives -90 first and then 270; 450 gives
    // 90.
    return ((degrees % 360) + 360) % 360;
}

// A share of the unit count, truncated, at least 1.
int32_t share(int32_t units, double factor)
{
    return std::max(1, int32_t(double(units) * factor));
}

bool isSideRow(uint16_t code)
{
    switch (code) {
    case CFormation::kRowWingLeft:
    case CFormation::kRowWingRight:
    case CFormation::kRowFrontLeft:
    case CFormation::kRowFrontRight:
    case CFormation::kRowBackLeft:
    case CFormation::kRowBackRight:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The order of this list is also the order in which unit indices are handed out: unitsBefore and
// rowOfUnit add up the rows from the front. Every list holds kRowMain, which takes the units the
// other rows leave.
std::vector<uint16_t> CFormation::rows() const
{
    if (m_singleRow)
        return {kRowMain};
    const bool rear = m_rearUnit && m_units > 1;
    // The rear unit does not count toward the thresholds: kind 1 with five units, one of them at
    // the rear, has no wings.
    const int32_t counted = rear ? m_units - 1 : m_units;
    std::vector<uint16_t> out;
    if (m_kind == 1 && counted >= kWingThreshold)
        out = {kRowWingLeft, kRowWingRight, kRowMain};
    else if (m_kind == 2 && counted >= kBlockThreshold)
        out = {kRowFrontLeft, kRowFrontRight, kRowMain, kRowBackLeft, kRowBackRight};
    else if (m_kind == 3 && counted >= kBlockThreshold)
        out = {kRowCenter, kRowMain};
    else
        out = {kRowMain};
    if (rear)
        out.push_back(kRowRear);
    return out;
}

uint16_t CFormation::rowCode(int32_t row) const
{
    const std::vector<uint16_t> r = rows();
    return row >= 0 && row < int32_t(r.size()) ? r[size_t(row)] : 0;
}

// Shares are taken from the full count, rear unit included, and the main row gets the rest, so the
// rows add up to m_units. Kind 2 with 12 units gives 1 to each of the four side rows and 8 to the
// main row. The main case calls back only for other codes, so the recursion ends after one level.
int32_t CFormation::sf_getUnits(uint16_t code) const
{
    switch (code) {
    case kRowCenter:
        return share(m_units, 0.75);
    case kRowWingLeft:
    case kRowWingRight:
        return share(m_units, 0.2);
    case kRowFrontLeft:
    case kRowFrontRight:
    case kRowBackLeft:
    case kRowBackRight:
        return share(m_units, 0.1);
    case kRowRear:
        return 1;
    case kRowMain: {
        int32_t others = 0;
        for (uint16_t c : rows()) {
            if (c != kRowMain)
                others += sf_getUnits(c);
        }
        return m_units - others;
    }
    default:
        dbgLog("assertion: CFormation::sf_getUnits: row code 0x%x\n", unsigned(code));
        return 0;
    }
}

int32_t CFormation::sf_getWidth(uint16_t code) const
{
    if (code == kRowCenter || code == kRowMain)
        return m_width;
    if (isSideRow(code))
        return m_width / 2 + 1;
    if (code == kRowRear)
        return 1;
    dbgLog("assertion: CFormation::sf_getWidth: row code 0x%x\n", unsigned(code));
    return 0;
}

int32_t CFormation::unitsBefore(int32_t row) const
{
    const std::vector<uint16_t> r = rows();
    int32_t sum = 0;
    for (int32_t k = 0; k < row && k < int32_t(r.size()); ++k)
        sum += sf_getUnits(r[size_t(k)]);
    return sum;
}

int32_t CFormation::unitsInRow(int32_t row) const
{
    return sf_getUnits(rowCode(row));
}

int32_t CFormation::lastUnitOfRow(int32_t row) const
{
    return unitsBefore(row) + unitsInRow(row) - 1;
}

int32_t CFormation::rowOfUnit(int32_t index) const
{
    const std::vector<uint16_t> r = rows();
    int32_t sum = 0;
    for (int32_t k = 0; k < int32_t(r.size()); ++k) {
        sum += sf_getUnits(r[size_t(k)]);
        if (sum > index)
            return k;
    }
    // An index past the last unit counts as part of the last row.
    return int32_t(r.size()) - 1;
}

int32_t CFormation::ranksOfRow(int32_t row) const
{
    const int32_t w = sf_getWidth(rowCode(row));
    if (w <= 0)
        return 1;
    const int32_t units = unitsInRow(row);
    // Rounds up: 9 units at width 4 fill 3 ranks.
    return (units + w - 1) / w;
}

void CFormation::rowOffset(uint16_t code, int32_t previousUnits, int32_t& x, int32_t& y) const
{
    const int32_t side = m_width / 2 + 1;
    x = y = 0;
    switch (code) {
    case kRowWingLeft:
    case kRowFrontLeft:
        x = -side;
        y = -10;
        break;
    case kRowWingRight:
    case kRowFrontRight:
        x = side;
        y = -10;
        break;
    case kRowBackLeft:
        x = -side;
        y = 10;
        break;
    case kRowBackRight:
        x = side;
        y = 10;
        break;
    case kRowRear:
        // The last rank of the row before, counted from 0, plus the rear offset: at width 4, 9
        // units give 2 and 8 units give 1. m_width must not be 0 here.
        y = previousUnits / m_width + m_rearOffset - (previousUnits % m_width == 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

// Slots are in half steps, so that ranks with an even count can be centred: three columns stand at
// -2, 0, 2 and four at -3, -1, 1, 3. The rank number is doubled to match.
void CFormation::singleRowSlot(int32_t i)
{
    int32_t u = std::max(1, std::min<int32_t>(m_width, m_units));
    int32_t v = m_units / u;
    int32_t w = m_units % u;
    if (w == 0) {
        v -= 1;
        w = u;
    }
    const int32_t a = i % u;
    const int32_t b = i / u;
    // A last rank that is not full is centred on its own count: with 7 units in 3 columns, unit 6
    // stands alone at x 0, y 4.
    if (b == v)
        u = w;
    const int32_t c = a - (u - 1) / 2;
    m_slotX = int16_t(2 * c - (u % 2 == 0 ? 1 : 0));
    m_slotY = int16_t(2 * b);
    m_spacing = kSpacing;
}

// The answer is left in m_slotX, m_slotY and m_spacing. With several rows, a copy lays out the
// unit's row as a block of its own, and the row's offset is added, doubled into half steps. For
// kind 1 with 5 units and width 4, unit 0 is the left wing and lands at (-6, -20).
void CFormation::getSlotPos(int32_t i)
{
    const std::vector<uint16_t> r = rows();
    if (r.size() <= 1) {
        singleRowSlot(i);
        return;
    }
    const int32_t row = rowOfUnit(i);
    const uint16_t code = r[size_t(row)];
    const int32_t before = unitsBefore(row);
    CFormation sub = *this;
    sub.m_kind = 0;
    sub.m_singleRow = true;
    sub.m_units = int16_t(sf_getUnits(code));
    const bool ownWidth = isSideRow(code) || code == kRowRear;
    sub.m_width = int16_t(std::max(1, ownWidth ? sf_getWidth(code) : int32_t(m_width)));
    sub.singleRowSlot(i - before);
    int32_t ox = 0;
    int32_t oy = 0;
    rowOffset(code, row > 0 ? sf_getUnits(r[size_t(row - 1)]) : 0, ox, oy);
    m_slotX = int16_t(sub.m_slotX + 2 * ox);
    m_slotY = int16_t(sub.m_slotY + 2 * oy);
    m_spacing = sub.m_spacing;
}

// Overwrites the current slot. In an even front rank the unit right of the middle is taken and
// moved back one half step: with four units, index 2 stands at 1 and becomes 0.
void CFormation::setRowCenterSlot(int32_t row)
{
    const int32_t m = std::min(sf_getWidth(rowCode(row)), unitsInRow(row));
    getSlotPos(unitsBefore(row) + m / 2);
    if (m % 2 == 0)
        m_slotX = int16_t(m_slotX - 1);
}

float sinDegree(int32_t degrees)
{
    return degreeTables().sine[size_t(degreeIndex(degrees))];
}

float cosDegree(int32_t degrees)
{
    return degreeTables().cosine[size_t(degreeIndex(degrees))];
}

// x and y are half steps, hence the division by 2; outY is halved once more, so a step down is
// half as long as one across. At angle 90, (2, 4) with scale 32 gives (32, 32).
void rotateFormationOffset(int32_t angle, int32_t x, int32_t y, int32_t scale, int32_t& outX, int32_t& outY)
{
    const float s = sinDegree(angle);
    const float c = cosDegree(angle);
    outX = truncateToLong((float(x) * s - float(y) * c) * float(scale) / 2.0f);
    outY = truncateToLong((float(y) * s + float(x) * c) * float(scale) / 4.0f);
}

// A line of 420 with step 32 gives 320 * 2 / 32 + 1 = 21 units. Only the upper end is bounded: a
// line of 84 gives 0.
int32_t formationLineUnits(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t spacing, int32_t maximum)
{
    const int32_t step = spacing == 0 ? 32 : spacing;
    const double distance = std::hypot(double(x2 - x1), double(y2 - y1));
    return std::min(maximum, truncateToLong((distance - 100.0) * 2.0 / double(step)) + 1);
}

// The vector runs from the second point to the first, so swapping the points turns the angle
// round.
float angleBetweenPoints(float x1, float y1, float x2, float y2)
{
    return angleOfVector(x1 - x2, y1 - y2, kDegToRad);
}

CFormation squadFormationOf(const _OBJECT& object, const _OBJEXT* ext, int32_t members)
{
    CFormation formation;
    formation.setUnitCount(int16_t(std::clamp<int32_t>(members, 0, INT16_MAX)));
    // sFormationKind serves as the width here. At least 1 is kept because rowOffset and
    // singleRowSlot count on a positive width.
    formation.setWidth(int16_t(std::max<int32_t>(1, ext ? ext->sFormationKind : 1)));
    formation.setKind(ext ? ext->sWord120 : 0);
    formation.setRearUnit(ext && (ext->lFlags & kObjExtHasCol102Member), int16_t(typeLong(object.sGroup, kColRearOffset)));
    return formation;
}

namespace {

_vector2D liftedPoint(const _OBJECT& member, float shift)
{
    return {objectMapX(member), objectMapY(member) + shift};
}

// The main row of the squad's formation: its first unit index and the units the centre spans.
bool mainRowSpan(const _OBJECT& object, int32_t members, int32_t& first, int32_t& span)
{
    const CFormation formation = squadFormationOf(object, objExtOf(&object), members);
    const std::vector<uint16_t> rows = formation.rows();
    const auto main = std::find(rows.begin(), rows.end(), CFormation::kRowMain);
    if (main == rows.end())
        return false;
    const int32_t row = int32_t(main - rows.begin());
    span = std::min(formation.unitsInRow(row), int32_t(formation.width()));
    // For an even span this is the left one of the middle pair: span 4 gives the second unit of
    // the row, span 5 the third.
    first = formation.unitsBefore(row) + span / 2 - (span % 2 == 0 ? 1 : 0);
    return true;
}

}  // namespace

std::optional<_vector2D> getSquadFormationCenter(const _OBJECT& object)
{
    const float shift = do_obj_getHeightShift(&object);
    const _OBJECTPTRS* list = squadListOf(&object);
    int32_t first = 0;
    int32_t span = 0;
    // mainRowSpan comes last because it needs the list's count, and it sets first and span for the
    // steps below.
    if (!list || list->flags == kSquadPlainList || !mainRowSpan(object, list->lObjectCnt, first, span))
        return liftedPoint(object, shift);
    const std::vector<_OBJECT*> members = objectPtrsMembers(list);
    const bool pair = span % 2 == 0;
    // An empty squad gives span 0 and first -1, and the list may hold fewer members than its count
    // says; both end without a centre.
    if (first < 0 || first + (pair ? 1 : 0) >= int32_t(members.size()))
        return std::nullopt;
    const _vector2D centre = liftedPoint(*members[size_t(first)], shift);
    if (!pair)
        return centre;
    return (centre + liftedPoint(*members[size_t(first + 1)], shift)) / 2.0f;
}

}  // namespace zq
