// _rect: normalising, sizes, union, intersection, bounds and point tests of integer rectangles.

#include "zqgen_lib/geometry/rect.h"

#include <algorithm>
#include <utility>

namespace zq {

bool _rect::differs(const _rect& other) const
{
    return x0 != other.x0 || y0 != other.y0 || x1 != other.x1 || y1 != other.y1;
}

void _rect::normalize()
{
    if (isSet())
        normalizeUnchecked();
}

void _rect::normalizeUnchecked()
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
}

int32_t _rect::width() const
{
    // Corners are inclusive, so 2 to 5 gives 4; reversed corners are not reordered here, and 5 to
    // 2 gives -2.
    return isSet() ? widthUnchecked() : 0;
}

int32_t _rect::height() const
{
    return isSet() ? heightUnchecked() : 0;
}

void _rect::inflate(int32_t n)
{
    if (!isSet())
        return;
    x0 -= n;
    y0 -= n;
    x1 += n;
    y1 += n;
    // A negative n can push the corners past each other: 0 to 3 with n = -3 becomes 3 to 0,
    // swapped back to 0 to 3.
    normalize();
}

void _rect::unite(const _rect& other)
{
    if (!other.isSet())
        return;
    if (!isSet()) {
        *this = other;
        return;
    }
    // All four values are compared because either rectangle may have its corners reversed.
    const int32_t nx0 = std::min({x0, x1, other.x0, other.x1});
    const int32_t nx1 = std::max({x0, x1, other.x0, other.x1});
    const int32_t ny0 = std::min({y0, y1, other.y0, other.y1});
    const int32_t ny1 = std::max({y0, y1, other.y0, other.y1});
    set(nx0, ny0, nx1, ny1);
}

void _rect::bound(const _rect& other)
{
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    // kUnset is the largest int32_t, so an unset end on either side wins here and leaves the
    // result unset.
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

bool _rect::intersect(const _rect& other)
{
    const int32_t nx0 = std::max(x0, other.x0);
    const int32_t ny0 = std::max(y0, other.y0);
    const int32_t nx1 = std::min(x1, other.x1);
    const int32_t ny1 = std::min(y1, other.y1);
    // Equal edges still share one cell: 0 to 4 and 4 to 9 overlap in 4 to 4.
    if (nx1 < nx0 || ny1 < ny0)
        return false;
    set(nx0, ny0, nx1, ny1);
    return true;
}

bool _rect::contains(int32_t x, int32_t y) const
{
    const bool inX = (x0 <= x1) ? (x >= x0 && x <= x1) : (x >= x1 && x <= x0);
    const bool inY = (y0 <= y1) ? (y >= y0 && y <= y1) : (y >= y1 && y <= y0);
    return inX && inY;
}

void _rect::clampPoint(int32_t& x, int32_t& y) const
{
    // Needs ordered corners; with x0 > x1 every x becomes x0.
    x = std::max(x0, std::min(x, x1));
    y = std::max(y0, std::min(y, y1));
}

}  // namespace zq
