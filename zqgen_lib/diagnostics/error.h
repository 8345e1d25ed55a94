#pragma once
// The error word of classes that report failures by a value (the cell grids store 0x80000000
// after an out-of-range access).

#include <cstdint>

namespace zq {

class CError {
public:
    CError() = default;
    virtual ~CError() = default;

    int32_t errorWord = 0;
};

}  // namespace zq
