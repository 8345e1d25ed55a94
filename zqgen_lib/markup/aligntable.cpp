// The alignment name table and its construction before main.
#include "zqgen_lib/markup/aligntable.h"

namespace zq {

CIdString g_idsAlign;

namespace {

struct AlignTableBuilder {
    AlignTableBuilder()
    {
        CIdString::build(g_idsAlign, {
            {"tl", 1},
            {"tc", 2},
            {"tr", 3},
            {"cl", 4},
            {"cc", 5},
            {"cr", 6},
            {"bl", 7},
            {"bc", 8},
            {"br", 9},
            {nullptr, 0},
        });
    }
};

// Constructed after g_idsAlign (same file, later definition).
const AlignTableBuilder g_alignTableBuilder;

}  // namespace

}  // namespace zq
