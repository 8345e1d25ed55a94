// Every fuzz target takes its seed corpus and seeded mutations of it (AddressSanitizer judges);
// the corpus writer and the replay behave as scripts/fuzz.sh relies on.

#include "platform/tests/tempfolder.h"
#include "tools/fuzz/fuzzcorpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Inputs in the order the replay ran them. FuzzTarget::run is a plain function pointer, so
// recordInput cannot carry state of its own and appends here; a test clears the list before each
// replay it compares.
std::vector<std::vector<uint8_t>> g_seen;

int recordInput(const uint8_t* data, size_t size)
{
    g_seen.emplace_back(data, data + size);
    return 0;
}

// Creates no folder itself: the stream would fail silently, so writeFuzzCorpus has to make the
// folder before it calls this.
void writeOwnSeed(const char* folder)
{
    std::ofstream(fs::path(folder) / "own", std::ios::binary) << "seed";
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Text that is not a number parses as 0, which leaves just the seeds to run.
uint64_t replayRuns()
{
    const char* runs = std::getenv("ZQ_FUZZ_REPLAY_RUNS");
    return runs ? std::strtoull(runs, nullptr, 10) : 300;
}

}  // namespace

TEST(FuzzCorpus, TheCorpusHoldsOwnSeedsAndMatchingGameFilesWithTheirPrefix)
{
    platform::test::TempFolder temp;
    const fs::path game = fs::path(temp.path()) / "game";
    writeFile(game / "Levels" / "a.lvd", "LV");
    writeFile(game / "Levels" / "a.act", "AC");
    writeFile(game / "Levels" / "deep" / "b.lvd", "no");
    writeFile(game / "top.lvd", "no");
    // "@0102" puts the bytes 1 and 2 before "LV". The files in "deep" and at the top fit no
    // pattern, and the missing folder adds nothing, so two game files and the own seed make 3.
    const FuzzTarget target{"test", &recordInput, &writeOwnSeed, "Levels/*.lvd@0102|Levels/*.act|missing/*.x"};
    const std::string corpus = (fs::path(temp.path()) / "corpus").string();
    EXPECT_EQ(writeFuzzCorpus(target, game.string(), corpus), 3u);
    const std::vector<std::vector<uint8_t>> expected = {
        {'A', 'C'}, {1, 2, 'L', 'V'}, {'s', 'e', 'e', 'd'}};  // game-a.act, game-a.lvd, own
    EXPECT_EQ(readFuzzCorpus(corpus), expected);
}

TEST(FuzzCorpus, TheReplayRunsTheCorpusThenTheSameMutationsForOneSeed)
{
    const FuzzTarget target{"test", &recordInput, nullptr, ""};
    const std::vector<std::vector<uint8_t>> corpus = {{1, 2, 3, 4, 5, 6, 7, 8}, {}};
    g_seen.clear();
    // The empty input counts as a run too: 2 from the corpus + 50 mutations = 52.
    EXPECT_EQ(replayFuzzCorpus(target, corpus, 50, 7), 52u);
    const std::vector<std::vector<uint8_t>> first = g_seen;
    // Parentheses matter here: braces would deduce a vector holding the two iterators instead of
    // the inputs between them.
    EXPECT_EQ(std::vector(first.begin(), first.begin() + 2), corpus);
    g_seen.clear();
    replayFuzzCorpus(target, corpus, 50, 7);
    EXPECT_EQ(g_seen, first);
    g_seen.clear();
    replayFuzzCorpus(target, corpus, 50, 8);
    EXPECT_NE(g_seen, first);
    // Without a corpus the inputs are random bytes.
    g_seen.clear();
    replayFuzzCorpus(target, {}, 20, 7);
    size_t bytes = 0;
    for (const std::vector<uint8_t>& input : g_seen)
        bytes += input.size();
    EXPECT_GT(bytes, 100u);
}

class EveryFuzzTarget : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryFuzzTarget, TakesItsSeedsAndTheirMutations)
{
    const FuzzTarget* target = findFuzzTarget(GetParam());
    ASSERT_NE(target, nullptr);
    platform::test::TempFolder temp;
    const std::string corpus = (fs::path(temp.path()) / "corpus").string();
    const size_t seeds = writeFuzzCorpus(*target, ZQ_GAME_FOLDER, corpus);
    // A target with no seed writer and an empty pattern string may have an empty corpus; its
    // replay then starts from random bytes.
    if (target->writeSeeds || target->patterns[0]) {
        EXPECT_GT(seeds, 0u) << "the target names seeds but none were written";
    }
    // The sum shows that every seed file was read back and run: 4 seeds with the default 300
    // mutations must give 304. What the target itself returns is not checked.
    EXPECT_EQ(replayFuzzCorpus(*target, readFuzzCorpus(corpus), replayRuns(), 0x5EED), seeds + replayRuns());
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const FuzzTarget& target : fuzzTargets())
        names.emplace_back(target.name);
    return names;
}

// The target's name becomes the end of the test's name, so it must be unique and hold only
// letters, digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Targets, EveryFuzzTarget, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
