#pragma once
// What the shell has running before a level starts: the console script, compiled and run as the
// first menu frame runs it. Its engine holds the game's script classes, which the level script
// reaches as its child; without it the level script does not compile.

#include "app/scripts/startscripts.h"

namespace zq::bench {

// Call after AddStartupIncludeFolders(), in the scratch game folder; false when the console script
// failed (the error is shown as the game shows it).
inline bool StartConsoleScript()
{
    return InitConsoleScript(false);
}

}  // namespace zq::bench
