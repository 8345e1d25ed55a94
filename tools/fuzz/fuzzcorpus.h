// The fuzz targets of the build and their seed corpora: the table, the seeds a target writes
// itself with the sample game folder's files that fit it, and a replay of a corpus with seeded
// mutations for builds without libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    void (*writeSeeds)(const char* folder);  // null: the target writes no seeds of its own
    // Files of the game folder that are seeds: "folder/*.ext" patterns split by '|'; a pattern
    // may end in "@hex" for bytes put in front of the file's own (a reader's selector).
    const char* patterns;
};

// Every target of this build, in the order they were declared (generated table).
const std::vector<FuzzTarget>& fuzzTargets();
const FuzzTarget* findFuzzTarget(std::string_view name);

// Writes the target's seed corpus into folder (made when missing): its own seeds and the game
// folder's files that fit its patterns, named "game-<file>". Returns how many files the folder
// holds afterwards.
size_t writeFuzzCorpus(const FuzzTarget& target, const std::string& gameFolder, const std::string& folder);

// Every file of a folder, in name order.
std::vector<std::vector<uint8_t>> readFuzzCorpus(const std::string& folder);

// Runs each input of the corpus, then `mutations` inputs made from them by a generator seeded
// with `seed`: bit flips, bytes set to edge values, cuts, inserted and repeated runs, and 32-bit
// words set to edge values. An empty corpus starts from random bytes. Returns the runs made.
uint64_t replayFuzzCorpus(const FuzzTarget& target, const std::vector<std::vector<uint8_t>>& corpus,
                          uint64_t mutations, uint64_t seed);

}  // namespace zq
