#pragma once
// The script functions over the databases: reading the item database (numbers and names of the
// object types and upgrades) and changing its integer and float values for balancing and tests,
// each change noted so the next level start undoes it; reading the language and miscellany text
// databases; and the next tip of the feed texts.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a database function by its script name; null for other names.
ScriptCommandCallback DatabaseFunction(const char* name);

}  // namespace zq
