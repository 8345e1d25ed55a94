// Tests of the variable stack and of variable references.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/program/scriptoperators.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarct.h"
#include "zqscript_lib/values/scriptvardyn.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvars.h"

namespace zq {
namespace {

// An int variable that counts its destruction.
class CountedVar : public CScriptVarInt {
public:
    explicit CountedVar(int* counter) : destroyed(counter) {}
    ~CountedVar() override { ++*destroyed; }

private:
    int* destroyed;
};

CScriptVarBlock* marker(int32_t value = -1)
{
    auto* block = new CScriptVarBlock();
    block->value = value;
    return block;
}

TEST(ScriptVarRef, ReferenceKeepsReleasedVariableAlive)
{
    int destroyed = 0;
    auto* var = new CountedVar(&destroyed);
    auto* ref = new CScriptVarRef(var, -1);
    EXPECT_EQ(var->refCount, 1);

    var->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(var->varFlags & (CScriptVar::VF_ORPHANED | CScriptVar::VF_LOOSE),
              CScriptVar::VF_ORPHANED | CScriptVar::VF_LOOSE);
    ref->setValue(7);
    EXPECT_EQ(ref->getValue(), 7);

    ref->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ScriptVarRef, UnreferencedVariableIsDestroyedAtOnceAndRefsPointAtTheFinalTarget)
{
    int destroyed = 0;
    (new CountedVar(&destroyed))->release();
    EXPECT_EQ(destroyed, 1);

    auto* var = new CountedVar(&destroyed);
    auto* first = new CScriptVarRef(var, -1);
    auto* second = new CScriptVarRef(first, -1);
    EXPECT_EQ(second->getTarget(), var);
    EXPECT_EQ(var->refCount, 2);
    EXPECT_EQ(first->refCount, 0);
    EXPECT_TRUE(second->isReference());
    EXPECT_STREQ(second->getTypeName(), "int");
    first->release();
    second->release();
    EXPECT_EQ(var->refCount, 0);
    var->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(ScriptVarRef, MemberReferenceReadsAndWritesTheMember)
{
    CScriptClasses classes(nullptr);
    classes.addClass("int", nullptr, CScriptVarInt::factory, 0);
    classes.addClass("float", nullptr, CScriptVarFloat::factory, CScriptClassRow::CF_FLOAT);
    classes.addClass("obj", nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT);
    CScriptClassRow* row = classes.getClass(classes.find("obj"));
    row->ensureMembers().fillDeclared({"a", "b", "c", "d"}, {0, 0, 0, 1});
    CScriptVar* object = classes.createVar(classes.find("obj"), "o");
    ASSERT_NE(object, nullptr);

    auto* ref = new CScriptVarRef(object, 3);
    EXPECT_FALSE(ref->isFloat());
    EXPECT_TRUE(ref->setValue(12));
    EXPECT_EQ(ref->getValue(), 12);
    EXPECT_FLOAT_EQ(object->getMemberVar(3)->getFloatValue(), 12.0f);
    EXPECT_TRUE(ref->setFloatValue(2.75f));
    EXPECT_EQ(object->getMemberValue(3), 2) << "a member reference truncates floats";
    ref->release();
    object->release();
}

// Only a reference to a whole plain int or float is read and written in place, through the
// helpers expressions use; what they read and write is what the virtual functions do.
TEST(ScriptVarRef, PlainTargetsAreReachedInPlaceAndGiveTheSameValues)
{
    CScriptClasses classes(nullptr);
    classes.addClass("int", nullptr, CScriptVarInt::factory, 0);
    classes.addClass("float", nullptr, CScriptVarFloat::factory, CScriptClassRow::CF_FLOAT);
    classes.addClass("obj", nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT);
    classes.getClass(classes.find("obj"))->ensureMembers().fillDeclared({"a"}, {0});
    CScriptVar* plainInt = classes.createVar(classes.find("int"), "i");
    CScriptVar* plainFloat = classes.createVar(classes.find("float"), "f");
    CScriptVar* object = classes.createVar(classes.find("obj"), "o");
    auto* derived = new CScriptVarInt();  // made outside the factory: not known as plain

    struct Case {
        CScriptVar* target;
        int32_t member;
        uint8_t kind;
    };
    const Case cases[] = {
        {plainInt, -1, CScriptVar::VK_REF_PLAIN},  {plainFloat, -1, CScriptVar::VK_REF_PLAIN},
        {object, 0, CScriptVar::VK_OTHER},         {derived, -1, CScriptVar::VK_OTHER},
        {nullptr, -1, CScriptVar::VK_OTHER},
    };
    for (const Case& c : cases) {
        auto* ref = new CScriptVarRef(c.target, c.member);
        auto* chained = new CScriptVarRef(ref, c.member);  // points at the final target
        for (CScriptVar* var : {static_cast<CScriptVar*>(ref), static_cast<CScriptVar*>(chained)}) {
            EXPECT_EQ(var->valueKind, c.kind);
            EXPECT_TRUE(var->setFloatValue(-7.75f) || !c.target);
            EXPECT_EQ(scriptVarGetInt(var), var->getValue());
            EXPECT_FLOAT_EQ(scriptVarGetFloat(var), var->getFloatValue());
            EXPECT_EQ(scriptVarSetInt(var, 9), var->setValue(9));
            EXPECT_EQ(scriptVarGetInt(var), c.target ? 9 : 0);
            scriptVarSetFloat(var, 2.5f);
            EXPECT_FLOAT_EQ(var->getFloatValue(), c.target == plainFloat ? 2.5f : (c.target ? 2.0f : 0.0f));
        }
        chained->release();
        ref->setTarget(nullptr, -1);
        EXPECT_EQ(ref->valueKind, CScriptVar::VK_OTHER) << "a reference let go of its target";
        ref->release();
    }
    derived->release();
    object->release();
    plainFloat->release();
    plainInt->release();
}

TEST(ScriptVars, FindEncodesTopLevelPositions)
{
    CScriptVars stack;
    stack.add("g", new CScriptVarInt(1), false);
    stack.add("h", new CScriptVarInt(2), false);
    stack.add("___blockbegin", marker(), false);
    stack.add("local", new CScriptVarInt(3), false);

    EXPECT_EQ(stack.find("G", false), 0 + CScriptVars::TOP_LEVEL);
    EXPECT_EQ(stack.find("h", false), 1 + CScriptVars::TOP_LEVEL);
    EXPECT_EQ(stack.find("LOCAL", false), 3);
    EXPECT_EQ(stack.find("g", true), SCRIPT_NONE) << "the innermost search stops at the marker";
    EXPECT_EQ(stack.find("nothing", false), SCRIPT_NONE);

    const int32_t h = stack.find("h", false);
    EXPECT_EQ(stack.varAt(h)->getValue(), 2);
    EXPECT_STREQ(stack.nameAt(h), "h");
    EXPECT_TRUE(stack.removeAt(h));
    EXPECT_EQ(stack.find("local", false), 2);
    EXPECT_EQ(stack.varAt(CScriptVars::TOP_LEVEL + 5), nullptr);
    EXPECT_FALSE(stack.removeAt(-1));
}

// Removing from the top, as the compiler closes its scope's blocks: a removed marker no longer
// counts as a block, the markers below it keep their places, and locals become visible as such.
TEST(ScriptVars, RemovingFromTheTopDropsTheMarkerThere)
{
    CScriptVars stack;
    stack.add("g", new CScriptVarInt(1), false);
    stack.add("___blockbegin", marker(), false);
    stack.add("outer", new CScriptVarInt(2), false);
    stack.add("___blockbegin", marker(), false);
    stack.add("inner", new CScriptVarInt(3), false);
    ASSERT_EQ(stack.blockCount(), 2);

    EXPECT_TRUE(stack.removeAt(stack.count() - 1));
    EXPECT_EQ(stack.blockCount(), 2) << "a plain variable is no marker";
    EXPECT_TRUE(stack.removeAt(stack.count() - 1));
    EXPECT_EQ(stack.blockCount(), 1);
    EXPECT_EQ(stack.find("outer", true), 2) << "the outer block is innermost again";
    EXPECT_EQ(stack.markerFromTop(0), stack.varAt(1));

    stack.add("___blockbegin", marker(), false);
    EXPECT_EQ(stack.blockCount(), 2) << "a marker pushed after the removals counts";
    EXPECT_EQ(stack.markerFromTop(0), stack.varAt(3));
}

// The top-level generation changes with every removal or replacement below the first marker and
// when the stack empties; blocks and locals above leave it; no two stacks share one.
TEST(ScriptVars, TopLevelGenerationFollowsTheTopLevelEntries)
{
    CScriptVars stack;
    CScriptVars other;
    EXPECT_NE(stack.topLevelGeneration(), other.topLevelGeneration());
    stack.add("g", new CScriptVarInt(1), false);
    stack.add("h", new CScriptVarInt(2), false);
    uint64_t seen = stack.topLevelGeneration();
    EXPECT_EQ(stack.topLevelEnd(), 2);

    stack.pushMarker(SCRIPT_BLOCK_NAME, marker());
    stack.add("local", new CScriptVarInt(3), false);
    EXPECT_TRUE(stack.replaceAt(3, new CScriptVarInt(4)));
    EXPECT_TRUE(stack.removeAt(3));
    stack.popBlock();
    EXPECT_EQ(stack.topLevelGeneration(), seen) << "nothing below the first marker changed";

    auto changes = [&](bool changed) {
        const uint64_t now = stack.topLevelGeneration();
        EXPECT_EQ(now != seen, changed);
        EXPECT_NE(now, other.topLevelGeneration());
        seen = now;
    };
    EXPECT_TRUE(stack.replaceAt(CScriptVars::TOP_LEVEL + 1, new CScriptVarInt(5)));
    changes(true);
    stack.pushMarker(SCRIPT_BLOCK_NAME, marker());
    EXPECT_TRUE(stack.removeAt(0));
    changes(true);
    EXPECT_EQ(stack.topLevelEnd(), 1);
    stack.popBlock();
    changes(false);
    stack.clear();
    changes(true);
}

TEST(ScriptVars, DuplicateNamesOnlyInOtherBlocks)
{
    CScriptVars stack;
    EXPECT_TRUE(stack.add("x", new CScriptVarInt(), false));
    auto* duplicate = new CScriptVarInt();
    EXPECT_FALSE(stack.add("X", duplicate, false));
    duplicate->release();
    EXPECT_TRUE(stack.add("___blockbegin", marker(), false));
    EXPECT_TRUE(stack.add("x", new CScriptVarInt(5), false));
    EXPECT_EQ(stack.varAt(stack.find("x", false))->getValue(), 5) << "the topmost entry wins";
}

TEST(ScriptVars, NamesOfEveryLength)
{
    CScriptVars stack;
    const std::string longName(40, 'n');
    const std::string edge(22, 'e');
    stack.add(longName.c_str(), new CScriptVarInt(1), false);
    stack.add(edge.c_str(), new CScriptVarInt(2), false);
    stack.add("", new CScriptVarInt(3), false);
    stack.add("__funcblockbegin", marker(), false);
    EXPECT_STREQ(stack.nameAt(0), longName.c_str());
    EXPECT_STREQ(stack.nameAt(1), edge.c_str());
    EXPECT_STREQ(stack.nameAt(2), "");
    EXPECT_STREQ(stack.nameAt(3), "__funcblockbegin");
    EXPECT_EQ(stack.varAt(stack.find(std::string(40, 'N').c_str(), false))->getValue(), 1);
    EXPECT_TRUE(stack.remove(longName.c_str()));
    EXPECT_STREQ(stack.nameAt(0), edge.c_str());
}

TEST(ScriptVars, PopBlockRemovesDownToTheMarker)
{
    int destroyed = 0;
    CScriptVars stack;
    stack.add("g", new CountedVar(&destroyed), false);
    auto* loop = marker(17);
    loop->varFlags |= CScriptVar::VF_BLOCK_LOOP;
    stack.add("___blockbegin", loop, false);
    stack.add("a", new CountedVar(&destroyed), false);
    stack.add("__funcblockbegin", marker(40), false);
    stack.add("b", new CountedVar(&destroyed), false);

    EXPECT_EQ(stack.innermostFunctionBlock(), stack.innermostBlock());
    EXPECT_FALSE(stack.innermostIsLoop());
    EXPECT_EQ(stack.popBlock(), 40);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(stack.innermostIsLoop());
    EXPECT_EQ(stack.innermostFunctionBlock(), nullptr);
    EXPECT_EQ(stack.popBlock(), 17);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.popBlock(), -1) << "no marker: the stack is emptied";
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(destroyed, 3);
}

TEST(ScriptVars, ClearReleasesReferencesBeforeTheirTargets)
{
    int destroyed = 0;
    auto* var = new CountedVar(&destroyed);
    {
        CScriptVars stack;
        stack.add("v", var, false);
        stack.add("r", new CScriptVarRef(var, -1), false);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ScriptVarTypes, Conversions)
{
    CScriptVarInt i;
    EXPECT_TRUE(i.setFloatValue(-2.9f));
    EXPECT_EQ(i.getValue(), -2);
    EXPECT_FLOAT_EQ(i.getFloatValue(), -2.0f);
    CScriptVarFloat f;
    EXPECT_TRUE(f.isFloat());
    f.setFloatValue(3.99f);
    EXPECT_EQ(f.getValue(), 3);
    f.setFloatValue(1e20f);
    EXPECT_EQ(f.getValue(), INT32_MAX) << "out-of-range floats saturate";
    f.setValue(7);
    EXPECT_FLOAT_EQ(f.getFloatValue(), 7.0f);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

std::string g_reports;

void recordReport(const char* source, int, const char* method)
{
    g_reports += source;
    g_reports += ':';
    g_reports += method;
    g_reports += ';';
}

TEST(ScriptVarCT, ValueAccessIsReportedAndClassQueriesAnswer)
{
    CScriptClassRow row;
    row.name = "array.int";
    row.classFlags = CScriptClassRow::CF_ARRAY;
    row.elementClass = 0;
    auto* placeholder = new CScriptVarCT(&row, 12, false);
    CScriptVarCT marker(&row, 2, true);

    g_reports.clear();
    setScriptAssertHandler(recordReport);
    EXPECT_EQ(placeholder->getValue(), 0);
    EXPECT_EQ(placeholder->getMemberVar(0), nullptr);
    EXPECT_STREQ(placeholder->getTypeName(), "array.int");
    EXPECT_TRUE(placeholder->isArray());
    EXPECT_EQ(placeholder->getElementClass(), 0);
    EXPECT_EQ(placeholder->getClassIndex(), 12);
    EXPECT_STREQ(marker.getTypeName(), "block");
    CScriptParamValue value(1);
    EXPECT_EQ(value.cv_getLong(), 0);
    setScriptAssertHandler(nullptr);
    EXPECT_EQ(g_reports,
              "scriptvarct:CScriptVarCT::getValue;scriptvarct:CScriptVarCT::getMemberVar;"
              "zqscript_lib\\ScriptParam:CScriptParam::cv_getLong;");
    placeholder->release();
}

// A call frame's parameters are pushed without looking their names up: the entries are the
// ones add would make, down to the bytes of the saved record.
TEST(ScriptVars, LocalsPushedDirectlyMatchAddedOnes)
{
    const std::string shortest = "a";
    const std::string edge(22, 'e');
    const std::string tooLong(23, 'l');
    const std::string longName(40, 'n');
    const char* names[] = {shortest.c_str(), edge.c_str(), tooLong.c_str(), longName.c_str(), "_x", "", "___blockbegin"};

    CScriptVars added;
    CScriptVars pushed;
    added.add("__funcblockbegin", marker(9), false);
    pushed.pushMarker(SCRIPT_FRAME_NAME, marker(9));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(added.add(name, new CScriptVarInt(static_cast<int32_t>(strlen(name))), false));
        auto* var = new CScriptVarInt(static_cast<int32_t>(strlen(name)));
        if (name[0] != '_' && strlen(name) < CScriptVars::SHORT_NAME) {
            char padded[CScriptVars::SHORT_NAME] = {};
            memcpy(padded, name, strlen(name));
            ASSERT_TRUE(pushed.pushLocalShort(padded, var));
        } else {
            ASSERT_TRUE(pushed.pushLocal(name, var));
        }
        EXPECT_STREQ(pushed.nameAt(pushed.count() - 1), name);
        EXPECT_EQ(pushed.find(name, true), pushed.count() - 1);
    }
    EXPECT_EQ(pushed.blockCount(), 1) << "no parameter counts as a marker";
    EXPECT_TRUE(pushed.isFunctionFrameFromTop(0));
    EXPECT_EQ(pushed.innermostFunctionBlock(), pushed.varAt(0));

    _datastream a(1024);
    _datastream b(1024);
    ASSERT_TRUE(added.save(a));
    ASSERT_TRUE(pushed.save(b));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.getData()), size_t(a.getSize())),
              std::string(reinterpret_cast<const char*>(b.getData()), size_t(b.getSize())));
    EXPECT_EQ(pushed.popBlock(), 9);
    EXPECT_EQ(pushed.count(), 0);
}

