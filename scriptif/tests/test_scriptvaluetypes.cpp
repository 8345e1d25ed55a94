// The value classes price, vector2d and pt2d as scripts use them: members, methods, assignments
// and saved forms.
#include <gtest/gtest.h>

#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/classes/scriptvarvector2d.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/runtime/scriptthread.h"

#include <cmath>
#include <memory>

namespace zq {
namespace {

// Runs short script texts in a CScriptIG engine and compares what their record() calls left behind
// with expected lists, so an expected list reads in the order of the calls in its text. The record
// is shared by the whole program, which is why it is emptied before a fixture test begins. It
// keeps an integer and a float view of a recorded value, which lets a test see both the truncated
// number and the fraction behind it. The saved-form tests need no engine: they write the C++
// variables to a _datastream and load them again.
class ScriptValueTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        scriptRecord().clear();
        script = std::make_unique<CScriptIG>();
        // The refused assignments raise script errors; their reports stay out of the user's crash log.
        CScriptThread::setCrashLogWriter([](const char*) { return true; });
    }
    // The writer is set without an engine object and would outlast the fixture, so it is taken out
    // again here.
    void TearDown() override { CScriptThread::setCrashLogWriter(nullptr); }

    bool run(const char* text) { return runScriptText(*script, text); }
    // Both lists are indexed by the record() call: entry 8 of ints() and entry 8 of floats() come
    // from the same ninth call.
    const std::vector<int32_t>& ints() const { return scriptRecord().ints; }
    const std::vector<float>& floats() const { return scriptRecord().floats; }

    std::unique_ptr<CScriptIG> script;
};

TEST_F(ScriptValueTypes, PriceSetReadsBackInMemberOrder)
{
    // The leading 1 in the expected list is the answer of set() itself; the four amounts follow.
    ASSERT_TRUE(run("price p; record(p.set(1, 2, 3, 4));"
                    "record(p.fBlue); record(p.fGreen); record(p.fYellow); record(p.fRed);"))
        << script->getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1, 2, 3, 4}));
    CScriptVarPrice price;
    // Members 0 to 3 are blue, green, yellow and red, while _PRICE takes green, red, blue, yellow,
    // so 1, 2, 3, 4 becomes (2, 4, 1, 3).
    EXPECT_TRUE(price.setMemberValue(0, 1) && price.setMemberValue(1, 2) && price.setMemberValue(2, 3) &&
                price.setMemberValue(3, 4));
    EXPECT_EQ(price.price, _PRICE(2.0f, 4.0f, 1.0f, 3.0f)) << "fields green, red, blue, yellow";
    EXPECT_FALSE(price.setMemberValue(4, 1));
    EXPECT_EQ(price.getMemberValue(4), 0);
}

TEST_F(ScriptValueTypes, PriceComparisonAndArithmetic)
{
    // isGE needs all four amounts to suffice: red 1 against 2 already gives 0. Blue then goes 100
    // - 200 = -100, back to 100, times 1.5 to 150, times 2 to 300; sub and mul answer 0.
    ASSERT_TRUE(run("price a; price b; price zero;"
                    "a.set(100, 100, 100, 1); b.set(1, 1, 1, 2);"
                    "record(a.isGE(b));"      // one amount short: 0
                    "b.set(1, 1, 1, 1); record(a.isGE(b));"
                    "b.set(200, 0, 0, 0); record(a.sub(b)); record(a.fBlue);"
                    "record(a.isGE(zero));"   // negative now: 0
                    "a.add(b); record(a.fBlue);"
                    "record(a.mul(1.5)); record(a.fBlue); record(a.fRed);"
                    "a.multiply(2); record(a.fBlue);"))
        << script->getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 1, 0, -100, 0, 100, 0, 150, 1, 300}));
    EXPECT_FLOAT_EQ(floats()[8], 1.5f) << "the red amount scaled without rounding to whole numbers";
}

TEST_F(ScriptValueTypes, FloatMembersTruncateTowardZero)
{
    ASSERT_TRUE(run("price p; p.fBlue = 2.9; p.fRed = -2.9; record(p.fBlue); record(p.fRed);"
                    "vector2d v; v.x = 2.9; v.y = -2.9; record(v.x); record(v.y);"))
        << script->getError();
    // Rounding down would give -3 for -2.9; truncation gives -2.
    EXPECT_EQ(ints(), (std::vector<int32_t>{2, -2, 2, -2}));
    EXPECT_FLOAT_EQ(floats()[0], 2.9f);
    EXPECT_FLOAT_EQ(floats()[3], -2.9f);
}

TEST_F(ScriptValueTypes, AssignmentCopiesAndRefusesOtherKinds)
{
    // The source is changed after each assignment, so 4 and 7 can only come from a copy; shared
    // storage would record 0.
    ASSERT_TRUE(run("price a; price b; a.set(1, 2, 3, 4); b = a; a.set(0, 0, 0, 0); record(b.fRed);"
                    "vector2d v; vector2d w; v.x = 7; w = v; v.x = 0; record(w.x);"))
        << script->getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{4, 7}));
    // The refused copy is reported as a runtime error, which the test engine steps over.
    scriptRecord().clear();
    // The result of run() is not asserted because errors are expected; two recorded values show
    // that the text went on after each refusal.
    run("price a; a.set(1, 1, 1, 1); vector2d v; a = v; record(a.fBlue); a = 5; record(a.fBlue);");
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1}));
}

