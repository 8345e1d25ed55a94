#pragma once
// The alignment names of the frame-layout markup's "align" attribute, built before main.

#include "zqgen_lib/itemdb/idstring.h"

namespace zq {

// "tl" 1, "tc" 2, "tr" 3, "cl" 4, "cc" 5, "cr" 6, "bl" 7, "bc" 8, "br" 9: a 3-by-3 grid read row by
// row from the top left; looked up without regard to case.
extern CIdString g_idsAlign;

}  // namespace zq
