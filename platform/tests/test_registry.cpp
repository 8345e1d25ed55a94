#include "platform/files/registry.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zq::platform;
using zq::platform::test::TempFolder;

namespace {

constexpr const char* kKey = "software\\daltrix\\Brimel";

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Registry, AbsentFileOrValueReadsAsMissing)
{
    TempFolder temp;
    RegistryStore store(temp.path() + "/sub/registry.cfg");
    std::string value = "unchanged";
    EXPECT_FALSE(store.read(kKey, "Path", value));
    EXPECT_EQ(value, "unchanged");

    ASSERT_TRUE(store.write(kKey, "Other", "1"));
    EXPECT_FALSE(store.read(kKey, "Path", value));
    EXPECT_FALSE(store.read("software\\other", "Other", value));
}

TEST(Registry, WriteThenReadWithoutCaseKeepingOtherLines)
{
    TempFolder temp;
    const std::string path = temp.path() + "/registry.cfg";
    std::ofstream(path) << "# kept\n[Software\\Other]\nPath=elsewhere\n\n[SOFTWARE\\DALTRIX\\BRIMEL]\nVersion=9\n";

    RegistryStore store(path);
    ASSERT_TRUE(store.write(kKey, "Path", "/opt/games/brimel = here"));
    std::string value;
    ASSERT_TRUE(store.read("software\\Daltrix\\brimel", "PATH", value));
    EXPECT_EQ(value, "/opt/games/brimel = here");
    ASSERT_TRUE(store.read(kKey, "version", value));
    EXPECT_EQ(value, "9");
    ASSERT_TRUE(store.read("software\\other", "Path", value));
    EXPECT_EQ(value, "elsewhere");

    ASSERT_TRUE(store.write(kKey, "path", "/new"));
    ASSERT_TRUE(store.read(kKey, "Path", value));
    EXPECT_EQ(value, "/new");
    const std::string text = fileText(path);
    EXPECT_EQ(text.find("# kept\n[Software\\Other]\nPath=elsewhere\n"), 0u) << text;
    EXPECT_EQ(text.find("/opt/games"), std::string::npos) << text;
    // Every rewrite replaces the file whole: no temporary file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(Registry, RefusesWhatTheFileCannotHold)
{
    TempFolder temp;
    RegistryStore store(temp.path() + "/registry.cfg");
    EXPECT_FALSE(store.write(kKey, "Path", "a\nInjected=1"));
    EXPECT_FALSE(store.write(kKey, "Pa=th", "x"));
    EXPECT_FALSE(store.write("a]b", "Path", "x"));
    EXPECT_FALSE(store.write("", "Path", "x"));
    EXPECT_FALSE(store.write(kKey, "", "x"));
    // Names whose line would read as a comment or as a section are refused, not lost.
    for (const char* name : {"; Path", "#Path", "[Path"}) {
        EXPECT_FALSE(store.write(kKey, name, "x]")) << name;
        std::string stored;
        EXPECT_FALSE(store.read(kKey, name, stored)) << name;
    }
    std::string value;
    EXPECT_FALSE(store.read(kKey, "Injected", value));
}

TEST(Registry, ProcessStoreFollowsTheFolderItIsPointedAt)
{
    TempFolder temp;
    setRegistryFolder(temp.path());
    std::string value;
    EXPECT_FALSE(readRegistryValue(kKey, "Path", value));
    ASSERT_TRUE(writeRegistryValue(kKey, "Path", "/games"));
    ASSERT_TRUE(readRegistryValue(kKey, "Path", value));
    EXPECT_EQ(value, "/games");
    EXPECT_NE(fileText(temp.path() + "/registry.cfg").find("Path=/games"), std::string::npos);
    setRegistryFolder("");
}
