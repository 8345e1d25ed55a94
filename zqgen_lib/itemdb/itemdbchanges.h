#pragma once
// A count of the changes made to item databases through CItemDb, for caches of figures that are
// derived from a whole database.

#include <cstdint>

namespace zq {

// Rises with every load, clear, cell replacement or deletion and journalled value change made
// through CItemDb (of any instance). A value written straight into a cell passes it by.
uint32_t itemDbChangeCount();
void noteItemDbChange();

}  // namespace zq
