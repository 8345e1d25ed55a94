/*
 * Builds small "Levels" folders on disk, has LoadLevelList() scan them and checks the global path
 * and name tables along with the list of files left out. That state outlives a test, so each one
 * clears it before loading and again at the end.
 */
#include "app/menu/levellist.h"

#include "apptestfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

TEST(LevelList, ScansSortsAndNamesTheLevels)
{
    test::GameFolder folder;
    folder.write("Levels/zeta.ini", "[General]\r\nName=Zeta\r\n");
    folder.write("Levels/Alpha.ini", "[general]\nname=The Alpha\n");
    folder.write("Levels/_test.ini", "[General]\nName=Hidden\n");
    folder.write("Levels/noname.ini", "");
    // Inside a subfolder a leading underscore does not hide a level, as it does for files and
    // folders directly under "Levels".
    folder.write("Levels/campaign/m1.ini", "[General]\nName=Mission 1\n");
    folder.write("Levels/campaign/_m2.ini", "[General]\nName=Mission 2\n");
    folder.write("Levels/_wip/x.ini", "[General]\nName=WIP\n");
    folder.write("Levels/.svn/y.ini", "");
    folder.write("Levels/bad name.ini", "");
    folder.write("Levels/readme.txt", "");

    ClearLevelList();
    int32_t count = 0;
    LoadLevelList("Levels\\", count);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(g_levelCount, 5);
    // Paths are relative to "Levels", without extension. '_' (95) sorts before 'm' (109) but after
    // 'M' (77), so comparing in upper case would swap the two campaign levels.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Alpha", "The Alpha"},    {"campaign\\_m2", "Mission 2"}, {"campaign\\m1", "Mission 1"},
        {"noname", ""},            {"zeta", "Zeta"},
    };
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(g_levelPaths[i], expected[size_t(i)].first);
        EXPECT_EQ(g_levelNames[i], expected[size_t(i)].second);
    }
    // The level whose name holds a blank is named with the reason for the player.
    EXPECT_EQ(LevelsLeftOut(), std::vector<std::string>{"Levels\\bad name.ini: level names hold letters, digits, '_' "
                                                        "and '-' only"});
    EXPECT_EQ(LevelsLeftOutText(), "These levels are not in the list:\n" + LevelsLeftOut()[0] + "\n");
    ClearLevelList();
    EXPECT_TRUE(LevelsLeftOut().empty());
    EXPECT_EQ(LevelsLeftOutText(), "");
}

TEST(LevelList, HoldsAtMostTheTableSize)
{
    test::GameFolder folder;
    // Three files more than the table holds, so exactly three must be reported as left out.
    for (int i = 0; i < kMaxLevels + 3; ++i)
        folder.write("Levels/l" + std::to_string(i) + ".ini", "");
    ClearLevelList();
    int32_t count = 0;
    LoadLevelList("Levels", count);
    EXPECT_EQ(count, kMaxLevels);
    EXPECT_EQ(LevelsLeftOut().size(), 3u) << "the levels past the table are named too";
    ClearLevelList();
}