// Popped markers come back as spares (up to SPARE_MARKERS of them); a marker or a local that a
// reference still holds is released instead and lives on, orphaned, until the reference goes.
TEST(ScriptVars, PoppedMarkersAreKeptAndHeldVariablesOrphaned)
{
    int destroyed = 0;
    CScriptVars stack;
    // One more unreferenced marker than the spares take, above them the held one.
    constexpr int32_t depths = CScriptVars::SPARE_MARKERS + 2;
    for (int32_t depth = 0; depth < depths; ++depth)
        stack.pushMarker(SCRIPT_BLOCK_NAME, marker(depth));
    auto* held = new CountedVar(&destroyed);
    stack.add("held", held, false);
    auto* toLocal = new CScriptVarRef(held, -1);
    auto* toMarker = new CScriptVarRef(stack.innermostBlock(), -1);
    CScriptVar* heldMarker = stack.innermostBlock();

    EXPECT_EQ(stack.popBlock(), depths - 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(held->varFlags & (CScriptVar::VF_ORPHANED | CScriptVar::VF_LOOSE),
              CScriptVar::VF_ORPHANED | CScriptVar::VF_LOOSE);
    EXPECT_EQ(heldMarker->varFlags & CScriptVar::VF_ORPHANED, CScriptVar::VF_ORPHANED);
    for (int32_t depth = depths - 2; depth >= 0; --depth)
        EXPECT_EQ(stack.popBlock(), depth);
    int32_t spares = 0;
    while (CScriptVarBlock* spare = stack.takeSpareMarker()) {
        EXPECT_NE(spare, heldMarker);
        EXPECT_EQ(spare->refCount, 0);
        delete spare;
        ++spares;
    }
    EXPECT_EQ(spares, CScriptVars::SPARE_MARKERS);
    EXPECT_EQ(toLocal->getValue(), 0);
    toLocal->release();
    EXPECT_EQ(destroyed, 1);
    toMarker->release();
}

// The innermost entry named so, searched one by one as the stack's contract says: from the top
// through the locals (only the innermost block's with innermost), then the top-level entries.
int32_t findOneByOne(const CScriptVars& stack, const char* name, bool innermost)
{
    int32_t firstMarker = stack.count();
    int32_t lastMarker = -1;
    for (int32_t p = 0; p < stack.count(); ++p) {
        if (std::strcmp(stack.varAt(p)->getTypeName(), "block") == 0) {
            firstMarker = std::min(firstMarker, p);
            lastMarker = p;
        }
    }
    const int32_t stop = (innermost && lastMarker >= 0) ? lastMarker : firstMarker - 1;
    for (int32_t p = stack.count() - 1; p > stop; --p) {
        if (scriptNameEquals(stack.nameAt(p), name))
            return p;
    }
    if (stop >= firstMarker)
        return SCRIPT_NONE;
    for (int32_t p = firstMarker - 1; p >= 0; --p) {
        if (scriptNameEquals(stack.nameAt(p), name))
            return p + CScriptVars::TOP_LEVEL;
    }
    return SCRIPT_NONE;
}

// Many locals are found through an index: through pushes, pops, removals in the middle, shadowing
// names in nested blocks and names differing only in case, every search answers what a search one
// by one answers.
TEST(ScriptVars, ManyLocalsAreFoundAsOneByOne)
{
    CScriptVars stack;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const char* const names[] = {"a", "B", "b", "count", "Count", "x1", "x2", "y", "z", "w"};
    auto nameOf = [&](uint32_t k) {
        return std::string(names[k % 10]) + (k >= 10 ? std::to_string(k / 10) : "");
    };
    for (int32_t g = 0; g < 40; ++g)
        stack.add(nameOf(next(60)).c_str(), new CScriptVarInt(g), true);
    for (int32_t round = 0; round < 2000; ++round) {
        const uint32_t what = next(100);
        if (what < 60) {
            stack.add(nameOf(next(120)).c_str(), new CScriptVarInt(round), true);
        } else if (what < 66) {
            stack.add("___blockbegin", marker(), false);
        } else if (what < 70 && stack.blockCount() > 0) {
            stack.popBlock();
        } else if (what < 74 && stack.count() > 0) {
            stack.removeAt(int32_t(next(uint32_t(stack.count()))));
        }
        for (uint32_t k = 0; k < 130; k += 7) {
            const std::string name = nameOf(k);
            for (bool innermost : {false, true})
                ASSERT_EQ(stack.find(name.c_str(), innermost), findOneByOne(stack, name.c_str(), innermost))
                    << "round " << round << " name " << name << " innermost " << innermost;
            ASSERT_EQ(stack.findInnermost(name.c_str(), scriptFoldName(name.c_str())), stack.find(name.c_str(), true))
                << "round " << round << " name " << name;
        }
    }
    EXPECT_GT(stack.count(), 200) << "the locals grew past the index threshold";
}

// The search of the innermost block by folded name finds what find does: names that differ only in
// case, in bytes that fold alike ('@' and '`') or past the eighth character, long and shared names.
TEST(ScriptVars, FoldedNameSearchFindsWhatFindFinds)
{
    const char* const names[] = {"x", "X", "xy", "count", "Count1", "counter_", "@a", "`a", "abcdefgh", "abcdefgH",
                                 "abcdefghi", "abcdefghj", "ABCDEFGHJ", "name_of_twenty_two_ch", "name_of_twenty_two_cH",
                                 "a_name_of_twenty_three", "A_NAME_OF_TWENTY_THREE", "a_name_longer_than_the_entry_holds",
                                 "_under", "_UNDER", "___blockbegin", ""};
    CScriptVars stack;
    stack.add("count", new CScriptVarInt(1), true);
    for (size_t held = 0; held <= std::size(names); ++held) {
        // The innermost block holds every other name up to `held` (short ones pushed as a call's
        // locals are); the query names are all of them.
        while (stack.blockCount() > 0)
            stack.popBlock();
        stack.pushMarker(SCRIPT_BLOCK_NAME, marker());
        for (size_t k = 0; k < held; k += 2) {
            const std::string name = names[k];
            if (name.size() < CScriptVars::SHORT_NAME && !name.empty() && name[0] != '_') {
                char padded[CScriptVars::SHORT_NAME] = {};
                memcpy(padded, name.c_str(), name.size());
                stack.pushLocalShort(padded, new CScriptVarInt(int32_t(k)));
            } else {
                stack.add(name.c_str(), new CScriptVarInt(int32_t(k)), true);
            }
        }
        for (const char* query : names)
            ASSERT_EQ(stack.findInnermost(query, scriptFoldName(query)), stack.find(query, true))
                << "held " << held << " query " << query;
    }
    EXPECT_EQ(stack.findInnermost("count", scriptFoldName("count")), SCRIPT_NONE) << "the top level is not searched";
    EXPECT_EQ(stack.findInnermost("COUNT1", scriptFoldName("COUNT1")), stack.find("count1", true));
    EXPECT_NE(stack.findInnermost("COUNT1", scriptFoldName("COUNT1")), SCRIPT_NONE);
}

// Two stacks driven alike, one the short way and one the general way: references made in pairs
// to the same entries, on the stacks or held outside them, and what each stack saves.
struct TwinStacks {
    CScriptVars fast;
    CScriptVars general;
    std::vector<CScriptVarRef*> heldFast;
    std::vector<CScriptVarRef*> heldGeneral;
    // The steps are drawn from a fixed sequence.
    uint32_t seed;

    explicit TwinStacks(uint32_t start) : seed(start) {}

    ~TwinStacks()
    {
        for (size_t k = 0; k < heldGeneral.size(); ++k) {
            heldFast[k]->release();
            heldGeneral[k]->release();
        }
    }
    // A reference to the entry at position in each stack, pushed onto it or held outside.
    void reference(int32_t position, bool onStack)
    {
        if (onStack) {
            fast.add("r", new CScriptVarRef(fast.varAt(position), -1), true);
            general.add("r", new CScriptVarRef(general.varAt(position), -1), true);
        } else {
            heldFast.push_back(new CScriptVarRef(fast.varAt(position), -1));
            heldGeneral.push_back(new CScriptVarRef(general.varAt(position), -1));
        }
    }
    void releaseHeld(size_t k)
    {
        heldFast[k]->release();
        heldGeneral[k]->release();
        heldFast.erase(heldFast.begin() + std::ptrdiff_t(k));
        heldGeneral.erase(heldGeneral.begin() + std::ptrdiff_t(k));
    }
    static std::string savedBytes(CScriptVars& stack)
    {
        _datastream stream(1 << 16);
        EXPECT_TRUE(stack.save(stream));
        return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    }
    bool same() { return fast.blockCount() == general.blockCount() && savedBytes(fast) == savedBytes(general); }
    uint32_t next(uint32_t range)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    }
};

