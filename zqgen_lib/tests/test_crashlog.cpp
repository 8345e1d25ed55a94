/*
 * Checks that crash entries are appended to crash.txt, that failure to open the file is reported,
 * and that the folder depends on portable mode. Tests work in a temporary folder; two hold
 * portable mode on through a scoped guard, while the third redirects the user data folder through
 * the environment. The mode, the time source and the environment are process-wide, so they are set
 * before append is called.
 */
#include "zqgen_lib/diagnostics/crashlog.h"

#include "platform/files/userfolders.h"
#include "platform/threads/clock.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

using namespace zq;
using zq::platform::test::TempFolder;

namespace {

// A fixed clock value makes the entry header predictable; single digits show the zero padding, as
// in 2009-03-05 07:04:09.
platform::LocalTime fixedTime()
{
    return {2009, 3, 5, 7, 4, 9};
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Portable mode for the test's life: the working folder is the write root.
struct PortableMode {
    PortableMode() { platform::setPortableMode(true); }
    ~PortableMode() { platform::setPortableMode(false); }
};

}  // namespace

TEST(CrashLog, AppendsDatedEntriesInTheWorkingDirectory)
{
    TempFolder temp(true);
    PortableMode portable;
    platform::setLocalTimeSource(fixedTime);
    EXPECT_TRUE(_crashlog::append("boom"));
    EXPECT_TRUE(_crashlog::append("again\n"));
    platform::setLocalTimeSource(nullptr);

    const std::string dashes(67, '-');
    EXPECT_EQ(fileText(temp.path() + "/crash.txt"),
              "\n\n--- 2009-03-05 07:04:09 " + dashes + "\nboom" + "\n\n--- 2009-03-05 07:04:09 " + dashes +
                  "\nagain\n");
}

TEST(CrashLog, UnopenableFileWritesNothing)
{
    TempFolder temp(true);
    PortableMode portable;
    // A directory named crash.txt exists but can't be opened for writing, so append has to return
    // false.
    std::filesystem::create_directory(temp.path() + "/crash.txt");  // a folder in its place
    EXPECT_FALSE(_crashlog::append("lost"));
}

TEST(CrashLog, GoesToTheUsersDataFolderOutsidePortableMode)
{
    TempFolder temp(true);
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may stop being valid once setenv changes
    // the same variable.
    const std::string previous = old ? old : "";
    setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    platform::setPortableMode(false);
    unsetenv(platform::kPortableVariable);
    EXPECT_TRUE(_crashlog::append("kept"));
    if (old)
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_NE(fileText(temp.path() + "/data/Brimel/crash.txt").find("\nkept"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "/crash.txt"));
}
