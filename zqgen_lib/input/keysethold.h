#pragma once
// _keysetHold: a key set whose bindings post once after their combination has been held for the
// ticker period, and not again until it is released.

#include "zqgen_lib/input/keyset.h"

namespace zq {

class _keysetHold : public _keyset {
public:
    _keysetHold();
    ~_keysetHold() override;

    void process(int32_t elapsedMs) override;
};

}  // namespace zq