// Block markers pushed from the spares and popped the short way leave every stack exactly as the
// general push and pop do: through pushes and pops of nested blocks with short and long locals,
// references on the stack and outside it to markers and locals, and spare markers running out
// and coming back, both stacks save the same bytes after every step and pop the same values.
TEST(ScriptVars, ShortMarkerPathsLeaveTheStackAsTheGeneralOnes)
{
    TwinStacks twins(777);
    CScriptVars& fast = twins.fast;
    CScriptVars& general = twins.general;
    auto next = [&twins](uint32_t range) { return twins.next(range); };
    auto setUp = [](CScriptVarBlock* block, uint16_t kind, int32_t value) {
        block->savedId = 0;
        block->classIndex = 2;
        block->varFlags = kind;
        block->value = value;
    };
    const std::string longName(30, 'q');
    int32_t shortPops = 0;
    int32_t shortPushes = 0;
    for (int32_t round = 0; round < 3000; ++round) {
        const uint32_t what = next(100);
        if (what < 35) {
            const uint16_t kind = next(2) ? CScriptVar::VF_BLOCK_LOOP : 0;
            const int32_t value = int32_t(next(50)) - 1;
            if (CScriptVarBlock* block = fast.pushSpareBlockMarker()) {
                setUp(block, kind, value);
                ++shortPushes;
            } else {
                CScriptVarBlock* spare = fast.takeSpareMarker();
                CScriptVarBlock* made = spare ? spare : new CScriptVarBlock();
                setUp(made, kind, value);
                fast.pushMarker(SCRIPT_BLOCK_NAME, made);
            }
            CScriptVarBlock* spare = general.takeSpareMarker();
            CScriptVarBlock* pushed = spare ? spare : new CScriptVarBlock();
            setUp(pushed, kind, value);
            general.pushMarker(SCRIPT_BLOCK_NAME, pushed);
        } else if (what < 70 && general.blockCount() > 0) {
            if (fast.plainTopMarker())
                ++shortPops;
            ASSERT_EQ(fast.popBlock(), general.popBlockGeneral()) << "round " << round;
        } else if (what < 85) {
            const char* name = next(4) == 0 ? longName.c_str() : "local";
            fast.add(name, new CScriptVarInt(round), true);
            general.add(name, new CScriptVarInt(round), true);
        } else if (what < 92 && general.count() > 0) {
            // A reference to an entry near the top (often a marker), on the stack or held outside.
            const int32_t position = general.count() - 1 - int32_t(next(uint32_t(std::min(general.count(), 3))));
            twins.reference(position, next(2) != 0);
        } else if (!twins.heldGeneral.empty()) {
            twins.releaseHeld(next(uint32_t(twins.heldGeneral.size())));
        }
        ASSERT_TRUE(twins.same()) << "round " << round;
    }
    EXPECT_GT(shortPushes, 100);
    EXPECT_GT(shortPops, 100);
}

