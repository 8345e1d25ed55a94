// CGenWindowsFuncs: install path, tip counter, working directory, file search, tool windows, the
// updater dialog's pump, date parts and the clipboard.

#include "zqgen_lib/system/genwindowsfuncs.h"

#include "platform/files/ini.h"
#include "platform/files/registry.h"
#include "platform/threads/clock.h"
#include "platform/window/clipboard.h"
#include "zqgen_lib/io/filesystem.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace zq {

// Offers small desktop services as static functions over the platform and file layers, adding
// length limits, null handling and number conversion. The functions keep no object state; what
// they share lives in these globals, which other code fills in. The ini file and section names
// must be set before the tip counter is used, and g_currentDialog before progress is sent. The
// dialog loop pumps one given window, while isDialogMessage offers a message to the registered
// modeless dialogs.
platform::WindowHandle g_currentDialog = 0;
char g_iniFileName[1024] = "";
char g_iniSectionName[256] = "";
std::vector<platform::WindowHandle> g_modelessDialogs;

namespace {

constexpr size_t kInstallPathBuffer = 1024;
constexpr int kCurrentDirMax = 1023;
constexpr int32_t kPumpIntervalMs = 10;

// The full path of getFullPath, replaced by each call.
_string g_fullPath;
// Held while getFullPath replaces and tests the shared text.
std::mutex g_fullPathMutex;

}  // namespace

_string CGenWindowsFuncs::getInstallPath()
{
    std::string value;
    if (!platform::readRegistryValue(kInstallKey, kInstallValue, value))
        return _string("");
    // Cuts the value to 1023 characters, the buffer size less one for a zero byte.
    if (value.size() > kInstallPathBuffer - 1)
        value.resize(kInstallPathBuffer - 1);
    return _string(value.c_str());
}

void CGenWindowsFuncs::setUpdaterProgress(float fraction)
{
    const float percent = fraction * 100.0f;
    int32_t position = 0;
    // Negative fractions and NaN fail this test and leave 0. Fractions are cut off, so 0.256 gives
    // 25, and 1.5 gives 150 because nothing limits the value to 100. From 2147483520, the largest
    // float below 2^31, INT32_MAX is used, since converting a float beyond the int32_t range is
    // undefined.
    if (percent > 0.0f)
        position = percent >= 2147483520.0f ? INT32_MAX : int32_t(percent);
    platform::sendDialogItemMessage(g_currentDialog, kUpdaterProgressItem, platform::kMsgProgressSetPos,
                                    uint64_t(uint32_t(position)), 0);
}

void CGenWindowsFuncs::writeNextTip(int32_t n)
{
    // Room for the longest value, "-2147483648", which takes 12 bytes with its zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    platform::iniWriteString(g_iniFileName, g_iniSectionName, "nextTip", text);
}

void CGenWindowsFuncs::readNextTip(int16_t& out)
{
    // The counter is narrowed to 16 bits, so it must stay within -32768 to 32767 to come back as
    // written. The last argument, 0, is the default for a missing entry.
    out = int16_t(platform::iniGetInt(g_iniFileName, g_iniSectionName, "nextTip", 0));
}

bool CGenWindowsFuncs::registerWindowClass(platform::WindowProc procedure, const char* className)
{
    if (!className)
        return false;
    return platform::registerWindowClass(className, procedure,
                                         platform::kClassStyleHRedraw | platform::kClassStyleVRedraw);
}

platform::WindowHandle CGenWindowsFuncs::createWindow(const char* title, const char* className)
{
    if (!className)
        return 0;
    return platform::createToolWindow(title ? title : "", className, 100, 100, 200, 200, true);
}

_string CGenWindowsFuncs::getCurrentDir()
{
    _string dir = zq::getCurrentDir();
    // The excess is cut from the right: at 1030 characters, 7 are to go.
    if (dir.length() > kCurrentDirMax)
        dir.cutRight(dir.length() - kCurrentDirMax);
    return dir;
}

bool CGenWindowsFuncs::setCwdToExeDir()
{
    const _string dir = getModuleDir();
    if (!dir.hasText() || dir.length() == 0)
        return false;
    return zq::setCurrentDir(dir.c_str());
}

// Runs in two stages: the first waits for the window to be shown and hidden again, the second
// keeps pumping for tailMs so that late messages are still handled. Both end early once the window
// no longer exists.
void CGenWindowsFuncs::runDialogLoop(platform::WindowHandle window, int32_t tailMs)
{
    using Clock = std::chrono::steady_clock;
    bool shown = false;
    while (platform::windowExists(window)) {
        platform::pumpWindowMessages(window);
        const bool visible = platform::isWindowVisible(window);
        // A window that has not appeared yet must not end the loop, so being hidden counts only
        // after it was seen visible. A window that exists but is never shown keeps the loop
        // running.
        if (visible)
            shown = true;
        else if (shown)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpIntervalMs));
    }

    // The steady clock keeps the tail's length independent of changes to the system time.
    const auto end = Clock::now() + std::chrono::milliseconds(tailMs);
    while (platform::windowExists(window) && Clock::now() < end) {
        platform::pumpWindowMessages(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpIntervalMs));
    }
}

bool CGenWindowsFuncs::isDialogMessage(const platform::WindowMessage& message)
{
    // Dialogs are asked in list order and the first to take the message ends the search, so later
    // ones do not see it.
    for (const platform::WindowHandle dialog : g_modelessDialogs) {
        if (platform::dialogTakesMessage(dialog, message))
            return true;
    }
    return false;
}

void CGenWindowsFuncs::findFiles(const char* folder, const char* pattern, FindCallback callback, void* user,
                                 bool recursive)
{
    // The same walk as the file layer's, which reports files and folders alike without flags.
    zq::findFiles(folder, pattern, callback, user, recursive ? kFindRecursive : 0);
}

const _string* CGenWindowsFuncs::getFullPath(const char* name)
{
    std::lock_guard lock(g_fullPathMutex);
    g_fullPath = zq::getFullPath(name ? name : "");
    if (!g_fullPath.hasText() || g_fullPath.length() == 0)
        return nullptr;
    // This is the address of the shared text, so a caller must copy it before any thread calls
    // this again.
    return &g_fullPath;
}

void CGenWindowsFuncs::closeConsole()
{
    std::fflush(stdout);
}

int32_t CGenWindowsFuncs::getDatePart(int32_t kind)
{
    // The clock is read anew on each call, so parts fetched by separate calls can belong to
    // different moments, for instance on either side of midnight.
    const platform::LocalTime now = platform::localTimeNow();
    switch (kind) {
    case 1:
        return now.day;
    case 2:
        return now.month;
    case 3:
        return now.year;
    case 4:
        return now.minute;
    case 5:
        return now.hour;
    case 6:
        return now.second;
    default:
        return 0;
    }
}

int32_t CGenWindowsFuncs::setClipboardText(const char* text)
{
    // A null text is stored as an empty one.
    return platform::clipboard().setText(text ? text : "") ? 0 : -1;
}

_string CGenWindowsFuncs::getClipboardText()
{
    const auto text = platform::clipboard().getText();
    if (!text)
        return _string();
    // Built from a C string, so the text ends at its first zero byte.
    return _string(text->c_str());
}

}  // namespace zq
