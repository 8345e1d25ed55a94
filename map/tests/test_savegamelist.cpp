// The save list: headers read, damaged files left out, newest first.
#include "map/savegame/savegamelist.h"

#include "map/savegame/savegame.h"
#include "platform/files/userfolders.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zq;
namespace fs = std::filesystem;

namespace {

// One save to be written as a file: writeHeader turns it into chunks, and the test compares what
// the list reads back with these same values.
struct Header {
    const char* file;
    const char* name;
    // Year, month, day, hour and minute, in the order they go into the "[date]" chunk.
    uint16_t date[5];
    // Play time at 120000 ticks to the minute.
    int32_t tick;
    const char* version;  // null: no "[version]"
};

// A failed ASSERT returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void writeHeader(const Header& h)
{
    CChunkFile f;
    // The path is relative: the current folder must already hold "savegames".
    ASSERT_TRUE(f.open((std::string("savegames/") + h.file).c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("[info]") && f.writeChunkUShort(0));
    ASSERT_TRUE(f.addNamedSubChunk("[name]") && f.writeChunkText(h.name, 0));
    ASSERT_TRUE(f.addNamedChunk("[date]"));
    for (uint16_t v : h.date)
        f.writeChunkUShort(v);
    ASSERT_TRUE(f.addNamedChunk("[map]") && f.writeChunkText("skirmish1", 0) && f.writeChunkText("Valley", 0));
    ASSERT_TRUE(f.addNamedChunk("[misc]") && f.writeChunkLong(0) && f.writeChunkLong(h.tick) && f.writeChunkLong(66000) &&
                f.writeChunkLong(66000) && f.writeChunkUShort(1) && f.writeChunkLong(0) && f.writeChunkLong(1));
    if (h.version) {
        ASSERT_TRUE(f.addNamedChunk("[version]") && f.writeChunkText(h.version, 0));
    }
    ASSERT_TRUE(f.close());
}

TEST(SaveGameList, ReadsHeadersNewestFirstAndLeavesDamagedFilesOut)
{
    platform::test::TempFolder temp;
    platform::test::TestUserFolders folders(temp.path());
    const fs::path old = fs::current_path();
    fs::current_path(temp.path());
    platform::setPortableMode(true);
    // A folder whose name ends like a save must not be listed either.
    fs::create_directories("savegames/sub.sg");
    const Header headers[] = {
        {"b.sg", "same minute b", {2026, 12, 14, 9, 5}, 7200000 + 3 * 120000, "1.09.8"},
        {"old.sg", "old", {2025, 1, 2, 3, 4}, 120000 * 59, nullptr},
        {"a.sg", "same minute a", {2026, 12, 14, 9, 5}, 0, "1.09.8"},
        {"new.sg", "new", {2026, 12, 14, 10, 0}, 2000, "1.09.8"},
    };
    for (const Header& h : headers)
        ASSERT_NO_FATAL_FAILURE(writeHeader(h));
    // One file has the wrong extension; the next has the right one but is no chunk file.
    std::ofstream("savegames/notes.txt") << "x";
    std::ofstream("savegames/junk.sg") << "not a save";
    {
        CChunkFile f;  // no [info]
        ASSERT_TRUE(f.open("savegames/noinfo.sg", CChunkFile::kModeCreate));
        ASSERT_TRUE(f.addNamedChunk("[map]"));
        ASSERT_TRUE(f.close());
    }
    // A complete header whose month 13 alone makes it invalid.
    ASSERT_NO_FATAL_FAILURE(writeHeader({"baddate.sg", "bad", {2026, 13, 1, 1, 1}, 0, "1.09.8"}));

    sm_listSaveGames();
    const auto& saves = sm_getSaveGames();
    platform::setPortableMode(false);
    // Put back before the result checks, since a failing ASSERT_EQ would return and skip it.
    fs::current_path(old);
    ASSERT_EQ(saves.size(), 4u);
    EXPECT_EQ(saves[0].path, "savegames\\new.sg");
    // Both saves carry 09:05; a.sg comes first although b.sg was written first.
    EXPECT_EQ(saves[1].path, "savegames\\a.sg");
    EXPECT_EQ(saves[2].path, "savegames\\b.sg");
    EXPECT_EQ(saves[3].path, "savegames\\old.sg");
    EXPECT_EQ(saves[2].date, "2026/12/14 09:05");
    // 7200000 + 360000 ticks are 63 minutes, and the minutes are padded to two digits.
    EXPECT_EQ(saves[2].playTime, "1h 03m");
    EXPECT_EQ(saves[3].playTime, "0h 59m");
    // A save without a "[version]" chunk is reported as 1.01.
    EXPECT_EQ(saves[3].version, "1.01");
    EXPECT_EQ(saves[0].version, "1.09.8");
    EXPECT_EQ(saves[0].name, "new");
    // The first of the two "[map]" texts, not "Valley".
    EXPECT_EQ(saves[0].level, "skirmish1");
}

}  // namespace
