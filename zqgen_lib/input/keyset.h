#pragma once
// Key sets turn keyboard shortcuts into messages on the bus. A set holds bindings of up to four
// keys to a message id and polls the physical key state once per frame (process); when the keys
// held match a binding it posts the binding's message id on the set's channel.
//
// A key combination is an int32 with up to four virtual-key codes, one per byte, in ascending
// order from the low byte, the unused bytes 0; combinations compare as whole values. Only keys
// marked in usedKeys are polled, and only the four lowest held codes count.
//
// _keyset posts when a combination is newly pressed, or, for a binding with a running ticker,
// once per completed ticker period while it is held. _keysetHold posts once after a combination
// has been held for its ticker period, and not again until it is released.
//
// Stored form (little-endian, in a serial buffer): uint16 channel, 256 bytes usedKeys, int32
// binding count N, then N bindings of 20 bytes: int32 keys, int16 message id, 2 unused bytes
// (written as 0), int32 ticker period, int32 ticker elapsed, byte repeat flag, byte paused flag,
// int16 ticker's last tick count.

#include "zqgen_lib/containers/object.h"
#include "zqgen_lib/time/ticker.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zq {

struct _keybinding {
    int32_t keys = 0;
    int16_t messageId = 0;
    _ticker repeat;
};

class _keyset : public _object {
public:
    // The key-command channel of the game.
    static constexpr uint16_t kDefaultChannel = 50;
    static constexpr int32_t kStoredBindingSize = 20;
    static constexpr int32_t kMaxKeys = 4;

    _keyset();
    ~_keyset() override;

    // No bindings, no used keys, no last combination (the channel stays).
    void clear();
    void addBinding(const _keybinding& binding);
    // Deletes every binding with the message id.
    void removeBinding(int16_t messageId);
    // usedKeys: exactly the keys of the bindings. Callers run it after changing bindings.
    void updateKeyMask();
    void setUsedKey(uint8_t code) { usedKeys[code] = 1; }
    void clearUsedKey(uint8_t code) { usedKeys[code] = 0; }
    // Both ends included; nothing when low > high. The range is kept within 0 … 255.
    void setUsedKeyRange(int32_t low, int32_t high);
    void clearUsedKeyRange(int32_t low, int32_t high);
    void setDefaultChannel() { channel = kDefaultChannel; }

    // Fills a binding with the keys in ascending order from the low byte and the message id. A
    // repeat period other than 0 starts its ticker (repeating, elapsed 0); 0 leaves the ticker.
    static void makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1);
    static void makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2);
    static void makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2,
                            uint8_t key3);
    static void makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2,
                            uint8_t key3, uint8_t key4);
    // The keys as a combination, sorted; zeros are dropped.
    static int32_t makeKeys(uint8_t key1, uint8_t key2 = 0, uint8_t key3 = 0, uint8_t key4 = 0);

    // The message id of the first binding with exactly these keys; 0 when none.
    int16_t findBinding(int32_t keys) const;
    // The keys of the first binding with the message id; 0 when none.
    int32_t getBindingKeys(int16_t messageId) const;
    // The used keys held now, the four lowest codes.
    int32_t getPressedKeys() const;

    // The per-frame poll with the milliseconds since the last one.
    void process(int32_t elapsedMs) override;
    // Writes the stored form; always true.
    bool write(CSerialBuffer& buffer) override;
    // Clears the set and reads the stored form at the buffer's cursor. A short buffer or a count
    // the buffer cannot hold is reported and leaves the set empty (false).
    bool read(CSerialBuffer& buffer) override;

    std::vector<_keybinding> bindings;
    uint16_t channel = 0;
    int32_t lastKeys = 0;
    std::array<uint8_t, 256> usedKeys{};

protected:
    // Posts the message id on the set's channel.
    void post(int16_t messageId) const;
};

// Whether the binding of the message id in the set is held now: some used key of the set is
// down, the set has a binding for the id, and the held combination is exactly its keys.
bool isKeyBindingPressed(const _keyset& set, int16_t messageId);

}  // namespace zq
