#pragma once
// A level run headless as the dedicated server runs it, for a number of game ticks with a seed, and
// the lines it reports: the level's tick, its live objects per party and the state hash (the save
// writer's blocks less the player's view, sm_stateHash). The level-run tool prints them; the
// dedicated server's terminal answers "statehash" with the same hash.

#include "behaviour/party/party.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zq {

// The terminal line the dedicated server answers with its state hash.
inline constexpr const char* kStateHashLine = "statehash";

// The running level's tick: its game clock in game ticks (kGameTickMs).
int32_t LevelTick();
// The live objects of the main pool per party record.
std::array<int32_t, kPartyRecordCount> PartyObjectCounts();
// 16 lower-case hexadecimal digits.
std::string StateHashText(uint64_t hash);
// "tick 500 objects 3 5 4 0 0 0 0 0 0 hash 0123456789abcdef": the tick, the live objects of
// parties 0 to 8 and the state hash.
std::string LevelRunLine();
// "statehash tick 500 hash 0123456789abcdef".
std::string StateHashLine();

struct LevelRunOptions {
    std::string gameFolder;  // empty: the game's own rules find it
    std::string level;       // below "Levels", without extension ("skirmish1", "campaign\m1")
    int32_t ticks = 0;
    uint32_t seed = 1;
    int32_t every = 100;     // a line every this many ticks
    std::vector<int32_t> reloadTicks;  // saved and loaded again at these ticks
    int32_t reloadEvery = 0;           // ... and at every multiple of this (0: none)
    // The unbroken run of the same level and seed runs beside (a second process of the tool) and
    // every tick's state is compared with it, block by block.
    bool compare = false;
    // What the unbroken run of a comparison prints instead of its lines: every tick the hash of
    // each state block ("blocks <tick> <name>=<hash> ...").
    bool blockLines = false;
    std::vector<int32_t> dumpTicks;    // after the tick's line: its state blocks and objects
    bool verbose = false;    // what the game prints besides goes to standard error
    // Called after each game tick with the tick, in the running level (a developer routine's step).
    std::function<void(int32_t tick)> afterTick;
};

// The first block of two block lines ("blocks <tick> <name>=<hash> ...") whose hash differs,
// "the block list" when they list other blocks, "" when they agree.
std::string FirstDifferingBlock(const std::string& mine, const std::string& theirs);

// True when the run saves and loads the level again at the tick.
bool ReloadsAt(const LevelRunOptions& options, int32_t tick);

// The tool's arguments; false with the reason.
bool ParseLevelRunArguments(int argc, const char* const* argv, LevelRunOptions& options, std::string& problem);

// Starts the program as a dedicated server with a fixed frame step of one game tick and the seed,
// without network, starts the level and runs it for the ticks, a line to out every options.every
// ticks. 0; or 1 with one line on err saying why (a game folder without "Brimel.ini", an item
// database that cannot be read, a level that does not start and the file it names, a level that
// ends or stands still before its last tick).
int32_t RunLevel(const LevelRunOptions& options, std::FILE* out, std::FILE* err);

}  // namespace zq
