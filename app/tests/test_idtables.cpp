/*
 * Checks the tables that turn texts into numbers and back: handlers, object types, group commands,
 * commands, tile commands and alignments. A handler text goes through two look-ups, first to an id
 * in the name table and then, with that id as the handle, to an entry in the handler table that
 * holds the function and its kind. Look-ups by name ignore case but otherwise need the whole text,
 * and an unlisted name gives -1. The tests only look things up, so they do not depend on their
 * order.
 */
#include "app/typedata/idtables.h"

#include "behaviour/handlers/handlers.h"
#include "commands/input/interfacecommands.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

using namespace zq;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values other
// than EOF.
std::string lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(const char* text)
{
    std::string s(text);
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An unlisted text gives the id -1, which is passed on to find like any other handle.
const HandlerEntry* handlerOf(const char* text)
{
    return handlerTable().find(g_idsHandler.getId(text));
}

TEST(IdTables, SizesAndDistinctNames)
{
    struct Case {
        const CIdString& table;
        size_t rows;
        size_t distinct;
    };
    // The group commands have 72 rows but 70 distinct names, so two rows repeat a name listed
    // elsewhere in the table. No two tables have the same row count, so the count printed on a
    // failure tells which table it was.
    const Case cases[] = {
        {g_idsHandler, 182, 182}, {g_idsGroup, 175, 175}, {g_idsGroupPick, 103, 103},
        {g_idsGroupCmd, 72, 70},  {g_idsCmd, 24, 24},     {g_idsTileCommand, 15, 15},
        {g_idsAlign, 9, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table.size(), c.rows);
        std::set<std::string> names;
        for (size_t i = 0; i < c.table.size(); ++i)
            names.insert(lower(c.table.at(i).name.get()));
        EXPECT_EQ(names.size(), c.distinct) << c.rows;
    }
}

TEST(IdTables, HandlersResolveToTheirFunctionsWithoutCase)
{
    // The text is put in upper case to show that the look-up ignores case.
    const HandlerEntry* process = handlerOf(upper("fn:ProcessMGShot(_OBJECT*)").c_str());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(handlerAs<ProcessHandler>(process, HandlerKind::Process), &ProcessMGShot);
    // Asking an entry for a kind it does not have gives null, not a pointer of the wrong function
    // type.
    EXPECT_EQ(handlerAs<DrawHandler>(process, HandlerKind::Draw), nullptr);

    EXPECT_EQ(handlerAs<EventHandler>(handlerOf("fn:(bool)evtHuBuildBot(_OBJECT*,long)"), HandlerKind::Event),
              &evtHuBuildBot);
    EXPECT_EQ(handlerAs<RequestHandler>(handlerOf("fn:(_v*)reqToxicArea(_o*,_o*,_l,_l)"), HandlerKind::Request),
              &reqToxicArea);
    EXPECT_EQ(handlerAs<DrawHandler>(handlerOf("fn:DrawFowOpener(_o*)"), HandlerKind::Draw), &DrawFowOpener);
    EXPECT_EQ(handlerAs<InterfaceCommand>(handlerOf("fn:(short)ITIF_NewFountainToOccupy(_OBJECT*,int,int,long)"),
                                          HandlerKind::InterfaceCommand),
              &ITIF_NewFountainToOccupy);

    // The texts are matched as written, blanks included.
    EXPECT_NE(g_idsHandler.getId("fn:(bool)evtAiDroneship(_o*, _l)"), -1);
    EXPECT_EQ(g_idsHandler.getId("fn:(bool)evtAiDroneship(_o*,_l)"), -1);
    // The parameter list is part of the name, so the text without it is not found.
    EXPECT_EQ(g_idsHandler.getId("fn:ProcessMGShot"), -1);

    // Every row names a handler of the kind its prefix tells.
    std::set<int32_t> handles;
    for (size_t i = 0; i < g_idsHandler.size(); ++i) {
        const _IDSTRING& e = g_idsHandler.at(i);
        const HandlerEntry* h = handlerTable().find(e.id);
        ASSERT_NE(h, nullptr) << e.name.get();
        const std::string text = e.name.get();
        // Draw is the starting guess, and the last branch asserts the "fn:Draw" prefix, so a row
        // with an unforeseen prefix fails and does not pass as a draw handler.
        HandlerKind expected = HandlerKind::Draw;
        if (text.rfind("fn:(bool)evt", 0) == 0)
            expected = HandlerKind::Event;
        else if (text.rfind("fn:(_v*)req", 0) == 0)
            expected = HandlerKind::Request;
        else if (text.rfind("fn:Process", 0) == 0)
            expected = HandlerKind::Process;
        else if (text.rfind("fn:(short)ITIF_", 0) == 0)
            expected = HandlerKind::InterfaceCommand;
        else
            ASSERT_EQ(text.rfind("fn:Draw", 0), 0u) << text;
        EXPECT_EQ(h->kind, expected) << text;
        handles.insert(e.id);
    }
    // As many handles as rows: no two texts share one.
    EXPECT_EQ(handles.size(), 182u);
}

TEST(IdTables, GroupsInNumberOrder)
{
    EXPECT_STREQ(g_idsGroup.getName(1), "GROUP_HU_BUILDBOT");
    EXPECT_STREQ(g_idsGroup.getName(1378), "EMITTER_EXPLOSION_SNARE");
    EXPECT_EQ(g_idsGroup.getId("group_cu_hero_sauk_2"), 1023);
    EXPECT_EQ(g_idsGroup.getId("EMITTER_SMOKE_4"), 259);
    // The numbers have gaps, and a number without a type gives null.
    EXPECT_EQ(g_idsGroup.getName(6), nullptr);
    // Strictly rising ids also rule out that two rows share a number.
    for (size_t i = 1; i < g_idsGroup.size(); ++i)
        EXPECT_LT(g_idsGroup.at(i - 1).id, g_idsGroup.at(i).id);
}

TEST(IdTables, GroupPickBlocks)
{
    // Heading rows split the list into blocks and carry the id -1. The label is padded on the
    // left, so a longer one has fewer blanks before it.
    EXPECT_STREQ(g_idsGroupPick.at(0).name.get(), "--                 unit -------------------------");
    EXPECT_STREQ(groupPickHeading("general"), "--              general -------------------------");
    EXPECT_EQ(g_idsGroupPick.at(0).id, -1);
    EXPECT_STREQ(g_idsGroupPick.at(1).name.get(), "GROUP_AI_ENHANCER");
    // The headings at rows 0 and 23 enclose the 22 rows from 1 to 22. The table has 103 rows, so
    // row 102 below is the last.
    EXPECT_STREQ(g_idsGroupPick.at(23).name.get(), groupPickHeading("general"));
    EXPECT_STREQ(g_idsGroupPick.at(33).name.get(), groupPickHeading("unit_armed"));
    EXPECT_STREQ(g_idsGroupPick.at(72).name.get(), groupPickHeading("emitter"));
    EXPECT_STREQ(g_idsGroupPick.at(102).name.get(), "EMITTER_TEST");

    EXPECT_EQ(g_idsGroupPick.getName(16), nullptr);  // a building is not picked
    // A heading is a row of the table, yet its look-up gives -1 just as an unknown name does; the
    // id alone cannot tell the two apart.
    EXPECT_EQ(g_idsGroupPick.getId(groupPickHeading("unit")), -1);
    EXPECT_EQ(g_idsGroupPick.getId("no such type"), -1);

    // Every picked type has its number from the group table.
    for (size_t i = 0; i < g_idsGroupPick.size(); ++i) {
        const _IDSTRING& e = g_idsGroupPick.at(i);
        if (e.id != -1) {
            EXPECT_EQ(g_idsGroup.getId(e.name.get()), e.id) << e.name.get();
        }
    }
}

TEST(IdTables, CommandsTileCommandsAndAlignments)
{
    EXPECT_EQ(g_idsGroupCmd.getId("GROUPCMD_GO"), 1);
    EXPECT_EQ(g_idsGroupCmd.getId("GROUPCMD_LOCKEXTRACTORSTATION"), 23);
    // A row's position is not its number: this command has number 23 but stands at index 30.
    EXPECT_EQ(g_idsGroupCmd.findIndexByName("GROUPCMD_LOCKEXTRACTORSTATION", true), 30);
    EXPECT_STREQ(g_idsGroupCmd.getName(255), "GROUPCMD_STOPUNITANDEXIT");
    EXPECT_STREQ(g_idsCmd.getName(2), "CMD_STOP");
    EXPECT_EQ(g_idsCmd.getId("cmd_operate"), 102);
    // Zero is a valid number here, so a missing name has to be tested against -1, not 0.
    EXPECT_EQ(g_idsTileCommand.getId("EXPLOSION"), 0);
    EXPECT_EQ(g_idsTileCommand.getId("shockwave"), 14);
    // Fifteen codes, each with a name, in a table of fifteen rows: every code from 0 to 14 has
    // exactly one row.
    for (int32_t code = 0; code <= 14; ++code)
        EXPECT_NE(g_idsTileCommand.getName(code), nullptr) << code;

    // Numbered from 1, row by row from the top left: "cr" is at index 5 and so has number 6.
    const char* aligns[] = {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(g_idsAlign.getId(aligns[i]), i + 1);
    EXPECT_EQ(g_idsAlign.getId("BR"), 9);
    EXPECT_EQ(g_idsAlign.getId("middle"), -1);
}

}  // namespace
