// Storing the install path: kept once stored, never for a developer build.
#include "app/settings/installpath.h"
#include "app/tests/apptestfolder.h"
#include "platform/files/registry.h"
#include "zqgen_lib/system/genwindowsfuncs.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

namespace {

TEST(InstallPathTest, StoredOnlyWhenNoneIsStoredAndNoDeveloperBuildIsThere)
{
    // One row per case. The text "<exe>" marks rows that expect the executable's folder, whose
    // path is known only once the row's temporary folder exists.
    const struct {
        const char* stored;  // null: nothing stored before
        const char* marker;  // null: no marker file beside the executable
        bool stores;
        const char* after;
    } cases[] = {
        {nullptr, nullptr, true, "<exe>"},
        {"/opt/old", nullptr, false, "/opt/old"},
        {nullptr, "Debug.exe", false, ""},
        {nullptr, "brimel_FAST.exe", false, ""},
        {nullptr, "Other.exe", true, "<exe>"},
    };
    for (const auto& c : cases) {
        // A new folder for each row, holding both the registry and bin, so a path or marker from
        // one row cannot reach the next.
        test::GameFolder folder;
        const std::string exeFolder = (folder.root() / "bin").string();
        platform::setRegistryFolder(folder.root().string());
        // Present in every row, including those that store, so this file does not count as a
        // developer build's marker.
        folder.write("bin/brimel", "");
        if (c.marker)
            folder.write(std::string("bin/") + c.marker, "");
        if (c.stored) {
            ASSERT_TRUE(platform::writeRegistryValue(CGenWindowsFuncs::kInstallKey, CGenWindowsFuncs::kInstallValue,
                                                     c.stored));
        }
        EXPECT_EQ(StoreInstallPathFrom(exeFolder), c.stores) << (c.marker ? c.marker : "-");
        // In the "/opt/old" row nothing is stored and the old path must read back unchanged.
        const std::string expected = std::string(c.after) == "<exe>" ? exeFolder : c.after;
        EXPECT_EQ(CGenWindowsFuncs::getInstallPath().text(), expected) << (c.marker ? c.marker : "-");
        platform::setRegistryFolder("");
    }
}

}  // namespace