// Sets the stacks' spare-cell limit for a scope (see CScriptVars::setSpareCellLimit).
struct SpareCellLimit {
    explicit SpareCellLimit(int32_t limit) { CScriptVars::setSpareCellLimit(limit); }
    ~SpareCellLimit() { CScriptVars::setSpareCellLimit(-1); }
};

// A call's frame made the planned way (its entries reserved at once, int, float and reference
// parameters made in cells, or the whole frame pushed at once from its slots) and popped by
// popFrame leaves every stack exactly as the general push and pop of heap-made variables do:
// through nested frames with locals, references on the stack and held outside to parameters
// (which then outlive their frame) and to markers, both stacks save the same bytes after every
// step and pop the same values. The same with no spare cells kept, with few (cells going back to
// the pool) and with the full count: the spares are kept even under the address checker then,
// poisoned while they wait.
TEST(ScriptVars, FramesOfCellsLeaveTheStackAsTheGeneralOnes)
{
    for (const int32_t limit : {-1, 0, 2, CScriptVars::SPARE_CELLS}) {
        SCOPED_TRACE("spare cells " + std::to_string(limit));
        SpareCellLimit spares(limit);
        TwinStacks twins(4242);
        CScriptVars& fast = twins.fast;
        CScriptVars& general = twins.general;
        auto next = [&twins](uint32_t range) { return twins.next(range); };
        auto setUp = [](CScriptVarBlock* block, int32_t value) {
            block->savedId = 0;
            block->classIndex = 2;
            block->varFlags = CScriptVar::VF_BLOCK_FUNCTION;
            block->value = value;
        };
        auto marker = [&setUp](CScriptVars& stack, int32_t value) {
            CScriptVarBlock* spare = stack.takeSpareMarker();
            CScriptVarBlock* block = spare ? spare : new CScriptVarBlock();
            setUp(block, value);
            return block;
        };
        const char padded[CScriptVars::SHORT_NAME] = "p";
        int32_t cells = 0;
        int32_t wholeFrames = 0;
        std::vector<uint32_t> lastKinds;
        for (int32_t round = 0; round < 3000; ++round) {
            const uint32_t what = next(100);
            if (what < 10) {
                ASSERT_TRUE(fast.reserveFrame(int32_t(next(4))));
                fast.pushFrameMarker(marker(fast, round));
                general.pushMarker(SCRIPT_FRAME_NAME, marker(general, round));
            } else if (what < 20) {
                // A whole frame at once: ints, floats and references to plain variables near the
                // top (a reference's target as a call reads it: a plain reference stands for its
                // target).
                // Half of them of the kinds of the last one, as a call in a loop makes them.
                const bool again = next(2) == 0;
                const int32_t n = again ? int32_t(lastKinds.size()) : int32_t(next(4));
                if (!again)
                    lastKinds.clear();
                CScriptVars::FrameSlot slots[3];
                CScriptVars::FrameValue values[3];
                std::vector<CScriptVar*> heap;
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t position =
                        general.count() - 1 - int32_t(next(uint32_t(std::max(std::min(general.count(), 4), 1))));
                    CScriptVar* target = fast.varAt(position);
                    const bool plain = target && target->valueKind != CScriptVar::VK_OTHER;
                    if (!again)
                        lastKinds.push_back(next(3));
                    const uint32_t kind = lastKinds[size_t(k)] == 2 && !plain ? 0 : lastKinds[size_t(k)];
                    slots[k].entryTail[0] = char('a' + k);
                    if (kind == 2) {
                        slots[k].cell = CScriptVar::CELL_REF;
                        values[k].target = scriptVarPlainTarget(target);
                        heap.push_back(new CScriptVarRef(general.varAt(position), -1));
                    } else if (kind == 1) {
                        slots[k].cell = CScriptVar::CELL_FLOAT;
                        slots[k].classIndex = 3;
                        values[k].f = float(round) / 8;
                        auto* f = new CScriptVarFloat();
                        f->value = values[k].f;
                        f->valueKind = CScriptVar::VK_FLOAT;
                        heap.push_back(f);
                    } else {
                        slots[k].cell = CScriptVar::CELL_INT;
                        slots[k].classIndex = 1;
                        values[k].i = round * 3;
                        heap.push_back(new CScriptVarInt(values[k].i));
                        heap.back()->valueKind = CScriptVar::VK_INT;
                    }
                    heap.back()->classIndex = slots[k].cell == CScriptVar::CELL_REF ? SCRIPT_NONE : slots[k].classIndex;
                }
                CScriptVarBlock* pushed = fast.pushCellFrame(slots, values, n);
                ASSERT_NE(pushed, nullptr);
                setUp(pushed, round);
                general.pushMarker(SCRIPT_FRAME_NAME, marker(general, round));
                for (int32_t k = 0; k < n; ++k)
                    general.add(slots[k].entryTail, heap[size_t(k)], true);
                cells += n;
                ++wholeFrames;
            } else if (what < 50 && general.blockCount() > 0) {
                // A parameter: an int, a float, or a reference to an entry near the top.
                const uint32_t kind = next(3);
                const int32_t position = general.count() - 1 - int32_t(next(uint32_t(std::min(general.count(), 4))));
                CScriptVar* made;
                CScriptVar* heap;
                if (kind == 0) {
                    made = fast.makeIntCell(round);
                    heap = new CScriptVarInt(round);
                    heap->valueKind = CScriptVar::VK_INT;
                } else if (kind == 1) {
                    made = fast.makeFloatCell(float(round) / 4);
                    auto* f = new CScriptVarFloat();
                    f->value = float(round) / 4;
                    f->valueKind = CScriptVar::VK_FLOAT;
                    heap = f;
                } else if (CScriptVars::isMarker(fast.varAt(position))) {
                    // As a call makes it: a reference to a marker counts as a marker on the stack.
                    made = new CScriptVarRef(fast.varAt(position), -1);
                    heap = new CScriptVarRef(general.varAt(position), -1);
                    fast.add("p", made, true);
                    general.add("p", heap, true);
                    ASSERT_TRUE(twins.same()) << "round " << round;
                    continue;
                } else {
                    made = fast.makeRefCell(fast.varAt(position), -1);
                    heap = new CScriptVarRef(general.varAt(position), -1);
                }
                ++cells;
                ASSERT_TRUE(fast.reserveFrame(0));
                fast.pushReservedShort(padded, made);
                general.add("p", heap, true);
            } else if (what < 60) {
                fast.add("local", new CScriptVarInt(round), true);
                general.add("local", new CScriptVarInt(round), true);
            } else if (what < 85 && general.blockCount() > 0) {
                ASSERT_EQ(fast.popFrame(), general.popBlockGeneral()) << "round " << round;
            } else if (what < 93 && general.count() > 0) {
                const int32_t position = general.count() - 1 - int32_t(next(uint32_t(std::min(general.count(), 4))));
                twins.reference(position, next(2) != 0);
            } else if (!twins.heldGeneral.empty()) {
                twins.releaseHeld(next(uint32_t(twins.heldGeneral.size())));
            }
            ASSERT_TRUE(twins.same()) << "round " << round;
        }
        EXPECT_GT(cells, 500);
        EXPECT_GT(wholeFrames, 200);
    }
}

