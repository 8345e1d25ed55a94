#pragma once
// A tile group of a tile set: a named block of tiles that levels place and that tile-group
// commands insert, remove and change. Found by name in the tile-set group tables.

#include "zqgen_lib/string.h"

namespace zq {

class CTileGroup {
public:
    CTileGroup() = default;
    explicit CTileGroup(const char* name) : name(name) {}
    virtual ~CTileGroup() = default;

    _string name;
};

}  // namespace zq
