/*
 * Checks the two stores of numbered packages. _pbRecv holds what arrives until it can be taken in
 * number order and lists what is missing; _pbSent numbers what goes out, remembers destinations
 * and expires old packages. Each has a counter, which takeNext moves on in the first and addNext
 * and addTo in the second. Times are passed in as plain numbers, so no test depends on a clock.
 */
#include "net/pbrecv.h"
#include "net/pbsent.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

std::vector<uint8_t> bytesOf(uint8_t v)
{
    return {v, uint8_t(v + 1)};
}

void add(_pbRecv& store, uint32_t n, int32_t now = 0)
{
    const auto b = bytesOf(uint8_t(n));
    store.addIfNew(n, b.data(), b.size(), now);
}

}  // namespace

TEST(PkgBuffer, ExampleGapsAndTail)
{
    // Packages 0, 2, 3 received with counter 0 and announced highest 5.
    _pbRecv r;
    for (uint32_t n : {0u, 2u, 3u})
        add(r, n);
    r.noteHighest(5);
    std::vector<uint8_t> out;
    ASSERT_TRUE(r.takeNext(out));
    EXPECT_EQ(out, bytesOf(0));
    // Package 1 is missing, so 2 and 3 are held back although they have arrived.
    EXPECT_FALSE(r.takeNext(out));
    std::vector<uint32_t> missing;
    ASSERT_TRUE(r.collectMissing(missing, 64));
    // 1 is the gap before the packages held; 4 and 5 are known only from the announced highest
    // number.
    EXPECT_EQ(missing, (std::vector<uint32_t>{1, 4, 5}));
}

TEST(PkgBuffer, ReceivedStoreDropsOldAndDuplicates)
{
    _pbRecv r;
    r.restart(100);
    add(r, 99);  // late
    EXPECT_EQ(r.count(), 0u);
    add(r, 101);
    const auto other = bytesOf(7);
    // The second copy has other bytes, so the next check shows that the first copy is the one
    // kept.
    EXPECT_FALSE(r.addIfNew(101, other.data(), other.size(), 0));
    EXPECT_EQ(*r.get(101), bytesOf(101));
    // Fills the gap, so 100 and 101 can both be taken and the counter ends at 102.
    add(r, 100);
    std::vector<uint8_t> out;
    EXPECT_TRUE(r.takeNext(out));
    EXPECT_TRUE(r.takeNext(out));
    EXPECT_FALSE(r.takeNext(out));
    EXPECT_EQ(r.counter(), 102u);
}

TEST(PkgBuffer, AnnouncedHighestOnlyRises)
{
    _pbRecv r;
    EXPECT_EQ(r.highest(), _pbRecv::kUnknown);
    // 0xFFFFFFFF does not count as an announcement; the highest number stays unknown.
    r.noteHighest(0xFFFFFFFF);
    EXPECT_EQ(r.highest(), _pbRecv::kUnknown);
    r.noteHighest(10);
    r.noteHighest(4);
    EXPECT_EQ(r.highest(), 10u);
    r.restart(3);  // keeps the announced number
    EXPECT_EQ(r.highest(), 10u);
}

TEST(PkgBuffer, MissingListIsCappedEvenForAHugeAnnouncement)
{
    _pbRecv r;
    r.noteHighest(0xFFFFFFFE);
    std::vector<uint32_t> missing;
    ASSERT_TRUE(r.collectMissing(missing, 64));
    ASSERT_EQ(missing.size(), 64u);
    EXPECT_EQ(missing.front(), 0u);
    EXPECT_EQ(missing.back(), 63u);
    _pbRecv empty;
    // Nothing is missing here, and the call must also empty the list, which still holds 64 numbers
    // from the call before.
    EXPECT_FALSE(empty.collectMissing(missing, 64));
    EXPECT_TRUE(missing.empty());
}

