/*
 * Tests the desktop helpers with their surroundings replaced: a fixed clock, a registry kept in a
 * temporary folder, a fake clipboard and windows made for the test. These replacements, like the
 * globals for the settings file and the dialogs, are shared by the whole process. A test therefore
 * sets them first, calls the helper and undoes them at the end, or later tests would see
 * leftovers. Searches and dialog loops run for real, the latter against the clock.
 */
#include "zqgen_lib/system/genwindowsfuncs.h"

#include "platform/files/registry.h"
#include "platform/tests/tempfolder.h"
#include "platform/threads/clock.h"
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Members are initialised in the order of declaration, and path is read from folder, so folder
// must stay first.
struct TempDir {
    platform::test::TempFolder folder;
    const fs::path path = folder.path();
};

// Creates missing parent folders first, since an ofstream does not. The temporary stream closes at
// the end of the statement, so the file is complete on return.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

platform::LocalTime march5th2009()
{
    return {2009, 3, 5, 14, 7, 42};
}

TEST(GenWindowsFuncs, DateParts)
{
    platform::setLocalTimeSource(march5th2009);
    // Indexed by kind: 1 day, 2 month, 3 year, 4 minute, 5 hour, 6 second. Minute comes before
    // hour, and the kinds 0 and 7 give 0, as does -1 below.
    const int32_t expected[] = {0, 5, 3, 2009, 7, 14, 42, 0};
    for (int32_t kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(CGenWindowsFuncs::getDatePart(kind), expected[kind]) << kind;
    EXPECT_EQ(CGenWindowsFuncs::getDatePart(-1), 0);
    // A null source brings back the real clock, which the year check then confirms.
    platform::setLocalTimeSource(nullptr);
    EXPECT_GE(CGenWindowsFuncs::getDatePart(3), 2024);
}

TEST(GenWindowsFuncs, InstallPathIsEmptyWhenNothingIsStored)
{
    TempDir dir;
    // Redirected before the first read, so that no value stored elsewhere can answer.
    platform::setRegistryFolder(dir.path.string());
    EXPECT_STREQ(CGenWindowsFuncs::getInstallPath().text(), "");

    ASSERT_TRUE(platform::writeRegistryValue("software\\daltrix\\Brimel", "Path", "/opt/brimel"));
    EXPECT_STREQ(CGenWindowsFuncs::getInstallPath().text(), "/opt/brimel");
    platform::setRegistryFolder("");
}

TEST(GenWindowsFuncs, TipCounterInTheSettingsFile)
{
    TempDir dir;
    const std::string ini = (dir.path / "Brimel.ini").string();
    std::ofstream(ini) << "[General]\r\nLanguage=english\r\n";
    // The tip functions take no file or section; they find both through these globals.
    std::snprintf(g_iniFileName, sizeof g_iniFileName, "%s", ini.c_str());
    std::snprintf(g_iniSectionName, sizeof g_iniSectionName, "%s", "General");

    // Starts at -1 so that the 0 below must have been written by the call.
    int16_t tip = -1;
    CGenWindowsFuncs::readNextTip(tip);
    EXPECT_EQ(tip, 0);  // missing gives 0
    CGenWindowsFuncs::writeNextTip(17);
    CGenWindowsFuncs::readNextTip(tip);
    EXPECT_EQ(tip, 17);

    std::ifstream in(ini);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The new key goes to the end of its section with the same line ending, and the existing lines
    // stay byte for byte.
    EXPECT_EQ(text, "[General]\r\nLanguage=english\r\nnextTip=17\r\n");
    g_iniFileName[0] = '\0';
    g_iniSectionName[0] = '\0';
}

TEST(GenWindowsFuncs, ClipboardText)
{
    platform::FakeClipboard fake;
    platform::setClipboard(&fake);
    EXPECT_FALSE(CGenWindowsFuncs::getClipboardText().hasText());
    EXPECT_EQ(CGenWindowsFuncs::setClipboardText("C:\\shots\\a.jpg"), 0);
    EXPECT_STREQ(CGenWindowsFuncs::getClipboardText().text(), "C:\\shots\\a.jpg");
    fake.setOpenable(false);
    EXPECT_EQ(CGenWindowsFuncs::setClipboardText("x"), -1);
    // The earlier text is still in the fake, but a clipboard that cannot be opened yields none.
    EXPECT_FALSE(CGenWindowsFuncs::getClipboardText().hasText());
    // The fake is a local object, so the global pointer to it must be dropped before the test
    // returns.
    platform::setClipboard(nullptr);
}

void collect(const char* path, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(path);
}

TEST(GenWindowsFuncs, FindFilesReportsAFolderBeforeItsSubfolders)
{
    TempDir dir;
    touch(dir.path / "a.sg");
    touch(dir.path / "notes.txt");
    touch(dir.path / "sub" / "b.sg");
    touch(dir.path / "sub" / "deeper" / "c.SG");
    touch(dir.path / "with.dot" / "d.sg");  // a folder with an extension is not entered

    const std::string root = dir.path.string();
    std::vector<std::string> found;
    // The folder ends in two backslashes, yet the reported paths contain a single one. "c.SG" is
    // found by "*.sg" because the match ignores case.
    CGenWindowsFuncs::findFiles((root + "\\\\").c_str(), "*.sg", collect, &found, true);
    const std::vector<std::string> expected = {
        root + "\\a.sg",
        root + "\\sub\\b.sg",
        root + "\\sub\\deeper\\c.SG",
    };
    EXPECT_EQ(found, expected);

    std::vector<std::string> flat;
    CGenWindowsFuncs::findFiles(root.c_str(), "*.sg", collect, &flat, false);
    EXPECT_EQ(flat, std::vector<std::string>{root + "\\a.sg"});
}

TEST(GenWindowsFuncs, FullPathAndWorkingDirectory)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    const _string cwd = CGenWindowsFuncs::getCurrentDir();
    EXPECT_NE(std::string(cwd.text()).find(dir.path.filename().string()), std::string::npos);

    const _string* full = CGenWindowsFuncs::getFullPath("file.txt");
    ASSERT_NE(full, nullptr);
    const std::string text = full->text();
    // The last 9 characters are the backslash and the 8 of "file.txt".
    EXPECT_EQ(text.substr(text.size() - 9), "\\file.txt");

    EXPECT_TRUE(CGenWindowsFuncs::setCwdToExeDir());
    EXPECT_NE(fs::current_path(), dir.path);
    // Leaves the process where it started. It runs before dir goes out of scope.
    fs::current_path(before);
}

