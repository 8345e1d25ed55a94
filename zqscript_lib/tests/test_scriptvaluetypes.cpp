// The built-in value types through their commands and save records.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvardimarray.h"
#include "zqscript_lib/values/scriptvarfile.h"
#include "zqscript_lib/values/scriptvarkeyvalue.h"
#include "zqscript_lib/values/scriptvarserialbuffer.h"
#include "zqscript_lib/values/scriptvarstring.h"
#include "zqscript_lib/values/scriptvartimer.h"

namespace zq {
namespace {

using namespace zq::test;

// Runs a command on a receiver with the operands; false when the command fails.
bool call(CScript& script, const char* command, CScriptVar* receiver, std::vector<CScriptParam*> params,
          CScriptLine& line)
{
    for (CScriptParam* param : params)
        line.addParam(param);
    line.script = &script;
    ScriptCommandCallback callback = script.commands.getCallbackByName(command);
    EXPECT_NE(callback, nullptr) << command;
    return callback && callback(receiver, &script, &line, SCRIPT_OP_RUN);
}

std::string textOf(CScriptVarString& s)
{
    return s.getText() ? s.getText() : "<none>";
}

std::string resultText(const CScriptLine& line)
{
    const char* text = nullptr;
    if (!scriptHandles().findText(static_cast<uint32_t>(line.getResult()), &text))
        return "<no handle>";
    return text ? text : "<none>";
}

TEST(ScriptStringCommands, FormatsAndPieces)
{
    CScript script;
    CScriptVarString s;
    {
        CScriptLine line;
        ASSERT_TRUE(call(script, "string.create", &s, {str("50%%")}, line));
        EXPECT_EQ(textOf(s), "50%") << "create formats a format alone";
    }
    {
        CScriptLine line;
        ASSERT_TRUE(call(script, "string.append", &s, {str("50%%")}, line));
        EXPECT_EQ(textOf(s), "50%50%%") << "append takes a format alone as it is";
    }
    {
        CScriptLine line;
        EXPECT_FALSE(call(script, "string.create", &s, {str("%s")}, line));
        EXPECT_STREQ(line.getError(), "format: no value for conversion '%s'...");
    }
    {
        CScriptLine line;
        EXPECT_FALSE(call(script, "string.create", &s, {str("%n"), val(1)}, line));
        EXPECT_STREQ(line.getError(), "format: '%n' is not allowed...");
    }
    s.setText("abcdef");
    struct Sub {
        int32_t from;
        int32_t length;  // -1: not given
        const char* expected;
    };
    for (const Sub& c : {Sub{2, -1, "cdef"}, Sub{2, 10, "cdef"}, Sub{7, -1, ""}, Sub{-1, 2, ""}, Sub{1, 0, ""}}) {
        CScriptLine line;
        std::vector<CScriptParam*> params{val(c.from)};
        if (c.length >= 0)
            params.push_back(val(c.length));
        ASSERT_TRUE(call(script, "string.getSubString", &s, params, line));
        EXPECT_EQ(resultText(line), c.expected) << c.from << "," << c.length;
    }
    s.setText("ABC");
    for (auto [pattern, caseSensitive, expected] :
         {std::tuple{"ab*", 0, 1}, std::tuple{"ab*", 1, 0}, std::tuple{"abc", 0, 1}, std::tuple{"abcd*", 0, 0}}) {
        CScriptLine line;
        ASSERT_TRUE(call(script, "string.compare", &s, {str(pattern), val(caseSensitive)}, line));
        EXPECT_EQ(line.getResult(), expected) << pattern << caseSensitive;
    }
    s.setText("a  b c");
    {
        CScriptLine line;
        ASSERT_TRUE(call(script, "string.getToken", &s, {val(3)}, line));
        EXPECT_EQ(line.getResult(), 0) << "no such piece: no text";
    }
    CScriptLine help;
    EXPECT_TRUE(script.commands.getCallbackByName("string.isNumber")(nullptr, &script, &help, SCRIPT_OP_HELP));
    EXPECT_STREQ(scriptHelpText(), "()\t\t\t\t// true, is string contents are a a number (non-float, but also signed)");
}

// Appending grows the text in place: the result must be what copying the whole text each time
// gave, also when it starts without text, after a text with a zero byte and when the variable
// appends itself.
TEST(ScriptStringCommands, AppendGrowsTheTextInPlace)
{
    CScript script;
    CScriptVarString s;
    s.appendText("", 0);
    EXPECT_EQ(textOf(s), "") << "appending nothing to no text gives the empty text";

    std::string expected;
    for (int i = 0; i < 300; ++i) {
        CScriptLine line;
        ASSERT_TRUE(call(script, "string.append", &s, {str("%d,"), val(i)}, line));
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(textOf(s), expected);

    s.setText("ab\0cd", 5);
    s.appendText("x", 1);
    EXPECT_EQ(textOf(s), "abx") << "the text ends at its first zero byte, as a copy of it did";
    s.appendText("y\0z", 3);
    s.appendText("w", 1);
    EXPECT_EQ(textOf(s), "abxyw");

    CScriptLine self;
    ASSERT_TRUE(call(script, "string.append", &s, {str("-%s"), val(s.getValue())}, self));
    EXPECT_EQ(textOf(s), "abxyw-abxyw");
}

TEST(ScriptTimer, LoopedTimerKeepsItsPhaseAndAOneShotStops)
{
    FakeClock clock;
    CScriptVarTimer looped;
    looped.init(100, true);
    FakeClock::advanceMs(350);
    EXPECT_TRUE(looped.process(0));
    EXPECT_EQ(looped.hits, 3);
    EXPECT_EQ(GetTimeMs() - looped.startMs, 50) << "phase kept";
    FakeClock::advanceMs(60);
    EXPECT_EQ(looped.getHits(), 4);

    CScriptVarTimer once;
    once.init(100, false);
    FakeClock::advanceMs(50);
    EXPECT_FALSE(once.process(0));
    EXPECT_TRUE(once.process(60)) << "lTix moves the start back";
    EXPECT_EQ(once.intervalMs, 0);
    EXPECT_EQ(once.hits, 1);
    EXPECT_FALSE(once.process(0));
}

// A store's pairs against an ordered map driven by the same operations from a fixed seed: values
// found, added as 0, overwritten; the size; the keys by index in ascending order (read after a
// few keys were added and after many); clears; equality; and the saved form, byte for byte the
// count and the pairs in ascending key order. Keys come from small ranges (many repeats), wide
// ones and the edges; in the last rounds mostly from a range growing from 0, as ids are counted,
// whose keys the store comes to find by index, with the others beside them.
TEST(ScriptKeyValueStore, PairsBehaveAsAnOrderedMap)
{
    uint32_t seed = 20261217u;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    int32_t counted = 0;
    const auto pickKey = [&](int32_t round) -> int32_t {
        if (round >= 6 && next() % 8 != 0) {
            // Counted up (backwards in one round), or near what was counted so far.
            if (next() % 2 == 0)
                return round == 8 ? 4000 - counted++ : counted++;
            return static_cast<int32_t>(next() % static_cast<uint32_t>(counted + 16));
        }
        switch (next() % 4) {
        case 0:
            return static_cast<int32_t>(next() % 40) - 20;
        case 1:
            return static_cast<int32_t>(next() % (round % 2 ? 5000u : 300u));
        case 2:
            return static_cast<int32_t>(next());
        default: {
            const int32_t edges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
            return edges[next() % 7];
        }
        }
    };
    CScriptVarKeyValue store;
    std::map<int32_t, int32_t> model;
    const auto expectSame = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(store.pairs.size(), model.size());
        std::vector<std::pair<int32_t, int32_t>> listed(store.pairs.begin(), store.pairs.end());
        const std::vector<std::pair<int32_t, int32_t>> ordered(model.begin(), model.end());
        EXPECT_EQ(listed, ordered);
        size_t index = 0;
        for (const auto& [key, value] : model) {
            EXPECT_EQ(store.pairs.keyAt(index++), key);
            const int32_t* found = store.pairs.find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, value);
        }
        // The saved form: the count, then every pair in ascending key order.
        _datastream stream(16);
        ASSERT_TRUE(store.save(stream));
        stream.rewind();
        EXPECT_EQ(stream.readLong(), static_cast<int32_t>(model.size()));
        for (const auto& [key, value] : model) {
            EXPECT_EQ(stream.readLong(), key);
            EXPECT_EQ(stream.readLong(), value);
        }
        stream.rewind();
        CScriptVarKeyValue loaded;
        loaded.pairs[12345] = 1;
        ASSERT_TRUE(loaded.load(stream));
        EXPECT_TRUE(loaded.pairs == store.pairs);
    };
    for (int32_t round = 0; round < 9; ++round) {
        const int32_t operations = round < 3 ? 300 : 6000;
        for (int32_t n = 0; n < operations; ++n) {
            const int32_t key = pickKey(round);
            switch (next() % 5) {
            case 0:
            case 1: {
                const int32_t value = static_cast<int32_t>(next());
                store.pairs[key] = value;
                model[key] = value;
                break;
            }
            case 2:
                // Read as "get" reads it: a missing key adds nothing.
                EXPECT_EQ(store.pairs.contains(key), model.count(key) == 1) << key;
                break;
            case 3:
                // Added as 0, as "add" adds a missing key.
                store.pairs[key] += 3;
                model[key] += 3;
                break;
            default:
                if (!model.empty() && next() % 50 == 0) {
                    // The order read in between, after one key more and after many.
                    const size_t index = next() % model.size();
                    EXPECT_EQ(store.pairs.keyAt(index), std::next(model.begin(), static_cast<ptrdiff_t>(index))->first);
                }
                break;
            }
        }
        expectSame(("round " + std::to_string(round)).c_str());
        CScriptVarKeyValue copy;
        copy.pairs = store.pairs;
        copy.pairs[pickKey(round)] ^= 1;
        EXPECT_FALSE(copy.pairs == store.pairs) << "a value or a key more differs";
        if (round % 2 == 1) {
            store.pairs.clear();
            model.clear();
            counted = 0;
            expectSame("cleared");
        }
    }
    // A list keeps the first of equal keys, as an ordered map made from it does.
    store.pairs = {{7, 1}, {-3, 2}, {7, 9}};
    model = {{7, 1}, {-3, 2}, {7, 9}};
    expectSame("from a list");
}

// "add" adds a missing key as 0 before it reads its amount, and "set" reads its value before its
// key: an operand that looks at the store or changes it sees that, and one that clears the store
// leaves the pair added again, never a pair freed under the command.
TEST(ScriptKeyValueStore, OperandsThatReadOrChangeTheStore)
{
    CScript script;
    CScriptVarKeyValue store;
    store.pairs = {{1, 10}};
    {
        CScriptLine line;
        ASSERT_TRUE(call(script, "keyvalue.add", &store, {val(5), fn([&]() { return static_cast<int32_t>(store.pairs.size()); })}, line));
        EXPECT_EQ(store.pairs[5], 2) << "the amount read with the key already there";
    }
    {
        CScriptLine line;
        ASSERT_TRUE(call(script, "keyvalue.add", &store, {val(7), fn([&]() {
                                                               store.pairs.clear();
                                                               return 4;
                                                           })},
                         line));
        EXPECT_EQ(store.pairs.size(), 1u);
        EXPECT_EQ(store.pairs[7], 4);
    }
    {
        std::vector<int32_t> order;
        CScriptLine line;
        ASSERT_TRUE(call(script, "keyvalue.set", &store, {fn([&]() {
                                                               order.push_back(0);
                                                               return 9;
                                                           }),
                                                           fn([&]() {
                                                               order.push_back(1);
                                                               return 3;
                                                           })},
                         line));
        EXPECT_EQ(order, (std::vector<int32_t>{1, 0})) << "the value first, then the key";
        EXPECT_EQ(store.pairs[9], 3);
    }
}

TEST(ScriptValueRecords, SaveAndLoadRoundTrips)
{
    CScriptVarKeyValue map;
    map.pairs = {{5, 4}, {-2, 9}};
    CScriptVarTimer timer;
    timer.startMs = 10;
    timer.intervalMs = 100;
    timer.hits = 3;
    timer.looped = 1;
    CScriptVarDimArray grid;
    ASSERT_TRUE(grid.init(2, 2, 3, -1));
    *grid.cellAt(1, 2, -1) = 7;
    CScriptVarSerialbuffer buffer;
    buffer.alloc(8);
    buffer.getBuffer()->writeLong(0x01020304);
    buffer.getBuffer()->writeShort(5);
    buffer.getBuffer()->seek(4);

    _datastream stream(64);
    ASSERT_TRUE(map.save(stream) && timer.save(stream) && grid.save(stream) && buffer.save(stream));
    stream.rewind();
    CScriptVarKeyValue map2;
    map2.pairs[1] = 1;
    CScriptVarTimer timer2;
    CScriptVarDimArray grid2;
    CScriptVarSerialbuffer buffer2;
    ASSERT_TRUE(map2.load(stream) && timer2.load(stream) && grid2.load(stream) && buffer2.load(stream));
    EXPECT_EQ(map2.pairs, map.pairs);
    EXPECT_EQ(timer2.hits, 3);
    EXPECT_EQ(timer2.looped, 1);
    EXPECT_EQ(grid2.cells, grid.cells);
    EXPECT_EQ(*grid2.cellAt(1, 2, -1), 7);
    EXPECT_EQ(grid2.cellAt(2, 0, -1), nullptr);
    EXPECT_EQ(grid2.cellAt(0, 0, 0), nullptr) << "an unused dimension's index must be -1";
    ASSERT_NE(buffer2.getBuffer(), nullptr);
    EXPECT_EQ(buffer2.getBuffer()->getPosition(), 4) << "the cursor after the saved bytes";
    EXPECT_EQ(buffer2.getBuffer()->getSize(), 6) << "the high-water mark";
    buffer2.getBuffer()->rewind();
    EXPECT_EQ(buffer2.getBuffer()->readLong(), 0x01020304);

    EXPECT_FALSE(grid2.init(3, 100000, 100000, 100000)) << "too many cells";
    EXPECT_FALSE(grid2.init(1, -1, 0, 0));
}

// A buffer with nothing written yet has a high-water mark of 0, which the record also uses for
// "no buffer": its record must stay that short, or whatever follows it is misread.
TEST(ScriptValueRecords, AnEmptySerialBufferKeepsTheStreamInStep)
{
    CScriptVarSerialbuffer empty;
    empty.alloc(16);
    CScriptVarSerialbuffer none;
    CScriptVarKeyValue after;
    after.pairs = {{1, 2}};
    _datastream stream(64);
    ASSERT_TRUE(empty.save(stream) && none.save(stream) && after.save(stream));
    stream.rewind();
    CScriptVarSerialbuffer empty2;
    CScriptVarSerialbuffer none2;
    none2.alloc(4);
    CScriptVarKeyValue after2;
    EXPECT_TRUE(empty2.load(stream));
    EXPECT_NE(empty2.getBuffer(), nullptr) << "still a buffer that takes writes";
    EXPECT_TRUE(none2.load(stream));
    EXPECT_EQ(none2.getBuffer(), nullptr);
    EXPECT_TRUE(after2.load(stream));
    EXPECT_EQ(after2.pairs, after.pairs);
}

TEST(ScriptFileRoots, PathsStayInsideTheirRoots)
{
    CScriptVarFile::setRoots("/tmp/zq-read-root", "/tmp/zq-write-root");
    std::string out;
    EXPECT_TRUE(CScriptVarFile::resolveForWrite("saves\\a.bin", out));
    EXPECT_EQ(out.rfind("/tmp/zq-write-root/", 0), 0u) << out;
    EXPECT_TRUE(CScriptVarFile::resolveForRead("data\\x.txt", out));
    EXPECT_EQ(out.rfind("/tmp/zq-read-root/", 0), 0u) << "not written: read from the game folder";
    for (const char* bad : {"/etc/passwd", "..\\x", "a\\..\\..\\x", "c:\\x", ""}) {
        EXPECT_FALSE(CScriptVarFile::resolveForWrite(bad, out)) << bad;
        EXPECT_FALSE(CScriptVarFile::resolveForRead(bad, out)) << bad;
    }
    CScriptVarFile::resetRoots();
}

// Without roots of their own, scripts write where the game writes: the game folder in portable mode.
TEST(ScriptFileRoots, WritesFollowThePortableMode)
{
    CScriptVarFile::resetRoots();
    platform::setPortableMode(true);
    std::string out;
    EXPECT_TRUE(CScriptVarFile::resolveForWrite("saves\\a.bin", out));
    EXPECT_EQ(out.rfind(platform::currentDirectory() + "/", 0), 0u) << out;
    platform::setPortableMode(false);
    EXPECT_TRUE(CScriptVarFile::resolveForWrite("saves\\a.bin", out));
    EXPECT_EQ(out.rfind(platform::writeRoot() + "/", 0), 0u) << out;
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(ScriptValueRecords, ArraysKeepTheirElements)
{
    CScript script;
    const int32_t floatArray = script.classes.find("array.float");
    CScriptVar* array = script.classes.createVar(floatArray, "a");
    array->addArrayElement()->setFloatValue(1.25f);
    array->addArrayElement()->setFloatValue(-3.5f);
    _datastream stream(64);
    ASSERT_TRUE(array->save(stream));
    stream.rewind();
    CScriptVar* loaded = script.classes.createVar(floatArray, "b");
    loaded->addArrayElement();
    ASSERT_TRUE(loaded->load(stream));
    ASSERT_EQ(loaded->getMemberValue(0), 2);
    auto* elements = static_cast<CScriptVarArray*>(loaded);
    EXPECT_EQ(elements->elementAt(1)->getFloatValue(), -3.5f) << "float elements keep their fractions";
    EXPECT_EQ(elements->elementAt(0)->getClassIndex(), script.classes.find("float"));

    // A damaged count is refused instead of reading on.
    _datastream damaged(16);
    damaged << int32_t(0) << int32_t(0) << int32_t(1000000);
    damaged.rewind();
    EXPECT_FALSE(loaded->load(damaged));
    array->release();
    loaded->release();
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(ScriptValueRecords, ScriptClassInstancesKeepTheirMembers)
{
    CScript script;
    script.setDirectCode("class point\n{\n    int x;\n    float y;\n}\n");
    ASSERT_TRUE(script.compile()) << script.getError();
    const int32_t point = script.classes.find("point");
    CScriptVar* p = script.classes.createVar(point, "p");
    ASSERT_NE(p, nullptr);
    p->setMemberValue(0, 3);
    p->setMemberFloatValue(1, 1.5f);
    _datastream stream(64);
    ASSERT_TRUE(p->save(stream));
    stream.rewind();
    CScriptVar* q = script.classes.createVar(point, "q");
    ASSERT_TRUE(q->load(stream));
    EXPECT_EQ(q->getMemberValue(0), 3);
    EXPECT_EQ(q->getMemberFloatValue(1), 1.5f);
    p->release();
    q->release();
}

}  // namespace
}  // namespace zq