// A frame pushed at once and taken down the short way gives its cells back to the spares, which
// the next frame takes again, whatever kinds it makes of them (a reference first at last); under
// the address checker a kept cell is poisoned while it waits.
TEST(ScriptVars, AFrameTakenDownKeepsItsCellsForTheNext)
{
    SpareCellLimit spares(CScriptVars::SPARE_CELLS);
    CScriptVars stack;
    CScriptVarInt global(5);
    global.valueKind = CScriptVar::VK_INT;
    CScriptVars::FrameSlot slots[3];
    CScriptVars::FrameValue values[3];
    slots[0].cell = CScriptVar::CELL_INT;
    slots[0].classIndex = 1;
    values[0].i = 7;
    slots[1].cell = CScriptVar::CELL_FLOAT;
    slots[1].classIndex = 3;
    values[1].f = 2.5f;
    slots[2].cell = CScriptVar::CELL_REF;
    values[2].target = &global;
    for (int32_t k = 0; k < 3; ++k)
        slots[k].entryTail[0] = char('a' + k);
    std::vector<CScriptVar*> first;
    for (int32_t round = 0; round < 2; ++round) {
        CScriptVarBlock* marker = stack.pushCellFrame(slots, values, 3);
        ASSERT_NE(marker, nullptr);
        marker->varFlags = CScriptVar::VF_BLOCK_FUNCTION;
        marker->value = 40 + round;
        ASSERT_EQ(stack.count(), 4);
        EXPECT_EQ(global.refCount, 1);
        EXPECT_STREQ(stack.nameAt(3), "c");
        EXPECT_EQ(stack.varAt(1)->getValue(), 7);
        EXPECT_EQ(stack.varAt(2)->getFloatValue(), 2.5f);
        EXPECT_EQ(stack.varAt(3)->getValue(), 5);
        std::vector<CScriptVar*> made = {stack.varAt(1), stack.varAt(2), stack.varAt(3)};
        if (round == 0)
            first = made;
        else
            EXPECT_TRUE(std::is_permutation(made.begin(), made.end(), first.begin()));
        EXPECT_EQ(stack.popFrame(), 40 + round);
        EXPECT_EQ(stack.count(), 0);
        EXPECT_EQ(global.refCount, 0);
#if defined(__SANITIZE_ADDRESS__)
        for (CScriptVar* cell : made)
            EXPECT_TRUE(__asan_address_is_poisoned(cell));
#endif
    }
    // Other kinds (a reference first) made in the same cells.
    std::swap(slots[0], slots[2]);
    std::swap(values[0], values[2]);
    ASSERT_NE(stack.pushCellFrame(slots, values, 3), nullptr);
    EXPECT_STREQ(stack.nameAt(1), "c");
    EXPECT_TRUE(stack.varAt(1)->isReference());
    EXPECT_EQ(stack.varAt(1)->getValue(), 5);
    EXPECT_EQ(stack.varAt(2)->getFloatValue(), 2.5f);
    EXPECT_EQ(stack.varAt(3)->getValue(), 7);
    EXPECT_EQ(stack.varAt(3)->classIndex, 1);
    EXPECT_EQ(global.refCount, 1);
    std::vector<CScriptVar*> again = {stack.varAt(1), stack.varAt(2), stack.varAt(3)};
    EXPECT_TRUE(std::is_permutation(again.begin(), again.end(), first.begin()));
    stack.clear();
    EXPECT_EQ(global.refCount, 0);
}

