// The level-run tool: runs a level of a game folder headless as the dedicated server does, for a
// number of game ticks with a seed, and prints a line every so many ticks with the tick, the live
// objects per party and the state hash.
//
//   levelrun [-gamedir:<folder>] -level:<level> -ticks:<n> [-seed:<n>] [-every:<n>]
//            [-reload:<tick>[,<tick>...]|every:<n>] [-compare] [-dump:<tick>[,...]] [-v]
//
// "-reload:" saves the level at those ticks (or every n-th) and loads it again before going on;
// "-compare" runs the unbroken run beside and compares every tick's state blocks with it (exit
// code 1 and a line naming the first differing tick and block); "-dump:" prints the state blocks
// and the objects after the tick's line; "-v" lets what the game prints besides through on
// standard error. Exit code 0; 1 with one line on standard error
// saying why.

#include "app/server/levelrun.h"
#include "net/udp.h"
#include "platform/process/stdstreams.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    zq::LevelRunOptions options;
    std::string problem;
    if (!zq::ParseLevelRunArguments(argc, argv, options, problem)) {
        std::fprintf(stderr, "levelrun: %s\n", problem.c_str());
        return 1;
    }
    std::FILE* out = zq::platform::takeStandardOutput(options.verbose);
    if (!out) {
        std::fputs("levelrun: the standard output cannot be taken\n", stderr);
        return 1;
    }
    const int32_t result = zq::RunLevel(options, out, stderr);
    zq::_udp::getInstance().shutdown();
    std::fclose(out);
    return result;
}
