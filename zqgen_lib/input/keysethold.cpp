// _keysetHold: posting a binding once after its keys have been held for the ticker period.

#include "zqgen_lib/input/keysethold.h"

namespace zq {

_keysetHold::_keysetHold() = default;

_keysetHold::~_keysetHold() = default;

void _keysetHold::process(int32_t elapsedMs)
{
    const int32_t pressed = getPressedKeys();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        _keybinding& binding = *it;
        if (binding.keys != pressed) {
            binding.repeat.elapsed = 0;
            binding.repeat.paused = false;
            continue;
        }
        if (binding.repeat.isRunning() && binding.repeat.advance(elapsedMs) > 0) {
            post(binding.messageId);
            binding.repeat.paused = true;
        }
    }
    lastKeys = pressed;
}

}  // namespace zq