// A frame whose maker refuses a cell after others were made leaves the stack as it was: no entry
// or marker pushed, the reference made before lets go of its target, the cells stay spare (and
// poisoned under the address checker); the next frame takes them as if nothing happened.
TEST(ScriptVars, ARefusedFrameChangesNothing)
{
    SpareCellLimit spares(CScriptVars::SPARE_CELLS);
    CScriptVars stack;
    CScriptVarInt global(5);
    global.valueKind = CScriptVar::VK_INT;
    stack.add("g", new CScriptVarInt(1), false);
    CScriptVars::FrameSlot slots[3];
    for (int32_t k = 0; k < 3; ++k)
        slots[k].entryTail[0] = char('a' + k);
    for (int32_t refuseAt = 0; refuseAt < 3; ++refuseAt) {
        std::vector<void*> blocks;
        CScriptVarBlock* marker = stack.pushCellFrame(slots, 3, [&](int32_t k, void* block) -> CScriptVar* {
            blocks.push_back(block);
            if (k == refuseAt)
                return nullptr;
            return k == 0 ? CScriptVars::makeRefCellIn(block, &global) : CScriptVars::makeIntCellIn(block, k, 1);
        });
        EXPECT_EQ(marker, nullptr);
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.blockCount(), 0);
        EXPECT_EQ(global.refCount, 0);
#if defined(__SANITIZE_ADDRESS__)
        for (void* block : blocks)
            EXPECT_TRUE(__asan_address_is_poisoned(block));
#endif
    }
    CScriptVars::FrameValue values[3];
    slots[0].cell = CScriptVar::CELL_REF;
    values[0].target = &global;
    slots[1].cell = slots[2].cell = CScriptVar::CELL_INT;
    values[1].i = 8;
    values[2].i = 9;
    ASSERT_NE(stack.pushCellFrame(slots, values, 3), nullptr);
    EXPECT_EQ(stack.count(), 5);
    EXPECT_EQ(stack.blockCount(), 1);
    EXPECT_EQ(global.refCount, 1);
    EXPECT_EQ(stack.varAt(2)->getValue(), 5);
    EXPECT_EQ(stack.varAt(4)->getValue(), 9);
    stack.clear();
    EXPECT_EQ(global.refCount, 0);
}

