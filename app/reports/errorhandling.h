#pragma once
// How errors reach the user: the callback for library errors, the assertion report and the
// report of processor faults. Every report starts with the same header (command line, version,
// source revisions, current map) and is appended to the crash log "crash.txt" below the write root.
//
// Library errors and assertions keep their choice: the box asks whether to go on ("exception",
// Yes/No). A processor fault (a signal) writes its report and ends the process, since it cannot
// safely continue; that report is built without allocating, so its header values are kept in
// fixed buffers, set beforehand.

#include "platform/crash/systemexception.h"
#include "platform/window/windowmessage.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/text/string.h"

#include <cstddef>
#include <cstdint>

namespace zq {

// The 32-bit stack values a fault report lists, eight to a line.
inline constexpr int32_t kReportStackWords = 240;
inline constexpr int32_t kReportStackWordsPerLine = 8;

// Header values of every report. The command line is the process's own until set; the
// revisions are 0 and the map name empty until set.
void SetReportCommandLine(const char* commandLine);
void SetReportRevisions(int32_t executable, int32_t folder);
void SetReportMapName(const char* mapName);

// What pauses the game after a library error (the game's do_game_pause); none until set.
using GamePauseFunc = void (*)(bool pause);
void SetErrorPauseFunc(GamePauseFunc pause);

// The settings of the library's boxes once the game window exists: the owner window, info-box
// mode 3, and the hooks the graphics layer runs around every box (null when it has none); the
// graphics engine's assertions go to ReportAssertion from then on.
void InitErrorBoxHooks(platform::WindowHandle gameWindow, MessageBoxHook beforeBox, MessageBoxHook afterBox);

// The library's error callback: logs the error to the crash log, shows the error box unless
// silent (a try bracket is open, so the error is about to be thrown), and pauses the game.
void OnLibraryException(const _string& text, bool silent);

// Logs and shows an assertion report; Yes goes on, No ends the program at once (abort).
void ReportAssertion(const char* function, const char* file, int32_t line);

// The name of a Windows exception code ("EXCEPTION_ACCESS_VIOLATION" …); empty for other codes.
const char* SystemExceptionName(uint32_t code);

// The fault report (without the crash log's date line) into buffer; answers its length.
// Async-signal-safe.
size_t FormatSystemExceptionReport(const platform::SystemException& exception, char* buffer, size_t capacity);

// The fault handler: appends the report to the crash log. Runs inside the signal handler.
void TranslateSystemException(const platform::SystemException& exception);

// Installs OnLibraryException as the library's error callback and TranslateSystemException as
// the fault handler. The fault handler's crash-log path ("crash.txt" below the write root) is fixed
// here, since the signal handler can compute nothing.
void InstallErrorHandling();

}  // namespace zq
