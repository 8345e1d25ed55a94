// The small shared functions: counted text copies, vector and rectangle tests, party hostility and
// small name tables.

#include "zqgen_lib/gamefuncs.h"

#include <cmath>
#include <cstring>

namespace zq {

// Supplies small helpers for text copies, geometry, party relations and name tables. Only the text
// copies share state: strDupMem adds to this atomic count and strFreeMem subtracts from it, both
// through countedSize so that the two amounts match. The party tests share isParty, which guards
// the matrix index.
std::atomic<int32_t> g_strDupMemBytes{0};

const _VALUENAME g_gfxListFieldNames[] = {
    {0, "FILENR"},
    {1, "ANIMNR"},
    {2, "DELTAANIMNR"},
    {-1, nullptr},
};

namespace {

// The counted size of a copy; huge texts saturate instead of wrapping the 32-bit count.
int32_t countedSize(size_t length)
{
    return length >= 0x7fffffff ? 0x7fffffff : int32_t(length + 1);
}

bool isParty(int32_t p)
{
    return p > 0 && p < kPartyCount;
}

}  // namespace

char* strDupMem(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    g_strDupMemBytes += countedSize(length);
    return copy;
}

void strFreeMem(char* text)
{
    if (!text)
        return;
    // The size is measured again here, so the text has to keep its length between copy and
    // release.
    g_strDupMemBytes -= countedSize(std::strlen(text));
    delete[] text;
}

float vectorLength(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

bool isPointInRectF(float x, float y, float x1, float y1, float x2, float y2)
{
    const bool inX = x1 <= x2 ? (x >= x1 && x <= x2) : (x >= x2 && x <= x1);
    const bool inY = y1 <= y2 ? (y >= y1 && y <= y2) : (y >= y2 && y <= y1);
    return inX && inY;
}

// The clamp after the step prevents overshoot: 0.9 towards 1 by 0.25 gives 1, not 1.15. The step
// is expected not to be negative.
void approachValue(float& value, float target, float step)
{
    if (value < target) {
        value += step;
        if (value > target)
            value = target;
    } else if (value > target) {
        value -= step;
        if (value < target)
            value = target;
    }
}

bool isPartyHostile(const PartyRelationMatrix& relations, int32_t a, int32_t b)
{
    if (!isParty(a) || !isParty(b))
        return false;
    switch (relations[a][b]) {
    case 0:
        return true;
    case 32:
        // When both entries are 32, party 2 is hostile to 5 but 5 is not to 2; 33 reverses this.
        return a < b;
    case 33:
        return a > b;
    default:
        return false;
    }
}

bool isPartyHostileEitherWay(const PartyRelationMatrix& relations, int32_t a, int32_t b)
{
    if (!isParty(a) || !isParty(b))
        return false;
    // Reads only A's entry towards B and ignores which number is lower.
    const uint8_t r = relations[a][b];
    return r == 0 || r == 32 || r == 33;
}

int32_t findValueByName(const char* name, const _VALUENAME* table)
{
    if (!name || !table)
        return -1;
    for (const _VALUENAME* e = table; e->name; ++e) {
        if (std::strcmp(e->name, name) == 0)
            return e->value;
    }
    // A real entry with the value -1 could not be told from an absent name.
    return -1;
}

}  // namespace zq