TEST(PkgBuffer, DuplicateAddRaisesTheLibraryException)
{
    _pbSent s;
    const auto b = bytesOf(1);
    EXPECT_TRUE(s.package_add(5, b.data(), b.size(), 0));
    // Outside a try bracket the call reports and gives false.
    EXPECT_FALSE(s.package_add(5, b.data(), b.size(), 0));
    // Inside the bracket the same call throws. tryClose stands after the catch, so it runs whether
    // or not the exception came.
    _exception::tryOpen();
    try {
        s.package_add(5, b.data(), b.size(), 0);
        ADD_FAILURE() << "no exception";
    } catch (const _exception& e) {
        EXPECT_STREQ(e.c_str(), "_pkgBuffer::package_add - packageno. already exists: 5");
    }
    _exception::tryClose();
    EXPECT_EQ(*s.get(5), b);
    EXPECT_EQ(s.count(), 1u);
}

TEST(PkgBuffer, SentStoreNumbersAndDestinations)
{
    _pbSent s;
    const auto b = bytesOf(1);
    EXPECT_EQ(s.addNext(b.data(), b.size(), 0), 0u);
    // addTo draws from the same counter as addNext, but also stores a destination; package 0 has
    // none.
    EXPECT_EQ(s.addTo({0x7F000001, 5}, b.data(), b.size(), 0), 1u);
    EXPECT_EQ(s.counter(), 2u);
    EXPECT_EQ(s.getDestination(0), nullptr);
    ASSERT_NE(s.getDestination(1), nullptr);
    EXPECT_EQ(*s.getDestination(1), (PeerAddress{0x7F000001, 5}));
    s.clear();
    EXPECT_EQ(s.counter(), 0u);
    EXPECT_EQ(s.getDestination(1), nullptr);
    EXPECT_EQ(s.get(0), nullptr);
}

TEST(PkgBuffer, ExpiryKeepsSixteenAndRespectsRetention)
{
    _pbSent s;
    const auto b = bytesOf(1);
    for (int i = 0; i < 16; ++i)
        s.addNext(b.data(), b.size(), 1000 + i);
    s.expire(20000, 100000);
    EXPECT_EQ(s.count(), 16u);  // 16 kept however old

    s.addTo({1, 1}, b.data(), b.size(), 90000);  // a 17th, recent
    s.expire(20000, 15000);                      // clock below the retention: nothing
    EXPECT_EQ(s.count(), 17u);
    // Sixteen is the count up to which nothing expires, not a number left behind. With 17 held and
    // a cutoff of 100000 - 20000 = 80000, all the packages from 1000 to 1015 go and only number
    // 16, from 90000, stays.
    s.expire(20000, 100000);
    EXPECT_EQ(s.count(), 1u);
    EXPECT_EQ(s.numbers().front(), 16u);
    EXPECT_NE(s.getDestination(16), nullptr);

    // The cutoff itself expires; the walk stops at the first younger package.
    _pbSent t;
    for (int i = 0; i < 20; ++i)
        t.addNext(b.data(), b.size(), i < 10 ? 80000 : 80001);
    // Numbers 0 to 9 lie exactly on the cutoff of 80000 and go; 10 to 19, at 80001, stay.
    t.expire(20000, 100000);
    EXPECT_EQ(t.count(), 10u);
    EXPECT_EQ(t.numbers().front(), 10u);
}

TEST(PkgBuffer, MovingHandsTheCopiesOver)
{
    _pbRecv a;
    add(a, 0);
    add(a, 3);
    _pbRecv b = std::move(a);
    EXPECT_EQ(b.count(), 2u);
    std::vector<_pbRecv> stores;
    stores.push_back(std::move(b));
    stores.emplace_back();
    stores.emplace_back();  // reallocation moves the first store
    std::vector<uint8_t> out;
    // After every move, package 0 must still be next, so the counter has to travel with the
    // packages.
    EXPECT_TRUE(stores[0].takeNext(out));
    EXPECT_EQ(out, bytesOf(0));
}
