// zq_devtests: runs one of the developers' test routines ("zq_devtests list" names them).
// Options: -out:<folder> for the drawing routines' last frames (and the downloaded file),
// -gamedir:<folder> for the game folder the routines read (the current one by default),
// -pause:<ms> for the lock routine's pauses, -seed:<n> for the random figures, and for the
// download routine -url:<https URL>, -key:<64 hex digits>, -ca:<PEM file of further certificates>;
// -keys:<key>,... (space or escape) types the interface routine's keys instead of the terminal, and
// -answer:yes|no answers the updater routine's question (it reads the masters, the update key and
// further certificates from the game folder's "Brimel.ini"; -key: and -ca: take their place).

#include "app/server/levelrun.h"
#include "tools/devtests/devtests.h"
#include "zqgen_lib/geometry/direction32.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace zq::devtests;

namespace {

void printList()
{
    std::cout << "routines:\n";
    for (const Routine& routine : routines())
        std::cout << "  " << routine.name << (routine.draws ? " (draws)" : "") << (routine.interactive ? " (interactive)" : "")
                  << (routine.needsServer ? " (server)" : "")
                  << ": " << routine.what << "\n";
    std::cout << "left out:\n";
    for (const LeftOut& entry : leftOut())
        std::cout << "  " << entry.name << ": " << entry.reason << "\n";
}

bool readNumber(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: zq_devtests <routine> [-out:<folder>] [-gamedir:<folder>] [-pause:<ms>] [-seed:<n>] [-url:<url> -key:<hex> [-ca:<pem>]] [-keys:<key>,...] [-answer:yes|no]"
                     " | zq_devtests list\n";
        return 2;
    }
    const std::string name = argv[1];
    if (name == "list") {
        printList();
        return 0;
    }
    Context context{std::cout};
    // Levels run as the level-run tool runs them, in this game folder.
    context.runLevel = [&context](const std::string& level, int32_t ticks, uint32_t seed,
                                  const std::function<void(int32_t)>& afterTick) {
        zq::LevelRunOptions options;
        options.gameFolder = context.gameFolder == "." ? std::string() : context.gameFolder;
        options.level = level;
        options.ticks = ticks;
        options.seed = seed;
        options.every = ticks + 1;
        options.afterTick = afterTick;
        return zq::RunLevel(options, stdout, stdout);
    };
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        long value = 0;
        if (option.rfind("-out:", 0) == 0 && option.size() > 5) {
            context.outFolder = option.substr(5);
        } else if (option.rfind("-pause:", 0) == 0 && readNumber(option.substr(7), 0, 60000, value)) {
            context.pauseMs = int32_t(value);
        } else if (option.rfind("-seed:", 0) == 0 && readNumber(option.substr(6), 0, 0x7FFFFFFF, value)) {
            context.seed = uint32_t(value);
        } else if (option.rfind("-gamedir:", 0) == 0 && option.size() > 9) {
            context.gameFolder = option.substr(9);
        } else if (option.rfind("-url:", 0) == 0) {
            context.url = option.substr(5);
        } else if (option.rfind("-key:", 0) == 0) {
            context.publicKeyHex = option.substr(5);
        } else if (option.rfind("-answer:", 0) == 0) {
            context.answer = option.substr(8);
        } else if (option.rfind("-keys:", 0) == 0) {
            context.keys = option.substr(6);
            context.keysGiven = true;
        } else if (option.rfind("-ca:", 0) == 0) {
            context.caFile = option.substr(4);
        } else {
            std::cerr << "zq_devtests: unknown option '" << option << "'\n";
            return 2;
        }
    }
    const Routine* routine = findRoutine(name);
    if (!routine) {
        for (const LeftOut& entry : leftOut())
            if (name == entry.name) {
                std::cerr << "zq_devtests: '" << name << "' is left out: " << entry.reason << "\n";
                return 2;
            }
        std::cerr << "zq_devtests: no routine '" << name << "' (zq_devtests list names them)\n";
        return 2;
    }
    // As at the game's start: the direction tables the curve and push computations read.
    zq::fillDirectionTables();
    const int32_t result = routine->run(context);
    std::cout.flush();
    return result == 0 ? 0 : 1;
}
