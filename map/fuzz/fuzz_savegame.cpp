// libFuzzer target for the save-game reader: every input is a whole file that pass one parses and
// checks over a small object world; an input that passes is applied to it (pass two) and saved
// again into memory. Nothing touches the user's folders.

#include "map/savegame/savegame.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/chunkfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

using namespace zq;

namespace {

void quiet(const char*) {}
void quietRaise(const _string&, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CObjectWorld* world = [] {
        setLogOutputHook(&quiet);
        _exception::setHandler(&quietRaise);
        auto* w = new CObjectWorld;
        setObjectWorld(w);
        return w;
    }();
    CChunkFile file;
    if (!file.openImage(std::vector<uint8_t>(data, data + size), "fuzz.sg"))
        return 0;
    std::string fault;
    SavedGamePtr saved = sm_parseSaveGame(file, fault);
    if (saved)
        sm_applySaveGame(*saved);
    world->deleteAllObjects();
    return 0;
}

#ifdef ZQ_FUZZ_STANDALONE
// Without libFuzzer (clang 14 cannot build the tree: std::source_location): a seeded mutation loop
// over the seed files for the given seconds, with AddressSanitizer as the judge.
//   map_fuzz_savegame_standalone <seconds> <seed file>...
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seconds> <seed file>...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    uint64_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> input = seeds[next() % seeds.size()];
        const int edits = 1 + int(next() % 8);
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const size_t at = next() % input.size();
            switch (next() % 6) {
            case 0: input[at] ^= uint8_t(1u << (next() % 8)); break;
            case 1: input[at] = uint8_t(next()); break;
            case 2: input.resize(at); break;
            case 3: input[at] = uint8_t(input[at] + 1); break;
            case 4:  // a 32-bit value set to an edge
                if (at + 4 <= input.size()) {
                    const uint32_t edges[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 8192u, 9u};
                    const uint32_t v = edges[next() % 7];
                    for (int k = 0; k < 4; ++k)
                        input[at + k] = uint8_t(v >> (8 * k));
                }
                break;
            default: {  // a run copied from elsewhere
                const size_t from = next() % input.size();
                const size_t n = std::min<size_t>(next() % 64, std::min(input.size() - at, input.size() - from));
                std::copy(input.begin() + long(from), input.begin() + long(from + n), input.begin() + long(at));
            }
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%llu runs\n", static_cast<unsigned long long>(runs));
    return 0;
}
#endif
