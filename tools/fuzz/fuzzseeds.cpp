// zq_fuzzseeds: writes a fuzz target's seed corpus (scripts/fuzz.sh), lists the targets, or runs
// inputs through a target (a finding again, in a build without libFuzzer).
//   zq_fuzzseeds --list
//   zq_fuzzseeds <target> <game folder> <corpus folder>
//   zq_fuzzseeds --run <target> <input file>...

#include "tools/fuzz/fuzzcorpus.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--list")) {
        for (const zq::FuzzTarget& target : zq::fuzzTargets())
            std::printf("%s\n", target.name);
        return 0;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "--run")) {
        const zq::FuzzTarget* target = zq::findFuzzTarget(argv[2]);
        if (!target) {
            std::fprintf(stderr, "zq_fuzzseeds: no fuzz target \"%s\" (see --list)\n", argv[2]);
            return 1;
        }
        for (int i = 3; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const auto start = std::chrono::steady_clock::now();
            target->run(input.data(), input.size());
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::printf("zq_fuzzseeds: %s: %zu bytes in %lld ms\n", argv[i], input.size(), static_cast<long long>(ms.count()));
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: zq_fuzzseeds --list | <target> <game folder> <corpus folder> | --run <target> <input>...\n");
        return 2;
    }
    const zq::FuzzTarget* target = zq::findFuzzTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "zq_fuzzseeds: no fuzz target \"%s\" (see --list)\n", argv[1]);
        return 1;
    }
    const size_t count = zq::writeFuzzCorpus(*target, argv[2], argv[3]);
    std::printf("zq_fuzzseeds: %zu seeds of %s in %s\n", count, target->name, argv[3]);
    return 0;
}
