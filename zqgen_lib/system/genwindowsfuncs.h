#pragma once
// The small system services the program needs: the install path, the tip counter in the
// settings file, the working directory, a recursive file search, full path names, the clipboard,
// date parts, tool windows, the updater dialog's progress and message pump, and the keyboard
// dispatch to modeless dialogs.

#include "platform/window/toolwindow.h"
#include "zqgen_lib/text/string.h"

#include <cstdint>
#include <vector>

namespace zq {

class CGenWindowsFuncs {
public:
    // Where the install path is kept.
    static constexpr const char* kInstallKey = "software\\daltrix\\Brimel";
    static constexpr const char* kInstallValue = "Path";
    // The progress bar of the updater dialog.
    static constexpr int32_t kUpdaterProgressItem = 1102;

    using FindCallback = void (*)(const char* path, void* user);

    virtual ~CGenWindowsFuncs() = default;

    // The stored install path; empty when none is stored.
    static _string getInstallPath();
    // Sets the updater dialog's progress bar to fraction * 100.
    static void setUpdaterProgress(float fraction);
    // The tip counter: "nextTip" in the ini section of the ini file.
    static void writeNextTip(int32_t n);
    static void readNextTip(int16_t& out);

    // A tool window class with CS_HREDRAW | CS_VREDRAW; the name is copied.
    static bool registerWindowClass(platform::WindowProc procedure, const char* className);
    // A visible tool window at (100, 100) with a client area of 200 x 200.
    static platform::WindowHandle createWindow(const char* title, const char* className);

    // The working directory (up to 1023 characters).
    static _string getCurrentDir();
    // Makes the executable's folder the working directory.
    static bool setCwdToExeDir();

    // Pumps the window's messages every 10 ms until it has been shown and hidden again, then
    // 1000 ms more (tailMs). Returns at once when the window does not exist (any more).
    static void runDialogLoop(platform::WindowHandle window, int32_t tailMs = 1000);
    // Gives the message to each registered modeless dialog in turn; true when one took it.
    static bool isDialogMessage(const platform::WindowMessage& message);

    // Calls callback("folder\name", user) for every entry of folder matching pattern, then, when
    // recursive, does the same in each subfolder without an extension.
    static void findFiles(const char* folder, const char* pattern, FindCallback callback, void* user,
                          bool recursive);
    // The full path of a name, kept until the next call; null when it is empty.
    static const _string* getFullPath(const char* name);
    // Flushes standard output (the terminal is not ours to close).
    static void closeConsole();
    // A part of the local date and time now: 1 day, 2 month, 3 year, 4 minute, 5 hour, 6 second;
    // 0 for any other kind.
    static int32_t getDatePart(int32_t kind);

    // Replaces the clipboard's text; -1 when the clipboard cannot be opened, else 0.
    static int32_t setClipboardText(const char* text);
    // The clipboard's text; a text without characters (hasText() false) when there is none.
    static _string getClipboardText();
};

// The program-wide values the operations use.
// The updater dialog, whose items setUpdaterProgress addresses.
extern platform::WindowHandle g_currentDialog;
// The settings file and section of the tip counter (the tip feed sets them before use).
extern char g_iniFileName[1024];
extern char g_iniSectionName[256];
// The modeless dialogs that take keyboard messages (filled by the editor windows).
extern std::vector<platform::WindowHandle> g_modelessDialogs;

}  // namespace zq