TEST_F(ScriptValueTypes, Vector2DMethods)
{
    // v goes from (3, 4) to (6, 2), back to (3, 4), to (5, 4.5) and back, then to (6, 8) and (1.5,
    // 2). Its length is then 2.5, so unify gives (0.6, 0.8).
    ASSERT_TRUE(run("vector2d v; vector2d a; v.x = 3; v.y = 4;"
                    "float len; len = v.getLength(); record(len);"
                    "a.x = 2; a.y = 0.5; v.vMul(a); record(v.x); record(v.y);"
                    "v.vDiv(a); v.vAdd(a); record(v.x); v.vSub(a); record(v.x);"
                    "v.mul(2); record(v.y); v.div(4); record(v.y);"
                    "v.unify(); record(v.x * 1000); record(v.y * 1000);"
                    "vector2d z; z.unify(); record(z.x); record(z.y);"))
        << script->getError();
    ASSERT_EQ(floats().size(), 11u);
    EXPECT_FLOAT_EQ(floats()[0], 5.0f);
    // 5 is a whole number, so its value alone would not show that it was recorded as a float.
    EXPECT_TRUE(scriptRecord().isFloat[0]);
    EXPECT_FLOAT_EQ(floats()[1], 6.0f);
    EXPECT_FLOAT_EQ(floats()[2], 2.0f);
    EXPECT_FLOAT_EQ(floats()[3], 5.0f);
    EXPECT_FLOAT_EQ(floats()[4], 3.0f);
    EXPECT_FLOAT_EQ(floats()[5], 8.0f);
    EXPECT_FLOAT_EQ(floats()[6], 2.0f);
    EXPECT_NEAR(floats()[7], 600.0f, 0.01f);
    EXPECT_NEAR(floats()[8], 800.0f, 0.01f);
    // Dividing by the zero length would give NaN, which compares unequal to 0 and would fail here.
    EXPECT_EQ(floats()[9], 0.0f);
    EXPECT_EQ(floats()[10], 0.0f);
}

TEST_F(ScriptValueTypes, Vector2DDivisionByZeroFollowsFloatArithmetic)
{
    // v.y is still 0, so the one division yields both cases: 1/0 is infinite and 0/0 is NaN. The
    // vDiv only has to run without an error.
    ASSERT_TRUE(run("vector2d v; vector2d zero; v.x = 1; v.div(0); record(v.x); record(v.y);"
                    "v.x = 1; v.vDiv(zero);"))
        << script->getError();
    EXPECT_TRUE(std::isinf(floats()[0]));
    EXPECT_TRUE(std::isnan(floats()[1]));
}

TEST_F(ScriptValueTypes, Point2DPackingMembersAndDistance)
{
    // x is the low word and y the high word, both signed: (-1, 2) packs to 0x0002FFFF. 70000 wraps
    // to 70000 - 65536 = 4464, and the distance 1.41 is cut to 1.
    ASSERT_TRUE(run("pt2d p; p.x = -1; p.y = 2; record(p);"
                    "p.x = 70000; record(p.x);"
                    "pt2d a; pt2d b; b.x = 3; b.y = 4; record(a.distanceTo(b));"
                    "b.x = 1; b.y = 1; record(a.distanceTo(b));"
                    "pt2d c; c = 0x0002FFFF; record(c.x); record(c.y);"))
        << script->getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0x0002FFFF, 4464, 5, 1, -1, 2}));
}

// Saves the variable, loads the bytes into a fresh one of the same class.
template <typename T>
std::unique_ptr<T> roundTrip(T& source, int32_t expectedSize)
{
    _datastream stream(64);
    EXPECT_TRUE(source.save(stream));
    // A layout changed alike in save and load would still round-trip; the size check can catch it.
    EXPECT_EQ(stream.getSize(), expectedSize);
    stream.rewind();
    auto copy = std::make_unique<T>();
    EXPECT_TRUE(copy->load(stream));
    return copy;
}

TEST(ScriptValueSavedForms, RoundTripAtTheirSizes)
{
    CScriptVarPrice price;
    price.price = _PRICE(2.5f, 4.0f, 1.0f, -3.0f);
    EXPECT_EQ(roundTrip(price, CScriptVarPrice::kSavedSize)->price, price.price);

    CScriptVarVector2D vector;
    vector.v = {1.25f, -7.5f};
    const auto vectorCopy = roundTrip(vector, CScriptVarVector2D::kSavedSize);
    EXPECT_EQ(vectorCopy->v.x, 1.25f);
    EXPECT_EQ(vectorCopy->v.y, -7.5f);

    CScriptVarPoint2D point;
    point.x = -1;
    point.y = 2;
    const auto pointCopy = roundTrip(point, CScriptVarPoint2D::kSavedSize);
    EXPECT_EQ(pointCopy->x, -1);
    EXPECT_EQ(pointCopy->y, 2);
}

TEST(ScriptValueSavedForms, ShortRecordsFailAndKeepTheValue)
{
    _datastream stream(16);
    stream << 1.0f;
    stream.rewind();
    CScriptVarPrice price;
    // 9 differs from the 1 in the stream, so a blue amount overwritten by the short record would
    // show.
    price.price.fBlue = 9.0f;
    EXPECT_FALSE(price.load(stream));
    EXPECT_EQ(price.price.fBlue, 9.0f);
}

}  // namespace
}  // namespace zq
