// Writes an item database from its readable source:
//   zq_itemdb <source table> <output .idb>
// Exit code 0 on success; on failure the reason goes to standard error.

#include "tools/itemdbsource.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace zq;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zq_itemdb <source table> <output .idb>\n");
        return 1;
    }
    CItemDbWriter writer;
    CItemDbSource source;
    if (!source.parseFile(argv[1], writer)) {
        std::fprintf(stderr, "%s\n", source.error().c_str());
        return 1;
    }
    if (!writer.writeFile(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
