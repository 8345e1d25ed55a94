// zq_fuzzseeds: writes a fuzz target's seed corpus (scripts/fuzz.sh), or lists the targets.
//   zq_fuzzseeds --list
//   zq_fuzzseeds <target> <game folder> <corpus folder>

#include "tools/fuzz/fuzzcorpus.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--list")) {
        for (const zq::FuzzTarget& target : zq::fuzzTargets())
            std::printf("%s\n", target.name);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: zq_fuzzseeds --list | <target> <game folder> <corpus folder>\n");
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
