#pragma once
// The developers' test routines of zq_devtests: each exercises one engine service on its own,
// printing to a console stream or drawing headless frames of its own and keeping the last one as
// a JPEG file. Nothing in the game reaches them.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zq::devtests {

// What a routine runs with.
struct Context {
    std::ostream& out;
    // The folder the drawing routines write "<routine>.jpg" into.
    std::string outFolder = ".";
    // The game folder whose files the routines read (fonts).
    std::string gameFolder = ".";
    // Milliseconds of each pause of the lock routine (3000 as the developers ran it).
    int32_t pauseMs = 3000;
    // Seed of the random figures.
    uint32_t seed = 1;
    // The download routine's file (https only), the key its signature must match (64 hex
    // digits; empty: nothing passes) and a PEM file of further certificates to trust.
    std::string url{};
    std::string publicKeyHex{};
    std::string caFile{};
    // The keys the interface routine takes instead of the terminal's ("space,escape,space"),
    // when given.
    std::string keys{};
    bool keysGiven = false;
    // The updater routine's answer to the offer ("yes" or "no"); empty: asked on the terminal.
    std::string answer{};
    // Runs a level of the game folder headless for that many game ticks with the seed, calling
    // afterTick after each; 0 when it ran through. The program installs it (the game's shell sits
    // above this library); empty: no level can run.
    std::function<int32_t(const std::string& level, int32_t ticks, uint32_t seed,
                          const std::function<void(int32_t tick)>& afterTick)>
        runLevel{};
};

struct Routine {
    const char* name;
    const char* what;
    bool draws;
    bool interactive;
    // Needs a server named with -url: (and -key:).
    bool needsServer;
    // 0 when the routine ran through.
    int32_t (*run)(Context& context);
};

// A routine that is not built, and why.
struct LeftOut {
    const char* name;
    const char* reason;
};

const std::vector<Routine>& routines();
const std::vector<LeftOut>& leftOut();
const Routine* findRoutine(const std::string& name);

// Printing routines.
int32_t runQuadratic(Context& context);
int32_t runMd5(Context& context);
int32_t runBitSet(Context& context);
int32_t runLocks(Context& context);
int32_t runErrorLog(Context& context);
int32_t runDebugHook(Context& context);
int32_t runPathSectors(Context& context);
int32_t runDownload(Context& context);
int32_t runBattle(Context& context);
int32_t runUpdater(Context& context);

// The MD5 digest of a text as 32 lower-case hex digits.
std::string md5Hex(const std::string& text);
// The texts of the MD5 standard's test suite, in its order.
const std::vector<std::string>& md5TestTexts();

// Drawing routines.
int32_t runLines(Context& context);
int32_t runBSpline(Context& context);
int32_t runPushCircles(Context& context);
int32_t runClusters(Context& context);
int32_t runPathPoints(Context& context);
int32_t runPipe(Context& context);
int32_t runText(Context& context);
int32_t runSplitImage(Context& context);
int32_t runFrames(Context& context);
int32_t runMarkup(Context& context);
int32_t runVideo(Context& context);
int32_t runCursor(Context& context);
int32_t runGui(Context& context);
int32_t runAimShot(Context& context);

}  // namespace zq::devtests
