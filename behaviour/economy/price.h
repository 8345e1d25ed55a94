#pragma once
// `_PRICE`: a cost or stock of the four resources, one 32-bit float each in the order green, red,
// blue, yellow; a plain value. Its operations work amount by amount; scaled and divided prices
// snap to whole numbers within a thousandth.

#include <cstdint>

namespace zq {

class CItemDb;

// The item-database columns of a type's price.
inline constexpr int16_t kPriceColumnBlue = 80;
inline constexpr int16_t kPriceColumnRed = 81;
inline constexpr int16_t kPriceColumnYellow = 82;
inline constexpr int16_t kPriceColumnGreen = 83;

// x rounded to the whole number within a thousandth of it (compared in double precision); any
// other x unchanged.
float snapToWhole(float x);

struct _PRICE {
    float fGreen = 0.0f;
    float fRed = 0.0f;
    float fBlue = 0.0f;
    float fYellow = 0.0f;

    _PRICE() = default;
    _PRICE(float green, float red, float blue, float yellow) : fGreen(green), fRed(red), fBlue(blue), fYellow(yellow)
    {
    }

    _PRICE& assign(const _PRICE& a);
    bool operator==(const _PRICE&) const = default;

    static _PRICE sum(const _PRICE& a, const _PRICE& b);
    static _PRICE difference(const _PRICE& a, const _PRICE& b);
    static _PRICE negated(const _PRICE& a);
    static _PRICE plusScalar(const _PRICE& a, float x);
    static _PRICE scaled(const _PRICE& a, float x);
    static _PRICE divided(const _PRICE& a, float x);
    static _PRICE& addAssign(const _PRICE& amount, _PRICE& target);
    static _PRICE& subtractAssign(const _PRICE& amount, _PRICE& target);
    static _PRICE& clampNegatives(_PRICE& a);
    static _PRICE& ceilAll(_PRICE& a);
    static _PRICE& snapAll(_PRICE& a);
    // target gains source up to cap per amount; source keeps what did not fit.
    static void addUpTo(_PRICE& target, _PRICE& source, int32_t cap);
    // Nets a against b: per resource the larger side keeps the difference, the other holds 0.
    static void settle(_PRICE& a, _PRICE& b);
    static bool isAtLeast(const _PRICE& a, const _PRICE& b);
    static bool isAtMost(const _PRICE& a, const _PRICE& b);
    static bool fallsShort(const _PRICE& a, const _PRICE& b);
    static bool exceeds(const _PRICE& a, const _PRICE& b);
    static bool allAbove(const _PRICE& a, float x);
    static bool isZero(const _PRICE& a);
    static float maxAmount(const _PRICE& a);
    static float minAmount(const _PRICE& a);
    // Only the blue amount is tested.
    static bool isFinite(const _PRICE& a);
};

// A type's price from its item-database row (columns 80 to 83); missing cells count as 0.
_PRICE getTypePrice(const CItemDb& db, int16_t typeRow);

}  // namespace zq
