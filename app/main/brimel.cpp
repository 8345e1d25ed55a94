// The game executable: the player's game, the dedicated server and the command-line tool modes.
//
//   brimel [-gamedir:<folder>] [-portable] [switches]
//
// "-gamedir:" names the game folder (the folder with "Brimel.ini"); without it the game runs in
// the current folder when that holds the file, else in its executable's folder when that does,
// else it stops with one line saying so. "-portable" (or BRIMEL_PORTABLE=1) writes logs and other
// files into the game folder instead of the user's data folder. Exit code: 0 when a tool mode succeeded or the
// game ended, 1 when a tool mode failed or the start-up failed (no game folder, no display for a
// player's game, an initialisation step).

#include "app/reports/logfiles.h"
#include "app/startup/appmain.h"
#include "app/startup/commandline.h"
#include "app/startup/initgame.h"
#include "net/udp.h"
#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "platform/process/heapretention.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kGameDirSwitch = "-gamedir:";
constexpr const char* kPortableSwitch = "-portable";

}  // namespace

int main(int argc, char** argv)
{
    // Standard output shows each line as it is written, also when a server operator sends it to
    // a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The frames' large buffers stay in the process instead of faulting in anew every frame.
    zq::platform::retainFreedHeapMemory();

    std::string line;
    std::string full = argc > 0 ? argv[0] : "brimel";
    const size_t gameDirLength = std::strlen(kGameDirSwitch);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        full += " ";
        full += arg;
        if (std::strncmp(arg, kGameDirSwitch, gameDirLength) == 0) {
            zq::g_gameFolderOverride = zq::platform::fullPath(arg + gameDirLength).c_str();
            continue;
        }
        if (std::strcmp(arg, kPortableSwitch) == 0) {
            zq::platform::setPortableMode(true);
            continue;
        }
        if (!line.empty())
            line += " ";
        line += arg;
    }

    const int32_t result = zq::AppMain(line.data(), full.c_str());
    // The UDP layer stops before the process's static objects go.
    zq::_udp::getInstance().shutdown();
    zq::LogFilesClose();
    if (result == 0)
        return 0;
    return zq::g_toolModeRan ? zq::g_toolExitCode : 1;
}
