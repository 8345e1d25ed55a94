/*
 * Checks where the program writes its files. A fixture moves the process into a temporary game
 * folder, and each test then sets the environment and compares writeRoot and writePath with the
 * paths expected. Portable mode and the working directory are process-wide, so the fixture resets
 * both around each test.
 */
#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "scopedenv.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq::platform;
using zq::platform::test::ScopedEnv;

namespace {

class WriteRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::create_directories(m_temp.path() + "/game");
        std::filesystem::current_path(m_temp.path() + "/game");
        setPortableMode(false);
    }
    void TearDown() override
    {
        setPortableMode(false);
        // Members are destroyed after TearDown, so the process has left the temporary folder by
        // the time m_temp goes.
        std::filesystem::current_path(m_oldDir);
    }

    test::TempFolder m_temp;
    std::filesystem::path m_oldDir;
};

}  // namespace

TEST_F(WriteRootTest, FilesGoToTheUserDataFolderUnlessPortable)
{
    ScopedEnv dataHome("XDG_DATA_HOME", (m_temp.path() + "/data").c_str());
    ScopedEnv portable(kPortableVariable, nullptr);

    EXPECT_EQ(writeRoot(), m_temp.path() + "/data/Brimel");
    const std::string log = writePath("Save\\game1.sav");
    EXPECT_EQ(log, m_temp.path() + "/data/Brimel/Save/game1.sav");
    // Nothing was written here: writePath itself has to create the parent folder.
    EXPECT_TRUE(std::filesystem::is_directory(m_temp.path() + "/data/Brimel/Save"));

    setPortableMode(true);
    EXPECT_EQ(writeRoot(), currentDirectory());
    EXPECT_EQ(writePath("log.txt"), currentDirectory() + "/log.txt");
}

TEST_F(WriteRootTest, TheEnvironmentVariableMakesThePortableMode)
{
    ScopedEnv dataHome("XDG_DATA_HOME", (m_temp.path() + "/data").c_str());
    ScopedEnv portable(kPortableVariable, "1");
    // SetUp called setPortableMode(false), so the variable must win over that setting.
    EXPECT_TRUE(isPortableMode());
    EXPECT_EQ(writeRoot(), currentDirectory());
}

TEST_F(WriteRootTest, PathsLeavingTheRootAreRefused)
{
    ScopedEnv dataHome("XDG_DATA_HOME", (m_temp.path() + "/data").c_str());
    ScopedEnv portable(kPortableVariable, nullptr);
    // Two steps up from data/Brimel is the temporary folder itself, where the last check looks for
    // escape.txt.
    EXPECT_EQ(writePath("..\\..\\escape.txt"), "");
    EXPECT_EQ(writePath("/etc/passwd"), "");
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() + "/escape.txt"));
}