// A frame's reference whose target was taken off the stack while the call ran (an orphan only
// the reference holds) lets it go with the frame, the cells before and after it taken down and
// kept as usual; a target still held elsewhere stays.
TEST(ScriptVars, AFramesReferenceTakesItsOrphanedTargetAlong)
{
    struct Watched : CScriptVarInt {
        explicit Watched(bool* gone) : CScriptVarInt(9), gone(gone) { valueKind = VK_INT; }
        ~Watched() override { *gone = true; }
        bool* gone;
    };
    SpareCellLimit spares(CScriptVars::SPARE_CELLS);
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "orphan");
        CScriptVars stack;
        bool gone = false;
        auto* target = new Watched(&gone);
        stack.add("g", target, true);
        CScriptVars::FrameSlot slots[3];
        CScriptVars::FrameValue values[3];
        for (int32_t k = 0; k < 3; ++k) {
            slots[k].entryTail[0] = char('a' + k);
            slots[k].cell = k == 1 ? CScriptVar::CELL_REF : CScriptVar::CELL_INT;
            values[k].i = k;
        }
        values[1].target = target;
        CScriptVarBlock* marker = stack.pushCellFrame(slots, values, 3);
        ASSERT_NE(marker, nullptr);
        marker->varFlags = CScriptVar::VF_BLOCK_FUNCTION;
        marker->value = 17;
        std::unique_ptr<CScriptVarRef> outside;
        if (heldElsewhere)
            outside = std::make_unique<CScriptVarRef>(target, -1);
        ASSERT_TRUE(stack.remove("g"));
        EXPECT_FALSE(gone);
        EXPECT_EQ(stack.popFrame(), 17);
        EXPECT_EQ(stack.count(), 0);
        EXPECT_EQ(gone, !heldElsewhere);
        if (heldElsewhere) {
            EXPECT_EQ(target->refCount, 1);
            outside.reset();
            EXPECT_TRUE(gone);
        }
    }
}

}  // namespace
}  // namespace zq
