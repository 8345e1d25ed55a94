#include "map/savegamelist.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace zq;
namespace fs = std::filesystem;

TEST(SaveGameList, ListsTheSaveGamesNewestFirst)
{
    platform::test::TempFolder temp;
    const fs::path old = fs::current_path();
    fs::current_path(temp.path());
    fs::create_directories("savegames/sub.sg");
    const auto now = fs::file_time_type::clock::now();
    const char* names[] = {"a.sg", "b.sg", "c.sg"};
    const int hoursAgo[] = {5, 1, 3};
    for (int i = 0; i < 3; ++i) {
        std::ofstream(fs::path("savegames") / names[i]) << "x";
        fs::last_write_time(fs::path("savegames") / names[i], now - std::chrono::hours(hoursAgo[i]));
    }
    std::ofstream("savegames/notes.txt") << "x";

    sm_listSaveGames();
    const auto& saves = sm_getSaveGames();
    fs::current_path(old);
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].path, "savegames\\b.sg");
    EXPECT_EQ(saves[1].path, "savegames\\c.sg");
    EXPECT_EQ(saves[2].path, "savegames\\a.sg");
}
