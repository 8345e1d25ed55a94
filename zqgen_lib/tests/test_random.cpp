/*
 * Checks the default generator against known sequences and its 15-bit range, then the hook behind
 * rand(). A generator installed with setRandom answers calls from other threads too, while the
 * default one is kept per thread. A test that installs a local generator has to put nullptr back
 * before that object goes out of scope.
 */
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <thread>

namespace zq {
namespace {

TEST(Random, MatchesRuntimeSequence)
{
    // First values of the classic C run-time rand() after srand(1) and srand(42).
    CRandom seeded1(1);
    const int32_t expected1[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int32_t value : expected1)
        EXPECT_EQ(seeded1.next(), value);

    CRandom seeded42(42);
    const int32_t expected42[] = {175, 400, 17869, 30056, 16083};
    for (int32_t value : expected42)
        EXPECT_EQ(seeded42.next(), value);
}

TEST(Random, StaysInFifteenBits)
{
    CRandom generator(0xdeadbeef);
    for (int i = 0; i < 10000; ++i) {
        const int32_t value = generator.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CRandom::kMax);
    }
}

struct FixedRandom : CRandom {
    int32_t value = 0;
    int32_t next() override { return value; }
};

TEST(Random, InstalledGeneratorServesEveryThread)
{
    FixedRandom fixed;
    fixed.value = 1234;
    setRandom(&fixed);
    EXPECT_EQ(rand(), 1234);
    int32_t fromThread = 0;
    std::thread([&] { fromThread = rand(); }).join();
    EXPECT_EQ(fromThread, 1234);
    setRandom(nullptr);

    // With the hook cleared, srand seeds this thread's default generator, so its first value is
    // again 41.
    srand(1);
    EXPECT_EQ(rand(), 41);
    // Another thread has its own default generator, seeded with 1.
    std::thread([&] { fromThread = rand(); }).join();
    EXPECT_EQ(fromThread, 41);
}

}  // namespace
}  // namespace zq
