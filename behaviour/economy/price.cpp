// The price arithmetic.
#include "behaviour/economy/price.h"

#include "zqgen_lib/itemdb/itemdb.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Does arithmetic and comparisons on four amounts at once. Small templates apply one function
// field by field, and the static operations are mostly thin wrappers that supply it. Some return a
// new price, others overwrite their reference argument and return it; the transfer and netting
// operations are built from these. Products and quotients are snapped to near whole numbers, while
// sums and differences are not.
template <typename F>
_PRICE map(const _PRICE& a, F f)
{
    return {f(a.fGreen), f(a.fRed), f(a.fBlue), f(a.fYellow)};
}

template <typename F>
_PRICE zip(const _PRICE& a, const _PRICE& b, F f)
{
    return {f(a.fGreen, b.fGreen), f(a.fRed, b.fRed), f(a.fBlue, b.fBlue), f(a.fYellow, b.fYellow)};
}

template <typename F>
bool all(const _PRICE& a, const _PRICE& b, F f)
{
    return f(a.fGreen, b.fGreen) && f(a.fRed, b.fRed) && f(a.fBlue, b.fBlue) && f(a.fYellow, b.fYellow);
}

float positive(float x)
{
    return x < 0.0f ? 0.0f : x;
}

}  // namespace

float snapToWhole(float x)
{
    const double wide = x;
    const double c = std::ceil(wide);
    // 2.9995 has ceiling 3 and 2.999 < 2.9995, so it becomes 3; 3.0004 fails here but passes the
    // floor test below, and 2.5 fails both. NaN and infinities also fail both and come back
    // unchanged.
    if (c - 0.001 < wide)
        return float(c);
    const double f = std::floor(wide);
    if (wide < f + 0.001)
        return float(f);
    return x;
}

_PRICE& _PRICE::assign(const _PRICE& a)
{
    *this = a;
    return *this;
}

_PRICE _PRICE::sum(const _PRICE& a, const _PRICE& b)
{
    return zip(a, b, [](float x, float y) { return x + y; });
}

_PRICE _PRICE::difference(const _PRICE& a, const _PRICE& b)
{
    return zip(a, b, [](float x, float y) { return x - y; });
}

_PRICE _PRICE::negated(const _PRICE& a)
{
    return map(a, [](float x) { return -x; });
}

_PRICE _PRICE::plusScalar(const _PRICE& a, float x)
{
    return map(a, [x](float v) { return v + x; });
}

_PRICE _PRICE::scaled(const _PRICE& a, float x)
{
    return map(a, [x](float v) { return snapToWhole(v * x); });
}

// A zero divisor is not caught: the infinity or NaN it gives passes through the snap.
_PRICE _PRICE::divided(const _PRICE& a, float x)
{
    return map(a, [x](float v) { return snapToWhole(v / x); });
}

// The amount comes first and the target second, the reverse of addUpTo.
_PRICE& _PRICE::addAssign(const _PRICE& amount, _PRICE& target)
{
    return target = sum(target, amount);
}

_PRICE& _PRICE::subtractAssign(const _PRICE& amount, _PRICE& target)
{
    return target = difference(target, amount);
}

_PRICE& _PRICE::clampNegatives(_PRICE& a)
{
    return a = map(a, positive);
}

_PRICE& _PRICE::ceilAll(_PRICE& a)
{
    return a = map(a, [](float x) { return std::ceil(x); });
}

_PRICE& _PRICE::snapAll(_PRICE& a)
{
    return a = map(a, snapToWhole);
}

void _PRICE::addUpTo(_PRICE& target, _PRICE& source, int32_t cap)
{
    const float c = float(cap);
    addAssign(source, target);
    // With cap 100, target 80 and source 30, target reaches 110, the overflow is 10, and target
    // ends at 100 with 10 left in source. A target already above the cap is cut down too, its
    // excess moving to source.
    _PRICE overflow = difference(target, _PRICE(c, c, c, c));
    clampNegatives(overflow);
    source = overflow;
    subtractAssign(overflow, target);
}

void _PRICE::settle(_PRICE& a, _PRICE& b)
{
    subtractAssign(a, b);
    // Must read b before it is clamped, since a negative b is what a has left: a 100 and b 30 give
    // b -70, so a becomes 70 and b 0.
    a = negated(b);
    clampNegatives(a);
    clampNegatives(b);
}

bool _PRICE::isAtLeast(const _PRICE& a, const _PRICE& b)
{
    return all(a, b, [](float x, float y) { return x >= y; });
}

bool _PRICE::isAtMost(const _PRICE& a, const _PRICE& b)
{
    return all(a, b, [](float x, float y) { return x <= y; });
}

// True as soon as one amount is too small, so a price can both fall short of another and exceed
// it.
bool _PRICE::fallsShort(const _PRICE& a, const _PRICE& b)
{
    return !isAtLeast(a, b);
}

bool _PRICE::exceeds(const _PRICE& a, const _PRICE& b)
{
    return !isAtMost(a, b);
}

bool _PRICE::allAbove(const _PRICE& a, float x)
{
    return a.fGreen > x && a.fRed > x && a.fBlue > x && a.fYellow > x;
}

bool _PRICE::isZero(const _PRICE& a)
{
    return a.fGreen == 0.0f && a.fRed == 0.0f && a.fBlue == 0.0f && a.fYellow == 0.0f;
}

float _PRICE::maxAmount(const _PRICE& a)
{
    return std::max({a.fGreen, a.fRed, a.fBlue, a.fYellow});
}

float _PRICE::minAmount(const _PRICE& a)
{
    return std::min({a.fGreen, a.fRed, a.fBlue, a.fYellow});
}

bool _PRICE::isFinite(const _PRICE& a)
{
    return std::isfinite(a.fBlue);
}

_PRICE getTypePrice(const CItemDb& db, int16_t typeRow)
{
    _PRICE price;
    // Filled by field name because the columns run blue, red, yellow, green, unlike the
    // constructor's order.
    price.fBlue = float(db.getLong(typeRow, kPriceColumnBlue, 0));
    price.fRed = float(db.getLong(typeRow, kPriceColumnRed, 0));
    price.fYellow = float(db.getLong(typeRow, kPriceColumnYellow, 0));
    price.fGreen = float(db.getLong(typeRow, kPriceColumnGreen, 0));
    return price;
}

}  // namespace zq
