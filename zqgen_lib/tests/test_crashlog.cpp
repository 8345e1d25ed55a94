#include "zqgen_lib/crashlog.h"

#include "platform/clock.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zq;
using zq::platform::test::TempFolder;

namespace {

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

}  // namespace

TEST(CrashLog, AppendsDatedEntriesInTheWorkingDirectory)
{
    TempFolder temp(true);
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
    std::filesystem::create_directory(temp.path() + "/crash.txt");  // a folder in its place
    EXPECT_FALSE(_crashlog::append("lost"));
}
