// Seed corpora of the fuzz targets and their in-process replay with seeded mutations.

#include "tools/fuzz/fuzzcorpus.h"
#include "tools/fuzz/fuzzinput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace zq {

namespace fs = std::filesystem;

namespace {

// Builds a folder of inputs for a fuzz target and replays them inside the process. writeFuzzCorpus
// fills the folder with the target's own seeds and with game files picked by patterns,
// readFuzzCorpus loads it in sorted order, and replayFuzzCorpus runs each input unchanged before
// running mutated copies. One generator, started from the caller's seed, drives the picks and
// edits, so the order in which numbers are drawn is part of the result.
std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "ab01" as bytes; a malformed prefix gives none.
std::vector<uint8_t> hexBytes(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const std::string pair(hex.substr(i, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // strtoul stops at the first character that is no hex digit, so "0g" ends after one
        // character and the whole prefix is dropped.
        if (end != pair.c_str() + 2)
            return {};
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// Copies the files of gameFolder that fit one pattern ("Levels/*.lvd", "sfx/*.wav@01").
void copyMatches(std::string_view pattern, const fs::path& gameFolder, const fs::path& folder)
{
    std::vector<uint8_t> prefix;
    if (const size_t at = pattern.find('@'); at != std::string_view::npos) {
        prefix = hexBytes(pattern.substr(at + 1));
        pattern = pattern.substr(0, at);
    }
    const size_t star = pattern.rfind("/*");
    const fs::path dir = star == std::string_view::npos ? gameFolder : gameFolder / std::string(pattern.substr(0, star));
    const std::string suffix(star == std::string_view::npos ? pattern : pattern.substr(star + 2));
    std::error_code error;
    // With the error code, a directory that cannot be opened yields no entries instead of
    // throwing, so a game folder lacking it just adds no files.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::vector<uint8_t> bytes = prefix;
        const std::vector<uint8_t> file = readBytes(entry.path());
        bytes.insert(bytes.end(), file.begin(), file.end());
        std::ofstream(folder / ("game-" + name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// xorshift64: the same mutations on every machine for one seed.
struct Generator {
    // Must never be zero: the shifts and xors would then give zero forever.
    uint64_t state;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1; for n of 0 it returns 0 without advancing the state.
    size_t below(size_t n) { return n ? size_t(next() % n) : 0; }
};

// Applies one to eight random edits in place; the input may grow, shrink or become empty on the
// way, so each edit checks the current size.
void mutate(std::vector<uint8_t>& input, Generator& random)
{
    static constexpr uint32_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const int edits = 1 + int(random.below(8));
    for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which lets an insertion append; edits that need an
        // existing byte do nothing there.
        const size_t at = random.below(input.size() + 1);
        switch (random.below(7)) {
        case 0:
            if (at < input.size())
                input[at] ^= uint8_t(1u << random.below(8));
            break;
        case 1:
            // Only the low byte of the edge value is kept, so 0x7FFF writes 0xFF and 0x8000 writes
            // 0.
            if (at < input.size())
                input[at] = uint8_t(kEdges[random.below(std::size(kEdges))]);
            break;
        case 2:  // a cut
            input.resize(at);
            break;
        case 3:  // random bytes inserted
            // One random value is repeated 1 to 16 times.
            input.insert(input.begin() + ptrdiff_t(at), 1 + random.below(16), uint8_t(random.next()));
            break;
        case 4:  // a run of the input repeated at its place
            if (at < input.size()) {
                const size_t length = 1 + random.below(std::min<size_t>(64, input.size() - at));
                // The run is copied out first, because a vector must not insert a range of its own
                // elements. With "abcd", position 1 and length 2, the result is "abcbcd".
                const std::vector<uint8_t> run(input.begin() + ptrdiff_t(at), input.begin() + ptrdiff_t(at + length));
                input.insert(input.begin() + ptrdiff_t(at), run.begin(), run.end());
            }
            break;
        case 5:  // a little-endian 32-bit word set to an edge
            // Needs four bytes from the position on; the edge 0x7FFF is stored as FF 7F 00 00.
            if (at + 4 <= input.size()) {
                const uint32_t value = kEdges[random.below(std::size(kEdges))];
                for (int i = 0; i < 4; ++i)
                    input[at + size_t(i)] = uint8_t(value >> (8 * i));
            }
            break;
        default:
            if (at < input.size())
                input[at] = uint8_t(input[at] + 1 + random.below(3));
            break;
        }
    }
}

// As libFuzzer does: the input in a heap block of its exact size, so a read past its end is caught.
void runOnce(const FuzzTarget& target, const std::vector<uint8_t>& input)
{
    // An empty input still gets a one-byte block, while the size passed on stays 0. The block is
    // freed on return, so a target must not keep the pointer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(input.size(), 1)]);
    std::copy(input.begin(), input.end(), copy.get());
    target.run(copy.get(), input.size());
}

}  // namespace

const FuzzTarget* findFuzzTarget(std::string_view name)
{
    for (const FuzzTarget& target : fuzzTargets())
        if (name == target.name)
            return &target;
    return nullptr;
}

size_t writeFuzzCorpus(const FuzzTarget& target, const std::string& gameFolder, const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (target.writeSeeds) {
        // The seed writer takes no game folder argument, so the folder is handed over through
        // shared state and cleared afterwards, before it can reach another target's writer.
        fuzz::seedGameFolder() = gameFolder;
        target.writeSeeds(folder.c_str());
        fuzz::seedGameFolder().clear();
    }
    std::string_view patterns = target.patterns;
    while (!patterns.empty()) {
        const size_t bar = patterns.find('|');
        copyMatches(patterns.substr(0, bar), gameFolder, folder);
        patterns = bar == std::string_view::npos ? std::string_view{} : patterns.substr(bar + 1);
    }
    // Counts every regular file now in the folder, including those left from earlier runs.
    return readFuzzCorpus(folder).size();
}

std::vector<std::vector<uint8_t>> readFuzzCorpus(const std::string& folder)
{
    std::vector<fs::path> paths;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    // Directory order is unspecified, and mutations pick inputs by index, so sorting keeps a
    // seed's picks tied to the same files.
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<uint8_t>> corpus;
    for (const fs::path& path : paths)
        corpus.push_back(readBytes(path));
    return corpus;
}

uint64_t replayFuzzCorpus(const FuzzTarget& target, const std::vector<std::vector<uint8_t>>& corpus,
                          uint64_t mutations, uint64_t seed)
{
    uint64_t runs = 0;
    for (const std::vector<uint8_t>& input : corpus) {
        runOnce(target, input);
        ++runs;
    }
    // Setting the lowest bit keeps the state from being zero; seeds 4 and 5 therefore give the
    // same sequence.
    Generator random{seed | 1};
    for (uint64_t i = 0; i < mutations; ++i) {
        std::vector<uint8_t> input;
        // With no corpus, each round starts from 0 to 511 random bytes. Otherwise it edits a fresh
        // copy, so mutations do not build up from round to round.
        if (corpus.empty())
            input.resize(random.below(512), 0);
        else
            input = corpus[random.below(corpus.size())];
        for (uint8_t& byte : input)
            if (corpus.empty())
                byte = uint8_t(random.next());
        mutate(input, random);
        runOnce(target, input);
        ++runs;
    }
    return runs;
}

}  // namespace zq
