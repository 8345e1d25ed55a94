#pragma once
// The script functions of editor and tool scripts: map pick queries (push one, wait until it is
// finished, read its values, remove it), showing a query once, the pick grid and colour, colour
// helpers, the two callback texts, and editor functions that do nothing in the game.

#include "scriptif/support/pickobjects.h"
#include "zqscript_lib/script.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zq {

// The callback of a pick or editor function by its script name; null for other names.
ScriptCommandCallback PickFunction(const char* name);

// The query pickObject::display shows, from its arguments (kind, then an opsid, or x, y and a
// radius, or x, y, x2 and y2): finished, placed as given; null for a kind outside 1 to 5.
std::unique_ptr<CPickObject> pickQueryToShow(std::span<const int32_t> arguments);

// The callback result text of the scripts (cb_setResult; "0" at start): the quick-save and
// quick-load keys run their menu functions only while it is "0".
std::string& scriptCallbackResult();
// The script text that runs when the mouse hovers over a placed object (cb_setForOpsIdHover).
std::string& opsIdHoverCallback();

}  // namespace zq