int64_t toolProc(platform::WindowHandle, uint32_t, uint64_t, int64_t)
{
    return 0;
}

TEST(GenWindowsFuncs, ToolWindowAndUpdaterProgress)
{
    ASSERT_TRUE(CGenWindowsFuncs::registerWindowClass(toolProc, "BrimelTool"));
    const platform::WindowHandle w = CGenWindowsFuncs::createWindow("Route map", "BrimelTool");
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(platform::isWindowVisible(w));

    // setUpdaterProgress takes no window and works on this global.
    g_currentDialog = w;
    CGenWindowsFuncs::setUpdaterProgress(0.25f);
    // The fraction becomes a percentage, 0.25 to 25. The fallback -1 keeps a missing control from
    // passing as position 0, which matters for the clamped case below.
    EXPECT_EQ(platform::dialogItemPosition(w, 1102).value_or(-1), 25);
    CGenWindowsFuncs::setUpdaterProgress(-3.0f);
    EXPECT_EQ(platform::dialogItemPosition(w, 1102).value_or(-1), 0);
    g_currentDialog = 0;
    platform::destroyToolWindow(w);
}

TEST(GenWindowsFuncs, ModelessDialogsTakeKeyboardMessages)
{
    ASSERT_TRUE(platform::registerWindowClass("BrimelDialog", toolProc, 0));
    const platform::WindowHandle first = platform::createToolWindow("a", "BrimelDialog", 0, 0, 10, 10, true);
    const platform::WindowHandle second = platform::createToolWindow("b", "BrimelDialog", 0, 0, 10, 10, true);
    int asked = 0;
    // Counts every question and accepts messages for its own window alone, so the count shows how
    // far down the list the search went.
    platform::setDialogMessageFilter(first, [&](const platform::WindowMessage& m) {
        ++asked;
        return m.window == first;
    });
    platform::setDialogMessageFilter(second, [&](const platform::WindowMessage& m) {
        ++asked;
        return m.window == second;
    });
    g_modelessDialogs = {first, second};

    EXPECT_TRUE(CGenWindowsFuncs::isDialogMessage({first, 0x100, 9, 0}));
    EXPECT_EQ(asked, 1);  // the first dialog took it
    EXPECT_TRUE(CGenWindowsFuncs::isDialogMessage({second, 0x100, 9, 0}));
    // Neither filter accepts window 0, so the message is left for normal handling.
    EXPECT_FALSE(CGenWindowsFuncs::isDialogMessage({0, 0x100, 9, 0}));
    // Emptied before the windows are destroyed, so the list never holds dead handles.
    g_modelessDialogs.clear();
    platform::destroyToolWindow(first);
    platform::destroyToolWindow(second);
}

TEST(GenWindowsFuncs, DialogLoopReturnsAboutASecondAfterTheWindowIsHidden)
{
    ASSERT_TRUE(platform::registerWindowClass("BrimelUpdater", toolProc, 0));
    // Created hidden. The loop starts before the thread shows the window, so it must not take the
    // first 50 milliseconds for the end.
    const platform::WindowHandle w = platform::createToolWindow("update", "BrimelUpdater", 0, 0, 10, 10, false);
    using Clock = std::chrono::steady_clock;
    Clock::time_point hidden;
    std::thread dialog([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::showWindow(w, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Taken just before hiding, so the measured time cannot come out shorter than the real
        // wait.
        hidden = Clock::now();
        platform::showWindow(w, false);
    });
    CGenWindowsFuncs::runDialogLoop(w);
    const auto returned = Clock::now();
    // Joining first makes the thread's write to hidden visible here before it is read below.
    dialog.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(returned - hidden).count();
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 1500);

    // A window that is gone ends the loop at once.
    platform::destroyToolWindow(w);
    const auto start = Clock::now();
    CGenWindowsFuncs::runDialogLoop(w);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
