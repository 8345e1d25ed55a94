// The item-database cells: reads of plain, parameter, list, random and reference cells.

#include "zqgen_lib/itemdb/idbcell.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/random/random.h"

namespace zq {

// ---- base -------------------------------------------------------------------------------------

int32_t CIDbCell::getLong(int16_t) const { return 0; }
float CIDbCell::getFloat(int16_t) const { return 0.0f; }
const char* CIDbCell::getString(int16_t) const { return nullptr; }
int32_t CIDbCell::getCount() const { return 0; }
bool CIDbCell::containsLong(int32_t) const { return false; }
bool CIDbCell::containsFloat(float) const { return false; }
bool CIDbCell::isMultiValue() const { return false; }
void CIDbCell::deleteValue(int16_t) {}
// A class that keeps this default cannot be the end of a reference, because
// CIDbCellReference::target picks its value through getCell.
CIDbCell* CIDbCell::getCell(int16_t) const { return nullptr; }
// False means the cell was not taken over, so it still belongs to the caller.
bool CIDbCell::setCell(int16_t, CIDbCell*) { return false; }

float CIDbCell::getRandomFloat(const CIDbCell* cell)
{
    if (!cell)
        return 0.0f;
    // Values 0 and 1 of the cell serve as the two bounds; a cell with a single value is returned
    // as it is.
    const float a = cell->getFloat(0);
    if (cell->getCount() <= 1)
        return a;
    const float b = cell->getFloat(1);
    if (b == a)
        return a;
    // Both bounds can come up: for 2.0 and 4.0, remainder 0 gives 2.0 and 999 gives 4.0, in 1000
    // even steps.
    return static_cast<float>(a + static_cast<double>(rand() % 1000) * (b - a) / 999.0);
}

int32_t CIDbCell::getRandomLong(const CIDbCell* cell)
{
    if (!cell)
        return 0;
    const int32_t a = cell->getLong(0);
    if (cell->getCount() <= 1)
        return a;
    const int32_t b = cell->getLong(1);
    // Equal bounds must leave here, or the remainder below would divide by zero.
    if (b == a)
        return a;
    // Widened: the distance between two 32-bit values may not fit in 32 bits.
    const int64_t range = static_cast<int64_t>(b) - a;
    // Unlike the float version, the second value is not reached: for 5 and 10 the range is 5, so a
    // rand() of 13 gives 5 + 3 = 8, and 9 is the highest result.
    return static_cast<int32_t>(a + static_cast<int64_t>(rand()) % range);
}

// ---- long and float ---------------------------------------------------------------------------

int32_t CIDbCellLong::getLong(int16_t index) const { return index == 0 ? value : 0; }
float CIDbCellLong::getFloat(int16_t index) const { return index == 0 ? static_cast<float>(value) : 0.0f; }
bool CIDbCellLong::containsLong(int32_t x) const { return x == value; }
// The argument is converted, not the stored value, so a fractional x can match a whole number
// here.
bool CIDbCellLong::containsFloat(float x) const { return truncateToLong(x) == value; }

int32_t CIDbCellFloat::getLong(int16_t index) const { return index == 0 ? truncateToLong(value) : 0; }
float CIDbCellFloat::getFloat(int16_t index) const { return index == 0 ? value : 0.0f; }
bool CIDbCellFloat::containsLong(int32_t x) const { return truncateToLong(value) == x; }
// Exact comparison, without the conversion that containsLong applies: a cell of 2.5 does not
// contain 2.0.
bool CIDbCellFloat::containsFloat(float x) const { return x == value; }

// ---- text -------------------------------------------------------------------------------------

const char* CIDbCellString::getString(int16_t index) const
{
    // The pointer belongs to the cell and is valid only until the next setString or the cell's
    // end.
    return index == 0 ? m_text.get() : nullptr;
}

void CIDbCellString::setString(const char* text)
{
    // Null removes the text, so getString gives null afterwards; an empty string is kept as a text
    // of its own.
    if (!text) {
        m_text.reset();
        return;
    }
    setString(text, std::strlen(text));
}

void CIDbCellString::setString(const char* text, size_t length)
{
    // The copy is finished before m_text lets go of the old text, so the argument may point into
    // that old text.
    auto copy = std::make_unique<char[]>(length + 1);
    if (length > 0)
        std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    m_text = std::move(copy);
}

// ---- parameters -------------------------------------------------------------------------------

namespace {

// The factor of a scaled parameter: low when low == high, else drawn anew between low and high.
double parameterFactor(float low, float high)
{
    // Equal bounds use no random number, so a fixed factor gives steady reads and leaves the
    // generator's sequence alone.
    if (low == high)
        return low;
    // Both ends can be reached: with 0.5 and 1.5, remainder 0 gives 0.5 and 999 gives 1.5.
    return low + static_cast<double>(rand() % 1000) / 999.0 * (high - low);
}

}  // namespace

CIDbCellParameterLong::CIDbCellParameterLong(int16_t id, float lowValue, float highValue, const CItemDb* ownerDb)
    : parameterId(id), low(lowValue), high(highValue), scaled(lowValue != 1.0f || highValue != 1.0f), owner(ownerDb)
{
}

int32_t CIDbCellParameterLong::value() const
{
    // The owner is only borrowed and must outlive the cell. Without an owner or a source the
    // parameter reads as 0.
    if (!owner || !owner->longParameterSource)
        return 0;
    // Asked on every read and never cached, so the cell follows the parameter's current value.
    const int32_t source = owner->longParameterSource(parameterId);
    if (!scaled)
        return source;
    // The product is formed in double and converted once at the end, so the fraction of the factor
    // still counts.
    return truncateToLong(parameterFactor(low, high) * source);
}

int32_t CIDbCellParameterLong::getLong(int16_t index) const { return index == 0 ? value() : 0; }
float CIDbCellParameterLong::getFloat(int16_t index) const { return index == 0 ? static_cast<float>(value()) : 0.0f; }
// Calls value() afresh. With differing bounds that is a new draw, so a number just returned by
// getLong may not be found here.
bool CIDbCellParameterLong::containsLong(int32_t x) const { return x == value(); }
bool CIDbCellParameterLong::containsFloat(float x) const { return truncateToLong(x) == value(); }

CIDbCellParameterFloat::CIDbCellParameterFloat(int16_t id, float lowValue, float highValue, const CItemDb* ownerDb)
    : parameterId(id), owner(ownerDb), low(lowValue), high(highValue), scaled(lowValue != 1.0f || highValue != 1.0f)
{
}

float CIDbCellParameterFloat::value() const
{
    if (!owner || !owner->floatParameterSource)
        return 0.0f;
    const float source = owner->floatParameterSource(parameterId);
    if (!scaled)
        return source;
    return static_cast<float>(parameterFactor(low, high) * source);
}

// The conversion applies to the scaled product, not to the source or the factor.
int32_t CIDbCellParameterFloat::getLong(int16_t index) const { return index == 0 ? truncateToLong(value()) : 0; }
float CIDbCellParameterFloat::getFloat(int16_t index) const { return index == 0 ? value() : 0.0f; }
bool CIDbCellParameterFloat::containsLong(int32_t x) const { return truncateToLong(value()) == x; }
bool CIDbCellParameterFloat::containsFloat(float x) const { return value() == x; }

// ---- multi-value ------------------------------------------------------------------------------

CIDbCellMV::CIDbCellMV(int16_t count) : m_count(count < 0 ? 0 : count), m_cells(static_cast<size_t>(m_count), nullptr)
{
}

CIDbCellMV::~CIDbCellMV()
{
    // The cell owns what its slots point at, so one cell must not sit in two slots. Empty slots
    // are null, which delete accepts.
    for (CIDbCell* cell : m_cells)
        delete cell;
}

CIDbCell* CIDbCellMV::getCell(int16_t index) const
{
    // An index out of range looks the same as an empty slot, so the readers below need just one
    // null check.
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_cells[static_cast<size_t>(index)];
}

int32_t CIDbCellMV::getLong(int16_t index) const
{
    const CIDbCell* cell = getCell(index);
    // The index picks the slot and the slot's cell is then read at 0, so a nested list gives only
    // its first value.
    return cell ? cell->getLong(0) : 0;
}

float CIDbCellMV::getFloat(int16_t index) const
{
    const CIDbCell* cell = getCell(index);
    return cell ? cell->getFloat(0) : 0.0f;
}

const char* CIDbCellMV::getString(int16_t index) const
{
    const CIDbCell* cell = getCell(index);
    return cell ? cell->getString(0) : nullptr;
}

bool CIDbCellMV::containsLong(int32_t x) const
{
    for (const CIDbCell* cell : m_cells) {
        // The search goes down into nested cells, so it can find values that getLong does not
        // reach.
        if (cell && cell->containsLong(x))
            return true;
    }
    return false;
}

bool CIDbCellMV::containsFloat(float x) const
{
    for (const CIDbCell* cell : m_cells) {
        if (cell && cell->containsFloat(x))
            return true;
    }
    return false;
}

void CIDbCellMV::deleteValue(int16_t index)
{
    if (index < 0 || index >= m_count)
        return;
    delete m_cells[static_cast<size_t>(index)];
    // The slot is emptied, not removed: later values keep their indexes and the count stays. Null
    // also keeps the destructor from deleting the cell twice.
    m_cells[static_cast<size_t>(index)] = nullptr;
}

bool CIDbCellMV::setCell(int16_t index, CIDbCell* cell)
{
    if (index < 0 || index >= m_count)
        return false;
    // From here the list owns the cell and deletes it in deleteValue or the destructor. After a
    // false return the caller still owns it.
    m_cells[static_cast<size_t>(index)] = cell;
    return true;
}

// ---- random -----------------------------------------------------------------------------------

CIDbCellRandom::CIDbCellRandom(std::vector<int32_t> choices, const CItemDb* owner)
    : m_choices(std::move(choices)), m_owner(owner)
{
}

int32_t CIDbCellRandom::getLong(int16_t) const
{
    // An empty list must leave here, since the remainder below would divide by zero.
    if (m_choices.empty())
        return 0;
    // A database without a choice source falls back to the game's generator.
    uint32_t r = 0;
    if (m_owner && m_owner->choiceSource)
        r = m_owner->choiceSource();
    else
        r = static_cast<uint32_t>(rand());
    // Each read draws again, whatever the index. With choices 10, 20, 30 and r = 7, 7 % 3 = 1
    // gives 20. r is unsigned, so the position cannot be negative.
    return m_choices[r % m_choices.size()];
}

float CIDbCellRandom::getFloat(int16_t index) const
{
    // Here an index other than 0 gives 0 without a draw, whereas getLong ignores the index.
    return index == 0 ? static_cast<float>(getLong(0)) : 0.0f;
}

// ---- reference --------------------------------------------------------------------------------

namespace {

// References may point at other references; a chain deeper than this is taken for a loop.
constexpr int kMaxReferenceDepth = 16;
// One counter per thread, so lookups running in parallel do not add to each other's depth.
thread_local int t_referenceDepth = 0;

// Counts the reference calls nested on this thread. The destructor takes the count back on every
// way out, including early returns and exceptions.
class ReferenceGuard {
public:
    ReferenceGuard() { ++t_referenceDepth; }
    ~ReferenceGuard() { --t_referenceDepth; }
    ReferenceGuard(const ReferenceGuard&) = delete;
    ReferenceGuard& operator=(const ReferenceGuard&) = delete;
    // Sixteen nested calls pass and the 17th is refused. A reference to itself therefore ends in
    // the fallback value instead of using up the stack.
    bool tooDeep() const { return t_referenceDepth > kMaxReferenceDepth; }
};

}  // namespace

CIDbCellReference::CIDbCellReference(const CItemDb* owner, int16_t itemNo, int16_t propertyNo, int16_t index)
    : item(itemNo), property(propertyNo), valueIndex(index), m_owner(owner)
{
}

CIDbCell* CIDbCellReference::target() const
{
    if (!m_owner)
        return nullptr;
    // Looked up anew on each call, so the reference follows changes in the database and holds no
    // pointer that could go stale.
    const CIDbCell* cell = m_owner->getCell(item, property);
    // If the cell found is itself a reference, this getCell forwards again, which is how chains
    // are followed.
    return cell ? cell->getCell(valueIndex) : nullptr;
}

namespace {

// Passes a call on to the reference's current target; `fallback` when there is none.
template <typename Result, typename Call>
Result forwardToTarget(const CIDbCellReference& reference, Result fallback, Call call)
{
    // Must stand before target(), which can itself run into further references and has no guard of
    // its own.
    ReferenceGuard guard;
    if (guard.tooDeep())
        return fallback;
    CIDbCell* cell = reference.target();
    return cell ? call(*cell) : fallback;
}

}  // namespace

int32_t CIDbCellReference::getLong(int16_t index) const
{
    // valueIndex has already picked the value inside the property; index applies to that value,
    // not to the property's list.
    return forwardToTarget(*this, int32_t{0}, [&](CIDbCell& c) { return c.getLong(index); });
}

float CIDbCellReference::getFloat(int16_t index) const
{
    return forwardToTarget(*this, 0.0f, [&](CIDbCell& c) { return c.getFloat(index); });
}

const char* CIDbCellReference::getString(int16_t index) const
{
    return forwardToTarget(*this, static_cast<const char*>(nullptr), [&](CIDbCell& c) { return c.getString(index); });
}

int32_t CIDbCellReference::getCount() const
{
    // Counts the values of the picked target, not those of the property cell it was picked from.
    return forwardToTarget(*this, int32_t{0}, [](CIDbCell& c) { return c.getCount(); });
}

int16_t CIDbCellReference::getType() const
{
    // The type is the target's, so callers do not see that a reference lies between; 0 stands for
    // a broken or looping one.
    return forwardToTarget(*this, int16_t{0}, [](CIDbCell& c) { return c.getType(); });
}

bool CIDbCellReference::containsLong(int32_t x) const
{
    return forwardToTarget(*this, false, [&](CIDbCell& c) { return c.containsLong(x); });
}

bool CIDbCellReference::containsFloat(float x) const
{
    return forwardToTarget(*this, false, [&](CIDbCell& c) { return c.containsFloat(x); });
}

bool CIDbCellReference::isMultiValue() const
{
    return forwardToTarget(*this, false, [](CIDbCell& c) { return c.isMultiValue(); });
}

CIDbCell* CIDbCellReference::getCell(int16_t index) const
{
    return forwardToTarget(*this, static_cast<CIDbCell*>(nullptr), [&](CIDbCell& c) { return c.getCell(index); });
}

bool CIDbCellReference::setCell(int16_t index, CIDbCell* cell)
{
    // Changes the target in the database, not this reference, so other references to it see the
    // new cell too. On false the caller keeps the cell.
    return forwardToTarget(*this, false, [&](CIDbCell& c) { return c.setCell(index, cell); });
}

void CIDbCellReference::deleteValue(int16_t index)
{
    // The same guard and lookup as forwardToTarget, written out because that helper has to return
    // a value and this call has none.
    ReferenceGuard guard;
    if (guard.tooDeep())
        return;
    if (CIDbCell* cell = target())
        cell->deleteValue(index);
}

}  // namespace zq
