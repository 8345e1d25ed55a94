#pragma once
// A point of a path or a curve: x and y in map units and a third value carried along.

namespace zq {

struct _curvepoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace zq
