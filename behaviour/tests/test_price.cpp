// Price arithmetic: snapping, capping, settling, comparisons and NaN amounts.
#include "behaviour/economy/price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zq {
namespace {

_PRICE all(float x)
{
    return {x, x, x, x};
}

TEST(Price, SnapToWholeOnlyWithinAThousandth)
{
    // 2.5 is half a unit from a whole number and stays, while 2.9995 is only 0.0005 away and
    // becomes 3. The distance counts in both directions and below zero too.
    EXPECT_EQ(snapToWhole(2.5f), 2.5f);
    EXPECT_EQ(snapToWhole(2.9995f), 3.0f);
    EXPECT_EQ(snapToWhole(4.0004f), 4.0f);
    EXPECT_EQ(snapToWhole(-1.0002f), -1.0f);
    EXPECT_TRUE(std::isinf(snapToWhole(std::numeric_limits<float>::infinity())));
}

TEST(Price, ScaledAndDividedPricesSnap)
{
    EXPECT_EQ(_PRICE::scaled(all(10), 0.5f), all(5));
    // 10 x 0.09999 = 0.9999 lies within a thousandth of 1 and snaps; 7 x 0.3 = 2.1 below does not.
    EXPECT_EQ(_PRICE::scaled(all(10), 0.09999f), all(1));
    const _PRICE fractional = _PRICE::scaled(all(7), 0.3f);
    EXPECT_NEAR(fractional.fGreen, 2.1f, 1e-5f);
    EXPECT_NE(fractional.fGreen, 2.0f);
    EXPECT_EQ(_PRICE::divided(all(9), 3.0f), all(3));
    // Division by zero is not caught: it gives infinity, which the snapping passes on.
    EXPECT_TRUE(std::isinf(_PRICE::divided(all(1), 0.0f).fBlue));
}

TEST(Price, AddUpToFillsToTheCapAndHandsBackTheRest)
{
    _PRICE target(150, 2100, 0, 2100);
    _PRICE source(1000, 0, 0, 0);
    _PRICE::addUpTo(target, source, 2000);
    // The cap works both ways. The first amount takes all 1000 and ends at 1150, while the two at
    // 2100 give the 100 above 2000 back to the source.
    EXPECT_EQ(target, _PRICE(1150, 2000, 0, 2000));
    EXPECT_EQ(source, _PRICE(0, 100, 0, 100));
}

TEST(Price, SettleLeavesOnlyTheExcessOnEachSide)
{
    _PRICE a(3, 0, 5, 2);
    _PRICE b(1, 4, 5, 0);
    // The smaller of the two amounts is taken from both: 3 against 1 leaves 2 and 0, and 5 against
    // 5 leaves nothing on either side.
    _PRICE::settle(a, b);
    EXPECT_EQ(a, _PRICE(2, 0, 0, 2));
    EXPECT_EQ(b, _PRICE(0, 4, 0, 0));
}

TEST(Price, ComparisonsAndNaN)
{
    EXPECT_TRUE(_PRICE::isAtLeast(all(5), all(5)));
    EXPECT_FALSE(_PRICE::fallsShort(all(5), all(5)));
    EXPECT_TRUE(_PRICE::isAtMost(all(5), all(5)));
    EXPECT_TRUE(_PRICE::exceeds(_PRICE(5, 5, 6, 5), all(5)));
    EXPECT_TRUE(_PRICE::fallsShort(_PRICE(5, 4, 5, 5), all(5)));
    EXPECT_TRUE(_PRICE::allAbove(all(1), 0.5f));
    EXPECT_FALSE(_PRICE::allAbove(_PRICE(1, 1, 0.5f, 1), 0.5f));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const _PRICE withNaN(1, nan, 1, 1);
    // Every comparison with NaN is false. The two positive tests therefore fail, and their
    // opposites, fallsShort and exceeds, hold: a NaN amount counts as not affordable.
    EXPECT_FALSE(_PRICE::isAtLeast(withNaN, all(0)));
    EXPECT_FALSE(_PRICE::isAtMost(withNaN, all(9)));
    EXPECT_TRUE(_PRICE::fallsShort(withNaN, all(0)));
    EXPECT_TRUE(_PRICE::exceeds(withNaN, all(9)));
    EXPECT_TRUE(_PRICE::isFinite(withNaN));  // only blue is tested
    EXPECT_FALSE(_PRICE::isFinite(_PRICE(1, 1, nan, 1)));
}

TEST(Price, InPlaceOperationsChainAndDefaultIsZero)
{
    _PRICE p(-1.5f, 2.2f, 3.0f, -0.1f);
    // Both calls change p itself and hand it on: -1.5 and -0.1 become 0 first, then 2.2 is rounded
    // up to 3.
    EXPECT_EQ(_PRICE::ceilAll(_PRICE::clampNegatives(p)), _PRICE(0, 3, 3, 0));
    EXPECT_TRUE(_PRICE::isZero(_PRICE()));
    EXPECT_TRUE(_PRICE::isAtLeast(_PRICE(), _PRICE()));  // a price of nothing is always affordable
    _PRICE stock = all(4);
    // The amount comes first and the stock second. The result is not held at 0: 4 - 5 leaves -1.
    _PRICE::subtractAssign(all(5), stock);
    EXPECT_EQ(stock, all(-1));
    EXPECT_EQ(_PRICE::maxAmount(_PRICE(1, 7, -2, 3)), 7.0f);
    EXPECT_EQ(_PRICE::minAmount(_PRICE(1, 7, -2, 3)), -2.0f);
    EXPECT_EQ(_PRICE::plusScalar(all(1), 0.5f), all(1.5f));
    // Negating 0 gives -0.0, which compares equal to 0.
    EXPECT_EQ(_PRICE::negated(_PRICE(1, -2, 0, 3)), _PRICE(-1, 2, -0.0f, -3));
    static_assert(sizeof(_PRICE) == 16, "a plain value of four floats");
}

}  // namespace
}  // namespace zq
